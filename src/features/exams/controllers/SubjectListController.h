#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QVariantMap>

class DatabaseHelper;

// The library tab's data: the live subjects under the search, and the
// subject writes. Only the answer of the latest query is kept. UI thread only.
class SubjectListController : public QObject {
    Q_OBJECT
public:
    explicit SubjectListController(DatabaseHelper &db, QObject *parent = nullptr);

    void onSearchChanged(const QString &text);
    void refreshList();
    QString search() const { return m_search; }
    const QList<QVariantMap> &subjects() const { return m_subjects; }

    QFuture<void> deleteSubject(const QString &id);
    // A new subject without an id; name trimmed, code cleaned to upper case.
    QFuture<void> saveSubject(const std::optional<QString> &id, const QString &name, const QString &code,
                              const QString &category, double creditHours);

signals:
    void changed();

private:
    DatabaseHelper &m_db;
    QString m_search;
    QList<QVariantMap> m_subjects;
    quint64 m_generation = 0;
};
