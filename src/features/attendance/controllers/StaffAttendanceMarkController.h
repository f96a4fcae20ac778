#pragma once

#include <optional>

#include <QMap>
#include <QObject>

#include "core/utils/NepaliDateTime.h"
#include "features/staff/models/StaffModel.h"

class DatabaseHelper;

// The marking of one staff type and shift for one BS day: one record, its id
// kept across saves and its remarks carried through. A stale load is dropped
// and a failed one leaves submitting off, so a save never replaces a record
// it could not read or stores one selection's id under another. UI thread only.
class StaffAttendanceMarkController : public QObject {
    Q_OBJECT
public:
    struct Counts {
        int total = 0;
        int present = 0;
        int absent = 0;
        int leave = 0;
        int holiday = 0;
    };

    StaffAttendanceMarkController(DatabaseHelper &db, QString staffType, QString shift, NepaliDateTime day,
                                  QObject *parent = nullptr);

    void load();
    void setStaffType(const QString &type); // empty: ignored
    void setShift(const QString &shift);    // empty: ignored
    void setDay(const NepaliDateTime &day);

    void setStatus(const QString &staffId, const QString &status); // stored in lower case
    void bulkMark(const QString &status);

    bool submit();
    bool canSubmit() const { return !m_loading && m_loaded && !m_saving; }

    const QString &staffType() const { return m_type; }
    const QString &shift() const { return m_shift; }
    const NepaliDateTime &day() const { return m_day; }
    const QList<StaffModel> &staff() const { return m_staff; }
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    const QMap<QString, QString> &remarks() const { return m_remarks; }
    const std::optional<QString> &loadedId() const { return m_loadedId; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    Counts counts() const;

    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    QList<StaffModel> pageRows() const;
    void setRowsPerPage(int rows);
    void setPageIndex(int index);

signals:
    void changed();
    // One status set by a tap; the counts changed with it.
    void statusChanged(const QString &id);
    void loadFailed(const QString &message);
    void saveFailed(const QString &message);
    void submitted();

private:
    DatabaseHelper &m_db;
    QString m_type;
    QString m_shift;
    NepaliDateTime m_day;
    QList<StaffModel> m_staff;
    QMap<QString, QString> m_statuses;
    QMap<QString, QString> m_remarks;
    std::optional<QString> m_loadedId;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_saving = false;
    quint64 m_generation = 0;
    // Kept as statuses change, so a tap costs the same in any school.
    Counts m_counts;
    void recount();
    void count(const QString &status, int delta);
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
};
