#include "features/finance/controllers/StaffLedgerController.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/finance/data/ExpenseRepository.h"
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

QString epochMs()
{
    return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}
} // namespace

// The figures of one run, worked out on the worker from its reads.
struct StaffLedgerController::Report {
    QHash<QString, int> absentDays;
    QHash<QString, double> advanceTotals;
    QHash<QString, double> salaryTotals;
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
    const int length = monthLength(to);
    out.absences = absencesUsed(staff.id);
    out.absenceCut = staff.basicSalary * out.absences / length;
    const double due = staff.basicSalary * rangeDays(from, to) / length - out.absenceCut
        - m_salaryTotals.value(staff.id, 0.0);
    out.netDue = std::max(0.0, due);
    // Judged in whole paisa, so a sum of rupee rows a hair below 1 still reads as paid.
    out.paid = MoneyText::round(out.netDue, 2) < 1.0;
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
    ++m_pendingRuns;
    emit changed();
    const QString fromText = from.format(kDay);
    const QString toText = to.format(kDay);
    auto job = [staff = m_allStaff, exceptions = m_absenceExceptions, fromText, toText, days,
                length](SqlConnection &c) {
        const QHash<QString, int> present = StaffAttendanceRepository(c).getPresentCountsInRange(fromText, toText);
        ExpenseRepository expenses(c);
        const QHash<QString, double> advances = expenses.getStaffExpenseTotals(u"Staff Advance"_s, fromText, toText);
        const QHash<QString, double> salaries = expenses.getStaffExpenseTotals(u"Salaries"_s, fromText, toText);
        Report report;
        for (const StaffModel &member : staff) {
            const QString name = member.fullName();
            const int absent = std::clamp(days - present.value(member.id, 0), 0, days);
            const double advance = advances.value(name, 0.0);
            const double salary = salaries.value(name, 0.0);
            report.absentDays.insert(member.id, absent);
            report.advanceTotals.insert(member.id, advance);
            report.salaryTotals.insert(member.id, salary);
            const double earned = days >= length ? member.basicSalary : member.basicSalary * days / length;
            const auto exception = exceptions.constFind(member.id);
            const int used = exception != exceptions.cend() ? *exception : absent;
            const double proposal
                = std::max(0.0, earned - member.basicSalary * used / length - advance - salary);
            report.payInputs.insert(member.id, QString::number(static_cast<qint64>(MoneyText::round(proposal, 0))));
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
    for (auto it = report.salaryTotals.cbegin(); it != report.salaryTotals.cend(); ++it)
        m_salaryTotals.insert(it.key(), it.value());
    for (auto it = report.payInputs.cbegin(); it != report.payInputs.cend(); ++it)
        m_payInputs.insert(it.key(), it.value());
    m_reportGenerated = true;
}

QFuture<void> StaffLedgerController::processPayment(int absentDays, const QString &fromText, const StaffModel &staff,
                                                    const QString &toText, double deduction, double amount)
{
    const QString name = staff.fullName();
    // One transaction: an Accrual without its Cash row would count as salary
    // settled and lower the next proposal with no money handed over.
    return m_db.transaction([=](SqlConnection &c) {
        ExpenseRepository expenses(c);
        const QString category = expenses.getOrCreateSalariesCategoryId();
        const QString period = fromText + u" to "_s + toText;
        expenses.addExpense(category, name, u"Accrual"_s, u"GEN-"_s + epochMs(),
                            u"Salary Generated ("_s + period + u')', amount + deduction);
        if (deduction > 0)
            expenses.addExpense(category, name, u"Adjustment"_s, u"DEDUCT-"_s + epochMs(),
                                u"Deduction: %1 days absent"_s.arg(absentDays), deduction);
        expenses.addExpense(category, name, u"Cash"_s, u"PAYROLL-"_s + epochMs(),
                            u"Salary Payment ("_s + period + u')', amount);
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

QFuture<void> StaffLedgerController::fetchStaffStatement(const QString &staffName)
{
    m_statementLoading = true;
    emit changed();
    // A failed load leaves an empty statement rather than the last member's.
    auto job = [staffName](SqlConnection &c) {
        try {
            return toStatementRows(ExpenseRepository(c).getStaffTransactions(staffName));
        } catch (...) {
            qWarning().noquote() << u"Error fetching staff statement: "_s + errorText(std::current_exception());
            return QList<StaffStatementRow>();
        }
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
