#pragma once

#include <QPointer>
#include <QWidget>

#include <QLabel>

class DatabaseHelper;

// The extended dashboard ("Control Center"): tiles that show the program's
// own state (students, media folder space, last sync) or say plainly that a
// device is not connected, and the newest lines of the program's log. Only
// "System Updates" does real work; the other tiles announce that their
// feature is coming. UI thread only.
class SecondaryDashboard : public QWidget {
    Q_OBJECT
public:
    explicit SecondaryDashboard(QWidget *parent = nullptr);
    explicit SecondaryDashboard(DatabaseHelper &db, QWidget *parent = nullptr);

    // Tile columns for the whole window's width.
    static int columnsForWidth(int windowWidth);

    // The announcement now shown, if any (tests).
    QLabel *currentSnackBar() const { return m_snack; }

    // The update check; replaced in tests so no network is touched.
    using UpdateStarter = void (*)(QWidget *context);
    static void setUpdateStarter(UpdateStarter starter);

private:
    void announce(const QString &title);

    QPointer<QLabel> m_snack;
};
