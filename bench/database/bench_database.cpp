// Registry writes and reads through the program's own calls, each beside the
// same SQL on the SQLite C API over the same rows, at 1k, 20k and 100k rows:
//  - StudentRepository::registerStudent as the import stores students (no audit row);
//  - the same as the registration form stores one (with its audit row);
//  - StudentRepository::getAllStudents, the list's full read.
// The program side runs on the database worker, as the program does; the raw
// side holds its values as UTF-8 already and keeps every text cell it reads
// as a std::string and the two flags as numbers, as a C program filling its
// own records would (the program's record keeps those two as numbers too).
#include <algorithm>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchParts.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/students/data/StudentRepository.h"

namespace {

// Borrowed pointer to the temporary folder that main owns. It is set before the parts run, and
// registerRows and readAll create their databases in that folder, so neither may run before main
// has set it.
QTemporaryDir *g_dir = nullptr;
// More rounds (a third argument) for a profiler's steady state.
int kRounds = 5;

// A signed-in user, whom the audit row names.
void seedUser(SqlConnection &c)
{
    // last_login has to be filled: the audit side's lookup in registerRows skips users whose
    // last_login is NULL or empty, and would then store blank user fields.
    c.exec(QStringLiteral("INSERT INTO users (id, school_id, username, role, last_login) VALUES "
                          "('u1', ?, 'office', 'admin', '2026-12-01T09:00:00.000')"),
           {RecordConventions::kSchoolKey});
}

// Students as a registration or an import makes them: most fields filled.
QList<StudentModel> makeStudents(int count, bool imported)
{
    // Deterministic apart from the ids and the timestamp. For i = 31 it gives Student31 Family15,
    // grade 2, section B, roll number 31, reg_no 10032 and Ward 1. Dividing by two gives
    // neighbours a shared last name, the same pairs that readAll puts under one parent.
    QList<StudentModel> out;
    out.reserve(count);
    // Taken once, so a whole batch carries one updated_at.
    const QString now = RecordConventions::nowTimestamp();
    for (int i = 0; i < count; ++i) {
        QVariantMap m{{QStringLiteral("id"), RecordConventions::newUuid()},
                      {QStringLiteral("first_name"), QStringLiteral("Student%1").arg(i)},
                      {QStringLiteral("last_name"), QStringLiteral("Family%1").arg(i / 2)},
                      {QStringLiteral("gender"), QStringLiteral("Male")},
                      {QStringLiteral("grade"), QString::number(1 + i % 10)},
                      {QStringLiteral("section"), QString(QChar(u'A' + i % 3))},
                      {QStringLiteral("roll_no"), QString::number(i % 60)},
                      {QStringLiteral("reg_no"), QString::number(10001 + i)},
                      {QStringLiteral("batch"), QStringLiteral("2081")},
                      {QStringLiteral("permanent_address"), QStringLiteral("Ward %1, Pokhara").arg(i % 30)},
                      {QStringLiteral("nationality"), QStringLiteral("Nepali")},
                      {QStringLiteral("dob_bs"), QStringLiteral("2070-01-01")},
                      {QStringLiteral("updated_at"), now},
                      {QStringLiteral("is_synced"), 0},
                      {QStringLiteral("is_deleted"), 0}};
        // The batch id is the one thing that differs between the program's import and form runs in
        // registerRows; the program side there runs the same code for both.
        if (imported)
            m.insert(QStringLiteral("import_batch_id"), QStringLiteral("IMP_1"));
        out << StudentModel::fromMap(m);
    }
    return out;
}

// The column values registerStudent stores, as UTF-8 (null for NULL).
std::vector<std::vector<QByteArray>> rawValues(const QList<StudentModel> &students)
{
    // Converts everything before the clock starts, so the raw side pays for no QVariant or UTF-16
    // work inside a round.
    std::vector<std::vector<QByteArray>> out;
    out.reserve(size_t(students.size()));
    const QString now = RecordConventions::nowTimestamp();
    for (const StudentModel &s : students) {
        QVariantMap map = s.toMap();
        // These three replace whatever the model's map held, so that the raw rows match the stored
        // ones and not the bare input.
        map[QStringLiteral("school_id")] = RecordConventions::kSchoolKey;
        map[QStringLiteral("admission_date")] = now;
        map[QStringLiteral("status")] = QStringLiteral("active");
        std::vector<QByteArray> row;
        // Follows the order of StudentModel::columns(), as insertSql does. Value i therefore
        // belongs to placeholder i + 1, and the two must keep using the same list.
        for (const QString &c : StudentModel::columns()) {
            const QVariant v = map.value(c);
            // A null QByteArray stands for SQL NULL, while an empty string stays non-null and is
            // stored as empty text. Numbers travel as text too: is_synced 0 becomes "0".
            row.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Builds one placeholder per model column, so three columns a, b, c would give "INSERT INTO
// students (a, b, c) VALUES (?, ?, ?)". A column added to the model is picked up here and in
// rawValues together.
QByteArray insertSql()
{
    QStringList marks;
    for (qsizetype i = 0; i < StudentModel::columns().size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
        .arg(StudentModel::columns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
        .toUtf8();
}

// Binds without copying: SQLITE_STATIC leaves SQLite pointing into the row, so the row must stay
// alive and unchanged until the statement has been stepped. registerRows keeps its raw values for
// the whole run.
void bindRow(sqlite3_stmt *stmt, const std::vector<QByteArray> &row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        const int position = int(i) + 1;
        // NULL has to be bound explicitly, because sqlite3_reset keeps old bindings and a skipped
        // position would repeat the previous row's value. The test is isNull and not isEmpty, to
        // keep empty text apart from NULL.
        if (row[i].isNull())
            sqlite3_bind_null(stmt, position);
        else
            sqlite3_bind_text(stmt, position, row[i].constData(), int(row[i].size()), SQLITE_STATIC);
    }
}

// There is no create flag, so the database file must exist already. NOMUTEX drops the connection's
// own locking, which means one thread at a time may use it. The caller closes it.
sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite's defaults with foreign keys on: the program's larger page cache
    // is part of what its side costs, not something to hand plain C.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

// Times storing the same students through the repository and through the C API. Both timed bodies
// include opening a connection, one transaction around the rows, and closing; creating the
// database happens in the two setup steps at the end of the call.
void registerRows(int count, bool withAudit)
{
    const QList<StudentModel> students = makeStudents(count, !withAudit);
    const auto raw = rawValues(students);
    QString path;
    // Each round inserts the same ids again, so it needs a database without them. The new path
    // reaches the timed bodies because they capture path by reference.
    const auto fresh = [&] { path = freshBenchDatabase(*g_dir, seedUser); };

    const QByteArray insert = insertSql();
    const SideBySide r = alternate(kRounds, [&] {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        // One transaction for the whole batch, as on the raw side. Waiting puts the worker's full
        // run inside the round, and also keeps db and the students captured by reference alive
        // while the worker uses them.
        db.transaction([&students](SqlConnection &c) {
              StudentRepository repository(c, RecordConventions::kSchoolKey);
              for (const StudentModel &s : students)
                  repository.registerStudent(s);
          }).waitForFinished();
    }, [&] {
        sqlite3 *db = openRaw(path);
        // Takes the write lock at once and puts the batch under a single commit. Without it each
        // INSERT would commit by itself, and the round would mostly measure commits.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, insert.constData(), -1, &stmt, nullptr);
        // Both stay null in the import run. sqlite3_finalize accepts a null statement and does
        // nothing, so the clean-up below needs no condition.
        sqlite3_stmt *user = nullptr;
        sqlite3_stmt *audit = nullptr;
        if (withAudit) {
            sqlite3_prepare_v2(db, "SELECT id, username, role FROM users WHERE last_login IS NOT NULL AND "
                                   "last_login != '' ORDER BY last_login DESC LIMIT 1", -1, &user, nullptr);
            sqlite3_prepare_v2(db, "INSERT INTO audit_logs (id, school_id, user_id, user_name, user_role, table_name, "
                                   "record_id, action, details, timestamp, is_synced) "
                                   "VALUES (?,?,?,?,?,'students',?,'INSERT',?,?,0)", -1, &audit, nullptr);
        }
        const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
        // Finds a column's place once, before the loop. The name must exist in
        // StudentModel::columns(): indexOf gives -1 for an unknown one, which turns into a huge
        // index here.
        const auto column = [](const char *name) { return size_t(StudentModel::columns().indexOf(QString::fromLatin1(name))); };
        const size_t kFirst = column("first_name"), kLast = column("last_name"), kRegNo = column("reg_no");
        char details[256];
        for (size_t i = 0; i < raw.size(); ++i) {
            bindRow(stmt, raw[i]);
            sqlite3_step(stmt);
            // A stepped statement must be reset before it takes new bindings; otherwise the next
            // row's binds are refused.
            sqlite3_reset(stmt);
            if (!withAudit)
                continue;
            // The user is looked up again for each student, so a form row costs one SELECT and two
            // INSERTs. The strings are copies because the text pointers SQLite hands out stop
            // being valid at the reset below.
            std::string userId, userName, userRole;
            if (sqlite3_step(user) == SQLITE_ROW) {
                userId = reinterpret_cast<const char *>(sqlite3_column_text(user, 0));
                userName = reinterpret_cast<const char *>(sqlite3_column_text(user, 1));
                userRole = reinterpret_cast<const char *>(sqlite3_column_text(user, 2));
            }
            sqlite3_reset(user);
            const std::vector<QByteArray> &row = raw[i];
            // Student 1 gives {"name":"Student1 Family0","reg_no":"10002"}, so n is 44. The
            // generated names hold no quotes or backslashes, so they need no JSON escaping, and
            // they stay far below the buffer's size.
            const int n = std::snprintf(details, sizeof details, "{\"name\":\"%s %s\",\"reg_no\":\"%s\"}",
                                        row[kFirst].constData(), row[kLast].constData(), row[kRegNo].constData());
            // Named variables and not temporaries: the bindings below point straight at these
            // bytes, which must last until the audit statement has been stepped.
            const QByteArray auditId = RecordConventions::newUuid().toUtf8();
            const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
            sqlite3_bind_text(audit, 1, auditId.constData(), int(auditId.size()), SQLITE_STATIC);
            sqlite3_bind_text(audit, 2, school.constData(), int(school.size()), SQLITE_STATIC);
            sqlite3_bind_text(audit, 3, userId.c_str(), int(userId.size()), SQLITE_STATIC);
            sqlite3_bind_text(audit, 4, userName.c_str(), int(userName.size()), SQLITE_STATIC);
            sqlite3_bind_text(audit, 5, userRole.c_str(), int(userRole.size()), SQLITE_STATIC);
            // The record id is taken by position, unlike the names above, so id has to stay the
            // first entry of StudentModel::columns().
            sqlite3_bind_text(audit, 6, row[0].constData(), int(row[0].size()), SQLITE_STATIC);
            sqlite3_bind_text(audit, 7, details, n, SQLITE_STATIC);
            sqlite3_bind_text(audit, 8, now.constData(), int(now.size()), SQLITE_STATIC);
            sqlite3_step(audit);
            sqlite3_reset(audit);
        }
        // Statements go before the connection: sqlite3_close_v2 puts off the real close while any
        // statement is left, which would move that work out of the round.
        sqlite3_finalize(stmt);
        sqlite3_finalize(user);
        sqlite3_finalize(audit);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }, [&] {
        fresh();
        DatabaseHelper(path).open().waitForFinished(); // the opening itself is not timed
    }, [&] {
        // The raw side gets a database of its own, so it never inserts into the one the program
        // has just filled.
        fresh();
        DatabaseHelper(path).open().waitForFinished(); // the same indexes as the program side
    });
    printRow(withAudit ? QStringLiteral("registerStudent with the form's audit row")
                       : QStringLiteral("registerStudent as the import stores students"),
             count, r, withAudit ? "<= 2.5x" : "<= 2x");
}

// Times one full read of the students with their family fields. Unlike registerRows, both
// connections are opened once before the rounds and stay open, so a round holds the read and the
// freeing of its result.
void readAll(int count)
{
    const QString path = freshBenchDatabase(*g_dir, [count](SqlConnection &c) {
        SqlTransaction tx(c);
        StudentRepository repository(c, RecordConventions::kSchoolKey);
        QString familyId;
        const QList<StudentModel> students = makeStudents(count, true);
        for (int i = 0; i < count; ++i) {
            // Even positions start a new family and odd ones reuse it, so 1,000 students get 500
            // parents. The parent row is written before the students that point to it.
            if (i % 2 == 0) {
                familyId = RecordConventions::newUuid();
                c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, mother_name, phone, email) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {familyId, RecordConventions::kSchoolKey, QStringLiteral("Father%1").arg(i),
                        QStringLiteral("Mother%1").arg(i), QStringLiteral("98%1").arg(41000000 + i),
                        QStringLiteral("f%1@mail.np").arg(i)});
            }
            StudentModel s = students.at(i);
            s.parentId = familyId;
            repository.registerStudent(s);
        }
        tx.commit();
    });
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    qsizetype read = 0;
    size_t rawRead = 0;

    const char *sql = kRawAllStudentsSql;
    sqlite3 *raw = openRaw(path);
    // Kept outside the rounds because the statement is bound to these bytes without a copy.
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const SideBySide r = alternate(kRounds, [&] {
        QList<StudentModel> students =
            db.run([](SqlConnection &c) { return StudentRepository(c, RecordConventions::kSchoolKey).getAllStudents(); })
                .result();
        // Counted before the list is moved away on the next statement.
        read = students.size();
        // The list pages hand a replaced list back to the worker; its
        // freeing is part of the round, as the C side's is.
        db.release(std::move(students)).waitForFinished();
    }, [&] {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, school.constData(), int(school.size()), SQLITE_STATIC);
        // The returned records are a temporary, freed at the end of this statement, so the raw
        // side's freeing is timed as well.
        rawRead = readRawStudents(stmt).size();
        sqlite3_finalize(stmt);
    });
    sqlite3_close_v2(raw);
    // Both counts come from the last round. A mismatch is printed above the result and does not
    // stop the run, so a ratio under such a line compares unequal work.
    if (read != count || rawRead != size_t(count))
        std::printf("  (read %lld and %zu of %d)\n", static_cast<long long>(read), rawRead, count);
    printRow(QStringLiteral("getAllStudents (full read with family fields)"), count, r, "<= 1.5x");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The opening's console lines would bury the table.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QTemporaryDir dir;
    // Must come before the parts below, which use the pointer without checking it.
    g_dir = &dir;
    // An argument picks one part: "import", "form" or "read"; a second, one
    // size; a third, the rounds.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QList<int> sizes = argc > 2 ? QList<int>{QString::fromLocal8Bit(argv[2]).toInt()}
                                      : QList<int>{1'000, 20'000, 100'000};
    // At least one round: "0" or text that is not a number gives 1.
    if (argc > 3)
        kRounds = std::max(1, QString::fromLocal8Bit(argv[3]).toInt());
    printHeader("the registry's writes and full read through StudentRepository, beside the same INSERTs and SELECT "
                "in C, prepared once, values held as UTF-8; each part and size in a process of its own");
    // When this returns true the parts have been dealt with in processes of their own and nothing
    // is left to do here. Otherwise the loops below do the measuring in this process.
    if (runPartsApart(argc, {QStringLiteral("import"), QStringLiteral("form"), QStringLiteral("read")}, sizes))
        return 0;
    // With no part named the three loops run in turn, each through its sizes. A name that matches
    // none of them measures nothing.
    for (int rows : sizes) {
        if (only.isEmpty() || only == QLatin1String("import"))
            registerRows(rows, false);
    }
    for (int rows : sizes) {
        if (only.isEmpty() || only == QLatin1String("form"))
            registerRows(rows, true);
    }
    for (int rows : sizes) {
        if (only.isEmpty() || only == QLatin1String("read"))
            readAll(rows);
    }
    return 0;
}
