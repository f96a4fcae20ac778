#include "features/finance/controllers/StaffLedgerController.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>

#include <QDebug>
#include <QPromise>
#include <QSet>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/utils/PayrollMath.h"
#include "features/staff/data/StaffRepository.h"

using namespace Qt::StringLiterals;

namespace {
const QString kDay = u"yyyy-MM-dd"_s;

QFuture<void> failed(const QString &message)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(AppError(message)));
    promise.finish();
    return promise.future();
}

// A future of the controller's own that settles once `done` has taken the
// job's value, or its error, on the controller's thread.
template<class T, class Done>
QFuture<void> settle(QFuture<T> future, QObject *context, Done done)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        future,
        [promise, done](const T &value) mutable {
            done(value);
            promise->finish();
        },
        [promise, done](const std::exception_ptr &error) mutable {
            done(error);
            promise->setException(error);
            promise->finish();
        },
        context);
    return promise->future();
}

// Each member's absences in each month of the range, by the attendance, and
// the members it holds any mark of.
struct CountedAbsences {
    QHash<QString, QList<int>> byMonth;
    QSet<QString> marked;
};

CountedAbsences countedAbsences(SqlConnection &c, const QList<PayrollMath::MonthPart> &parts,
                                const QList<StaffModel> &staff)
{
    CountedAbsences counted;
    StaffAttendanceRepository attendance(c);
    for (const PayrollMath::MonthPart &part : parts) {
        const QHash<QString, int> present
            = attendance.getMarkedPresentCountsInRange(part.first.format(kDay), part.last.format(kDay));
        for (const StaffModel &member : staff) {
            counted.byMonth[member.id].append(std::clamp(part.days - present.value(member.id, 0), 0, part.days));
            if (present.contains(member.id))
                counted.marked.insert(member.id);
        }
    }
    return counted;
}

using MonthMoney = QHash<int, ExpenseRepository::StaffMonthMoney>;

// What the range still owes, month by month: each month at its own rate,
// never below 0, so what one month was paid beyond its due lowers no other.
struct RangeDue {
    QList<PayrollMath::MonthDue> months;
    double earned = 0.0;
    double cut = 0.0;
    double advances = 0.0;
    double paid = 0.0;
    double netDue = 0.0;  // not rounded
    double payable = 0.0; // to the paisa
};

RangeDue rangeDue(double basic, const QList<PayrollMath::MonthPart> &parts, const QList<double> &cuts,
                  const MonthMoney &money)
{
    RangeDue range;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const PayrollMath::MonthPart &part = parts.at(i);
        const ExpenseRepository::StaffMonthMoney held = money.value(PayrollMath::monthKey(part.first));
        const PayrollMath::MonthDue month
            = PayrollMath::monthDue(basic, part, i < cuts.size() ? cuts.at(i) : 0.0, held.advances, held.paid);
        range.months.append(month);
        range.earned += month.earned;
        range.cut += month.cut;
        range.advances += month.advances;
        range.paid += month.paid;
        range.netDue += month.due;
        range.payable += month.owed;
    }
    range.payable = MoneyText::round(range.payable, 2);
    return range;
}

QList<double> monthCuts(double basic, const QList<PayrollMath::MonthPart> &parts, const QList<int> &absences)
{
    QList<double> cuts;
    for (qsizetype i = 0; i < parts.size(); ++i)
        cuts.append(PayrollMath::absenceCut(basic, i < absences.size() ? absences.at(i) : 0, parts.at(i).length));
    return cuts;
}

// The attendance's absences of each month of the range, by month.
QList<int> countedFor(const QHash<int, int> &byMonth, const QList<PayrollMath::MonthPart> &parts)
{
    QList<int> counted;
    for (const PayrollMath::MonthPart &part : parts)
        counted.append(byMonth.value(PayrollMath::monthKey(part.first)));
    return counted;
}

QString epochMs()
{
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}
} // namespace

