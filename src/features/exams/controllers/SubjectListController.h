#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QVariantMap>

#include "core/utils/IndexedRows.h"

class DatabaseHelper;

// The library tab's data: the live subjects under the search (the search
// runs in SQL), the page of them shown, and the subject writes. Only the
// answer of the latest query is kept. UI thread only.
class SubjectListController : public QObject {
    Q_OBJECT
public:
    explicit SubjectListController(DatabaseHelper &db, QObject *parent = nullptr);

    void onSearchChanged(const QString &text);
    void refreshList();
    QString search() const { return m_search; }
    const QList<QVariantMap> &subjects() const { return m_subjects.rows(); }
    // True until the first answer is in.
    bool isLoading() const { return !m_answered; }

    // The chosen rows per page; a library shorter than it shows on one page of its length.
    int rowsPerPage() const { return m_chosenRows; }
    void setRowsPerPage(int rows);
    QList<int> rowsPerPageChoices() const;
    int page() const { return m_subjects.page(); }
    void setPage(int page);
    int pageCount() const { return m_subjects.pageCount(); }
    bool hasPrevious() const { return m_subjects.hasPrevious(); }
    bool hasNext() const { return m_subjects.hasNext(); }
    // 1-based first and last row of the page shown; 0 and 0 when empty.
    int pageFirstRow() const { return m_subjects.firstRow(); }
    int pageLastRow() const { return m_subjects.lastRow(); }
    QList<QVariantMap> pageSubjects() const { return m_subjects.pageRows(); }

    QFuture<void> deleteSubject(const QString &id);
    // A new subject without an id; name trimmed, code cleaned to upper case.
    QFuture<void> saveSubject(const std::optional<QString> &id, const QString &name, const QString &code,
                              const QString &category, double creditHours);

signals:
    void changed();

private:
    void fitPageSize();

    DatabaseHelper &m_db;
    QString m_search;
    IndexedRows<QVariantMap> m_subjects;
    int m_chosenRows = 15;
    bool m_answered = false;
    quint64 m_generation = 0;
};
