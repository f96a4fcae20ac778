// The payroll report for 300 staff over one month and over twelve, on a year
// of staff attendance (three records a day, 300 marks each) and a year of
// payroll and advance rows, beside plain C on the SQLite API giving the same
// figures in the same run: the present days through SQLite's JSON functions,
// and the advances and the salary paid in one pass over the expenses.
// Prints both times and the ratio. Then the page's monthly processor: the
// longest the UI thread goes without running its events from GENERATE until
// its rows are shown, worst of five.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include <QApplication>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "common/PageMeasures.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/database/RecordConventions.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/screens/PayrollProcessorView.h"

namespace {

constexpr int kStaff = 300;
constexpr int kYear = 2081;

QString staffId(int i)
{
    return QStringLiteral("staff-%1").arg(i, 3, 10, QLatin1Char('0'));
}

QString dayText(int month, int day)
{
    return NepaliDateTime(kYear, month, day).format(QStringLiteral("yyyy-MM-dd"));
}

void seed(SqlConnection &c)
{
    SqlTransaction tx(c);
    SqlStatement staff = c.prepare(QStringLiteral(
        "INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, updated_at) "
        "VALUES (?, ?, ?, 'Bench', ?, 30000, 'active', '2024-01-01')"));
    for (int i = 0; i < kStaff; ++i) {
        staff.bindAll({staffId(i), RecordConventions::kSchoolKey, QStringLiteral("Member%1").arg(i),
                       i % 2 ? QStringLiteral("Teaching") : QStringLiteral("Non-Teaching")});
        staff.exec();
        staff.reset();
    }
    SqlStatement mark = c.prepare(QStringLiteral(
        "INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) VALUES (?, ?, ?, ?, ?, ?)"));
    const char *kinds[3][2] = {{"All", "All"}, {"Teaching", "Morning"}, {"Non-Teaching", "Day"}};
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= NepaliDateTime::daysInMonth(kYear, month); ++day) {
            for (int k = 0; k < 3; ++k) {
                QJsonObject marks;
                for (int i = 0; i < kStaff; ++i)
                    marks.insert(staffId(i), (i + day + k) % 9 == 0 ? QStringLiteral("absent") : QStringLiteral("present"));
                mark.bindAll({RecordConventions::newUuid(), RecordConventions::kSchoolKey, QString::fromLatin1(kinds[k][0]),
                              QString::fromLatin1(kinds[k][1]), dayText(month, day),
                              QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact))});
                mark.exec();
                mark.reset();
            }
        }
    }
    c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES ('sal', ?, 'Salaries'), "
                          "('adv', ?, 'Staff Advance')"),
           {RecordConventions::kSchoolKey, RecordConventions::kSchoolKey});
    // A payment's rows carry the period they settle, as the payroll writes
    // them; an advance, written on the expense form, has none.
    SqlStatement expense = c.prepare(QStringLiteral(
        "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, remarks, "
        "updated_at, period_from, period_to) VALUES (?, ?, ?, ?, ?, ?, ?, 'bench', ?, ?, ?)"));
    const QString methods[4] = {QStringLiteral("Accrual"), QStringLiteral("Adjustment"), QStringLiteral("Cash"),
                                QStringLiteral("Cash")};
    const double amounts[4] = {28000, 1000, 27000, 2000};
    for (int month = 1; month <= 12; ++month) {
        const QString date = NepaliDateTime(kYear, month, 25).toGregorianDate().toString(Qt::ISODate)
            + QStringLiteral("T11:00:00.000");
        const QString first = dayText(month, 1);
        const QString last = dayText(month, NepaliDateTime::daysInMonth(kYear, month));
        for (int i = 0; i < kStaff; ++i) {
            for (int r = 0; r < 4; ++r) {
                const bool advance = r == 3;
                expense.bindAll({RecordConventions::newUuid(), advance ? QStringLiteral("adv") : QStringLiteral("sal"),
                                 RecordConventions::kSchoolKey, amounts[r], methods[r], date,
                                 QStringLiteral("Member%1 Bench").arg(i), date, advance ? QVariant() : QVariant(first),
                                 advance ? QVariant() : QVariant(last)});
                expense.exec();
                expense.reset();
            }
        }
    }
    tx.commit();
}

