#include "CloudSchema.h"

#include <QVariantMap>

#include "core/database/DatabaseSchema.h"
#include "core/database/RowRules.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/sync/SyncTables.h"
#include "core/utils/InputRules.h"

using SqlUpsert::quoted;

namespace CloudSchema {

// Only "users" is renamed; any other name passes through unchanged. Foreign keys go through here
// too, so a local reference to "users" becomes one to "profiles".
QString cloudName(const QString &localTable)
{
    return localTable == QLatin1String("users") ? QStringLiteral("profiles") : localTable;
}

// A table refused here gets no cloud table and is also missing from the list push_rows accepts, so
// a batch naming it ends with "relation does not exist".
bool isCloudTable(const QString &localTable)
{
    return localTable != QLatin1String("sync_info") && localTable != QLatin1String("sync_operations");
}

// Takes local names for both arguments. A column refused here is left out of the cloud table, and
// uniqueRules() then drops any unique rule that names it.
bool keptInCloud(const QString &localTable, const QString &column)
{
    // Tested before the table is looked at, so "is_synced" stays local for every table.
    if (column == QLatin1String("is_synced"))
        return false;
    return localTable != QLatin1String("users")
           || (column != QLatin1String("email") && column != QLatin1String("password_hash")
               && column != QLatin1String("last_login"));
}

// Expects the local table name: ("users", "username") gives "full_name", while ("profiles",
// "username") comes back as "username". The type stays with the column, since tableSql() still
// reads it from the local row.
QString cloudColumn(const QString &localTable, const QString &column)
{
    return localTable == QLatin1String("users") && column == QLatin1String("username") ? QStringLiteral("full_name")
                                                                                        : column;
}

// Names the column whose value is the school a row belongs to. It works on cloud names. For
// "schools" the row is the school, so its own id serves. An empty result means that the row cannot
// be tied to a school; tableSql() then gives the table neither grants nor policies.
QString schoolColumn(const QString &cloudTable, const QStringList &columns)
{
    if (cloudTable == QLatin1String("schools"))
        return QStringLiteral("id");
    return columns.contains(QLatin1String("school_id")) ? QStringLiteral("school_id") : QString();
}

// Uses the same wording as the exceptions that refuse() writes into the triggers, so both sides
// report a refused row alike. Both values are filled in by one arg() call, so a "%1" inside the
// reason is left as it is.
QString rowRefusal(const QString &cloudTable, const QString &why)
{
    return QStringLiteral("row of \"%1\" refused: %2").arg(cloudTable, why);
}

// Roles must be lower case, because is_manager() compares them with lower(role), and must hold no
// single quote, because postgresSchema() wraps them in quotes without escaping. Being listed only
// passes the manager test of the profile policies; which users a role may manage is decided by
// mayManage() and its SQL twin may_manage().
const QStringList &managerRoles()
{
    static const QStringList roles = {QStringLiteral("principal"), QStringLiteral("admin"), QStringLiteral("developer")};
    return roles;
}

// The C++ twin of kolvane_private.may_manage(); a change to one needs the same change in the
// other. Case does not matter: "Admin" over "Teacher" is true, "admin" over "ADMIN" is false, and
// "principal" over "principal" is true. A viewer with any other role, or with none, manages
// nobody.
bool mayManage(const QString &viewerRole, const QString &targetRole)
{
    const QString viewer = viewerRole.toLower();
    // A target without a role counts as "staff", so an admin may manage it.
    const QString target = targetRole.isEmpty() ? QStringLiteral("staff") : targetRole.toLower();
    if (viewer == QLatin1String("principal"))
        return true;
    return viewer == QLatin1String("admin") && target != QLatin1String("principal") && target != QLatin1String("admin");
}

namespace {

// Matched by name in whatever table the column stands, so a new column with one of these names
// becomes boolean as well. Flags such as "is_deleted" and "is_no_exam" are not listed: the
// triggers below compare them with 0 and 1, which a boolean column would not accept.
const QStringList kBooleanColumns = {QStringLiteral("is_active"), QStringLiteral("is_default"),
                                     QStringLiteral("has_onboarded"), QStringLiteral("is_published")};

} // namespace

// This column has to take a grade letter as well as a number, so it is text in the cloud. Its
// figures are read back through mark_figure() wherever they are compared.
bool holdsTextAndFigures(const QString &cloudTable, const QString &column)
{
    return cloudTable == QLatin1String("marks_entry") && column == QLatin1String("marks_obtained");
}

namespace {

// Cases chosen by name come before the declared type: an INTEGER "is_active" must become boolean,
// not bigint. The declared type has to match as a whole after upper-casing, so "integer" gives
// bigint, while a type such as "VARCHAR(20)" falls through to text.
QString pgType(const QString &table, const QString &column, const QString &localType)
{
    if (kBooleanColumns.contains(column))
        return QStringLiteral("boolean");
    if (column == QLatin1String("updated_at"))
        return QStringLiteral("timestamptz");
    if (table == QLatin1String("profiles") && column == QLatin1String("permissions"))
        return QStringLiteral("jsonb");
    if (holdsTextAndFigures(table, column))
        return QStringLiteral("text");
    const QString type = localType.toUpper();
    if (type == QLatin1String("INTEGER"))
        return QStringLiteral("bigint");
    // Exact: money is compared and summed as the program does, and a
    // double's binary tail (0.30000000000000004) is not rounded away.
    if (type == QLatin1String("REAL"))
        return QStringLiteral("numeric");
    return QStringLiteral("text");
}

} // namespace

// Gives code outside this unit the same answer the script uses. Both names must already be cloud
// names, or the cases for "profiles" and the renamed column are missed.
QString cloudType(const QString &cloudTable, const QString &cloudColumn, const QString &localType)
{
    return pgType(cloudTable, cloudColumn, localType);
}

// Same words as the exception push_rows raises for a JSON array, object or boolean sent to a text
// column. The message names the column first, although the function takes the table first.
QString notTextRefusal(const QString &cloudTable, const QString &column, const QString &jsonKind)
{
    return QStringLiteral("column \"%1\" of relation \"%2\" takes text, not a JSON %3").arg(column, cloudTable, jsonKind);
}

namespace {

// A boolean column cannot take SQLite's 0 or 1 as its default, so "0" becomes false and anything
// else true. For other columns the default's SQL text is copied as SQLite reports it, quotes
// included, so it has to be an expression PostgreSQL accepts too.
QString pgDefault(const QString &column, const QString &localDefault)
{
    if (kBooleanColumns.contains(column))
        return localDefault.trimmed() == QLatin1String("0") ? QStringLiteral("false") : QStringLiteral("true");
    return localDefault;
}

// The schema is always written out because the trigger functions run with an empty search_path,
// where a bare table name would not be found.
QString table(const QString &name)
{
    return QStringLiteral("public.") + quoted(name);
}

QString columnList(const QStringList &columns)
{
    QStringList list;
    for (const QString &column : columns)
        list << quoted(column);
    return list.join(QStringLiteral(", "));
}

// Helpers, arrival stamp and the rules every table shares. The helpers live
// in a schema the table endpoint does not serve.
const char *kPreamble = R"(-- Kolvane's cloud project: the tables the program syncs, their arrival
-- stamps, the storage bucket "student-media" and the school boundary.
-- Made by `cloud-standin --print-schema` from the program's own schema; change
-- the program, not this file. Apply it in the project's SQL editor; applying
-- it again is harmless.

-- A table made later without its own grants stays closed to the public key
-- and to signed-in users alike.
alter default privileges in schema public revoke all on tables from anon, authenticated;
alter default privileges in schema public revoke all on sequences from anon, authenticated;
alter default privileges in schema public revoke all on functions from public, anon, authenticated;

create schema if not exists kolvane_private;
revoke all on schema kolvane_private from public;
grant usage on schema kolvane_private to authenticated;

-- The school of the signed-in user's active profile; null for everyone else.
-- Runs as its owner, so reading profiles here does not pass through the
-- policies of profiles again. PL/pgSQL bodies are checked when first run,
-- so these may name profiles before the file creates it.
create or replace function kolvane_private.current_school() returns text
language plpgsql stable security definer set search_path = ''
as $$
begin
  return (select p.school_id from public.profiles p
          where p.id = auth.uid()::text and coalesce(p.is_active, true));
end
$$;

-- Whether the signed-in user may change the profiles of their school.
create or replace function kolvane_private.is_manager() returns boolean
language plpgsql stable security definer set search_path = ''
as $$
begin
  return coalesce((select lower(p.role) in (%MANAGERS%) from public.profiles p
                   where p.id = auth.uid()::text and coalesce(p.is_active, true)), false);
end
$$;

-- The cloud's own clock at every insert and update, one time for a whole
-- request: the pull asks for rows that arrived since its last run, whatever
-- the writer's clock said. A row sent again as the cloud holds it keeps its
-- arrival, so the offices' order of it does not move when an office sends it
-- twice; a change a trigger makes (a move, a merge) arrives.
create or replace function kolvane_private.stamp_arrival() returns trigger
language plpgsql set search_path = ''
as $$
begin
  -- A signed-in user writes synced rows through push_rows alone, where each
  -- value is read in the program's forms: the table endpoint's own reading
  -- would take "+5", "1e2", "now" or a JSON boolean for a value. The
  -- project's owner (SQL editor, service key) has no uid and is not held.
  if auth.uid() is not null and coalesce(current_setting('kolvane.door', true), '') <> 'push_rows' then
    raise exception 'rows of "%" are written through push_rows', tg_table_name using errcode = '42501';
  end if;
  if tg_op = 'UPDATE' and pg_trigger_depth() = 1 and to_jsonb(new) = to_jsonb(old) then
    return new;
  end if;
  new.arrived_at := now();
  return new;
end
$$;

-- Who manages whom inside a school: a principal every user, an admin the
-- users whose role is neither principal nor admin, anybody else nobody. A
-- profile without a role is "staff".
create or replace function kolvane_private.may_manage(target_role text) returns boolean
language plpgsql stable security definer set search_path = ''
as $$
declare
  mine text;
begin
  select lower(p.role) into mine from public.profiles p
   where p.id = auth.uid()::text and coalesce(p.is_active, true);
  return coalesce(mine = 'principal'
      or (mine = 'admin' and lower(coalesce(target_role, 'staff')) not in ('principal', 'admin')), false);
end
$$;

-- Policies cannot compare a row before and after a change; this can.
-- The project's owner (SQL editor, service key) has no uid and is not held.
create or replace function kolvane_private.guard_profile() returns trigger
language plpgsql set search_path = ''
as $$
begin
  if auth.uid() is null then
    return new;
  end if;
  if tg_op = 'INSERT' then
    -- An upsert of a stored profile is judged as the update it becomes.
    if exists (select 1 from public.profiles p where p.id = new.id) then
      return new;
    end if;
    if not kolvane_private.may_manage(new.role) then
      raise exception '%MANAGE%' using errcode = '42501';
    end if;
    return new;
  end if;
  if old.id = auth.uid()::text and (new.role is distinct from old.role
      or new.school_id is distinct from old.school_id or new.is_active is distinct from old.is_active) then
    raise exception '%OWN_PROFILE%' using errcode = '42501';
  end if;
  if (new.role is distinct from old.role or new.is_active is distinct from old.is_active
      or new.permissions is distinct from old.permissions)
     and not (kolvane_private.may_manage(old.role) and kolvane_private.may_manage(new.role)) then
    raise exception '%MANAGE%' using errcode = '42501';
  end if;
  return new;
end
$$;

-- Whether a text is a stamp in one of the program's forms: a day alone, or
-- a day and time with an optional "Z" or offset of at most 14:00; the day
-- and hour must exist, and its day in Nepal must lie in years 1 to 9999. A
-- time without a zone is read as UTC, as the column reads it.
create or replace function kolvane_private.is_stamp(t text) returns boolean
language plpgsql immutable set search_path = ''
as $$
declare
  m text[];
  minutes int := 0;
begin
  m := regexp_match(t, '^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\.[0-9]+)?)?(Z|[+-]([0-9]{2}):([0-9]{2}))?)?$');
  if m is null then
    return false;
  end if;
  begin
    perform make_date(m[1]::int, m[2]::int, m[3]::int);
  exception when others then
    return false;
  end;
  if m[4] is null then
    return true;
  end if;
  if m[4]::int > 23 or m[5]::int > 59 or coalesce(m[6]::int, 0) > 59 then
    return false;
  end if;
  if m[7] is not null and m[7] <> 'Z' then
    if m[9]::int > 59 or m[8]::int * 60 + m[9]::int > 14 * 60 then
      return false;
    end if;
    minutes := (m[8]::int * 60 + m[9]::int) * (case when left(m[7], 1) = '-' then -1 else 1 end);
  end if;
  return (make_timestamp(m[1]::int, m[2]::int, m[3]::int, m[4]::int, m[5]::int, 0)
          - make_interval(mins => minutes) + interval '5 hours 45 minutes')::date
         between date '0001-01-01' and date '9999-12-31';
end
$$;

-- A mark's figure: its text in the plain form of a number ("45", "-3",
-- ".5"); null for the blank of an empty cell, a grade letter or anything else.
create or replace function kolvane_private.mark_figure(t text) returns numeric
language plpgsql immutable set search_path = ''
as $$
declare
  s text := regexp_replace(t, '^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$', '', 'g');
begin
  if s ~ '^-?([0-9]+(\.[0-9]*)?|\.[0-9]+)$' then
    return s::numeric;
  end if;
  return null;
end
$$;

-- Whether a text is a day as "yyyy-MM-dd" that the program's Bikram Sambat
-- calendar places (it shows such days in BS).
create or replace function kolvane_private.is_day(t text) returns boolean
language plpgsql immutable set search_path = ''
as $$
declare
  m text[];
  d date;
begin
  m := regexp_match(t, '^([0-9]{4})-([0-9]{2})-([0-9]{2})$');
  if m is null then
    return false;
  end if;
  begin
    d := make_date(m[1]::int, m[2]::int, m[3]::int);
  exception when others then
    return false;
  end;
  return d between date '%FIRST_DAY%' and date '%LAST_DAY%';
end
$$;

revoke all on function kolvane_private.current_school() from public;
revoke all on function kolvane_private.is_manager() from public;
revoke all on function kolvane_private.may_manage(text) from public;
revoke all on function kolvane_private.is_stamp(text) from public;
revoke all on function kolvane_private.mark_figure(text) from public;
revoke all on function kolvane_private.is_day(text) from public;
grant execute on function kolvane_private.current_school() to authenticated;
grant execute on function kolvane_private.is_stamp(text) to authenticated;
grant execute on function kolvane_private.mark_figure(text) to authenticated;
grant execute on function kolvane_private.is_day(text) to authenticated;
grant execute on function kolvane_private.is_manager() to authenticated;
grant execute on function kolvane_private.may_manage(text) to authenticated;
)";

