// The push's local half: every unsynced row of a school read, grouped by the
// operation that wrote it, put in the cloud's form and marked synced, through
// SyncProvider over a cloud that takes every request at once; beside plain C
// reading the same rows and marking each one synced, committing every 500
// rows as the push commits each request's marks. Rows as an office makes
// them: students registered in fifties, twelve bill runs, marks by exam.
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/SyncProvider.h"
#include "core/sync/SyncRemote.h"
#include "core/sync/SyncTables.h"

using RecordConventions::kSchoolKey;

namespace {

constexpr int kRounds = 5;
// Every seeded row carries this one stamp, so the plain C side binds the same updated_at value for
// each of them.
const QString kStamp = QStringLiteral("2024-06-01T10:00:00.000");

// Takes every request and keeps nothing: only the local half is timed.
class AcceptingRemote : public SyncRemote {
public:
    qint64 rows = 0;
    std::optional<QString> sessionUserId() override { return QStringLiteral("u1"); }
    RemotePage selectPage(const QString &, const QList<RemoteFilter> &, const QStringList &, const QVariantList &) override
    {
        // A default-made page holds no rows, so whatever asks this remote for rows gets none back.
        return {};
    }
    void upsert(const QString &, const QList<QVariantMap> &r, const QStringList &, bool) override { rows += r.size(); }
    void push(const QList<CloudBatch> &batches) override
    {
        for (const CloudBatch &b : batches)
            rows += b.rows.size();
    }
    void upload(const QString &, const QByteArray &) override {}
};

// One write job per operation, as the program's pages make them.
QString seedOffice(const QTemporaryDir &dir, int students)
{
    const QString path = freshBenchDatabase(dir);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    // Each pass is one transaction, and so one operation, of up to 50 families: 500 students make
    // ten. The std::min below cuts the last pass short when the count is no multiple of 50.
    for (int first = 0; first < students; first += 50) {
        db.transaction([first, students](SqlConnection &c) {
              SqlStatement parent = c.prepare(QStringLiteral("INSERT INTO parents (id, school_id, father_name, phone, updated_at) VALUES (?, ?, ?, ?, ?)"));
              SqlStatement student = c.prepare(QStringLiteral(
                  "INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, roll_no, reg_no, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
              for (int i = first; i < std::min(first + 50, students); ++i) {
                  // The phone is "98" and the number padded to eight digits, so student 7 has
                  // 9800000007.
                  parent.bindAll({QStringLiteral("par-%1").arg(i), kSchoolKey, QStringLiteral("Father %1").arg(i),
                                  QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), kStamp});
                  // The parent goes in before the student whose parent_id names it. The reset lets
                  // the one prepared statement take the next row's values.
                  parent.exec();
                  parent.reset();
                  // Student 23 gets grade 4 (1 + 23 % 10), roll number 23 and registration number
                  // 10023. Roll numbers start again at 0 every fifty students.
                  student.bindAll({QStringLiteral("stu-%1").arg(i), QStringLiteral("par-%1").arg(i), kSchoolKey,
                                   QStringLiteral("Student %1").arg(i), QStringLiteral("Family"), QString::number(1 + i % 10),
                                   QStringLiteral("A"), QString::number(i % 50), QString::number(10000 + i), kStamp});
                  student.exec();
                  student.reset();
              }
          }).waitForFinished();
    }
    // The ids 'cat' and 'ex' are written out in the bill and mark inserts below, so these rows
    // have to be in place first.
    db.transaction([](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, frequency, updated_at) VALUES ('cat', ?, 'Tuition', 1500, 'Monthly', ?)"),
                 {kSchoolKey, kStamp});
          c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('et', ?, 'Terminal', ?)"), {kSchoolKey, kStamp});
          c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) VALUES ('ex', ?, 'et', '2081', 'Final', ?)"), {kSchoolKey, kStamp});
      }).waitForFinished();
    // One transaction a month bills every student once. The month is padded to two digits, which
    // gives 2081-01 to 2081-12.
    for (int month = 1; month <= 12; ++month) {
        db.transaction([month, students](SqlConnection &c) {
              SqlStatement invoice = c.prepare(QStringLiteral(
                  "INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                  "remaining_balance, status, updated_at) VALUES (?, ?, ?, 'cat', 'Tuition', ?, 1500, 1500, 'Unpaid', ?)"));
              for (int i = 0; i < students; ++i) {
                  invoice.bindAll({QStringLiteral("inv-%1-%2").arg(i).arg(month), kSchoolKey, QStringLiteral("stu-%1").arg(i),
                                   QStringLiteral("2081-%1").arg(month, 2, 10, QLatin1Char('0')), kStamp});
                  invoice.exec();
                  invoice.reset();
              }
          }).waitForFinished();
    }
    for (int subject = 0; subject < 9; ++subject) {
        db.transaction([subject, students](SqlConnection &c) {
              SqlStatement mark = c.prepare(QStringLiteral(
                  "INSERT INTO marks_entry (id, school_id, exam_id, student_id, subject_id, grade_level, marks_obtained, updated_at) "
                  "VALUES (?, ?, 'ex', ?, ?, ?, ?, ?)"));
              for (int i = 0; i < students; ++i) {
                  // The grade level uses the same formula as the student's grade, so the two
                  // agree. Marks stay between 40 and 99: student 10 in subject 3 gets 40 + 73 % 60
                  // = 53.
                  mark.bindAll({QStringLiteral("m-%1-%2").arg(i).arg(subject), kSchoolKey, QStringLiteral("stu-%1").arg(i),
                                QStringLiteral("sub-%1").arg(subject), QString::number(1 + i % 10), double(40 + (i * 7 + subject) % 60), kStamp});
                  mark.exec();
                  mark.reset();
              }
          }).waitForFinished();
    }
    // The close is waited for because the caller copies this file for each run.
    db.close().waitForFinished();
    return path;
}