void bindText(sqlite3_stmt *s, int i, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The report's figures straight on the C API: the readability check, the
// present days of every member in one grouped query, and each member's
// advances (by the day, voids left out) and salary paid (cash of payments
// whose period lies in the range, by the day when a row has no period) in
// one pass over the expenses, each row's category found by its key and only
// the rows that count grouped; then the proposal of each member from those.
struct RawReads {
    sqlite3_stmt *check = nullptr;
    sqlite3_stmt *present = nullptr;
    sqlite3_stmt *totals = nullptr;

    explicit RawReads(sqlite3 *db)
    {
        sqlite3_prepare_v2(db,
                           "SELECT date FROM staff_attendance WHERE school_id = ? AND date BETWEEN ? AND ? "
                           "AND is_deleted = 0 AND json_type(COALESCE(attendance_data, '{}')) != 'object' LIMIT 1",
                           -1, &check, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT j.key, COUNT(DISTINCT a.date) FROM staff_attendance a, "
                           "json_each(COALESCE(a.attendance_data, '{}')) j WHERE a.school_id = ? AND a.date BETWEEN ? "
                           "AND ? AND a.is_deleted = 0 AND IFNULL(LOWER(j.value), '') != 'absent' GROUP BY j.key",
                           -1, &present, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT TRIM(e.paid_to), SUM(CASE WHEN c.name = 'Staff Advance' THEN e.amount END), "
                           "SUM(CASE WHEN c.name = 'Salaries' THEN e.amount END) "
                           "FROM expenses e CROSS JOIN expense_categories c ON c.id = e.category_id "
                           "WHERE e.school_id = ?1 AND e.is_deleted = 0 AND e.paid_to IS NOT NULL "
                           "AND ((c.name = 'Staff Advance' AND e.status IS NOT 'Void' "
                           "AND date(e.expense_date) BETWEEN ?2 AND ?3) "
                           "OR (c.name = 'Salaries' AND IFNULL(e.payment_method, '') NOT IN ('Accrual', 'Adjustment') "
                           "AND CASE WHEN e.period_from IS NOT NULL AND e.period_to IS NOT NULL "
                           "THEN e.period_from >= ?4 AND e.period_to <= ?5 "
                           "ELSE date(e.expense_date) BETWEEN ?2 AND ?3 END)) GROUP BY 1",
                           -1, &totals, nullptr);
    }
    ~RawReads()
    {
        sqlite3_finalize(check);
        sqlite3_finalize(present);
        sqlite3_finalize(totals);
    }

    // Sum of the proposals, so nothing is optimised away.
    double run(const QString &fromBs, const QString &toBs, const QString &fromAd, const QString &toAd)
    {
        for (sqlite3_stmt *s : {check, present}) {
            bindText(s, 1, RecordConventions::kSchoolKey);
            bindText(s, 2, fromBs);
            bindText(s, 3, toBs);
        }
        if (sqlite3_step(check) == SQLITE_ROW)
            std::fprintf(stderr, "unreadable attendance\n");
        sqlite3_reset(check);
        std::unordered_map<std::string, int> days;
        while (sqlite3_step(present) == SQLITE_ROW)
            days[reinterpret_cast<const char *>(sqlite3_column_text(present, 0))] = sqlite3_column_int(present, 1);
        sqlite3_reset(present);
        bindText(totals, 1, RecordConventions::kSchoolKey);
        bindText(totals, 2, fromAd);
        bindText(totals, 3, toAd);
        bindText(totals, 4, fromBs);
        bindText(totals, 5, toBs);
        std::unordered_map<std::string, std::pair<double, double>> owed; // advances, salary paid
        while (sqlite3_step(totals) == SQLITE_ROW)
            owed[reinterpret_cast<const char *>(sqlite3_column_text(totals, 0))] = {sqlite3_column_double(totals, 1),
                                                                                     sqlite3_column_double(totals, 2)};
        sqlite3_reset(totals);
        double out = 0;
        for (int i = 0; i < kStaff; ++i) {
            const std::string name = "Member" + std::to_string(i) + " Bench";
            const auto d = days.find(staffId(i).toStdString());
            const auto o = owed.find(name);
            out += (d != days.end() ? d->second : 0) - (o != owed.end() ? o->second.first + o->second.second : 0);
        }
        return out;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own look: every widget a page makes is styled by it.
    AppTheme::apply(app);
    QTemporaryDir dir;
    const QString path = freshBenchDatabase(dir, seed);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    StaffLedgerController controller(db);
    blockOn(controller.init());
    sqlite3 *raw = openRawDatabase(path);
    printAbout("the payroll report (present days, advance and salary totals, the proposals) of 300 staff through "
               "StaffLedgerController::generateReport, beside the same figures in C (one pass over the expenses)");

    struct Range {
        const char *what;
        NepaliDateTime from;
        NepaliDateTime to;
        int runs;
    };
    const Range ranges[] = {
        {"generateReport, 300 staff, one month", NepaliDateTime(kYear, 6, 1),
         NepaliDateTime(kYear, 6, NepaliDateTime::daysInMonth(kYear, 6)), 9},
        {"generateReport, 300 staff, twelve months", NepaliDateTime(kYear, 1, 1),
         NepaliDateTime(kYear, 12, NepaliDateTime::daysInMonth(kYear, 12)), 5},
    };
    for (const Range &range : ranges) {
        const QString fromBs = range.from.format(QStringLiteral("yyyy-MM-dd"));
        const QString toBs = range.to.format(QStringLiteral("yyyy-MM-dd"));
        const QString fromAd = range.from.toGregorianDate().toString(Qt::ISODate);
        const QString toAd = range.to.toGregorianDate().toString(Qt::ISODate);
        RawReads reads(raw);
        double rawFigure = 0;
        const SideBySide r = alternate(
            range.runs, [&] { blockOn(controller.generateReport(range.from, range.to)); },
            [&] { rawFigure = reads.run(fromBs, toBs, fromAd, toAd); });
        if (controller.payInputs().size() != kStaff)
            std::fprintf(stderr, "the report covered %lld members\n", static_cast<long long>(controller.payInputs().size()));
        // Both sides' figures, summed alike: present days less advances and salary paid.
        const int days = StaffLedgerController::rangeDays(range.from, range.to);
        double programFigure = 0;
        for (const StaffModel &member : controller.allStaff())
            programFigure += days - controller.absentDays().value(member.id) - controller.advanceTotals().value(member.id)
                - controller.paidTotals().value(member.id);
        if (rawFigure == 0 || std::abs(programFigure - rawFigure) > 0.5)
            std::fprintf(stderr, "the figures differ: program %.2f, plain C %.2f\n", programFigure, rawFigure);
        printRatio(range.what, r);
    }
    sqlite3_close(raw);

    std::vector<double> stalls;
    for (int round = 0; round < 5; ++round) {
        PayrollProcessorView page(&controller);
        page.resize(1280, 800);
        page.show();
        stalls.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                page.findChild<QPushButton *>(QStringLiteral("generateButton"))->click();
                return false;
            }
            return !controller.isLoading();
        }));
    }
    std::sort(stalls.begin(), stalls.end());
    printSolo(QStringLiteral("the page's GENERATE until its rows show, longest stall"), kStaff, stalls.back(),
              "<= 100 ms");
    return 0;
}
