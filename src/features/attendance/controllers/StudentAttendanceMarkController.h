#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>

#include "core/utils/NepaliDateTime.h"
#include "features/students/models/StudentModel.h"

class DatabaseHelper;

// The marking of one class and section (or a whole class, or the school) for
// one day. Each load carries its selection; a load that lands after the
// selection changed is dropped. Submitting is possible only after a load of
// the current selection succeeded, so a save never stores statuses it did not
// read. UI thread only.
class StudentAttendanceMarkController : public QObject {
    Q_OBJECT
public:
    struct Counts {
        int total = 0;
        int present = 0;
        int absent = 0;
        int holiday = 0;
    };

    StudentAttendanceMarkController(DatabaseHelper &db, QString grade, QString section, NepaliDateTime day,
                                    QObject *parent = nullptr);

    void load();
    void setGrade(const QString &grade);
    void setSection(const QString &section);
    void setDay(const NepaliDateTime &day);

    void setStatus(const QString &studentId, const QString &status);
    // Every listed student (all pages); unlisted entries keep theirs.
    void bulkMark(const QString &status);

    // Starts the save; false when a load runs, the last load failed or a save
    // runs or succeeded.
    bool submit();
    bool canSubmit() const { return !m_loading && m_loaded && !m_saving; }

    const QString &grade() const { return m_grade; }
    const QString &section() const { return m_section; }
    const NepaliDateTime &day() const { return m_day; }
    const QStringList &classChoices() const { return m_classes; }
    const QStringList &sectionChoices() const { return m_sections; }
    const QList<StudentModel> &students() const { return m_students; }
    const QMap<QString, QString> &statuses() const { return m_statuses; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    Counts counts() const;

    int rowsPerPage() const { return m_rowsPerPage; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    QList<StudentModel> pageRows() const;
    void setRowsPerPage(int rows);
    void setPageIndex(int index);

signals:
    void changed();
    // One status set by a tap; the counts changed with it.
    void statusChanged(const QString &id);
    // Texts as the page shows them ("Initialization Error: ...", "Save Failed: ...").
    void loadFailed(const QString &message);
    void saveFailed(const QString &message);
    void submitted();

private:
    DatabaseHelper &m_db;
    QString m_grade;
    QString m_section;
    NepaliDateTime m_day;
    QStringList m_classes;
    QStringList m_sections;
    QList<StudentModel> m_students;
    QMap<QString, QString> m_statuses;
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
