#pragma once

#include <QWidget>

class DatabaseHelper;
class QLineEdit;
class QVBoxLayout;

// The saved routines of one session, each exam with its master and detailed
// exports. Reads again on every search change. UI thread only.
class SavedRoutinesDashboard : public QWidget {
    Q_OBJECT
public:
    SavedRoutinesDashboard(DatabaseHelper &db, const QString &sessionId, QWidget *parent = nullptr);

    void reload();

signals:
    // After a reload has drawn its cards (tests wait on it).
    void loaded();

private:
    DatabaseHelper &m_db;
    QString m_session;
    QString m_chip = QStringLiteral("All");
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    quint64 m_generation = 0;
};
