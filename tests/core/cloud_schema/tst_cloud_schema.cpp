// cloud/schema.sql, the file a school applies to its own cloud project,
// against a real PostgreSQL 15 started in a temporary folder, with a small
// stand-in for what the hosted service provides (roles, auth.uid(), storage).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include "PostgresServer.h"
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/cloud/CloudError.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/RowRules.h"
#include "core/database/SqlConnection.h"
#include "core/sync/SyncTables.h"
#include "core/utils/InputRules.h"
#include "core/utils/NepalDay.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/data/MarksRepository.h"
#include "features/exams/data/ExamRepository.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/AssetRepository.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/parents/data/ParentRepository.h"

using namespace Qt::StringLiterals;

namespace {

// These ids are written out again as plain text in kTwoSchools and in some statements below, so a
// change here has to be made there too.
const QString kBadr = QStringLiteral("Badr_qkldie_10");
const QString kEverest = QStringLiteral("Everest_x7k2_04");
const QString kBadrPrincipal = QStringLiteral("6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7a1e63");
const QString kBadrTeacher = QStringLiteral("0b9e7f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kEverestPrincipal = QStringLiteral("5d4c3b2a-9f8e-4d7c-b6a5-e4f3d2c1b0a9");
const QString kBadrAdmin = QStringLiteral("a0a1a2a3-b4b5-4c6c-8d7d-e8e9f0f1f2f3");
const QString kBadrDeveloper = QStringLiteral("d0d1d2d3-e4e5-4f6f-8a7a-b8b9c0c1c2c3");
const QString kManage = QStringLiteral("Insufficient permissions to modify this user.");

// Two schools, a principal each, a teacher at Badr, a parent each and a file each.
const char *kTwoSchools = R"(
insert into public.schools (id, name, updated_at) values
  ('Badr_qkldie_10', 'Badr Academy', '2024-04-14T09:00:00+05:45'),
  ('Everest_x7k2_04', 'Everest School', '2024-04-14T09:00:00+05:45');
insert into public.profiles (id, school_id, full_name, role, permissions, is_active) values
  ('6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7a1e63', 'Badr_qkldie_10', 'Sita Sharma', 'principal', '{}', true),
  ('0b9e7f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b', 'Badr_qkldie_10', 'Hari Thapa', 'teacher', '{"aca_exams": true}', true),
  ('a0a1a2a3-b4b5-4c6c-8d7d-e8e9f0f1f2f3', 'Badr_qkldie_10', 'Gita Karki', 'Admin', '{}', true),
  ('d0d1d2d3-e4e5-4f6f-8a7a-b8b9c0c1c2c3', 'Badr_qkldie_10', 'Dev Rai', 'developer', '{}', true),
  ('5d4c3b2a-9f8e-4d7c-b6a5-e4f3d2c1b0a9', 'Everest_x7k2_04', 'Maya Gurung', 'Principal', '{}', true);
insert into public.parents (id, school_id, father_name) values
  ('p-badr', 'Badr_qkldie_10', 'Ram Sharma'), ('p-everest', 'Everest_x7k2_04', 'Bir Gurung');
insert into storage.objects (bucket_id, name) values
  ('student-media', 'Badr_qkldie_10/profiles/a.dat'), ('student-media', 'Everest_x7k2_04/profiles/a.dat');
)";

// A row as the push sends it: insert, or update of the columns sent where the key exists.
QString upsertParent(const QString &id, const QString &school, const QString &name)
{
    // PostgreSQL checks the new row against the policy for adding before it looks at the stored
    // row. Which of the two fails decides the wording of the refusal, and several rows of
    // writes_data turn on it.
    return QStringLiteral("insert into public.parents (id, school_id, father_name) values ('%1', '%2', '%3') "
                          "on conflict (id) do update set school_id = excluded.school_id, father_name = excluded.father_name")
        .arg(id, school, name);
}

QString upsertProfile(const QString &id, const QString &school, const QString &role, bool active,
                      const QString &permissions = QStringLiteral("{}"))
{
    // The name is sent for a new row but not among the updated columns, so a stored profile keeps
    // its own. Permissions are updated each time: called without the last argument, this sets them
    // to an empty object, which changes Hari Thapa's seeded {"aca_exams": true} and leaves Sita
    // Sharma's as they were.
    return QStringLiteral("insert into public.profiles (id, school_id, full_name, role, permissions, is_active) "
                          "values ('%1', '%2', 'Name', '%3', '%4', %5) on conflict (id) do update set "
                          "school_id = excluded.school_id, role = excluded.role, permissions = excluded.permissions, "
                          "is_active = excluded.is_active")
        .arg(id, school, role, permissions, active ? QStringLiteral("true") : QStringLiteral("false"));
}

// Batches as the push sends several tables in one request.
QString pushRows(const QString &batches)
{
    // The text goes between single quotes as it stands, so the batches passed here must hold no
    // apostrophe.
    return QStringLiteral("select public.push_rows('%1'::jsonb)").arg(batches);
}

QString parentBatch(const QString &id, const QString &school, const QString &name, bool onlyNew = false)
{
    return QStringLiteral(R"({"table": "parents", "rows": [{"id": "%1", "school_id": "%2", "father_name": "%3"}], )"
                          R"("on_conflict": ["id"], "only_new": %4})")
        .arg(id, school, name, onlyNew ? QStringLiteral("true") : QStringLiteral("false"));
}


// ---- a school's rows as its stores keep them ----

// What a column holds at its fullest ("full") or barest ("bare"): the
// largest money and the longest texts the rules take, a double with a long
// binary tail; NULL wherever the column may be empty, else the smallest.
QVariant storedValue(const QString &table, const QVariantMap &column, const QString &foreignTable,
                     const QString &tag)
{
    // The order of the cases matters. Names with a fixed meaning come first, then links to other
    // tables, then flags and the columns with bounds of their own; the general rules by kind and
    // type come last and would give some of those a value the stores refuse.
    const QString name = column.value(u"name"_s).toString();
    const QString type = column.value(u"type"_s).toString().toUpper();
    const bool full = tag == u"full"_s;
    // SQLite can report a primary key column as not "notnull", so the key is looked at as well; a
    // NULL key would leave the row without an id to link to.
    const bool nullable = !column.value(u"notnull"_s).toInt() && !column.value(u"pk"_s).toInt();
    if (name == u"school_id"_s)
        return RecordConventions::kSchoolKey;
    // The id is the table and the tag, such as students-full. Links are built by the same pattern
    // below, so a full invoice finds the full student without a lookup.
    if (name == u"id"_s || (table == u"document_settings"_s && name == u"doc_type"_s))
        return table + u'-' + tag;
    if (name == u"is_synced"_s || name == u"is_deleted"_s)
        return 0;
    if (name == u"updated_at"_s)
        return RecordConventions::nowTimestamp();
    // A full row links to the full row of the other table. A bare row links to the bare one where
    // the column must be filled, and to nothing where it may be empty.
    if (!foreignTable.isEmpty())
        return full || !nullable ? QVariant(foreignTable + u'-' + tag) : QVariant();
    if (SyncTables::booleanColumns().contains(name))
        return full ? 1 : 0;
    if (table == u"users"_s && name == u"permissions"_s)
        return full ? QVariant(u"{\"fin_fees\":true}"_s) : QVariant();
    if (table == u"users"_s && name == u"username"_s && !full)
        return u"Hari"_s; // the user form takes no account without a name
    // Grading bands and papers keep their bounds apart.
    if (table == u"grading_systems"_s && name == u"min_percentage"_s)
        return full ? 90 : 0;
    // With the minimum above, the full band runs from 90 to 100 and the bare one from 0 to 0.01.
    // The maximum stays above the minimum in both, as the rules ask.
    if (table == u"grading_systems"_s && name == u"max_percentage"_s)
        return full ? 100 : 0.01;
    // Past this point a bare value is for a column that cannot be empty, so it has to be the
    // smallest one allowed and not NULL.
    if (!full && nullable)
        return {};
    // Stays empty for a column without a rule of its own, which then falls through to the checks
    // by SQL type.
    std::optional<RowRules::Kind> kind;
    for (const RowRules::Column &rule : RowRules::columns(table))
        if (rule.column == name)
            kind = rule.kind;
    const double max = InputRules::maxMoney().toDouble();
    if (kind == RowRules::Kind::Stamp)
        return u"2024-07-01T10:00:00.000+05:45"_s;
    if (kind == RowRules::Kind::Day)
        return u"2012-02-29"_s;
    // Money may be 0, but a payment of 0 is refused, so the smallest payment is one paisa, 0.01.
    if (kind == RowRules::Kind::Money || kind == RowRules::Kind::Payment)
        return full ? max : kind == RowRules::Kind::Payment ? 0.01 : 0.0;
    // A signed amount reaches as far below zero as above it, so the bare row takes the lower end
    // instead of 0.
    if (kind == RowRules::Kind::SignedMoney)
        return full ? max : -max;
    if (kind == RowRules::Kind::Figure)
        return full ? 4.0 : 0.0;
    // Both columns get the same figure, since a paper's pass marks may equal its full marks but
    // not exceed them. The bare paper has 0.01 because full marks of 0 are refused.
    if (table == u"exam_schedules"_s && (name == u"full_marks"_s || name == u"pass_marks"_s))
        return full ? max : 0.01;
    if (type == u"INTEGER"_s)
        return full ? 7 : 0;
    // A third of a hundred has no end in binary, so a digit lost on the way up or down shows when
    // storedRows compares all seventeen.
    if (type == u"REAL"_s)
        return full ? 100.0 / 3 : 0.0;
    if (!full)
        return u""_s;
    const int length = kind == RowRules::Kind::Remarks ? InputRules::kMaxRemarks : InputRules::kMaxShortText;
    // Devanagari letters, an apostrophe, double quotes, a percent sign and an underscore each mean
    // trouble somewhere on the way: in SQL text, in JSON or in a byte count taken for a length.
    QString text = name + u" ज्ञान O'Brien \"q\" 50% _ "_s;
    if (kind == RowRules::Kind::Remarks || kind == RowRules::Kind::Lines)
        text += u"\nline two "_s;
    // Pads or cuts to exactly the limit, so the longest text allowed is what travels. The filling
    // is a letter and not a blank, since a trailing blank might be trimmed. A column without a
    // rule keeps the short text.
    if (kind)
        return text.leftJustified(length, u'x', true);
    return text;
}

// A full and a bare row of every table the sync pushes (the school row
// and its principal are the office's own).
void fillEveryTable(SqlConnection &c)
{
    for (const QString &table : SyncTables::order()) {
        if (!SyncTables::isPushed(table) || table == u"schools"_s)
            continue;
        // Maps each linking column to the table it points at. A column that is no link is missing
        // here and reads as an empty name, which storedValue takes as "no link".
        QHash<QString, QString> foreign;
        for (const QVariantMap &fk : c.query(u"SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?)"_s, {table}))
            foreign.insert(fk.value(u"from"_s).toString(), fk.value(u"table"_s).toString());
        const QList<QVariantMap> columns = c.query(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"_s, {table});
        for (const QString &tag : {u"full"_s, u"bare"_s}) {
            QStringList names;
            QVariantList values;
            for (const QVariantMap &column : columns) {
                const QString name = column.value(u"name"_s).toString();
                if (table == u"users"_s && (name == u"last_login"_s))
                    continue;
                names << u'"' + name + u'"';
                // A link to schools is passed as no link: the office has its own school row, and
                // there is none called schools-full or schools-bare.
                values << storedValue(table, column, foreign.value(name) == u"schools"_s ? QString() : foreign.value(name), tag);
            }
            c.exec(u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s), QStringList(names.size(), u"?"_s).join(u", "_s)),
                   values);
        }
    }
    // The school's own row, every typed column filled.
    for (const QVariantMap &column : c.query(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info('schools')"_s)) {
        // The id and the stamp are left alone: other rows hang on the id, and the stamp is set
        // once all the texts are in. There is no "where", as the office holds one school.
        const QString name = column.value(u"name"_s).toString();
        if (column.value(u"type"_s).toString().toUpper() == u"TEXT"_s && name != u"id"_s && name != u"updated_at"_s)
            c.exec(u"UPDATE schools SET \"%1\" = ? "_s.arg(name), {storedValue(u"schools"_s, column, {}, u"full"_s)});
    }
    // Marks the row as waiting, since these updates went round the stores and the push sends what
    // is not yet synced.
    c.exec(u"UPDATE schools SET is_synced = 0, updated_at = ?"_s, {RecordConventions::nowTimestamp()});
}

// Rows as the forms' own stores write them: a marks sheet with a blank
// cell, a grade letter, a typed decimal and the ends of the paper; grading
// bands; a scholarship, a fee, a wallet deposit, a payment, expenses, an
// income and an asset at the largest and smallest amounts the rules allow.
void storeAsTheFormsDo(SqlConnection &c)
{
    const double max = InputRules::maxMoney().toDouble();
    QList<MarksSaveRecord> sheet;
    // The five marks share student, subject, exam and class and differ in batch, which is part of
    // a mark's key, so they are stored as five rows. The batch names also fix the order in which
    // storedRowsComeBackAsStored reads them back.
    const QList<std::pair<QString, QVariant>> cells = {
        {u"blank"_s, u""_s}, {u"letter"_s, u"A+"_s}, {u"typed"_s, u"45.5"_s}, {u"full"_s, u"100"_s}, {u"none"_s, u"0"_s}};
    for (const auto &[batch, value] : cells) {
        MarksSaveRecord r;
        r.studentId = u"students-full"_s;
        r.subjectId = u"subjects-full"_s;
        r.examId = u"exams-full"_s;
        r.gradeLevel = u"7"_s;
        r.batch = batch;
        r.marksObtained = value;
        r.remarks = u"Absent on Monday"_s;
        sheet << r;
    }
    MarksRepository(c).saveBulkMarks(sheet);
    GradingSystemRepository grading(c);
    grading.insertRange({u"A+"_s, u"7"_s, 90, 100, 4.0});
    grading.insertRange({u"NG"_s, u"7"_s, 0, 19.99, 0});
    FeeRepository fees(c, RecordConventions::kSchoolKey);
    fees.insertFeeCategory({{u"id"_s, u"fc-lab"_s}, {u"name"_s, u"Lab Fee"_s}, {u"frequency"_s, u"Monthly"_s}, {u"amount"_s, max},
                            {u"applied_to_grade"_s, u"7"_s}, {u"effective_from"_s, u"2024-07-16"_s}});
    fees.saveBulkScholarships({{{u"id"_s, u"sch-max"_s}, {u"student_id"_s, u"students-full"_s}, {u"name"_s, u"Lab Fee"_s},
                                {u"discount_type"_s, u"Fixed"_s}, {u"discount_value"_s, max}, {u"effective_date"_s, u"2024-07-16"_s},
                                {u"is_active"_s, 1}, {u"is_deleted"_s, 0}, {u"base_fee_at_time"_s, 0.0}}});
    QString refused;
    QVERIFY2(AdvanceRepository(c, RecordConventions::kSchoolKey)
                 .depositAdvance(u"students-bare"_s, max, u"Cash"_s, u"R-7"_s, u"7"_s, u"A"_s, &refused),
             qPrintable(refused));
    // The payroll rows further down add up: 30000 earned in the first month is 1935.48 adjusted
    // and 28064.52 paid. The second month has the same 30000 earned and a single paisa paid. Its
    // last day, 2081-04-32, is a Nepali date, where a month can have 32 days; read as a Gregorian
    // day it would not exist.
    ExpenseRepository expenses(c);
    expenses.addExpense(u"expense_categories-full"_s, u"Gita Stores"_s, u"Cash"_s, u"V-1"_s, u"Chalk"_s, 0.01);
    expenses.addExpense(u"expense_categories-full"_s, u"Everest Builders"_s, u"Bank"_s, u"V-2"_s, u"Hall"_s, max);
    // A salary part-paid over two months, as the payroll books it: each month
    // its own rows, the first month's earnings accrued whole.
    for (const auto &[method, amount, first, last] :
         {std::tuple(u"Accrual"_s, 30000.0, u"2081-03-01"_s, u"2081-03-31"_s),
          std::tuple(u"Adjustment"_s, 1935.48, u"2081-03-01"_s, u"2081-03-31"_s),
          std::tuple(u"Cash"_s, 28064.52, u"2081-03-01"_s, u"2081-03-31"_s),
          std::tuple(u"Accrual"_s, 30000.0, u"2081-04-01"_s, u"2081-04-32"_s),
          std::tuple(u"Cash"_s, 0.01, u"2081-04-01"_s, u"2081-04-32"_s)})
        expenses.addPayrollExpense(u"expense_categories-full"_s, u"Ram Thapa"_s, method, u"PAYROLL-1"_s,
                                   u"Salary ("_s + first + u" to "_s + last + u')', amount, first, last);
    OtherIncomeRepository(c).addOtherIncome(u"Donation"_s, QDateTime(QDate(2024, 7, 16), QTime(10, 0)), u"Cash"_s, u"Old Students"_s,
                                            u"D-1"_s, max, u"Library"_s);
    // A paisa paid on the largest bill, a family with only a guardian, a
    // written-down asset, an exam with its papers at the default marks.
    QVERIFY(fees.processPartialPayment({u"fee_invoices-full"_s}, u"Cash"_s, 0, 0, 0.01, 0, 0.01));
    ParentModel guardian;
    guardian.id = u"fam-guardian"_s;
    guardian.guardianName = u"कमला गुरुङ"_s;
    ParentRepository(c).registerParent(guardian);
    AssetModel bus;
    bus.schoolId = RecordConventions::kSchoolKey;
    bus.name = u"Bus"_s;
    bus.category = u"Vehicle"_s;
    // The lowest figure a signed amount may hold, so the written-down asset tests the lower end as
    // the deposit and the income test the upper.
    bus.purchasePrice = -max;
    bus.purchaseDate = u"2024-07-16"_s;
    bus.salePrice = 0.0;
    AssetRepository(c).addAsset(bus);
    QVERIFY(ExamRepository(c, RecordConventions::kSchoolKey)
                .createExamInstance({}, {}, u"2024-07-20T00:00:00.000"_s, u"First Terminal"_s, u"2024-07-16T00:00:00.000"_s, 100.0,
                                    35.0, u"exam_types-full"_s));
}

// Every kept column of a table's rows, as SQLite holds it (the type and,
// for a real, all seventeen digits), by key; the local-only columns aside.
QHash<QString, QString> storedRows(SyncOffice &o, const QString &table)
{
    QStringList columns;
    // Columns that stay on one machine are left out, as they would differ between the office that
    // sent a row and the one that pulled it even when the sync did its work.
    for (const QString &column : o.db->run([table](SqlConnection &c) { return c.tableColumns(table); }).result()) {
        if (column == u"is_synced"_s || (table == u"users"_s && (column == u"email"_s || column == u"password_hash"_s || column == u"last_login"_s))
            || (table == u"schools"_s && (column == u"school_id"_s || column == u"media_root_path"_s || column == u"report_color"_s)))
            continue;
        // Each column becomes name=type:value, so a 45.5 that came back as the text '45.5' shows
        // as a difference. The "!" lets SQLite print more than its usual sixteen digits. quote()
        // turns NULL into the word NULL; a real NULL would make the whole joined line NULL and
        // hide the other columns.
        columns << u"'%1=' || typeof(\"%1\") || ':' || CASE typeof(\"%1\") WHEN 'real' THEN printf('%!.17g', \"%1\") "
                   "ELSE quote(\"%1\") END"_s.arg(column);
    }
    // Tables with a key of several columns have them joined by a bar, so one text serves as the
    // key of the hash.
    const QStringList keys = SyncTables::keyColumns(table);
    QHash<QString, QString> rows;
    for (const QVariantMap &row : o.query(u"SELECT %1 AS k, %2 AS v FROM \"%3\""_s.arg(keys.join(u" || '|' || "_s),
                                                                                          columns.join(u" || ' ' || "_s), table)))
        rows.insert(row.value(u"k"_s).toString(), row.value(u"v"_s).toString());
    return rows;
}
} // namespace

