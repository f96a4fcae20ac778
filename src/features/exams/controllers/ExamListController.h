#pragma once

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QVariantMap>

class DatabaseHelper;

// The exam list's data: every live exam and category, the search and status
// filter, and the category, delete and marks writes. UI thread only.
class ExamListController : public QObject {
    Q_OBJECT
public:
    explicit ExamListController(DatabaseHelper &db, QObject *parent = nullptr);

    void loadData();
    bool isLoading() const { return m_loading; }
    QString lastError() const { return m_lastError; }
    const QList<QVariantMap> &exams() const { return m_exams; }
    const QList<QVariantMap> &categories() const { return m_categories; }

    void setSearch(const QString &text);
    QString search() const { return m_search; }
    // "All", "Published" or "Draft".
    void setStatusFilter(const QString &status);
    QString statusFilter() const { return m_status; }
    static QString statusLabel(const QVariantMap &exam);
    QList<QVariantMap> getFilteredExams() const;
    // The categories to draw with their exams; a search hides categories
    // without a match.
    QList<std::pair<QVariantMap, QList<QVariantMap>>> groups() const;

    // Weightage as typed, 1.0 when not a number. Completes after the reload.
    QFuture<void> saveExamType(const QString &name, const QString &weightageText);
    QFuture<void> renameExamType(const QString &id, const QString &name);
    QFuture<void> deleteExam(const QString &examId);

    // The exam's live schedule rows with the subject's name where it has one.
    QFuture<QList<QVariantMap>> marksRows(const QString &examId);
    // Refuses (AppError, nothing written) a line whose marks cannot be saved;
    // holiday markers keep what is stored; every row keeps its day and time.
    QFuture<void> saveMarks(const QString &examId, const QList<QVariantMap> &rows, const QMap<QString, QString> &full,
                            const QMap<QString, QString> &pass);

signals:
    void changed();

private:
    QFuture<void> thenReload(QFuture<void> write);

    DatabaseHelper &m_db;
    QList<QVariantMap> m_exams;
    QList<QVariantMap> m_categories;
    bool m_loading = true;
    QString m_lastError;
    QString m_search;
    QString m_status = QStringLiteral("All");
    quint64 m_generation = 0;
};
