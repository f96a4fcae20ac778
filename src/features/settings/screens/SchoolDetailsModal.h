#pragma once

#include <QDialog>
#include <QVariantMap>

// The school's identity and contact columns, read-only, from the edit copy.
// UI thread only.
class SchoolDetailsModal : public QDialog {
    Q_OBJECT
public:
    SchoolDetailsModal(const QVariantMap &school, QWidget *parent);
};
