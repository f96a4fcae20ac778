#pragma once

#include <QDialog>

// The modal "working" dialog of a document export: a running bar and a line
// of text. Neither Esc nor a click outside closes it; the export does.
// UI thread only.
class DocumentBusyDialog : public QDialog {
    Q_OBJECT
public:
    DocumentBusyDialog(QWidget *parent, const QString &text);
    void reject() override {}
};
