/*
 * Keeps rows held back from their own tables in one local list, each as JSON with its reason and,
 * if it waits for another row, that parent's table, columns and values. Parents tells which parent
 * a row lacks, Store::keep() writes the row down with the parent's stamp of that moment, and
 * ready() hands back rows whose parent has since arrived or changed. list() and describe() word
 * the entries for a reader. Prepared statements are reused throughout, so each is reset before it
 * is bound and again after it is read.
 */
#include "core/sync/SetAsideRows.h"

#include <map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace SetAsideRows {
namespace {

// Most SQL below spells this table name out instead of using the constant, so a new name has to be
// changed in both.
const QString kList = u"sync_set_aside"_s;
const QString kStudents = u"students"_s;
QString json(const QVariantMap &row)
{
    // The row is kept as a JSON object so that SQL can look inside it: the payment index and the
    // shares lookup read transaction_id from this text.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact));
}

QVariantMap fromJson(const QString &text)
{
    // Text that is not a JSON object gives an empty map, not an error.
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

QString whereColumns(const QStringList &columns, const QString &prefix = {})
{
    // Columns exam_id and subject_id give two "= ?" tests joined by AND. The placeholders follow
    // the order of the list, so the values must be bound in that same order.
    QStringList parts;
    for (const QString &column : columns)
        parts << prefix + SqlUpsert::quoted(column) + u" = ?"_s;
    return parts.join(u" AND "_s);
}

QString joined(const QVariantMap &row, std::initializer_list<const char16_t *> columns, const QString &separator = u" "_s)
{
    QStringList parts;
    for (const char16_t *column : columns) {
        // Empty values are left out before joining, so a missing last name leaves no stray
        // separator.
        const QString value = row.value(QString::fromUtf16(column)).toString().trimmed();
        if (!value.isEmpty())
            parts << value;
    }
    return parts.join(separator);
}

} // namespace

QString shown(QStringView text, qsizetype limit)
{
    // Builds a one-line form of the text: runs of white space become one space, control characters
    // become visible escapes, and a text over the limit is cut and ends in an ellipsis. With limit
    // 5, "abcdefg" is read as far as "abcdef", cut to four characters and returned as "abcd…",
    // five in all.
    QString out;
    // Where each escape starts: a cut never splits one.
    QList<qsizetype> escapes;
    bool gap = false;
    qsizetype at = 0;
    // One character past the limit tells that the text is cut.
    for (; at < text.size() && out.size() <= limit; ++at) {
        const QChar c = text[at];
        if (c.isSpace()) {
            // A space is only noted here and written before the next visible character, so leading
            // and trailing white space adds nothing.
            gap = !out.isEmpty();
            continue;
        }
        if (gap)
            out += u' ';
        gap = false;
        // Tabs and line breaks were taken as white space above. The control characters left have
        // codes of at most two hex digits, so each escape is exactly four characters long; the cut
        // below relies on that.
        if (c.category() == QChar::Other_Control) {
            escapes << out.size();
            out += u"\\x"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else {
            out += c;
        }
    }
    // White space left at the end must not make a text that fits look cut.
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (at == text.size() && out.size() <= limit)
        return out;
    // Cut where a reader's character ends (a conjunct, a surrogate pair).
    qsizetype end = std::min(out.size(), std::max<qsizetype>(limit - 1, 0));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, out);
    graphemes.setPosition(end);
    if (!graphemes.isAtBoundary())
        end = std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
    // With limit 5, "ab", the control character 1 and "cd" give "ab\x01" with an escape starting
    // at 2. The cut at 4 falls inside it and moves back to 2, which leaves "ab…".
    for (const qsizetype start : std::as_const(escapes)) {
        if (start < end && end < start + 4)
            end = start;
    }
    out.truncate(end);
    return out.trimmed() + QChar(0x2026);
}

bool exists(SqlConnection &c)
{
    // A table without columns is taken as absent, which lets readers ask about the list without
    // creating it.
    return !c.tableColumns(kList).isEmpty();
}

void ensure(SqlConnection &c)
{
    // Can be run again at any time: the table and indexes are made only if absent, and a column is
    // added only when the list lacks it. The primary key allows one entry for each row of each
    // table.
    c.execScript(u"CREATE TABLE IF NOT EXISTS sync_set_aside (table_name TEXT NOT NULL, row_id TEXT NOT NULL, "
                 "rule TEXT NOT NULL, row TEXT NOT NULL, arrived_at TEXT, PRIMARY KEY (table_name, row_id))"_s);
    // Lists made before rows waited for their parents lack where they wait:
    // the parent's table, the columns naming it and their values (a JSON
    // array), and the parent's stamp when it was here (none when not).
    const QStringList columns = c.tableColumns(kList);
    // The added columns are null in rows already listed. A null waits_table matches no parent, so
    // ready() passes those rows over until they are kept again with a parent.
    for (const QString &column : {u"waits_table"_s, u"waits_columns"_s, u"waits_key"_s, u"waits_seen"_s}) {
        if (!columns.contains(column))
            c.execScript(u"ALTER TABLE sync_set_aside ADD COLUMN "_s + column + u" TEXT"_s);
    }
    // Must follow the loop above, since an older list has no such columns until then. ready()
    // searches by this pair.
    c.execScript(u"CREATE INDEX IF NOT EXISTS idx_sync_set_aside_waits ON sync_set_aside (waits_table, waits_columns)"_s);
    // A payment looks for its shares set aside.
    c.execScript(u"CREATE INDEX IF NOT EXISTS idx_sync_set_aside_payment ON sync_set_aside (json_extract(row, '$.transaction_id')) "
                 "WHERE table_name = 'fee_payment_allocations'"_s);
}

// One link from a row to a parent. childColumns and parentColumns pair up by position, and the two
// statements are prepared at first use, then kept for the rows that follow.
struct Parents::Reference {
    QString parent;
    QStringList childColumns;
    QStringList parentColumns;
    enum class Kind {
        Key,        // the schema refuses the row without its parent
        Student,    // a student that the schema does not ask for
        Attendance, // the students an attendance record marks
        Shares,     // a payment's shares of its bills
    };
    Kind kind = Kind::Key;
    std::optional<SqlStatement> lookup;
    std::optional<SqlStatement> aside;
};

Parents::Parents(SqlConnection &c, const QString &table) : m_c(c)
{
    std::map<int, Reference> byId;
    // A key over several columns comes back as several records with one id. Ordering by seq keeps
    // its child and parent columns in step, and the map gathers them into one Reference.
    for (const QVariantMap &fk : c.query(u"SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?) ORDER BY id, seq"_s,
                                         {table})) {
        Reference &ref = byId[fk.value(u"id"_s).toInt()];
        ref.parent = fk.value(u"table"_s).toString();
        ref.childColumns << fk.value(u"from"_s).toString();
        const QVariant to = fk.value(u"to"_s);
        // SQLite reports no target column when the key simply names the parent table; such a key
        // is taken to point at id.
        ref.parentColumns << (to.isNull() ? u"id"_s : to.toString());
    }
    for (auto &[id, ref] : byId) {
        // Every row pulled is this school's: its school is always here.
        if (ref.parent != u"schools"_s)
            m_refs.push_back(std::make_unique<Reference>(std::move(ref)));
    }
    // Parents no key of the schema guards, which wait only for a row set
    // aside (a mark may name a student this office never held, as before):
    // a mark or a result is nothing without its student, a class's
    // attendance names its students, and a payment is shown only with its
    // shares of the bills.
    using Kind = Reference::Kind;
    const auto add = [this](const QString &parent, const QString &column, Kind kind) {
        m_refs.push_back(std::make_unique<Reference>(Reference{parent, {column}, {u"id"_s}, kind, {}, {}}));
    };
    QString asideTable;
    if (table == u"marks_entry"_s || table == u"exam_results_final"_s) {
        add(kStudents, u"student_id"_s, Kind::Student);
        asideTable = kStudents;
    } else if (table == u"student_attendance"_s) {
        add(kStudents, u"attendance_data"_s, Kind::Attendance);
        asideTable = kStudents;
    } else if (table == u"fee_transactions"_s) {
        add(u"fee_payment_allocations"_s, u"id"_s, Kind::Shares);
        asideTable = u"fee_payment_allocations"_s;
    }
    // Asked once, when the object is made. If no student or share is set aside at that point,
    // check() answers for these kinds without any query.
    if (!asideTable.isEmpty())
        m_asideOnes = exists(c) && c.scalar(u"SELECT 1 FROM sync_set_aside WHERE table_name = ? LIMIT 1"_s, {asideTable}).isValid();
}

Parents::~Parents() = default;

std::optional<Parent> Parents::missing(const QVariantMap &row, bool withSchemaKeys)
{
    // Stops at the first missing parent, schema keys before the others. A row that lacks two
    // parents is reported as waiting for one, and the second shows up when the row is checked
    // again. Without withSchemaKeys only the links the schema does not guard are looked at.
    for (const std::unique_ptr<Reference> &ref : m_refs) {
        if (ref->kind == Reference::Kind::Key && !withSchemaKeys)
            continue;
        if (std::optional<Parent> parent = check(*ref, row))
            return parent;
    }
    return std::nullopt;
}

std::optional<Parent> Parents::check(Reference &ref, const QVariantMap &row)
{
    if (!ref.lookup)
        ref.lookup.emplace(m_c.prepare(u"SELECT 1 FROM "_s + SqlUpsert::quoted(ref.parent) + u" WHERE "_s
                                       + whereColumns(ref.parentColumns) + u" LIMIT 1"_s));
    // True when the parent's own table holds a row with these values. The reset after the step
    // ends the read, so the statement does not stay open between rows.
    const auto held = [&ref](const QVariantList &values) {
        ref.lookup->reset();
        ref.lookup->bindAll(values);
        const bool found = ref.lookup->step();
        ref.lookup->reset();
        return found;
    };
    if (ref.kind == Reference::Kind::Shares) {
        if (!m_asideOnes)
            return std::nullopt;
        // The table name is written into the SQL, not bound, so that the condition matches the
        // partial index made in ensure().
        if (!ref.aside)
            ref.aside.emplace(m_c.prepare(u"SELECT row_id FROM sync_set_aside WHERE table_name = 'fee_payment_allocations' "
                                          "AND json_extract(row, '$.transaction_id') = ?"_s));
        ref.aside->reset();
        ref.aside->bindAll({row.value(u"id"_s)});
        std::optional<Parent> waiting;
        // A share counts as missing only if its own table has no row under that id. When an
        // earlier version is stored and only a newer one is set aside, the payment is not held
        // back.
        while (!waiting && ref.aside->step()) {
            const QString share = ref.aside->text(0);
            if (!held({share}))
                waiting = Parent{ref.parent, {u"id"_s}, {share}};
        }
        ref.aside->reset();
        return waiting;
    }
    if (ref.kind != Reference::Kind::Key) {
        // A student set aside, not one never here, holds these back; with
        // none set aside, nothing is looked up.
        if (!m_asideOnes)
            return std::nullopt;
        if (!ref.aside)
            ref.aside.emplace(m_c.prepare(u"SELECT 1 FROM sync_set_aside WHERE table_name = 'students' AND row_id = ?"_s));
        // Both tests are needed: a student with a newer version set aside but an earlier one
        // stored still serves as a parent.
        const auto aside = [&ref, &held](const QString &id) {
            ref.aside->reset();
            ref.aside->bindAll({id});
            const bool found = ref.aside->step();
            ref.aside->reset();
            return found && !held({id});
        };
        QStringList ids;
        if (ref.kind == Reference::Kind::Attendance) {
            // The record is the whole class's day: it waits for a student of
            // it set aside, and the office keeps the class's other days.
            const QVariant data = row.value(u"attendance_data"_s);
            // The marks may come as a map or as JSON text; the keys of either are the student ids.
            // Text that does not parse gives no ids, and the record then waits for nobody.
            const QJsonObject marked = data.typeId() == QMetaType::QVariantMap
                                           ? QJsonObject::fromVariantMap(data.toMap())
                                           : QJsonDocument::fromJson(data.toString().toUtf8()).object();
            ids = marked.keys();
        } else {
            ids << row.value(ref.childColumns.first()).toString();
        }
        for (const QString &id : std::as_const(ids)) {
            if (!id.isEmpty() && aside(id))
                return Parent{kStudents, {u"id"_s}, {id}};
        }
        return std::nullopt;
    }
    QVariantList values;
    // One empty column is enough to end the check, even in a key of several columns, much as SQL
    // does not enforce a foreign key with a null part. The values collected keep the order of
    // parentColumns, which held() and the returned Parent depend on.
    for (const QString &column : std::as_const(ref.childColumns)) {
        const QVariant value = row.value(column);
        // A parent left empty is no parent (a vehicle bought without a record).
        if (value.isNull() || value.toString().isEmpty())
            return std::nullopt;
        values << value;
    }
    if (held(values))
        return std::nullopt;
    return Parent{ref.parent, ref.parentColumns, values};
}

Parent paperOf(const QVariantMap &mark)
{
    // A mark finds its paper by exam, subject and class together, not by the paper's own key.
    // waitsText() therefore does not search the list for it, and ready() joins on all three
    // columns.
    return Parent{u"exam_schedules"_s,
                  {u"exam_id"_s, u"subject_id"_s, u"grade_level"_s},
                  {mark.value(u"exam_id"_s), mark.value(u"subject_id"_s), mark.value(u"grade_level"_s)}};
}

struct Store::Statements {
    SqlStatement insert;
    SqlStatement remove;
    SqlStatement asideRow;
    std::map<QString, SqlStatement> seen; // a parent's stamp, by its table and columns
};

Store::Store(SqlConnection &c) : m_c(c) {}

Store::~Store() = default;

void Store::make()
{
    // The statements are prepared once, at the first call that needs them. ensure() has to run
    // first, because preparing the insert fails while the table or one of its waits columns is
    // absent.
    if (m_s)
        return;
    ensure(m_c);
    m_s.reset(new Statements{
        m_c.prepare(u"INSERT OR REPLACE INTO sync_set_aside (table_name, row_id, rule, row, arrived_at, waits_table, "
                    "waits_columns, waits_key, waits_seen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s),
        m_c.prepare(u"DELETE FROM sync_set_aside WHERE table_name = ? AND row_id = ?"_s),
        m_c.prepare(u"SELECT row FROM sync_set_aside WHERE table_name = ? AND row_id = ?"_s),
        {}});
}

SqlStatement &Store::seenOf(const Parent &parent)
{
    // One statement serves each table and set of columns, under a name such as
    // "exam_schedules/exam_id,subject_id,grade_level". The map lives in m_s, so make() must have
    // run before this is called. References into a std::map stay valid when more entries are
    // added.
    const QString name = parent.table + u'/' + parent.columns.join(u',');
    auto it = m_s->seen.find(name);
    if (it == m_s->seen.end()) {
        const QStringList known = m_c.tableColumns(parent.table);
        // updated_at is checked along with the key columns, as the statement reads it; a parent
        // table without it cannot be waited for and raises the error.
        for (const QString &column : parent.columns + QStringList{u"updated_at"_s}) {
            if (!known.contains(column))
                throw AppError(u"Unknown column \"%1\" in \"%2\"."_s.arg(column, parent.table));
        }
        it = m_s->seen.emplace(name, m_c.prepare(u"SELECT updated_at FROM "_s + SqlUpsert::quoted(parent.table) + u" WHERE "_s
                                              + whereColumns(parent.columns) + u" LIMIT 1"_s))
                 .first;
    }
    return it->second;
}

QString Store::waitsText(const Parent &parent)
{
    make();
    QStringList key;
    for (const QVariant &value : parent.values)
        key << value.toString();
    // The values themselves, such as "12/3/8", stand in until a better name is found.
    QString named = shown(key.join(u"/"_s));
    QString where = u"not on this office"_s;
    // List entries are filed under a single row id, so only a parent named by its key column can
    // be looked up here. Any other is worded as not on this office.
    if (parent.columns == QStringList{SyncTables::keyColumn(parent.table)}) {
        m_s->asideRow.reset();
        m_s->asideRow.bindAll({parent.table, parent.values.value(0)});
        if (m_s->asideRow.step()) {
            const QString known = describe(parent.table, fromJson(m_s->asideRow.text(0)));
            if (!known.isEmpty())
                named = known;
            where = u"set aside"_s;
        }
        m_s->asideRow.reset();
    }
    return u"waits for %1 record %2, %3"_s.arg(SyncTables::formatName(parent.table), named, where);
}

void Store::keep(const QString &table, const QString &rowId, const QString &rule, const QVariantMap &row,
                 const std::optional<Parent> &waitsFor)
{
    make();
    // These four stay null for a row that waits for no parent, and ready() then does not return
    // it.
    QVariant waitsTable;
    QVariant waitsColumns;
    QVariant waitsKey;
    QVariant waitsSeen;
    if (waitsFor) {
        waitsTable = waitsFor->table;
        waitsColumns = waitsFor->columns.join(u',');
        // The values go in as a JSON array in the order of waits_columns, so that ready() can
        // compare the first with the first column, and so on.
        waitsKey = QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(waitsFor->values)).toJson(QJsonDocument::Compact));
        // The parent as it is here now: the row is tried again once that changes.
        SqlStatement &seen = seenOf(*waitsFor);
        seen.reset();
        seen.bindAll(waitsFor->values);
        if (seen.step()) // a parent here without a stamp is still here
            waitsSeen = seen.isNull(0) ? QVariant(u""_s) : seen.value(0);
        seen.reset();
    }
    m_s->insert.reset();
    // A row already listed is replaced, not doubled, and takes a new rowid, which moves it to the
    // end of the order ready() and list() read in.
    m_s->insert.bindAll({table, rowId, rule, json(row), row.value(u"arrived_at"_s), waitsTable, waitsColumns, waitsKey, waitsSeen});
    m_s->insert.exec();
    m_s->insert.reset();
}