// Policies cannot be created with "or replace", hence each drop before its create. Only the first
// folder of an object's name is compared: "S1/photos/a.jpg" is open to users of school "S1" alone.
// For a user without an active profile current_school() is null, the comparison is null too, and
// access is refused. Replacing carries both clauses, so an object can neither be taken from
// another school's folder nor renamed into one. No policy for deleting is made here.
const char *kStorage = R"(
-- Storage: the bucket, private, and each school's objects under its own
-- folder ("<school id>/<folder>/<file>").
insert into storage.buckets (id, name, public) values ('student-media', 'student-media', false)
on conflict (id) do nothing;

drop policy if exists "student-media: own school reads" on storage.objects;
create policy "student-media: own school reads" on storage.objects for select to authenticated
  using (bucket_id = 'student-media' and (storage.foldername(name))[1] = kolvane_private.current_school());
drop policy if exists "student-media: own school adds" on storage.objects;
create policy "student-media: own school adds" on storage.objects for insert to authenticated
  with check (bucket_id = 'student-media' and (storage.foldername(name))[1] = kolvane_private.current_school());
drop policy if exists "student-media: own school replaces" on storage.objects;
create policy "student-media: own school replaces" on storage.objects for update to authenticated
  using (bucket_id = 'student-media' and (storage.foldername(name))[1] = kolvane_private.current_school())
  with check (bucket_id = 'student-media' and (storage.foldername(name))[1] = kolvane_private.current_school());
)";

// One request, several tables: what one operation of an office wrote
// reaches the cloud whole or not at all.
const char *kPushRows = R"(
-- The rows of several tables in one request, applied in the order given in
-- one transaction: all of them or none. Runs as the caller, so every table's
-- policies, arrival stamp and the who-manages-whom guard hold as for the table
-- endpoint; a batch marked only_new leaves a stored row of its key as it is.
create or replace function public.push_rows(batches jsonb) returns void
language plpgsql security invoker set search_path = ''
as $$
declare
  batch jsonb;
  t text;
  missing text;
  kind text;
  cols text;
  keys text;
  sets text;
  conflict jsonb;
