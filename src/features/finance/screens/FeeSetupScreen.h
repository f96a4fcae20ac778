#pragma once

#include <optional>

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class DatabaseHelper;
class FeeEntryDialog;
class FeeSetupController;
class MessageBar;

// "Master Fee Setup" ("fee_setup"): the school's fee categories with search
// and grade filter, add, edit and delete. Failed writes show in the red
// message bar and lose nothing typed. UI thread only.
class FeeSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit FeeSetupScreen(QWidget *parent = nullptr);
    explicit FeeSetupScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    FeeSetupController *controller() const { return m_controller; }
    // The add or edit dialog while it is open (tests).
    FeeEntryDialog *openDialog() const;

private:
    void refresh();
    void fillTable();
    void openFeeDialog(const std::optional<QVariantMap> &category);
    void saveFromDialog();
    void confirmDelete(const QVariantMap &category);

    DatabaseHelper &m_db;
    FeeSetupController *m_controller = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_gradeFilter = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QTableWidget *m_table = nullptr;
    MessageBar *m_messages = nullptr;
    QPointer<FeeEntryDialog> m_dialog;
};
