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

QString epochMs()
{
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}
} // namespace

// The figures of one run, worked out on the worker from its reads.
struct StaffLedgerController::Report {
    QHash<QString, int> absentDays;
    QHash<QString, QList<int>> absentByMonth;
    QHash<QString, double> advanceTotals;
    QHash<QString, double> paidTotals;
    QHash<QString, bool> marked;
    QHash<QString, QString> payInputs;
};

// One member's statement: the period's rows and what came before them.
struct StatementLoad {
    QList<StaffStatementRow> rows;
    double opening = 0.0;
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

int StaffLedgerController::monthLength(const NepaliDateTime &day)
{
    return NepaliDateTime::daysInMonth(day.year(), day.month());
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
    // Each month of the range at its own daily rate, as the statement of
    // income and expenditure counts it.
    const double earned = PayrollMath::rangeEarned(basic, parts);
    out.absenceCut = PayrollMath::rangeCut(
        basic, parts, PayrollMath::absencesByMonth(parts, out.absences, m_absentByMonth.value(staff.id)));
    out.advances = m_advanceTotals.value(staff.id, 0.0);
    out.paidAmount = m_paidTotals.value(staff.id, 0.0);
    out.netDue = std::max(0.0, earned - out.absenceCut - out.advances - out.paidAmount);
    out.payable = PayrollMath::owed(earned, out.absenceCut, out.advances, out.paidAmount);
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
    const int days = rangeDays(from, to);
    const int length = monthLength(from);
    const QList<PayrollMath::MonthPart> parts = PayrollMath::monthParts(from, to);
    ++m_pendingRuns;
    emit changed();
    const QString fromText = from.format(kDay);
    const QString toText = to.format(kDay);
    auto job = [staff = m_allStaff, exceptions = m_absenceExceptions, fromText, toText, days, length,
                parts](SqlConnection &c) {
        const CountedAbsences counted = countedAbsences(c, parts, staff);
        ExpenseRepository expenses(c);
        const QHash<QString, double> advances = expenses.getStaffExpenseTotals(u"Staff Advance"_s, fromText, toText);
        const QHash<QString, double> paidTotals = expenses.getStaffPaidTotals(fromText, toText);
        Report report;
        for (const StaffModel &member : staff) {
            const QString name = member.fullName();
            const QList<int> absentByMonth = counted.byMonth.value(member.id);
            const int absent = std::accumulate(absentByMonth.cbegin(), absentByMonth.cend(), 0);
            const double advance = advances.value(name, 0.0);
            const double paid = paidTotals.value(name, 0.0);
            report.absentDays.insert(member.id, absent);
            report.advanceTotals.insert(member.id, advance);
            report.paidTotals.insert(member.id, paid);
            report.marked.insert(member.id, counted.marked.contains(member.id));
            report.absentByMonth.insert(member.id, absentByMonth);
            const double earned = days >= length ? member.basicSalary : PayrollMath::earned(member.basicSalary, days, length);
            const auto exception = exceptions.constFind(member.id);
            const int used = exception != exceptions.cend() ? *exception : absent;
            // To the paisa and never more than the net due, which a payment
            // may not exceed: paying it leaves nothing owed and nothing over.
            const double proposal = std::min(
                MoneyText::round(std::max(0.0, earned - PayrollMath::absenceCut(member.basicSalary, used, length)
                                                   - advance - paid),
                                 2),
                PayrollMath::owed(PayrollMath::rangeEarned(member.basicSalary, parts),
                                  PayrollMath::rangeCut(member.basicSalary, parts,
                                                        PayrollMath::absencesByMonth(parts, used, absentByMonth)),
                                  advance, paid));
            report.payInputs.insert(member.id, PayrollMath::amountText(proposal));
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
        double cut = 0.0;
        for (double one : cuts)
            cut += one;
        const double advances = expenses.getStaffExpenseTotals(u"Staff Advance"_s, fromText, toText).value(name, 0.0);
        const double paid = expenses.getStaffPaidTotals(fromText, toText).value(name, 0.0);
        const double due = PayrollMath::owed(PayrollMath::rangeEarned(basic, parts), cut, advances, paid);
        if (const QString refused = PayrollMath::refusal(cash, due); !refused.isEmpty())
            throw AppError(refused);
        const QString category = expenses.getOrCreateSalariesCategoryId();
        // Each month of the range gets rows of its own: it takes of the
        // payment what it still owes, oldest first, the last month the rest,
        // so no month it pays is left owing and none is paid twice.
        double left = cash;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const PayrollMath::MonthPart &part = parts.at(i);
            const QString first = part.first.format(kDay);
            const QString last = part.last.format(kDay);
            const QString period = first + u" to "_s + last;
            const double earned = MoneyText::round(
                part.days >= part.length ? basic : PayrollMath::earned(basic, part.days, part.length), 2);
            const double share = i + 1 == parts.size()
                ? left
                : std::min(left, PayrollMath::owed(
                                     earned, cuts.at(i),
                                     expenses.getStaffExpenseTotals(u"Staff Advance"_s, first, last).value(name, 0.0),
                                     expenses.getStaffPaidTotals(first, last).value(name, 0.0)));
            left = MoneyText::round(left - share, 2);
            // The month's earnings are accrued whole by its first payment, so
            // after a part payment the statement's balance is what is still
            // owed; what earlier payments accrued or withheld is not again
            // (an older payment accrued only what it paid and withheld).
            const double accrual = std::max(
                0.0, MoneyText::round(earned - expenses.getStaffAccruedTotals(first, last).value(name, 0.0), 2));
            const double withheld = std::max(
                0.0, MoneyText::round(cuts.at(i) - expenses.getStaffWithheldTotals(first, last).value(name, 0.0), 2));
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

QList<StaffStatementRow> StaffLedgerController::toStatementRows(const QList<QVariantMap> &expenses)
{
    QList<StaffStatementRow> rows;
    rows.reserve(expenses.size());
    for (const QVariantMap &expense : expenses) {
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
            rows.append(row);
            continue;
        }
        const double amount = expense.value(u"amount"_s).toDouble();
        const QString method = expense.value(u"payment_method"_s).toString();
        if (method == u"Accrual")
            row.cr = amount;
        if (method == u"Cash" || method == u"Adjustment" || category == u"Staff Advance")
            row.dr = amount;
        rows.append(row);
    }
    return rows;
}

StaffStatementTotals StaffLedgerController::statementTotals(const QList<StaffStatementRow> &rows, double opening)
{
    const auto exact = [](double value) { return Decimal::fromDouble(value).value_or(Decimal()); };
    StaffStatementTotals totals;
    // The header's figures are the sums of the table's columns, so the page
    // reads the same whichever one the clerk adds up.
    for (const StaffStatementRow &row : rows) {
        totals.earned += exact(row.cr);
        totals.paid += exact(row.dr);
    }
    totals.net = exact(opening) + totals.earned - totals.paid;
    return totals;
}

QFuture<void> StaffLedgerController::fetchStaffStatement(const QString &staffName, const NepaliDateTime &from,
                                                         const NepaliDateTime &to)
{
    m_statementLoading = true;
    emit changed();
    // Rows carry Gregorian days; the period's ends are turned into them once.
    const QString first = from.toGregorianDate().toString(kDay);
    const QString last = to.toGregorianDate().toString(kDay);
    // A failed load leaves an empty statement rather than the last member's.
    auto job = [staffName, first, last](SqlConnection &c) {
        StatementLoad load;
        try {
            for (const StaffStatementRow &row : toStatementRows(ExpenseRepository(c).getStaffTransactions(staffName))) {
                if (row.date < first)
                    load.opening += row.cr - row.dr;
                else if (row.date <= last)
                    load.rows.append(row);
            }
        } catch (...) {
            qWarning().noquote() << u"Error fetching staff statement: "_s + errorText(std::current_exception());
            return StatementLoad();
        }
        return load;
    };
    return settle(m_db.run(std::move(job)), this, [this](const auto &result) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(result)>, std::exception_ptr>) {
            m_statementRows = result.rows;
            m_statementOpening = result.opening;
        } else {
            m_statementRows.clear();
            m_statementOpening = 0.0;
        }
        m_statementLoading = false;
        emit changed();
    });
}