namespace {
// A line of the statement worked out rather than read from the books.
StaffStatementRow unbooked(const QString &date, const QString &desc, double amount, StaffStatementRow::Kind kind)
{
    StaffStatementRow row;
    row.date = date;
    row.desc = desc;
    row.kind = kind;
    row.booked = false;
    (kind == StaffStatementRow::Earned ? row.cr : row.dr) = amount;
    return row;
}

// The member's statement, month by month; runs on the worker.
QList<StaffStatementRow> statementOf(SqlConnection &c, const StaffModel &staff, const NepaliDateTime &from,
                                     const NepaliDateTime &to)
{
    const QList<PayrollMath::MonthPart> parts = PayrollMath::monthParts(from, to);
    if (parts.isEmpty())
        return {};
    const QList<int> absent = countedAbsences(c, parts, {staff}).byMonth.value(staff.id);
    ExpenseRepository expenses(c);
    ExpenseRepository::StaffMonthPlacer placer(from.format(kDay), to.format(kDay));
    QHash<int, QList<StaffStatementRow>> booked;
    MonthMoney money;
    for (const QVariantMap &expense : expenses.getStaffTransactions(staff.fullName())) {
        const QString category = expense.value(u"category_name"_s).toString();
        const bool salary = category == u"Salaries";
        const int month = placer.month(salary, expense.value(u"period_from"_s).toString(),
                                       expense.value(u"period_to"_s).toString(),
                                       expense.value(u"expense_date"_s).toString());
        if (!month)
            continue;
        booked[month].append(StaffLedgerController::toStatementRow(expense));
        if ((salary || category == u"Staff Advance") && !ExpenseRepository::isVoid(expense))
            money[month].add(salary, expense.value(u"payment_method"_s).toString(),
                             expense.value(u"amount"_s).toDouble());
    }
    const double basic = staff.basicSalary;
    QList<StaffStatementRow> rows;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const PayrollMath::MonthPart &part = parts.at(i);
        const int key = PayrollMath::monthKey(part.first);
        const ExpenseRepository::StaffMonthMoney held = money.value(key);
        const int days = i < absent.size() ? absent.at(i) : part.days;
        const PayrollMath::MonthDue month = PayrollMath::monthDue(
            basic, part, PayrollMath::absenceCut(basic, days, part.length), held.advances, held.paid);
        QList<StaffStatementRow> lines;
        const QString first = part.first.toGregorianDate().toString(kDay);
        const QString earnedText = u"Salary Earned (%1 to %2), not yet booked"_s.arg(part.first.format(kDay),
                                                                                    part.last.format(kDay));
        if (held.accrued > 0 || held.withheld > 0) {
            // A month in the books keeps the cut it was paid with; what the
            // attendance earns beyond what the books accrued less withheld (an
            // older part payment accrued only those) is still owed.
            const double rest
                = MoneyText::round((month.earned - month.cut) - (held.accrued - held.withheld), 2);
            if (rest > 0)
                lines.append(unbooked(first, earnedText, rest, StaffStatementRow::Earned));
        } else if (MoneyText::round(month.earned - month.cut, 2) != 0.0) {
            // Not in the books: what the attendance earns and withholds. A
            // month that earns nothing after its cut (no day marked) adds nothing.
            lines.append(unbooked(first, earnedText, MoneyText::round(month.earned, 2), StaffStatementRow::Earned));
            if (const double cut = MoneyText::round(month.cut, 2); cut > 0)
                lines.append(unbooked(first, u"Deduction: %1 days absent, not yet booked"_s.arg(days), cut,
                                      StaffStatementRow::Deducted));
        }
        lines.append(booked.value(key));
        double balance = 0.0;
        for (const StaffStatementRow &line : std::as_const(lines))
            balance += line.cr - line.dr;
        // Paid beyond the month's due: shown, and not carried to another month.
        if (MoneyText::round(balance, 2) < 0.0) {
            StaffStatementRow beyond;
            beyond.date = lines.constLast().date;
            beyond.desc = u"Paid beyond the month's due (%1), not carried"_s.arg(part.first.format(u"MMMM yyyy"_s));
            beyond.cr = MoneyText::round(-balance, 2);
            lines.append(beyond);
        }
        rows.append(lines);
    }
    return rows;
}
} // namespace

