/*
 * Runs a promotion round in three stages: load the choices, load one class as rows with a proposed
 * move each, then write the selected rows. Database work goes through m_db, and its results come
 * back through onUi into the members that the page reads. The setters for mode, grade, exam and
 * batch store the choice and emit changed() but load nothing, so fetchStudentsWithResults() has to
 * follow them. Row edits stay in m_rows until executePromotionBatch() turns the selected rows into
 * entries.
 */
#include "features/academic/controllers/PromotionController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/data/PromotionRepository.h"

using namespace Qt::StringLiterals;

PromotionController::PromotionController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_targetBatch(PromotionRules::defaultTargetBatch(NepaliDateTime::now().year()))
{
}

void PromotionController::loadInitialData()
{
    m_loading = true;
    emit changed();
    onUi(m_db.run([](SqlConnection &c) { return PromotionRepository(c).loadChoices(); }))
        .then(whileAlive(this,
              [this](const PromotionChoices &choices) {
                  m_sourceGrades = choices.sourceGrades;
                  m_exams = choices.exams;
                  m_batches = choices.batches;
                  m_schoolGrades = choices.schoolGrades;
                  m_schoolSections = choices.schoolSections;
                  // Set again on each successful load, so a batch chosen earlier through
                  // setCurrentBatch() or applyGlobalTargetBatch() gives way to the default for the
                  // current Nepali year.
                  m_targetBatch = PromotionRules::defaultTargetBatch(NepaliDateTime::now().year());
                  m_loading = false;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_loading = false;
            emit changed();
            emit failed(QString::fromUtf8(e.what()));
        }));
}

void PromotionController::fetchStudentsWithResults()
{
    if (m_sourceGrade.isEmpty() || (m_mode == Mode::Exam && m_examId.isEmpty()))
        return;
    m_loading = true;
    // The old rows and selection go before the load starts, so the page can't edit or promote
    // students of the previous class while the new one is on its way.
    m_rows.clear();
    m_selected.clear();
    emit rowsChanged();
    emit changed();
    // Numbers this load. If a second load starts before the first answers, m_loadTicket is 2 and
    // the result carrying ticket 1 is dropped, leaving m_loading set for the second.
    const int ticket = ++m_loadTicket;
    const QString grade = m_sourceGrade;
    const QString examId = m_mode == Mode::Exam ? m_examId : QString();
    const std::optional<QString> batch = m_currentBatch;
    const Mode mode = m_mode;
    // Worked out here because isLastGrade() reads members; the worker job gets plain copies and
    // touches nothing of the controller.
    const bool last = isLastGrade();
    const QString targetBatch = m_targetBatch;
    using Loaded = std::pair<QList<PromotionRow>, QSet<QString>>;
    onUi(m_db.run([=](SqlConnection &c) {
            const QList<PromotionRow> rows = PromotionRules::buildRows(
                PromotionRepository(c).getStudentsWithStatus(grade, examId, batch), mode, grade, last, targetBatch);
            return Loaded{rows, PromotionRules::defaultSelection(rows)};
        }))
        .then(whileAlive(this,
              [this, ticket](const Loaded &loaded) {
                  // Only the last load asked for fills the table.
                  if (ticket != m_loadTicket)
                      return;
                  m_rows = loaded.first;
                  m_selected = loaded.second;
                  m_loading = false;
                  emit rowsChanged();
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this, ticket](const std::exception &e) {
            if (ticket != m_loadTicket)
                return;
            m_loading = false;
            emit changed();
            emit failed(QString::fromUtf8(e.what()));
        }));
}

