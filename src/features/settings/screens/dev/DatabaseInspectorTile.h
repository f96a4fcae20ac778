#pragma once

#include <QFrame>
#include <QStringList>

class DatabaseHelper;
class QListWidget;
class QStackedWidget;

// Lists the local tables; a click opens one in the full-screen inspector.
// The list is read once, when the tile is made. UI thread only.
class DatabaseInspectorTile : public QFrame {
    Q_OBJECT
public:
    explicit DatabaseInspectorTile(DatabaseHelper &db, QWidget *parent = nullptr);

    QStringList tables() const { return m_tables; }

signals:
    void tablesLoaded();

private:
    void loadTableNames();

    DatabaseHelper &m_db;
    QStringList m_tables;
    QStackedWidget *m_stack = nullptr;
    QListWidget *m_list = nullptr;
};
