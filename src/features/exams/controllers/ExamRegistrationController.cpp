/*
 * Prepares and saves one exam, new or existing; whether m_exam holds an exam with an id decides
 * which. loadExamTypes() fills the cached category list, m_types, and createQuickCategory() stores
 * a new category and starts that load again. loadClassSubjects() supplies the rows to fill in, and
 * saveExamInstance() takes rows with the typed marks, checks them and writes. Neither of these two
 * changes a member, so their results reach the caller only through the future.
 */
#include "features/exams/controllers/ExamRegistrationController.h"

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/ExamScheduleRepository.h"
#include "features/exams/data/SubjectRepository.h"
#include "features/exams/utils/MarksInput.h"

using namespace Qt::StringLiterals;

ExamRegistrationController::ExamRegistrationController(DatabaseHelper &db, std::optional<QVariantMap> exam, QObject *parent)
    : QObject(parent), m_db(db), m_exam(std::move(exam))
{
}

void ExamRegistrationController::loadExamTypes()
{
    m_loadingTypes = true;
    emit changed();
    await(
        m_db.run([](SqlConnection &c) { return ExamRepository(c, RecordConventions::kSchoolKey).getExamTypes(); }),
        [this](const QList<QVariantMap> &types) {
            m_types = types;
            m_loadingTypes = false;
            emit changed();
        },
        [this](const std::exception_ptr &error) {
            qWarning().noquote() << u"Exam category load error: "_s + errorText(error);
            // The earlier m_types stay in place; the failure is only logged, and changed()
            // announces the end of loading.
            m_loadingTypes = false;
            emit changed();
        },
        this);
}

QFuture<void> ExamRegistrationController::createQuickCategory(const QString &name, const QString &weightageText)
{
    const std::optional<double> typed = MarksInput::weightage(weightageText);
    if (!typed)
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(AppError(MarksInput::weightageRefusal())));
    const double weightage = *typed;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([name, weightage](SqlConnection &c) {
            ExamRepository(c, RecordConventions::kSchoolKey).createExamType(name, weightage);
        }),
        [this, promise] {
            // The load is started but not awaited, so the future can finish before m_types shows
            // the new category.
            loadExamTypes();
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<QList<QVariantMap>> ExamRegistrationController::loadClassSubjects()
{
    // Copied out here so that the worker does not read m_exam. No exam, or one without an id,
    // gives an empty string, which stands for a new exam.
    const QString examId = m_exam ? m_exam->value(u"id"_s).toString() : QString();
    return m_db.run([examId](SqlConnection &c) {
        qInfo().noquote() << u"--- MarksController: Fetching Class-Subject Links ---"_s;
        QList<QVariantMap> rows = SubjectRepository(c, RecordConventions::kSchoolKey).getAllClassSubjects();
        qInfo().noquote() << u"MarksController: Found %1 subjects."_s.arg(rows.size());
        if (examId.isEmpty())
            return rows;
        // Editing starts from what the exam holds, not from the global values.
        QHash<QString, QVariantMap> stored;
        for (const QVariantMap &r : ExamScheduleRepository(c, RecordConventions::kSchoolKey).getActualRoutine(examId))
            stored.insert(MarksInput::lineKey(r), r);
        for (QVariantMap &row : rows) {
            // Matched by line key. If a row says 100 and the exam holds 50, the row starts with
            // 50; a row the exam does not hold keeps its own marks.
            const auto it = stored.constFind(MarksInput::lineKey(row));
            if (it != stored.cend()) {
                row[u"full_marks"_s] = it->value(u"full_marks"_s);
                row[u"pass_marks"_s] = it->value(u"pass_marks"_s);
            }
        }
        return rows;
    });
}

QFuture<bool> ExamRegistrationController::saveExamInstance(const QList<QVariantMap> &rows, const QMap<QString, QString> &full,
                                                           const QMap<QString, QString> &pass, const QString &globalFull,
                                                           const QString &globalPass, const QString &typeId,
                                                           const QString &name, const QDateTime &start, const QDateTime &end)
{
    // The rows serve only this check; what is saved comes from the full and pass maps and the
    // defaults.
    QList<MarksInput::Line> lines;
    for (const QVariantMap &r : rows)
        lines.append({MarksInput::lineKey(r), u"Class "_s + r.value(u"grade_level"_s).toString() + u", "_s +
                                                  r.value(u"subject_name"_s, u"Unknown"_s).toString()});
    if (const auto problem = MarksInput::firstProblem(lines, full, pass)) {
        QPromise<bool> refused;
        refused.start();
        refused.setException(std::make_exception_ptr(AppError(*problem)));
        refused.finish();
        return refused.future();
    }
    // A default that does not parse is not refused, unlike a problem in the lines above: it
    // becomes 100 or 35.
    const double defaultFull = MoneyText::parse(globalFull).value_or(100.0);
    const double defaultPass = MoneyText::parse(globalPass).value_or(35.0);
    const QString startText = start.toString(Qt::ISODateWithMs);
    const QString endText = end.toString(Qt::ISODateWithMs);
    const QString examId = m_exam ? m_exam->value(u"id"_s).toString() : QString();
    // Captures copies, since the worker may run after the caller's maps and strings are gone.
    return m_db.run([=](SqlConnection &c) {
        ExamRepository repository(c, RecordConventions::kSchoolKey);
        // The two calls order name, start and defaults differently, so an argument list cannot be
        // carried from one to the other as it stands.
        if (!examId.isEmpty())
            return repository.updateExamInstance(full, pass, endText, examId, name, defaultFull, defaultPass, startText, typeId);
        return repository.createExamInstance(full, pass, endText, name, startText, defaultFull, defaultPass, typeId);
    });
}
