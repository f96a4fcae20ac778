-- Kolvane's cloud project: the tables the program syncs, their arrival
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
  return coalesce((select lower(p.role) in ('principal', 'admin', 'developer') from public.profiles p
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
      raise exception 'Insufficient permissions to modify this user.' using errcode = '42501';
    end if;
    return new;
  end if;
  if old.id = auth.uid()::text and (new.role is distinct from old.role
      or new.school_id is distinct from old.school_id or new.is_active is distinct from old.is_active) then
    raise exception 'A user may not change their own role, school or active flag' using errcode = '42501';
  end if;
  if (new.role is distinct from old.role or new.is_active is distinct from old.is_active
      or new.permissions is distinct from old.permissions)
     and not (kolvane_private.may_manage(old.role) and kolvane_private.may_manage(new.role)) then
    raise exception 'Insufficient permissions to modify this user.' using errcode = '42501';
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
  return d between date '1913-01-01' and date '2194-04-21';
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

-- schools
create table if not exists public."schools" (
  "id" text,
  "name" text not null,
  "phone" text,
  "email" text,
  "school_code" text,
  "school_type" text,
  "registration_no" text,
  "examination_board" text,
  "address" text,
  "province" text,
  "postal_code" text,
  "primary_contact_name" text,
  "primary_contact_email" text,
  "primary_contact_phone" text,
  "primary_contact_role" text,
  "available_grades" text,
  "available_sections" text,
  "logo_path" text,
  "registration_doc_path" text,
  "principal_consent_path" text,
  "media_root_path" text,
  "report_color" text default '#2D6A4F',
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."schools"
  add column if not exists "name" text,
  add column if not exists "phone" text,
  add column if not exists "email" text,
  add column if not exists "school_code" text,
  add column if not exists "school_type" text,
  add column if not exists "registration_no" text,
  add column if not exists "examination_board" text,
  add column if not exists "address" text,
  add column if not exists "province" text,
  add column if not exists "postal_code" text,
  add column if not exists "primary_contact_name" text,
  add column if not exists "primary_contact_email" text,
  add column if not exists "primary_contact_phone" text,
  add column if not exists "primary_contact_role" text,
  add column if not exists "available_grades" text,
  add column if not exists "available_sections" text,
  add column if not exists "logo_path" text,
  add column if not exists "registration_doc_path" text,
  add column if not exists "principal_consent_path" text,
  add column if not exists "media_root_path" text,
  add column if not exists "report_color" text default '#2D6A4F',
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."schools_arrival";
create index if not exists "schools_arrival_key" on public."schools" ("arrived_at", "id");
drop trigger if exists stamp_arrival on public."schools";
create trigger stamp_arrival before insert or update on public."schools"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_schools"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."schools"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."schools" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."schools";
create trigger check_row before insert or update on public."schools"
  for each row execute function kolvane_private."check_schools"();
drop trigger if exists keep_merged on public."schools";
drop function if exists kolvane_private."keep_schools"();
alter table public."schools" enable row level security;
revoke all on public."schools" from anon, authenticated;
grant select, insert, update on public."schools" to authenticated;
drop policy if exists "schools: own school reads" on public."schools";
create policy "schools: own school reads" on public."schools" for select to authenticated
  using ("id" = kolvane_private.current_school());
drop policy if exists "schools: own school adds" on public."schools";
create policy "schools: own school adds" on public."schools" for insert to authenticated
  with check ("id" = kolvane_private.current_school());
drop policy if exists "schools: own school changes" on public."schools";
create policy "schools: own school changes" on public."schools" for update to authenticated
  using ("id" = kolvane_private.current_school())
  with check ("id" = kolvane_private.current_school());

-- document_settings
create table if not exists public."document_settings" (
  "doc_type" text,
  "school_id" text not null,
  "template_id" text not null,
  "display_format" text default 'both',
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("doc_type", "school_id")
);
alter table public."document_settings"
  add column if not exists "template_id" text,
  add column if not exists "display_format" text default 'both',
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."document_settings_school_arrival";
create index if not exists "document_settings_school_arrival_key" on public."document_settings" ("school_id", "arrived_at", "doc_type", "school_id");
drop trigger if exists stamp_arrival on public."document_settings";
create trigger stamp_arrival before insert or update on public."document_settings"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_document_settings"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."document_settings"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."document_settings" s where s."doc_type" = new."doc_type" and s."school_id" = new."school_id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."document_settings";
create trigger check_row before insert or update on public."document_settings"
  for each row execute function kolvane_private."check_document_settings"();
drop trigger if exists keep_merged on public."document_settings";
drop function if exists kolvane_private."keep_document_settings"();
alter table public."document_settings" enable row level security;
revoke all on public."document_settings" from anon, authenticated;
grant select, insert, update on public."document_settings" to authenticated;
drop policy if exists "document_settings: own school reads" on public."document_settings";
create policy "document_settings: own school reads" on public."document_settings" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "document_settings: own school adds" on public."document_settings";
create policy "document_settings: own school adds" on public."document_settings" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "document_settings: own school changes" on public."document_settings";
create policy "document_settings: own school changes" on public."document_settings" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- feature_overrides
create table if not exists public."feature_overrides" (
  "id" bigint,
  "school_id" text not null,
  "feature_key" text not null,
  "feature_value" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "feature_key")
);
alter table public."feature_overrides"
  add column if not exists "school_id" text,
  add column if not exists "feature_key" text,
  add column if not exists "feature_value" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."feature_overrides"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'feature_key']) then
    delete from public."feature_overrides" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "feature_key" order by "arrived_at" desc) as n from public."feature_overrides") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."feature_overrides"'::regclass and c.contype = 'u' and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'feature_key'] loop
      execute format('alter table %s drop constraint %I', 'public."feature_overrides"', stale.conname);
    end loop;
    alter table public."feature_overrides" add unique nulls not distinct ("school_id", "feature_key");
  end if;
end
$$;
drop index if exists public."feature_overrides_school_arrival";
create index if not exists "feature_overrides_school_arrival_key" on public."feature_overrides" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."feature_overrides";
create trigger stamp_arrival before insert or update on public."feature_overrides"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_feature_overrides"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."feature_overrides"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."feature_overrides" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."feature_overrides";
create trigger check_row before insert or update on public."feature_overrides"
  for each row execute function kolvane_private."check_feature_overrides"();
drop trigger if exists keep_merged on public."feature_overrides";
drop function if exists kolvane_private."keep_feature_overrides"();
create or replace function kolvane_private."move_feature_overrides"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."feature_overrides";
  other_id text;
