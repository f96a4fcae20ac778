#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "core/utils/NepaliDateTime.h"
#include "features/attendance/controllers/AttendanceKind.h"

class DatabaseHelper;

// The day's attendance of a selection, for either kind, with the search and
// status chips of its table. The reading (and for students the merging of a
// day's records) happens on the database worker; the page only slices and
// filters the rows of one page. UI thread only.
class AttendanceListController : public QObject {
    Q_OBJECT
public:
    AttendanceListController(DatabaseHelper &db, const AttendanceKind &kind, NepaliDateTime day,
                             QObject *parent = nullptr);

    const AttendanceKind &kind() const { return m_kind; }

    // Reads the choices of the two selections, then the day.
    void start();
    void load();
    void setFirst(const QString &value);  // empty: "All"
    void setSecond(const QString &value); // empty: "All"
    void setDay(const NepaliDateTime &day);

    // "All" followed by the choices.
    const QStringList &firstChoices() const { return m_firstChoices; }
    const QStringList &secondChoices() const { return m_secondChoices; }
    const QString &first() const { return m_first; }
    const QString &second() const { return m_second; }
    const NepaliDateTime &day() const { return m_day; }
    bool isFilterLoading() const { return m_filterLoading; }
    bool isLoading() const { return m_loading; }
    const QList<AttendancePerson> &people() const { return m_people; }
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    const QString &updatedLabel() const { return m_updatedLabel; }
    // Whether the table shows the selection's own columns (2 and 3).
    bool showsGroupColumns() const;

    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    int firstShown() const;
    int lastShown() const;
    void setRowsPerPage(int rows); // -1: all
    void setPageIndex(int index);

    // The table's own filter over the rows of the current page.
    const QString &search() const { return m_search; }
    const QSet<QString> &chipKeys() const { return m_chips; }
    void setSearch(const QString &text);
    void toggleChip(const QString &key);
    QList<AttendancePerson> visibleRows() const;
    static bool matches(const AttendancePerson &person, const QString &status, const QString &search,
                        const QSet<QString> &chips);

signals:
    void changed();
    void loadFailed(const QString &message);

private:
    DatabaseHelper &m_db;
    const AttendanceKind &m_kind;
    QStringList m_firstChoices{QStringLiteral("All")};
    QStringList m_secondChoices{QStringLiteral("All")};
    QString m_first = QStringLiteral("All");
    QString m_second = QStringLiteral("All");
    NepaliDateTime m_day;
    bool m_filterLoading = true;
    bool m_loading = false;
    QList<AttendancePerson> m_people;
    QMap<QString, QString> m_statuses;
    QString m_updatedLabel = QStringLiteral("---");
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
    QString m_search;
    QSet<QString> m_chips;
    quint64 m_generation = 0;
};
