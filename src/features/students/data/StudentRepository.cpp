/*
 * Reads and writes student records in the students table over one SqlConnection. Reads that return
 * records prepare a statement and hand it to readStudents, which maps result columns to
 * StudentModel fields by column name. Writes pass what people typed through checkTypedColumn
 * before the SQL runs, and audit is called once a row has changed. The insert and full update take
 * their values in the order of StudentModel::columns(), so statement text and bound values must
 * both follow it. Failures surface differently: some methods throw, while others log and return -1
 * or an empty list.
 */
#include "features/students/data/StudentRepository.h"

#include <array>
#include <cstring>
#include <vector>

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/database/AuditService.h"
#include "core/database/RecordConventions.h"
#include "core/database/RepeatedTexts.h"
#include "core/database/RowRules.h"
#include "core/database/RowTexts.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/Decimal.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace {

// What a person typed into a stored column, checked before any write so a
// form and an import read the same refusal. Ids, paths, stamps and dates
// are the program's own and are not listed.
const QHash<QString, QString> &typedColumnLabels()
{
    // Being listed here is what puts a column under the general text rule in checkTypedColumn; the
    // label is the name a refusal shows. Remarks, eca_fee and dob_bs have rules of their own and
    // are handled by name there. A column in neither place is stored without a check.
    static const QHash<QString, QString> labels{
        {u"first_name"_s, u"First Name"_s}, {u"last_name"_s, u"Last Name"_s}, {u"gender"_s, u"Gender"_s},
        {u"grade"_s, u"Grade"_s}, {u"section"_s, u"Section"_s}, {u"roll_no"_s, u"Roll No"_s},
        {u"bus_stop"_s, u"Bus Stop"_s}, {u"reg_no"_s, u"Reg No"_s}, {u"symbol_no"_s, u"Symbol No"_s},
        {u"batch"_s, u"Batch"_s}, {u"house"_s, u"House"_s}, {u"permanent_address"_s, u"Permanent Address"_s},
        {u"temporary_address"_s, u"Temporary Address"_s}, {u"height"_s, u"Height"_s}, {u"weight"_s, u"Weight"_s},
        {u"blood_group"_s, u"Blood Group"_s}, {u"religion"_s, u"Religion"_s}, {u"ethnicity"_s, u"Ethnicity"_s},
        {u"nationality"_s, u"Nationality"_s}};
    return labels;
}

// Returns quietly when the value may be stored and throws AppError with a readable reason when it
// may not. Null passes for each column, so a required field has to be enforced elsewhere.
void checkTypedColumn(const QString &column, const QVariant &value)
{
    if (value.isNull())
        return;
    const QString text = value.toString();
    if (column == u"remarks")
        InputRules::checkRemarks(u"Remarks"_s, text);
    else if (column == u"eca_fee") {
        // A blank fee counts as not entered, so it must leave before the parse, which would
        // otherwise have to judge a text with no figure in it.
        if (text.trimmed().isEmpty())
            return;
        // Stored as a plain figure and read back as one: the form and the import write it ungrouped.
        const std::optional<Decimal> fee = MoneyText::parseDecimal(text);
        // The message quotes at most the first 40 characters, so a long text pasted into the fee
        // field cannot flood the dialog.
        if (!fee)
            throw AppError(u"ECA Fee: \"%1\" is not a number"_s.arg(text.left(40)));
        InputRules::checkMoney(u"ECA Fee"_s, *fee);
    } else if (column == u"dob_bs") {
        if (const std::optional<QString> why = RowRules::dayProblem(StudentRepository::fieldName(column), value))
            throw AppError(*why);
    } else if (const auto label = typedColumnLabels().constFind(column); label != typedColumnLabels().cend())
        InputRules::checkText(*label, text);
}

// Built once on first use, with one mark per column: columns a, b and c would give "(a, b, c)
// VALUES (?, ?, ?)". The caller binds exactly one value per column, in the same order.
const QString &insertSql()
{
    static const QString sql = [] {
        const QStringList &cols = StudentModel::columns();
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks << u"?"_s;
        return u"INSERT INTO students (%1) VALUES (%2)"_s.arg(cols.join(u", "_s), marks.join(u", "_s));
    }();
    return sql;
}

