/*
 * Declares the family list widget, which leaves registering, editing and opening a student to
 * three callbacks supplied at construction. The selected family, its linked students and a loading
 * flag are the state kept beside the widget pointers. Import rows go in as text maps and their
 * result comes back through a future.
 */
#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QWidget>

#include "core/utils/ImportResult.h"
#include "features/parents/models/ParentModel.h"
#include "features/students/models/StudentModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class DataListComponent;
class MessageBar;
class ParentListController;

// "Parental Management" ("parent_list"): the families with search, paging,
// export, bulk import, and the profile and linked-students panels of the
// selected family. UI thread only.
class ParentListScreen : public QWidget {
    Q_OBJECT
public:
    ParentListScreen(std::function<void()> onRegister, std::function<void(const ParentModel &)> onEdit,
                     std::function<void(const QString &, const QString &, const QString &)> onNavigateToStudent,
                     QWidget *parent = nullptr);

    ParentListController *controller() const { return m_controller; }

private:
    void refresh();
    void fillTable();
    void select(const ParentModel &parent);
    void closePanels();
    void confirmDelete(const ParentModel &parent);
    // The result arrives through the future, so a caller has to wait or attach a continuation
    // before reading counts.
    QFuture<ImportResult> importRows(const QList<QMap<QString, QString>> &rows);
    void showPanels();

    std::function<void()> m_onRegister;
    std::function<void(const ParentModel &)> m_onEdit;
    std::function<void(const QString &, const QString &, const QString &)> m_onNavigateToStudent;

    ParentListController *m_controller = nullptr;
    QLineEdit *m_search = nullptr;
    DataListComponent *m_list = nullptr;
    QTableWidget *m_table = nullptr;
    QWidget *m_profilePanel = nullptr;
    QWidget *m_studentsPanel = nullptr;
    QVBoxLayout *m_profileBody = nullptr;
    QVBoxLayout *m_studentsBody = nullptr;
    MessageBar *m_messages = nullptr;

    // Empty means no family is selected. The model is held by value, so it does not depend on the
    // lifetime of any list it was copied from.
    std::optional<ParentModel> m_selected;
    QList<StudentModel> m_linked;
    bool m_loadingStudents = false;
};
