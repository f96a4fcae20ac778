#pragma once

#include <QDialog>
#include <QVariantMap>

class ExamListController;
class MarksConfigView;
class MessageBar;
class QLineEdit;
class QPushButton;

// "Configure Marks" of one exam: its schedule rows in the marks editor; a
// save refuses a line it cannot store and otherwise keeps every row's day
// and time. UI thread only.
class ExamMarksDialog : public QDialog {
    Q_OBJECT
public:
    ExamMarksDialog(ExamListController *controller, const QVariantMap &exam, const QList<QVariantMap> &rows,
                    QWidget *parent = nullptr);

    MarksConfigView *marksView() const { return m_view; }
    void save();

signals:
    void saved();

private:
    ExamListController *m_controller;
    QVariantMap m_exam;
    QList<QVariantMap> m_allRows;
    QList<QVariantMap> m_rows;
    QLineEdit *m_globalFull = nullptr;
    QLineEdit *m_globalPass = nullptr;
    MarksConfigView *m_view = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_messages = nullptr;
};