// Sets each column of the model and ends with one more mark for the id, so the caller appends the
// id after the column values. Since the whole record is written, an unset field overwrites what
// was stored.
const QString &updateSql()
{
    static const QString sql = [] {
        QStringList sets;
        for (const QString &c : StudentModel::columns())
            sets << c + u" = ?"_s;
        return u"UPDATE students SET %1 WHERE id = ?"_s.arg(sets.join(u", "_s));
    }();
    return sql;
}

// Students with their family fields; rowid is the order of admission.
const QString kWithFamilySql =
    u"SELECT s.*, p.father_name, p.mother_name, p.guardian_name, p.email AS parent_email, "
    "p.phone AS guardian_phone FROM students s "
    "LEFT JOIN parents p ON p.id = s.parent_id AND p.is_deleted = 0 "_s;
// The live ones of the school. An office's file holds its own school, so
// nearly every row is one: a scan meets them in admission order, where a
// search of the school's index would sort them all afterwards.
const QString &liveWithFamilySql()
{
    // The unary + turns each term into an expression that no index can serve, which is what forces
    // the scan. The school id is the one parameter, at position 1; callers append their own ORDER
    // BY. The join tests p.is_deleted in its ON clause, so a student whose parent is deleted still
    // appears, with null family fields.
    static const QString sql = kWithFamilySql + u"WHERE +s.is_deleted = 0 AND +s.school_id = ?"_s;
    return sql;
}

// Keeps "not set" apart from an empty text: no value becomes an invalid QVariant.
QVariant nullable(const StudentModel::Text &value)
{
    return value ? QVariant(*value) : QVariant();
}

// A QVariantMap iterates by key, not in table order, so the values are picked by column name to
// line up with the marks of updateSql. A column absent from the map yields an invalid QVariant in
// its place and does not shift the ones after it.
QVariantList valuesOf(const QVariantMap &map)
{
    QVariantList values;
    for (const QString &c : StudentModel::columns())
        values << map.value(c);
    return values;
}

// Null reads as an empty list, but anything else must be a JSON array of texts. ["A","B"] gives A
// and B, while [1,"B"] throws at the 1 and does not return a shortened list.
QStringList jsonTextList(const QVariant &stored, const char *what)
{
    const QString text = stored.isNull() ? u"[]"_s : stored.toString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw AppError(u"The school's %1 list is not valid: %2"_s.arg(QString::fromLatin1(what), text));
    QStringList out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            throw AppError(u"The school's %1 list holds a value that is not text."_s.arg(QString::fromLatin1(what)));
        out << v.toString();
    }
    return out;
}

} // namespace

// A column without a label comes back under its own name: roll_no gives "Roll No", parent_id gives
// "parent_id".
QString StudentRepository::fieldName(const QString &column)
{
    if (column == u"remarks" || column == u"eca_fee" || column == u"dob_bs")
        return RowRules::fieldName(u"students"_s, column);
    return typedColumnLabels().value(column, column);
}

StudentRepository::StudentRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QList<StudentModel> StudentRepository::getAllStudents()
{
    // Counted first (on the school's index) so the list is allocated once:
    // growing it would copy every record read so far, each a kilobyte.
    const qsizetype expected =
        m_db.scalar(u"SELECT count(*) FROM students WHERE is_deleted = 0 AND school_id = ?"_s, {m_schoolId}).toLongLong();
    SqlStatement statement = m_db.prepare(liveWithFamilySql() + u" ORDER BY s.rowid"_s);
    statement.bind(1, m_schoolId);
    // The count only sizes the reservation. The rows read decide the result, so a differing count
    // costs an allocation or some spare room, not a record.
    return readStudents(statement, expected);
}

// Hands over the statement itself, standing on the current row, so no StudentModel is built. The
// callback must copy any cell text it wants to keep, because the next step releases it.
void StudentRepository::visitAllStudents(const std::function<void(const SqlStatement &)> &visit)
{
    SqlStatement statement = m_db.prepare(liveWithFamilySql() + u" ORDER BY s.rowid"_s);
    statement.bind(1, m_schoolId);
    while (statement.step())
        visit(statement);
}