begin
  select * into stored from public."feature_overrides" where "id" = new."id";
  if not found or (stored."school_id", stored."feature_key") is not distinct from (new."school_id", new."feature_key") then
    return new;
  end if;
  select "id" into other_id from public."feature_overrides" where ("school_id", "feature_key") is not distinct from (new."school_id", new."feature_key") and "id" <> new."id";
  if other_id is null then
    update public."feature_overrides" set ("school_id", "feature_key", "feature_value", "updated_at", "is_deleted") = (new."school_id", new."feature_key", new."feature_value", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."feature_overrides" set "id" = "id" where "id" = new."id";
  else
    update public."feature_overrides" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."feature_overrides" set ("school_id", "feature_key", "feature_value", "updated_at", "is_deleted") = (new."school_id", new."feature_key", new."feature_value", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."feature_overrides";
create trigger move_record before insert on public."feature_overrides"
  for each row execute function kolvane_private."move_feature_overrides"();
alter table public."feature_overrides" enable row level security;
revoke all on public."feature_overrides" from anon, authenticated;
grant select, insert, update on public."feature_overrides" to authenticated;
drop policy if exists "feature_overrides: own school reads" on public."feature_overrides";
create policy "feature_overrides: own school reads" on public."feature_overrides" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "feature_overrides: own school adds" on public."feature_overrides";
create policy "feature_overrides: own school adds" on public."feature_overrides" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "feature_overrides: own school changes" on public."feature_overrides";
create policy "feature_overrides: own school changes" on public."feature_overrides" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- profiles
create table if not exists public."profiles" (
  "id" text,
  "school_id" text not null,
  "full_name" text,
  "permissions" jsonb,
  "role" text,
  "is_active" boolean default true,
  "updated_at" timestamptz,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("school_id") references public."schools" ("id")
);
alter table public."profiles"
  add column if not exists "school_id" text,
  add column if not exists "full_name" text,
  add column if not exists "permissions" jsonb,
  add column if not exists "role" text,
  add column if not exists "is_active" boolean default true,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."profiles_school_arrival";
create index if not exists "profiles_school_arrival_key" on public."profiles" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."profiles";
create trigger stamp_arrival before insert or update on public."profiles"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_profiles"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."profiles"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."profiles" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."profiles";
create trigger check_row before insert or update on public."profiles"
  for each row execute function kolvane_private."check_profiles"();
drop trigger if exists keep_merged on public."profiles";
drop function if exists kolvane_private."keep_profiles"();
drop trigger if exists guard_profile on public."profiles";
create trigger guard_profile before insert or update on public."profiles"
  for each row execute function kolvane_private.guard_profile();
alter table public."profiles" enable row level security;
revoke all on public."profiles" from anon, authenticated;
grant select, insert, update on public."profiles" to authenticated;
drop policy if exists "profiles: own school or self reads" on public."profiles";
create policy "profiles: own school or self reads" on public."profiles" for select to authenticated
  using ("school_id" = kolvane_private.current_school() or "id" = auth.uid()::text);
drop policy if exists "profiles: managers add" on public."profiles";
create policy "profiles: managers add" on public."profiles" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school() and kolvane_private.is_manager());
drop policy if exists "profiles: self or managers change" on public."profiles";
create policy "profiles: self or managers change" on public."profiles" for update to authenticated
  using ("school_id" = kolvane_private.current_school() and ("id" = auth.uid()::text or kolvane_private.is_manager()))
  with check ("school_id" = kolvane_private.current_school());

-- parents
create table if not exists public."parents" (
  "id" text,
  "school_id" text not null,
  "father_name" text,
  "mother_name" text,
  "guardian_name" text,
  "phone" text,
  "email" text,
  "address" text,
  "updated_at" timestamptz,
  "import_batch_id" text,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("school_id") references public."schools" ("id")
);
alter table public."parents"
  add column if not exists "school_id" text,
  add column if not exists "father_name" text,
  add column if not exists "mother_name" text,
  add column if not exists "guardian_name" text,
  add column if not exists "phone" text,
  add column if not exists "email" text,
  add column if not exists "address" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "import_batch_id" text,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."parents_school_arrival";
create index if not exists "parents_school_arrival_key" on public."parents" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."parents";
create trigger stamp_arrival before insert or update on public."parents"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_parents"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."parents"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."parents" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."father_name" is not null and (not stored or new."father_name" is distinct from was."father_name") then
    if char_length(new."father_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('father_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."father_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('father_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."mother_name" is not null and (not stored or new."mother_name" is distinct from was."mother_name") then
    if char_length(new."mother_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('mother_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."mother_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('mother_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."guardian_name" is not null and (not stored or new."guardian_name" is distinct from was."guardian_name") then
    if char_length(new."guardian_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('guardian_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."guardian_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('guardian_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."phone" is not null and (not stored or new."phone" is distinct from was."phone") then
    if char_length(new."phone") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('phone: longer than 200 characters') using errcode = '23514';
    end if;
    if new."phone" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('phone: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."email" is not null and (not stored or new."email" is distinct from was."email") then
    if char_length(new."email") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('email: longer than 200 characters') using errcode = '23514';
    end if;
    if new."email" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('email: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."address" is not null and (not stored or new."address" is distinct from was."address") then
    if char_length(new."address") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('address: longer than 200 characters') using errcode = '23514';
    end if;
    if new."address" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('address: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."parents";
create trigger check_row before insert or update on public."parents"
  for each row execute function kolvane_private."check_parents"();
drop trigger if exists keep_merged on public."parents";
drop function if exists kolvane_private."keep_parents"();
alter table public."parents" enable row level security;
revoke all on public."parents" from anon, authenticated;
grant select, insert, update on public."parents" to authenticated;
drop policy if exists "parents: own school reads" on public."parents";
create policy "parents: own school reads" on public."parents" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "parents: own school adds" on public."parents";
create policy "parents: own school adds" on public."parents" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "parents: own school changes" on public."parents";
create policy "parents: own school changes" on public."parents" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- staff
create table if not exists public."staff" (
  "id" text,
  "school_id" text not null,
  "staff_no" text,
  "staff_type" text,
  "first_name" text not null,
  "last_name" text,
  "phone" text,
  "gender" text,
  "address" text,
  "email" text,
  "caste" text,
  "disability" text,
  "nationality" text,
  "citizenship_no" text,
  "dob" text,
  "father_name" text,
  "mother_name" text,
  "mother_tongue" text,
  "blood_group" text,
  "pan_number" text,
  "shift" text,
  "photo_path" text,
  "doc_path" text,
  "joined_at" text,
  "resigned_at" text,
  "status" text default 'active',
  "remarks" text default '',
  "basic_salary" numeric default 0,
  "designation" text,
  "teaching_level" text,
  "is_class_teacher" bigint default 0,
  "assigned_grade" text,
  "assigned_section" text,
  "rank" text,
  "major_subject" text,
  "teaching_language" text,
  "is_admin" bigint default 0,
  "is_accountant" bigint default 0,
  "is_manager" bigint default 0,
  "is_hod" bigint default 0,
  "updated_at" timestamptz,
  "import_batch_id" text,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("school_id") references public."schools" ("id")
);
alter table public."staff"
  add column if not exists "school_id" text,
  add column if not exists "staff_no" text,
  add column if not exists "staff_type" text,
  add column if not exists "first_name" text,
  add column if not exists "last_name" text,
  add column if not exists "phone" text,
  add column if not exists "gender" text,
  add column if not exists "address" text,
  add column if not exists "email" text,
  add column if not exists "caste" text,
  add column if not exists "disability" text,
  add column if not exists "nationality" text,
  add column if not exists "citizenship_no" text,
  add column if not exists "dob" text,
  add column if not exists "father_name" text,
  add column if not exists "mother_name" text,
  add column if not exists "mother_tongue" text,
  add column if not exists "blood_group" text,
  add column if not exists "pan_number" text,
  add column if not exists "shift" text,
  add column if not exists "photo_path" text,
  add column if not exists "doc_path" text,
  add column if not exists "joined_at" text,
  add column if not exists "resigned_at" text,
  add column if not exists "status" text default 'active',
  add column if not exists "remarks" text default '',
  add column if not exists "basic_salary" numeric default 0,
  add column if not exists "designation" text,
  add column if not exists "teaching_level" text,
  add column if not exists "is_class_teacher" bigint default 0,
  add column if not exists "assigned_grade" text,
  add column if not exists "assigned_section" text,
  add column if not exists "rank" text,
  add column if not exists "major_subject" text,
  add column if not exists "teaching_language" text,
  add column if not exists "is_admin" bigint default 0,
  add column if not exists "is_accountant" bigint default 0,
  add column if not exists "is_manager" bigint default 0,
  add column if not exists "is_hod" bigint default 0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "import_batch_id" text,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('basic_salary', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."staff"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."staff"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."staff_school_arrival";
create index if not exists "staff_school_arrival_key" on public."staff" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."staff";
create trigger stamp_arrival before insert or update on public."staff"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_staff"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."staff"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."staff" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."staff_no" is not null and (not stored or new."staff_no" is distinct from was."staff_no") then
    if char_length(new."staff_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('staff_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."staff_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('staff_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."staff_type" is not null and (not stored or new."staff_type" is distinct from was."staff_type") then
    if char_length(new."staff_type") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('staff_type: longer than 200 characters') using errcode = '23514';
    end if;
    if new."staff_type" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('staff_type: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."first_name" is not null and (not stored or new."first_name" is distinct from was."first_name") then
    if char_length(new."first_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('first_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."first_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('first_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."last_name" is not null and (not stored or new."last_name" is distinct from was."last_name") then
    if char_length(new."last_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('last_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."last_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('last_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."phone" is not null and (not stored or new."phone" is distinct from was."phone") then
    if char_length(new."phone") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('phone: longer than 200 characters') using errcode = '23514';
    end if;
    if new."phone" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('phone: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."gender" is not null and (not stored or new."gender" is distinct from was."gender") then
    if char_length(new."gender") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('gender: longer than 200 characters') using errcode = '23514';
    end if;
    if new."gender" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('gender: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."address" is not null and (not stored or new."address" is distinct from was."address") then
    if char_length(new."address") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('address: longer than 200 characters') using errcode = '23514';
    end if;
    if new."address" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('address: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."email" is not null and (not stored or new."email" is distinct from was."email") then
    if char_length(new."email") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('email: longer than 200 characters') using errcode = '23514';
    end if;
    if new."email" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('email: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."caste" is not null and (not stored or new."caste" is distinct from was."caste") then
    if char_length(new."caste") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('caste: longer than 200 characters') using errcode = '23514';
    end if;
    if new."caste" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('caste: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."disability" is not null and (not stored or new."disability" is distinct from was."disability") then
    if char_length(new."disability") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('disability: longer than 200 characters') using errcode = '23514';
    end if;
    if new."disability" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('disability: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."nationality" is not null and (not stored or new."nationality" is distinct from was."nationality") then
    if char_length(new."nationality") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('nationality: longer than 200 characters') using errcode = '23514';
    end if;
    if new."nationality" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('nationality: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."citizenship_no" is not null and (not stored or new."citizenship_no" is distinct from was."citizenship_no") then
    if char_length(new."citizenship_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('citizenship_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."citizenship_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('citizenship_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."father_name" is not null and (not stored or new."father_name" is distinct from was."father_name") then
    if char_length(new."father_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('father_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."father_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('father_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."mother_name" is not null and (not stored or new."mother_name" is distinct from was."mother_name") then
    if char_length(new."mother_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('mother_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."mother_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('mother_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."mother_tongue" is not null and (not stored or new."mother_tongue" is distinct from was."mother_tongue") then
    if char_length(new."mother_tongue") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('mother_tongue: longer than 200 characters') using errcode = '23514';
    end if;
    if new."mother_tongue" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('mother_tongue: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."blood_group" is not null and (not stored or new."blood_group" is distinct from was."blood_group") then
    if char_length(new."blood_group") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('blood_group: longer than 200 characters') using errcode = '23514';
    end if;
    if new."blood_group" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('blood_group: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."pan_number" is not null and (not stored or new."pan_number" is distinct from was."pan_number") then
    if char_length(new."pan_number") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('pan_number: longer than 200 characters') using errcode = '23514';
    end if;
    if new."pan_number" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('pan_number: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."shift" is not null and (not stored or new."shift" is distinct from was."shift") then
    if char_length(new."shift") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('shift: longer than 200 characters') using errcode = '23514';
    end if;
    if new."shift" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('shift: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."designation" is not null and (not stored or new."designation" is distinct from was."designation") then
    if char_length(new."designation") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('designation: longer than 200 characters') using errcode = '23514';
    end if;
    if new."designation" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('designation: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."teaching_level" is not null and (not stored or new."teaching_level" is distinct from was."teaching_level") then
    if char_length(new."teaching_level") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('teaching_level: longer than 200 characters') using errcode = '23514';
    end if;
    if new."teaching_level" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('teaching_level: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."rank" is not null and (not stored or new."rank" is distinct from was."rank") then
    if char_length(new."rank") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('rank: longer than 200 characters') using errcode = '23514';
    end if;
    if new."rank" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('rank: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."major_subject" is not null and (not stored or new."major_subject" is distinct from was."major_subject") then
    if char_length(new."major_subject") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('major_subject: longer than 200 characters') using errcode = '23514';
    end if;
    if new."major_subject" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('major_subject: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."teaching_language" is not null and (not stored or new."teaching_language" is distinct from was."teaching_language") then
    if char_length(new."teaching_language") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('teaching_language: longer than 200 characters') using errcode = '23514';
    end if;
    if new."teaching_language" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('teaching_language: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."assigned_grade" is not null and (not stored or new."assigned_grade" is distinct from was."assigned_grade") then
    if char_length(new."assigned_grade") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('assigned_grade: longer than 200 characters') using errcode = '23514';
    end if;
    if new."assigned_grade" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('assigned_grade: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."assigned_section" is not null and (not stored or new."assigned_section" is distinct from was."assigned_section") then
    if char_length(new."assigned_section") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('assigned_section: longer than 200 characters') using errcode = '23514';
    end if;
    if new."assigned_section" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('assigned_section: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."remarks" is not null and (not stored or new."remarks" is distinct from was."remarks") then
    if char_length(new."remarks") > 2000 then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: longer than 2000 characters') using errcode = '23514';
    end if;
    if new."remarks" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."basic_salary" is not null and (not stored or new."basic_salary" is distinct from was."basic_salary") then
    if new."basic_salary" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('basic_salary: "%s" is not a number', new."basic_salary"::text) using errcode = '23514';
    end if;
    if new."basic_salary" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('basic_salary: %s is more than 99,99,99,999.99', trim_scale(new."basic_salary")::text) using errcode = '23514';
    end if;
    if new."basic_salary" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('basic_salary: %s is below 0', trim_scale(new."basic_salary")::text) using errcode = '23514';
    end if;
    if new."basic_salary" <> round(new."basic_salary", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('basic_salary: %s has more than two decimals', trim_scale(new."basic_salary")::text) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."staff";
create trigger check_row before insert or update on public."staff"
  for each row execute function kolvane_private."check_staff"();
drop trigger if exists keep_merged on public."staff";
drop function if exists kolvane_private."keep_staff"();
alter table public."staff" enable row level security;
revoke all on public."staff" from anon, authenticated;
grant select, insert, update on public."staff" to authenticated;
drop policy if exists "staff: own school reads" on public."staff";
create policy "staff: own school reads" on public."staff" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "staff: own school adds" on public."staff";
create policy "staff: own school adds" on public."staff" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "staff: own school changes" on public."staff";
create policy "staff: own school changes" on public."staff" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- students
create table if not exists public."students" (
  "id" text,
  "parent_id" text,
  "school_id" text,
  "first_name" text not null,
  "last_name" text,
  "gender" text,
  "grade" text,
  "section" text,
  "roll_no" text,
  "dob_bs" text,
  "bus_stop" text,
  "reg_no" text,
  "symbol_no" text,
  "batch" text,
  "house" text,
  "permanent_address" text,
  "temporary_address" text,
  "height" text,
  "weight" text,
  "blood_group" text,
  "religion" text,
  "ethnicity" text,
  "nationality" text,
  "eca_fee" text,
  "photo_path" text,
  "dob_doc_path" text,
  "status" text default 'active',
  "remarks" text default '',
  "admission_date" text,
  "exit_date" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "import_batch_id" text,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("school_id") references public."schools" ("id"),
  foreign key ("parent_id") references public."parents" ("id")
);
alter table public."students"
  add column if not exists "parent_id" text,
  add column if not exists "school_id" text,
  add column if not exists "first_name" text,
  add column if not exists "last_name" text,
  add column if not exists "gender" text,
  add column if not exists "grade" text,
  add column if not exists "section" text,
  add column if not exists "roll_no" text,
  add column if not exists "dob_bs" text,
  add column if not exists "bus_stop" text,
  add column if not exists "reg_no" text,
  add column if not exists "symbol_no" text,
  add column if not exists "batch" text,
  add column if not exists "house" text,
  add column if not exists "permanent_address" text,
  add column if not exists "temporary_address" text,
  add column if not exists "height" text,
  add column if not exists "weight" text,
  add column if not exists "blood_group" text,
  add column if not exists "religion" text,
  add column if not exists "ethnicity" text,
  add column if not exists "nationality" text,
  add column if not exists "eca_fee" text,
  add column if not exists "photo_path" text,
  add column if not exists "dob_doc_path" text,
  add column if not exists "status" text default 'active',
  add column if not exists "remarks" text default '',
  add column if not exists "admission_date" text,
  add column if not exists "exit_date" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "import_batch_id" text,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."students_school_arrival";
create index if not exists "students_school_arrival_key" on public."students" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."students";
create trigger stamp_arrival before insert or update on public."students"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_students"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."students"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."students" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."dob_bs" is not null and (not stored or new."dob_bs" is distinct from was."dob_bs") then
    if new."dob_bs" <> '' and not kolvane_private.is_day(new."dob_bs") then
      raise exception 'row of "%" refused: %', tg_table_name, format('dob_bs: "%s" is not a day the calendar holds', left(new."dob_bs", 40)) using errcode = '23514';
    end if;
  end if;
  if new."first_name" is not null and (not stored or new."first_name" is distinct from was."first_name") then
    if char_length(new."first_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('first_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."first_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('first_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."last_name" is not null and (not stored or new."last_name" is distinct from was."last_name") then
    if char_length(new."last_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('last_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."last_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('last_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."gender" is not null and (not stored or new."gender" is distinct from was."gender") then
    if char_length(new."gender") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('gender: longer than 200 characters') using errcode = '23514';
    end if;
    if new."gender" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('gender: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."grade" is not null and (not stored or new."grade" is distinct from was."grade") then
    if char_length(new."grade") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('grade: longer than 200 characters') using errcode = '23514';
    end if;
    if new."grade" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('grade: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."section" is not null and (not stored or new."section" is distinct from was."section") then
    if char_length(new."section") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('section: longer than 200 characters') using errcode = '23514';
    end if;
    if new."section" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('section: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."roll_no" is not null and (not stored or new."roll_no" is distinct from was."roll_no") then
    if char_length(new."roll_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('roll_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."roll_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('roll_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."bus_stop" is not null and (not stored or new."bus_stop" is distinct from was."bus_stop") then
    if char_length(new."bus_stop") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('bus_stop: longer than 200 characters') using errcode = '23514';
    end if;
    if new."bus_stop" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('bus_stop: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."reg_no" is not null and (not stored or new."reg_no" is distinct from was."reg_no") then
    if char_length(new."reg_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('reg_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."reg_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('reg_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."symbol_no" is not null and (not stored or new."symbol_no" is distinct from was."symbol_no") then
    if char_length(new."symbol_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('symbol_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."symbol_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('symbol_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."batch" is not null and (not stored or new."batch" is distinct from was."batch") then
    if char_length(new."batch") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('batch: longer than 200 characters') using errcode = '23514';
    end if;
    if new."batch" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('batch: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."house" is not null and (not stored or new."house" is distinct from was."house") then
    if char_length(new."house") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('house: longer than 200 characters') using errcode = '23514';
    end if;
    if new."house" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('house: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."permanent_address" is not null and (not stored or new."permanent_address" is distinct from was."permanent_address") then
    if char_length(new."permanent_address") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('permanent_address: longer than 200 characters') using errcode = '23514';
    end if;
    if new."permanent_address" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('permanent_address: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."temporary_address" is not null and (not stored or new."temporary_address" is distinct from was."temporary_address") then
    if char_length(new."temporary_address") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('temporary_address: longer than 200 characters') using errcode = '23514';
    end if;
    if new."temporary_address" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('temporary_address: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."height" is not null and (not stored or new."height" is distinct from was."height") then
    if char_length(new."height") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('height: longer than 200 characters') using errcode = '23514';
    end if;
    if new."height" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('height: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."weight" is not null and (not stored or new."weight" is distinct from was."weight") then
    if char_length(new."weight") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('weight: longer than 200 characters') using errcode = '23514';
    end if;
    if new."weight" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('weight: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."blood_group" is not null and (not stored or new."blood_group" is distinct from was."blood_group") then
    if char_length(new."blood_group") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('blood_group: longer than 200 characters') using errcode = '23514';
    end if;
    if new."blood_group" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('blood_group: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."religion" is not null and (not stored or new."religion" is distinct from was."religion") then
    if char_length(new."religion") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('religion: longer than 200 characters') using errcode = '23514';
    end if;
    if new."religion" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('religion: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."ethnicity" is not null and (not stored or new."ethnicity" is distinct from was."ethnicity") then
    if char_length(new."ethnicity") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('ethnicity: longer than 200 characters') using errcode = '23514';
    end if;
    if new."ethnicity" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('ethnicity: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."nationality" is not null and (not stored or new."nationality" is distinct from was."nationality") then
    if char_length(new."nationality") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('nationality: longer than 200 characters') using errcode = '23514';
    end if;
    if new."nationality" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('nationality: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."remarks" is not null and (not stored or new."remarks" is distinct from was."remarks") then
    if char_length(new."remarks") > 2000 then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: longer than 2000 characters') using errcode = '23514';
    end if;
    if new."remarks" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."students";
create trigger check_row before insert or update on public."students"
  for each row execute function kolvane_private."check_students"();
drop trigger if exists keep_merged on public."students";
drop function if exists kolvane_private."keep_students"();
alter table public."students" enable row level security;
revoke all on public."students" from anon, authenticated;
grant select, insert, update on public."students" to authenticated;
drop policy if exists "students: own school reads" on public."students";
create policy "students: own school reads" on public."students" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "students: own school adds" on public."students";
create policy "students: own school adds" on public."students" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "students: own school changes" on public."students";
create policy "students: own school changes" on public."students" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- student_attendance
create table if not exists public."student_attendance" (
  "id" text,
  "school_id" text,
  "grade" text,
  "section" text,
  "date" text,
  "attendance_data" text,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."student_attendance"
  add column if not exists "school_id" text,
  add column if not exists "grade" text,
  add column if not exists "section" text,
  add column if not exists "date" text,
  add column if not exists "attendance_data" text,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."student_attendance_school_arrival";
create index if not exists "student_attendance_school_arrival_key" on public."student_attendance" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."student_attendance";
create trigger stamp_arrival before insert or update on public."student_attendance"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_student_attendance"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."student_attendance"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."student_attendance" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."student_attendance";
create trigger check_row before insert or update on public."student_attendance"
  for each row execute function kolvane_private."check_student_attendance"();
drop trigger if exists keep_merged on public."student_attendance";
drop function if exists kolvane_private."keep_student_attendance"();
alter table public."student_attendance" enable row level security;
revoke all on public."student_attendance" from anon, authenticated;
grant select, insert, update on public."student_attendance" to authenticated;
drop policy if exists "student_attendance: own school reads" on public."student_attendance";
create policy "student_attendance: own school reads" on public."student_attendance" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "student_attendance: own school adds" on public."student_attendance";
create policy "student_attendance: own school adds" on public."student_attendance" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "student_attendance: own school changes" on public."student_attendance";
create policy "student_attendance: own school changes" on public."student_attendance" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- staff_attendance
create table if not exists public."staff_attendance" (
  "id" text,
  "school_id" text not null,
  "staff_type" text not null,
  "shift" text not null,
  "date" text not null,
  "attendance_data" text,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "staff_type", "shift", "date")
);
alter table public."staff_attendance"
  add column if not exists "school_id" text,
  add column if not exists "staff_type" text,
  add column if not exists "shift" text,
  add column if not exists "date" text,
  add column if not exists "attendance_data" text,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."staff_attendance"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'staff_type', 'shift', 'date']) then
    delete from public."staff_attendance" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "staff_type", "shift", "date" order by "arrived_at" desc) as n from public."staff_attendance") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."staff_attendance"'::regclass and c.contype = 'u' and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'staff_type', 'shift', 'date'] loop
      execute format('alter table %s drop constraint %I', 'public."staff_attendance"', stale.conname);
    end loop;
    alter table public."staff_attendance" add unique nulls not distinct ("school_id", "staff_type", "shift", "date");
  end if;
end
$$;
drop index if exists public."staff_attendance_school_arrival";
create index if not exists "staff_attendance_school_arrival_key" on public."staff_attendance" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."staff_attendance";
create trigger stamp_arrival before insert or update on public."staff_attendance"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_staff_attendance"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."staff_attendance"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."staff_attendance" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."staff_attendance";
create trigger check_row before insert or update on public."staff_attendance"
  for each row execute function kolvane_private."check_staff_attendance"();
drop trigger if exists keep_merged on public."staff_attendance";
drop function if exists kolvane_private."keep_staff_attendance"();
create or replace function kolvane_private."move_staff_attendance"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."staff_attendance";
  other_id text;
begin
  select * into stored from public."staff_attendance" where "id" = new."id";
  if not found or (stored."school_id", stored."staff_type", stored."shift", stored."date") is not distinct from (new."school_id", new."staff_type", new."shift", new."date") then
    return new;
  end if;
  select "id" into other_id from public."staff_attendance" where ("school_id", "staff_type", "shift", "date") is not distinct from (new."school_id", new."staff_type", new."shift", new."date") and "id" <> new."id";
  if other_id is null then
    update public."staff_attendance" set ("school_id", "staff_type", "shift", "date", "attendance_data", "remarks", "updated_at", "is_deleted") = (new."school_id", new."staff_type", new."shift", new."date", new."attendance_data", new."remarks", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."staff_attendance" set "id" = "id" where "id" = new."id";
  else
    update public."staff_attendance" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."staff_attendance" set ("school_id", "staff_type", "shift", "date", "attendance_data", "remarks", "updated_at", "is_deleted") = (new."school_id", new."staff_type", new."shift", new."date", new."attendance_data", new."remarks", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."staff_attendance";
create trigger move_record before insert on public."staff_attendance"
  for each row execute function kolvane_private."move_staff_attendance"();
alter table public."staff_attendance" enable row level security;
revoke all on public."staff_attendance" from anon, authenticated;
grant select, insert, update on public."staff_attendance" to authenticated;
drop policy if exists "staff_attendance: own school reads" on public."staff_attendance";
create policy "staff_attendance: own school reads" on public."staff_attendance" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "staff_attendance: own school adds" on public."staff_attendance";
create policy "staff_attendance: own school adds" on public."staff_attendance" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "staff_attendance: own school changes" on public."staff_attendance";
create policy "staff_attendance: own school changes" on public."staff_attendance" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- subjects
create table if not exists public."subjects" (
  "id" text,
  "school_id" text not null,
  "name" text not null,
  "code" text,
  "category" text default 'Theory',
  "credit_hours" numeric default 4.0,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."subjects"
  add column if not exists "school_id" text,
  add column if not exists "name" text,
  add column if not exists "code" text,
  add column if not exists "category" text default 'Theory',
  add column if not exists "credit_hours" numeric default 4.0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('credit_hours', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."subjects"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."subjects"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."subjects_school_arrival";
create index if not exists "subjects_school_arrival_key" on public."subjects" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."subjects";
create trigger stamp_arrival before insert or update on public."subjects"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_subjects"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."subjects"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."subjects" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."name" is not null and (not stored or new."name" is distinct from was."name") then
    if char_length(new."name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."code" is not null and (not stored or new."code" is distinct from was."code") then
    if char_length(new."code") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('code: longer than 200 characters') using errcode = '23514';
    end if;
    if new."code" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('code: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."category" is not null and (not stored or new."category" is distinct from was."category") then
    if char_length(new."category") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('category: longer than 200 characters') using errcode = '23514';
    end if;
    if new."category" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('category: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."subjects";
create trigger check_row before insert or update on public."subjects"
  for each row execute function kolvane_private."check_subjects"();
drop trigger if exists keep_merged on public."subjects";
drop function if exists kolvane_private."keep_subjects"();
alter table public."subjects" enable row level security;
revoke all on public."subjects" from anon, authenticated;
grant select, insert, update on public."subjects" to authenticated;
drop policy if exists "subjects: own school reads" on public."subjects";
create policy "subjects: own school reads" on public."subjects" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "subjects: own school adds" on public."subjects";
create policy "subjects: own school adds" on public."subjects" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "subjects: own school changes" on public."subjects";
create policy "subjects: own school changes" on public."subjects" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- class_subjects
create table if not exists public."class_subjects" (
  "id" text,
  "school_id" text not null,
  "grade_level" text not null,
  "subject_id" text not null,
  "subject_type" text default 'Main',
  "evaluation_type" text default 'Marks',
  "credit_hours" numeric default 4.0,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("subject_id") references public."subjects" ("id") on delete cascade
);
alter table public."class_subjects"
  add column if not exists "school_id" text,
  add column if not exists "grade_level" text,
  add column if not exists "subject_id" text,
  add column if not exists "subject_type" text default 'Main',
  add column if not exists "evaluation_type" text default 'Marks',
  add column if not exists "credit_hours" numeric default 4.0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('credit_hours', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."class_subjects"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."class_subjects"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."class_subjects_school_arrival";
create index if not exists "class_subjects_school_arrival_key" on public."class_subjects" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."class_subjects";
create trigger stamp_arrival before insert or update on public."class_subjects"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_class_subjects"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."class_subjects"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."class_subjects" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."class_subjects";
create trigger check_row before insert or update on public."class_subjects"
  for each row execute function kolvane_private."check_class_subjects"();
drop trigger if exists keep_merged on public."class_subjects";
drop function if exists kolvane_private."keep_class_subjects"();
alter table public."class_subjects" enable row level security;
revoke all on public."class_subjects" from anon, authenticated;
grant select, insert, update on public."class_subjects" to authenticated;
drop policy if exists "class_subjects: own school reads" on public."class_subjects";
create policy "class_subjects: own school reads" on public."class_subjects" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "class_subjects: own school adds" on public."class_subjects";
create policy "class_subjects: own school adds" on public."class_subjects" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "class_subjects: own school changes" on public."class_subjects";
create policy "class_subjects: own school changes" on public."class_subjects" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- exam_types
create table if not exists public."exam_types" (
  "id" text,
  "school_id" text not null,
  "name" text not null,
  "weightage" numeric default 1.0,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."exam_types"
  add column if not exists "school_id" text,
  add column if not exists "name" text,
  add column if not exists "weightage" numeric default 1.0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('weightage', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."exam_types"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."exam_types"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."exam_types_school_arrival";
create index if not exists "exam_types_school_arrival_key" on public."exam_types" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."exam_types";
create trigger stamp_arrival before insert or update on public."exam_types"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_exam_types"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."exam_types"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."exam_types" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."name" is not null and (not stored or new."name" is distinct from was."name") then
    if char_length(new."name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."exam_types";
create trigger check_row before insert or update on public."exam_types"
  for each row execute function kolvane_private."check_exam_types"();
drop trigger if exists keep_merged on public."exam_types";
drop function if exists kolvane_private."keep_exam_types"();
alter table public."exam_types" enable row level security;
revoke all on public."exam_types" from anon, authenticated;
grant select, insert, update on public."exam_types" to authenticated;
drop policy if exists "exam_types: own school reads" on public."exam_types";
create policy "exam_types: own school reads" on public."exam_types" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "exam_types: own school adds" on public."exam_types";
create policy "exam_types: own school adds" on public."exam_types" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "exam_types: own school changes" on public."exam_types";
create policy "exam_types: own school changes" on public."exam_types" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- exams
create table if not exists public."exams" (
  "id" text,
  "school_id" text not null,
  "exam_type_id" text not null,
  "session_id" text not null,
  "name" text,
  "start_date" text,
  "end_date" text,
  "status" bigint default 1,
  "is_locked" bigint default 0,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("exam_type_id") references public."exam_types" ("id")
);
alter table public."exams"
  add column if not exists "school_id" text,
  add column if not exists "exam_type_id" text,
  add column if not exists "session_id" text,
  add column if not exists "name" text,
  add column if not exists "start_date" text,
  add column if not exists "end_date" text,
  add column if not exists "status" bigint default 1,
  add column if not exists "is_locked" bigint default 0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."exams_school_arrival";
create index if not exists "exams_school_arrival_key" on public."exams" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."exams";
create trigger stamp_arrival before insert or update on public."exams"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_exams"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."exams"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."exams" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."name" is not null and (not stored or new."name" is distinct from was."name") then
    if char_length(new."name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."exams";
create trigger check_row before insert or update on public."exams"
  for each row execute function kolvane_private."check_exams"();
drop trigger if exists keep_merged on public."exams";
drop function if exists kolvane_private."keep_exams"();
alter table public."exams" enable row level security;
revoke all on public."exams" from anon, authenticated;
grant select, insert, update on public."exams" to authenticated;
drop policy if exists "exams: own school reads" on public."exams";
create policy "exams: own school reads" on public."exams" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "exams: own school adds" on public."exams";
create policy "exams: own school adds" on public."exams" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "exams: own school changes" on public."exams";
create policy "exams: own school changes" on public."exams" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- exam_results_final
create table if not exists public."exam_results_final" (
  "id" text,
  "school_id" text not null,
  "exam_id" text not null,
  "student_id" text not null,
  "grade_level" text not null,
  "section" text not null,
  "batch" text not null,
  "total_obtained" numeric,
  "total_possible" numeric,
  "percentage" numeric,
  "grade_symbol" text,
  "result_status" text,
  "rank_in_section" bigint,
  "main_fails_count" bigint,
  "opt_fails_count" bigint,
  "final_remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "student_id", "exam_id", "grade_level", "batch"),
  foreign key ("exam_id") references public."exams" ("id")
);
alter table public."exam_results_final"
  add column if not exists "school_id" text,
  add column if not exists "exam_id" text,
  add column if not exists "student_id" text,
  add column if not exists "grade_level" text,
  add column if not exists "section" text,
  add column if not exists "batch" text,
  add column if not exists "total_obtained" numeric,
  add column if not exists "total_possible" numeric,
  add column if not exists "percentage" numeric,
  add column if not exists "grade_symbol" text,
  add column if not exists "result_status" text,
  add column if not exists "rank_in_section" bigint,
  add column if not exists "main_fails_count" bigint,
  add column if not exists "opt_fails_count" bigint,
  add column if not exists "final_remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('total_obtained', 'numeric'), ('total_possible', 'numeric'), ('percentage', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."exam_results_final"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."exam_results_final"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."exam_results_final"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'student_id', 'exam_id', 'grade_level', 'batch']) then
    delete from public."exam_results_final" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "student_id", "exam_id", "grade_level", "batch" order by "arrived_at" desc) as n from public."exam_results_final") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."exam_results_final"'::regclass and c.contype = 'u' and ((select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'student_id', 'exam_id', 'grade_level', 'batch']
           or (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['student_id', 'exam_id', 'grade_level', 'batch']) loop
      execute format('alter table %s drop constraint %I', 'public."exam_results_final"', stale.conname);
    end loop;
    alter table public."exam_results_final" add unique nulls not distinct ("school_id", "student_id", "exam_id", "grade_level", "batch");
  end if;
end
$$;
drop index if exists public."exam_results_final_school_arrival";
create index if not exists "exam_results_final_school_arrival_key" on public."exam_results_final" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."exam_results_final";
create trigger stamp_arrival before insert or update on public."exam_results_final"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_exam_results_final"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."exam_results_final"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."exam_results_final" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."exam_results_final";
create trigger check_row before insert or update on public."exam_results_final"
  for each row execute function kolvane_private."check_exam_results_final"();
drop trigger if exists keep_merged on public."exam_results_final";
drop function if exists kolvane_private."keep_exam_results_final"();
create or replace function kolvane_private."move_exam_results_final"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."exam_results_final";
  other_id text;
begin
  select * into stored from public."exam_results_final" where "id" = new."id";
  if not found or (stored."school_id", stored."student_id", stored."exam_id", stored."grade_level", stored."batch") is not distinct from (new."school_id", new."student_id", new."exam_id", new."grade_level", new."batch") then
    return new;
  end if;
  select "id" into other_id from public."exam_results_final" where ("school_id", "student_id", "exam_id", "grade_level", "batch") is not distinct from (new."school_id", new."student_id", new."exam_id", new."grade_level", new."batch") and "id" <> new."id";
  if other_id is null then
    update public."exam_results_final" set ("school_id", "exam_id", "student_id", "grade_level", "section", "batch", "total_obtained", "total_possible", "percentage", "grade_symbol", "result_status", "rank_in_section", "main_fails_count", "opt_fails_count", "final_remarks", "updated_at", "is_deleted") = (new."school_id", new."exam_id", new."student_id", new."grade_level", new."section", new."batch", new."total_obtained", new."total_possible", new."percentage", new."grade_symbol", new."result_status", new."rank_in_section", new."main_fails_count", new."opt_fails_count", new."final_remarks", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."exam_results_final" set "id" = "id" where "id" = new."id";
  else
    update public."exam_results_final" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."exam_results_final" set ("school_id", "exam_id", "student_id", "grade_level", "section", "batch", "total_obtained", "total_possible", "percentage", "grade_symbol", "result_status", "rank_in_section", "main_fails_count", "opt_fails_count", "final_remarks", "updated_at", "is_deleted") = (new."school_id", new."exam_id", new."student_id", new."grade_level", new."section", new."batch", new."total_obtained", new."total_possible", new."percentage", new."grade_symbol", new."result_status", new."rank_in_section", new."main_fails_count", new."opt_fails_count", new."final_remarks", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."exam_results_final";
create trigger move_record before insert on public."exam_results_final"
  for each row execute function kolvane_private."move_exam_results_final"();
alter table public."exam_results_final" enable row level security;
revoke all on public."exam_results_final" from anon, authenticated;
grant select, insert, update on public."exam_results_final" to authenticated;
drop policy if exists "exam_results_final: own school reads" on public."exam_results_final";
create policy "exam_results_final: own school reads" on public."exam_results_final" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "exam_results_final: own school adds" on public."exam_results_final";
create policy "exam_results_final: own school adds" on public."exam_results_final" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "exam_results_final: own school changes" on public."exam_results_final";
create policy "exam_results_final: own school changes" on public."exam_results_final" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- exam_schedules
create table if not exists public."exam_schedules" (
  "id" text,
  "school_id" text not null,
  "exam_id" text not null,
  "subject_id" text not null,
  "grade_level" text not null,
  "exam_date" text,
  "start_time" text,
  "session_index" bigint default 0,
  "is_no_exam" bigint default 0,
  "full_marks" numeric default 100,
  "pass_marks" numeric default 35,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "exam_id", "subject_id", "grade_level"),
  foreign key ("exam_id") references public."exams" ("id")
);
alter table public."exam_schedules"
  add column if not exists "school_id" text,
  add column if not exists "exam_id" text,
  add column if not exists "subject_id" text,
  add column if not exists "grade_level" text,
  add column if not exists "exam_date" text,
  add column if not exists "start_time" text,
  add column if not exists "session_index" bigint default 0,
  add column if not exists "is_no_exam" bigint default 0,
  add column if not exists "full_marks" numeric default 100,
  add column if not exists "pass_marks" numeric default 35,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('full_marks', 'numeric'), ('pass_marks', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."exam_schedules"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."exam_schedules"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."exam_schedules"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'exam_id', 'subject_id', 'grade_level']) then
    delete from public."exam_schedules" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "exam_id", "subject_id", "grade_level" order by "arrived_at" desc) as n from public."exam_schedules") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."exam_schedules"'::regclass and c.contype = 'u' and ((select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'exam_id', 'subject_id', 'grade_level']
           or (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['exam_id', 'subject_id', 'grade_level']) loop
      execute format('alter table %s drop constraint %I', 'public."exam_schedules"', stale.conname);
    end loop;
    alter table public."exam_schedules" add unique nulls not distinct ("school_id", "exam_id", "subject_id", "grade_level");
  end if;
end
$$;
drop index if exists public."exam_schedules_school_arrival";
create index if not exists "exam_schedules_school_arrival_key" on public."exam_schedules" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."exam_schedules";
create trigger stamp_arrival before insert or update on public."exam_schedules"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_exam_schedules"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."exam_schedules"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."exam_schedules" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if coalesce(new."is_no_exam", 0) <> 1 and (not stored or new."full_marks" is distinct from was."full_marks" or new."pass_marks" is distinct from was."pass_marks" or new."is_no_exam" is distinct from was."is_no_exam") then
    fm := coalesce(new."full_marks", 100);
    pm := coalesce(new."pass_marks", 35);
    if fm in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, full marks: "%s" is not a number', fm::text) using errcode = '23514';
    end if;
    if fm > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, full marks: %s is more than 99,99,99,999.99', trim_scale(fm)::text) using errcode = '23514';
    end if;
    if fm < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, full marks: %s is below 0', trim_scale(fm)::text) using errcode = '23514';
    end if;
    if fm <> round(fm, 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, full marks: %s has more than two decimals', trim_scale(fm)::text) using errcode = '23514';
    end if;
    if pm in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, pass marks: "%s" is not a number', pm::text) using errcode = '23514';
    end if;
    if pm > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, pass marks: %s is more than 99,99,99,999.99', trim_scale(pm)::text) using errcode = '23514';
    end if;
    if pm < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, pass marks: %s is below 0', trim_scale(pm)::text) using errcode = '23514';
    end if;
    if pm <> round(pm, 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper, pass marks: %s has more than two decimals', trim_scale(pm)::text) using errcode = '23514';
    end if;
    if fm <= 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper: full marks must be above 0.') using errcode = '23514';
    end if;
    if pm > fm then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper: pass marks must be between 0 and the full marks (%s).', case when fm = trunc(fm) then trunc(fm)::text || '.0' else trim_scale(fm)::text end) using errcode = '23514';
    end if;
    select max(kolvane_private.mark_figure(m."marks_obtained")) into mk from public."marks_entry" m
     where m."exam_id" = new."exam_id" and m."subject_id" = new."subject_id" and m."grade_level" = new."grade_level" and coalesce(m."is_deleted", 0) = 0;
    if mk > fm then
      raise exception 'row of "%" refused: %', tg_table_name, format('Paper: full marks are below a mark already given (%s > %s).', trim_scale(mk)::text, trim_scale(fm)::text) using errcode = '23514';
    end if;
  end if;
  if coalesce(new."is_no_exam", 0) = 1 and (not stored or new."full_marks" is distinct from was."full_marks" or new."pass_marks" is distinct from was."pass_marks" or new."is_no_exam" is distinct from was."is_no_exam") then
    if new."full_marks" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('full_marks: "%s" is not a number', new."full_marks"::text) using errcode = '23514';
    end if;
    if new."pass_marks" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('pass_marks: "%s" is not a number', new."pass_marks"::text) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."exam_schedules";
create trigger check_row before insert or update on public."exam_schedules"
  for each row execute function kolvane_private."check_exam_schedules"();
drop trigger if exists keep_merged on public."exam_schedules";
drop function if exists kolvane_private."keep_exam_schedules"();
create or replace function kolvane_private."move_exam_schedules"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."exam_schedules";
  other_id text;
begin
  select * into stored from public."exam_schedules" where "id" = new."id";
  if not found or (stored."school_id", stored."exam_id", stored."subject_id", stored."grade_level") is not distinct from (new."school_id", new."exam_id", new."subject_id", new."grade_level") then
    return new;
  end if;
  select "id" into other_id from public."exam_schedules" where ("school_id", "exam_id", "subject_id", "grade_level") is not distinct from (new."school_id", new."exam_id", new."subject_id", new."grade_level") and "id" <> new."id";
  if other_id is null then
    update public."exam_schedules" set ("school_id", "exam_id", "subject_id", "grade_level", "exam_date", "start_time", "session_index", "is_no_exam", "full_marks", "pass_marks", "updated_at", "is_deleted") = (new."school_id", new."exam_id", new."subject_id", new."grade_level", new."exam_date", new."start_time", new."session_index", new."is_no_exam", new."full_marks", new."pass_marks", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."exam_schedules" set "id" = "id" where "id" = new."id";
  else
    update public."exam_schedules" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."exam_schedules" set ("school_id", "exam_id", "subject_id", "grade_level", "exam_date", "start_time", "session_index", "is_no_exam", "full_marks", "pass_marks", "updated_at", "is_deleted") = (new."school_id", new."exam_id", new."subject_id", new."grade_level", new."exam_date", new."start_time", new."session_index", new."is_no_exam", new."full_marks", new."pass_marks", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."exam_schedules";
create trigger move_record before insert on public."exam_schedules"
  for each row execute function kolvane_private."move_exam_schedules"();
alter table public."exam_schedules" enable row level security;
revoke all on public."exam_schedules" from anon, authenticated;
grant select, insert, update on public."exam_schedules" to authenticated;
drop policy if exists "exam_schedules: own school reads" on public."exam_schedules";
create policy "exam_schedules: own school reads" on public."exam_schedules" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "exam_schedules: own school adds" on public."exam_schedules";
create policy "exam_schedules: own school adds" on public."exam_schedules" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "exam_schedules: own school changes" on public."exam_schedules";
create policy "exam_schedules: own school changes" on public."exam_schedules" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- grading_systems
create table if not exists public."grading_systems" (
  "id" text,
  "school_id" text not null,
  "target_grade" text not null,
  "grade_name" text not null,
  "min_percentage" numeric not null,
  "max_percentage" numeric not null,
  "gpa_point" numeric not null,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "target_grade", "grade_name")
);
alter table public."grading_systems"
  add column if not exists "school_id" text,
  add column if not exists "target_grade" text,
  add column if not exists "grade_name" text,
  add column if not exists "min_percentage" numeric,
  add column if not exists "max_percentage" numeric,
  add column if not exists "gpa_point" numeric,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('min_percentage', 'numeric'), ('max_percentage', 'numeric'), ('gpa_point', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."grading_systems"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."grading_systems"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."grading_systems"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'target_grade', 'grade_name']) then
    delete from public."grading_systems" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "target_grade", "grade_name" order by "arrived_at" desc) as n from public."grading_systems") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."grading_systems"'::regclass and c.contype = 'u' and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'target_grade', 'grade_name'] loop
      execute format('alter table %s drop constraint %I', 'public."grading_systems"', stale.conname);
    end loop;
    alter table public."grading_systems" add unique nulls not distinct ("school_id", "target_grade", "grade_name");
  end if;
end
$$;
drop index if exists public."grading_systems_school_arrival";
create index if not exists "grading_systems_school_arrival_key" on public."grading_systems" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."grading_systems";
create trigger stamp_arrival before insert or update on public."grading_systems"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_grading_systems"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."grading_systems"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."grading_systems" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."grade_name" is not null and (not stored or new."grade_name" is distinct from was."grade_name") then
    if char_length(new."grade_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('grade_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."grade_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('grade_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."min_percentage" is not null and (not stored or new."min_percentage" is distinct from was."min_percentage") then
    if new."min_percentage" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('min_percentage: "%s" is not a number', new."min_percentage"::text) using errcode = '23514';
    end if;
    if new."min_percentage" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('min_percentage: %s is below 0', trim_scale(new."min_percentage")::text) using errcode = '23514';
    end if;
  end if;
  if new."max_percentage" is not null and (not stored or new."max_percentage" is distinct from was."max_percentage") then
    if new."max_percentage" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('max_percentage: "%s" is not a number', new."max_percentage"::text) using errcode = '23514';
    end if;
    if new."max_percentage" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('max_percentage: %s is below 0', trim_scale(new."max_percentage")::text) using errcode = '23514';
    end if;
  end if;
  if new."gpa_point" is not null and (not stored or new."gpa_point" is distinct from was."gpa_point") then
    if new."gpa_point" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('gpa_point: "%s" is not a number', new."gpa_point"::text) using errcode = '23514';
    end if;
    if new."gpa_point" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('gpa_point: %s is below 0', trim_scale(new."gpa_point")::text) using errcode = '23514';
    end if;
  end if;
  if new."min_percentage" is not null and new."max_percentage" is not null and (not stored or new."min_percentage" is distinct from was."min_percentage" or new."max_percentage" is distinct from was."max_percentage") and new."max_percentage" <= new."min_percentage" then
    raise exception 'row of "%" refused: %', tg_table_name, format('max_percentage: %s is not above min_percentage %s', trim_scale(new."max_percentage")::text, trim_scale(new."min_percentage")::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."grading_systems";
create trigger check_row before insert or update on public."grading_systems"
  for each row execute function kolvane_private."check_grading_systems"();
drop trigger if exists keep_merged on public."grading_systems";
drop function if exists kolvane_private."keep_grading_systems"();
create or replace function kolvane_private."move_grading_systems"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."grading_systems";
  other_id text;
begin
  select * into stored from public."grading_systems" where "id" = new."id";
  if not found or (stored."school_id", stored."target_grade", stored."grade_name") is not distinct from (new."school_id", new."target_grade", new."grade_name") then
    return new;
  end if;
  select "id" into other_id from public."grading_systems" where ("school_id", "target_grade", "grade_name") is not distinct from (new."school_id", new."target_grade", new."grade_name") and "id" <> new."id";
  if other_id is null then
    update public."grading_systems" set ("school_id", "target_grade", "grade_name", "min_percentage", "max_percentage", "gpa_point", "updated_at", "is_deleted") = (new."school_id", new."target_grade", new."grade_name", new."min_percentage", new."max_percentage", new."gpa_point", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."grading_systems" set "id" = "id" where "id" = new."id";
  else
    update public."grading_systems" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."grading_systems" set ("school_id", "target_grade", "grade_name", "min_percentage", "max_percentage", "gpa_point", "updated_at", "is_deleted") = (new."school_id", new."target_grade", new."grade_name", new."min_percentage", new."max_percentage", new."gpa_point", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."grading_systems";
create trigger move_record before insert on public."grading_systems"
  for each row execute function kolvane_private."move_grading_systems"();
alter table public."grading_systems" enable row level security;
revoke all on public."grading_systems" from anon, authenticated;
grant select, insert, update on public."grading_systems" to authenticated;
drop policy if exists "grading_systems: own school reads" on public."grading_systems";
create policy "grading_systems: own school reads" on public."grading_systems" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "grading_systems: own school adds" on public."grading_systems";
create policy "grading_systems: own school adds" on public."grading_systems" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "grading_systems: own school changes" on public."grading_systems";
create policy "grading_systems: own school changes" on public."grading_systems" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- marks_entry
create table if not exists public."marks_entry" (
  "id" text,
  "school_id" text not null,
  "student_id" text not null,
  "subject_id" text not null,
  "exam_id" text not null,
  "grade_level" text not null,
  "section" text,
  "batch" text,
  "marks_obtained" text,
  "snapshot_subject_name" text,
  "snapshot_subject_type" text,
  "snapshot_fm" numeric,
  "snapshot_pm" numeric,
  "snapshot_gp" numeric,
  "snapshot_grade" text,
  "snapshot_credit" numeric,
  "is_absent" bigint default 0,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "student_id", "subject_id", "exam_id", "grade_level", "batch"),
  foreign key ("exam_id") references public."exams" ("id")
);
alter table public."marks_entry"
  add column if not exists "school_id" text,
  add column if not exists "student_id" text,
  add column if not exists "subject_id" text,
  add column if not exists "exam_id" text,
  add column if not exists "grade_level" text,
  add column if not exists "section" text,
  add column if not exists "batch" text,
  add column if not exists "marks_obtained" text,
  add column if not exists "snapshot_subject_name" text,
  add column if not exists "snapshot_subject_type" text,
  add column if not exists "snapshot_fm" numeric,
  add column if not exists "snapshot_pm" numeric,
  add column if not exists "snapshot_gp" numeric,
  add column if not exists "snapshot_grade" text,
  add column if not exists "snapshot_credit" numeric,
  add column if not exists "is_absent" bigint default 0,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('marks_obtained', 'text'), ('snapshot_fm', 'numeric'), ('snapshot_pm', 'numeric'), ('snapshot_gp', 'numeric'), ('snapshot_credit', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."marks_entry"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."marks_entry"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."marks_entry"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'student_id', 'subject_id', 'exam_id', 'grade_level', 'batch']) then
    delete from public."marks_entry" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "student_id", "subject_id", "exam_id", "grade_level", "batch" order by (coalesce(snapshot_subject_type, '') <> '') desc, "arrived_at" desc) as n from public."marks_entry") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."marks_entry"'::regclass and c.contype = 'u' and ((select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'student_id', 'subject_id', 'exam_id', 'grade_level', 'batch']
           or (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['student_id', 'subject_id', 'exam_id', 'grade_level', 'batch']) loop
      execute format('alter table %s drop constraint %I', 'public."marks_entry"', stale.conname);
    end loop;
    alter table public."marks_entry" add unique nulls not distinct ("school_id", "student_id", "subject_id", "exam_id", "grade_level", "batch");
  end if;
end
$$;
drop index if exists public."marks_entry_school_arrival";
create index if not exists "marks_entry_school_arrival_key" on public."marks_entry" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."marks_entry";
create trigger stamp_arrival before insert or update on public."marks_entry"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_marks_entry"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."marks_entry"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."marks_entry" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."marks_obtained" is not null and (not stored or new."marks_obtained" is distinct from was."marks_obtained" or new."exam_id" is distinct from was."exam_id" or new."subject_id" is distinct from was."subject_id" or new."grade_level" is distinct from was."grade_level") then
    mt := regexp_replace(new."marks_obtained", '^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$', '', 'g');
    if mt ~ '^[-+.0-9]' then
      mk := kolvane_private.mark_figure(mt);
      if mk is null then
        raise exception 'row of "%" refused: %', tg_table_name, format('marks_obtained: "%s" is not a mark', left(new."marks_obtained", 40)) using errcode = '23514';
      end if;
      if mk < 0 then
        raise exception 'row of "%" refused: %', tg_table_name, format('marks_obtained: %s is below 0', trim_scale(mk)::text) using errcode = '23514';
      end if;
      select es."full_marks" into fm from public."exam_schedules" es where es."exam_id" = new."exam_id" and es."subject_id" = new."subject_id" and es."grade_level" = new."grade_level" limit 1;
      fm := coalesce(fm, 100);
      if mk > fm then
        raise exception 'row of "%" refused: %', tg_table_name, format('marks_obtained: %s is more than the full marks %s', trim_scale(mk)::text, trim_scale(fm)::text) using errcode = '23514';
      end if;
    elsif mt <> '' then
      if char_length(new."marks_obtained") > 200 then
        raise exception 'row of "%" refused: %', tg_table_name, format('marks_obtained: longer than 200 characters') using errcode = '23514';
      end if;
      if new."marks_obtained" ~ '[\x01-\x1f\x7f-\x9f]' then
        raise exception 'row of "%" refused: %', tg_table_name, format('marks_obtained: holds a control character') using errcode = '23514';
      end if;
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."marks_entry";
create trigger check_row before insert or update on public."marks_entry"
  for each row execute function kolvane_private."check_marks_entry"();
create or replace function kolvane_private."keep_marks_entry"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  kept public."marks_entry";
begin
  if auth.uid() is not null and ((coalesce(old.snapshot_subject_type, '') <> '') > (coalesce(new.snapshot_subject_type, '') <> '')) then
    -- The stored version stays, arriving again: the office whose version lost takes it back.
    kept := old;
    kept."arrived_at" := null;
    return kept;
  end if;
  return new;
end
$$;
drop trigger if exists keep_merged on public."marks_entry";
create trigger keep_merged before update on public."marks_entry"
  for each row execute function kolvane_private."keep_marks_entry"();
create or replace function kolvane_private."move_marks_entry"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."marks_entry";
  other_id text;
begin
  select * into stored from public."marks_entry" where "id" = new."id";
  if not found or (stored."school_id", stored."student_id", stored."subject_id", stored."exam_id", stored."grade_level", stored."batch") is not distinct from (new."school_id", new."student_id", new."subject_id", new."exam_id", new."grade_level", new."batch") then
    return new;
  end if;
  select "id" into other_id from public."marks_entry" where ("school_id", "student_id", "subject_id", "exam_id", "grade_level", "batch") is not distinct from (new."school_id", new."student_id", new."subject_id", new."exam_id", new."grade_level", new."batch") and "id" <> new."id";
  if other_id is null then
    update public."marks_entry" set ("school_id", "student_id", "subject_id", "exam_id", "grade_level", "section", "batch", "marks_obtained", "snapshot_subject_name", "snapshot_subject_type", "snapshot_fm", "snapshot_pm", "snapshot_gp", "snapshot_grade", "snapshot_credit", "is_absent", "remarks", "updated_at", "is_deleted") = (new."school_id", new."student_id", new."subject_id", new."exam_id", new."grade_level", new."section", new."batch", new."marks_obtained", new."snapshot_subject_name", new."snapshot_subject_type", new."snapshot_fm", new."snapshot_pm", new."snapshot_gp", new."snapshot_grade", new."snapshot_credit", new."is_absent", new."remarks", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and ((coalesce(stored.snapshot_subject_type, '') <> '') > (coalesce(new.snapshot_subject_type, '') <> '')) then
    update public."marks_entry" set "id" = "id" where "id" = new."id";
  else
    update public."marks_entry" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."marks_entry" set ("school_id", "student_id", "subject_id", "exam_id", "grade_level", "section", "batch", "marks_obtained", "snapshot_subject_name", "snapshot_subject_type", "snapshot_fm", "snapshot_pm", "snapshot_gp", "snapshot_grade", "snapshot_credit", "is_absent", "remarks", "updated_at", "is_deleted") = (new."school_id", new."student_id", new."subject_id", new."exam_id", new."grade_level", new."section", new."batch", new."marks_obtained", new."snapshot_subject_name", new."snapshot_subject_type", new."snapshot_fm", new."snapshot_pm", new."snapshot_gp", new."snapshot_grade", new."snapshot_credit", new."is_absent", new."remarks", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."marks_entry";
create trigger move_record before insert on public."marks_entry"
  for each row execute function kolvane_private."move_marks_entry"();
alter table public."marks_entry" enable row level security;
revoke all on public."marks_entry" from anon, authenticated;
grant select, insert, update on public."marks_entry" to authenticated;
drop policy if exists "marks_entry: own school reads" on public."marks_entry";
create policy "marks_entry: own school reads" on public."marks_entry" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "marks_entry: own school adds" on public."marks_entry";
create policy "marks_entry: own school adds" on public."marks_entry" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "marks_entry: own school changes" on public."marks_entry";
create policy "marks_entry: own school changes" on public."marks_entry" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- result_promotion_settings
create table if not exists public."result_promotion_settings" (
  "id" text,
  "school_id" text not null,
  "target_grade" text not null,
  "min_overall_percentage" numeric default 35.0,
  "max_main_fails_allowed" bigint default 0,
  "max_optional_fails_allowed" bigint default 1,
  "pass_remark_default" text,
  "fail_remark_default" text,
  "show_symbol" bigint default 1,
  "show_fail_counts" bigint default 1,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "target_grade")
);
alter table public."result_promotion_settings"
  add column if not exists "school_id" text,
  add column if not exists "target_grade" text,
  add column if not exists "min_overall_percentage" numeric default 35.0,
  add column if not exists "max_main_fails_allowed" bigint default 0,
  add column if not exists "max_optional_fails_allowed" bigint default 1,
  add column if not exists "pass_remark_default" text,
  add column if not exists "fail_remark_default" text,
  add column if not exists "show_symbol" bigint default 1,
  add column if not exists "show_fail_counts" bigint default 1,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('min_overall_percentage', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."result_promotion_settings"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."result_promotion_settings"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."result_promotion_settings"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'target_grade']) then
    delete from public."result_promotion_settings" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "target_grade" order by "arrived_at" desc) as n from public."result_promotion_settings") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."result_promotion_settings"'::regclass and c.contype = 'u' and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'target_grade'] loop
      execute format('alter table %s drop constraint %I', 'public."result_promotion_settings"', stale.conname);
    end loop;
    alter table public."result_promotion_settings" add unique nulls not distinct ("school_id", "target_grade");
  end if;
end
$$;
drop index if exists public."result_promotion_settings_school_arrival";
create index if not exists "result_promotion_settings_school_arrival_key" on public."result_promotion_settings" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."result_promotion_settings";
create trigger stamp_arrival before insert or update on public."result_promotion_settings"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_result_promotion_settings"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."result_promotion_settings"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."result_promotion_settings" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."pass_remark_default" is not null and (not stored or new."pass_remark_default" is distinct from was."pass_remark_default") then
    if char_length(new."pass_remark_default") > 2000 then
      raise exception 'row of "%" refused: %', tg_table_name, format('pass_remark_default: longer than 2000 characters') using errcode = '23514';
    end if;
    if new."pass_remark_default" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('pass_remark_default: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."fail_remark_default" is not null and (not stored or new."fail_remark_default" is distinct from was."fail_remark_default") then
    if char_length(new."fail_remark_default") > 2000 then
      raise exception 'row of "%" refused: %', tg_table_name, format('fail_remark_default: longer than 2000 characters') using errcode = '23514';
    end if;
    if new."fail_remark_default" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('fail_remark_default: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."result_promotion_settings";
create trigger check_row before insert or update on public."result_promotion_settings"
  for each row execute function kolvane_private."check_result_promotion_settings"();
drop trigger if exists keep_merged on public."result_promotion_settings";
drop function if exists kolvane_private."keep_result_promotion_settings"();
create or replace function kolvane_private."move_result_promotion_settings"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."result_promotion_settings";
  other_id text;
begin
  select * into stored from public."result_promotion_settings" where "id" = new."id";
  if not found or (stored."school_id", stored."target_grade") is not distinct from (new."school_id", new."target_grade") then
    return new;
  end if;
  select "id" into other_id from public."result_promotion_settings" where ("school_id", "target_grade") is not distinct from (new."school_id", new."target_grade") and "id" <> new."id";
  if other_id is null then
    update public."result_promotion_settings" set ("school_id", "target_grade", "min_overall_percentage", "max_main_fails_allowed", "max_optional_fails_allowed", "pass_remark_default", "fail_remark_default", "show_symbol", "show_fail_counts", "updated_at", "is_deleted") = (new."school_id", new."target_grade", new."min_overall_percentage", new."max_main_fails_allowed", new."max_optional_fails_allowed", new."pass_remark_default", new."fail_remark_default", new."show_symbol", new."show_fail_counts", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."result_promotion_settings" set "id" = "id" where "id" = new."id";
  else
    update public."result_promotion_settings" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."result_promotion_settings" set ("school_id", "target_grade", "min_overall_percentage", "max_main_fails_allowed", "max_optional_fails_allowed", "pass_remark_default", "fail_remark_default", "show_symbol", "show_fail_counts", "updated_at", "is_deleted") = (new."school_id", new."target_grade", new."min_overall_percentage", new."max_main_fails_allowed", new."max_optional_fails_allowed", new."pass_remark_default", new."fail_remark_default", new."show_symbol", new."show_fail_counts", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."result_promotion_settings";
create trigger move_record before insert on public."result_promotion_settings"
  for each row execute function kolvane_private."move_result_promotion_settings"();
alter table public."result_promotion_settings" enable row level security;
revoke all on public."result_promotion_settings" from anon, authenticated;
grant select, insert, update on public."result_promotion_settings" to authenticated;
drop policy if exists "result_promotion_settings: own school reads" on public."result_promotion_settings";
create policy "result_promotion_settings: own school reads" on public."result_promotion_settings" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "result_promotion_settings: own school adds" on public."result_promotion_settings";
create policy "result_promotion_settings: own school adds" on public."result_promotion_settings" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "result_promotion_settings: own school changes" on public."result_promotion_settings";
create policy "result_promotion_settings: own school changes" on public."result_promotion_settings" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- fee_categories
create table if not exists public."fee_categories" (
  "id" text,
  "school_id" text not null,
  "name" text not null,
  "frequency" text,
  "amount" numeric not null,
  "applied_to_grade" text,
  "effective_from" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."fee_categories"
  add column if not exists "school_id" text,
  add column if not exists "name" text,
  add column if not exists "frequency" text,
  add column if not exists "amount" numeric,
  add column if not exists "applied_to_grade" text,
  add column if not exists "effective_from" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('amount', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."fee_categories"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."fee_categories"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."fee_categories_school_arrival";
create index if not exists "fee_categories_school_arrival_key" on public."fee_categories" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."fee_categories";
create trigger stamp_arrival before insert or update on public."fee_categories"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_fee_categories"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."fee_categories"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."fee_categories" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."name" is not null and (not stored or new."name" is distinct from was."name") then
    if char_length(new."name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."frequency" is not null and (not stored or new."frequency" is distinct from was."frequency") then
    if char_length(new."frequency") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('frequency: longer than 200 characters') using errcode = '23514';
    end if;
    if new."frequency" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('frequency: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."applied_to_grade" is not null and (not stored or new."applied_to_grade" is distinct from was."applied_to_grade") then
    if char_length(new."applied_to_grade") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('applied_to_grade: longer than 200 characters') using errcode = '23514';
    end if;
    if new."applied_to_grade" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('applied_to_grade: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."amount" is not null and (not stored or new."amount" is distinct from was."amount") then
    if new."amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: "%s" is not a number', new."amount"::text) using errcode = '23514';
    end if;
    if new."amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s is more than 99,99,99,999.99', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s is below 0', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" <> round(new."amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s has more than two decimals', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."fee_categories";
create trigger check_row before insert or update on public."fee_categories"
  for each row execute function kolvane_private."check_fee_categories"();
drop trigger if exists keep_merged on public."fee_categories";
drop function if exists kolvane_private."keep_fee_categories"();
alter table public."fee_categories" enable row level security;
revoke all on public."fee_categories" from anon, authenticated;
grant select, insert, update on public."fee_categories" to authenticated;
drop policy if exists "fee_categories: own school reads" on public."fee_categories";
create policy "fee_categories: own school reads" on public."fee_categories" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_categories: own school adds" on public."fee_categories";
create policy "fee_categories: own school adds" on public."fee_categories" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_categories: own school changes" on public."fee_categories";
create policy "fee_categories: own school changes" on public."fee_categories" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- fee_transactions
create table if not exists public."fee_transactions" (
  "id" text,
  "school_id" text not null,
  "student_id" text not null,
  "student_grade" text,
  "student_section" text,
  "total_amount" numeric default 0,
  "discount_amount" numeric default 0,
  "advance_amount" numeric default 0,
  "paid_amount" numeric default 0,
  "cash_amount" numeric default 0,
  "bank_amount" numeric default 0,
  "bank_ref_no" text,
  "invoice_ids" text,
  "payment_date" text,
  "payment_method" text,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("student_id") references public."students" ("id")
);
alter table public."fee_transactions"
  add column if not exists "school_id" text,
  add column if not exists "student_id" text,
  add column if not exists "student_grade" text,
  add column if not exists "student_section" text,
  add column if not exists "total_amount" numeric default 0,
  add column if not exists "discount_amount" numeric default 0,
  add column if not exists "advance_amount" numeric default 0,
  add column if not exists "paid_amount" numeric default 0,
  add column if not exists "cash_amount" numeric default 0,
  add column if not exists "bank_amount" numeric default 0,
  add column if not exists "bank_ref_no" text,
  add column if not exists "invoice_ids" text,
  add column if not exists "payment_date" text,
  add column if not exists "payment_method" text,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('total_amount', 'numeric'), ('discount_amount', 'numeric'), ('advance_amount', 'numeric'), ('paid_amount', 'numeric'), ('cash_amount', 'numeric'), ('bank_amount', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."fee_transactions"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."fee_transactions"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."fee_transactions_school_arrival";
create index if not exists "fee_transactions_school_arrival_key" on public."fee_transactions" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."fee_transactions";
create trigger stamp_arrival before insert or update on public."fee_transactions"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_fee_transactions"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."fee_transactions"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."fee_transactions" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."bank_ref_no" is not null and (not stored or new."bank_ref_no" is distinct from was."bank_ref_no") then
    if char_length(new."bank_ref_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('bank_ref_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."bank_ref_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('bank_ref_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."total_amount" is not null and (not stored or new."total_amount" is distinct from was."total_amount") then
    if new."total_amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('total_amount: "%s" is not a number', new."total_amount"::text) using errcode = '23514';
    end if;
    if new."total_amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('total_amount: %s is more than 99,99,99,999.99', trim_scale(new."total_amount")::text) using errcode = '23514';
    end if;
    if new."total_amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('total_amount: %s is below 0', trim_scale(new."total_amount")::text) using errcode = '23514';
    end if;
    if new."total_amount" <> round(new."total_amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('total_amount: %s has more than two decimals', trim_scale(new."total_amount")::text) using errcode = '23514';
    end if;
  end if;
  if new."discount_amount" is not null and (not stored or new."discount_amount" is distinct from was."discount_amount") then
    if new."discount_amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_amount: "%s" is not a number', new."discount_amount"::text) using errcode = '23514';
    end if;
    if new."discount_amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_amount: %s is more than 99,99,99,999.99', trim_scale(new."discount_amount")::text) using errcode = '23514';
    end if;
    if new."discount_amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_amount: %s is below 0', trim_scale(new."discount_amount")::text) using errcode = '23514';
    end if;
    if new."discount_amount" <> round(new."discount_amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_amount: %s has more than two decimals', trim_scale(new."discount_amount")::text) using errcode = '23514';
    end if;
  end if;
  if new."advance_amount" is not null and (not stored or new."advance_amount" is distinct from was."advance_amount") then
    if new."advance_amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('advance_amount: "%s" is not a number', new."advance_amount"::text) using errcode = '23514';
    end if;
    if new."advance_amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('advance_amount: %s is more than 99,99,99,999.99', trim_scale(new."advance_amount")::text) using errcode = '23514';
    end if;
    if new."advance_amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('advance_amount: %s is below 0', trim_scale(new."advance_amount")::text) using errcode = '23514';
    end if;
    if new."advance_amount" <> round(new."advance_amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('advance_amount: %s has more than two decimals', trim_scale(new."advance_amount")::text) using errcode = '23514';
    end if;
  end if;
  if new."paid_amount" is not null and (not stored or new."paid_amount" is distinct from was."paid_amount") then
    if new."paid_amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('paid_amount: "%s" is not a number', new."paid_amount"::text) using errcode = '23514';
    end if;
    if new."paid_amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('paid_amount: %s is more than 99,99,99,999.99', trim_scale(new."paid_amount")::text) using errcode = '23514';
    end if;
    if new."paid_amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('paid_amount: %s is below 0', trim_scale(new."paid_amount")::text) using errcode = '23514';
    end if;
    if new."paid_amount" <> round(new."paid_amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('paid_amount: %s has more than two decimals', trim_scale(new."paid_amount")::text) using errcode = '23514';
    end if;
  end if;
  if new."cash_amount" is not null and (not stored or new."cash_amount" is distinct from was."cash_amount") then
    if new."cash_amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('cash_amount: "%s" is not a number', new."cash_amount"::text) using errcode = '23514';
    end if;
    if new."cash_amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('cash_amount: %s is more than 99,99,99,999.99', trim_scale(new."cash_amount")::text) using errcode = '23514';
    end if;
    if new."cash_amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('cash_amount: %s is below 0', trim_scale(new."cash_amount")::text) using errcode = '23514';
    end if;
    if new."cash_amount" <> round(new."cash_amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('cash_amount: %s has more than two decimals', trim_scale(new."cash_amount")::text) using errcode = '23514';
    end if;
  end if;
  if new."bank_amount" is not null and (not stored or new."bank_amount" is distinct from was."bank_amount") then
    if new."bank_amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('bank_amount: "%s" is not a number', new."bank_amount"::text) using errcode = '23514';
    end if;
    if new."bank_amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('bank_amount: %s is more than 99,99,99,999.99', trim_scale(new."bank_amount")::text) using errcode = '23514';
    end if;
    if new."bank_amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('bank_amount: %s is below 0', trim_scale(new."bank_amount")::text) using errcode = '23514';
    end if;
    if new."bank_amount" <> round(new."bank_amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('bank_amount: %s has more than two decimals', trim_scale(new."bank_amount")::text) using errcode = '23514';
    end if;
  end if;
  if new."payment_date" is not null and (not stored or new."payment_date" is distinct from was."payment_date") then
    if not kolvane_private.is_stamp(new."payment_date") then
      raise exception 'row of "%" refused: %', tg_table_name, format('payment_date: "%s" is not a stamp', left(new."payment_date", 40)) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."fee_transactions";
create trigger check_row before insert or update on public."fee_transactions"
  for each row execute function kolvane_private."check_fee_transactions"();
drop trigger if exists keep_merged on public."fee_transactions";
drop function if exists kolvane_private."keep_fee_transactions"();
alter table public."fee_transactions" enable row level security;
revoke all on public."fee_transactions" from anon, authenticated;
grant select, insert, update on public."fee_transactions" to authenticated;
drop policy if exists "fee_transactions: own school reads" on public."fee_transactions";
create policy "fee_transactions: own school reads" on public."fee_transactions" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_transactions: own school adds" on public."fee_transactions";
create policy "fee_transactions: own school adds" on public."fee_transactions" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_transactions: own school changes" on public."fee_transactions";
create policy "fee_transactions: own school changes" on public."fee_transactions" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- fee_invoices
create table if not exists public."fee_invoices" (
  "id" text,
  "school_id" text not null,
  "student_id" text not null,
  "student_grade" text,
  "student_section" text,
  "category_id" text not null,
  "fee_name" text not null,
  "billing_month" text not null,
  "amount_due" numeric not null,
  "scholarship_amount" numeric default 0.0,
  "remaining_balance" numeric not null,
  "status" text default 'Unpaid',
  "raised_at" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("category_id") references public."fee_categories" ("id"),
  foreign key ("student_id") references public."students" ("id")
);
alter table public."fee_invoices"
  add column if not exists "school_id" text,
  add column if not exists "student_id" text,
  add column if not exists "student_grade" text,
  add column if not exists "student_section" text,
  add column if not exists "category_id" text,
  add column if not exists "fee_name" text,
  add column if not exists "billing_month" text,
  add column if not exists "amount_due" numeric,
  add column if not exists "scholarship_amount" numeric default 0.0,
  add column if not exists "remaining_balance" numeric,
  add column if not exists "status" text default 'Unpaid',
  add column if not exists "raised_at" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('amount_due', 'numeric'), ('scholarship_amount', 'numeric'), ('remaining_balance', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."fee_invoices"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."fee_invoices"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."fee_invoices_school_arrival";
create index if not exists "fee_invoices_school_arrival_key" on public."fee_invoices" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."fee_invoices";
create trigger stamp_arrival before insert or update on public."fee_invoices"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_fee_invoices"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."fee_invoices"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."fee_invoices" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."fee_invoices";
create trigger check_row before insert or update on public."fee_invoices"
  for each row execute function kolvane_private."check_fee_invoices"();
drop trigger if exists keep_merged on public."fee_invoices";
drop function if exists kolvane_private."keep_fee_invoices"();
create or replace function kolvane_private."keep_set_once_fee_invoices"() returns trigger
language plpgsql set search_path = ''
as $$
begin
  if auth.uid() is not null then
    new."raised_at" := coalesce(old."raised_at", new."raised_at");
  end if;
  return new;
end
$$;
drop trigger if exists keep_set_once on public."fee_invoices";
create trigger keep_set_once before update on public."fee_invoices"
  for each row execute function kolvane_private."keep_set_once_fee_invoices"();
alter table public."fee_invoices" enable row level security;
revoke all on public."fee_invoices" from anon, authenticated;
grant select, insert, update on public."fee_invoices" to authenticated;
drop policy if exists "fee_invoices: own school reads" on public."fee_invoices";
create policy "fee_invoices: own school reads" on public."fee_invoices" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_invoices: own school adds" on public."fee_invoices";
create policy "fee_invoices: own school adds" on public."fee_invoices" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_invoices: own school changes" on public."fee_invoices";
create policy "fee_invoices: own school changes" on public."fee_invoices" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- fee_payment_allocations
create table if not exists public."fee_payment_allocations" (
  "id" text,
  "school_id" text not null,
  "transaction_id" text,
  "invoice_id" text not null,
  "student_id" text not null,
  "discount_amount" numeric default 0,
  "paid_amount" numeric default 0,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("invoice_id") references public."fee_invoices" ("id")
);
alter table public."fee_payment_allocations"
  add column if not exists "school_id" text,
  add column if not exists "transaction_id" text,
  add column if not exists "invoice_id" text,
  add column if not exists "student_id" text,
  add column if not exists "discount_amount" numeric default 0,
  add column if not exists "paid_amount" numeric default 0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('discount_amount', 'numeric'), ('paid_amount', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."fee_payment_allocations"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."fee_payment_allocations"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."fee_payment_allocations_school_arrival";
create index if not exists "fee_payment_allocations_school_arrival_key" on public."fee_payment_allocations" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."fee_payment_allocations";
create trigger stamp_arrival before insert or update on public."fee_payment_allocations"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_fee_payment_allocations"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."fee_payment_allocations"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."fee_payment_allocations" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."fee_payment_allocations";
create trigger check_row before insert or update on public."fee_payment_allocations"
  for each row execute function kolvane_private."check_fee_payment_allocations"();
drop trigger if exists keep_merged on public."fee_payment_allocations";
drop function if exists kolvane_private."keep_fee_payment_allocations"();
alter table public."fee_payment_allocations" enable row level security;
revoke all on public."fee_payment_allocations" from anon, authenticated;
grant select, insert, update on public."fee_payment_allocations" to authenticated;
drop policy if exists "fee_payment_allocations: own school reads" on public."fee_payment_allocations";
create policy "fee_payment_allocations: own school reads" on public."fee_payment_allocations" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_payment_allocations: own school adds" on public."fee_payment_allocations";
create policy "fee_payment_allocations: own school adds" on public."fee_payment_allocations" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "fee_payment_allocations: own school changes" on public."fee_payment_allocations";
create policy "fee_payment_allocations: own school changes" on public."fee_payment_allocations" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- scholarships
create table if not exists public."scholarships" (
  "id" text,
  "school_id" text not null,
  "student_id" text not null,
  "name" text,
  "discount_type" text,
  "discount_value" numeric,
  "base_fee_at_time" numeric default 0.0,
  "effective_date" text,
  "is_active" boolean default true,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("student_id") references public."students" ("id")
);
alter table public."scholarships"
  add column if not exists "school_id" text,
  add column if not exists "student_id" text,
  add column if not exists "name" text,
  add column if not exists "discount_type" text,
  add column if not exists "discount_value" numeric,
  add column if not exists "base_fee_at_time" numeric default 0.0,
  add column if not exists "effective_date" text,
  add column if not exists "is_active" boolean default true,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('discount_value', 'numeric'), ('base_fee_at_time', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."scholarships"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."scholarships"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."scholarships_school_arrival";
create index if not exists "scholarships_school_arrival_key" on public."scholarships" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."scholarships";
create trigger stamp_arrival before insert or update on public."scholarships"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_scholarships"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."scholarships"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."scholarships" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."discount_value" is not null and (not stored or new."discount_value" is distinct from was."discount_value") then
    if new."discount_value" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_value: "%s" is not a number', new."discount_value"::text) using errcode = '23514';
    end if;
    if new."discount_value" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_value: %s is more than 99,99,99,999.99', trim_scale(new."discount_value")::text) using errcode = '23514';
    end if;
    if new."discount_value" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_value: %s is below 0', trim_scale(new."discount_value")::text) using errcode = '23514';
    end if;
    if new."discount_value" <> round(new."discount_value", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('discount_value: %s has more than two decimals', trim_scale(new."discount_value")::text) using errcode = '23514';
    end if;
  end if;
  if new."base_fee_at_time" is not null and (not stored or new."base_fee_at_time" is distinct from was."base_fee_at_time") then
    if new."base_fee_at_time" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('base_fee_at_time: "%s" is not a number', new."base_fee_at_time"::text) using errcode = '23514';
    end if;
    if new."base_fee_at_time" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('base_fee_at_time: %s is more than 99,99,99,999.99', trim_scale(new."base_fee_at_time")::text) using errcode = '23514';
    end if;
    if new."base_fee_at_time" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('base_fee_at_time: %s is below 0', trim_scale(new."base_fee_at_time")::text) using errcode = '23514';
    end if;
    if new."base_fee_at_time" <> round(new."base_fee_at_time", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('base_fee_at_time: %s has more than two decimals', trim_scale(new."base_fee_at_time")::text) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."scholarships";
create trigger check_row before insert or update on public."scholarships"
  for each row execute function kolvane_private."check_scholarships"();
drop trigger if exists keep_merged on public."scholarships";
drop function if exists kolvane_private."keep_scholarships"();
alter table public."scholarships" enable row level security;
revoke all on public."scholarships" from anon, authenticated;
grant select, insert, update on public."scholarships" to authenticated;
drop policy if exists "scholarships: own school reads" on public."scholarships";
create policy "scholarships: own school reads" on public."scholarships" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "scholarships: own school adds" on public."scholarships";
create policy "scholarships: own school adds" on public."scholarships" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "scholarships: own school changes" on public."scholarships";
create policy "scholarships: own school changes" on public."scholarships" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- student_credits
create table if not exists public."student_credits" (
  "id" text,
  "school_id" text not null,
  "student_id" text not null,
  "balance" numeric default 0.0,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  unique nulls not distinct ("school_id", "student_id"),
  foreign key ("student_id") references public."students" ("id")
);
alter table public."student_credits"
  add column if not exists "school_id" text,
  add column if not exists "student_id" text,
  add column if not exists "balance" numeric default 0.0,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('balance', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."student_credits"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."student_credits"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
do $$
declare
  stale record;
begin
  if not exists (select 1 from pg_index i where i.indrelid = 'public."student_credits"'::regclass and i.indisunique
      and i.indnullsnotdistinct and (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'student_id']) then
    delete from public."student_credits" where ctid in (select ctid from (select ctid, row_number() over (
      partition by "school_id", "student_id" order by "arrived_at" desc) as n from public."student_credits") d where d.n > 1);
    for stale in select c.conname from pg_constraint c join pg_index i on i.indexrelid = c.conindid
        where c.conrelid = 'public."student_credits"'::regclass and c.contype = 'u' and ((select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['school_id', 'student_id']
           or (select array_agg(a.attname::text order by k.n) from unnest(i.indkey::int2[]) with ordinality k(attnum, n)
           join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum) = array['student_id']) loop
      execute format('alter table %s drop constraint %I', 'public."student_credits"', stale.conname);
    end loop;
    alter table public."student_credits" add unique nulls not distinct ("school_id", "student_id");
  end if;
end
$$;
drop index if exists public."student_credits_school_arrival";
create index if not exists "student_credits_school_arrival_key" on public."student_credits" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."student_credits";
create trigger stamp_arrival before insert or update on public."student_credits"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_student_credits"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."student_credits"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."student_credits" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."student_credits";
create trigger check_row before insert or update on public."student_credits"
  for each row execute function kolvane_private."check_student_credits"();
drop trigger if exists keep_merged on public."student_credits";
drop function if exists kolvane_private."keep_student_credits"();
create or replace function kolvane_private."move_student_credits"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  stored public."student_credits";
  other_id text;
begin
  select * into stored from public."student_credits" where "id" = new."id";
  if not found or (stored."school_id", stored."student_id") is not distinct from (new."school_id", new."student_id") then
    return new;
  end if;
  select "id" into other_id from public."student_credits" where ("school_id", "student_id") is not distinct from (new."school_id", new."student_id") and "id" <> new."id";
  if other_id is null then
    update public."student_credits" set ("school_id", "student_id", "balance", "updated_at", "is_deleted") = (new."school_id", new."student_id", new."balance", new."updated_at", new."is_deleted") where "id" = new."id";
  elsif auth.uid() is not null and false then
    update public."student_credits" set "id" = "id" where "id" = new."id";
  else
    update public."student_credits" set "is_deleted" = 1, "updated_at" = greatest("updated_at", new."updated_at") where "id" = new."id";
    update public."student_credits" set ("school_id", "student_id", "balance", "updated_at", "is_deleted") = (new."school_id", new."student_id", new."balance", new."updated_at", new."is_deleted") where "id" = other_id;
  end if;
  return null;
end
$$;
drop trigger if exists move_record on public."student_credits";
create trigger move_record before insert on public."student_credits"
  for each row execute function kolvane_private."move_student_credits"();
alter table public."student_credits" enable row level security;
revoke all on public."student_credits" from anon, authenticated;
grant select, insert, update on public."student_credits" to authenticated;
drop policy if exists "student_credits: own school reads" on public."student_credits";
create policy "student_credits: own school reads" on public."student_credits" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "student_credits: own school adds" on public."student_credits";
create policy "student_credits: own school adds" on public."student_credits" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "student_credits: own school changes" on public."student_credits";
create policy "student_credits: own school changes" on public."student_credits" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- student_credit_logs
create table if not exists public."student_credit_logs" (
  "id" text,
  "school_id" text not null,
  "student_id" text not null,
  "student_grade" text,
  "student_section" text,
  "transaction_id" text,
  "type" text not null,
  "amount" numeric not null,
  "previous_balance" numeric,
  "new_balance" numeric,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("student_id") references public."students" ("id")
);
alter table public."student_credit_logs"
  add column if not exists "school_id" text,
  add column if not exists "student_id" text,
  add column if not exists "student_grade" text,
  add column if not exists "student_section" text,
  add column if not exists "transaction_id" text,
  add column if not exists "type" text,
  add column if not exists "amount" numeric,
  add column if not exists "previous_balance" numeric,
  add column if not exists "new_balance" numeric,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('amount', 'numeric'), ('previous_balance', 'numeric'), ('new_balance', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."student_credit_logs"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."student_credit_logs"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."student_credit_logs_school_arrival";
create index if not exists "student_credit_logs_school_arrival_key" on public."student_credit_logs" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."student_credit_logs";
create trigger stamp_arrival before insert or update on public."student_credit_logs"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_student_credit_logs"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."student_credit_logs"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."student_credit_logs" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."student_credit_logs";
create trigger check_row before insert or update on public."student_credit_logs"
  for each row execute function kolvane_private."check_student_credit_logs"();
drop trigger if exists keep_merged on public."student_credit_logs";
drop function if exists kolvane_private."keep_student_credit_logs"();
alter table public."student_credit_logs" enable row level security;
revoke all on public."student_credit_logs" from anon, authenticated;
grant select, insert, update on public."student_credit_logs" to authenticated;
drop policy if exists "student_credit_logs: own school reads" on public."student_credit_logs";
create policy "student_credit_logs: own school reads" on public."student_credit_logs" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "student_credit_logs: own school adds" on public."student_credit_logs";
create policy "student_credit_logs: own school adds" on public."student_credit_logs" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "student_credit_logs: own school changes" on public."student_credit_logs";
create policy "student_credit_logs: own school changes" on public."student_credit_logs" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- expense_categories
create table if not exists public."expense_categories" (
  "id" text,
  "school_id" text not null,
  "name" text not null,
  "description" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."expense_categories"
  add column if not exists "school_id" text,
  add column if not exists "name" text,
  add column if not exists "description" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."expense_categories_school_arrival";
create index if not exists "expense_categories_school_arrival_key" on public."expense_categories" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."expense_categories";
create trigger stamp_arrival before insert or update on public."expense_categories"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_expense_categories"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."expense_categories"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."expense_categories" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."name" is not null and (not stored or new."name" is distinct from was."name") then
    if char_length(new."name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."description" is not null and (not stored or new."description" is distinct from was."description") then
    if char_length(new."description") > 2000 then
      raise exception 'row of "%" refused: %', tg_table_name, format('description: longer than 2000 characters') using errcode = '23514';
    end if;
    if new."description" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('description: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."expense_categories";
create trigger check_row before insert or update on public."expense_categories"
  for each row execute function kolvane_private."check_expense_categories"();
drop trigger if exists keep_merged on public."expense_categories";
drop function if exists kolvane_private."keep_expense_categories"();
alter table public."expense_categories" enable row level security;
revoke all on public."expense_categories" from anon, authenticated;
grant select, insert, update on public."expense_categories" to authenticated;
drop policy if exists "expense_categories: own school reads" on public."expense_categories";
create policy "expense_categories: own school reads" on public."expense_categories" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "expense_categories: own school adds" on public."expense_categories";
create policy "expense_categories: own school adds" on public."expense_categories" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "expense_categories: own school changes" on public."expense_categories";
create policy "expense_categories: own school changes" on public."expense_categories" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- expenses
create table if not exists public."expenses" (
  "id" text,
  "category_id" text not null,
  "school_id" text not null,
  "amount" numeric not null,
  "payment_method" text,
  "expense_date" text not null,
  "paid_to" text,
  "reference_no" text,
  "status" text default 'Active',
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "period_from" text,
  "period_to" text,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("category_id") references public."expense_categories" ("id")
);
alter table public."expenses"
  add column if not exists "category_id" text,
  add column if not exists "school_id" text,
  add column if not exists "amount" numeric,
  add column if not exists "payment_method" text,
  add column if not exists "expense_date" text,
  add column if not exists "paid_to" text,
  add column if not exists "reference_no" text,
  add column if not exists "status" text default 'Active',
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "period_from" text,
  add column if not exists "period_to" text,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('amount', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."expenses"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."expenses"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."expenses_school_arrival";
create index if not exists "expenses_school_arrival_key" on public."expenses" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."expenses";
create trigger stamp_arrival before insert or update on public."expenses"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_expenses"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."expenses"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."expenses" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."paid_to" is not null and (not stored or new."paid_to" is distinct from was."paid_to") then
    if char_length(new."paid_to") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('paid_to: longer than 200 characters') using errcode = '23514';
    end if;
    if new."paid_to" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('paid_to: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."reference_no" is not null and (not stored or new."reference_no" is distinct from was."reference_no") then
    if char_length(new."reference_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('reference_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."reference_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('reference_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."amount" is not null and (not stored or new."amount" is distinct from was."amount") then
    if new."amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: "%s" is not a number', new."amount"::text) using errcode = '23514';
    end if;
    if new."amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s is more than 99,99,99,999.99', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s is below 0', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" <> round(new."amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s has more than two decimals', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" = 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: an amount of 0 is not a payment') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."expenses";
create trigger check_row before insert or update on public."expenses"
  for each row execute function kolvane_private."check_expenses"();
drop trigger if exists keep_merged on public."expenses";
drop function if exists kolvane_private."keep_expenses"();
alter table public."expenses" enable row level security;
revoke all on public."expenses" from anon, authenticated;
grant select, insert, update on public."expenses" to authenticated;
drop policy if exists "expenses: own school reads" on public."expenses";
create policy "expenses: own school reads" on public."expenses" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "expenses: own school adds" on public."expenses";
create policy "expenses: own school adds" on public."expenses" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "expenses: own school changes" on public."expenses";
create policy "expenses: own school changes" on public."expenses" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- assets
create table if not exists public."assets" (
  "id" text,
  "school_id" text not null,
  "name" text not null,
  "category" text not null,
  "quantity" bigint default 1,
  "purchase_price" numeric not null,
  "purchase_date" text not null,
  "plate_number" text,
  "location" text,
  "condition" text not null,
  "vendor" text,
  "expense_id" text,
  "status" text default 'Active',
  "sale_price" numeric,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("expense_id") references public."expenses" ("id") on delete set null
);
alter table public."assets"
  add column if not exists "school_id" text,
  add column if not exists "name" text,
  add column if not exists "category" text,
  add column if not exists "quantity" bigint default 1,
  add column if not exists "purchase_price" numeric,
  add column if not exists "purchase_date" text,
  add column if not exists "plate_number" text,
  add column if not exists "location" text,
  add column if not exists "condition" text,
  add column if not exists "vendor" text,
  add column if not exists "expense_id" text,
  add column if not exists "status" text default 'Active',
  add column if not exists "sale_price" numeric,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('purchase_price', 'numeric'), ('sale_price', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."assets"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."assets"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."assets_school_arrival";
create index if not exists "assets_school_arrival_key" on public."assets" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."assets";
create trigger stamp_arrival before insert or update on public."assets"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_assets"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."assets"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."assets" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."name" is not null and (not stored or new."name" is distinct from was."name") then
    if char_length(new."name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."category" is not null and (not stored or new."category" is distinct from was."category") then
    if char_length(new."category") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('category: longer than 200 characters') using errcode = '23514';
    end if;
    if new."category" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('category: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."location" is not null and (not stored or new."location" is distinct from was."location") then
    if char_length(new."location") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('location: longer than 200 characters') using errcode = '23514';
    end if;
    if new."location" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('location: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."vendor" is not null and (not stored or new."vendor" is distinct from was."vendor") then
    if char_length(new."vendor") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('vendor: longer than 200 characters') using errcode = '23514';
    end if;
    if new."vendor" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('vendor: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."plate_number" is not null and (not stored or new."plate_number" is distinct from was."plate_number") then
    if char_length(new."plate_number") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('plate_number: longer than 200 characters') using errcode = '23514';
    end if;
    if new."plate_number" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('plate_number: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."purchase_price" is not null and (not stored or new."purchase_price" is distinct from was."purchase_price") then
    if new."purchase_price" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('purchase_price: "%s" is not a number', new."purchase_price"::text) using errcode = '23514';
    end if;
    if new."purchase_price" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('purchase_price: %s is more than 99,99,99,999.99', trim_scale(new."purchase_price")::text) using errcode = '23514';
    end if;
    if new."purchase_price" < -999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('purchase_price: %s is below -99,99,99,999.99', trim_scale(new."purchase_price")::text) using errcode = '23514';
    end if;
    if new."purchase_price" <> round(new."purchase_price", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('purchase_price: %s has more than two decimals', trim_scale(new."purchase_price")::text) using errcode = '23514';
    end if;
  end if;
  if new."sale_price" is not null and (not stored or new."sale_price" is distinct from was."sale_price") then
    if new."sale_price" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('sale_price: "%s" is not a number', new."sale_price"::text) using errcode = '23514';
    end if;
    if new."sale_price" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('sale_price: %s is more than 99,99,99,999.99', trim_scale(new."sale_price")::text) using errcode = '23514';
    end if;
    if new."sale_price" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('sale_price: %s is below 0', trim_scale(new."sale_price")::text) using errcode = '23514';
    end if;
    if new."sale_price" <> round(new."sale_price", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('sale_price: %s has more than two decimals', trim_scale(new."sale_price")::text) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."assets";
create trigger check_row before insert or update on public."assets"
  for each row execute function kolvane_private."check_assets"();
drop trigger if exists keep_merged on public."assets";
drop function if exists kolvane_private."keep_assets"();
alter table public."assets" enable row level security;
revoke all on public."assets" from anon, authenticated;
grant select, insert, update on public."assets" to authenticated;
drop policy if exists "assets: own school reads" on public."assets";
create policy "assets: own school reads" on public."assets" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "assets: own school adds" on public."assets";
create policy "assets: own school adds" on public."assets" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "assets: own school changes" on public."assets";
create policy "assets: own school changes" on public."assets" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- other_income
create table if not exists public."other_income" (
  "id" text,
  "school_id" text not null,
  "category" text not null,
  "amount" numeric not null,
  "income_date" text not null,
  "received_from" text,
  "payment_method" text,
  "reference_no" text,
  "asset_id" text,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("asset_id") references public."assets" ("id") on delete set null
);
alter table public."other_income"
  add column if not exists "school_id" text,
  add column if not exists "category" text,
  add column if not exists "amount" numeric,
  add column if not exists "income_date" text,
  add column if not exists "received_from" text,
  add column if not exists "payment_method" text,
  add column if not exists "reference_no" text,
  add column if not exists "asset_id" text,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('amount', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."other_income"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."other_income"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."other_income_school_arrival";
create index if not exists "other_income_school_arrival_key" on public."other_income" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."other_income";
create trigger stamp_arrival before insert or update on public."other_income"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_other_income"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."other_income"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."other_income" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."category" is not null and (not stored or new."category" is distinct from was."category") then
    if char_length(new."category") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('category: longer than 200 characters') using errcode = '23514';
    end if;
    if new."category" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('category: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."received_from" is not null and (not stored or new."received_from" is distinct from was."received_from") then
    if char_length(new."received_from") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('received_from: longer than 200 characters') using errcode = '23514';
    end if;
    if new."received_from" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('received_from: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."reference_no" is not null and (not stored or new."reference_no" is distinct from was."reference_no") then
    if char_length(new."reference_no") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('reference_no: longer than 200 characters') using errcode = '23514';
    end if;
    if new."reference_no" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('reference_no: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."remarks" is not null and (not stored or new."remarks" is distinct from was."remarks") then
    if char_length(new."remarks") > 2000 then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: longer than 2000 characters') using errcode = '23514';
    end if;
    if new."remarks" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."amount" is not null and (not stored or new."amount" is distinct from was."amount") then
    if new."amount" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: "%s" is not a number', new."amount"::text) using errcode = '23514';
    end if;
    if new."amount" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s is more than 99,99,99,999.99', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s is below 0', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" <> round(new."amount", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: %s has more than two decimals', trim_scale(new."amount")::text) using errcode = '23514';
    end if;
    if new."amount" = 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('amount: an amount of 0 is not a payment') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."other_income";
create trigger check_row before insert or update on public."other_income"
  for each row execute function kolvane_private."check_other_income"();
drop trigger if exists keep_merged on public."other_income";
drop function if exists kolvane_private."keep_other_income"();
alter table public."other_income" enable row level security;
revoke all on public."other_income" from anon, authenticated;
grant select, insert, update on public."other_income" to authenticated;
drop policy if exists "other_income: own school reads" on public."other_income";
create policy "other_income: own school reads" on public."other_income" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "other_income: own school adds" on public."other_income";
create policy "other_income: own school adds" on public."other_income" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "other_income: own school changes" on public."other_income";
create policy "other_income: own school changes" on public."other_income" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- transport_vehicles
create table if not exists public."transport_vehicles" (
  "id" text,
  "school_id" text not null,
  "asset_id" text,
  "vehicle_name" text not null,
  "vehicle_type" text,
  "plate_number" text,
  "driver_name" text,
  "driver_phone" text,
  "status" text default 'Active',
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("asset_id") references public."assets" ("id") on delete set null
);
alter table public."transport_vehicles"
  add column if not exists "school_id" text,
  add column if not exists "asset_id" text,
  add column if not exists "vehicle_name" text,
  add column if not exists "vehicle_type" text,
  add column if not exists "plate_number" text,
  add column if not exists "driver_name" text,
  add column if not exists "driver_phone" text,
  add column if not exists "status" text default 'Active',
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."transport_vehicles_school_arrival";
create index if not exists "transport_vehicles_school_arrival_key" on public."transport_vehicles" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."transport_vehicles";
create trigger stamp_arrival before insert or update on public."transport_vehicles"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_transport_vehicles"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."transport_vehicles"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."transport_vehicles" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."vehicle_name" is not null and (not stored or new."vehicle_name" is distinct from was."vehicle_name") then
    if char_length(new."vehicle_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('vehicle_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."vehicle_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('vehicle_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."vehicle_type" is not null and (not stored or new."vehicle_type" is distinct from was."vehicle_type") then
    if char_length(new."vehicle_type") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('vehicle_type: longer than 200 characters') using errcode = '23514';
    end if;
    if new."vehicle_type" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('vehicle_type: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."plate_number" is not null and (not stored or new."plate_number" is distinct from was."plate_number") then
    if char_length(new."plate_number") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('plate_number: longer than 200 characters') using errcode = '23514';
    end if;
    if new."plate_number" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('plate_number: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."driver_name" is not null and (not stored or new."driver_name" is distinct from was."driver_name") then
    if char_length(new."driver_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('driver_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."driver_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('driver_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."driver_phone" is not null and (not stored or new."driver_phone" is distinct from was."driver_phone") then
    if char_length(new."driver_phone") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('driver_phone: longer than 200 characters') using errcode = '23514';
    end if;
    if new."driver_phone" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('driver_phone: holds a control character') using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."transport_vehicles";
create trigger check_row before insert or update on public."transport_vehicles"
  for each row execute function kolvane_private."check_transport_vehicles"();
drop trigger if exists keep_merged on public."transport_vehicles";
drop function if exists kolvane_private."keep_transport_vehicles"();
alter table public."transport_vehicles" enable row level security;
revoke all on public."transport_vehicles" from anon, authenticated;
grant select, insert, update on public."transport_vehicles" to authenticated;
drop policy if exists "transport_vehicles: own school reads" on public."transport_vehicles";
create policy "transport_vehicles: own school reads" on public."transport_vehicles" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "transport_vehicles: own school adds" on public."transport_vehicles";
create policy "transport_vehicles: own school adds" on public."transport_vehicles" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "transport_vehicles: own school changes" on public."transport_vehicles";
create policy "transport_vehicles: own school changes" on public."transport_vehicles" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- transport_stops
create table if not exists public."transport_stops" (
  "id" text,
  "school_id" text not null,
  "vehicle_id" text not null,
  "stop_name" text not null,
  "monthly_fee" numeric default 0,
  "arrival_time" text,
  "remarks" text,
  "updated_at" timestamptz,
  "is_deleted" bigint default 0,
  "arrived_at" timestamptz not null default now(),
  primary key ("id"),
  foreign key ("vehicle_id") references public."transport_vehicles" ("id") on delete cascade
);
alter table public."transport_stops"
  add column if not exists "school_id" text,
  add column if not exists "vehicle_id" text,
  add column if not exists "stop_name" text,
  add column if not exists "monthly_fee" numeric default 0,
  add column if not exists "arrival_time" text,
  add column if not exists "remarks" text,
  add column if not exists "updated_at" timestamptz,
  add column if not exists "is_deleted" bigint default 0,
  add column if not exists "arrived_at" timestamptz not null default now();
do $$
declare
  c record;
begin
  perform set_config('extra_float_digits', '1', true);
  for c in select w.col, w.want from (values ('monthly_fee', 'numeric')) w(col, want)
      join pg_attribute a on a.attrelid = 'public."transport_stops"'::regclass and a.attname = w.col and a.attnum > 0
        and not a.attisdropped
      where format_type(a.atttypid, a.atttypmod) <> w.want loop
    execute format('alter table %s alter column %I type %s using %I::text::%s', 'public."transport_stops"', c.col, c.want, c.col, c.want);
  end loop;
end
$$;
drop index if exists public."transport_stops_school_arrival";
create index if not exists "transport_stops_school_arrival_key" on public."transport_stops" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."transport_stops";
create trigger stamp_arrival before insert or update on public."transport_stops"
  for each row execute function kolvane_private.stamp_arrival();
create or replace function kolvane_private."check_transport_stops"() returns trigger
language plpgsql set search_path = ''
as $$
declare
  fm numeric;
  pm numeric;
  mk numeric;
  mt text;
  was public."transport_stops"%rowtype;
  stored boolean;
begin
  if tg_op = 'UPDATE' then
    was := old;
    stored := true;
  else
    select * into was from public."transport_stops" s where s."id" = new."id";
    stored := found;
  end if;
  if new."updated_at" is not null and (not stored or new."updated_at" is distinct from was."updated_at") and not isfinite(new."updated_at") then
    raise exception 'row of "%" refused: %', tg_table_name, format('updated_at: "%s" is not a stamp', new."updated_at"::text) using errcode = '23514';
  end if;
  if new."stop_name" is not null and (not stored or new."stop_name" is distinct from was."stop_name") then
    if char_length(new."stop_name") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('stop_name: longer than 200 characters') using errcode = '23514';
    end if;
    if new."stop_name" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('stop_name: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."arrival_time" is not null and (not stored or new."arrival_time" is distinct from was."arrival_time") then
    if char_length(new."arrival_time") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('arrival_time: longer than 200 characters') using errcode = '23514';
    end if;
    if new."arrival_time" ~ '[\x01-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('arrival_time: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."remarks" is not null and (not stored or new."remarks" is distinct from was."remarks") then
    if char_length(new."remarks") > 200 then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: longer than 200 characters') using errcode = '23514';
    end if;
    if new."remarks" ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]' then
      raise exception 'row of "%" refused: %', tg_table_name, format('remarks: holds a control character') using errcode = '23514';
    end if;
  end if;
  if new."monthly_fee" is not null and (not stored or new."monthly_fee" is distinct from was."monthly_fee") then
    if new."monthly_fee" in ('NaN', 'Infinity', '-Infinity') then
      raise exception 'row of "%" refused: %', tg_table_name, format('monthly_fee: "%s" is not a number', new."monthly_fee"::text) using errcode = '23514';
    end if;
    if new."monthly_fee" > 999999999.99 then
      raise exception 'row of "%" refused: %', tg_table_name, format('monthly_fee: %s is more than 99,99,99,999.99', trim_scale(new."monthly_fee")::text) using errcode = '23514';
    end if;
    if new."monthly_fee" < 0 then
      raise exception 'row of "%" refused: %', tg_table_name, format('monthly_fee: %s is below 0', trim_scale(new."monthly_fee")::text) using errcode = '23514';
    end if;
    if new."monthly_fee" <> round(new."monthly_fee", 2) then
      raise exception 'row of "%" refused: %', tg_table_name, format('monthly_fee: %s has more than two decimals', trim_scale(new."monthly_fee")::text) using errcode = '23514';
    end if;
  end if;
  return new;
end
$$;
drop trigger if exists check_row on public."transport_stops";
create trigger check_row before insert or update on public."transport_stops"
  for each row execute function kolvane_private."check_transport_stops"();
drop trigger if exists keep_merged on public."transport_stops";
drop function if exists kolvane_private."keep_transport_stops"();
alter table public."transport_stops" enable row level security;
revoke all on public."transport_stops" from anon, authenticated;
grant select, insert, update on public."transport_stops" to authenticated;
drop policy if exists "transport_stops: own school reads" on public."transport_stops";
create policy "transport_stops: own school reads" on public."transport_stops" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "transport_stops: own school adds" on public."transport_stops";
create policy "transport_stops: own school adds" on public."transport_stops" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "transport_stops: own school changes" on public."transport_stops";
create policy "transport_stops: own school changes" on public."transport_stops" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

-- audit_logs
create table if not exists public."audit_logs" (
  "id" text,
  "school_id" text not null,
  "user_id" text,
  "user_name" text,
  "user_role" text,
  "table_name" text not null,
  "record_id" text not null,
  "action" text not null,
  "details" text,
  "timestamp" text not null,
  "arrived_at" timestamptz not null default now(),
  primary key ("id")
);
alter table public."audit_logs"
  add column if not exists "school_id" text,
  add column if not exists "user_id" text,
  add column if not exists "user_name" text,
  add column if not exists "user_role" text,
  add column if not exists "table_name" text,
  add column if not exists "record_id" text,
  add column if not exists "action" text,
  add column if not exists "details" text,
  add column if not exists "timestamp" text,
  add column if not exists "arrived_at" timestamptz not null default now();
drop index if exists public."audit_logs_school_arrival";
create index if not exists "audit_logs_school_arrival_key" on public."audit_logs" ("school_id", "arrived_at", "id");
drop trigger if exists stamp_arrival on public."audit_logs";
create trigger stamp_arrival before insert or update on public."audit_logs"
  for each row execute function kolvane_private.stamp_arrival();
drop trigger if exists check_row on public."audit_logs";
drop function if exists kolvane_private."check_audit_logs"();
drop trigger if exists keep_merged on public."audit_logs";
drop function if exists kolvane_private."keep_audit_logs"();
alter table public."audit_logs" enable row level security;
revoke all on public."audit_logs" from anon, authenticated;
grant select, insert, update on public."audit_logs" to authenticated;
drop policy if exists "audit_logs: own school reads" on public."audit_logs";
create policy "audit_logs: own school reads" on public."audit_logs" for select to authenticated
  using ("school_id" = kolvane_private.current_school());
drop policy if exists "audit_logs: own school adds" on public."audit_logs";
create policy "audit_logs: own school adds" on public."audit_logs" for insert to authenticated
  with check ("school_id" = kolvane_private.current_school());
drop policy if exists "audit_logs: own school changes" on public."audit_logs";
create policy "audit_logs: own school changes" on public."audit_logs" for update to authenticated
  using ("school_id" = kolvane_private.current_school())
  with check ("school_id" = kolvane_private.current_school());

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
    if t is null or not (t = any (array['schools', 'document_settings', 'feature_overrides', 'profiles', 'parents', 'staff', 'students', 'student_attendance', 'staff_attendance', 'subjects', 'class_subjects', 'exam_types', 'exams', 'exam_results_final', 'exam_schedules', 'grading_systems', 'marks_entry', 'result_promotion_settings', 'fee_categories', 'fee_transactions', 'fee_invoices', 'fee_payment_allocations', 'scholarships', 'student_credits', 'student_credit_logs', 'expense_categories', 'expenses', 'assets', 'other_income', 'transport_vehicles', 'transport_stops', 'audit_logs'])) then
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
     where jsonb_typeof(r.value) = 'string' and t || '.' || r.key = any (array['staff.basic_salary', 'fee_categories.amount', 'fee_transactions.total_amount', 'fee_transactions.discount_amount', 'fee_transactions.advance_amount', 'fee_transactions.paid_amount', 'fee_transactions.cash_amount', 'fee_transactions.bank_amount', 'scholarships.discount_value', 'scholarships.base_fee_at_time', 'expenses.amount', 'assets.sale_price', 'other_income.amount', 'transport_stops.monthly_fee']::text[])
       and r.value #>> '{}' ~ '^[ \t\n\v\f\r]*-(0+\.?0*|\.0+)[ \t\n\v\f\r]*$'
     limit 1;
    if missing is not null then
      raise exception 'row of "%" refused: %: -0 %', t, missing, 'is below 0' using errcode = '23514';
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
      raise exception 'row of "%" refused: %: "%" %', t, missing, left(kind, 40), 'is not a stamp' using errcode = '23514';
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