void Store::forget(const QString &table, const QString &rowId)
{
    // Creates the list if there is none yet; removing a row that is not listed changes nothing.
    make();
    m_s->remove.reset();
    m_s->remove.bindAll({table, rowId});
    m_s->remove.exec();
    m_s->remove.reset();
}

QHash<QString, QList<QVariantMap>> ready(SqlConnection &c, const QString &parentTable)
{
    QHash<QString, QList<QVariantMap>> out;
    // Returns before ensure(), so that asking does not create a list. An older list is brought up
    // to date next, as the queries below need the waits columns.
    if (!exists(c))
        return out;
    ensure(c);
    const QStringList known = c.tableColumns(parentTable);
    if (!known.contains(u"updated_at"_s))
        return out;
    QStringList shapes;
    // Rows may wait for one parent table by different columns, and each distinct set needs its own
    // join.
    for (const QVariantMap &row : c.query(u"SELECT DISTINCT waits_columns FROM sync_set_aside WHERE waits_table = ?"_s, {parentTable}))
        shapes << row.value(u"waits_columns"_s).toString();
    for (const QString &shape : std::as_const(shapes)) {
        const QStringList columns = shape.split(u',');
        QStringList join;
        bool valid = true;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            valid = valid && known.contains(columns[i]);
            // For the third column, grade_level, i is 2 and the test compares p's grade_level with
            // element '$[2]' of the stored array.
            join << u"p.%1 = json_extract(a.waits_key, '$[%2]')"_s.arg(SqlUpsert::quoted(columns[i])).arg(i);
        }
        if (!valid)
            continue; // a list written by another layout; its rows come with their next version
        // The join drops rows whose parent is still absent. A parent absent at keep() left
        // waits_seen null, so its arrival counts as a change, stamped or not. One here without a
        // stamp left '', which equals ifnull(p.updated_at, '') until a stamp appears. One with a
        // stamp releases its rows when that stamp differs. The rows stay in the list; reading them
        // here removes nothing.
        SqlStatement rows = c.prepare(u"SELECT a.table_name, a.row FROM sync_set_aside a JOIN "_s + SqlUpsert::quoted(parentTable)
                                      + u" p ON "_s + join.join(u" AND "_s)
                                      + u" WHERE a.waits_table = ? AND a.waits_columns = ? AND ifnull(p.updated_at, '') IS NOT a.waits_seen "
                                        "ORDER BY a.rowid"_s);
        rows.bindAll({parentTable, shape});
        while (rows.step())
            out[rows.text(0)] << fromJson(rows.text(1));
        rows.reset();
    }
    return out;
}