// Results come in admission order, not in the order of ids. Repeated ids give one record, and
// unknown or deleted ones give none, so the list may be shorter than the request and must not be
// matched to it by position.
QList<StudentModel> StudentRepository::getStudentsByIds(const QStringList &ids)
{
    if (ids.isEmpty())
        return {};
    // The ids travel as one bound JSON array, however many there are. The
    // unary + keeps SQLite on the id index: through the school's index it
    // would step every student of the school to find these few.
    SqlStatement statement = m_db.prepare(kWithFamilySql
                                          + u"WHERE s.id IN (SELECT value FROM json_each(?2)) AND +s.is_deleted = 0 "
                                            "AND +s.school_id = ?1 ORDER BY s.rowid"_s);
    // The marks are numbered, so binding goes by number even though ?2 stands first in the text.
    statement.bind(1, m_schoolId);
    statement.bind(2, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
    return readStudents(statement, ids.size());
}

// Newest admission first. In SQLite a LIMIT of zero gives no rows and a negative one lifts the
// limit.
QList<StudentModel> StudentRepository::getRecentStudents(int count)
{
    SqlStatement statement = m_db.prepare(liveWithFamilySql() + u" ORDER BY s.rowid DESC LIMIT ?"_s);
    statement.bind(1, m_schoolId);
    statement.bind(2, count);
    return readStudents(statement);
}

// A null or empty query matches every student. Otherwise it may match across the space joining the
// names, so "a b" finds a first name ending in a with a last name starting with b; "12" finds roll
// numbers 12 and 112. Grade and section must be equal, while status ignores case and a null status
// counts as active. Parents are not joined, so family columns are not read.
QList<StudentModel> StudentRepository::searchStudents(const QString &query, const std::optional<QString> &grade,
                                                     const std::optional<QString> &section,
                                                     const std::optional<QString> &status, int limit)
{
    // instr on lower-cased texts rather than LIKE: the cashier's text may hold
    // % or _, which must match themselves.
    SqlStatement statement = m_db.prepare(
        u"SELECT * FROM students WHERE school_id = ?1 AND is_deleted = 0 "
        "AND (ifnull(?2, '') = '' OR instr(lower(first_name || ' ' || ifnull(last_name, '')), lower(?2)) > 0 "
        "OR instr(lower(ifnull(roll_no, '')), lower(?2)) > 0) "
        "AND (?3 IS NULL OR grade = ?3) AND (?4 IS NULL OR section = ?4) "
        "AND (?5 IS NULL OR lower(ifnull(status, 'active')) = lower(?5)) "
        "ORDER BY rowid LIMIT ?6"_s);
    // An absent filter is bound as null, which the "IS NULL OR" tests turn into no restriction.
    const auto optional = [](const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); };
    statement.bindAll({m_schoolId, query, optional(grade), optional(section), optional(status), limit});
    return readStudents(statement);
}