class TestCloudSchema : public QObject {
    Q_OBJECT
private:
    PostgresServer m_server;
    // Set as the last step of initTestCase, so it stands for a running server with the schema
    // applied twice and the two schools in it.
    bool m_up = false;
    std::unique_ptr<SignedInStandin> m_standin; // started by the first test that needs it

    // The stand-in's seed principal as a principal of Badr in the project.
    bool holdSeedPrincipal()
    {
        // Runs as the superuser, past row security, and stays, since psql() opens no transaction
        // of its own to roll back. Repeated calls change nothing. It gives Badr a fifth profile,
        // while a row of reads_data counts four: that test has to run before the slots that call
        // this, and QtTest runs slots in the order they are declared.
        const auto profile = m_server.psql(u"insert into public.profiles (id, school_id, full_name, role, is_active) "
                                           "values ('%1', '%2', 'Principal', 'principal', true) on conflict (id) do nothing"_s
                                               .arg(CloudStandin::seedUserId(), kBadr));
        if (!profile.ok)
            qWarning().noquote() << profile.err;
        return profile.ok;
    }

    void requireServer()
    {
        if (!m_up)
            QSKIP("PostgreSQL 15 is not installed (scripts/setup.sh installs it)");
    }

private slots:
    void initTestCase()
    {
        // Leaves without a failure and with m_up still false, which requireServer() turns into a
        // skip with its reason.
        if (!PostgresServer::installed())
            return;
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Comes before the schema, which refers to the roles, auth.uid() and storage tables this
        // file makes.
        const auto service = m_server.psql(QString::fromUtf8(readAll(sourceFile(QStringLiteral("tests/data/cloud/service_standin.sql")))));
        QVERIFY2(service.ok, qPrintable(service.err));
        const QString schema = QString::fromUtf8(readAll(sourceFile(QStringLiteral("cloud/schema.sql"))));
        // A missing file or an unset source folder reads as an empty text, and psql would run an
        // empty script without complaint.
        QVERIFY(!schema.isEmpty());
        // A school runs the same file again when it updates, so the second pass has to go through
        // over what the first one made. Warnings are looked for as well as errors, since psql ends
        // well in spite of them.
        for (int pass = 1; pass <= 2; ++pass) {
            const auto applied = m_server.psql(schema);
            QVERIFY2(applied.ok, qPrintable(QStringLiteral("pass %1: %2").arg(pass).arg(applied.err)));
            QVERIFY2(!applied.err.contains(QStringLiteral("WARNING")), qPrintable(applied.err));
        }
        const auto seeded = m_server.psql(QString::fromUtf8(kTwoSchools));
        QVERIFY2(seeded.ok, qPrintable(seeded.err));
        m_up = true;
    }
    void cleanupTestCase()
    {
        m_standin.reset();
        m_server.stop();
    }

    // The committed file is what the program's schema makes today: a table
    // added to the program without regenerating it fails here.
    void committedFileIsCurrent()
    {
        // Needs no server: the tool prints the schema it makes from the program's tables, and the
        // two texts are compared byte for byte. A hand edit of the file fails here just as a
        // forgotten regeneration does.
        QProcess print;
        print.start(qEnvironmentVariable("KOLVANE_BINARY_DIR") + QStringLiteral("/tools/cloud-standin/cloud-standin"),
                    {QStringLiteral("--print-schema")});
        QVERIFY(print.waitForFinished(30000));
        QCOMPARE(print.exitCode(), 0);
        const QByteArray made = print.readAllStandardOutput();
        QVERIFY2(made == readAll(sourceFile(QStringLiteral("cloud/schema.sql"))),
                 "cloud/schema.sql is out of date: cloud-standin --print-schema > cloud/schema.sql");
    }