// The pointer leads into m_rows, so use it at once and don't keep it past a load that replaces the
// list. An unknown id gives null.
PromotionRow *PromotionController::findRow(const QString &id)
{
    for (PromotionRow &row : m_rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

void PromotionController::toggleStudentSelection(const QString &id)
{
    // Removing comes first, so a selected row can be cleared without passing isSelectable(), which
    // guards only the adding.
    if (m_selected.remove(id)) {
        emit changed();
        return;
    }
    const PromotionRow *row = findRow(id);
    if (!row || !isSelectable(*row))
        return;
    m_selected.insert(id);
    emit changed();
}

void PromotionController::applyGlobalTargetBatch(const QString &text)
{
    const QString batch = text.trimmed();
    if (batch.isEmpty())
        return;
    m_targetBatch = batch;
    for (PromotionRow &row : m_rows) {
        if (!row.archived())
            row.targetBatch = batch;
    }
    emit rowsChanged();
    emit changed();
}

void PromotionController::toggleGraduation(const QString &id)
{
    PromotionRow *row = findRow(id);
    if (!row || row->archived())
        return;
    // Flips between the two outcomes: a graduating row becomes "Fail" with status "active", any
    // other becomes "Pass Out" with "passed_out". Result and status must change together, since
    // the status is what the entry for the write carries.
    if (row->graduating()) {
        row->result = u"Fail"_s;
        row->targetStatus = u"active"_s;
    } else {
        row->result = u"Pass Out"_s;
        row->targetStatus = u"passed_out"_s;
    }
    // Both outcomes keep the student in the source grade, which also replaces a grade typed
    // through setRowTarget().
    row->targetGrade = m_sourceGrade;
    emit rowsChanged();
    emit changed();
}

void PromotionController::setRowTarget(const QString &id, Target field, const QString &value)
{
    PromotionRow *row = findRow(id);
    if (!row)
        return;
    // The text is stored as typed, even when empty; trimming and the check for empty values wait
    // until executePromotionBatch().
    switch (field) {
    case Target::Grade:
        row->targetGrade = value;
        break;
    case Target::Section:
        row->targetSection = value;
        break;
    case Target::Batch:
        row->targetBatch = value;
        break;
    }
}

QFuture<bool> PromotionController::executePromotionBatch()
{
    // A running write blocks a second one, so a double click can't promote the same students
    // twice.
    if (m_selected.isEmpty() || m_processing)
        return QtFuture::makeReadyFuture(false);
    QList<PromotionEntry> entries;
    for (const PromotionRow &row : m_rows) {
        if (!m_selected.contains(row.id))
            continue;
        // An emptied batch or grade would move the student out of every list.
        if (row.targetGrade.trimmed().isEmpty() || row.targetBatch.trimmed().isEmpty()) {
            // One incomplete row stops the whole round before anything is written. This happens
            // before m_processing is set, so there is no flag to reset. An empty section is let
            // through.
            emit failed(u"Give %1 a target grade and batch before promoting."_s.arg(row.studentName));
            return QtFuture::makeReadyFuture(false);
        }
        entries.append({row.id, row.status, row.targetGrade.trimmed(), row.targetSection.trimmed(),
                        row.targetBatch.trimmed(), row.targetStatus});
    }
    m_processing = true;
    emit changed();
    // The entries are captured by value, so edits made to the rows during the write don't reach
    // it. After success m_rows and m_selected stay as they are; the table shows the new state only
    // after another load.
    return onUi(m_db.transaction([entries](SqlConnection &c) {
                   PromotionRepository(c).promoteStudents(entries);
                   return true;
               }))
        .then(whileAlive(this,
              [this](bool ok) {
                  m_processing = false;
                  emit changed();
                  return ok;
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_processing = false;
            emit changed();
            emit failed(QString::fromUtf8(e.what()));
            // Turns the exception into an ordinary false, so callers read one result and need no
            // handler of their own.
            return false;
        }));
}

void PromotionController::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    // Rows already loaded keep the proposals built for the old mode, while isSelectable() judges
    // by the new one from here on.
    m_mode = mode;
    emit changed();
}

void PromotionController::setSourceGrade(const QString &grade)
{
    m_sourceGrade = grade;
    emit changed();
}

void PromotionController::setExamId(const QString &id)
{
    m_examId = id;
    emit changed();
}

void PromotionController::setCurrentBatch(const QString &batch)
{
    m_currentBatch = batch;
    // When no next batch can be derived, the earlier target stays. Loaded rows keep their own
    // target batch either way.
    if (const std::optional<QString> next = PromotionRules::nextBatch(batch))
        m_targetBatch = *next;
    emit changed();
}

bool PromotionController::isLastGrade() const
{
    // The answer depends on the lists from loadInitialData(), so that load should finish before a
    // class is fetched. No chosen grade counts as not last.
    return !m_sourceGrade.isEmpty()
        && PromotionRules::lastGrades(m_schoolGrades, m_sourceGrades).contains(m_sourceGrade);
}