// Takes a bound statement that has not been stepped. Each row is walked twice: the first pass
// looks texts up among those already kept for the column and adds up the sizes of the misses, the
// second fills the record. With grade "10" already kept and two new texts of 5 and 7 bytes, the
// row calls start(12, 2), then add twice, then finish.
QList<StudentModel> StudentRepository::readStudents(SqlStatement &statement, qsizetype expected)
{
    // Records straight from the columns: the list reads every student at once.
    const int count = statement.columnCount();
    // Setters are resolved once per statement, so no name lookup is repeated for each row. A
    // result column with no matching setter is skipped.
    std::vector<StudentModel::Setter> setters(static_cast<size_t>(count));
    std::vector<StudentModel::TextSetter> textSetters(static_cast<size_t>(count));
    int updatedAtColumn = -1;
    for (int i = 0; i < count; ++i) {
        const QString name = statement.columnName(i);
        setters[static_cast<size_t>(i)] = StudentModel::setterFor(name);
        textSetters[static_cast<size_t>(i)] = StudentModel::textSetterFor(name);
        if (name == u"updated_at"_s)
            updatedAtColumn = i;
    }
    // One store per column, so a text is only compared with earlier values of its own column.
    std::vector<RepeatedTexts> texts(static_cast<size_t>(count));
    // What each cell of the current row gives; its texts stay where SQLite
    // holds them until the next step.
    struct Planned {
        SqlStatement::Cell cell;
        const QString *shared = nullptr;
    };
    std::vector<Planned> row(static_cast<size_t>(count));
    RowTexts rowTexts;
    QList<StudentModel> out;
    out.reserve(expected);
    while (statement.step()) {
        // Texts no column shares are counted first, so the row's block is
        // allocated once for all of them.
        qsizetype unsharedBytes = 0;
        qsizetype unshared = 0;
        for (int i = 0; i < count; ++i) {
            const auto column = static_cast<size_t>(i);
            Planned &planned = row[column];
            planned.cell = statement.cell(i);
            planned.shared = nullptr;
            if (planned.cell.kind != SqlStatement::Cell::Text || !textSetters[column])
                continue;
            const char *data = reinterpret_cast<const char *>(planned.cell.text.data());
            planned.shared = texts[column].find(data, planned.cell.text.size());
            if (!planned.shared) {
                unsharedBytes += planned.cell.text.size();
                ++unshared;
            }
        }
        if (unsharedBytes > 0)
            rowTexts.start(unsharedBytes, unshared);
        // Filled where it lies in the list: a moved record rewrites all its
        // fields. Cells in column order, so of two like-named columns the
        // later still wins.
        StudentModel &s = out.emplaceBack();
        // Null cells match neither branch below and leave the field as the new record had it.
        for (int i = 0; i < count; ++i) {
            const auto column = static_cast<size_t>(i);
            const Planned &planned = row[column];
            // Stored text goes straight into its field; numbers (a batch kept
            // as 2081) take the general path that formats them.
            if (planned.cell.kind == SqlStatement::Cell::Text && textSetters[column]) {
                // The pointer from the first pass is still good here: keep runs only for a column
                // that missed, on that column's own store.
                if (planned.shared) {
                    textSetters[column](s, QString(*planned.shared));
                } else {
                    const char *data = reinterpret_cast<const char *>(planned.cell.text.data());
                    QString text = rowTexts.add(data, planned.cell.text.size());
                    // Must come before the next line, which moves the text away.
                    texts[column].keep(text);
                    textSetters[column](s, std::move(text));
                }
            }
            else if (planned.cell.kind != SqlStatement::Cell::Null && setters[column])
                setters[column](s, statement.value(i));
        }
        rowTexts.finish();
        // Passes false both when the query has no updated_at column and when the row's value is
        // null.
        s.stampIfUnset(updatedAtColumn >= 0 && !statement.isNull(updatedAtColumn));
    }
    return out;
}

// A column name cannot be a bound parameter, so arg writes it into the SQL at each %1. That is why
// it must never come from input.
QStringList StudentRepository::distinct(const QString &column, bool dropEmpty)
{
    // column is one of two fixed names chosen by the callers below.
    const QString sql = dropEmpty
        ? u"SELECT DISTINCT %1 FROM students WHERE is_deleted = 0 AND %1 IS NOT NULL AND %1 != '' ORDER BY %1"_s
        : u"SELECT DISTINCT %1 FROM students WHERE is_deleted = 0 AND %1 IS NOT NULL ORDER BY %1"_s;
    QStringList out;
    for (const QVariantMap &row : m_db.query(sql.arg(column)))
        out << row.value(column).toString();
    return out;
}

QStringList StudentRepository::getDistinctClasses() { return distinct(u"grade"_s, true); }
QStringList StudentRepository::getDistinctSections() { return distinct(u"section"_s, true); }
// Pairs (10, A), (10, B) and (9, A) give grades 10, 9 and sections A, B. UNION drops the repeats,
// and text order puts "10" before "9". The list number, 0 or 1, sorts first and tells the loop
// which list a value belongs to.
StudentRepository::ClassLists StudentRepository::getDistinctClassesAndSections()
{
    // The pairs come from the (school, deleted, grade, section) index alone;
    // each list is then drawn from those few rows, in the stored text's order.
    static const QString sql =
        u"WITH pairs AS MATERIALIZED (SELECT DISTINCT grade, section FROM students "
        "WHERE school_id = ? AND is_deleted = 0) "
        "SELECT 0 AS list, grade AS value FROM pairs WHERE grade IS NOT NULL AND grade != '' "
        "UNION SELECT 1, section FROM pairs WHERE section IS NOT NULL AND section != '' "
        "ORDER BY list, value"_s;
    ClassLists out;
    SqlStatement statement = m_db.prepare(sql);
    statement.bindAll({m_schoolId});
    while (statement.step())
        (statement.int64(0) == 0 ? out.grades : out.sections) << statement.text(1);
    return out;
}

