/*
 * Loads one student's advance balance and credit movements and records new deposits, with the
 * database work in jobs and the results taken over in callbacks. Loading is a chain: the balance
 * is stored first, then the movements are fetched, and a successful deposit starts the same chain
 * again. m_studentId names the student asked for last, and an answer for another one is not
 * stored.
 */
#include "features/finance/controllers/AdvanceController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "features/finance/data/AdvanceRepository.h"

using namespace Qt::StringLiterals;

AdvanceController::AdvanceController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void AdvanceController::fetchStudentBalance(const QString &studentId)
{
    m_studentId = studentId;
    await(
        m_db.run([studentId](SqlConnection &c) {
            // The job works on its own copy of the id and touches no member of the controller.
            return AdvanceRepository(c, RecordConventions::kSchoolKey).getStudentBalance(studentId);
        }),
        [this, studentId](double balance) {
            if (studentId != m_studentId)
                return;
            m_balance = balance;
            // The new balance is not announced here; fetchCreditLogs emits changed() once its own
            // answer is in, so a view redraws with both.
            fetchCreditLogs(studentId);
        },
        [](const std::exception_ptr &e) { qWarning().noquote() << u"Error fetching balance: "_s + errorText(e); },
        this);
}

void AdvanceController::fetchCreditLogs(const QString &studentId)
{
    m_studentId = studentId;
    await(
        m_db.run([studentId](SqlConnection &c) {
            return AdvanceRepository(c, RecordConventions::kSchoolKey).getStudentCreditLogs(studentId);
        }),
        [this, studentId](QList<QVariantMap> logs) {
            if (studentId != m_studentId)
                return;
            m_logs = std::move(logs);
            emit changed();
        },
        [this](const std::exception_ptr &e) {
            qWarning().noquote() << u"Error fetching credit logs: "_s + errorText(e);
            emit changed(); // the balance read before it is still new
        },
        this);
}

void AdvanceController::processAdvanceDeposit(const QString &method, const QString &reference,
                                              const StudentModel &student, double amount)
{
    // The ignored call gets no depositFinished of its own.
    if (m_depositing)
        return;
    // Written as a negation so that NaN is refused too, since NaN > 0 is false.
    if (!(amount > 0)) {
        emit depositFinished(false, u"Enter a deposit amount above 0."_s);
        return;
    }
    m_depositing = true;
    emit changed();
    const QString id = student.id;
    // A missing grade and an empty one both become "N/A". The dereference is reached only with a
    // non-empty text, so the optional holds a value there.
    const QString grade = student.grade.value_or(QString()).isEmpty() ? u"N/A"_s : *student.grade;
    const QString section = student.section.value_or(QString()).isEmpty() ? u"N/A"_s : *student.section;
    await(
        m_db.run([=](SqlConnection &c) {
            QString error;
            // A refusal by the repository comes back as false with its text, while an exception
            // goes to the error callback below; both end in depositFinished.
            const bool ok = AdvanceRepository(c, RecordConventions::kSchoolKey)
                                .depositAdvance(id, amount, method, reference, grade, section, &error);
            return std::pair{ok, error};
        }),
        [this, id](std::pair<bool, QString> result) {
            // Cleared before any signal goes out, so a slot that asks isDepositing() sees false
            // and can start the next deposit.
            m_depositing = false;
            if (result.first)
                fetchStudentBalance(id);
            else
                emit changed();
            emit depositFinished(result.first, result.second);
        },
        [this](const std::exception_ptr &e) {
            m_depositing = false;
            emit changed();
            emit depositFinished(false, errorText(e));
        },
        this);
}