// The figures of one run, worked out on the worker from its reads.
struct StaffLedgerController::Report {
    QHash<QString, int> absentDays;
    QHash<QString, QHash<int, int>> absentByMonth;
    QHash<QString, MonthMoney> monthMoney;
    QHash<QString, double> advanceTotals;
    QHash<QString, double> paidTotals;
    QHash<QString, bool> marked;
    QHash<QString, QString> payInputs;
};

StaffLedgerController::StaffLedgerController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QFuture<void> StaffLedgerController::init()
{
    return m_staffLoad = settle(m_db.run([](SqlConnection &c) { return StaffRepository(c).getAllStaff(); }), this,
                  [this](const auto &result) {
                      if constexpr (std::is_same_v<std::decay_t<decltype(result)>, std::exception_ptr>) {
                          qWarning().noquote() << u"Error loading staff: "_s + errorText(result);
                      } else {
                          m_allStaff.clear();
                          for (const StaffModel &staff : result) {
                              if (staff.schoolId == RecordConventions::kSchoolKey)
                                  m_allStaff.append(staff);
                          }
                          m_filteredStaff = m_allStaff;
                          emit changed();
                      }
                  });
}

void StaffLedgerController::filterStaff(const QString &query)
{
    const QString needle = query.toLower();
    m_filteredStaff.clear();
    for (const StaffModel &staff : std::as_const(m_allStaff)) {
        if ((staff.firstName + u' ' + staff.lastName).toLower().contains(needle))
            m_filteredStaff.append(staff);
    }
    emit changed();
}

void StaffLedgerController::updateException(const QString &staffId, int days)
{
    m_absenceExceptions.insert(staffId, days);
    emit changed();
}

void StaffLedgerController::setPayInput(const QString &staffId, const QString &text)
{
    m_payInputs.insert(staffId, text);
}

int StaffLedgerController::rangeDays(const NepaliDateTime &from, const NepaliDateTime &to)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::days>(to.difference(from)).count()) + 1;
}

int StaffLedgerController::absencesUsed(const QString &staffId) const
{
    if (const auto it = m_absenceExceptions.constFind(staffId); it != m_absenceExceptions.cend())
        return *it;
    return m_absentDays.value(staffId, 0);
}

PayrollFigures StaffLedgerController::figures(const StaffModel &staff, const NepaliDateTime &from,
                                              const NepaliDateTime &to) const
{
    PayrollFigures out;
    out.absences = absencesUsed(staff.id);
    const int days = rangeDays(from, to);
    // A reversed range has no figures yet: nobody reads as paid until it is mended.
    if (days < 1)
        return out;
    const QList<PayrollMath::MonthPart> parts = PayrollMath::monthParts(from, to);
    const double basic = staff.basicSalary;
    const QList<int> absent
        = PayrollMath::absencesByMonth(parts, out.absences, countedFor(m_absentByMonth.value(staff.id), parts));
    const RangeDue range = rangeDue(basic, parts, monthCuts(basic, parts, absent), m_monthMoney.value(staff.id));
    out.absenceCut = range.cut;
    out.advances = range.advances;
    out.paidAmount = range.paid;
    out.netDue = range.netDue;
    out.payable = range.payable;
    out.paid = PayrollMath::isPaid(out.paidAmount, out.netDue);
    if (!out.paid && out.netDue < 1.0) {
        if (basic <= 0.0)
            out.reason = u"no basic salary"_s;
        else if (out.absences >= days)
            // Unmarked days count as absent until absences are set by hand.
            out.reason = m_absenceExceptions.contains(staff.id) ? u"absent every day"_s
                : m_marked.value(staff.id, false)               ? u"no day marked present"_s
                                                                : u"no attendance marked"_s;
        else if (out.advances > 0.0)
            out.reason = u"covered by advances"_s;
        else
            out.reason = u"nothing due"_s;
    }
    return out;
}