// Unlike the two Distinct methods above, these keep an empty text as a value; null is left out by
// both.
QStringList StudentRepository::getUniqueGrades() { return distinct(u"grade"_s, false); }
QStringList StudentRepository::getUniqueSections() { return distinct(u"section"_s, false); }

// Both keys are present in the result. A missing school row or a null column gives an empty list,
// whereas malformed JSON throws from jsonTextList.
QVariantMap StudentRepository::getSchoolSettings()
{
    const QVariantMap row = m_db.queryOne(
        u"SELECT available_grades, available_sections FROM schools WHERE id = ?"_s, {m_schoolId});
    if (row.isEmpty())
        return {{u"grades"_s, QStringList()}, {u"sections"_s, QStringList()}};
    return {{u"grades"_s, jsonTextList(row.value(u"available_grades"_s), "class")},
            {u"sections"_s, jsonTextList(row.value(u"available_sections"_s), "section")}};
}

// The try also covers the reading, so a failure midway gives an empty list and not the records
// read so far.
QList<StudentModel> StudentRepository::getStudentsByParentId(const QString &parentId)
{
    try {
        SqlStatement statement =
            m_db.prepare(u"SELECT * FROM students WHERE parent_id = ? AND is_deleted = 0 ORDER BY rowid"_s);
        statement.bind(1, parentId);
        return readStudents(statement);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Error fetching students by parent ID: "_s + QString::fromUtf8(e.what());
        return {};
    }
}

// Compares by value, not as text: with "9999" and "10010" stored, the top is 10010 and the result
// 10011. A school with no number starting with a digit begins at 10001. Nothing is reserved, so
// two calls with no insert between them return the same number.
QString StudentRepository::generateNextRegNo()
{
    const QVariant top = m_db.scalar(
        u"SELECT reg_no FROM students WHERE school_id = ? AND is_deleted = 0 AND reg_no GLOB '[0-9]*' "
        "ORDER BY CAST(reg_no AS INTEGER) DESC LIMIT 1"_s,
        {m_schoolId});
    if (!top.isValid())
        return u"10001"_s;
    bool ok = false;
    const qlonglong n = top.toString().toLongLong(&ok);
    return QString::number((ok ? n : 10000) + 1);
}

// Looks at live students of this school only, so the number of a deleted student counts as free.
bool StudentRepository::regNoExists(const QString &regNo)
{
    return m_db.scalar(u"SELECT 1 FROM students WHERE school_id = ? AND is_deleted = 0 AND reg_no = ? LIMIT 1"_s,
                       {m_schoolId, regNo})
        .isValid();
}

qint64 StudentRepository::registerStudent(const StudentModel &student)
{
    // The values in column order, not a map: the import stores thousands of these.
    static const qsizetype kSchool = StudentModel::columns().indexOf(u"school_id"_s);
    static const qsizetype kAdmission = StudentModel::columns().indexOf(u"admission_date"_s);
    static const qsizetype kStatus = StudentModel::columns().indexOf(u"status"_s);
    // Position i here is column i of StudentModel::columns(); the check below and the three fixed
    // positions rely on that. Later changes touch this list, not the caller's record.
    QVariantList values = student.values();
    for (qsizetype i = 0; i < values.size(); ++i)
        checkTypedColumn(StudentModel::columns().at(i), values.at(i));
    // This repository's school replaces whatever the record carries.
    values[kSchool] = m_schoolId;
    if (orText(student.admissionDate).isEmpty())
        values[kAdmission] = RecordConventions::nowTimestamp();
    // A new student starts as active, whatever status the record holds.
    values[kStatus] = u"active"_s;
    m_db.exec(insertSql(), values);
    const qint64 rowId = m_db.lastInsertId();
    // Students carrying an import batch id get no audit entry of their own here.
    if (rowId > 0 && orText(student.importBatchId).isEmpty())
        audit(u"INSERT"_s, student.id,
              {{u"name"_s, student.firstName + u' ' + student.lastName}, {u"reg_no"_s, nullable(student.regNo)}});
    return rowId;
}

