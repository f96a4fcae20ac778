#pragma once

#include <functional>

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "features/exams/screens/ExamMarksDialog.h"

class DatabaseHelper;
class ExamListController;
class MessageBar;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// "Academic Structure": the exam categories, each with its exams, where
// categories are made and renamed, exams are deleted and their marks set,
// and the wizard is started. UI thread only.
class ExamListScreen : public QWidget {
    Q_OBJECT
public:
    ExamListScreen(DatabaseHelper &db, std::function<void()> onNewExam, std::function<void(const QVariantMap &)> onEditExam,
                   std::function<void(const QString &examId)> onRoutine, QWidget *parent = nullptr);

    ExamListController *controller() const { return m_controller; }
    ExamMarksDialog *marksDialog() const { return m_marksDialog; }
    void openCategoryDialog(const QVariantMap &category = {});
    void openMarks(const QVariantMap &exam);
    void confirmDelete(const QVariantMap &exam);

private:
    void refresh();
    QWidget *categoryCard(const QVariantMap &category, const QList<QVariantMap> &exams);

    DatabaseHelper &m_db;
    ExamListController *m_controller = nullptr;
    std::function<void()> m_onNewExam;
    std::function<void(const QVariantMap &)> m_onEditExam;
    std::function<void(const QString &)> m_onRoutine;
    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_chips;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    MessageBar *m_messages = nullptr;
    QPointer<ExamMarksDialog> m_marksDialog;
};
