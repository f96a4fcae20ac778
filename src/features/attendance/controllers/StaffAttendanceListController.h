#pragma once

#include <QMap>
#include <QObject>
#include <QSet>

#include "core/utils/NepaliDateTime.h"
#include "features/staff/models/StaffModel.h"

class DatabaseHelper;

// The one staff attendance record of a type, shift and day (never merged
// with the records of other types or shifts), with the table's search and
// status chips. UI thread only.
class StaffAttendanceListController : public QObject {
    Q_OBJECT
public:
    StaffAttendanceListController(DatabaseHelper &db, NepaliDateTime day, QObject *parent = nullptr);

    static const QStringList &typeChoices();
    static const QStringList &shiftChoices();

    void load();
    void setStaffType(const QString &type); // empty: "All"
    void setShift(const QString &shift);    // empty: "All"
    void setDay(const NepaliDateTime &day);

    const QString &staffType() const { return m_type; }
    const QString &shift() const { return m_shift; }
    const NepaliDateTime &day() const { return m_day; }
    // The TYPE and SHIFT columns show when either is "All".
    bool showsTypeAndShift() const;
    bool isLoading() const { return m_loading; }
    const QList<StaffModel> &staff() const { return m_staff; }
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    const QString &updatedLabel() const { return m_updatedLabel; }

    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    int firstShown() const;
    int lastShown() const;
    void setRowsPerPage(int rows);
    void setPageIndex(int index);

    const QString &search() const { return m_search; }
    const QSet<QString> &chipKeys() const { return m_chips; }
    void setSearch(const QString &text);
    void toggleChip(const QString &key);
    QList<StaffModel> visibleRows() const;
    static bool matches(const StaffModel &staff, const QString &status, const QString &search,
                        const QSet<QString> &chips);

signals:
    void changed();
    void loadFailed(const QString &message);

private:
    DatabaseHelper &m_db;
    QString m_type = QStringLiteral("All");
    QString m_shift = QStringLiteral("All");
    NepaliDateTime m_day;
    bool m_loading = false;
    QList<StaffModel> m_staff;
    QMap<QString, QString> m_statuses;
    QString m_updatedLabel = QStringLiteral("---");
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
    QString m_search;
    QSet<QString> m_chips;
    quint64 m_generation = 0;
};
