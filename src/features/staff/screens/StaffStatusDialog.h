#pragma once

#include <optional>

#include <QDate>
#include <QDialog>

#include "features/staff/models/StaffModel.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class DatabaseHelper;

// "Update Employment Status": the new status, official remarks and, for a
// leaving status, the effective date. It closes once the change is stored and
// stays open, showing the error, when the change fails. UI thread only.
class StaffStatusDialog : public QDialog {
    Q_OBJECT
public:
    StaffStatusDialog(const StaffModel &staff, DatabaseHelper &db, QWidget *parent = nullptr);

    // Opens the dialog over the page and returns at once.
    static StaffStatusDialog *present(QWidget *parent, const StaffModel &staff, DatabaseHelper &db);

    static const QStringList &statuses();
    static bool isLeaving(const QString &status);

    // Tests: the next date pick answers this without a dialog.
    static void setNextPick(std::optional<QDate> answer);

signals:
    void statusSaved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void pickDate();
    void save();

    StaffModel m_staff;
    DatabaseHelper &m_db;
    QString m_selected;
    QFrame *m_band = nullptr;
    QLabel *m_badge = nullptr;
    QComboBox *m_status = nullptr;
    QWidget *m_dateBlock = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_dateError = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QLabel *m_remarksError = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_save = nullptr;
};
