#pragma once

#include <QDialog>

class GradingSystemController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "New Grade Range": the typed range is checked and stored by the controller;
// a refusal keeps the dialog open with its text, anything else closes it.
// UI thread only.
class GradeRangeDialog : public QDialog {
    Q_OBJECT
public:
    GradeRangeDialog(GradingSystemController *controller, QWidget *parent = nullptr);

private:
    void submit();

    GradingSystemController *m_controller = nullptr;
    QLabel *m_error = nullptr;
    QComboBox *m_class = nullptr;
    QLineEdit *m_symbol = nullptr;
    QLineEdit *m_minimum = nullptr;
    QLineEdit *m_maximum = nullptr;
    QLineEdit *m_gradePoint = nullptr;
    QPushButton *m_save = nullptr;
};
