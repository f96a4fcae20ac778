#pragma once

#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class ClassSubjectSetupController;
class DataExportComponent;
class DatabaseHelper;
class MessageBar;

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// The Assignments tab: one card per class with its linked subjects, the
// subject picker, removal, per-class override, copy to all classes and the
// export. Its actions are disabled while one runs. UI thread only.
class ClassSubjectSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassSubjectSetupScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    ClassSubjectSetupController *controller() const { return m_controller; }
    QDialog *openDialog() const { return m_dialog; }
    void openPicker(const QString &gradeLevel);
    void openOverride(const QVariantMap &row);
    void confirmUnlink(const QString &gradeLevel, const QString &subjectId);
    void confirmCopy(const QString &gradeLevel);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QWidget *classCard(const QString &gradeLevel);

    ClassSubjectSetupController *m_controller = nullptr;
    bool m_started = false;
    QLineEdit *m_search = nullptr;
    DataExportComponent *m_export = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_cards = nullptr;
    MessageBar *m_messages = nullptr;
    QPointer<QDialog> m_dialog;
};
