#pragma once

#include <QDialog>

// A modal, frameless dialog with a turning arc that only its owner closes
// (Escape does nothing): shown while a file is read or written off the UI
// thread. UI thread only.
class BusyDialog : public QDialog {
    Q_OBJECT
public:
    explicit BusyDialog(QWidget *parent, const QString &objectName = QStringLiteral("importBusyDialog"));
    void reject() override {}
};
