#pragma once

#include <functional>

#include <QWidget>

struct ShellSession;

// The home page: fixed sample figures, two charts, tasks, activity and the
// quick actions (the only part that does real work: it opens pages).
// UI thread only.
class HomePage : public QWidget {
    Q_OBJECT
public:
    using OpenPage = std::function<void(const QString &pageId)>;
    HomePage(const ShellSession &session, OpenPage openPage, QWidget *parent = nullptr);
};
