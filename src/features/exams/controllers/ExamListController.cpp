/*
 * Serves the exam list from two cached lists, exams and categories, and runs the writes that
 * change them. loadData() refills both; setSearch() and setStatusFilter() only store a value and
 * emit changed(), and getFilteredExams() and groups() work out the view anew on each call. The
 * category writes and the delete pass through thenReload(), which starts a new load after success.
 * The marks pair stands apart: marksRows() fetches rows for editing, and saveMarks() checks and
 * writes them back without touching the cached lists.
 */
#include "features/exams/controllers/ExamListController.h"

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/ExamScheduleRepository.h"
#include "features/exams/utils/MarksInput.h"

using namespace Qt::StringLiterals;

namespace {
struct Loaded {
    QList<QVariantMap> exams;
    QList<QVariantMap> categories;
};

// Gives a future that has already failed, for refusals made before any work is queued. The future
// keeps the error after the local promise is gone.
template<class T>
QFuture<T> failedFuture(const QString &message)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(AppError(message)));
    promise.finish();
    return promise.future();
}

bool isHoliday(const QVariantMap &row)
{
    // A missing or null flag converts to 0 and so counts as an exam row.
    return row.value(u"is_no_exam"_s).toInt() == 1;
}
} // namespace

ExamListController::ExamListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void ExamListController::loadData()
{
    m_loading = true;
    // Numbers this load so that only the newest may write the members. With loads 1 and 2 both
    // running, the answer to 1 finds m_generation at 2 and is dropped, be it data or an error;
    // m_loading is left to load 2.
    const quint64 generation = ++m_generation;
    emit changed();
    await(
        m_db.run([](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            return Loaded{repository.getExams(), repository.getExamTypes()};
        }),
        [this, generation](const Loaded &loaded) {
            if (generation != m_generation)
                return;
            m_exams = loaded.exams;
            m_categories = loaded.categories;
            m_lastError.clear();
            m_loading = false;
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            m_lastError = errorText(error);
            qWarning().noquote() << u"Exam list load error: "_s + m_lastError;
            m_loading = false;
            emit changed();
        },
        this);
}

void ExamListController::setSearch(const QString &text)
{
    m_search = text;
    emit changed();
}

void ExamListController::setStatusFilter(const QString &status)
{
    m_status = status;
    emit changed();
}

QString ExamListController::statusLabel(const QVariantMap &exam)
{
    const QVariant status = exam.value(u"status"_s);
    // Only 1 is published; null, missing and other numbers are drafts.
    return !status.isNull() && status.toInt() == 1 ? u"Published"_s : u"Draft"_s;
}

QList<QVariantMap> ExamListController::getFilteredExams() const
{
    const QString needle = m_search.toLower();
    QList<QVariantMap> out;
    for (const QVariantMap &e : m_exams) {
        if (!e.value(u"name"_s).toString().toLower().contains(needle))
            continue;
        if (m_status != u"All"_s && statusLabel(e) != m_status)
            continue;
        out << e;
    }
    return out;
}

QList<std::pair<QVariantMap, QList<QVariantMap>>> ExamListController::groups() const
{
    const QList<QVariantMap> exams = getFilteredExams();
    QList<std::pair<QVariantMap, QList<QVariantMap>>> out;
    for (const QVariantMap &category : m_categories) {
        QList<QVariantMap> own;
        for (const QVariantMap &e : exams) {
            if (e.value(u"exam_type_id"_s).toString() == category.value(u"id"_s).toString())
                own << e;
        }
        // Only a search hides an empty category. With a status filter alone it stays, paired with
        // an empty list.
        if (!m_search.isEmpty() && own.isEmpty())
            continue;
        out.append({category, own});
    }
    return out;
}