void pushAll(int students)
{
    QTemporaryDir dir;
    const QString seeded = seedOffice(dir, students);
    QString runPath;
    // db and raw stay null until the last two lambdas fill them. The first two use them without a
    // check, so alternate has to run the matching setup before each.
    std::unique_ptr<DatabaseHelper> db;
    sqlite3 *raw = nullptr;
    qint64 pushed = 0;
    qint64 rawRows = 0;
    const SideBySide r = alternate(kRounds, [&] {
        // The remote is declared before the provider that is given it, so it is destroyed after
        // it.
        AcceptingRemote remote;
        SyncProvider provider(remote, *db);
        provider.setMediaRootProvider([] { return QString(); });
        TableSyncResult total;
        for (const QString &table : SyncTables::order()) {
            if (SyncTables::isPushed(table))
                total = total + provider.pushTableChanges(table);
            // Pushing one table can also yield results for others. They are collected after each
            // table and added in, so that the total can be held against rawRows, which counts
            // across all the tables.
            const auto others = provider.takeOtherTables();
            for (const TableSyncResult &o : others)
                total = total + o;
        }
        // Assigned, not added up: like rawRows, which restarts at 0, it holds the last round's
        // count alone.
        pushed = total.successCount;
    }, [&] {
        rawRows = 0;
        // Without an open transaction SQLite would commit after every single UPDATE.
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        for (const QString &table : SyncTables::order()) {
            if (!SyncTables::isPushed(table))
                continue;
            const QByteArray select = "SELECT * FROM \"" + table.toUtf8() + "\" WHERE is_synced = 0";
            const bool stamped = table != QLatin1String("audit_logs");
            // A row is marked only if it still has the stamp it was read with, so a change made in
            // between would leave it unsynced. The audit_logs statement leaves this out and takes
            // the rowid alone.
            const QByteArray mark = "UPDATE \"" + table.toUtf8() + "\" SET is_synced = 1 WHERE rowid = ? AND is_synced = 0"
                                    + (stamped ? QByteArray(" AND updated_at IS ?") : QByteArray());
            sqlite3_stmt *read = nullptr;
            sqlite3_stmt *update = nullptr;
            // mid(7) cuts off "SELECT " so that rowid can go in front of the star. The rowid is
            // then column 0 and the table's own columns start at 1.
            sqlite3_prepare_v2(raw, ("SELECT rowid, " + select.mid(7)).constData(), -1, &read, nullptr);
            sqlite3_prepare_v2(raw, mark.constData(), -1, &update, nullptr);
            // A failed prepare leaves its pointer null, as when the table lacks a column the SQL
            // names. The table is then skipped; finalizing a null statement does nothing.
            if (!read || !update) {
                sqlite3_finalize(read);
                sqlite3_finalize(update);
                continue;
            }
            const int n = sqlite3_column_count(read);
            int updatedAt = -1;
            for (int col = 0; col < n; ++col) {
                if (std::strcmp(sqlite3_column_name(read, col), "updated_at") == 0)
                    updatedAt = col;
            }
            while (sqlite3_step(read) == SQLITE_ROW) {
                // Every column is copied out as text, so that this side also pays for reading
                // whole rows. A NULL leaves its string empty.
                std::vector<std::string> row(static_cast<size_t>(n));
                for (int col = 0; col < n; ++col) {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(read, col));
                    if (text)
                        row[size_t(col)].assign(text, size_t(sqlite3_column_bytes(read, col)));
                }
                sqlite3_bind_int64(update, 1, sqlite3_column_int64(read, 0));
                // SQLITE_STATIC makes no copy: row has to live until the step below is done, and
                // it does, as it lasts to the end of this pass.
                if (stamped && updatedAt >= 0)
                    sqlite3_bind_text(update, 2, row[size_t(updatedAt)].c_str(), -1, SQLITE_STATIC);
                sqlite3_step(update);
                sqlite3_reset(update);
                // Marked once the cloud took them: a commit per request of 500 rows, as the push.
                if (++rawRows % 500 == 0) {
                    // The SELECT is still under way here; SQLite allows a COMMIT with a read
                    // pending, and the loop goes on from the same place. The count runs on from
                    // table to table, so one batch may span several.
                    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
                    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
                }
            }
            sqlite3_finalize(read);
            sqlite3_finalize(update);
        }
        // Commits what is left after the last full 500: with 11,503 rows, the final 3.
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }, [&] {
        // The last round's helper is let go before the next copy is made. Every round needs a
        // fresh copy, since a push leaves its rows marked synced and the next would find nothing
        // to do.
        db.reset();
        runPath = copyBenchDatabase(dir, seeded);
        db = std::make_unique<DatabaseHelper>(runPath);
        db->setFirstOpenJobsEnabled(false);
        // Waiting here means the push starts on a database that is already open.
        db->open().waitForFinished();
    }, [&] {
        reopenRawDatabase(raw, copyBenchDatabase(dir, seeded));
    });
    // Both connections are closed before dir goes out of scope and removes the files.
    db.reset();
    sqlite3_close(raw);
    // The times compare like with like only if both sides handled the same number of rows, so a
    // difference is printed above the result.
    if (pushed != rawRows)
        std::printf("  (program marked %lld rows, plain C %lld)\n", static_cast<long long>(pushed), static_cast<long long>(rawRows));
    printRow(QStringLiteral("push, local half: %1 students' rows").arg(students), int(rawRows), r, "<= 3x");
    printCpuRow(r);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    printHeader("the push's local half through SyncProvider (a cloud that takes every request at once) beside reading "
                "the same unsynced rows and marking each synced in C");
    // The second size is four times the first, which shows how the time grows with the rows.
    for (int students : {500, 2000})
        pushAll(students);
    return 0;
}
