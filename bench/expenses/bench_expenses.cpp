// The expense log's read over 50,000 expenses with their category names, and
// 1,000 expenses recorded as fixed-asset vehicles (expense, asset and fleet
// row in one transaction each), each beside the same SQL prepared once on the
// SQLite C API over the same kind of database in the same run. Prints both
// times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/finance/controllers/ExpenseFormController.h"
#include "features/finance/data/ExpenseRepository.h"

namespace {

constexpr int kExpenses = 50'000;
constexpr int kSaves = 1'000;
constexpr int kRuns = 5;
constexpr int kSaveRounds = 5; // each of kSaves / kSaveRounds saves

void seedCategories(SqlConnection &c)
{
    const char *names[] = {"Vehicles", "Utilities", "Stationery", "Maintenance"};
    for (int i = 0; i < 4; ++i)
        c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("cat%1").arg(i), RecordConventions::kSchoolKey, QString::fromLatin1(names[i]),
                RecordConventions::nowTimestamp()});
}

QString expensesDatabase(const QTemporaryDir &dir)
{
    return freshBenchDatabase(dir, [](SqlConnection &c) {
        seedCategories(c);
        SqlTransaction tx(c);
        SqlStatement insert = c.prepare(QStringLiteral(
            "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
            "reference_no, remarks, updated_at) VALUES (?, ?, ?, ?, 'Cash', ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kExpenses; ++i) {
            const QString stamp = QStringLiteral("2024-%1-%2T10:00:%3.000")
                                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'));
            insert.bindAll({QStringLiteral("ex%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("cat%1").arg(i % 4),
                            RecordConventions::kSchoolKey, 100.0 + i % 900, stamp, QStringLiteral("Payee %1").arg(i % 500),
                            QStringLiteral("B-%1").arg(i), QStringLiteral("bill"), stamp});
            insert.exec();
            insert.reset();
        }
        tx.commit();
    });
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
    return db;
}

std::string text(sqlite3_stmt *s, int i)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return t ? std::string(t, size_t(sqlite3_column_bytes(s, i))) : std::string();
}

// Every cell kept as a string; the column names are the statement's, read
// once, as a C program filling its own records would.
size_t rawReadAll(sqlite3_stmt *s)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(text(s, i));
        rows.push_back(std::move(row));
    }
    sqlite3_reset(s);
    return rows.size();
}

