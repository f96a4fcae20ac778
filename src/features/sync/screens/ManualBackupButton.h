#pragma once

#include <QColor>
#include <QPushButton>

// "GENERATE MANUAL BACKUP": runs the long-lived backup controller's manual
// backup, shows "PROCESSING..." while it runs, stays disabled while a sync
// or a backup runs, and reports the outcome in the nearest message bar. The
// page that holds it sets its look. UI thread only.
class ManualBackupButton : public QPushButton {
    Q_OBJECT
public:
    explicit ManualBackupButton(const QColor &iconColor, QWidget *parent = nullptr);

private:
    void refresh();

    QColor m_iconColor;
};
