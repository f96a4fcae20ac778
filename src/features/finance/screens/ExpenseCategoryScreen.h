#pragma once

#include <optional>

#include <QVariantMap>
#include <QWidget>

class DatabaseHelper;
class DataListComponent;
class ExpenseCategoryController;
class MessageBar;
class QComboBox;

// The "Category Setup" tab: the school's expense categories with search, a
// type filter, paging, the add and edit dialog and the delete question.
// Protected categories cannot be edited or deleted here. UI thread only.
class ExpenseCategoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseCategoryScreen(QWidget *parent = nullptr);
    explicit ExpenseCategoryScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    ExpenseCategoryController *controller() const { return m_controller; }

private:
    void redraw();
    void showCategoryDialog(const std::optional<QVariantMap> &row);
    void confirmDelete(const QString &id, const QString &name);

    ExpenseCategoryController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    QComboBox *m_type = nullptr;
    MessageBar *m_bar = nullptr;
    QString m_search;
    int m_rowsPerPage = 15;
    int m_page = 0;
    QList<QVariantMap> m_filtered;
};
