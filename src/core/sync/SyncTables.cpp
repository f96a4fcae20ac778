/*
 * Answers fixed questions about a table from its local name: its place in a run, its key, its
 * cloud name, its merge rule, its files. Nothing here touches a database or keeps state that
 * changes; the lookup lists are built on first use and then read, which is why several threads may
 * ask at once. Most functions test for the few tables that differ and give the rest a default, so
 * an unknown name gets an answer too, not an error. The merge functions for marks describe one
 * rule between them and have to change together.
 */
#include "core/sync/SyncTables.h"

#include <algorithm>

#include <QHash>

namespace SyncTables {

// The list is a function-local static, built once under the language's own locking, so the
// returned reference stays valid for the rest of the program. A new table goes below those its
// rows refer to.
const QStringList &order()
{
    // Every row arrives after what it stands on, by key or by meaning: a
    // student after the family and the bus stop, a salary after the staff
    // member, a payment after the invoices it settles, a credit entry after
    // its payment.
    static const QStringList tables = {
        QStringLiteral("schools"), QStringLiteral("parents"), QStringLiteral("staff"),
        QStringLiteral("expense_categories"), QStringLiteral("expenses"), QStringLiteral("assets"),
        QStringLiteral("other_income"), QStringLiteral("transport_vehicles"), QStringLiteral("transport_stops"),
        QStringLiteral("students"), QStringLiteral("subjects"), QStringLiteral("class_subjects"),
        QStringLiteral("exam_types"), QStringLiteral("exams"), QStringLiteral("exam_schedules"),
        QStringLiteral("marks_entry"), QStringLiteral("exam_results_final"), QStringLiteral("grading_systems"),
        QStringLiteral("result_promotion_settings"), QStringLiteral("fee_categories"), QStringLiteral("scholarships"),
        QStringLiteral("fee_invoices"), QStringLiteral("fee_transactions"), QStringLiteral("fee_payment_allocations"),
        QStringLiteral("student_credits"),
        QStringLiteral("student_credit_logs"), QStringLiteral("staff_attendance"), QStringLiteral("student_attendance"),
        QStringLiteral("feature_overrides"), QStringLiteral("users"), QStringLiteral("document_settings"),
        QStringLiteral("audit_logs"),
    };
    return tables;
}

QString displayName(const QString &table)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("schools"), QStringLiteral("School Profile")},
        {QStringLiteral("users"), QStringLiteral("System Accounts")},
        {QStringLiteral("document_settings"), QStringLiteral("App Configuration")},
        {QStringLiteral("parents"), QStringLiteral("Parent Directory")},
        {QStringLiteral("students"), QStringLiteral("Student Records")},
        {QStringLiteral("staff"), QStringLiteral("Employee Records")},
        {QStringLiteral("subjects"), QStringLiteral("Academic Subjects")},
        {QStringLiteral("class_subjects"), QStringLiteral("Class Schedules")},
        {QStringLiteral("exam_types"), QStringLiteral("Exam Categories")},
        {QStringLiteral("exams"), QStringLiteral("Examination Data")},
        {QStringLiteral("exam_schedules"), QStringLiteral("Exam Timetables")},
        {QStringLiteral("marks_entry"), QStringLiteral("Student Marks")},
        {QStringLiteral("exam_results_final"), QStringLiteral("Final Results")},
        {QStringLiteral("grading_systems"), QStringLiteral("Grading Logic")},
        {QStringLiteral("result_promotion_settings"), QStringLiteral("Promotion Criteria")},
        {QStringLiteral("fee_categories"), QStringLiteral("Fee Structure")},
        {QStringLiteral("scholarships"), QStringLiteral("Scholarship Programs")},
        {QStringLiteral("fee_invoices"), QStringLiteral("Billing Invoices")},
        {QStringLiteral("fee_transactions"), QStringLiteral("Payment History")},
        {QStringLiteral("fee_payment_allocations"), QStringLiteral("Payment Allocations")},
        {QStringLiteral("student_credits"), QStringLiteral("Student Balances")},
        {QStringLiteral("student_credit_logs"), QStringLiteral("Credit History")},
        {QStringLiteral("expense_categories"), QStringLiteral("Expense Types")},
        {QStringLiteral("expenses"), QStringLiteral("School Expenses")},
        {QStringLiteral("other_income"), QStringLiteral("Additional Revenue")},
        {QStringLiteral("assets"), QStringLiteral("School Assets")},
        {QStringLiteral("staff_attendance"), QStringLiteral("Staff Attendance")},
        {QStringLiteral("student_attendance"), QStringLiteral("Student Attendance")},
        {QStringLiteral("transport_vehicles"), QStringLiteral("Vehicle Fleet")},
        {QStringLiteral("transport_stops"), QStringLiteral("Transport Routes")},
        {QStringLiteral("audit_logs"), QStringLiteral("Activity Logs")},
    };
    // A missing name yields an empty string, which formatName takes as the sign to build a name
    // itself.
    return names.value(table);
}