// Replaces the whole row from the record, so pass a fully loaded student; updateImportedStudent is
// the one that changes chosen columns. Returns 0 when no row has the id.
int StudentRepository::updateStudent(const StudentModel &student)
{
    try {
        QVariantMap map = student.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            checkTypedColumn(it.key(), it.value());
        // Fills the school only when it is missing, where registerStudent replaces it outright.
        if (map.value(u"school_id"_s).isNull())
            map[u"school_id"_s] = m_schoolId;
        QVariantList params = valuesOf(map);
        // Goes last to meet the WHERE mark that closes updateSql.
        params << student.id;
        const int changed = m_db.exec(updateSql(), params);
        if (changed > 0)
            audit(u"UPDATE"_s, student.id);
        return changed;
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Error updating student: "_s + QString::fromUtf8(e.what());
        // Rethrown with its own type, so a refusal from checkTypedColumn still reaches the form
        // with its reason.
        throw;
    }
}

// Changes only the given columns. Grade "10" and section "B" give "grade = ?, section = ?,
// updated_at = ?, is_synced = 0", bound to 10, B, the current stamp and the id. Every key and
// value is checked before the SQL runs, so one refusal leaves the row untouched.
int StudentRepository::updateImportedStudent(const QString &id, const QVariantMap &values)
{
    QStringList sets;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Keys become part of the SQL text, so only known column names may pass. The id is refused
        // because it selects the row.
        if (!StudentModel::columns().contains(it.key()) || it.key() == u"id"_s)
            throw AppError(u"Unknown student column: "_s + it.key());
        checkTypedColumn(it.key(), it.value());
        sets << it.key() + u" = ?"_s;
        params << it.value();
    }
    sets << u"updated_at = ?"_s << u"is_synced = 0"_s;
    // The order matters: the stamp belongs to the last SET mark and the id to the WHERE.
    params << RecordConventions::nowTimestamp() << id;
    const int changed = m_db.exec(u"UPDATE students SET %1 WHERE id = ?"_s.arg(sets.join(u", "_s)), params);
    if (changed > 0)
        audit(u"UPDATE"_s, id);
    return changed;
}

// Remarks and exit date are written even when absent, so leaving them out clears what an earlier
// status change stored. Returns 0 when no row matched and -1 when the update failed.
int StudentRepository::updateStudentStatus(const QString &id, const QString &status,
                                           const std::optional<QString> &remarks,
                                           const std::optional<QString> &exitDate)
{
    // A refused remark is the clerk's to mend: its reason reaches the dialog.
    if (remarks)
        checkTypedColumn(u"remarks"_s, *remarks);
    try {
        const int changed = m_db.exec(
            u"UPDATE students SET status = ?, remarks = ?, exit_date = ?, updated_at = ?, is_synced = 0 WHERE id = ?"_s,
            {status, remarks ? QVariant(*remarks) : QVariant(), exitDate ? QVariant(*exitDate) : QVariant(),
             RecordConventions::nowTimestamp(), id});
        if (changed > 0)
            audit(u"STATUS_CHANGE"_s, id,
                  {{u"status"_s, status}, {u"remarks"_s, remarks ? QVariant(*remarks) : QVariant()}});
        return changed;
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Error updating student status: "_s + QString::fromUtf8(e.what());
        return -1;
    }
}

// The row is marked, not removed. Callers should tell 0, no row changed, from -1, a failure that
// was logged.
int StudentRepository::deleteStudent(const QString &id)
{
    try {
        const int changed = RecordConventions::softDelete(m_db, u"students"_s, id);
        if (changed > 0)
            audit(u"DELETE"_s, id);
        return changed;
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Error deleting student: "_s + QString::fromUtf8(e.what());
        return -1;
    }
}

// MAX without grouping returns a row even when there is nothing to compare, so "no batch" arrives
// as a null value and needs the isNull test. The cast compares batches as numbers, whether stored
// as text or as integers.
std::optional<QString> StudentRepository::getHighestBatchYear()
{
    const QVariant top = m_db.scalar(u"SELECT MAX(CAST(batch AS INTEGER)) FROM students WHERE is_deleted = 0"_s);
    if (!top.isValid() || top.isNull())
        return std::nullopt;
    return QString::number(top.toLongLong());
}

// The user is looked up at the first entry and reused by later calls. Callers come here only after
// a write took effect, so an update that matched no row leaves no trace.
void StudentRepository::audit(const QString &action, const QString &recordId, const QVariantMap &details)
{
    if (!m_auditUser)
        m_auditUser = AuditService::currentUser(m_db);
    AuditService::log(m_db, *m_auditUser, action, recordId, u"students"_s, details);
}