QFuture<void> StaffLedgerController::generateReport(const NepaliDateTime &from, const NepaliDateTime &to)
{
    const int days = rangeDays(from, to);
    if (days < 1)
        return failed(u"The end month is before the start month."_s);
    if (m_staffLoad.isFinished())
        return runReport(from, to);
    // A run asked for before the staff list has arrived covers that list, not nobody.
    ++m_pendingRuns;
    emit changed();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto chain = [this, promise, from, to] {
        --m_pendingRuns;
        await(
            runReport(from, to), [promise] { promise->finish(); },
            [promise](const std::exception_ptr &error) {
                promise->setException(error);
                promise->finish();
            },
            this);
    };
    await(m_staffLoad, chain, [chain](const std::exception_ptr &) { chain(); }, this);
    return promise->future();
}

QFuture<void> StaffLedgerController::runReport(const NepaliDateTime &from, const NepaliDateTime &to)
{
    const QList<PayrollMath::MonthPart> parts = PayrollMath::monthParts(from, to);
    ++m_pendingRuns;
    emit changed();
    const QString fromText = from.format(kDay);
    const QString toText = to.format(kDay);
    auto job = [staff = m_allStaff, exceptions = m_absenceExceptions, fromText, toText, parts](SqlConnection &c) {
        const CountedAbsences counted = countedAbsences(c, parts, staff);
        const QHash<QString, MonthMoney> money = ExpenseRepository(c).getStaffMonthMoney(fromText, toText);
        Report report;
        for (const StaffModel &member : staff) {
            const QString name = member.fullName();
            const QList<int> absentByMonth = counted.byMonth.value(member.id);
            const int absent = std::accumulate(absentByMonth.cbegin(), absentByMonth.cend(), 0);
            QHash<int, int> byMonth;
            for (qsizetype i = 0; i < parts.size() && i < absentByMonth.size(); ++i)
                byMonth.insert(PayrollMath::monthKey(parts.at(i).first), absentByMonth.at(i));
            const MonthMoney held = money.value(name);
            const auto exception = exceptions.constFind(member.id);
            const int used = exception != exceptions.cend() ? *exception : absent;
            const RangeDue range
                = rangeDue(member.basicSalary, parts,
                           monthCuts(member.basicSalary, parts, PayrollMath::absencesByMonth(parts, used, absentByMonth)),
                           held);
            report.absentDays.insert(member.id, absent);
            report.advanceTotals.insert(member.id, range.advances);
            report.paidTotals.insert(member.id, range.paid);
            report.marked.insert(member.id, counted.marked.contains(member.id));
            report.absentByMonth.insert(member.id, byMonth);
            report.monthMoney.insert(member.id, held);
            // What the range still owes, month by month, to the paisa: paying
            // it leaves nothing owed and nothing over.
            report.payInputs.insert(member.id, PayrollMath::amountText(range.payable));
        }
        return report;
    };
    return settle(m_db.run(std::move(job)), this, [this](const auto &result) {
        --m_pendingRuns;
        if constexpr (std::is_same_v<std::decay_t<decltype(result)>, std::exception_ptr>)
            qWarning().noquote() << u"Error generating the payroll report: "_s + errorText(result);
        else
            applyReport(result);
        emit changed();
    });
}

void StaffLedgerController::applyReport(const Report &report)
{
    for (auto it = report.absentDays.cbegin(); it != report.absentDays.cend(); ++it)
        m_absentDays.insert(it.key(), it.value());
    for (auto it = report.advanceTotals.cbegin(); it != report.advanceTotals.cend(); ++it)
        m_advanceTotals.insert(it.key(), it.value());
    for (auto it = report.paidTotals.cbegin(); it != report.paidTotals.cend(); ++it)
        m_paidTotals.insert(it.key(), it.value());
    for (auto it = report.marked.cbegin(); it != report.marked.cend(); ++it)
        m_marked.insert(it.key(), it.value());
    for (auto it = report.absentByMonth.cbegin(); it != report.absentByMonth.cend(); ++it)
        m_absentByMonth.insert(it.key(), it.value());
    for (auto it = report.monthMoney.cbegin(); it != report.monthMoney.cend(); ++it)
        m_monthMoney.insert(it.key(), it.value());
    for (auto it = report.payInputs.cbegin(); it != report.payInputs.cend(); ++it)
        m_payInputs.insert(it.key(), it.value());
    m_reportGenerated = true;
}