QString formatName(const QString &table)
{
    const QString known = displayName(table);
    if (!known.isEmpty())
        return known;
    // Skipping empty parts keeps the w[0] below valid: a doubled or leading underscore would
    // otherwise give an empty word with no first character. From the tables in order(),
    // feature_overrides comes this way and becomes "Feature Overrides".
    QStringList words = table.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString &w : words)
        w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// Table names elsewhere in this namespace are the local ones, so the translation belongs at the
// point where a request names the cloud's table; "profiles" passed to keyColumns or isPulled would
// simply get the defaults.
QString cloudTable(const QString &table)
{
    return table == QStringLiteral("users") ? QStringLiteral("profiles") : table;
}

QStringList keyColumns(const QString &table)
{
    // Both columns are needed to name one row, since each school can have its own row for the same
    // doc_type. The order counts as well: keyColumn takes the first.
    if (table == QStringLiteral("document_settings"))
        return {QStringLiteral("doc_type"), QStringLiteral("school_id")};
    return {QStringLiteral("id")};
}

QString keyColumn(const QString &table)
{
    // first() needs a list that isn't empty, which both branches of keyColumns ensure. For
    // document_settings the result is doc_type, which alone does not tell two schools' rows apart.
    return keyColumns(table).first();
}

QStringList naturalKey(const QString &table)
{
    // users are unique by e-mail here, but the cloud's profiles carry no
    // e-mail: an account's id is its cloud sign-in id on every machine.
    static const QHash<QString, QStringList> keys = {
        {QStringLiteral("staff_attendance"),
         {QStringLiteral("school_id"), QStringLiteral("staff_type"), QStringLiteral("shift"), QStringLiteral("date")}},
        {QStringLiteral("marks_entry"),
         {QStringLiteral("student_id"), QStringLiteral("subject_id"), QStringLiteral("exam_id"),
          QStringLiteral("grade_level"), QStringLiteral("batch")}},
        {QStringLiteral("exam_results_final"),
         {QStringLiteral("student_id"), QStringLiteral("exam_id"), QStringLiteral("grade_level"), QStringLiteral("batch")}},
        {QStringLiteral("exam_schedules"), {QStringLiteral("exam_id"), QStringLiteral("subject_id"), QStringLiteral("grade_level")}},
        {QStringLiteral("result_promotion_settings"), {QStringLiteral("school_id"), QStringLiteral("target_grade")}},
        {QStringLiteral("student_credits"), {QStringLiteral("student_id")}},
        {QStringLiteral("grading_systems"),
         {QStringLiteral("school_id"), QStringLiteral("target_grade"), QStringLiteral("grade_name")}},
        {QStringLiteral("feature_overrides"), {QStringLiteral("school_id"), QStringLiteral("feature_key")}},
    };
    // A table without an entry gives an empty list, meaning that its rows are matched by primary
    // key alone.
    return keys.value(table);
}

QString keepsStored(const QString &table, const QString &stored, const QString &proposed)
{
    // Nothing else is decided here: which version stays is the order the
    // versions reach the cloud, never a stamp from some machine's clock.
    if (table != QStringLiteral("marks_entry"))
        return QStringLiteral("(false)");
    // The lock always writes the subject type ("theory" when it has none).
    const QString locked = QStringLiteral("(coalesce(%1.snapshot_subject_type, '') <> '')");
    // Compares two truth values, true ranking above false. Stored locked and proposed not gives
    // true > false, so the stored mark stays; with both locked, or neither, the sides are equal,
    // the condition is false and the proposed one replaces it. The coalesce turns a null type into
    // '', without which the comparison would yield null instead of an answer. The outer brackets
    // let the text sit inside a longer condition.
    return QStringLiteral("(%1 > %2)").arg(locked.arg(stored), locked.arg(proposed));
}

