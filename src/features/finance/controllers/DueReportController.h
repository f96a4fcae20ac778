#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "core/pdf/PdfCanvas.h"

class DatabaseHelper;

// The due report's data: the filters both tabs share, the students who owe
// under them, open dues per fee name, and the reads of one student's bills
// and of the school header for the notices. UI thread only.
class DueReportController : public QObject {
    Q_OBJECT
public:
    explicit DueReportController(DatabaseHelper &db, QObject *parent = nullptr);

    // The grade and section lists, then the first load.
    void loadInitialData();
    void fetchData();

    const QStringList &grades() const { return m_grades; }
    const QStringList &sections() const { return m_sections; }

    // None for every value; each change reloads.
    std::optional<QString> grade() const { return m_grade; }
    std::optional<QString> section() const { return m_section; }
    std::optional<QString> status() const { return m_status; }
    QString search() const { return m_search; }
    void setGrade(const std::optional<QString> &grade);
    void setSection(const std::optional<QString> &section);
    void setStatus(const std::optional<QString> &status);
    void setSearch(const QString &text);
    void clearFilters();
    // "GO TO PRINT / EXPORT": the student's roll (its first name without
    // one) as the search, grade and section cleared; the status stays.
    void narrowToStudent(const QVariantMap &row);

    bool loading() const { return m_loading; }
    const QList<QVariantMap> &rows() const { return m_rows; }
    const QList<std::pair<QString, double>> &summary() const { return m_summary; }

    std::optional<QVariantMap> selected() const { return m_selected; }
    void select(const QVariantMap &row);

    QFuture<QList<QVariantMap>> fetchBreakdown(const QString &studentId);
    // The notices' rows of `students`, in their order: each student's row with
    // "due_items", its open bills, read a slice of students per database job
    // and handed on as read, so the notices of every debtor are never held
    // at once. Made here; run on a pool thread, which it blocks.
    PdfRowFeed noticeRecords(const QList<QVariantMap> &students) const;
    // The school's header for a pool thread, which it blocks.
    std::function<QVariantMap()> schoolInfoRead() const;

signals:
    void listsChanged();
    void filtersChanged();
    void loadingChanged(bool loading);
    // New rows and summary after a load.
    void dataChanged();
    void selectionChanged();
    void failed(const QString &message);

private:
    DatabaseHelper &m_db;
    QStringList m_grades;
    QStringList m_sections;
    std::optional<QString> m_grade;
    std::optional<QString> m_section;
    std::optional<QString> m_status;
    QString m_search;
    bool m_loading = false;
    QList<QVariantMap> m_rows;
    QList<std::pair<QString, double>> m_summary;
    std::optional<QVariantMap> m_selected;
    quint64 m_generation = 0;
};
