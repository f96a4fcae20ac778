#pragma once

#include <optional>

#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "core/utils/NepaliDateTime.h"
#include "features/students/models/StudentModel.h"

class DatabaseHelper;
class SqlConnection;

// The day's student attendance of a class and section, of a whole class or
// of the school, with the search and status chips of its table. The reading
// and merging happen on the database worker; the page only slices and
// filters the rows of one page. UI thread only (readDay: the worker).
class StudentAttendanceListController : public QObject {
    Q_OBJECT
public:
    struct Day {
        QList<StudentModel> students;
        QMap<QString, QString> statuses;
        std::optional<QString> updatedAt;
        bool found = false;
    };
    // What the list shows for a selection; runs on the database worker.
    static Day readDay(SqlConnection &connection, const QString &grade, const QString &section,
                       const QString &recordDate);

    StudentAttendanceListController(DatabaseHelper &db, NepaliDateTime day, QObject *parent = nullptr);

    // Reads the class and section choices, then the day.
    void start();
    void load();
    void setSelectedClass(const QString &grade);
    void setSelectedSection(const QString &section);
    void setDay(const NepaliDateTime &day);

    const QStringList &classChoices() const { return m_classes; }
    const QStringList &sectionChoices() const { return m_sections; }
    const QString &selectedClass() const { return m_class; }
    const QString &selectedSection() const { return m_section; }
    const NepaliDateTime &day() const { return m_day; }
    bool isFilterLoading() const { return m_filterLoading; }
    bool isLoading() const { return m_loading; }
    const QList<StudentModel> &students() const { return m_students; }
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    const QString &updatedLabel() const { return m_updatedLabel; }

    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    int firstShown() const;
    int lastShown() const;
    void setRowsPerPage(int rows);
    void setPageIndex(int index);

    // The table's own filter over the rows of the current page.
    const QString &search() const { return m_search; }
    const QSet<QString> &chipKeys() const { return m_chips; }
    void setSearch(const QString &text);
    void toggleChip(const QString &key);
    QList<StudentModel> visibleRows() const;
    static bool matches(const StudentModel &student, const QString &status, const QString &search,
                        const QSet<QString> &chips);

signals:
    void changed();
    void loadFailed(const QString &message);

private:
    DatabaseHelper &m_db;
    QStringList m_classes;
    QStringList m_sections;
    QString m_class = QStringLiteral("All");
    QString m_section = QStringLiteral("All");
    NepaliDateTime m_day;
    bool m_filterLoading = true;
    bool m_loading = false;
    QList<StudentModel> m_students;
    QMap<QString, QString> m_statuses;
    QString m_updatedLabel = QStringLiteral("---");
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
    QString m_search;
    QSet<QString> m_chips;
    quint64 m_generation = 0;
};
