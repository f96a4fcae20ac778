// The income search and summary over 50,000 incomes, with a search text and a
// date range, each beside the same SELECT prepared once on the SQLite C API
// in the same run; then the time of one 200-page income-voucher PDF.
#include <sqlite3.h>

#include <string>
#include <vector>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/utils/OtherIncomePdfService.h"

namespace {

constexpr int kIncomes = 50'000;
constexpr int kRuns = 5;
constexpr int kPdfPages = 200;
const QString kSearch = QStringLiteral("can");
const QDateTime kFrom(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kTo(QDate(2024, 9, 30), QTime(0, 0));

const char *const kWhere = " WHERE school_id = ? AND is_deleted = 0 AND (category LIKE ? OR received_from LIKE ? "
                           "OR reference_no LIKE ?) AND date(income_date) BETWEEN date(?) AND date(?)";

QString incomeDatabase(const QTemporaryDir &dir)
{
    return freshBenchDatabase(dir, [](SqlConnection &c) {
        const char *categories[] = {"Canteen", "Donation", "Bus Fee", "Uniform", "Library", "Other Income"};
        SqlTransaction tx(c);
        SqlStatement insert = c.prepare(QStringLiteral(
            "INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, payment_method, "
            "reference_no, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'note', ?)"));
        for (int i = 0; i < kIncomes; ++i) {
            const QString stamp = QStringLiteral("2024-%1-%2T10:00:%3.000")
                                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'));
            insert.bindAll({QStringLiteral("in%1").arg(i, 6, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                            QString::fromLatin1(categories[i % 6]), 100.0 + i % 900, stamp,
                            QStringLiteral("Payer %1").arg(i % 700), i % 2 ? QStringLiteral("Cash") : QStringLiteral("Bank"),
                            QStringLiteral("R-%1").arg(i), stamp});
            insert.exec();
            insert.reset();
        }
        tx.commit();
    });
}

void bindFilter(sqlite3_stmt *s)
{
    static const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    static const QByteArray pattern = QByteArray("%") + kSearch.toUtf8() + QByteArray("%");
    sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_STATIC);
    for (int i = 2; i <= 4; ++i)
        sqlite3_bind_text(s, i, pattern.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 5, "2024-03-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 6, "2024-09-30", -1, SQLITE_STATIC);
}

// Every cell kept as a string; the column names are the statement's, read
// once, as a C program filling its own records would.
size_t rawSearch(sqlite3_stmt *s)
{
    bindFilter(s);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
            row.push_back(t ? std::string(t, size_t(sqlite3_column_bytes(s, i))) : std::string());
        }
        rows.push_back(std::move(row));
    }
    sqlite3_reset(s);
    return rows.size();
}

int rawSummary(sqlite3_stmt *s)
{
    bindFilter(s);
    sqlite3_step(s);
    const int count = sqlite3_column_int(s, 0);
    volatile double total = sqlite3_column_double(s, 1);
    (void)total;
    sqlite3_reset(s);
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    // The PDF needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = incomeDatabase(dir);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);

    qsizetype found = 0;
    sqlite3_stmt *searchStmt = nullptr;
    sqlite3_prepare_v2(raw, (std::string("SELECT * FROM other_income") + kWhere + " ORDER BY income_date DESC").c_str(),
                       -1, &searchStmt, nullptr);
    size_t rawFound = 0;
    const SideBySide search = alternate(kRuns, [&] {
        found = db.run([](SqlConnection &c) { return OtherIncomeRepository(c).searchOtherIncome(kFrom, kSearch, kTo); })
                    .result()
                    .size();
    }, [&] { rawFound = rawSearch(searchStmt); });
    if (size_t(found) != rawFound)
        std::fprintf(stderr, "search: %lld rows against %zu\n", static_cast<long long>(found), rawFound);

    int counted = 0;
    sqlite3_stmt *summaryStmt = nullptr;
    sqlite3_prepare_v2(raw, (std::string("SELECT COUNT(*) AS count, SUM(amount) AS total FROM other_income") + kWhere).c_str(),
                       -1, &summaryStmt, nullptr);
    int rawCounted = 0;
    const SideBySide summary = alternate(kRuns, [&] {
        counted = db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getIncomeSummary(kFrom, kSearch, kTo); })
                      .result()
                      .value(QStringLiteral("count"))
                      .toInt();
    }, [&] { rawCounted = rawSummary(summaryStmt); });
    if (counted != rawCounted)
        std::fprintf(stderr, "summary: %d rows against %d\n", counted, rawCounted);

    std::printf("%d incomes; search \"can\" over 2024-03-01..2024-09-30 finds %lld (goal: within 2x)\n", kIncomes,
                static_cast<long long>(found));
    printAbout("the income search and summary through OtherIncomeRepository, beside the same SELECTs prepared once in C");
    printRatio("searchOtherIncome", search);
    printRatio("getIncomeSummary", summary);

    const QList<QVariantMap> rows =
        db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome().mid(0, kPdfPages); }).result();
    const QVariantMap school{{QStringLiteral("name"), QStringLiteral("Bench School")},
                             {QStringLiteral("address"), QStringLiteral("Kathmandu")},
                             {QStringLiteral("phone"), QStringLiteral("01-4000000")}};
    qsizetype bytes = 0;
    const double pdf = bestMs(1, [&] { bytes = OtherIncomePdfService::generateBulkIncomes(rows, school).size(); });
    std::printf("income vouchers, %d pages: %.1f ms (%lld bytes)\n", kPdfPages, pdf, static_cast<long long>(bytes));

    sqlite3_finalize(searchStmt);
    sqlite3_finalize(summaryStmt);
    sqlite3_close(raw);
    return 0;
}