    // Every cloud table has the program's columns plus the arrival stamp, row
    // security on, a policy for reading, adding and changing, and the stamp trigger.
    void everyTableIsHeld()
    {
        requireServer();
        // An empty in-memory database made by the program's own code is the source of the expected
        // columns, so a new column is asked of the cloud without a change to this test.
        SqlConnection scratch(QStringLiteral(":memory:"));
        DatabaseSchema::create(scratch);
        QStringList expectedTables;
        QStringList expectedLines;
        QString script;
        for (const QString &table : DatabaseSchema::tableNames()) {
            // These two tables are not served by the cloud. The last check of this test compares
            // the whole list of public tables, so it would fail if either turned up there.
            if (table == QLatin1String("sync_info") || table == QLatin1String("sync_operations"))
                continue;
            // Accounts go by another name in the cloud: users are profiles there, and the username
            // column is full_name. The e-mail, password hash and last sign-in are dropped below
            // and have no column there.
            const QString cloud = table == QLatin1String("users") ? QStringLiteral("profiles") : table;
            expectedTables << cloud;
            QStringList expected;
            for (const QString &column : scratch.tableColumns(table)) {
                if (column == QLatin1String("is_synced"))
                    continue;
                if (table == QLatin1String("users")) {
                    if (column == QLatin1String("email") || column == QLatin1String("password_hash") || column == QLatin1String("last_login"))
                        continue;
                    expected << (column == QLatin1String("username") ? QStringLiteral("full_name") : column);
                } else {
                    expected << column;
                }
            }
            expected << QStringLiteral("arrived_at");
            // Sorted by code unit, as the query sorts: the server was set up with --no-locale, so
            // its text order is plain byte order. Under a language's order the underscores in the
            // column names could fall elsewhere and the lists would not match.
            expected.sort();
            // The line psql prints for a table, its columns parted by bars: name, column list, t
            // for row security, the commands with a policy, and one stamp trigger. No policy for
            // deleting is expected, so one added to the schema would fail here.
            expectedLines << cloud + u'|' + expected.join(u',') + QStringLiteral("|t|INSERT,SELECT,UPDATE|1");
            // One session for every table: a process and a sign-in each would
            // cost more than the questions.
            script += QStringLiteral(
                          "select '%1', "
                          "(select string_agg(column_name::text, ',' order by column_name) from information_schema.columns "
                          "where table_schema = 'public' and table_name = '%1'), "
                          "c.relrowsecurity, "
                          "(select string_agg(cmd, ',' order by cmd) from pg_policies where schemaname = 'public' and tablename = '%1'), "
                          "(select count(*) from pg_trigger t where t.tgrelid = c.oid and t.tgname = 'stamp_arrival') "
                          "from pg_class c where c.oid = 'public.%1'::regclass;\n")
                          .arg(cloud);
        }
        const auto held = m_server.psql(script);
        QVERIFY2(held.ok, qPrintable(held.err));
        // Each question gives one row, in the order the script asks them, so the lines can be
        // compared by position once their number is known to agree.
        const QStringList lines = held.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), expectedLines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines.at(i), expectedLines.at(i));
        expectedTables.sort();
        // Catches the opposite mistake, a table in the cloud that the program does not have.
        const auto tables = m_server.psql(QStringLiteral(
            "select string_agg(tablename, ',' order by tablename) from pg_tables where schemaname = 'public'"));
        QCOMPARE(tables.out, expectedTables.join(QLatin1Char(',')));
    }

    void reads_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        const QString parents = QStringLiteral("select string_agg(id, ',' order by id) from public.parents");
        const QString objects = QStringLiteral("select string_agg(name, ',' order by name) from storage.objects");
        QTest::newRow("Badr teacher, parents") << kBadrTeacher << parents << QStringLiteral("p-badr");
        QTest::newRow("Everest principal, parents") << kEverestPrincipal << parents << QStringLiteral("p-everest");
        // Row security hides foreign rows without an error. string_agg over no rows is NULL, which
        // psql prints as nothing, so the expected answer is an empty text.
        QTest::newRow("Everest asks for Badr's by name")
            << kEverestPrincipal << parents + QStringLiteral(" where school_id = 'Badr_qkldie_10'") << QString();
        QTest::newRow("Everest principal, schools")
            << kEverestPrincipal << QStringLiteral("select string_agg(id, ',') from public.schools") << kEverest;
        // The four are Badr's principal, teacher, admin and developer. The fifth seeded profile is
        // Everest's and must not be counted.
        QTest::newRow("Badr teacher, profiles")
            << kBadrTeacher << QStringLiteral("select count(*) from public.profiles") << QStringLiteral("4");
        QTest::newRow("Badr teacher, files") << kBadrTeacher << objects << QStringLiteral("Badr_qkldie_10/profiles/a.dat");
        QTest::newRow("Everest principal, files")
            << kEverestPrincipal << objects << QStringLiteral("Everest_x7k2_04/profiles/a.dat");
        // Leaves the user's role for a moment: as the owner and with empty claims it switches the
        // teacher off, then takes up the role and the claims again. The change has to come from no
        // signed-in user, because a user may not change their own active flag. The two answers
        // come on two lines, the teacher's own name and 0 parents.
        QTest::newRow("deactivated teacher, own profile only")
            << kBadrTeacher
            << QStringLiteral("reset role;\nset local request.jwt.claims = '{}';\n"
                              "update public.profiles set is_active = false where id = '%1';\n"
                              "set local request.jwt.claims = '{\"sub\": \"%1\"}';\nset local role authenticated;\n"
                              "select string_agg(full_name, ',') from public.profiles;\n"
                              "select count(*) from public.parents").arg(kBadrTeacher)
            << QStringLiteral("Hari Thapa\n0");
        QTest::newRow("unknown user, parents")
            << QStringLiteral("11111111-2222-3333-4444-555555555555") << parents << QString();
    }
    void reads()
    {
        requireServer();
        QFETCH(QString, user);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        // Rolled back, so the teacher switched off in one row is active again in the next.
        const auto result = m_server.request(user, query);
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out, expected);
    }

    // Each write as the given user: refused with the service's words, or
    // done, with the owner's view of the outcome.
    void writes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        QTest::addColumn<QString>("check");   // read as the owner after an allowed write
        QTest::addColumn<QString>("expected");
        // The two wordings tell which check failed. The first is about the new row and the policy
        // for writing it, the second, with USING, about the stored row the upsert would change.
        const QString rls = QStringLiteral("new row violates row-level security policy for table \"%1\"");
        const QString usingRls = QStringLiteral("new row violates row-level security policy (USING expression) for table \"%1\"");
        const QString own = QStringLiteral("A user may not change their own role, school or active flag");
        const QString teacher = QStringLiteral("select role || ',' || school_id || ',' || is_active from public.profiles where id = '%1'")
                                    .arg(kBadrTeacher);
        const QString badrParent = QStringLiteral("select school_id || ',' || father_name from public.parents where id = 'p-badr'");

        QTest::newRow("new row in the other school")
            << kEverestPrincipal << upsertParent(QStringLiteral("p-new"), kBadr, QStringLiteral("X")) << rls.arg(QStringLiteral("parents"))
            << QString() << QString();
        // The row sent names the user's own school and so passes as a new row. The stored row
        // belongs to Badr, and the upsert stops at that, with the USING wording.
        QTest::newRow("other school's row taken over")
            << kEverestPrincipal << upsertParent(QStringLiteral("p-badr"), kEverest, QStringLiteral("X"))
            << usingRls.arg(QStringLiteral("parents")) << QString() << QString();
        // The same upsert with Badr's id in the row fails one step earlier, as a new row the user
        // may not add.
        QTest::newRow("other school's row overwritten")
            << kEverestPrincipal << upsertParent(QStringLiteral("p-badr"), kBadr, QStringLiteral("X"))
            << rls.arg(QStringLiteral("parents")) << QString() << QString();
        // A plain update does not fail on rows the user cannot see, it finds none to change. So no
        // refusal is expected, and the owner's view has to show the old name.
        QTest::newRow("other school's row updated in place")
            << kEverestPrincipal << QStringLiteral("update public.parents set father_name = 'X' where id = 'p-badr'") << QString()
            << badrParent << QStringLiteral("Badr_qkldie_10,Ram Sharma");
        QTest::newRow("own school's row") << kBadrTeacher << upsertParent(QStringLiteral("p-badr"), kBadr, QStringLiteral("Ram Prasad Sharma"))
                                          << QString() << badrParent << QStringLiteral("Badr_qkldie_10,Ram Prasad Sharma");
        // The public key's role has no rights on the table, so PostgreSQL refuses before any
        // policy is asked, and the text speaks of permission and not of row security.
        QTest::newRow("public key reads") << kAnon << QStringLiteral("select * from public.parents")
                                          << QStringLiteral("permission denied for table parents") << QString() << QString();
        QTest::newRow("public key writes") << kAnon << upsertParent(QStringLiteral("p-anon"), kBadr, QStringLiteral("X"))
                                           << QStringLiteral("permission denied for table parents") << QString() << QString();

        // The upsert is judged first as a new profile, which a teacher may not add, so the answer
        // is the policy's. The plain update in the next row gets past the policy for one's own
        // profile and meets the rule on role, school and active flag.
        QTest::newRow("teacher makes self principal, as the push sends it")
            << kBadrTeacher << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("principal"), true) << rls.arg(QStringLiteral("profiles"))
            << QString() << QString();
        QTest::newRow("teacher makes self principal in place")
            << kBadrTeacher << QStringLiteral("update public.profiles set role = 'principal' where id = '%1'").arg(kBadrTeacher) << own
            << QString() << QString();
        QTest::newRow("teacher moves to the other school")
            << kBadrTeacher << QStringLiteral("update public.profiles set school_id = 'Everest_x7k2_04' where id = '%1'").arg(kBadrTeacher)
            << own << QString() << QString();
        QTest::newRow("teacher grants self permissions")
            << kBadrTeacher
            << QStringLiteral("update public.profiles set permissions = '{\"fin_fees\": true}' where id = '%1'").arg(kBadrTeacher)
            << kManage << QString() << QString();
        // The name is not among the fields a user is kept from changing on their own profile. This
        // shows the refusals around it come from the fields and not from the row.
        QTest::newRow("teacher renames self")
            << kBadrTeacher << QStringLiteral("update public.profiles set full_name = 'Hari B. Thapa' where id = '%1'").arg(kBadrTeacher)
            << QString() << QStringLiteral("select full_name from public.profiles where id = '%1'").arg(kBadrTeacher)
            << QStringLiteral("Hari B. Thapa");
        // The flag is joined to a text, and PostgreSQL then writes it as true or false; a boolean
        // column printed by itself would be t or f, as in everyTableIsHeld.
        QTest::newRow("principal deactivates own school's teacher")
            << kBadrPrincipal << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false) << QString() << teacher
            << QStringLiteral("teacher,Badr_qkldie_10,false");
        QTest::newRow("principal deactivates self")
            << kBadrPrincipal << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), false) << own << QString()
            << QString();
        QTest::newRow("other school's principal deactivates the teacher")
            << kEverestPrincipal << upsertProfile(kBadrTeacher, kEverest, QStringLiteral("teacher"), false)
            << usingRls.arg(QStringLiteral("profiles")) << QString() << QString();
        QTest::newRow("other school's principal, teacher's row as stored")
            << kEverestPrincipal << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false)
            << rls.arg(QStringLiteral("profiles")) << QString() << QString();
        QTest::newRow("other school's principal, in place")
            << kEverestPrincipal << QStringLiteral("update public.profiles set is_active = false where id = '%1'").arg(kBadrTeacher)
            << QString() << teacher << QStringLiteral("teacher,Badr_qkldie_10,true");

        // Who manages whom inside the school.
        const QString principal = QStringLiteral("select role || ',' || is_active from public.profiles where id = '%1'").arg(kBadrPrincipal);
        // A well-formed id that no seeded profile has, so an upsert with it adds a profile and
        // does not change one.
        const QString newId = QStringLiteral("99999999-8888-4777-8666-555555555555");
        // From here on the rows fix who may manage whom. A principal may add an admin; an admin
        // may handle teachers and accountants but no principal, no admin and not their own
        // permissions; a developer manages nobody. The seed writes Gita Karki's role as "Admin",
        // so a capital letter must not cost the role its rights.
        QTest::newRow("admin deactivates the principal")
            << kBadrAdmin << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), false) << kManage << QString() << QString();
        QTest::newRow("admin demotes the principal in place")
            << kBadrAdmin << QStringLiteral("update public.profiles set role = 'teacher' where id = '%1'").arg(kBadrPrincipal) << kManage
            << QString() << QString();
        QTest::newRow("admin adds a principal")
            << kBadrAdmin << upsertProfile(newId, kBadr, QStringLiteral("principal"), true) << kManage << QString() << QString();
        QTest::newRow("admin adds an admin")
            << kBadrAdmin << upsertProfile(newId, kBadr, QStringLiteral("admin"), true) << kManage << QString() << QString();
        QTest::newRow("admin promotes the teacher to admin")
            << kBadrAdmin << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("admin"), true) << kManage << QString() << QString();
        QTest::newRow("admin grants itself permissions")
            << kBadrAdmin
            << QStringLiteral("update public.profiles set permissions = '{\"fin_fees\": true}' where id = '%1'").arg(kBadrAdmin) << kManage
            << QString() << QString();
        QTest::newRow("admin deactivates the teacher")
            << kBadrAdmin << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false) << QString() << teacher
            << QStringLiteral("teacher,Badr_qkldie_10,false");
        QTest::newRow("admin adds an accountant")
            << kBadrAdmin << upsertProfile(newId, kBadr, QStringLiteral("accountant"), true) << QString()
            << QStringLiteral("select role from public.profiles where id = '%1'").arg(newId) << QStringLiteral("accountant");
        QTest::newRow("developer deactivates the teacher")
            << kBadrDeveloper << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false) << kManage << QString() << QString();
        QTest::newRow("developer adds a teacher")
            << kBadrDeveloper << upsertProfile(newId, kBadr, QStringLiteral("teacher"), true) << kManage << QString() << QString();
        QTest::newRow("principal adds an admin")
            << kBadrPrincipal << upsertProfile(newId, kBadr, QStringLiteral("admin"), true) << QString()
            << QStringLiteral("select role from public.profiles where id = '%1'").arg(newId) << QStringLiteral("admin");
        // Permissions are the one part of their own profile a principal changes here. Role, school
        // and active flag are sent as stored, so the rule against changing those has nothing to
        // refuse.
        QTest::newRow("principal grants itself permissions")
            << kBadrPrincipal << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), true, QStringLiteral(R"({"fin_fees": true})"))
            << QString() << principal << QStringLiteral("principal,true");
        // A push sends whole rows, also ones the user may not manage. The rule has to look at what
        // changes: this row, equal to the stored one, must pass.
        QTest::newRow("admin sends the principal's profile unchanged")
            << kBadrAdmin << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), true) << QString() << principal
            << QStringLiteral("principal,true");

        // Several tables in one request: the same rules, all or nothing.
        const QString category = QStringLiteral(R"({"table": "expense_categories", "rows": [{"id": "ec-push", "school_id": "%1", )"
                                                R"("name": "Fuel", "is_deleted": 0}], "on_conflict": ["id"]})");
        // The answer 2,1,true means two rows, one distinct arrival, and that arrival equal to
        // now(). PostgreSQL keeps now() fixed at the start of the transaction, and the check runs
        // in the same one, so the two can be compared exactly.
        QTest::newRow("push: own school's rows of two tables, one arrival")
            << kBadrTeacher << pushRows(QStringLiteral("[%1, %2]").arg(parentBatch(QStringLiteral("p-push"), kBadr, QStringLiteral("Shyam")),
                                                                        category.arg(kBadr)))
            << QString()
            << QStringLiteral("select count(*) || ',' || count(distinct arrived_at) || ',' || bool_and(arrived_at = now()) from "
                              "(select arrived_at from public.parents where id = 'p-push' union all "
                              "select arrived_at from public.expense_categories where id = 'ec-push') s")
            << QStringLiteral("2,1,true");
        QTest::newRow("push: a stored row updated by its key")
            << kBadrTeacher << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-badr"), kBadr, QStringLiteral("Ram P. Sharma"))))
            << QString() << badrParent << QStringLiteral("Badr_qkldie_10,Ram P. Sharma");
        // The seeded row arrived in an earlier transaction than this request's.
        const QString badrArrival = QStringLiteral("select father_name || ',' || (arrived_at = now()) from public.parents "
                                                   "where id = 'p-badr'");
        // An offices' pull goes by the arrival stamp. A row sent again with nothing new in it must
        // keep its old one, or each push would send every office the same rows once more.
        QTest::newRow("push: a stored row sent again unchanged keeps its arrival")
            << kBadrTeacher << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-badr"), kBadr, QStringLiteral("Ram Sharma"))))
            << QString() << badrArrival << QStringLiteral("Ram Sharma,false");
        QTest::newRow("push: a stored row sent changed arrives")
            << kBadrTeacher << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-badr"), kBadr, QStringLiteral("Ram P. Sharma"))))
            << QString() << badrArrival << QStringLiteral("Ram P. Sharma,true");
        // Here only_new is true, so the name "X" is dropped and the stored row stays as it was.
        QTest::newRow("push: only new leaves the stored row")
            << kBadrTeacher << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-badr"), kBadr, QStringLiteral("X"), true)))
            << QString() << badrParent << QStringLiteral("Badr_qkldie_10,Ram Sharma");
        // A student registered through the form has no batch: the same mark sent
        // by two offices under two ids, and sent again, stays one row.
        const QString mark = QStringLiteral(R"({"table": "marks_entry", "rows": [{"id": "%1", "school_id": "%2", "student_id": "s-n", )"
                                            R"("subject_id": "sub-n", "exam_id": "ex-n", "grade_level": "7", "batch": null, )"
                                            R"("marks_obtained": %3}], "on_conflict": ["student_id", "subject_id", "exam_id", )"
                                            R"("grade_level", "batch"]})");
        // Three pushes of one mark: m-1 with 45, m-2 with 46, m-2 with 52. What stays is one row,
        // m-2:52. An ordinary unique rule takes two empty batches as different and would keep two
        // rows, so the key has to treat them as equal.
        QTest::newRow("push: a mark without a batch is one row")
            << kBadrTeacher
            << QStringLiteral("insert into public.exam_types (id, school_id, name) values ('et-n', '%1', 'Terminal');\n"
                              "insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-n', '%1', 'et-n', '2081');\n"
                              "%2;\n%3;\n%4")
                   .arg(kBadr, pushRows(QLatin1Char('[') + mark.arg(QStringLiteral("m-1"), kBadr, QStringLiteral("45")) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + mark.arg(QStringLiteral("m-2"), kBadr, QStringLiteral("46")) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + mark.arg(QStringLiteral("m-2"), kBadr, QStringLiteral("52")) + QLatin1Char(']')))
            << QString()
            << QStringLiteral("select count(*) || ',' || string_agg(id || ':' || marks_obtained, ',') from public.marks_entry "
                              "where student_id = 's-n'")
            << QStringLiteral("1,m-2:52");
        // Two versions of one record: the one that arrives last stays, whatever
        // its stamp, save that a locked mark stays against one without the
        // lock; a record whose key columns change moves, alone or onto another's key.
        const QString setup = QStringLiteral("insert into public.exam_types (id, school_id, name) values ('et-k', '%1', 'Terminal');\n"
                                             "insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-k', '%1', 'et-k', '2081');\n"
                                             "%2;\n%3").arg(kBadr);
        const QString keyed = QStringLiteral(R"({"table": "marks_entry", "rows": [{"id": "%1", "school_id": "Badr_qkldie_10", )"
                                             R"("student_id": "s-k", "subject_id": "sub-k", "exam_id": "ex-k", "grade_level": "7", )"
                                             R"("batch": %2, "marks_obtained": %3, "snapshot_subject_type": %4, "is_deleted": 0, )"
                                             R"("updated_at": "%5"}], "on_conflict": ["student_id", "subject_id", "exam_id", )"
                                             R"("grade_level", "batch"]})");
        // The batch is passed as raw JSON, either null or a text with its quotes. The lock is the
        // subject type being filled: "Main" for a locked mark, null for an open one.
        const auto markPush = [&](const QString &id, const QString &batch, int marks, bool locked, const QString &at) {
            return pushRows(QLatin1Char('[') + keyed.arg(id, batch, QString::number(marks),
                                                         locked ? QStringLiteral("\"Main\"") : QStringLiteral("null"), at) + QLatin1Char(']'));
        };
        // Prints each record as id:batch:marks:lock:deleted, with a dash for an empty value. So
        // m-b:2081:50:-:0 is m-b in batch 2081 with 50 marks, not locked and not deleted.
        const QString marksOf = QStringLiteral("select string_agg(id || ':' || coalesce(batch, '-') || ':' || marks_obtained || ':' "
                                               "|| coalesce(snapshot_subject_type, '-') || ':' || is_deleted, "
                                               "',' order by id) from public.marks_entry where student_id = 's-k'");
        const QString early = QStringLiteral("2024-07-01T10:00:00+05:45");
        const QString late = QStringLiteral("2024-07-02T10:00:00+05:45");
        // m-a with 46 carries the stamp of 2 July and arrives first; m-b with 50 carries 1 July
        // and arrives second. Both have the same key, so one row stays, the later to arrive, and
        // it takes over the id as well.
        QTest::newRow("push: an edit stamped earlier but arriving later stays")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 46, false, late),
                                         markPush(QStringLiteral("m-b"), QStringLiteral("\"2081\""), 50, false, early))
            << QString() << marksOf << QStringLiteral("m-b:2081:50:-:0");
        QTest::newRow("push: a locked mark arriving later replaces the locked one, whatever its stamp")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 46, true, late),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 50, true, early))
            << QString() << marksOf << QStringLiteral("m-a:2081:50:Main:0");
        // The one case where arriving last does not win. The open mark of 50 has the later stamp
        // too and still leaves the locked 46 alone, and it does so without an error.
        QTest::newRow("push: a mark without the lock leaves the locked one")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 46, true, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 50, false, late))
            << QString() << marksOf << QStringLiteral("m-a:2081:46:Main:0");
        // The lock works one way: a locked 46 replaces an open 50 under the same key.
        QTest::newRow("push: a later locked mark replaces the unlocked one")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 50, false, early),
                                         markPush(QStringLiteral("m-b"), QStringLiteral("\"2081\""), 46, true, late))
            << QString() << marksOf << QStringLiteral("m-b:2081:46:Main:0");
        // The key columns sent match no stored row, since the batch is new, but the id does. The
        // record has to move to the new batch; a second row with the same id could not be added.
        QTest::newRow("push: a mark's batch corrected")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, false, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, late))
            << QString() << marksOf << QStringLiteral("m-a:2081:47:-:0");
        // m-a moves onto the key m-b already holds. The row at that key takes the 47 and keeps its
        // id m-b, and m-a stays behind at its old key with 46, marked as deleted. Offices that
        // hold m-a then learn that it is gone.
        QTest::newRow("push: a mark's batch corrected onto another record")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, false, early) + QStringLiteral(";\n")
                                             + markPush(QStringLiteral("m-b"), QStringLiteral("\"2081\""), 50, false, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, late))
            << QString() << marksOf << QStringLiteral("m-a:-:46:-:1,m-b:2081:47:-:0");
        QTest::newRow("push: a batch correction stamped earlier moves the record")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, false, late),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, early))
            << QString() << marksOf << QStringLiteral("m-a:2081:47:-:0");
        // A lock also holds a record in its place: neither the new batch nor the 47 gets through,
        // and no second record appears at the new key.
        QTest::newRow("push: a batch correction without the lock leaves the locked record")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, true, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, late))
            << QString() << marksOf << QStringLiteral("m-a:-:46:Main:0");
        // A bill's raising stamp, once the cloud holds one, stays against rows
        // sent without it (an office on an older program); a row without it
        // stored first takes the first one sent.
        const QString bill = QStringLiteral(R"({"table": "fee_invoices", "rows": [{"id": "fi-r", "school_id": "Badr_qkldie_10", )"
                                            R"("student_id": "s-bill", "category_id": "fc-bill", "fee_name": "Tuition", )"
                                            R"("billing_month": "2081-08", "amount_due": 4000, "remaining_balance": %1, %2)"
                                            R"("updated_at": "%3"}], "on_conflict": ["id"]})");
        // Four pushes: the stamp null, then filled, then null, then left out, with 4000, 4000,
        // 1000 and 0 still to pay. The balance follows the last push while the stamp keeps its
        // first value, so the rule must guard that one column and not the whole row.
        QTest::newRow("push: a bill's raising stamp stays against rows without it")
            << kBadrTeacher
            << QStringLiteral("insert into public.students (id, school_id, first_name) values ('s-bill', '%1', 'Mina');\n"
                              "insert into public.fee_categories (id, school_id, name, amount) values ('fc-bill', '%1', 'Tuition', 4000);\n"
                              "%2;\n%3;\n%4;\n%5")
                   .arg(kBadr, pushRows(QLatin1Char('[') + bill.arg(u"4000"_s, u"\"raised_at\": null, "_s, early) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + bill.arg(u"4000"_s, u"\"raised_at\": \"2024-07-01T10:00:00.000\", "_s, early) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + bill.arg(u"1000"_s, u"\"raised_at\": null, "_s, late) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + bill.arg(u"0"_s, QString(), late) + QLatin1Char(']')))
            << QString()
            << QStringLiteral("select raised_at || ',' || remaining_balance from public.fee_invoices where id = 'fi-r'")
            << QStringLiteral("2024-07-01T10:00:00.000,0");
        QTest::newRow("push: a batch into the other school")
            << kEverestPrincipal << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-new"), kBadr, QStringLiteral("X"))))
            << rls.arg(QStringLiteral("parents")) << QString() << QString();
        // The inner block catches the error, so the transaction lives on and the check can look.
        // Without it the whole request would fail and say nothing about p-first. That row is valid
        // by itself; it must be gone because the second batch, which takes over Badr's parent, was
        // refused.
        QTest::newRow("push: a refused batch takes the earlier ones with it")
            << kEverestPrincipal
            << QStringLiteral("do $$ begin perform public.push_rows('[%1, %2]'::jsonb); exception when others then null; end $$")
                   .arg(parentBatch(QStringLiteral("p-first"), kEverest, QStringLiteral("Y")),
                        parentBatch(QStringLiteral("p-badr"), kEverest, QStringLiteral("X")))
            << QString() << QStringLiteral("select count(*) from public.parents where id = 'p-first'") << QStringLiteral("0");
        QTest::newRow("push: admin deactivates the principal")
            << kBadrAdmin
            << pushRows(QStringLiteral(R"([{"table": "profiles", "rows": [{"id": "%1", "school_id": "%2", "role": "principal", )"
                                       R"("is_active": false}], "on_conflict": ["id"]}])")
                            .arg(kBadrPrincipal, kBadr))
            << kManage << QString() << QString();
        // The name is looked up in the public schema, so the refusal is PostgreSQL's own for a
        // missing relation.
        QTest::newRow("push: a table the cloud does not serve")
            << kBadrTeacher << pushRows(QStringLiteral(R"([{"table": "sync_info", "rows": [{"table_name": "x"}], "on_conflict": ["table_name"]}])"))
            << QStringLiteral("relation \"public.sync_info\" does not exist") << QString() << QString();
        QTest::newRow("push: a column the cloud lacks")
            << kBadrTeacher
            << pushRows(QStringLiteral(R"([{"table": "parents", "rows": [{"id": "p-x", "school_id": "%1", "nickname": "x"}], "on_conflict": ["id"]}])")
                            .arg(kBadr))
            << QStringLiteral("column \"nickname\" of relation \"parents\" does not exist") << QString() << QString();
        QTest::newRow("push: public key") << kAnon << pushRows(QStringLiteral("[]"))
                                          << QStringLiteral("permission denied for function push_rows") << QString() << QString();

        // What the program's stores refuse, the cloud refuses, with the rule.
        const QString refused = QStringLiteral("row of \"%1\" refused: %2");
        // One marker is left open for the name, as SQL text with its own quotes. That is why the
        // rows below can pass an expression such as repeat('a', 201) as well as a plain name.
        const QString student = QStringLiteral("insert into public.students (id, school_id, first_name) values ('s-r', '%1', %2)")
                                    .arg(kBadr);
        // Adds the student first, for the payment to belong to. Three markers stay open: the
        // amount, the payment date and the edit stamp.
        const QString payment = student.arg(QStringLiteral("'Mina'"))
                                + QStringLiteral(";\ninsert into public.fee_transactions (id, school_id, student_id, total_amount, "
                                                 "payment_date, updated_at) values ('t-r', '%1', 's-r', %2, %3, %4)")
                                      .arg(kBadr);
        const QString paid = QStringLiteral("'2024-07-01T10:00:00.000+05:45'");
        // The markers left open are the holiday flag, the full marks and the pass marks, in this
        // order.
        const QString paper = QStringLiteral("insert into public.exam_types (id, school_id, name) values ('et-r', '%1', 'Terminal');\n"
                                             "insert into public.exams (id, school_id, exam_type_id, session_id) values "
                                             "('ex-r', '%1', 'et-r', '2081');\n"
                                             "insert into public.exam_schedules (id, school_id, exam_id, subject_id, grade_level, "
                                             "is_no_exam, full_marks, pass_marks) values ('es-r', '%1', 'ex-r', 'sub-r', '5', %2, %3, %4)")
                                  .arg(kBadr);
        // A paper of 80 with 32 to pass, then a mark for it with the figure left open. The paper
        // has to be there first, since the limit on a mark is read from it.
        const QString paperMark = paper.arg(QStringLiteral("0"), QStringLiteral("80"), QStringLiteral("32"))
                             + QStringLiteral(";\ninsert into public.marks_entry (id, school_id, student_id, subject_id, exam_id, "
                                              "grade_level, marks_obtained) values ('mk-r', '%1', 's-r', 'sub-r', 'ex-r', '5', %2)")
                                   .arg(kBadr);
        const QString students = QStringLiteral("students");
        const QString payments = QStringLiteral("fee_transactions");
        QTest::newRow("rules: a name past its limit")
            << kBadrTeacher << student.arg(QStringLiteral("repeat('a', 201)"))
            << refused.arg(students, QStringLiteral("first_name: longer than 200 characters")) << QString() << QString();
        QTest::newRow("rules: a control character in a name")
            << kBadrTeacher << student.arg(QStringLiteral("'Sita' || chr(1)"))
            << refused.arg(students, QStringLiteral("first_name: holds a control character")) << QString() << QString();
        // 200 letters that take 600 bytes in UTF-8. The limit counts characters, so the name is
        // accepted, and it comes back whole.
        QTest::newRow("rules: a name of 200 Devanagari letters")
            << kBadrTeacher << student.arg(QStringLiteral("repeat('क', 200)")) << QString()
            << QStringLiteral("select char_length(first_name) from public.students where id = 's-r'") << QStringLiteral("200");
        QTest::newRow("rules: remarks on several lines")
            << kBadrTeacher << student.arg(QStringLiteral("'Mina'")) + QStringLiteral(";\nupdate public.students set remarks = "
                                                                                       "E'Line one\\nLine two' where id = 's-r'")
            << QString() << QStringLiteral("select count(*) from public.students where remarks like 'Line one%'") << QStringLiteral("1");
        QTest::newRow("rules: money finer than a paisa")
            << kBadrTeacher << payment.arg(QStringLiteral("12.345"), paid, QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("total_amount: 12.345 has more than two decimals")) << QString() << QString();
        // 1e10 is 10000000000, above the largest amount, which the message writes with Nepali
        // grouping: 99,99,99,999.99 is 999999999.99.
        QTest::newRow("rules: money past the reader's range")
            << kBadrTeacher << payment.arg(QStringLiteral("1e10"), paid, QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("total_amount: 10000000000 is more than 99,99,99,999.99")) << QString() << QString();
        QTest::newRow("rules: negative money")
            << kBadrTeacher << payment.arg(QStringLiteral("-5"), paid, QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("total_amount: -5 is below 0")) << QString() << QString();
        QTest::newRow("rules: a payment on 31 February")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), QStringLiteral("'2026-02-31T10:00:00+05:45'"), QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("payment_date: \"2026-02-31T10:00:00+05:45\" is not a stamp")) << QString()
            << QString();
        QTest::newRow("rules: a payment stamped +15:00")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), QStringLiteral("'2024-07-01T10:00:00+15:00'"), QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("payment_date: \"2024-07-01T10:00:00+15:00\" is not a stamp")) << QString()
            << QString();
        QTest::newRow("rules: a payment stamp with a blank")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), QStringLiteral("' 2024-07-01T10:00:00+05:45'"), QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("payment_date: \" 2024-07-01T10:00:00+05:45\" is not a stamp")) << QString()
            << QString();
        // PostgreSQL's own date input knows the word infinity, so the column's type cannot be
        // relied on to refuse it; the stamp rule does.
        QTest::newRow("rules: an edit stamped at infinity")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), paid, QStringLiteral("'infinity'"))
            << refused.arg(payments, QStringLiteral("updated_at: \"infinity\" is not a stamp")) << QString() << QString();
        QTest::newRow("rules: a payment as the program writes it")
            << kBadrTeacher << payment.arg(QStringLiteral("1234.50"), paid, QStringLiteral("'2024-07-01T10:00:00.123+05:45'")) << QString()
            << QStringLiteral("select total_amount || ' ' || payment_date from public.fee_transactions where id = 't-r'")
            << QStringLiteral("1234.50 2024-07-01T10:00:00.000+05:45"); // held exactly as sent
        QTest::newRow("rules: pass above full marks")
            << kBadrTeacher << paper.arg(QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("60"))
            << refused.arg(QStringLiteral("exam_schedules"), QStringLiteral("Paper: pass marks must be between 0 and the full marks (50.0)."))
            << QString() << QString();
        QTest::newRow("rules: full marks of 0")
            << kBadrTeacher << paper.arg(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"))
            << refused.arg(QStringLiteral("exam_schedules"), QStringLiteral("Paper: full marks must be above 0.")) << QString() << QString();
        // Pass marks of 60 against full marks of 50 are refused for a paper a few rows up. With
        // the holiday flag set there is no paper to judge, and the same figures go through.
        QTest::newRow("rules: a holiday holds no paper")
            << kBadrTeacher << paper.arg(QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("60")) << QString()
            << QStringLiteral("select count(*) from public.exam_schedules where id = 'es-r'") << QStringLiteral("1");
        // The limit comes from the paper of the same exam, subject and class, 80 here, and not
        // from a fixed maximum. The next row shows that 80 itself is still allowed.
        QTest::newRow("rules: a mark above its paper's full marks")
            << kBadrTeacher << student.arg(QStringLiteral("'Mina'")) + QStringLiteral(";\n") + paperMark.arg(QStringLiteral("1e9"))
            << refused.arg(QStringLiteral("marks_entry"), QStringLiteral("marks_obtained: 1000000000 is more than the full marks 80"))
            << QString() << QString();
        QTest::newRow("rules: a mark within its paper")
            << kBadrTeacher << student.arg(QStringLiteral("'Mina'")) + QStringLiteral(";\n") + paperMark.arg(QStringLiteral("80")) << QString()
            << QStringLiteral("select marks_obtained from public.marks_entry where id = 'mk-r'") << QStringLiteral("80");
        // The first batch is in order, and the second holds a control character written as a JSON
        // escape. The refusal names the table and column at fault, so it is clear which of several
        // batches stopped the push.
        QTest::newRow("rules: a push of several tables stops at the refused row")
            << kBadrTeacher
            << pushRows(QStringLiteral(R"([%1, {"table": "students", "rows": [{"id": "s-p", "school_id": "%2", "first_name": "A\u0007"}], )"
                                       R"("on_conflict": ["id"]}])")
                            .arg(parentBatch(QStringLiteral("p-rules"), kBadr, QStringLiteral("Ram")), kBadr))
            << refused.arg(students, QStringLiteral("first_name: holds a control character")) << QString() << QString();

        // The first folder of a file's name is what ties it to a school, which is why a name
        // without any folder is refused too.
        const QString object = QStringLiteral("insert into storage.objects (bucket_id, name) values ('student-media', '%1')");
        QTest::newRow("file into the other school's folder")
            << kEverestPrincipal << object.arg(QStringLiteral("Badr_qkldie_10/profiles/b.dat")) << rls.arg(QStringLiteral("objects"))
            << QString() << QString();
        QTest::newRow("file outside any folder")
            << kEverestPrincipal << object.arg(QStringLiteral("b.dat")) << rls.arg(QStringLiteral("objects")) << QString() << QString();
        // The 2 is the seeded a.dat and the new b.dat.
        QTest::newRow("file into its own folder")
            << kEverestPrincipal << object.arg(QStringLiteral("Everest_x7k2_04/profiles/b.dat")) << QString()
            << QStringLiteral("select count(*) from storage.objects where name like 'Everest_x7k2_04/%'") << QStringLiteral("2");
    }
    void writes()
    {
        requireServer();
        QFETCH(QString, user);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Rolled back, so the rows of writes_data do not see one another's writes and can stand in
        // any order.
        const auto result = m_server.request(user, statement, check);
        if (!refusal.isEmpty()) {
            QVERIFY2(!result.ok, "the write went through");
            // psql prints two blanks after the colon. Taking them into the search ties the refusal
            // to the start of the message, so words found deep inside another error do not count.
            QVERIFY2(result.err.contains(QStringLiteral("ERROR:  ") + refusal), qPrintable(result.err));
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out, expected);
    }

    // The cloud's stamp check is the program's stamp reader: each text is a
    // stamp to both or to neither.
    void stampRuleIsTheProgramsRule()
    {
        requireServer();
        // Most texts come in pairs around a limit. The year 9999 ends at 18:14:59Z, because adding
        // Nepal's 5 hours 45 minutes gives 23:59:59, while 18:15:00Z is already the year 10000. At
        // the other end +05:45 is the first moment of year 1 and +05:46 is a minute too early.
        const QStringList texts = {
            u"2024-07-01"_s, u"2024-07-01T10:00"_s, u"2024-07-01T10:00:00"_s, u"2024-07-01T10:00:00.123"_s,
            u"2024-07-01 10:00:00"_s, u"2024-07-01T10:00:00Z"_s, u"2024-07-01T10:00:00.000+05:45"_s,
            u"2024-07-01T10:00:00.123456-03:30"_s, u"2024-07-01T10:00:00+14:00"_s, u"2024-07-01T10:00:00+14:01"_s,
            u"2024-07-01T10:00:00+15:00"_s, u"2024-07-01T10:00:00+05:60"_s, u"2026-02-31"_s, u"2024-02-29T10:00:00"_s,
            u"2023-02-29"_s, u" 2024-07-01"_s, u"2024-07-01 "_s, u"2024-07-01T24:00:00"_s, u"2024-07-01T10:60"_s,
            u"2024-07-01T10:00:60"_s, u"2024-7-1"_s, u"abc"_s, QString(), u"2024-07-01T10"_s, u"2024-07-01T10:00:00."_s,
            u"2024-07-01T10:00:00z"_s, u"2024-07-01T10:00:00+0545"_s, u"2024-07-01Z"_s,
            u"0001-01-01T00:00:00+14:00"_s, u"0001-01-01T00:00:00+05:45"_s, u"0001-01-01T00:00:00+05:46"_s,
            u"9999-12-31T18:14:59Z"_s, u"9999-12-31T18:15:00Z"_s, u"9999-12-31T23:00:00-05:00"_s, u"0001-01-01"_s, u"9999-12-31"_s};
        QStringList literals;
        QStringList expected;
        for (const QString &text : texts) {
            // One query asks about the whole list, with the answers joined by commas. Each text
            // goes between quotes as it is, so a new one must not hold an apostrophe.
            literals << u"(case when kolvane_private.is_stamp('%1') then 't' else 'f' end)"_s.arg(text);
            // The expectation comes from the program's reader and is not written down here, so a
            // change to either side alone fails.
            expected << (NepalDay::instantOf(text) ? u"t"_s : u"f"_s);
        }
        const auto result = m_server.psql(u"select "_s + literals.join(u" || ',' || "_s));
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out.split(u','), expected);
    }

    // The arrival stamp is the cloud's clock (the request's time), whatever
    // the writer sends, on insert and on update.
    void arrivalIsStampedByTheCloud()
    {
        requireServer();
        // The temporary table keeps the stamp as it was after the insert and again after the
        // update; the row itself would show just the last one. Both must equal now(), although the
        // writer sent a day in the year 2000 each time.
        const auto result = m_server.request(
            kBadrTeacher,
            QStringLiteral("insert into public.parents (id, school_id, arrived_at) values ('p-late', 'Badr_qkldie_10', '2000-01-01');\n"
                           "create temp table stamps as select arrived_at from public.parents where id = 'p-late';\n"
                           "update public.parents set arrived_at = '2000-01-01', father_name = 'Late' where id = 'p-late';\n"
                           "insert into stamps select arrived_at from public.parents where id = 'p-late'"),
            QStringLiteral("select string_agg((arrived_at = now())::text, ',') from stamps"));
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out, QStringLiteral("true,true"));
    }

    // A project made by the previous version, holding rows an older program
    // let in (a class's symbol twice) and lacking a column, is brought up to
    // date by running the file again: every column, the unique rule, the
    // manage rule, and the rows kept.
    void previousVersionProjectIsBroughtUpToDate()
    {
        requireServer();
        // A second server with its own folder and port, stopped at the end of this function. The
        // old schema and its broken rows do not reach the project the other tests share.
        PostgresServer old;
        QVERIFY2(old.start(), qPrintable(old.errorString()));
        for (const QString &file : {QStringLiteral("tests/data/cloud/service_standin.sql"), QStringLiteral("tests/data/cloud/schema-previous.sql")}) {
            const auto applied = old.psql(QString::fromUtf8(readAll(sourceFile(file))));
            QVERIFY2(applied.ok, qPrintable(file + QLatin1Char('\n') + applied.err));
        }
        // The doubled rows are added by separate statements, and psql commits each by itself, so
        // they arrive at different times and there is a last one to keep. mk-a is stamped 2 July
        // and mk-b 1 July, though mk-b arrives later: a file that went by the edit stamp would
        // keep the wrong one. The name of 300 letters, the 12.345 and the 31 February each break a
        // rule of today.
        const auto filled = old.psql(QString::fromUtf8(kTwoSchools) + QStringLiteral(R"(
alter table public.fee_categories drop column applied_to_grade;
alter table public.parents drop column is_deleted;
insert into public.fee_categories (id, school_id, name, amount) values ('fc1', 'Badr_qkldie_10', 'Tuition', 1500);
insert into public.grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, gpa_point) values
  ('g-a', 'Badr_qkldie_10', '5', 'A+', 90, 100, 4.0);
insert into public.grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, gpa_point) values
  ('g-b', 'Badr_qkldie_10', '5', 'A+', 91, 100, 4.0);
insert into public.exam_types (id, school_id, name) values ('et-o', 'Badr_qkldie_10', 'Terminal');
insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-o', 'Badr_qkldie_10', 'et-o', '2081');
insert into public.marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, marks_obtained, updated_at) values
  ('mk-a', 'Badr_qkldie_10', 's-o', 'sub-o', 'ex-o', '7', 45, '2024-07-02T10:00:00+05:45');