void bindText(sqlite3_stmt *s, int i, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    printAbout("the expense log's read through ExpenseRepository and fixed-asset saves through ExpenseFormController, "
               "beside the same SQL prepared once in C");
    {
        const QString path = expensesDatabase(dir);
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        qsizetype read = 0;
        sqlite3 *raw = openRaw(path);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT e.*, c.name AS category_name FROM expenses e LEFT JOIN expense_categories c "
                           "ON e.category_id = c.id WHERE e.is_deleted = 0 AND e.school_id = ? ORDER BY e.updated_at DESC",
                           -1, &s, nullptr);
        size_t rawRead = 0;
        const SideBySide r = alternate(
            kRuns,
            [&] { read = db.run([](SqlConnection &c) { return ExpenseRepository(c).getAllExpenses(); }).result().size(); },
            [&] { rawRead = rawReadAll(s); });
        if (read != kExpenses)
            std::fprintf(stderr, "getAllExpenses read %lld rows\n", static_cast<long long>(read));
        if (rawRead != size_t(kExpenses))
            std::fprintf(stderr, "raw read %zu rows\n", rawRead);
        sqlite3_finalize(s);
        sqlite3_close(raw);
        printRatio("getAllExpenses, 50,000 rows", r);
    }
    {
        const QString path = freshBenchDatabase(dir, seedCategories);
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        ExpenseFormController form(db);
        blockOn(form.loadFormData());
        form.selectCategory(QStringLiteral("cat0"));
        int productSaved = 0;
        const auto productSaves = [&] {
            for (int n = 0; n < kSaves / kSaveRounds; ++n, ++productSaved)
                blockOn(form.saveExpense(true, QStringLiteral("Bus %1").arg(productSaved),
                                         QStringLiteral("INV-%1").arg(productSaved), QStringLiteral("bus"), 2'500'000.0));
        };

        const QString rawPath = freshBenchDatabase(dir, seedCategories);
        sqlite3 *raw = openRaw(rawPath);
        sqlite3_stmt *expense = nullptr;
        sqlite3_stmt *asset = nullptr;
        sqlite3_stmt *vehicle = nullptr;
        sqlite3_prepare_v2(raw,
                           "INSERT INTO expenses (id, school_id, category_id, amount, payment_method, expense_date, "
                           "paid_to, reference_no, remarks, updated_at, is_synced, is_deleted) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                           -1, &expense, nullptr);
        sqlite3_prepare_v2(raw,
                           "INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, "
                           "plate_number, location, condition, vendor, status, expense_id, sale_price, updated_at) "
                           "VALUES (?, ?, ?, 'Vehicle', 1, ?, ?, NULL, 'Unassigned', 'New', ?, 'Active', ?, NULL, ?)",
                           -1, &asset, nullptr);
        sqlite3_prepare_v2(raw,
                           "INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, status, "
                           "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 'Bus', 'Active', ?, 0, 0)",
                           -1, &vehicle, nullptr);
        int rawSaved = 0;
        const auto rawSaves = [&] {
            for (int n = 0; n < kSaves / kSaveRounds; ++n) {
                const int i = rawSaved++;
                const QString expenseId = RecordConventions::newUuid();
                const QString assetId = RecordConventions::newUuid();
                const QString now = RecordConventions::nowTimestamp();
                const QString name = QStringLiteral("Bus %1").arg(i);
                const QString reference = QStringLiteral("INV-%1").arg(i);
                sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                bindText(expense, 1, expenseId);
                bindText(expense, 2, RecordConventions::kSchoolKey);
                bindText(expense, 3, QStringLiteral("cat0"));
                sqlite3_bind_double(expense, 4, 2'500'000.0);
                bindText(expense, 5, QStringLiteral("Cash"));
                bindText(expense, 6, now);
                bindText(expense, 7, name);
                bindText(expense, 8, reference);
                bindText(expense, 9, QStringLiteral("[FIXED_ASSET] bus"));
                bindText(expense, 10, now);
                sqlite3_step(expense);
                sqlite3_reset(expense);
                bindText(asset, 1, assetId);
                bindText(asset, 2, RecordConventions::kSchoolKey);
                bindText(asset, 3, name);
                sqlite3_bind_double(asset, 4, 2'500'000.0);
                bindText(asset, 5, now);
                bindText(asset, 6, reference);
                bindText(asset, 7, expenseId);
                bindText(asset, 8, now);
                sqlite3_step(asset);
                sqlite3_reset(asset);
                bindText(vehicle, 1, RecordConventions::newUuid());
                bindText(vehicle, 2, RecordConventions::kSchoolKey);
                bindText(vehicle, 3, assetId);
                bindText(vehicle, 4, name);
                bindText(vehicle, 5, now);
                sqlite3_step(vehicle);
                sqlite3_reset(vehicle);
                sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            }
        };
        const SideBySide r = alternate(kSaveRounds, productSaves, rawSaves);
        sqlite3_finalize(expense);
        sqlite3_finalize(asset);
        sqlite3_finalize(vehicle);
        sqlite3_close(raw);
        const int written = db.run([](SqlConnection &c) {
                                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM transport_vehicles")).toInt();
                              }).result();
        if (written != kSaves)
            std::fprintf(stderr, "saveExpense wrote %d vehicles\n", written);
        printRatio("saveExpense, 1,000 fixed-asset vehicles (200 a round)", r);
    }
    return 0;
}
