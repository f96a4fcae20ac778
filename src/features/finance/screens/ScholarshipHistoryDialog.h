#pragma once

#include <QDialog>

#include "features/students/models/StudentModel.h"

class ScholarshipController;

// One student's scholarship records of one fee category, latest effective
// date first, the active one marked. UI thread only.
class ScholarshipHistoryDialog : public QDialog {
    Q_OBJECT
public:
    ScholarshipHistoryDialog(const StudentModel &student, const QString &categoryName,
                             ScholarshipController &controller, QWidget *parent = nullptr);
};