QString describe(const QString &table, const QVariantMap &row)
{
    // Picks the columns by which a reader knows a record of each table; a table not named here
    // goes by its name column. The text can be empty, and waitsText() and list() then show the key
    // instead.
    QString text;
    if (table == u"students"_s || table == u"staff"_s) {
        text = joined(row, {u"first_name", u"last_name"});
        const QString number = row.value(table == u"students"_s ? u"reg_no"_s : u"staff_no"_s).toString();
        if (!number.isEmpty())
            text += u" (no. "_s + number + u')';
    } else if (table == u"parents"_s) {
        text = joined(row, {u"father_name", u"mother_name", u"guardian_name", u"phone"}, u", "_s);
    } else if (table == u"fee_invoices"_s) {
        text = joined(row, {u"fee_name", u"billing_month"});
    } else if (table == u"fee_transactions"_s) {
        text = u"payment of "_s + row.value(u"total_amount"_s).toString() + u" on "_s
               + row.value(u"payment_date"_s).toString().left(10);
    } else if (table == u"fee_payment_allocations"_s) {
        text = u"share of "_s + row.value(u"paid_amount"_s).toString();
    } else if (table == u"student_credits"_s) {
        text = u"wallet"_s;
    } else if (table == u"student_credit_logs"_s) {
        text = joined(row, {u"type", u"amount"});
    } else if (table == u"marks_entry"_s) {
        text = u"mark "_s + row.value(u"marks_obtained"_s).toString() + u", class "_s + row.value(u"grade_level"_s).toString();
    } else if (table == u"exam_results_final"_s) {
        text = u"result, class "_s + row.value(u"grade_level"_s).toString();
    } else if (table == u"exam_schedules"_s) {
        text = u"paper of class "_s + row.value(u"grade_level"_s).toString() + u", full marks "_s
               + row.value(u"full_marks"_s).toString();
    } else if (table == u"expenses"_s) {
        text = joined(row, {u"paid_to", u"amount", u"expense_date"});
    } else if (table == u"other_income"_s) {
        text = joined(row, {u"category", u"amount", u"income_date"});
    } else if (table == u"student_attendance"_s) {
        text = u"class "_s + joined(row, {u"grade", u"section", u"date"});
    } else if (table == u"staff_attendance"_s) {
        text = joined(row, {u"staff_type", u"shift", u"date"});
    } else if (table == u"grading_systems"_s) {
        text = joined(row, {u"grade_name", u"target_grade"});
    } else if (table == u"transport_vehicles"_s) {
        text = row.value(u"vehicle_name"_s).toString();
    } else if (table == u"transport_stops"_s) {
        text = row.value(u"stop_name"_s).toString();
    } else {
        text = row.value(u"name"_s).toString();
    }
    return shown(text);
}