// Has to list each column that keepsStored puts in its SQL, because canMerge relies on it to tell
// whether that SQL can run.
QStringList mergeColumns(const QString &table)
{
    if (table == QStringLiteral("marks_entry"))
        return {QStringLiteral("snapshot_subject_type")};
    return {};
}

bool canMerge(const QString &table, const QStringList &columns)
{
    const QStringList read = mergeColumns(table);
    // The empty test comes first because all_of is true for an empty list, which would make each
    // table without a rule look mergeable. For marks_entry, columns lacking snapshot_subject_type
    // give false, as the condition would name a column that isn't there.
    return !read.isEmpty()
           && std::all_of(read.cbegin(), read.cend(), [&columns](const QString &column) { return columns.contains(column); });
}

QString keptFirst(const QString &table)
{
    if (table != QStringLiteral("marks_entry"))
        return {};
    // Descending order puts true, the locked mark, before false. The column carries no row name,
    // unlike in keepsStored, so it must be unambiguous in the query that uses it. Other tables get
    // an empty string, which cannot stand as a term between commas.
    return QStringLiteral("(coalesce(snapshot_subject_type, '') <> '') desc");
}

QStringList keptOnceSet(const QString &table)
{
    if (table == QStringLiteral("fee_invoices"))
        return {QStringLiteral("raised_at")};
    return {};
}

bool pullsSchoolProfiles(const QString &role)
{
    // Lower-casing makes "Principal" and "principal" equal; spaces are not trimmed, and an empty
    // or unknown role gets false.
    const QString r = role.toLower();
    return r == QStringLiteral("principal") || r == QStringLiteral("admin") || r == QStringLiteral("developer");
}

const QStringList &settledTables()
{
    // Keeps the same relative order as these tables have in order(), so a change there has to be
    // made here too.
    static const QStringList tables = {QStringLiteral("fee_invoices"), QStringLiteral("fee_transactions"),
                                       QStringLiteral("fee_payment_allocations"), QStringLiteral("student_credits"),
                                       QStringLiteral("student_credit_logs")};
    return tables;
}

bool isPulled(const QString &table)
{
    // The activity log travels one way, from the office to the cloud.
    return table != QStringLiteral("audit_logs");
}

bool isPushed(const QString &table)
{
    // The reverse of the activity log: feature overrides come down from the cloud and are not sent
    // back.
    return table != QStringLiteral("feature_overrides");
}

QList<MediaColumn> mediaColumns(const QString &table)
{
    if (table == QStringLiteral("schools"))
        return {{QStringLiteral("logo_path"), QStringLiteral("school")}};
    // Students and staff both have a photo_path, but with different folders, so a column name
    // without its table does not settle where a file lies.
    if (table == QStringLiteral("students"))
        return {{QStringLiteral("photo_path"), QStringLiteral("profiles")},
                {QStringLiteral("dob_doc_path"), QStringLiteral("documents")}};
    if (table == QStringLiteral("staff"))
        return {{QStringLiteral("photo_path"), QStringLiteral("staff_photos")},
                {QStringLiteral("doc_path"), QStringLiteral("staff_docs")}};
    return {};
}

const QStringList &booleanColumns()
{
    // The names carry no table, so one entry stands for that column wherever it occurs; a new
    // column should not reuse one of them for anything but a yes or no.
    static const QStringList columns = {QStringLiteral("is_active"), QStringLiteral("is_default"),
                                        QStringLiteral("has_onboarded"), QStringLiteral("is_published")};
    return columns;
}

QString baseName(const QString &path)
{
    // The later of the two slashes wins, so mixed paths work: in "a/b\c.png" they are at 1 and 3,
    // and the name starts at 4. With neither present both searches give -1 and the cut starts at
    // 0, returning the whole text; a path ending in a slash gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace SyncTables
