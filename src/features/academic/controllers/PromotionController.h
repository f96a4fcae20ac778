#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/models/PromotionRow.h"
#include "features/academic/utils/PromotionRules.h"

class DatabaseHelper;

// The state of the promotion page: the choices, the loaded class with each
// student's proposed move, the selection, and the write of a round.
// changed() after every change of state; rowsChanged() when the rows were
// replaced or their targets changed as a whole; failed() with the text to
// show. UI thread only.
class PromotionController : public QObject {
    Q_OBJECT
public:
    using Mode = PromotionRules::Mode;

    explicit PromotionController(DatabaseHelper &db, QObject *parent = nullptr);

    void loadInitialData();
    // Does nothing without a source grade, or in Exam mode without an exam.
    void fetchStudentsWithResults();
    void toggleStudentSelection(const QString &id);
    // Sets the batch of every row but the archived ones; an empty text
    // changes nothing.
    void applyGlobalTargetBatch(const QString &text);
    // Graduation and repeating, row by row, in the last grade.
    void toggleGraduation(const QString &id);
    enum class Target { Grade, Section, Batch };
    // Kept in memory until the round is written; no signal, the row shows it.
    void setRowTarget(const QString &id, Target field, const QString &value);
    // Writes the selected rows; the future is false when nothing was
    // selected or the write failed (failed() has the reason).
    QFuture<bool> executePromotionBatch();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const QString &sourceGrade() const { return m_sourceGrade; }
    void setSourceGrade(const QString &grade);
    const QString &examId() const { return m_examId; }
    void setExamId(const QString &id);
    const std::optional<QString> &currentBatch() const { return m_currentBatch; }
    // Also derives the target batch when the text holds a year.
    void setCurrentBatch(const QString &batch);
    const QString &targetBatch() const { return m_targetBatch; }

    const QStringList &sourceGrades() const { return m_sourceGrades; }
    const QList<QVariantMap> &exams() const { return m_exams; }
    const QStringList &batches() const { return m_batches; }
    const QStringList &schoolGrades() const { return m_schoolGrades; }
    const QStringList &schoolSections() const { return m_schoolSections; }
    const QList<PromotionRow> &rows() const { return m_rows; }
    const QSet<QString> &selectedIds() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    bool isProcessing() const { return m_processing; }
    // The source grade is among the school's last classes.
    bool isLastGrade() const;
    bool isSelectable(const PromotionRow &row) const { return PromotionRules::selectable(row, m_mode); }

signals:
    void changed();
    void rowsChanged();
    void failed(const QString &message);

private:
    PromotionRow *findRow(const QString &id);

    DatabaseHelper &m_db;
    Mode m_mode = Mode::Exam;
    QString m_sourceGrade;
    QString m_examId;
    std::optional<QString> m_currentBatch;
    QString m_targetBatch;
    QStringList m_sourceGrades;
    QList<QVariantMap> m_exams;
    QStringList m_batches;
    QStringList m_schoolGrades;
    QStringList m_schoolSections;
    QList<PromotionRow> m_rows;
    QSet<QString> m_selected;
    bool m_loading = false;
    bool m_processing = false;
    int m_loadTicket = 0;
};