QFuture<void> ExamListController::thenReload(QFuture<void> write)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        write,
        [this, promise] {
            // The load is only started: the returned future finishes without waiting for the new
            // lists. After a failed write there is no reload, and the error goes to the caller
            // alone.
            loadData();
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<void> ExamListController::saveExamType(const QString &name, const QString &weightageText)
{
    // An empty optional is refused here, before the database is involved, so no category is
    // created and no reload starts.
    const std::optional<double> typed = MarksInput::weightage(weightageText);
    if (!typed)
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(AppError(MarksInput::weightageRefusal())));
    const double weightage = *typed;
    return thenReload(m_db.run([name, weightage](SqlConnection &c) {
        ExamRepository(c, RecordConventions::kSchoolKey).createExamType(name, weightage);
    }));
}

QFuture<void> ExamListController::renameExamType(const QString &id, const QString &name)
{
    return thenReload(m_db.run([id, name](SqlConnection &c) {
        ExamRepository(c, RecordConventions::kSchoolKey).renameExamType(id, name);
    }));
}

QFuture<void> ExamListController::deleteExam(const QString &examId)
{
    return thenReload(m_db.run([examId](SqlConnection &c) {
        ExamRepository(c, RecordConventions::kSchoolKey).deleteExam(examId);
    }));
}

QFuture<QList<QVariantMap>> ExamListController::marksRows(const QString &examId)
{
    return m_db.run([examId](SqlConnection &c) {
        QList<QVariantMap> rows = ExamScheduleRepository(c, RecordConventions::kSchoolKey).getActualRoutine(examId);
        // Names only to label the lines; a removed library subject keeps its name.
        QHash<QString, QVariantMap> subjects;
        // One query for the whole school, indexed by id, instead of a lookup per row. Ids are
        // compared as text.
        for (const QVariantMap &s : c.query(u"SELECT id, name, code FROM subjects WHERE school_id = ?"_s,
                                            {RecordConventions::kSchoolKey}))
            subjects.insert(s.value(u"id"_s).toString(), s);
        for (QVariantMap &r : rows) {
            const auto it = subjects.constFind(r.value(u"subject_id"_s).toString());
            if (it != subjects.cend()) {
                r[u"subject_name"_s] = it->value(u"name"_s);
                r[u"subject_code"_s] = it->value(u"code"_s);
            }
        }
        return rows;
    });
}

QFuture<void> ExamListController::saveMarks(const QString &examId, const QList<QVariantMap> &rows,
                                            const QMap<QString, QString> &full, const QMap<QString, QString> &pass)
{
    QList<MarksInput::Line> lines;
    for (const QVariantMap &r : rows) {
        // Holiday markers have no marks to check, so they make no line. The name falls back to
        // Unknown for rows that carry no subject name.
        if (!isHoliday(r))
            lines.append({MarksInput::lineKey(r), u"Class "_s + r.value(u"grade_level"_s).toString() + u", "_s +
                                                      r.value(u"subject_name"_s, u"Unknown"_s).toString()});
    }
    if (const auto problem = MarksInput::firstProblem(lines, full, pass))
        return failedFuture<void>(*problem);
    QList<QVariantMap> copies;
    // Taken by value, so the caller's rows stay unchanged. The two keys removed are the ones
    // marksRows() adds as labels, and they are not passed on for saving.
    for (QVariantMap r : rows) {
        r.remove(u"subject_name"_s);
        r.remove(u"subject_code"_s);
        if (!isHoliday(r)) {
            const QString key = MarksInput::lineKey(r);
            const QVariant storedFull = r.value(u"full_marks"_s);
            const QVariant storedPass = r.value(u"pass_marks"_s);
            // The fallback passed for a line is its stored mark; 100 and 35 stand in only when
            // that is null. A stored 50 thus gives a fallback of 50, not 100.
            r[u"full_marks"_s] = MarksInput::valueOr(full, key, storedFull.isNull() ? 100.0 : storedFull.toDouble());
            r[u"pass_marks"_s] = MarksInput::valueOr(pass, key, storedPass.isNull() ? 35.0 : storedPass.toDouble());
        }
        copies << r;
    }
    return m_db.run([examId, copies](SqlConnection &c) {
        ExamScheduleRepository(c, RecordConventions::kSchoolKey).saveFullRoutine(examId, copies);
    });
}