insert into public.marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, marks_obtained, updated_at) values
  ('mk-b', 'Badr_qkldie_10', 's-o', 'sub-o', 'ex-o', '7', 46, '2024-07-01T10:00:00+05:45');
insert into public.students (id, school_id, first_name) values ('s-long', 'Badr_qkldie_10', repeat('a', 300));
insert into public.fee_transactions (id, school_id, student_id, total_amount, payment_date) values
  ('t-old', 'Badr_qkldie_10', 's-long', 12.345, '2026-02-31');
)"));
        QVERIFY2(filled.ok, qPrintable(filled.err));

        // Rows an older file let in past the stores' rules stay; the file runs, twice.
        for (int pass = 1; pass <= 2; ++pass) {
            const auto updated = old.psql(QString::fromUtf8(readAll(sourceFile(QStringLiteral("cloud/schema.sql")))));
            QVERIFY2(updated.ok, qPrintable(QStringLiteral("pass %1: %2").arg(pass).arg(updated.err)));
        }
        // The update must not mend or drop what it would now refuse: the name is still 300 letters
        // long, and the payment has its third decimal and its impossible day.
        const auto stayed = old.psql(QStringLiteral("select char_length(first_name) from public.students where id = 's-long';\n"
                                                    "select total_amount || ' ' || payment_date from public.fee_transactions"));
        QVERIFY2(stayed.ok, qPrintable(stayed.err));
        QCOMPARE(stayed.out, QStringLiteral("300\n12.345 2026-02-31"));
        // The rules bind what is written from now on: a value of such a row
        // changes while the broken one stays, a new broken one is refused.
        const auto touched = old.request(kBadrTeacher, QStringLiteral("update public.students set last_name = 'Rai' where id = 's-long'"),
                                         QStringLiteral("select last_name from public.students where id = 's-long'"));
        QVERIFY2(touched.ok, qPrintable(touched.err));
        QCOMPARE(touched.out, QStringLiteral("Rai"));
        // The stored day is already impossible, but this is a different impossible day. The rule
        // excuses a broken value that stays, not a change to another one.
        const auto broken = old.request(kBadrTeacher, QStringLiteral("update public.fee_transactions set payment_date = '2026-02-30' "
                                                                     "where id = 't-old'"));
        QVERIFY(!broken.ok);
        QVERIFY2(broken.err.contains(QStringLiteral("row of \"fee_transactions\" refused: payment_date: \"2026-02-30\" is not a stamp")),
                 qPrintable(broken.err));

        SqlConnection scratch(QStringLiteral(":memory:"));
        DatabaseSchema::create(scratch);
        QString counts;
        QStringList expectedCounts;
        for (const QString &table : DatabaseSchema::tableNames()) {
            // Accounts are left out because the count below would not fit them: several of their
            // columns never go to the cloud.
            if (table == QLatin1String("sync_info") || table == QLatin1String("sync_operations") || table == QLatin1String("users"))
                continue;
            counts += QStringLiteral("select '%1', count(*) from information_schema.columns where table_schema = 'public' "
                                     "and table_name = '%1';\n").arg(table);
            // Less is_synced, plus arrived_at.
            expectedCounts << table + u'|' + QString::number(scratch.tableColumns(table).size());
        }
        const auto have = old.psql(counts);
        QVERIFY2(have.ok, qPrintable(have.err));
        QCOMPARE(have.out.split(QLatin1Char('\n')), expectedCounts);
        const auto kept = old.psql(QStringLiteral(
            "select name || ',' || amount || ',' || coalesce(applied_to_grade, 'none') from public.fee_categories;\n"
            "select string_agg(id, ',') from public.grading_systems;\n"
            "select string_agg(id || ':' || is_deleted, ',' order by id) from public.parents;\n"
            "select count(*) from pg_indexes where tablename = 'parents' and indexdef like '%arrived_at, id)'"));
        QVERIFY2(kept.ok, qPrintable(kept.err));
        // The fee category's class comes back empty, as its old content went with the column, and
        // the parents get 0 for the deleted flag. Of the two A+ bands the later, g-b, is left. The
        // 1 is the index that ends in arrival stamp and id, which the pull reads by.
        QCOMPARE(kept.out, QStringLiteral("Tuition,1500,none\ng-b\np-badr:0,p-everest:0\n1"));
        // A mark an older file let in twice (its batch empty) is one, the
        // later to arrive though its stamp is the earlier, and stays one; no
        // table but the marks keeps the older file's merge trigger.
        const auto mark = old.psql(QStringLiteral(
            "select string_agg(id, ',') from public.marks_entry;\n"
            "select count(*) from pg_constraint where conrelid = 'public.marks_entry'::regclass and contype = 'u';\n"
            "select string_agg(distinct event_object_table, ',') from information_schema.triggers where trigger_name = 'keep_merged'"));
        QVERIFY2(mark.ok, qPrintable(mark.err));
        QCOMPARE(mark.out, QStringLiteral("mk-b\n1\nmarks_entry"));
        // Figures the older file kept in double precision are exact numbers now, each
        // as it read before; a mark is text, taking the blank and grade letters.
        const auto retyped = old.psql(QStringLiteral(
            "select pg_typeof(amount) || ' ' || amount from public.fee_categories;\n"
            "select pg_typeof(marks_obtained) || ' ' || marks_obtained from public.marks_entry;\n"
            "update public.marks_entry set marks_obtained = 'A+' where id = 'mk-b';\n"
            "select string_agg(data_type, ',' order by data_type) from information_schema.columns where table_schema = 'public' "
            "and data_type = 'double precision'"));
        QVERIFY2(retyped.ok, qPrintable(retyped.err));
        // The mark is read before the script changes it to A+, hence the 46. That change would
        // fail if the column still held numbers. The last question finds no column, prints an
        // empty line, and the trimming takes it away.
        QCOMPARE(retyped.out, QStringLiteral("numeric 1500\ntext 46")); // and no double precision column left
        // No batch is given, and neither has the stored mk-b. The refusal as a duplicate shows
        // that the upgraded key counts two empty batches as the same.
        const auto markTwice = old.request(kBadrTeacher, QStringLiteral("insert into public.marks_entry (id, school_id, student_id, "
                                                                        "subject_id, exam_id, grade_level) values "
                                                                        "('mk-c', 'Badr_qkldie_10', 's-o', 'sub-o', 'ex-o', '7')"));
        QVERIFY(!markTwice.ok);
        QVERIFY2(markTwice.err.contains(QStringLiteral("duplicate key value")), qPrintable(markTwice.err));

        const auto twice = old.request(kBadrTeacher, QStringLiteral("insert into public.grading_systems (id, school_id, target_grade, "
                                                                    "grade_name, min_percentage, max_percentage, gpa_point) values "
                                                                    "('g-c', 'Badr_qkldie_10', '5', 'A+', 90, 100, 4.0)"));
        QVERIFY(!twice.ok);
        QVERIFY2(twice.err.contains(QStringLiteral("duplicate key value")), qPrintable(twice.err));
        // The same attempt is refused on a freshly made project in writes_data. Here it shows that
        // an upgraded project gets the rule as well.
        const auto manage = old.request(kBadrAdmin, upsertProfile(QStringLiteral("99999999-8888-4777-8666-555555555555"), kBadr,
                                                                  QStringLiteral("principal"), true));
        QVERIFY(!manage.ok);
        QVERIFY2(manage.err.contains(kManage), qPrintable(manage.err));
    }

    // A table made later without grants of its own is closed to everyone but the owner.
    void newTableIsClosed()
    {
        requireServer();
        // The error ends psql before it reaches the rollback. The session closes with its
        // transaction open, and PostgreSQL then undoes it, so the table does not stay to upset the
        // list in everyTableIsHeld. The text speaks of permission: the user is stopped by missing
        // rights, not by a policy.
        const auto result = m_server.psql(
            QStringLiteral("begin;\ncreate table public.later (id text primary key, school_id text);\n"
                           "insert into public.later values ('x', 'Badr_qkldie_10');\n"
                           "set local role authenticated;\nset local request.jwt.claims = '{\"sub\": \"%1\"}';\n"
                           "select * from public.later;\nrollback;\n")
                .arg(kBadrTeacher));
        QVERIFY(!result.ok);
        QVERIFY2(result.err.contains(QStringLiteral("permission denied for table later")), qPrintable(result.err));
    }

    // A school's rows as its stores keep them (blank and lettered marks,
    // NULLs, the largest and smallest figures the rules allow, a double's
    // long tail), every table the sync pushes, go up through the program's
    // own push into push_rows, and a new office pulls each back as it was.
    void storedRowsComeBackAsStored()
    {
        requireServer();
        const QString principal = CloudStandin::seedUserId();
        QVERIFY(holdSeedPrincipal());
        startSyncClock();
        // Puts the real clock back however the function ends, as a failed check returns from the
        // middle of it.
        auto stopClock = qScopeGuard([] { Clock::setOverride({}); });
        const auto remote = std::make_shared<PostgresRemote>(m_server, principal);

        SyncOffice a(remote);
        // Both helpers write in one go, the stores' rows after the filled ones, because the marks,
        // the deposit and the payment refer to students-full, students-bare and fee_invoices-full.
        a.write([](SqlConnection &c) {
            fillEveryTable(c);
            storeAsTheFormsDo(c);
        });
        a.run();
        // Collects the errors of all tables before it judges, so a failed run names each of them.
        // They are cut to 400 characters because a refused push can quote a long row.
        QStringList failed;
        for (const QString &t : a.sync->tableResults().tables())
            for (const QString &error : a.sync->tableResults().value(t).errors)
                failed << error.left(400);
        QVERIFY2(failed.isEmpty() && !a.sync->errorMessage(), qPrintable(failed.join(u'\n') + a.sync->errorMessage().value_or(QString())));
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM marks_entry WHERE is_synced = 0"_s).toInt(), 0);
        // A profile's permissions arrive as the JSON object they are, not as a text of one.
        const auto kinds = m_server.psql(u"select string_agg(distinct jsonb_typeof(permissions), ',') from public.profiles "
                                         "where school_id = '%1' and permissions is not null"_s.arg(kBadr));
        // Sent as a quoted text, the permissions would count as a jsonb string here, and a policy
        // or trigger that looks inside them would find nothing.
        QVERIFY2(kinds.ok, qPrintable(kinds.err));
        QCOMPARE(kinds.out, u"object"_s);

        // A second office with the same remote and an empty history, so its first run has to fetch
        // everything.
        SyncOffice b(remote);
        b.run();
        for (const QString &table : SyncTables::order()) {
            if (!SyncTables::isPushed(table))
                continue;
            const QHash<QString, QString> sent = storedRows(a, table);
            if (!SyncTables::isPulled(table)) {
                // Only ever sent: the cloud holds each row.
                QStringList ids;
                for (const QString &id : sent.keys())
                    ids << u'\'' + id + u'\'';
                // The list of ids is not empty, as each pushed table had rows written above; an
                // empty one would be a syntax error in SQL.
                const auto held = m_server.psql(u"select count(*) from public.%1 where id in (%2)"_s.arg(table, ids.join(u',')));
                QVERIFY2(held.ok, qPrintable(held.err));
                QCOMPARE(held.out.toInt(), sent.size());
                continue;
            }
            // Compared in one direction: each row sent must have come back the same, while rows
            // the new office holds beyond them are left out of account, such as the parents the
            // seed put in the project. A row that did not come back reads as an empty text and so
            // counts as different.
            const QHash<QString, QString> pulled = storedRows(b, table);
            QStringList differ;
            for (auto it = sent.cbegin(); it != sent.cend(); ++it)
                if (pulled.value(it.key()) != it.value())
                    differ << u"%1\n  sent   %2\n  pulled %3"_s.arg(table, it.value().left(600), pulled.value(it.key()).left(600));
            QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
        }
        // In the order of the batch names: blank, full, letter, none, typed. Class 7 picks out the
        // marks of storeAsTheFormsDo, as the filled rows carry other text there. The typed "45.5"
        // and "100" come back as numbers, the blank and the A+ as text.
        QCOMPARE(b.scalar(u"SELECT group_concat(quote(marks_obtained), ',') FROM (SELECT marks_obtained FROM marks_entry "
                          "WHERE grade_level = '7' ORDER BY batch)"_s).toString(),
                 u"'',100.0,'A+',0.0,45.5"_s);
    }

    // One rule at every door: a row the stores refuse, sent to the project
    // through push_rows and to the stand-in, with what it stands on in the
    // same request, is refused by both for the same reason, and the office's
    // pull sets it aside for that reason; a row they take, all take.
    void everyDoorRefusesAlike_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("cloud");  // the reason both clouds give; empty: taken
        QTest::addColumn<QString>("office"); // the reason the pull gives; empty: taken
        const QVariantMap band{{u"id"_s, u"g-door"_s}, {u"school_id"_s, kBadr}, {u"target_grade"_s, u"5"_s},
                               {u"grade_name"_s, u"B"_s}, {u"min_percentage"_s, 50}, {u"max_percentage"_s, 60}, {u"gpa_point"_s, 2.8}};
        // Works on its own copy of the row, so band, mark and the other samples stay as they are
        // for the next case.
        const auto with = [](QVariantMap row, const QString &column, const QVariant &value) {
            row.insert(column, value);
            return row;
        };
        // For rules the program states itself: the cloud wraps the office's reason in a line that
        // names the table, so one text gives both columns. The reason also serves as the name of
        // the test row.
        const auto both = [](const QString &table, const QVariantMap &row, const QString &why) {
            const QString refused = why.isEmpty() ? QString() : u"row of \"%1\" refused: %2"_s.arg(table, why);
            QTest::newRow(qPrintable(table + u": "_s + (why.isEmpty() ? u"taken"_s : why))) << table << row << refused << why;
        };
        both(u"grading_systems"_s, with(band, u"min_percentage"_s, 70), u"max_percentage: 60 is not above min_percentage 70"_s);
        both(u"grading_systems"_s, with(band, u"gpa_point"_s, -1), u"gpa_point: -1 is below 0"_s);
        both(u"grading_systems"_s, band, QString());
        const QVariantMap scholarship{{u"id"_s, u"sc-door"_s}, {u"school_id"_s, kBadr}, {u"student_id"_s, u"s-door"_s},
                                      {u"name"_s, u"Tuition"_s}, {u"discount_value"_s, 500}, {u"base_fee_at_time"_s, 1500}};
        both(u"scholarships"_s, with(scholarship, u"discount_value"_s, -500), u"discount_value: -500 is below 0"_s);
        both(u"scholarships"_s, with(scholarship, u"base_fee_at_time"_s, 12.345), u"base_fee_at_time: 12.345 has more than two decimals"_s);
        const QVariantMap expense{{u"id"_s, u"x-door"_s}, {u"school_id"_s, kBadr}, {u"category_id"_s, u"ec-door"_s}, {u"amount"_s, 0},
                                  {u"expense_date"_s, u"2024-07-16"_s}};
        both(u"expenses"_s, expense, u"amount: an amount of 0 is not a payment"_s);
        const QVariantMap income{{u"id"_s, u"oi-door"_s}, {u"school_id"_s, kBadr}, {u"category"_s, u"Donation"_s}, {u"amount"_s, 0},
                                 {u"income_date"_s, u"2024-07-16"_s}};
        both(u"other_income"_s, income, u"amount: an amount of 0 is not a payment"_s);
        // In binary 0.1 + 0.2 is a little more than 0.3. The sum is refused and a plain 0.3 is
        // taken, so no door may round an amount before it judges it.
        both(u"other_income"_s, with(income, u"amount"_s, 0.1 + 0.2), u"amount: 0.30000000000000004 has more than two decimals"_s);
        both(u"other_income"_s, with(income, u"amount"_s, 0.3), QString());
        const QVariantMap mark{{u"id"_s, u"mk-door"_s}, {u"school_id"_s, kBadr}, {u"student_id"_s, u"s-door"_s},
                               {u"subject_id"_s, u"sub-door"_s}, {u"exam_id"_s, u"ex-door"_s}, {u"grade_level"_s, u"5"_s}};
        // As text, 1e9 is no way to write a mark. The same figure sent as a number, three cases
        // on, is read and then refused for being above 80. The kind of JSON value decides which
        // reason applies.
        both(u"marks_entry"_s, with(mark, u"marks_obtained"_s, u"1e9"_s), u"marks_obtained: \"1e9\" is not a mark"_s);
        both(u"marks_entry"_s, with(mark, u"marks_obtained"_s, u"1,000"_s), u"marks_obtained: \"1,000\" is not a mark"_s);
        // The message writes the number out in full, so each door has to print a very large figure
        // the same way and without an exponent.
        both(u"marks_entry"_s, with(mark, u"marks_obtained"_s, 1e21),
             u"marks_obtained: 1000000000000000000000 is more than the full marks 80"_s);
        both(u"marks_entry"_s, with(mark, u"marks_obtained"_s, 1e9), u"marks_obtained: 1000000000 is more than the full marks 80"_s);
        both(u"marks_entry"_s, with(mark, u"marks_obtained"_s, -5), u"marks_obtained: -5 is below 0"_s);
        // A blank and a grade letter are marks too and are not held to the paper's limit. 80 is
        // exactly the limit, and 45.5 comes as text.
        for (const QVariant &taken : {QVariant(u""_s), QVariant(u"A+"_s), QVariant(80), QVariant(u"45.5"_s)})
            QTest::newRow(qPrintable(u"marks_entry: taken "_s + taken.toString())) << u"marks_entry"_s
                                                                                  << with(mark, u"marks_obtained"_s, taken) << QString() << QString();
        // Lowered below a mark already given, in the same request after the mark.
        QTest::newRow("exam_schedules: full marks below a given mark")
            << u"exam_schedules"_s
            << QVariantMap{{u"id"_s, u"es-door"_s}, {u"school_id"_s, kBadr}, {u"exam_id"_s, u"ex-door"_s}, {u"subject_id"_s, u"sub-door"_s},
                           {u"grade_level"_s, u"5"_s}, {u"full_marks"_s, 60}, {u"pass_marks"_s, 24}}
            << u"row of \"exam_schedules\" refused: Paper: full marks are below a mark already given (70 > 60)."_s
            << u"Paper: full marks are below a mark already given (70 > 60)."_s;
        // Types: what PostgreSQL reads no figure from is no figure anywhere.
        const QVariantMap payment{{u"id"_s, u"t-door"_s}, {u"school_id"_s, kBadr}, {u"student_id"_s, u"s-door"_s}};
        // Written out in full because the two reasons differ: the cloud refuses the value while
        // turning it into a number, before its row rules run, and the office states it in its own
        // words.
        QTest::newRow("fee_transactions: \"1,000\" paid")
            << u"fee_transactions"_s << with(payment, u"paid_amount"_s, u"1,000"_s)
            << u"invalid input syntax for type numeric: \"1,000\""_s << u"paid_amount: \"1,000\" is not a number"_s;
        // Named by the value sent: several share a reason.
        const auto sent = [](const QString &tag, const QString &table, const QVariantMap &row, const QString &why) {
            // Builds the reasons as `both` does but takes the name from the caller.
            const QString refused = why.isEmpty() ? QString() : u"row of \"%1\" refused: %2"_s.arg(table, why);
            QTest::newRow(qPrintable(table + u": "_s + tag)) << table << row << refused << why;
        };
        // A figure sent as text is read in one plain form everywhere, its sign too.
        QTest::newRow("fee_transactions: \"1e2\" paid")
            << u"fee_transactions"_s << with(payment, u"paid_amount"_s, u"1e2"_s)
            << u"invalid input syntax for type numeric: \"1e2\""_s << u"paid_amount: \"1e2\" is not a number"_s;
        QTest::newRow("fee_transactions: \"+5\" paid")
            << u"fee_transactions"_s << with(payment, u"paid_amount"_s, u"+5"_s)
            << u"invalid input syntax for type numeric: \"+5\""_s << u"paid_amount: \"+5\" is not a number"_s;
        sent(u"\"-0\" paid"_s, u"fee_transactions"_s, with(payment, u"paid_amount"_s, u"-0"_s), u"paid_amount: -0 is below 0"_s);
        sent(u"\"-0.00\" paid"_s, u"fee_transactions"_s, with(payment, u"paid_amount"_s, u"-0.00"_s), u"paid_amount: -0 is below 0"_s);
        sent(u"\" 12.50 \" paid"_s, u"fee_transactions"_s, with(payment, u"paid_amount"_s, u" 12.50 "_s), QString());
        // The same "-0" is refused above as a payment, where its sign puts it below 0. This price
        // may be negative, so there is nothing to refuse.
        sent(u"\"-0\" as a signed price"_s, u"assets"_s,
             QVariantMap{{u"id"_s, u"as-door"_s}, {u"school_id"_s, kBadr}, {u"name"_s, u"Bench"_s}, {u"category"_s, u"Furniture"_s}, {u"condition"_s, u"Good"_s},
                         {u"purchase_date"_s, u"2024-07-16"_s}, {u"purchase_price"_s, u"-0"_s}},
             QString());
        // A mark is text or a figure: no boolean, and no control characters
        // that a wider trim would take for a blank or for spaces around a figure.
        QTest::newRow("marks_entry: a JSON boolean as a mark")
            << u"marks_entry"_s << with(mark, u"marks_obtained"_s, true)
            << u"column \"marks_obtained\" of relation \"marks_entry\" takes text, not a JSON boolean"_s
            << u"marks_obtained: takes text, not a JSON boolean"_s;
        sent(u"two U+0085"_s, u"marks_entry"_s, with(mark, u"marks_obtained"_s, u"\u0085\u0085"_s),
             u"marks_obtained: holds a control character"_s);
        sent(u"45 and U+0085"_s, u"marks_entry"_s, with(mark, u"marks_obtained"_s, u"45\u0085"_s),
             u"marks_obtained: \"45\u0085\" is not a mark"_s);
        sent(u"45 between a tab and a space"_s, u"marks_entry"_s, with(mark, u"marks_obtained"_s, u"\t45 "_s), QString());
        // A holiday holds no paper, and its marks are still figures or none.
        const QVariantMap holiday{{u"id"_s, u"es-holiday"_s}, {u"school_id"_s, kBadr}, {u"exam_id"_s, u"ex-door"_s},
                                  {u"subject_id"_s, u"sub-holiday"_s}, {u"grade_level"_s, u"5"_s}, {u"is_no_exam"_s, 1}};
        for (const QString &text : {u""_s, u"-"_s, u"N/A"_s})
            QTest::newRow(qPrintable(u"exam_schedules: a holiday's full marks \""_s + text + u"\""_s))
                << u"exam_schedules"_s << with(holiday, u"full_marks"_s, text)
                << u"invalid input syntax for type numeric: \"%1\""_s.arg(text)
                << u"full_marks: \"%1\" is not a number"_s.arg(text);
        // The counterpart of the cases before it: a figure of 0 is fine on a holiday, although it
        // would be refused as the full marks of a paper.
        sent(u"a holiday with no marks"_s, u"exam_schedules"_s, with(holiday, u"full_marks"_s, 0), QString());
        // A student's birth date is a day (kept as its Gregorian day, shown in
        // BS) that the calendar holds: none past a month's end, none before
        // or after the BS table's years.
        const QVariantMap student{{u"id"_s, u"s-born"_s}, {u"school_id"_s, kBadr}, {u"first_name"_s, u"Asha"_s}};
        // Among them a thirteenth month, a day 32, a 29 February in a common year, a month 0, a
        // month without its leading zero, years out of range, and a day with a time attached.
        for (const QString &day : {u"2081-13-01"_s, u"2081-02-32"_s, u"2023-02-29"_s, u"2081-00-10"_s, u"2081-5-1"_s,
                                   u"1900-01-01"_s, u"2300-01-01"_s, u"2015-04-14T00:00"_s})
            sent(u"born "_s + day, u"students"_s, with(student, u"dob_bs"_s, day),
                 u"dob_bs: \"%1\" is not a day the calendar holds"_s.arg(day));
        // 2024 was a leap year, so its 29 February counts. The empty text stands for no birth date
        // given and is no error.
        for (const QString &day : {u"2024-02-29"_s, u"1913-01-01"_s, u""_s})
            sent(u"born \""_s + day + u"\""_s, u"students"_s, with(student, u"dob_bs"_s, day), QString());
        // A stamp is read as the pull reads it, at every door: no word the
        // column's own input takes for a time, no padding or lower case, a
        // zone as "+hh:mm" up to 14 hours, and a day in Nepal of years 1 to 9999.
        const QVariantMap parent{{u"id"_s, u"p-stamp"_s}, {u"school_id"_s, kBadr}, {u"father_name"_s, u"Ram"_s}};
        // Some of these are real moments elsewhere: 2016 did end with a leap second at 23:59:60.
        // The rule asks for what the program's reader takes, and not for what exists or what
        // PostgreSQL would understand.
        for (const QString &text : {u"now"_s, u"yesterday"_s, u"epoch"_s, u" 2024-07-16T10:00:00Z "_s, u"2024-07-16t10:00:00z"_s,
                                    u"2024-07-16T10:00:00+0545"_s, u"2024-07-16T10:00:00+15:00"_s, u"2016-12-31T23:59:60Z"_s,
                                    u"2024-07-16T24:00:00"_s, u"0001-01-01T00:00:00+14:00"_s, u"9999-12-31T23:00:00-05:00"_s,
                                    u"20000-01-01T00:00:00Z"_s})
            sent(u"stamped "_s + text, u"parents"_s, with(parent, u"updated_at"_s, text),
                 u"updated_at: \"%1\" is not a stamp"_s.arg(text));
        // Just inside the range by Nepal's clock, 5 hours 45 minutes ahead: the first is noon on
        // the first day of year 1, the second is 23:59 on the last day of 9999. A day without a
        // time is a stamp too.
        for (const QString &text : {u"0001-01-01T06:15:00+00:00"_s, u"9999-12-31T18:14:00Z"_s, u"2024-07-16"_s})
            sent(u"stamped "_s + text, u"parents"_s, with(parent, u"updated_at"_s, text), QString());
        for (const QString &text : {u"Infinity"_s, u"NaN"_s})
            sent(u"a holiday's full marks "_s + text, u"exam_schedules"_s, with(holiday, u"full_marks"_s, text),
                 u"full_marks: \"%1\" is not a number"_s.arg(text));
        sent(u"a holiday's pass marks -Infinity"_s, u"exam_schedules"_s, with(holiday, u"pass_marks"_s, u"-Infinity"_s),
             u"pass_marks: \"-Infinity\" is not a number"_s);
        // A normal paper on a subject of its own, so the mark of 70 given on the other paper does
        // not come into it.
        const QVariantMap paper{{u"id"_s, u"es-paper"_s}, {u"school_id"_s, kBadr}, {u"exam_id"_s, u"ex-door"_s},
                                {u"subject_id"_s, u"sub-paper"_s}, {u"grade_level"_s, u"5"_s}, {u"full_marks"_s, 50}, {u"pass_marks"_s, 20}};
        for (const auto &[column, text] : {std::pair{u"pass_marks"_s, u"5\u0085"_s}, std::pair{u"full_marks"_s, u"1,000"_s}})
            QTest::newRow(qPrintable(u"exam_schedules: a paper's "_s + column + u" "_s + text))
                << u"exam_schedules"_s << with(paper, column, text) << u"invalid input syntax for type numeric: \"%1\""_s.arg(text)
                << u"%1: \"%2\" is not a number"_s.arg(column, text);
        // For a real paper the reason speaks of "Paper, full marks"; on a holiday the same word is
        // refused under the column's name.
        sent(u"a paper's full marks Infinity"_s, u"exam_schedules"_s, with(paper, u"full_marks"_s, u"Infinity"_s),
             u"Paper, full marks: \"Infinity\" is not a number"_s);
        // Bounds past an exact decimal's reach are still compared.
        sent(u"minimum 1e21"_s, u"grading_systems"_s, with(with(band, u"min_percentage"_s, 1e21), u"max_percentage"_s, 100),
             u"max_percentage: 100 is not above min_percentage 1000000000000000000000"_s);
        // A number this long does not fit a double without losing digits. The message has to
        // repeat all 23, so it is compared and printed from the text that was sent.
        sent(u"minimum of 23 digits"_s, u"grading_systems"_s,
             with(with(band, u"min_percentage"_s, u"12345678901234567890123"_s), u"max_percentage"_s, 100),
             u"max_percentage: 100 is not above min_percentage 12345678901234567890123"_s);
        QTest::newRow("students: a JSON array as a name")
            << u"students"_s
            << QVariantMap{{u"id"_s, u"s-array"_s}, {u"school_id"_s, kBadr}, {u"first_name"_s, QVariantList{u"Sita"_s}}}
            << u"column \"first_name\" of relation \"students\" takes text, not a JSON array"_s
            << u"first_name: takes text, not a JSON array"_s;
    }
    void everyDoorRefusesAlike()
    {
        requireServer();
        QFETCH(QString, table);
        QFETCH(QVariantMap, row);
        QFETCH(QString, cloud);
        QFETCH(QString, office);
        // What the row stands on: a student, a class 5 paper of 80 marks with a mark of 70, an expense head.
        const QString stamp = u"2024-07-01T10:00:00.000+05:45"_s;
        // Most batches merge by id, so that is the default key. The last argument of the batch is
        // false, which lets a row change one that is already stored.
        const auto one = [](const QString &t, const QVariantMap &r, const QStringList &key = {u"id"_s}) {
            return CloudBatch{t, {r}, key, false};
        };
        // Each row comes after those it refers to, and the row under test goes in last. The mark
        // of 70 has the batch "given", so a tested mark without a batch has another key and does
        // not replace it.
        QList<CloudBatch> batches{
            one(u"students"_s, {{u"id"_s, u"s-door"_s}, {u"school_id"_s, kBadr}, {u"first_name"_s, u"Mina"_s}}),
            one(u"exam_types"_s, {{u"id"_s, u"et-door"_s}, {u"school_id"_s, kBadr}, {u"name"_s, u"Terminal"_s}}),
            one(u"exams"_s, {{u"id"_s, u"ex-door"_s}, {u"school_id"_s, kBadr}, {u"exam_type_id"_s, u"et-door"_s}, {u"session_id"_s, u"2081"_s}}),
            one(u"exam_schedules"_s, {{u"id"_s, u"es-door"_s}, {u"school_id"_s, kBadr}, {u"exam_id"_s, u"ex-door"_s},
                                      {u"subject_id"_s, u"sub-door"_s}, {u"grade_level"_s, u"5"_s}, {u"full_marks"_s, 80},
                                      {u"pass_marks"_s, 32}}),
            one(u"marks_entry"_s, {{u"id"_s, u"mk-given"_s}, {u"school_id"_s, kBadr}, {u"student_id"_s, u"s-door"_s},
                                   {u"subject_id"_s, u"sub-door"_s}, {u"exam_id"_s, u"ex-door"_s}, {u"grade_level"_s, u"5"_s},
                                   {u"batch"_s, u"given"_s}, {u"marks_obtained"_s, 70}}),
            one(u"expense_categories"_s, {{u"id"_s, u"ec-door"_s}, {u"school_id"_s, kBadr}, {u"name"_s, u"Fuel"_s}})};
        // Cases about the stamp bring one of their own, which must not be overwritten.
        if (!row.contains(u"updated_at"_s))
            row.insert(u"updated_at"_s, stamp);
        batches << one(table, row);

        // The project, as the seed's principal: one request, rolled back.
        QVERIFY(holdSeedPrincipal());
        QJsonArray list;
        for (const CloudBatch &b : batches)
            list.append(b.toJson());
        // The body is placed between single quotes in the statement, so an apostrophe in it has to
        // be doubled.
        const QString body = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)).replace(u'\'', u"''"_s);
        const auto project = m_server.request(CloudStandin::seedUserId(), u"select public.push_rows('%1'::jsonb)"_s.arg(body), {},
                                              false, PostgresServer::Door::Request);
        // Compares the outcome before the text: a row expected to pass must not fail, and one
        // expected to fail must not slip through for want of a message.
        QCOMPARE(project.ok, cloud.isEmpty());
        if (!cloud.isEmpty())
            QVERIFY2(project.err.contains(u"ERROR:  "_s + cloud), qPrintable(project.err));

        // The table endpoint's straight write, as the service makes it, reads
        // values its own way ("+5", "now", a JSON boolean as text): a
        // signed-in user writes no synced row so, whatever the value.
        {
            // The last batch is the row under test, sent here without the rows it stands on.
            const CloudBatch &b = batches.last();
            const QString rows = QString::fromUtf8(QJsonDocument(b.toJson().value(u"rows"_s).toArray()).toJson(QJsonDocument::Compact))
                                     .replace(u'\'', u"''"_s);
            QStringList columns;
            for (const QString &column : b.rows.first().keys())
                columns << u'"' + column + u'"';
            const auto direct = m_server.request(
                CloudStandin::seedUserId(),
                u"insert into public.%1 (%2) select %2 from json_populate_recordset(null::public.%1, '%3')"_s.arg(b.table, columns.join(u", "_s), rows),
                {}, false, PostgresServer::Door::Request);
            // Refused for any row, good or bad. The words are checked for good rows alone, because
            // a bad value can raise its own error before the guard is reached.
            QVERIFY(!direct.ok);
            if (cloud.isEmpty())
                QVERIFY2(direct.err.contains(u"rows of \"%1\" are written through push_rows"_s.arg(table)), qPrintable(direct.err));
        }

        // The stand-in, through the program's own client.
        if (!m_standin) {
            // Started once and kept for the cases after this and for later tests, as a process and
            // a sign-in for each case would take long.
            m_standin = std::make_unique<SignedInStandin>();
            QVERIFY2(m_standin->start(), qPrintable(m_standin->errorString()));
        }
        QString standinAnswer;
        auto sent = m_standin->client()->pushRows(batches);
        QVERIFY(waitFor(sent));
        try {
            sent.waitForFinished();
        } catch (const CloudError &e) {
            standinAnswer = e.message();
        }
        // Contained and not equal, as the client's message may carry more than the reason itself.
        if (cloud.isEmpty())
            QCOMPARE(standinAnswer, QString());
        else
            QVERIFY2(standinAnswer.contains(cloud), qPrintable(standinAnswer));

        // The office's pull, holding the same paper and mark.
        const auto lookup = [](const QVariant &value) {
            // Stands in for the office's own tables: the paper of sub-door has 80 full marks and a
            // highest mark of 70, and other subjects have nothing. The holiday and the extra paper
            // therefore are judged without a given mark.
            return [value](const QVariant &, const QVariant &subject, const QVariant &) {
                return subject == u"sub-door"_s ? value : QVariant();
            };
        };
        // Runs the rule by itself, without a pull. No value means the row is taken, which matches
        // the empty text in the data.
        const auto why = RowRules::problem(table, row, RowRules::Lookups{lookup(80), lookup(70)});
        QCOMPARE(why.value_or(QString()), office);
    }

    // A value an earlier version stored that the rules refuse today (a birth
    // date past a month's end) stays until it changes: its record goes up
    // again whole with another field edited, the mend goes up, and a new
    // impossible value is refused; on the project and on the stand-in alike.
    void earlierValueStaysUntilMended()
    {
        requireServer();
        const QString stamp = u"2024-07-01T10:00:00.000+05:45"_s;
        const auto student = [&](const QString &id, const QString &name, const QString &dob) {
            return QVariantMap{{u"id"_s, id}, {u"school_id"_s, kBadr}, {u"first_name"_s, name}, {u"dob_bs"_s, dob}, {u"updated_at"_s, stamp}};
        };
        // Stored by the last version, before its rule: no trigger runs.
        const auto stored = m_server.psql(u"set session_replication_role = replica;\n"
                                          "insert into public.students (id, school_id, first_name, dob_bs) values "
                                          "('s-earlier', '%1', 'Asha', '2081-13-01')"_s.arg(kBadr));
        QVERIFY2(stored.ok, qPrintable(stored.err));
        // The pushes below are committed, unlike most requests here. s-new is deleted as well, in
        // case a broken rule let it in.
        auto cleanup = qScopeGuard([this] { m_server.psql(u"delete from public.students where id in ('s-earlier', 's-new')"_s); });
        const QString principal = CloudStandin::seedUserId();
        QVERIFY(holdSeedPrincipal());
        PostgresRemote project(m_server, principal);
        // Gives back the error text, or an empty text when the push went through, so that success
        // and refusal can be checked in one line each.
        const auto push = [](SyncRemote &remote, const QVariantMap &row) -> QString {
            try {
                remote.push({CloudBatch{u"students"_s, {row}, {u"id"_s}, false}});
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            return {};
        };
        // Four steps that lean on one another. First the name changes and the bad day stays:
        // accepted. Then the day is mended: accepted.
        QCOMPARE(push(project, student(u"s-earlier"_s, u"Asha B."_s, u"2081-13-01"_s)), QString());
        QCOMPARE(push(project, student(u"s-earlier"_s, u"Asha B."_s, u"2015-04-14"_s)), QString());
        // The stored day is good by now, so another impossible one finds no excuse. After that the
        // very day that was tolerated in s-earlier is refused for s-new, which has no stored value
        // to fall back on.
        QVERIFY(push(project, student(u"s-earlier"_s, u"Asha B."_s, u"2081-02-32"_s)).contains(u"dob_bs: \"2081-02-32\" is not a day"_s));
        QVERIFY(push(project, student(u"s-new"_s, u"Bina"_s, u"2081-13-01"_s)).contains(u"dob_bs: \"2081-13-01\" is not a day"_s));

        // The stand-in, its file written as the last version left it.
        if (!m_standin) {
            m_standin = std::make_unique<SignedInStandin>();
            QVERIFY2(m_standin->start(), qPrintable(m_standin->errorString()));
        }
        {
            SqlConnection file(m_standin->standin().dataFile());
            file.exec(u"INSERT INTO students (id, school_id, first_name, dob_bs, arrived_at) VALUES ('s-earlier', ?, 'Asha', "
                      "'2081-13-01', '2024-07-01T00:00:00.000000Z')"_s,
                      {kBadr});
        }
        const auto standinPush = [this](const QVariantMap &row) -> QString {
            auto sent = m_standin->client()->pushRows({CloudBatch{u"students"_s, {row}, {u"id"_s}, false}});
            if (!waitFor(sent))
                return u"no answer"_s;
            try {
                sent.waitForFinished();
            } catch (const CloudError &e) {
                return e.message();
            }
            return {};
        };
        // The same first three steps as on the project, with the same answers expected.
        QCOMPARE(standinPush(student(u"s-earlier"_s, u"Asha B."_s, u"2081-13-01"_s)), QString());
        QCOMPARE(standinPush(student(u"s-earlier"_s, u"Asha B."_s, u"2015-04-14"_s)), QString());
        QVERIFY(standinPush(student(u"s-earlier"_s, u"Asha B."_s, u"2081-02-32"_s)).contains(u"dob_bs: \"2081-02-32\" is not a day"_s));
    }

    // An office holding a student whose birth date an earlier version let in
    // syncs on: the rest goes up, the student is listed to correct (the
    // field by its form's name) and waits unsent; once corrected, it goes up
    // at the next run and leaves the list.
    void officeListsWhatTheRulesRefuse()
    {
        requireServer();
        const QString principal = CloudStandin::seedUserId();
        QVERIFY(holdSeedPrincipal());
        startSyncClock();
        auto stopClock = qScopeGuard([] { Clock::setOverride({}); });
        // The sync commits what it sends, so both rows are taken out again for the tests that
        // follow.
        auto cleanup = qScopeGuard([this] { m_server.psql(u"delete from public.students where id = 's-office'; delete from public.expense_categories where id = 'ec-office'"_s); });
        SyncOffice a(std::make_shared<PostgresRemote>(m_server, principal));
        // Written past the stores, which would refuse this day. Not synced, so the next run tries
        // to send it.
        a.write([](SqlConnection &c) {
            c.exec(u"INSERT INTO students (id, school_id, first_name, last_name, reg_no, dob_bs, updated_at, is_synced) "
                   "VALUES ('s-office', ?, 'Asha', 'Rai', '2081-7', '2081-13-01', ?, 0)"_s,
                   {kBadr, RecordConventions::nowTimestamp()});
        });
        // Another operation, which goes whatever the student's does.
        a.write([](SqlConnection &c) {
            c.exec(u"INSERT INTO expense_categories (id, school_id, name, updated_at, is_synced) VALUES ('ec-office', ?, 'Fuel', ?, 0)"_s,
                   {kBadr, RecordConventions::nowTimestamp()});
        });
        a.run();
        QVERIFY2(!a.sync->errorMessage(), qPrintable(a.sync->errorMessage().value_or(QString())));
        const TableSyncResult students = a.sync->tableResults().value(u"students"_s);
        // A record the rules refuse is not a failed transfer: the failures stay at 0 and the
        // record is listed for someone to correct.
        QCOMPARE(students.failureCount, 0);
        QCOMPARE(students.toCorrect.size(), 1);
        QCOMPARE(students.toCorrect.first().key, u"s-office"_s);
        // The text is for office staff: the student's name, registration number and id, and the
        // field by its label, where the cloud's own reason says dob_bs.
        QVERIFY2(students.toCorrect.first().text.contains(u"Asha Rai (No. 2081-7) [s-office] cannot be sent: Date of Birth \"2081-13-01\" "
                                                          "is not a day the calendar holds"_s),
                 qPrintable(students.toCorrect.first().text));
        // The expense category went up although it was written after the student. One refused
        // record must not hold up the others, and the student keeps its 0 and so is tried again.
        QCOMPARE(a.scalar(u"SELECT is_synced FROM expense_categories WHERE id = 'ec-office'"_s).toInt(), 1);
        QCOMPARE(a.scalar(u"SELECT is_synced FROM students WHERE id = 's-office'"_s).toInt(), 0);

        // Does what saving the form would do: a new value, a new stamp and the mark for sending.
        // Without that mark the next run would pass the student by.
        a.write([](SqlConnection &c) {
            c.exec(u"UPDATE students SET dob_bs = '2015-04-14', updated_at = ?, is_synced = 0 WHERE id = 's-office'"_s,
                   {RecordConventions::nowTimestamp()});
        });
        a.run();
        QVERIFY(a.sync->tableResults().value(u"students"_s).toCorrect.isEmpty());
        QCOMPARE(a.scalar(u"SELECT is_synced FROM students WHERE id = 's-office'"_s).toInt(), 1);
        const auto held = m_server.psql(u"select dob_bs from public.students where id = 's-office'"_s);
        QCOMPARE(held.out, u"2015-04-14"_s);
    }

    // A record's key holds within its school: another school's mark and
    // wallet at a student's natural key, written first, are rows of their
    // own; the owning school's push of its own goes whole and leaves them be.
    void keysHoldWithinSchool()
    {
        requireServer();
        // The student and the exam belong to Badr. Everest's rows below refer to them by id all
        // the same, which is what makes the two schools meet at one key.
        const auto made = m_server.psql(u"insert into public.students (id, school_id, first_name) values ('s-key', '%1', 'Hari');\n"
                                        "insert into public.exam_types (id, school_id, name) values ('et-key', '%1', 'Final');\n"
                                        "insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-key', '%1', 'et-key', '2081')"_s.arg(kBadr));
        QVERIFY2(made.ok, qPrintable(made.err));
        auto cleanup = qScopeGuard([this] {
            m_server.psql(u"delete from public.marks_entry where student_id = 's-key';\n"
                          "delete from public.student_credits where student_id = 's-key';\n"
                          "delete from public.parents where id = 'p-key';\n"
                          "delete from public.exams where id = 'ex-key';\n"
                          "delete from public.exam_types where id = 'et-key';\n"
                          "delete from public.students where id = 's-key'"_s);
        });
        // The same student, subject, exam, class and empty batch for both schools; ids and marks
        // differ. The key columns sent do not include the school, so the cloud has to add it by
        // itself when it looks for the stored row.
        const auto rows = [](const QString &school, const QString &suffix, int mark) {
            const QString stamp = u"2024-07-01T10:00:00.000+05:45"_s;
            return QList<CloudBatch>{
                CloudBatch{u"marks_entry"_s,
                           {{{u"id"_s, u"mk-"_s + suffix}, {u"school_id"_s, school}, {u"student_id"_s, u"s-key"_s},
                             {u"subject_id"_s, u"sub-key"_s}, {u"exam_id"_s, u"ex-key"_s}, {u"grade_level"_s, u"5"_s},
                             {u"batch"_s, QVariant()}, {u"marks_obtained"_s, mark}, {u"updated_at"_s, stamp}}},
                           {u"student_id"_s, u"subject_id"_s, u"exam_id"_s, u"grade_level"_s, u"batch"_s}, false},
                CloudBatch{u"student_credits"_s,
                           {{{u"id"_s, u"cr-"_s + suffix}, {u"school_id"_s, school}, {u"student_id"_s, u"s-key"_s},
                             {u"balance"_s, 0}, {u"updated_at"_s, stamp}}},
                           {u"student_id"_s}, false}};
        };
        PostgresRemote everest(m_server, kEverestPrincipal);
        PostgresRemote badr(m_server, kBadrPrincipal);
        QList<CloudBatch> own = rows(kBadr, u"badr"_s, 80);
        // A row with nothing in dispute, in the same push. If the key clash made the push fail,
        // this parent would be missing too.
        own << CloudBatch{u"parents"_s, {{{u"id"_s, u"p-key"_s}, {u"school_id"_s, kBadr}, {u"father_name"_s, u"Ram"_s}}}, {u"id"_s}, false};
        try {
            // Everest goes first, so its rows are already in place when Badr's arrive at the same
            // keys.
            everest.push(rows(kEverest, u"everest"_s, 10));
            badr.push(own);
            // Sent again, changed: it merges into its own school's row alone.
            badr.push(rows(kBadr, u"badr"_s, 75));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const auto held = m_server.psql(u"select (select string_agg(id || '=' || marks_obtained, ',' order by id) "
                                        "from public.marks_entry where student_id = 's-key') || ' ' || "
                                        "(select string_agg(id, ',' order by id) from public.student_credits where student_id = 's-key') || ' ' || "
                                        "(select count(*) from public.parents where id = 'p-key')"_s);
        QVERIFY2(held.ok, qPrintable(held.err));
        // Badr's mark went from 80 to 75 and Everest's kept its 10. Both wallets are there, and
        // the 1 is the parent that came along.
        QCOMPARE(held.out, u"mk-badr=75,mk-everest=10 cr-badr,cr-everest 1"_s);
    }

    // Half of a surrogate pair is no text: the project and the stand-in both
    // refuse it, neither keeps U+FFFD in its place.
    void loneSurrogateIsRefused()
    {
        requireServer();
        // The escape is typed out in the JSON text, so each parser gets the half pair as a client
        // could send it. No C++ string ever holds it.
        const QByteArray body = QByteArray("{\"batches\": [{\"table\": \"parents\", \"rows\": [{\"id\": \"p-half\", \"school_id\": \"")
                                + kBadr.toUtf8() + "\", \"father_name\": \"Ram \\ud800\"}], \"on_conflict\": [\"id\"]}]}";
        const auto project = m_server.request(kBadrPrincipal, u"select public.push_rows('%1'::jsonb -> 'batches')"_s.arg(QString::fromUtf8(body)),
                                              {}, false, PostgresServer::Door::Request);
        QVERIFY(!project.ok);
        QVERIFY2(project.err.contains(u"surrogate"_s), qPrintable(project.err));

        if (!m_standin) {
            m_standin = std::make_unique<SignedInStandin>();
            QVERIFY2(m_standin->start(), qPrintable(m_standin->errorString()));
        }
        // Posts the bytes itself and goes round the program's client, which builds its JSON from
        // values and would not send this text as written. The key and the token are the ones a
        // signed-in client uses.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_standin->standin().url() + u"/rest/v1/rpc/push_rows"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("apikey", m_standin->standin().anonKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + m_standin->client()->currentSession()->accessToken.toUtf8());
        QNetworkReply *reply = network.post(request, body);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        QVERIFY2(reply->readAll().contains("surrogate"), "the stand-in took half a surrogate pair");
        reply->deleteLater();
        auto held = m_standin->client()->select(u"parents"_s, CloudQuery().eq(u"id"_s, u"p-half"_s));
        QVERIFY(waitFor(held));
        // Asks the table as well: an error answer alone would not prove that nothing was kept.
        QVERIFY(held.result().isEmpty());
    }

    // The pull's page after a row, as the program asks for it (the arrival
    // stamp held equal and the key bounded, then later stamps), is an index
    // range even when 100,000 rows of the school share one stamp:
    // the page reads its own rows, not the stamp's rows before it (timings
    // are printed, not checked).
    void pullPageIsAnIndexRange()
    {
        requireServer();
        // One insert gives the 100,000 rows one now() and so one arrival stamp. The numbers are
        // padded to six digits, which makes text order the same as number order and puts
        // bulk-050000 in the middle. "analyze" gives the planner fresh figures about the table;
        // with old ones it could choose another plan.
        const auto filled = m_server.psql(QStringLiteral(
            "insert into public.parents (id, school_id, father_name) "
            "select 'bulk-' || lpad(g::text, 6, '0'), 'Badr_qkldie_10', 'Father ' || g from generate_series(1, 100000) g;\n"
            "analyze public.parents;\n"
            "select arrived_at from public.parents where id = 'bulk-050000'"));
        QVERIFY2(filled.ok, qPrintable(filled.err));
        // These rows are committed; left in place they would slow and change whatever reads
        // parents later.
        auto cleanup = qScopeGuard([this] { m_server.psql(QStringLiteral("delete from public.parents where id like 'bulk-%'")); });
        const QString stamp = filled.out;
        // What the service runs for school_id=eq, arrived_at=gt (the cursor),
        // arrived_at=eq, id=gt, order=arrived_at.asc,id.asc, limit=1000, as the user.
        const QString page = QStringLiteral(
            "explain (analyze, buffers) select * from public.parents where school_id = 'Badr_qkldie_10' "
            "and arrived_at > '1970-01-01T00:00:00Z' and arrived_at = '%1' and id > 'bulk-050000' "
            "order by arrived_at, id limit 1000").arg(stamp);
        // Run as the teacher, so the conditions of row security are part of the plan, as they are
        // for a real pull.
        const auto plan = m_server.request(kBadrTeacher, page);
        QVERIFY2(plan.ok, qPrintable(plan.err));
        qInfo().noquote() << plan.out.split(QLatin1Char('\n')).filter(QStringLiteral("Execution Time")).join(QString());
        // Either of the table's indexes may serve it; neither may read past the page.
        QVERIFY2(plan.out.contains(QStringLiteral("Index Scan using")), qPrintable(plan.out));
        QVERIFY2(!plan.out.contains(QStringLiteral("Sort")), qPrintable(plan.out));
        // The id has to be part of the index condition. Were it a filter, the scan would start at
        // the first row of the stamp and read 50,000 rows to reach the page.
        static const QRegularExpression indexCond(QStringLiteral("Index Cond: .*\\(id > "));
        QVERIFY2(indexCond.match(plan.out).hasMatch(), qPrintable(plan.out));
        // Rows read and then thrown away are counted here. Fewer than a page of them is allowed,
        // since an index other than the expected one may serve the query; a plan that walks the
        // stamp would report tens of thousands.
        static const QRegularExpression removed(QStringLiteral("Rows Removed by Filter: (\\d+)"));
        for (auto it = removed.globalMatch(plan.out); it.hasNext();)
            QVERIFY2(it.next().captured(1).toInt() < 1000, qPrintable(plan.out));
    }
};

KOLVANE_TEST_MAIN(TestCloudSchema)
#include "tst_cloud_schema.moc"