begin
  perform set_config('kolvane.door', 'push_rows', true);
  for batch in select value from jsonb_array_elements(batches) loop
    t := batch->>'table';
    if t is null or not (t = any (array[%TABLES%])) then
      raise exception 'relation "public.%" does not exist', t using errcode = '42P01';
    end if;
    if coalesce(jsonb_array_length(batch->'rows'), 0) = 0 then
      continue;
    end if;
    select k into missing from jsonb_object_keys(batch->'rows'->0) k
     where not exists (select 1 from pg_catalog.pg_attribute a
                        where a.attrelid = ('public.' || quote_ident(t))::regclass
                          and a.attname = k and a.attnum > 0 and not a.attisdropped)
     limit 1;
    if missing is not null then
      raise exception 'column "%" of relation "%" does not exist', missing, t using errcode = '42703';
    end if;
    -- A text column would take an array's, an object's or a boolean's JSON text as if typed.
    select r.key, jsonb_typeof(r.value) into missing, kind
      from jsonb_array_elements(batch->'rows') e(row), jsonb_each(e.row) r
      join pg_catalog.pg_attribute a on a.attrelid = ('public.' || quote_ident(t))::regclass and a.attname = r.key
     where jsonb_typeof(r.value) in ('array', 'object', 'boolean') and a.atttypid = 'text'::regtype
     limit 1;
    if missing is not null then
      raise exception 'column "%" of relation "%" takes text, not a JSON %', missing, t, kind using errcode = '22P02';
    end if;
    -- A figure sent as text is read in the program's one plain form ("12.5",
    -- "-3"): numeric input alone would take "1e2" for 100 and "+5" for 5.
    select r.value #>> '{}' into missing
      from jsonb_array_elements(batch->'rows') e(row), jsonb_each(e.row) r
      join pg_catalog.pg_attribute a on a.attrelid = ('public.' || quote_ident(t))::regclass and a.attname = r.key
     where jsonb_typeof(r.value) = 'string' and a.atttypid = 'numeric'::regtype
       and r.value #>> '{}' !~ '^[ \t\n\v\f\r]*-?([0-9]+(\.[0-9]*)?|\.[0-9]+)[ \t\n\v\f\r]*$'
       and r.value #>> '{}' !~* '^\s*([+-]?inf(inity)?|nan)\s*$'
     limit 1;
    if missing is not null then
      raise exception 'invalid input syntax for type numeric: "%"', missing using errcode = '22P02';
    end if;
    -- "-0" carries a sign all the same, in an amount that takes none.
    select r.key into missing
      from jsonb_array_elements(batch->'rows') e(row), jsonb_each(e.row) r
     where jsonb_typeof(r.value) = 'string' and t || '.' || r.key = any (array[%UNSIGNED%]::text[])
       and r.value #>> '{}' ~ '^[ \t\n\v\f\r]*-(0+\.?0*|\.0+)[ \t\n\v\f\r]*$'
     limit 1;
    if missing is not null then
      raise exception 'row of "%" refused: %: -0 %', t, missing, '%BELOW_ZERO%' using errcode = '23514';
    end if;
    -- A stamp is read in the program's forms alone: the column's own input
    -- would take "now", "epoch" or a padded text for a time.
    select r.key, r.value #>> '{}' into missing, kind
      from jsonb_array_elements(batch->'rows') e(row), jsonb_each(e.row) r
      join pg_catalog.pg_attribute a on a.attrelid = ('public.' || quote_ident(t))::regclass and a.attname = r.key
     where a.atttypid = 'timestamptz'::regtype and r.key <> 'arrived_at' and jsonb_typeof(r.value) <> 'null'
       and (jsonb_typeof(r.value) <> 'string' or not kolvane_private.is_stamp(r.value #>> '{}'))
     limit 1;
    if missing is not null then
      raise exception 'row of "%" refused: %: "%" %', t, missing, left(kind, 40), '%NO_STAMP%' using errcode = '23514';
    end if;
    -- A record's key holds within its school: the key the office names
    -- meets the school's rule.
    conflict := batch->'on_conflict';
    if not conflict ? 'school_id'
       and exists (select 1 from pg_catalog.pg_attribute a
                    where a.attrelid = ('public.' || quote_ident(t))::regclass and a.attname = 'school_id')
       and exists (select 1 from pg_catalog.pg_index i
                    where i.indrelid = ('public.' || quote_ident(t))::regclass and i.indisunique and not i.indisprimary
                      and (select array_agg(a.attname::text order by a.attname) from pg_catalog.pg_attribute a
                            where a.attrelid = i.indrelid and a.attnum = any (i.indkey))
                          = (select array_agg(c order by c) from jsonb_array_elements_text(conflict || '["school_id"]') c)) then
      conflict := '["school_id"]'::jsonb || conflict;
    end if;
    select string_agg(format('%I', k), ', ') into cols from jsonb_object_keys(batch->'rows'->0) k;
    select string_agg(format('%I', k), ', ') into keys from jsonb_array_elements_text(conflict) k;
    if keys is null then
      raise exception 'on_conflict names no column for "%"', t using errcode = '42P10';
    end if;
    select string_agg(format('%I = excluded.%I', k, k), ', ') into sets
      from jsonb_object_keys(batch->'rows'->0) k
     where not exists (select 1 from jsonb_array_elements_text(conflict) c where c = k);
    execute format('insert into public.%I (%s) select %s from jsonb_populate_recordset(null::public.%I, $1) on conflict (%s) %s',
                   t, cols, cols, t, keys,
                   case when coalesce((batch->>'only_new')::boolean, false) or sets is null then 'do nothing'
                        else 'do update set ' || sets end)
      using batch->'rows';
  end loop;
  perform set_config('kolvane.door', '', true);
end
$$;
revoke all on function public.push_rows(jsonb) from public, anon;
grant execute on function public.push_rows(jsonb) to authenticated;
)";

// One row level security policy on its way from policies() to tableSql(), which turns it into a
// "create policy" statement. A clause left empty is not written at all.
struct Policy {
    // Unique within its table only; tableSql() puts the table's name in front, as in "profiles:
    // managers add".
    QString name;
    // The single command the policy covers. PostgreSQL takes no check clause for a select and no
    // using clause for an insert, so the command decides which of the two texts below may be
    // filled.
    QString command;
    // Condition on the stored row: which rows the command can see or change.
    QString usingSql;
    // Condition on the new row: what it must satisfy after an insert or update.
    QString checkSql;
};

// The school column must not be empty, which tableSql() makes sure of by returning earlier for
// tables without one. No delete policy is given, in step with the grant there, which covers
// select, insert and update only.
QList<Policy> policies(const QString &name, const QString &school)
{
    // current_school() is null for a user without an active profile. The comparison is then null,
    // which a policy treats as false, so such a user reaches no row through it.
    const QString own = quoted(school) + QStringLiteral(" = kolvane_private.current_school()");
    if (name == QLatin1String("profiles")) {
        // The parentheses matter: the text is joined to the school condition with "and", which
        // binds tighter than "or". Without them a manager of one school could change the profiles
        // of all the others.
        const QString mine = QStringLiteral("(\"id\" = auth.uid()::text or kolvane_private.is_manager())");
        // A deactivated user still reads their own profile, so that sign-in can say why it stops.
        return {{QStringLiteral("own school or self reads"), QStringLiteral("select"),
                 own + QStringLiteral(" or \"id\" = auth.uid()::text"), {}},
                {QStringLiteral("managers add"), QStringLiteral("insert"), {},
                 own + QStringLiteral(" and kolvane_private.is_manager()")},
                {QStringLiteral("self or managers change"), QStringLiteral("update"),
                 own + QStringLiteral(" and ") + mine, own}};
    }
    // An update carries the condition twice, once for the stored row and once for the new one, so
    // a row can neither be taken from another school nor handed over to one.
    return {{QStringLiteral("own school reads"), QStringLiteral("select"), own, {}},
            {QStringLiteral("own school adds"), QStringLiteral("insert"), {}, own},
            {QStringLiteral("own school changes"), QStringLiteral("update"), own, own}};
}

// Two versions of one record merge by the one rule, whatever order they
// arrive in: a kept row is only stamped as arrived again, so that the office
// whose version lost takes it on its next pull. The project's owner (SQL
// editor, service key) is not held, so a lock can be lifted by hand. A table
// the rule never holds a row for takes the version that arrives last; a
// project made by an older file loses the trigger it had there.
QString mergeSql(const QString &local, const QString &name, const QStringList &columns, const QStringList &primary,
                 const QList<UniqueRule> &uniques)
{
    QString sql;
    // Decides both halves below: whether the keep trigger exists, and whether the move trigger may
    // let the stored version win. For a table without a merge rule that second condition becomes
    // the constant false.
    const bool ruled = SyncTables::canMerge(local, columns);
    if (ruled) {
        const QString keep = quoted(QStringLiteral("keep_") + name);
        // PostgreSQL fires triggers of the same kind in name order, so keep_merged runs before
        // stamp_arrival. Clearing arrived_at makes the kept row differ from the stored one;
        // otherwise stamp_arrival would take it for a row sent again unchanged and leave its
        // arrival alone. The three texts go in with one arg() call, so nothing inside the inserted
        // condition is taken for a placeholder.
        sql += QStringLiteral("create or replace function kolvane_private.%1() returns trigger\n"
                              "language plpgsql set search_path = ''\nas $$\n"
                              "declare\n  kept %3;\n"
                              "begin\n  if auth.uid() is not null and %2 then\n"
                              "    -- The stored version stays, arriving again: the office whose version lost takes it back.\n"
                              "    kept := old;\n    kept.\"arrived_at\" := null;\n    return kept;\n"
                              "  end if;\n  return new;\nend\n$$;\n"
                              "drop trigger if exists keep_merged on %3;\n"
                              "create trigger keep_merged before update on %3\n"
                              "  for each row execute function kolvane_private.%1();\n")
                   .arg(keep, SyncTables::keepsStored(local, QStringLiteral("old"), QStringLiteral("new")), table(name));
    } else {
        // The trigger goes first, because PostgreSQL does not drop a function that a trigger still
        // uses.
        sql += QStringLiteral("drop trigger if exists keep_merged on %1;\n"
                              "drop function if exists kolvane_private.%2();\n")
                   .arg(table(name), quoted(QStringLiteral("keep_") + name));
    }
    // Moving a record needs a key that can change apart from the identity, "id" as the whole
    // primary key to find the stored row by, and "is_deleted" to retire a row with. A table
    // lacking one of these gets the merge part only.
    if (uniques.isEmpty() || primary != QStringList{QStringLiteral("id")} || !columns.contains(QStringLiteral("is_deleted")))
        return sql;
    // A record whose key columns changed (a student's batch corrected) is
    // the stored row of its id moving to the new key; where another record
    // holds that key, the two are one: the moved one is deleted where it
    // was, as of the move, and the one at the key merges by the rule.
    QStringList stored;
    QStringList sent;
    // Both lists are built in the same order, so the row comparison in the trigger pairs each
    // stored column with its sent one. Only the first unique rule defines the record's key here;
    // uniqueRules() sorts by index name, so the choice does not vary between runs.
    for (const QString &column : uniques.first().columns) {
        stored << QStringLiteral("stored.") + quoted(column);
        sent << QStringLiteral("new.") + quoted(column);
    }
    QStringList set;
    QStringList values;
    // "id" is left out so that whichever row receives the values keeps its own identity.
    // "arrived_at" is not in the list either, because tableSql() passes only columns that come
    // from the local schema; stamp_arrival sets it.
    for (const QString &column : columns) {
        if (column == QLatin1String("id"))
            continue;
        set << column;
        values << QStringLiteral("new.") + quoted(column);
    }
    const QString move = quoted(QStringLiteral("move_") + name);
    // Suppose row A is stored under key 1 and arrives with key 2. If no row holds key 2, A is
    // updated in place. If row B holds it, A is marked deleted and B receives A's values, unless
    // the stored A wins the merge, in which case A is only touched. That empty update runs inside
    // a trigger, so stamp_arrival sees a depth above 1 and stamps it. Returning null cancels the
    // insert, whose work is already done. "is not distinct from" lets NULL keys match, as the
    // unique rule does.
    sql += QStringLiteral(
               "create or replace function kolvane_private.%1() returns trigger\n"
               "language plpgsql set search_path = ''\nas $$\ndeclare\n  stored %2;\n  other_id text;\nbegin\n"
               "  select * into stored from %2 where \"id\" = new.\"id\";\n"
               "  if not found or (%3) is not distinct from (%4) then\n    return new;\n  end if;\n"
               "  select \"id\" into other_id from %2 where (%5) is not distinct from (%4) and \"id\" <> new.\"id\";\n"
               "  if other_id is null then\n"
               "    update %2 set (%6) = (%7) where \"id\" = new.\"id\";\n"
               "  elsif auth.uid() is not null and %8 then\n"
               "    update %2 set \"id\" = \"id\" where \"id\" = new.\"id\";\n"
               "  else\n"
               "    update %2 set \"is_deleted\" = 1, \"updated_at\" = greatest(\"updated_at\", new.\"updated_at\") "
               "where \"id\" = new.\"id\";\n"
               "    update %2 set (%6) = (%7) where \"id\" = other_id;\n"
               "  end if;\n  return null;\nend\n$$;\n"
               "drop trigger if exists move_record on %2;\n"
               "create trigger move_record before insert on %2\n"
               "  for each row execute function kolvane_private.%1();\n")
               .arg(move, table(name), stored.join(QStringLiteral(", ")), sent.join(QStringLiteral(", ")),
                    columnList(uniques.first().columns), columnList(set), values.join(QStringLiteral(", ")),
                    ruled ? SyncTables::keepsStored(local, QStringLiteral("stored"), QStringLiteral("new")) : QStringLiteral("false"));
    return sql;
}

// A value a row holds once set stays against every later version (an
// office on an older program sends the column empty); the project's owner
// may still correct it by hand. Named to run before the arrival stamp, so a
// row sent again without it does not arrive again.
QString keptOnceSetSql(const QString &local, const QString &name, const QStringList &columns)
{
    QStringList kept;
    // The stored value comes first in the coalesce: stored 'A' with an empty (null) or a different
    // value sent stays 'A', while stored null with 'B' sent becomes 'B'. A column the cloud table
    // lacks is skipped, since naming it in the trigger would fail when a row is written.
    for (const QString &column : SyncTables::keptOnceSet(local)) {
        if (columns.contains(column))
            kept << QStringLiteral("    new.%1 := coalesce(old.%1, new.%1);\n").arg(quoted(column));
    }
    if (kept.isEmpty())
        return {};
    const QString function = quoted(QStringLiteral("keep_set_once_") + name);
    return QStringLiteral("create or replace function kolvane_private.%1() returns trigger\n"
                          "language plpgsql set search_path = ''\nas $$\n"
                          "begin\n  if auth.uid() is not null then\n%3  end if;\n  return new;\nend\n$$;\n"
                          "drop trigger if exists keep_set_once on %2;\n"
                          "create trigger keep_set_once before update on %2\n"
                          "  for each row execute function kolvane_private.%1();\n")
        .arg(function, table(name), kept.join(QString()));
}

// ---- the rules of the program's stores, as a trigger per table ----

QString literal(const QString &text)
{
    // Doubles single quotes, so it's becomes 'it''s'. Backslashes stay single, as PostgreSQL reads
    // them literally in a plain quoted text; the regular expressions above and below count on that
    // as well. The argument is copied first because replace() changes the text it is called on.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Reads the constant as Latin-1, so wording with characters outside plain ASCII saved as UTF-8
// would come out garbled.
QString word(const char *text)
{
    return QString::fromLatin1(text);
}

// One refusal: the reason is a format() of the given SQL arguments.
QString refuse(const QString &format, const QStringList &arguments = {})
{
    // The format keeps its %s marks for PostgreSQL to fill when the row is refused: refuse("x: %s
    // is bad", {"v"}) yields format('x: %s is bad', v). The arguments are therefore SQL
    // expressions, not values, and a percent sign meant literally has to be doubled.
    QString why = QStringLiteral("format(") + literal(format);
    for (const QString &argument : arguments)
        why += QStringLiteral(", ") + argument;
    why += QLatin1Char(')');
    // The two bare percent signs belong to "raise", which fills them with the table's name and the
    // reason. 23514 is PostgreSQL's check_violation, so a caller sees the refusal as it would a
    // broken check constraint.
    return QStringLiteral("raise exception 'row of \"%\" refused: %', tg_table_name, %1 using errcode = '23514';").arg(why);
}

// Whether the column is written now: a new row, or a changed value. A row
// stored before the rules keeps its values until they change, also when an
// office sends it again whole (an insert meeting its own stored row): `was`
// is the stored row, `stored` whether there is one.
QString written(const QStringList &columns)
{
    QStringList changed;
    // "is distinct from" counts NULL as a value: NULL to 5 is a change, NULL to NULL is not. A
    // plain "<>" would give NULL in the first case and the check would be skipped.
    for (const QString &column : columns)
        changed << QStringLiteral("new.%1 is distinct from was.%1").arg(quoted(column));
    return QStringLiteral("(not stored or ") + changed.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// A figure as the program writes it: no trailing zeros after the point.
QString figureText(const QString &value)
{
    // 12.500 reads as "12.5" and 40.00 as "40".
    return QStringLiteral("trim_scale(%1)::text").arg(value);
}

// InputRules::checkMoney on a numeric expression, in its order and words.
QString moneyChecks(const QString &value, const QString &field, bool signedMoney, const QString &indent)
{
    // Goes into the SQL as a bare number, which is why the plain notation is asked for.
    const QString max = InputRules::maxMoney().toPlainText();
    QString sql;
    // Writes one "if … raise … end if" block. The raise ends the trigger, so the order of the
    // calls below decides which reason a row with several faults is refused for.
    const auto check = [&](const QString &condition, const QString &format, const QString &shown) {
        sql += indent + QStringLiteral("if %1 then\n%2  %3\n%2end if;\n").arg(condition, indent, refuse(format, {shown}));
    };
    // Has to come first. PostgreSQL sorts NaN above every other number, so the upper limit would
    // otherwise catch it and give the wrong reason.
    check(QStringLiteral("%1 in ('NaN', 'Infinity', '-Infinity')").arg(value),
          field + QStringLiteral(": \"%s\" ") + word(RowRules::Words::kNotANumber), value + QStringLiteral("::text"));
    check(QStringLiteral("%1 > %2").arg(value, max), field + QStringLiteral(": %s ") + word(RowRules::Words::kAbove) + QLatin1Char(' ')
                                                      + word(RowRules::Words::kMaxMoney), figureText(value));
    // A signed amount may lie anywhere from minus to plus the limit; an unsigned one starts at 0,
    // and 0 itself passes here.
    if (signedMoney)
        check(QStringLiteral("%1 < -%2").arg(value, max), field + QStringLiteral(": %s is below -") + word(RowRules::Words::kMaxMoney),
              figureText(value));
    else
        check(QStringLiteral("%1 < 0").arg(value), field + QStringLiteral(": %s ") + word(RowRules::Words::kBelowZero), figureText(value));
    // Compares values, not digits. With two decimals, 12.345 differs from its rounded 12.35 and is
    // refused, while 12.340 equals 12.34 and passes.
    check(QStringLiteral("%1 <> round(%1, %2)").arg(value).arg(InputRules::kMoneyDecimals),
          field + QStringLiteral(": %s ") + word(RowRules::Words::kFiner), figureText(value));
    return sql;
}

// InputRules::checkText on a text expression.
QString textChecks(const QString &value, const QString &field, RowRules::Kind kind, const QString &indent)
{
    // Remarks alone get the longer limit; a text of several lines still has the short one. The
    // length is taken with char_length, which counts characters, so a letter stored in several
    // bytes counts once.
    const int max = kind == RowRules::Kind::Remarks ? InputRules::kMaxRemarks : InputRules::kMaxShortText;
    // Unicode's control characters (PostgreSQL text holds no NUL); tab and
    // line breaks only where the store takes several lines.
    const QString controls = kind == RowRules::Kind::Text ? QStringLiteral("[\\x01-\\x1f\\x7f-\\x9f]")
                                                          : QStringLiteral("[\\x01-\\x08\\x0b\\x0c\\x0e-\\x1f\\x7f-\\x9f]");
    // The chained arg() calls fill the lowest numbers first. The refusals go in with the last
    // call, so their own percent signs are not searched again.
    return QStringLiteral("%1if char_length(%2) > %3 then\n%1  %4\n%1end if;\n%1if %2 ~ '%5' then\n%1  %6\n%1end if;\n")
        .arg(indent, value)
        .arg(max)
        .arg(refuse(field + QStringLiteral(": ") + word(RowRules::Words::kLonger).arg(max)), controls,
             refuse(field + QStringLiteral(": ") + word(RowRules::Words::kControl)));
}

// Builds the block for one column: if the new value is not null and was written now, run the
// checks of its kind. NULL passes for every kind; whether it may be stored is left to the column's
// "not null". The name in the rule is used both for the SQL column and in the message.
QString columnChecks(const RowRules::Column &rule)
{
    const QString column = quoted(rule.column);
    const QString value = QStringLiteral("new.") + column;
    QString body;
    // Same job as the helper in moneyChecks(), with the fixed indent of this block. The message
    // arguments are optional because some refusals show no value.
    const auto check = [&](const QString &condition, const QString &format, const QStringList &arguments = {}) {
        body += QStringLiteral("    if %1 then\n      %2\n    end if;\n").arg(condition, refuse(format, arguments));
    };
    // A kind without a case would leave an empty "if" block, which PL/pgSQL accepts without
    // complaint. A new kind therefore needs its checks added here to have any effect.
    switch (rule.kind) {
    case RowRules::Kind::Text:
    case RowRules::Kind::Lines:
    case RowRules::Kind::Remarks:
        body += textChecks(value, rule.column, rule.kind, QStringLiteral("    "));
        break;
    case RowRules::Kind::Money:
    case RowRules::Kind::SignedMoney:
    case RowRules::Kind::Payment:
        body += moneyChecks(value, rule.column, rule.kind == RowRules::Kind::SignedMoney, QStringLiteral("    "));
        // Runs after the money checks, which let 0 through. A payment thus has to be above 0 and
        // within the money limit and decimals.
        if (rule.kind == RowRules::Kind::Payment)
            check(QStringLiteral("%1 = 0").arg(value), rule.column + QStringLiteral(": ") + word(RowRules::Words::kZeroPayment));
        break;
    case RowRules::Kind::Figure:
        // A figure has no upper limit and no limit on decimals, so NaN and Infinity must be named:
        // both sort above 0 and would pass the "below zero" test that follows.
        check(QStringLiteral("%1 in ('NaN', 'Infinity', '-Infinity')").arg(value),
              rule.column + QStringLiteral(": \"%s\" ") + word(RowRules::Words::kNotANumber), {value + QStringLiteral("::text")});
        check(QStringLiteral("%1 < 0").arg(value), rule.column + QStringLiteral(": %s ") + word(RowRules::Words::kBelowZero),
              {figureText(value)});
        break;
    case RowRules::Kind::Stamp:
        // Only the first 40 characters are quoted back, so a long text sent by mistake does not
        // fill the message.
        check(QStringLiteral("not kolvane_private.is_stamp(%1)").arg(value),
              rule.column + QStringLiteral(": \"%s\" ") + word(RowRules::Words::kNoStamp), {QStringLiteral("left(%1, 40)").arg(value)});
        break;
    case RowRules::Kind::Day:
        // An empty text passes as it is. "2024-02-30" has the right shape but is refused, because
        // is_day() tries to make a real date of it.
        check(QStringLiteral("%1 <> '' and not kolvane_private.is_day(%1)").arg(value),
              rule.column + QStringLiteral(": \"%s\" ") + word(RowRules::Words::kNoDay), {QStringLiteral("left(%1, 40)").arg(value)});
        break;
    }
    // The value and its change are tested once around the whole body, so a stored value that
    // breaks a newer rule does not block changes to the row's other columns.
    return QStringLiteral("  if %1 is not null and %2 then\n%3  end if;\n").arg(value, written({rule.column}), body);
}

// The marks rule (MarksRule): a paper's full and pass marks, a mark against
// its paper, a paper against the marks already given on it.
QString marksChecks(const QString &local)
{
    const QString paper = word(RowRules::Words::kPaper);
    // The alias is filled in later: "m" when a paper looks for its marks, "es" when a mark looks
    // for its paper. Plain "=" means that a row with NULL in one of the three columns matches
    // nothing. The lookups run with the rights of whoever writes the row, so that user's row
    // policies limit what they find.
    const QString samePaper = QStringLiteral("%1.\"exam_id\" = new.\"exam_id\" and %1.\"subject_id\" = new.\"subject_id\" "
                                             "and %1.\"grade_level\" = new.\"grade_level\"");
    if (local == QLatin1String("exam_schedules")) {
        // Missing marks are judged as 100 and 35. Full marks of 30 with the pass marks left out
        // are refused, since 35 is above 30, while pass marks of 40 with the full marks left out
        // pass against 100. The stored columns stay NULL; only the variables take the defaults.
        QString body = QStringLiteral("    fm := coalesce(new.\"full_marks\", 100);\n    pm := coalesce(new.\"pass_marks\", 35);\n");
        body += moneyChecks(QStringLiteral("fm"), paper + QStringLiteral(", full marks"), false, QStringLiteral("    "));
        body += moneyChecks(QStringLiteral("pm"), paper + QStringLiteral(", pass marks"), false, QStringLiteral("    "));
        // Negative full marks have already been refused by the money checks, so it is 0 that this
        // stops.
        body += QStringLiteral("    if fm <= 0 then\n      %1\n    end if;\n")
                    .arg(refuse(paper + QStringLiteral(": ") + word(RowRules::Words::kFullAboveZero)));
        // Pass marks equal to full marks are allowed. The message shows a whole number with one
        // decimal, 50 as "50.0", and others without trailing zeros, 37.50 as "37.5".
        body += QStringLiteral("    if pm > fm then\n      %1\n    end if;\n")
                    .arg(refuse(paper + QStringLiteral(": ") + word(RowRules::Words::kPassWithinFull) + QStringLiteral(" (%s)."),
                                {QStringLiteral("case when fm = trunc(fm) then trunc(fm)::text || '.0' else trim_scale(fm)::text end")}));
        // Lowering full marks to 40 is refused while a mark of 45 stands. Grade letters and blanks
        // give NULL in mark_figure(), which max() ignores. With no figures at all mk is NULL, the
        // comparison is NULL and nothing is refused. Marks flagged as deleted do not count.
        body += QStringLiteral("    select max(kolvane_private.mark_figure(m.\"marks_obtained\")) into mk from public.\"marks_entry\" m\n"
                               "     where %1 and coalesce(m.\"is_deleted\", 0) = 0;\n"
                               "    if mk > fm then\n      %2\n    end if;\n")
                    .arg(samePaper.arg(QStringLiteral("m")),
                         refuse(paper + QStringLiteral(": ") + word(RowRules::Words::kBelowGiven) + QStringLiteral(" (%s > %s)."),
                                {figureText(QStringLiteral("mk")), figureText(QStringLiteral("fm"))}));
        // A holiday marker holds no paper, yet its marks are figures.
        QString holiday;
        for (const QString &column : {QStringLiteral("full_marks"), QStringLiteral("pass_marks")}) {
            const QString value = QStringLiteral("new.") + quoted(column);
            holiday += QStringLiteral("    if %1 in ('NaN', 'Infinity', '-Infinity') then\n      %2\n    end if;\n")
                           .arg(value, refuse(column + QStringLiteral(": \"%s\" ") + word(RowRules::Words::kNotANumber),
                                              {value + QStringLiteral("::text")}));
        }
        // "is_no_exam" is among the watched columns so that turning a holiday marker back into a
        // paper checks its marks, even if the marks themselves do not change.
        const QString changed = written({QStringLiteral("full_marks"), QStringLiteral("pass_marks"), QStringLiteral("is_no_exam")});
        return QStringLiteral("  if coalesce(new.\"is_no_exam\", 0) <> 1 and %1 then\n%2  end if;\n"
                              "  if coalesce(new.\"is_no_exam\", 0) = 1 and %1 then\n%3  end if;\n")
            .arg(changed, body, holiday);
    }
    if (local == QLatin1String("marks_entry")) {
        // A figure, the blank of an empty cell, or a grade letter: a text
        // that cannot be taken for a figure ("1e9", "1,000", "4O" are refused).
        const QString mark = QStringLiteral("new.\"marks_obtained\"");
        QString figure = QStringLiteral("      mk := kolvane_private.mark_figure(mt);\n");
        // The text is known to begin like a number here, so a NULL from mark_figure() means that
        // it is not in the plain form: "+5" and "1e9" both end at this point. The untrimmed value
        // is shown to the user.
        figure += QStringLiteral("      if mk is null then\n        %1\n      end if;\n")
                      .arg(refuse(QStringLiteral("marks_obtained: \"%s\" ") + word(RowRules::Words::kNotAMark),
                                  {QStringLiteral("left(%1, 40)").arg(mark)}));
        figure += QStringLiteral("      if mk < 0 then\n        %1\n      end if;\n")
                      .arg(refuse(QStringLiteral("marks_obtained: %s ") + word(RowRules::Words::kBelowZero), {figureText(QStringLiteral("mk"))}));
        // A "select into" that finds no row sets fm to NULL, so a mark whose paper is not stored
        // is measured against 100, just like a paper without full marks. Within one push the paper
        // has to come before its marks to be seen, since the batches are applied in order.
        figure += QStringLiteral("      select es.\"full_marks\" into fm from public.\"exam_schedules\" es where %1 limit 1;\n"
                                 "      fm := coalesce(fm, 100);\n").arg(samePaper.arg(QStringLiteral("es")));
        figure += QStringLiteral("      if mk > fm then\n        %1\n      end if;\n")
                      .arg(refuse(QStringLiteral("marks_obtained: %s ") + word(RowRules::Words::kAboveFull) + QStringLiteral(" %s"),
                                  {figureText(QStringLiteral("mk")), figureText(QStringLiteral("fm"))}));
        // The first character after trimming picks the branch. A sign, point or digit leads to the
        // figure checks, any other text to the short-text checks, and an empty text passes both.
        // "A+" is therefore taken as a grade, while "+A" is refused as a figure.
        const QString body = QStringLiteral("    mt := regexp_replace(%1, '^[ \\t\\n\\v\\f\\r]+|[ \\t\\n\\v\\f\\r]+$', '', 'g');\n"
                                            "    if mt ~ '^[-+.0-9]' then\n%2    elsif mt <> '' then\n%3    end if;\n")
                                 .arg(mark, figure, textChecks(mark, QStringLiteral("marks_obtained"), RowRules::Kind::Text, QStringLiteral("      ")));
        // The three paper columns are watched along with the mark: moving a mark of 80 to a paper
        // with full marks of 50 must be refused although the mark itself is unchanged.
        return QStringLiteral("  if %1 is not null and %2 then\n%3  end if;\n")
            .arg(mark, written({QStringLiteral("marks_obtained"), QStringLiteral("exam_id"), QStringLiteral("subject_id"),
                                QStringLiteral("grade_level")}),
                 body);
    }
    // Compares two columns, which the rules per column cannot do. The upper bound must be strictly
    // higher: 80 to 90 passes, 80 to 80 is refused. With one of them NULL there is nothing to
    // compare.
    if (local == QLatin1String("grading_systems")) {
        const QString min = QStringLiteral("new.\"min_percentage\"");
        const QString max = QStringLiteral("new.\"max_percentage\"");
        return QStringLiteral("  if %1 is not null and %2 is not null and %3 and %2 <= %1 then\n    %4\n  end if;\n")
            .arg(min, max, written({QStringLiteral("min_percentage"), QStringLiteral("max_percentage")}),
                 refuse(QStringLiteral("max_percentage: %s ") + word(RowRules::Words::kNotAbove) + QStringLiteral(" min_percentage %s"),
                        {figureText(max), figureText(min)}));
    }
    return {};
}

// A trigger holding the rules of the local table's store; binds what is
// written from now on, so a project holding older rows takes the file again.
QString rulesSql(const QString &local, const QString &name, const QStringList &cloudColumns, const QStringList &primary)
{
    // Everything below goes into one function and one trigger per table. Each part opens with its
    // own "written now" test, so an update that touches none of the checked columns passes
    // whatever the stored values are.
    const QString function = quoted(QStringLiteral("check_") + name);
    QString body;
    // The column is a timestamptz, whose type also holds "infinity" and "-infinity". Those would
    // sort after or before every real time when versions are compared.
    if (cloudColumns.contains(QStringLiteral("updated_at"))) {
        body += QStringLiteral("  if new.\"updated_at\" is not null and %1 and not isfinite(new.\"updated_at\") then\n    %2\n  end if;\n")
                    .arg(written({QStringLiteral("updated_at")}),
                         refuse(QStringLiteral("updated_at: \"%s\" ") + word(RowRules::Words::kNoStamp), {QStringLiteral("new.\"updated_at\"::text")}));
    }
    // A rule for a column that stays local is left out, since reading a missing field of the new
    // row would fail at each write.
    for (const RowRules::Column &rule : RowRules::columns(local)) {
        if (cloudColumns.contains(rule.column))
            body += columnChecks(rule);
    }
    body += marksChecks(local);
    // A table with no rules left also loses the trigger it may have from an earlier run. The
    // trigger is dropped before the function it uses.
    if (body.isEmpty()) {
        return QStringLiteral("drop trigger if exists check_row on %1;\ndrop function if exists kolvane_private.%2();\n")
            .arg(table(name), function);
    }
    QStringList keyOfNew;
    for (const QString &column : primary)
        keyOfNew << QStringLiteral("s.%1 = new.%1").arg(quoted(column));
    // An upsert fires the insert trigger before PostgreSQL notices the conflict, so a stored row
    // has to be looked up by its primary key to tell a resend from a new row. "found" is set by
    // the select just before it. A table without a primary key searches with "false" and treats
    // each insert as new.
    const QString storedRow = QStringLiteral("  if tg_op = 'UPDATE' then\n    was := old;\n    stored := true;\n  else\n"
                                             "    select * into was from %1 s where %2;\n    stored := found;\n  end if;\n")
                                  .arg(table(name), keyOfNew.isEmpty() ? QStringLiteral("false") : keyOfNew.join(QStringLiteral(" and ")));
    // The marks variables are declared in each function, also where no check uses them, so that
    // marksChecks() can rely on them. In "%3%rowtype" only %3 is a placeholder; the rest makes the
    // variable a row of that table. The name check_row sorts before the other triggers set here,
    // so it judges the values as they were sent.
    return QStringLiteral("create or replace function kolvane_private.%1() returns trigger\n"
                          "language plpgsql set search_path = ''\nas $$\ndeclare\n  fm numeric;\n  pm numeric;\n  mk numeric;\n  mt text;\n"
                          "  was %3%rowtype;\n  stored boolean;\n"
                          "begin\n%4%2  return new;\nend\n$$;\n"
                          "drop trigger if exists check_row on %3;\n"
                          "create trigger check_row before insert or update on %3\n"
                          "  for each row execute function kolvane_private.%1();\n")
        .arg(function, body, table(name), storedRow);
}

// Writes the whole part for one table. The scratch database must already hold the local schema.
// The order of the text matters: create the table, add missing columns, correct types, enforce
// unique rules, then indexes, triggers and policies, each step relying on the ones before it.
QString tableSql(SqlConnection &scratch, const QString &local)
{
    const QString name = cloudName(local);
    QStringList parts;
    QStringList added; // every column again, for a project made by an older program
    QStringList cloudColumns;
    QStringList retyped; // ('column', 'type') of the columns an older file typed otherwise
    // Position in the primary key and cloud name. SQLite counts positions from 1 and gives 0 to a
    // column outside the key.
    QList<std::pair<int, QString>> keys;
    for (const QVariantMap &column :
         scratch.query(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {local})) {
        const QString localColumn = column.value(QStringLiteral("name")).toString();
        if (!keptInCloud(local, localColumn))
            continue;
        // From here on the cloud name is used for everything but the declared type, which is read
        // from the local column.
        const QString cloud = cloudColumn(local, localColumn);
        cloudColumns << cloud;
        QString part = QStringLiteral("  ") + quoted(cloud) + QLatin1Char(' ')
                       + pgType(name, cloud, column.value(QStringLiteral("type")).toString());
        if (column.value(QStringLiteral("notnull")).toInt())
            part += QStringLiteral(" not null");
        const QVariant dflt = column.value(QStringLiteral("dflt_value"));
        if (dflt.isValid() && !dflt.isNull())
            part += QStringLiteral(" default ") + pgDefault(cloud, dflt.toString());
        if (const int pk = column.value(QStringLiteral("pk")).toInt())
            keys.append({pk, cloud});
        parts << part;
        // A column added to a filled table needs its default to be not null.
        QString addedPart = QStringLiteral("add column if not exists ") + quoted(cloud) + QLatin1Char(' ')
                            + pgType(name, cloud, column.value(QStringLiteral("type")).toString());
        // With a default the column can be "not null" at once, because existing rows are filled
        // with it. Without one it is added as nullable even where the local column is not, or the
        // statement would fail on a table that has rows.
        if (dflt.isValid() && !dflt.isNull()) {
            if (column.value(QStringLiteral("notnull")).toInt())
                addedPart += QStringLiteral(" not null");
            addedPart += QStringLiteral(" default ") + pgDefault(cloud, dflt.toString());
        }
        // Key columns are not added afterwards: a table that exists was created with its key.
        if (!column.value(QStringLiteral("pk")).toInt())
            added << addedPart;
        const QString type = pgType(name, cloud, column.value(QStringLiteral("type")).toString());
        // Only these two kinds are brought to the current type in a table that already exists.
        // Columns of other types keep what they have.
        if (type == QLatin1String("numeric") || holdsTextAndFigures(name, cloud))
            retyped << QStringLiteral("(%1, %2)").arg(literal(cloud), literal(type));
    }
    // Stands in both the create and the alter statement but not in cloudColumns, so the lists of
    // columns for merging and moving do not carry it. The default covers rows that are there when
    // the column is added.
    added << QStringLiteral("add column if not exists \"arrived_at\" timestamptz not null default now()");
    parts << QStringLiteral("  \"arrived_at\" timestamptz not null default now()");
    // Columns were read in table order, while a key may name them in another: for a key (b, a) on
    // a table (a, b) the sort puts b first.
    std::sort(keys.begin(), keys.end());
    QStringList primary;
    for (const auto &key : keys)
        primary << key.second;
    if (!primary.isEmpty())
        parts << QStringLiteral("  primary key (%1)").arg(columnList(primary));

    const QList<UniqueRule> uniques = uniqueRules(scratch, local);
    // "nulls not distinct" makes two rows with NULL in the same key column collide. By default
    // PostgreSQL would let both in.
    for (const UniqueRule &rule : uniques)
        parts << QStringLiteral("  unique nulls not distinct (%1)").arg(columnList(rule.columns));

    // SQLite lists a foreign key as one row per column, joined by a shared id. Table and delete
    // action repeat on each row of one key, so overwriting this entry loses nothing, while the
    // column pairs are gathered in foreignColumns in their given order.
    QMap<int, QVariantMap> foreign;
    QMap<int, std::pair<QStringList, QStringList>> foreignColumns;
    for (const QVariantMap &fk :
         scratch.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?) ORDER BY id, seq"), {local})) {
        const int id = fk.value(QStringLiteral("id")).toInt();
        foreign.insert(id, fk);
        // The referring column gets its cloud name, while the referenced one is taken as it
        // stands, so it must have the same name in both schemas.
        foreignColumns[id].first << cloudColumn(local, fk.value(QStringLiteral("from")).toString());
        foreignColumns[id].second << fk.value(QStringLiteral("to")).toString();
    }
    for (auto it = foreign.cbegin(); it != foreign.cend(); ++it) {
        QString part = QStringLiteral("  foreign key (%1) references %2 (%3)")
                           .arg(columnList(foreignColumns[it.key()].first),
                                table(cloudName(it.value().value(QStringLiteral("table")).toString())),
                                columnList(foreignColumns[it.key()].second));
        // "no action" is PostgreSQL's default as well and is left out. Other actions use the same
        // words in both databases.
        const QString onDelete = it.value().value(QStringLiteral("on_delete")).toString().toLower();
        if (!onDelete.isEmpty() && onDelete != QLatin1String("no action"))
            part += QStringLiteral(" on delete ") + onDelete;
        parts << part;
    }

    const QString school = schoolColumn(name, cloudColumns);
    QString sql = QStringLiteral("\n-- %1\ncreate table if not exists %2 (\n%3\n);\n")
                      .arg(name, table(name), parts.join(QStringLiteral(",\n")));
    // On a table just created these all find their column and do nothing; on one that was there
    // already they bring in the missing columns.
    sql += QStringLiteral("alter table %1\n  %2;\n").arg(table(name), added.join(QStringLiteral(",\n  ")));
    // A project made by an older file keeps figures in double precision: each
    // value is carried over through its shortest text, so nothing is rounded.
    if (!retyped.isEmpty()) {
        // A direct cast from double precision to numeric keeps only 15 significant digits, hence
        // the way through text. The setting lasts for this transaction only. Columns whose type
        // already matches are filtered out, so applying the script again does not rewrite the
        // table.
        sql += QStringLiteral("do $$\ndeclare\n  c record;\nbegin\n"
                              "  perform set_config('extra_float_digits', '1', true);\n"
                              "  for c in select w.col, w.want from (values %1) w(col, want)\n"
                              "      join pg_attribute a on a.attrelid = '%2'::regclass and a.attname = w.col and a.attnum > 0\n"
                              "        and not a.attisdropped\n"
                              "      where format_type(a.atttypid, a.atttypmod) <> w.want loop\n"
                              "    execute format('alter table %s alter column %I type %s using %I::text::%s', '%2', c.col, c.want, c.col, c.want);\n"
                              "  end loop;\nend\n$$;\n")
                   .arg(retyped.join(QStringLiteral(", ")), table(name));
    }
    // A unique rule the program gained later, or one an older file made with
    // NULLs apart: the rows an older program let in twice become one (the one
    // the merge rule keeps, then the latest to arrive; NULLs fall in one
    // partition), then the rule holds.
    // A rule an older file made across schools goes the same way.
    const bool ruled = SyncTables::canMerge(local, cloudColumns);
    for (const UniqueRule &rule : uniques) {
        // Gives an SQL condition that the index "i" covers exactly these columns in this order.
        // Column numbers are unnested with their position because an aggregate without an order
        // could return the names in any sequence.
        const auto indexOf = [](const QStringList &columns) {
            QStringList literals;
            for (const QString &column : columns)
                literals << QLatin1Char('\'') + column + QLatin1Char('\'');
            return QStringLiteral("(select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)\n"
                                  "           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array[%1]")
                .arg(literals.join(QStringLiteral(", ")));
        };
        const QString indexColumns = indexOf(rule.columns);
        // The rule as it is without the school in front. If both lists are equal there is one form
        // to look for, otherwise a constraint in either form is dropped below.
        const QStringList &older = rule.local;
        const QString staleColumns = older == rule.columns ? indexColumns
                                                            : QStringLiteral("(%1\n           or %2)").arg(indexColumns, indexOf(older));
        // Nothing happens if the rule is already in place with NULLs counted as equal. Otherwise
        // the rows of each key are numbered and all but number 1 deleted, then the outdated
        // constraints dropped, then the new one added. The deletion must come first, or PostgreSQL
        // would refuse to add the constraint. Rows are picked by ctid, their physical place, which
        // tells even identical ones apart.
        sql += QStringLiteral("do $$\ndeclare\n  stale record;\nbegin\n"
                              "  if not exists (select 1 from pg_index i where i.indrelid = '%1'::regclass and i.indisunique\n"
                              "      and i.indnullsnotdistinct and %2) then\n"
                              "    delete from %1 where ctid in (select ctid from (select ctid, row_number() over (\n"
                              "      partition by %3 order by %4\"arrived_at\" desc) as n from %1) d where d.n > 1);\n"
                              "    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid\n"
                              "        where c.conrelid = '%1'::regclass and c.contype = 'u' and %5 loop\n"
                              "      execute format('alter table %s drop constraint %I', '%1', stale.conname);\n"
                              "    end loop;\n"
                              "    alter table %1 add unique nulls not distinct (%3);\n"
                              "  end if;\nend\n$$;\n")
                   .arg(table(name), indexColumns, columnList(rule.columns),
                        ruled ? SyncTables::keptFirst(local) + QStringLiteral(", ") : QString(), staleColumns);
    }
    // The pull pages by (arrival, key): the index walks straight to each page.
    QStringList arrivalKey{QStringLiteral("\"arrived_at\"")};
    // Rows of one request share a single arrival time, so the time alone gives no fixed order
    // between them; the primary key breaks the tie.
    for (const auto &key : keys)
        arrivalKey << quoted(key.second);
    // For "schools" the school column is the id, which is already part of the arrival key, so it
    // takes the plain index. The drop names an index without the key columns, which the new one
    // replaces under a different name.
    if (!school.isEmpty() && school != QLatin1String("id")) {
        sql += QStringLiteral("drop index if exists public.%1;\n").arg(quoted(name + QStringLiteral("_school_arrival")));
        sql += QStringLiteral("create index if not exists %1 on %2 (%3, %4);\n")
                   .arg(quoted(name + QStringLiteral("_school_arrival_key")), table(name), quoted(school),
                        arrivalKey.join(QStringLiteral(", ")));
    } else {
        sql += QStringLiteral("drop index if exists public.%1;\n").arg(quoted(name + QStringLiteral("_arrival")));
        sql += QStringLiteral("create index if not exists %1 on %2 (%3);\n")
                   .arg(quoted(name + QStringLiteral("_arrival_key")), table(name), arrivalKey.join(QStringLiteral(", ")));
    }
    // By name this is the last of the triggers set here, so it compares and stamps the row as the
    // others leave it. Rows that move_record cancels do not get this far.
    sql += QStringLiteral("drop trigger if exists stamp_arrival on %1;\n"
                          "create trigger stamp_arrival before insert or update on %1\n"
                          "  for each row execute function kolvane_private.stamp_arrival();\n")
               .arg(table(name));
    // These create triggers on the table and so have to follow its create statement. Their order
    // here does not decide when they run, since PostgreSQL goes by trigger name.
    sql += rulesSql(local, name, cloudColumns, primary);
    sql += mergeSql(local, name, cloudColumns, primary, uniques);
    sql += keptOnceSetSql(local, name, cloudColumns);
    // The guard reads role, permissions and is_active of the row, so it fits this table only.
    if (name == QLatin1String("profiles")) {
        sql += QStringLiteral("drop trigger if exists guard_profile on %1;\n"
                              "create trigger guard_profile before insert or update on %1\n"
                              "  for each row execute function kolvane_private.guard_profile();\n")
                   .arg(table(name));
    }
    // With row level security on and no grant, signed-in users reach nothing. The access a table
    // does get is given back below, so a grant removed from this code also disappears from a
    // project when the script is applied again.
    sql += QStringLiteral("alter table %1 enable row level security;\n"
                          "revoke all on %1 from anon, authenticated;\n")
               .arg(table(name));
    if (school.isEmpty())
        return sql; // no school to hold it to: closed
    // A policy only narrows what a grant allows, so both are needed. Delete is not granted.
    sql += QStringLiteral("grant select, insert, update on %1 to authenticated;\n").arg(table(name));
    for (const Policy &policy : policies(name, school)) {
        // The table's name is put in front, and the drop uses the same full name. Renaming a
        // policy here would leave the one under the former name in force beside it.
        const QString policyName = quoted(name + QStringLiteral(": ") + policy.name);
        sql += QStringLiteral("drop policy if exists %1 on %2;\n").arg(policyName, table(name));
        sql += QStringLiteral("create policy %1 on %2 for %3 to authenticated")
                   .arg(policyName, table(name), policy.command);
        if (!policy.usingSql.isEmpty())
            sql += QStringLiteral("\n  using (%1)").arg(policy.usingSql);
        if (!policy.checkSql.isEmpty())
            sql += QStringLiteral("\n  with check (%1)").arg(policy.checkSql);
        sql += QStringLiteral(";\n");
    }
    return sql;
}

} // namespace

// Reads the UNIQUE constraints of a local table and returns them in cloud names, each widened by
// the school where the table has one. The connection must hold the local schema; a table it does
// not know gives an empty list.
QList<UniqueRule> uniqueRules(SqlConnection &schema, const QString &localTable)
{
    QStringList nullable;
    bool hasSchool = false;
    for (const QVariantMap &column : schema.query(QStringLiteral("SELECT name, \"notnull\", pk FROM pragma_table_info(?)"), {localTable})) {
        hasSchool = hasSchool || column.value(QStringLiteral("name")).toString() == QLatin1String("school_id");
        if (!column.value(QStringLiteral("notnull")).toInt() && !column.value(QStringLiteral("pk")).toInt())
            nullable << column.value(QStringLiteral("name")).toString();
    }
    QList<UniqueRule> rules;
    // Origin "u" marks indexes that come from a UNIQUE constraint. Primary keys and indexes made
    // by a separate statement are left out. Sorting by name keeps the script the same from run to
    // run, and mergeSql() takes the first rule as the record's key.
    for (const QVariantMap &index : schema.query(QStringLiteral("SELECT * FROM pragma_index_list(?) "
                                                                "WHERE \"unique\" = 1 AND origin = 'u' ORDER BY name"),
                                                 {localTable})) {
        UniqueRule rule;
        bool kept = true;
        for (const QVariantMap &c : schema.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                                 {index.value(QStringLiteral("name"))})) {
            const QString column = c.value(QStringLiteral("name")).toString();
            // One column that stays local drops the whole rule. Leaving out only that column would
            // make the rule stricter: unique (a, b) without b would allow each a just once.
            kept = kept && keptInCloud(localTable, column);
            rule.columns << cloudColumn(localTable, column);
            if (nullable.contains(column))
                rule.nullable << cloudColumn(localTable, column);
        }
        // Keeps the rule as declared, but in cloud names, before the school is added; tableSql()
        // uses it to find constraints of that form.
        rule.local = rule.columns;
        // A key holds within one school: a rule on (name) becomes (school_id, name), so two
        // schools can both have a "Class 1". A rule that names the school already keeps its own
        // order.
        if (hasSchool && !rule.columns.contains(QStringLiteral("school_id")))
            rule.columns.prepend(QStringLiteral("school_id"));
        // The lists differ only if the school was added just now. Had the rule named it itself,
        // the loop above would already have recorded it as nullable.
        if (rule.columns != rule.local && nullable.contains(QStringLiteral("school_id")))
            rule.nullable.prepend(QStringLiteral("school_id"));
        if (kept)
            rules << rule;
    }
    return rules;
}

