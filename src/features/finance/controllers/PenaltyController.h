#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QStringList>

#include "features/students/models/StudentModel.h"

class DatabaseHelper;

// The penalty page's student search and the fine it writes as an unpaid bill
// under "Fine/Penalty". UI thread only; reads and writes on the worker.
class PenaltyController : public QObject {
    Q_OBJECT
public:
    explicit PenaltyController(DatabaseHelper &db, QObject *parent = nullptr);

    void loadFilters();
    const QStringList &classes() const { return m_classes; }
    const QStringList &sections() const { return m_sections; }

    // Every live student read afresh; kept when the class and section match
    // and the text is in the first or last name, or is the roll number.
    void searchStudents(const QString &query, const std::optional<QString> &grade,
                        const std::optional<QString> &section);
    const QList<StudentModel> &results() const { return m_results; }

    std::optional<StudentModel> selected() const { return m_selected; }
    void select(const std::optional<StudentModel> &student);

    bool isSaving() const { return m_saving; }
    // Refuses, with `failed`, an amount that is empty, not a number or not
    // above 0; writes the bill for the selected student otherwise.
    void applyPenalty(const QString &reason, const QString &amountText);

signals:
    void filtersChanged();
    void resultsChanged();
    void savingChanged(bool saving);
    void applied();
    void failed(const QString &message);

private:
    DatabaseHelper &m_db;
    QStringList m_classes;
    QStringList m_sections;
    QList<StudentModel> m_results;
    std::optional<StudentModel> m_selected;
    bool m_saving = false;
    quint64 m_searchGeneration = 0;
};
