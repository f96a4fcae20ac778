#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;

// "Select Events": which event-based fees go into this bill run. The ids come
// back in the order they were ticked. UI thread only.
class EventFeePickerDialog : public QDialog {
    Q_OBJECT
public:
    EventFeePickerDialog(const QList<QVariantMap> &eventFees, QWidget *parent = nullptr);

    QStringList selectedIds() const { return m_selected; }

private:
    void toggle(const QString &id, bool on);
    void syncSelectAll();

    QList<QVariantMap> m_fees;
    QStringList m_selected;
    QCheckBox *m_selectAll = nullptr;
    QList<QCheckBox *> m_boxes;
};