QFuture<void> StaffLedgerController::processPayment(int absentDays, const QString &fromText, const StaffModel &staff,
                                                    const QString &toText, double deduction, double amount)
{
    const QString name = staff.fullName();
    std::optional<NepaliDateTime> from;
    std::optional<NepaliDateTime> to;
    try {
        from.emplace(NepaliDateTime::parse(fromText));
        to.emplace(NepaliDateTime::parse(toText));
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    }
    try {
        InputRules::checkPayment(u"Paying"_s, amount);
        // The absence cut is worked out, not typed: it is held to the paisa below.
        InputRules::checkMoney(u"Deduction"_s, MoneyText::round(deduction, 2));
        // A salary stored before amounts had a bound must not be paid out.
        InputRules::checkMoney(u"Basic Salary"_s, staff.basicSalary);
    } catch (const AppError &e) {
        return failed(e.message());
    }
    const QList<PayrollMath::MonthPart> parts = PayrollMath::monthParts(*from, *to);
    if (parts.isEmpty())
        return failed(u"The end month is before the start month."_s);
    // Stored to the paisa, so the rows of one payment add up exactly.
    const double cash = MoneyText::round(amount, 2);
    const double deductionCut = MoneyText::round(deduction, 2);
    // One transaction: an Accrual without its Cash row would count as salary
    // settled and lower the next proposal with no money handed over. The net
    // due is read inside it, so a payment made a moment ago counts.
    return m_db.transaction([=](SqlConnection &c) {
        ExpenseRepository expenses(c);
        const double basic = staff.basicSalary;
        // A month's cut as the page showed it; over several months, each
        // month's absences at that month's rate.
        QList<int> absent{absentDays};
        QList<double> cuts{deductionCut};
        if (parts.size() > 1) {
            absent = PayrollMath::absencesByMonth(parts, absentDays,
                                                  countedAbsences(c, parts, {staff}).byMonth.value(staff.id));
            cuts.clear();
            for (qsizetype i = 0; i < parts.size(); ++i)
                cuts.append(MoneyText::round(PayrollMath::absenceCut(basic, absent.at(i), parts.at(i).length), 2));
        }
        // Each row of the name counted in the month the debt counts it in
        // (an older row for several months in the month its range ends), so
        // no month is paid twice.
        const MonthMoney held = expenses.getStaffMonthMoney(fromText, toText, name).value(name);
        const RangeDue range = rangeDue(basic, parts, cuts, held);
        if (const QString refused = PayrollMath::refusal(cash, range.payable); !refused.isEmpty())
            throw AppError(refused);
        const QString category = expenses.getOrCreateSalariesCategoryId();
        // Each month of the range gets rows of its own: it takes of the
        // payment what it still owes, oldest first, the last month the rest,
        // so no month it pays is left owing and none is paid twice.
        double left = cash;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const PayrollMath::MonthPart &part = parts.at(i);
            const ExpenseRepository::StaffMonthMoney before = held.value(PayrollMath::monthKey(part.first));
            const QString first = part.first.format(kDay);
            const QString last = part.last.format(kDay);
            const QString period = first + u" to "_s + last;
            const double earned = MoneyText::round(range.months.at(i).earned, 2);
            const double share = i + 1 == parts.size() ? left : std::min(left, range.months.at(i).owed);
            left = MoneyText::round(left - share, 2);
            // The month's earnings are accrued whole by its first payment, so
            // after a part payment the statement's balance is what is still
            // owed; what earlier payments accrued or withheld is not again
            // (an older payment accrued only what it paid and withheld).
            const double accrual = std::max(0.0, MoneyText::round(earned - before.accrued, 2));
            const double withheld = std::max(0.0, MoneyText::round(cuts.at(i) - before.withheld, 2));
            if (accrual > 0)
                expenses.addPayrollExpense(category, name, u"Accrual"_s, u"GEN-"_s + epochMs(),
                                           u"Salary Generated ("_s + period + u')', accrual, first, last);
            if (withheld > 0)
                expenses.addPayrollExpense(category, name, u"Adjustment"_s, u"DEDUCT-"_s + epochMs(),
                                           u"Deduction: %1 days absent"_s.arg(absent.at(i)),
                                           withheld, first, last);
            if (share > 0)
                expenses.addPayrollExpense(category, name, u"Cash"_s, u"PAYROLL-"_s + epochMs(),
                                           u"Salary Payment ("_s + period + u')', share, first, last);
        }
    });
}

