#include "features/finance/controllers/PenaltyController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/FeeRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

PenaltyController::PenaltyController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void PenaltyController::loadFilters()
{
    onUi(m_db.run([](SqlConnection &c) {
            auto lists = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClassesAndSections();
            return std::make_pair(std::move(lists.grades), std::move(lists.sections));
        }))
        .then(whileAlive(this,
              [this](const std::pair<QStringList, QStringList> &lists) {
                  m_classes = lists.first;
                  m_sections = lists.second;
                  emit filtersChanged();
              }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << QString::fromUtf8(e.what());
        }));
}

void PenaltyController::searchStudents(const QString &query, const std::optional<QString> &grade,
                                       const std::optional<QString> &section)
{
    const quint64 generation = ++m_searchGeneration;
    onUi(m_db.run([query, grade, section](SqlConnection &c) {
            const QString needle = query.toLower();
            QList<StudentModel> kept;
            for (StudentModel &s : StudentRepository(c, RecordConventions::kSchoolKey).getAllStudents()) {
                if (grade && s.grade != *grade)
                    continue;
                if (section && s.section != *section)
                    continue;
                if (!query.isEmpty() && !s.firstName.toLower().contains(needle)
                    && !s.lastName.toLower().contains(needle) && orText(s.rollNo) != query)
                    continue;
                kept.append(std::move(s));
            }
            return kept;
        }))
        .then(whileAlive(this,
              [this, generation](const QList<StudentModel> &kept) {
                  // A slower answer to an older text never replaces a newer one.
                  if (generation != m_searchGeneration)
                      return;
                  m_results = kept;
                  emit resultsChanged();
              }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << u"Search Error: "_s + QString::fromUtf8(e.what());
        }));
}

void PenaltyController::select(const std::optional<StudentModel> &student)
{
    m_selected = student;
}

void PenaltyController::applyPenalty(const QString &reason, const QString &amountText)
{
    if (!m_selected || m_saving)
        return;
    if (amountText.trimmed().isEmpty()) {
        emit failed(u"Enter the penalty amount."_s);
        return;
    }
    std::optional<double> amount;
    try {
        amount = InputRules::payment(u"Penalty Amount"_s, amountText).toDouble();
    } catch (const AppError &e) {
        emit failed(e.message());
        return;
    }
    m_saving = true;
    emit savingChanged(true);
    const StudentModel student = *m_selected;
    onUi(m_db.run([student, reason, value = *amount](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey)
                .createManualInvoice(reason, orText(student.grade, u"N/A"_s), student.id,
                                     orText(student.section, u"N/A"_s), value);
        }))
        .then(whileAlive(this,
              [this] {
                  m_saving = false;
                  emit savingChanged(false);
                  emit applied();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            const QString text = QString::fromUtf8(e.what());
            qWarning().noquote() << u"Penalty Error: "_s + text;
            m_saving = false;
            emit savingChanged(false);
            emit failed(text);
        }));
}
