#pragma once

#include <optional>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>

#include "core/utils/NepaliDateTime.h"
#include "features/attendance/controllers/AttendanceKind.h"

class DatabaseHelper;

// The marking of one selection (a class and section, or a staff type and
// shift; either may be "All") for one day, for either kind. Each load carries
// its selection; a load that lands after the selection changed is dropped.
// Submitting is possible only after a load of the current selection
// succeeded, so a save never stores statuses it did not read, nor one
// selection's record under another. UI thread only.
class AttendanceMarkController : public QObject {
    Q_OBJECT
public:
    AttendanceMarkController(DatabaseHelper &db, const AttendanceKind &kind, QString first, QString second,
                             NepaliDateTime day, QObject *parent = nullptr);

    const AttendanceKind &kind() const { return m_kind; }

    void load();
    void setFirst(const QString &value);  // empty: ignored
    void setSecond(const QString &value); // empty: ignored
    void setDay(const NepaliDateTime &day);

    void setStatus(const QString &id, const QString &status);
    // Every listed person (all pages); unlisted entries keep theirs.
    void bulkMark(const QString &status);

    // Starts the save; false when a load runs, the last load failed or a save
    // runs or succeeded.
    bool submit();
    bool canSubmit() const { return !m_loading && m_loaded && !m_saving; }

    const QString &first() const { return m_first; }
    const QString &second() const { return m_second; }
    const NepaliDateTime &day() const { return m_day; }
    const QStringList &firstChoices() const { return m_firstChoices; }
    const QStringList &secondChoices() const { return m_secondChoices; }
    const QList<AttendancePerson> &people() const { return m_people; }
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    const QMap<QString, QString> &remarks() const { return m_remarks; }
    const std::optional<QString> &recordId() const { return m_recordId; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    int total() const { return static_cast<int>(m_people.size()); }
    // Entries of the status map holding exactly this status, listed or not.
    int count(const QString &status) const { return m_counts.value(status); }

    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    QList<AttendancePerson> pageRows() const;
    void setRowsPerPage(int rows);
    void setPageIndex(int index);

signals:
    void changed();
    // One status set by a tap; the counts changed with it.
    void statusChanged(const QString &id);
    // Texts as the page shows them (the kind's load error, "Save Failed: ...").
    void loadFailed(const QString &message);
    void saveFailed(const QString &message);
    void submitted();

private:
    QString stored(const QString &status) const;
    void recount();

    DatabaseHelper &m_db;
    const AttendanceKind &m_kind;
    QString m_first;
    QString m_second;
    NepaliDateTime m_day;
    QStringList m_firstChoices;
    QStringList m_secondChoices;
    QList<AttendancePerson> m_people;
    QMap<QString, QString> m_statuses;
    QMap<QString, QString> m_remarks;
    std::optional<QString> m_recordId;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_saving = false;
    quint64 m_generation = 0;
    // Kept as statuses change, so a tap costs the same in any school.
    QHash<QString, int> m_counts;
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
};
