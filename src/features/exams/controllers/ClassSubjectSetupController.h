#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class DatabaseHelper;
class SqlConnection;

// The Assignments tab's data: classes from the students, the library and the
// live class links, and the link, removal, override and copy actions. One
// action runs at a time (busy() is true meanwhile), so two requests cannot
// both insert a link for the same class and subject. UI thread only.
class ClassSubjectSetupController : public QObject {
    Q_OBJECT
public:
    explicit ClassSubjectSetupController(DatabaseHelper &db, QObject *parent = nullptr);

    void loadInitialData();
    // Each subject in order; a pair the class already has is skipped quietly.
    void linkSubjectsToClass(const QString &gradeLevel, const QStringList &subjectIds);
    void unlinkSubjectFromClass(const QString &gradeLevel, const QString &subjectId);
    // Completes after the reload; fails with the error, the data unchanged.
    QFuture<void> saveOverride(const QString &linkId, double creditHours, const QString &subjectType);
    void copySetupToAllClasses(const QString &sourceClass);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QStringList &classes() const { return m_classes; }
    const QList<QVariantMap> &library() const { return m_library; }
    const QList<QVariantMap> &links() const { return m_links; }
    QStringList visibleClasses(const QString &search) const;
    // The library row of each link of the class ("Unknown", "?" when the
    // subject is gone) overlaid with the link's own keys.
    QList<QVariantMap> getSubjectsForClass(const QString &gradeLevel) const;
    // The rows of the classes the search shows; an empty search gives all.
    QList<QStringList> exportRows(const QString &search = {}) const;

    // On the worker. Inserts the source class's links into every other class
    // that lacks the subject, one autocommitted insert at a time. Returns the
    // number of links made, or -1 when the source class has none.
    static int copyLinks(SqlConnection &connection, const QString &sourceClass, const QStringList &classes,
                         const QList<QVariantMap> &links);

signals:
    void changed();
    void failed(const QString &message);
    void succeeded(const QString &message);

private:
    void setBusy(bool busy);

    DatabaseHelper &m_db;
    QStringList m_classes;
    QList<QVariantMap> m_library;
    QList<QVariantMap> m_links;
    bool m_loading = true;
    bool m_busy = false;
};
