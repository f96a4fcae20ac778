#pragma once

#include <QDialog>
#include <QStringList>

class GradingSystemController;
class QPushButton;

// "Bulk Copy Rules": ticks the classes that take a copy of the source's scale,
// in the order they were ticked, and waits for the copy. UI thread only.
class BulkCopyDialog : public QDialog {
    Q_OBJECT
public:
    BulkCopyDialog(GradingSystemController *controller, const QString &source, QWidget *parent = nullptr);

    QStringList ticked() const { return m_ticked; }

private:
    GradingSystemController *m_controller = nullptr;
    QString m_source;
    QStringList m_ticked;
    QPushButton *m_apply = nullptr;
};
