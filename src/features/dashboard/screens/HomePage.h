#pragma once

#include <functional>

#include <QWidget>

class DatabaseHelper;
struct ShellSession;

// The home page: the school's own figures (read on the database worker),
// two charts, the task list, the latest activity and the quick actions that
// open pages. UI thread only.
class HomePage : public QWidget {
    Q_OBJECT
public:
    using OpenPage = std::function<void(const QString &pageId)>;
    HomePage(const ShellSession &session, OpenPage openPage, QWidget *parent = nullptr);
    HomePage(DatabaseHelper &db, const ShellSession &session, OpenPage openPage, QWidget *parent = nullptr);
};