Listing list(SqlConnection &c, int limit)
{
    Listing out;
    if (!exists(c))
        return out;
    // The total counts the whole list whatever the limit, so a caller can tell how many entries
    // are not shown. A limit of zero or less asks for the count alone.
    out.total = c.scalar(u"SELECT COUNT(*) FROM sync_set_aside"_s).toLongLong();
    if (out.total == 0 || limit <= 0)
        return out;
    // A child's record reads with its student's name, wherever the student is.
    SqlStatement student = c.prepare(u"SELECT json_object('first_name', first_name, 'last_name', last_name) FROM students WHERE id = ? "
                                     "UNION ALL SELECT row FROM sync_set_aside WHERE table_name = 'students' AND row_id = ? LIMIT 1"_s);
    SqlStatement rows = c.prepare(u"SELECT table_name, row_id, rule, row FROM sync_set_aside ORDER BY rowid LIMIT ?"_s);
    rows.bindAll({limit});
    while (rows.step()) {
        const QString table = rows.text(0);
        const QVariantMap row = fromJson(rows.text(3));
        QString record = describe(table, row);
        const QString studentId = row.value(u"student_id"_s).toString();
        // A student's own entry is already named by describe(), so only other records get the name
        // in front, as in "First Last: mark 45, class 8".
        if (table != kStudents && !studentId.isEmpty()) {
            student.reset();
            student.bindAll({studentId, studentId});
            if (student.step()) {
                const QString name = describe(kStudents, fromJson(student.text(0)));
                if (!name.isEmpty())
                    record = name + u": "_s + record;
            }
            student.reset();
        }
        const QString key = shown(rows.text(1));
        // The key stands alone when nothing describes the row, otherwise it follows in brackets
        // and tells apart records that read alike.
        record = record.isEmpty() ? key : record + u" ["_s + key + u']';
        // A reason written before reasons were cut may quote a whole key.
        out.entries << Entry{SyncTables::formatName(table), record, shown(rows.text(2), kShownRule)};
    }
    rows.reset();
    return out;
}

} // namespace SetAsideRows