// Puts the full script together: preamble, one part per synced table, push_rows, storage. It works
// from the schema the program creates, so a new local table or column reaches the script without a
// change here, unless isCloudTable() or keptInCloud() holds it back.
QString postgresSchema()
{
    QStringList managers;
    for (const QString &role : managerRoles())
        managers << QLatin1Char('\'') + role + QLatin1Char('\'');
    // The two refusals go as they stand into a quoted "raise exception" text, so they must contain
    // neither a single quote nor a percent sign, which "raise" would take for a parameter. The
    // manager roles become a quoted list for an "in (…)" test.
    QString sql = QString::fromUtf8(kPreamble)
                      .replace(QStringLiteral("%MANAGERS%"), managers.join(QStringLiteral(", ")))
                      .replace(QStringLiteral("%OWN_PROFILE%"), QString::fromUtf8(kOwnProfileRefusal))
                      .replace(QStringLiteral("%MANAGE%"), QString::fromUtf8(kManageRefusal));
    // Lives in memory only and is gone when the function returns, so no database file is read or
    // changed.
    SqlConnection scratch(QStringLiteral(":memory:"));
    DatabaseSchema::create(scratch);
    // The ISO form gives "yyyy-MM-dd", which the date literals in is_day() expect. At this point
    // the text holds nothing but the preamble.
    sql.replace(QStringLiteral("%FIRST_DAY%"), RowRules::firstDay().toString(Qt::ISODate))
        .replace(QStringLiteral("%LAST_DAY%"), RowRules::lastDay().toString(Qt::ISODate));
    QStringList pushed;
    QStringList unsignedMoney; // 'table.column' of the amounts that take no sign
    // A foreign key is part of the create statement, so tableNames() has to list a referenced
    // table before the tables that point to it.
    for (const QString &local : DatabaseSchema::tableNames()) {
        if (!isCloudTable(local))
            continue;
        sql += tableSql(scratch, local);
        // Collected as quoted names for push_rows, which compares the requested table with this
        // list before it looks the name up in the catalog.
        pushed << QLatin1Char('\'') + cloudName(local) + QLatin1Char('\'');
        for (const RowRules::Column &rule : RowRules::columns(local)) {
            // Numeric has no negative zero: "-0" is stored as 0, and the trigger's "below zero"
            // test cannot see the sign. push_rows therefore looks for it in the text as sent, in
            // the columns listed here as 'table.column'. Signed amounts are left out, since a
            // minus is allowed there.
            if ((rule.kind == RowRules::Kind::Money || rule.kind == RowRules::Kind::Payment) && keptInCloud(local, rule.column))
                unsignedMoney << literal(cloudName(local) + QLatin1Char('.') + cloudColumn(local, rule.column));
        }
    }
    // The words go into quoted SQL texts without escaping, so they must hold no single quote. They
    // are the same constants the triggers use, so a refusal reads alike whether push_rows or a
    // trigger raises it.
    sql += QString::fromUtf8(kPushRows)
               .replace(QStringLiteral("%TABLES%"), pushed.join(QStringLiteral(", ")))
               .replace(QStringLiteral("%UNSIGNED%"), unsignedMoney.join(QStringLiteral(", ")))
               .replace(QStringLiteral("%BELOW_ZERO%"), word(RowRules::Words::kBelowZero))
               .replace(QStringLiteral("%NO_STAMP%"), word(RowRules::Words::kNoStamp));
    sql += QString::fromUtf8(kStorage);
    return sql;
}

} // namespace CloudSchema
