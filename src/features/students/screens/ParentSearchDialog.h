#pragma once

#include <functional>

#include <QDialog>

#include "features/parents/models/ParentModel.h"

class DatabaseHelper;
class QLineEdit;
class QListWidget;

// "Search Guardian": lists live families whose father's name or phone holds
// the typed text; choosing one hands it back and closes. UI thread only.
class ParentSearchDialog : public QDialog {
    Q_OBJECT
public:
    ParentSearchDialog(DatabaseHelper &db, std::function<void(const ParentModel &)> onSelected,
                       QWidget *parent = nullptr);

    static ParentSearchDialog *present(QWidget *parent, DatabaseHelper &db,
                                    std::function<void(const ParentModel &)> onSelected);

    // Completes when the search for the current text has been shown.
    void search(const QString &text);
    int resultCount() const { return static_cast<int>(m_results.size()); }

private:
    void showResults();

    DatabaseHelper &m_db;
    std::function<void(const ParentModel &)> m_onSelected;
    QLineEdit *m_query = nullptr;
    QListWidget *m_list = nullptr;
    QList<ParentModel> m_results;
    int m_generation = 0;
};