StaffStatementRow StaffLedgerController::toStatementRow(const QVariantMap &expense)
{
    StaffStatementRow row;
    QString date = expense.value(u"expense_date"_s).toString();
    if (date.isEmpty())
        date = RecordConventions::nowTimestamp();
    row.date = date.section(u'T', 0, 0);
    const QString remarks = expense.value(u"remarks"_s).toString();
    const QString category = expense.value(u"category_name"_s).toString();
    row.desc = remarks.isEmpty() ? category : remarks;
    // A voided payment stays on the statement, marked, and moves no balance.
    if (ExpenseRepository::isVoid(expense)) {
        row.desc = u"VOID: "_s + row.desc;
        return row;
    }
    const double amount = expense.value(u"amount"_s).toDouble();
    const QString method = expense.value(u"payment_method"_s).toString();
    if (category == u"Staff Advance") {
        row.dr = amount;
        row.kind = StaffStatementRow::Paid;
    } else if (category == u"Salaries") {
        // Every salary handed over counts as paid, whatever its method, as
        // the payroll and the debt count it.
        if (method == u"Accrual") {
            row.cr = amount;
            row.kind = StaffStatementRow::Earned;
        } else {
            row.dr = amount;
            row.kind = method == u"Adjustment" ? StaffStatementRow::Deducted : StaffStatementRow::Paid;
        }
    }
    return row;
}

StaffStatementTotals StaffLedgerController::statementTotals(const QList<StaffStatementRow> &rows)
{
    const auto exact = [](double value) { return Decimal::fromDouble(value).value_or(Decimal()); };
    StaffStatementTotals totals;
    for (const StaffStatementRow &row : rows) {
        const Decimal cr = exact(row.cr);
        const Decimal dr = exact(row.dr);
        if (row.kind == StaffStatementRow::Earned)
            totals.earned += cr - dr;
        else if (row.kind == StaffStatementRow::Deducted)
            totals.deducted += dr - cr;
        else if (row.kind == StaffStatementRow::Paid)
            totals.paid += dr - cr;
        totals.net += cr - dr;
    }
    return totals;
}

QFuture<void> StaffLedgerController::fetchStaffStatement(const StaffModel &staff, const NepaliDateTime &from,
                                                         const NepaliDateTime &to)
{
    m_statementLoading = true;
    emit changed();
    // A failed load leaves an empty statement rather than the last member's.
    auto job = [staff, from, to](SqlConnection &c) {
        QList<StaffStatementRow> out;
        try {
            out = statementOf(c, staff, from, to);
        } catch (...) {
            qWarning().noquote() << u"Error fetching staff statement: "_s + errorText(std::current_exception());
            return QList<StaffStatementRow>();
        }
        return out;
    };
    return settle(m_db.run(std::move(job)), this, [this](const auto &result) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(result)>, std::exception_ptr>)
            m_statementRows = result;
        else
            m_statementRows.clear();
        m_statementLoading = false;
        emit changed();
    });
}
