// A document of every row: the expense log's and other income's export
// feeds (the rows their PDFs are drawn from, read in slices of 500 on the
// database worker, each starting where the last ended) at three months and
// at ten years of rows, beside plain C stepping one statement over the same
// rows in the same order (every cell kept as a string). Prints both times,
// the ratio and each side's cost per row; the per-row cost is what must not
// grow with the rows.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "features/finance/controllers/ExpenseListController.h"
#include "features/finance/controllers/OtherIncomeController.h"

namespace {

constexpr int kLong = 34'300; // ten years
constexpr int kShort = 4'500; // the sizes the slowdown was measured at
constexpr int kRounds = 5;

// One row every 2.55 hours back from 10 April 2025; every fifth shares its
// time (expenses) or its day (incomes) with the one before, so the order
// has ties across the slices.
QString seeded(const QTemporaryDir &dir, int count)
{
    return freshBenchDatabase(dir, [count](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES ('u', ?, 'Utilities')"),
               {RecordConventions::kSchoolKey});
        SqlTransaction tx(c);
        SqlStatement expense = c.prepare(QStringLiteral(
            "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
            "reference_no, remarks, status, updated_at) VALUES (?, 'u', ?, ?, 'Cash', ?, ?, ?, 'bill', 'Active', ?)"));
        SqlStatement income = c.prepare(QStringLiteral(
            "INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, payment_method, "
            "reference_no, remarks, updated_at) VALUES (?, ?, 'Canteen', ?, ?, ?, 'Cash', ?, 'note', ?)"));
        const QDateTime last(QDate(2025, 4, 10), QTime(16, 0));
        for (int i = 0; i < count; ++i) {
            const int step = i % 5 == 4 ? i - 1 : i;
            const QString stamp =
                last.addSecs(-qint64(step) * 9'180).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            const QString day = stamp.left(10) + QStringLiteral("T00:00:00.000");
            expense.bindAll({QStringLiteral("ex%1").arg(i), RecordConventions::kSchoolKey, 100.5 + i % 900, stamp,
                             QStringLiteral("Payee %1").arg(i % 500), QStringLiteral("B-%1").arg(i), stamp});
            expense.exec();
            expense.reset();
            income.bindAll({QStringLiteral("in%1").arg(i), RecordConventions::kSchoolKey, 50.25 + i % 700, day,
                            QStringLiteral("Payer %1").arg(i % 300), QStringLiteral("R-%1").arg(i), stamp});
            income.exec();
            income.reset();
        }
        tx.commit();
    });
}

// Every row of sql, each cell copied out as a string, as a C program that
// writes them into a document would.
int rawRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = rawPrepare(db, sql);
    sqlite3_bind_text(s, 1, RecordConventions::kSchoolKey.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    std::vector<std::string> cells;
    while (sqlite3_step(s) == SQLITE_ROW) {
        cells.clear();
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            cells.push_back(rawText(s, i));
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

int fedRows(const PdfTableRows &feed)
{
    int rows = 0;
    feed([&rows](const QStringList &) { ++rows; });
    return rows;
}

void report(const char *path, int count, const SideBySide &r)
{
    printRow(QString::fromLatin1(path), count, r, "per row flat");
    std::printf("%-58s %8s %11.2f %11.2f   (us per row)\n", "  per row", "", r.productMs * 1000.0 / count,
                r.rawMs * 1000.0 / count);
    printCpuRow(r);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    printHeader("a document of every row (expense log, other income): the program's feed in slices of 500 "
                "beside one plain C statement over the same rows");
    QTemporaryDir dir;
    for (const int count : {kShort, kLong}) {
        const QString path = seeded(dir, count);
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        sqlite3 *raw = openRawDatabase(path);
        useProgramPageCache(raw);

        const auto expenses = [&] {
            if (fedRows(ExpenseListController::exportFeed(db, ExpenseListController::Filter::everything(), true))
                != count)
                std::abort();
        };
        const auto rawExpenses = [&] {
            if (rawRows(raw, "SELECT e.*, c.name FROM expenses e LEFT JOIN expense_categories c ON e.category_id = "
                             "c.id WHERE e.is_deleted = 0 AND e.school_id = ?1 "
                             "ORDER BY e.updated_at DESC, e.rowid DESC")
                != count)
                std::abort();
        };
        report("every expense, as its PDF reads them", count, alternate(kRounds, expenses, rawExpenses));

        const auto incomes = [&] {
            if (fedRows(OtherIncomeController::exportFeed(db, OtherIncomeController::Filter(), true)) != count)
                std::abort();
        };
        const auto rawIncomes = [&] {
            if (rawRows(raw, "SELECT * FROM other_income WHERE school_id = ?1 AND is_deleted = 0 "
                             "ORDER BY income_date DESC, rowid ASC")
                != count)
                std::abort();
        };
        report("every other income, as its PDF reads them", count, alternate(kRounds, incomes, rawIncomes));
        std::printf("%-58s %8d %11.1f MiB peak above the open file\n", "  program feed of every income, memory", count,
                    peakAboveMiB(incomes));
        sqlite3_close(raw);
    }
    return 0;
}
