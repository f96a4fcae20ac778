#pragma once

#include <QWidget>

class DataExportComponent;
class DatabaseHelper;
class GradingSystemController;
class MessageBar;
class QComboBox;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The "GRADING SCALE" tab: one group of ranges per class, range entry, delete
// and the copy of a class's scale to other classes. UI thread only.
class GradingScaleConfigView : public QWidget {
    Q_OBJECT
public:
    explicit GradingScaleConfigView(DatabaseHelper &db, QWidget *parent = nullptr);

    GradingSystemController *controller() const { return m_controller; }

private:
    void refresh();
    void fillGroups();
    void openAddDialog();
    void openCopyDialog(const QString &source);

    GradingSystemController *m_controller = nullptr;
    QToolButton *m_sort = nullptr;
    QComboBox *m_class = nullptr;
    QLineEdit *m_search = nullptr;
    DataExportComponent *m_export = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_groupsHost = nullptr;
    QVBoxLayout *m_groups = nullptr;
    MessageBar *m_messages = nullptr;
};
