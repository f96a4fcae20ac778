/*
 * Declares a screen that keeps its search filters, result list and student form as pointers to
 * child widgets, and reaches the database through a reference fixed at construction.
 */
#pragma once

#include <QWidget>

class DatabaseHelper;
class MessageBar;
class PenaltyController;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

// "Fine & Penalty Terminal": find a student, type a reason and an amount,
// and issue an unpaid bill under "Fine/Penalty". UI thread only.
class PenaltyScreen : public QWidget {
    Q_OBJECT
public:
    explicit PenaltyScreen(QWidget *parent = nullptr);
    explicit PenaltyScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    PenaltyController *controller() const { return m_controller; }

protected:
    // Sees events of objects that have this screen installed as their event filter, before they
    // do: returning true stops the event there, false lets it through.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFilters();
    void runSearch();
    void showResults();
    void placeResults();
    void showSelected();
    void clearAll();
    void refreshClearButton();

    // A reference can't be rebound or left empty, so each constructor has to bind it, and the
    // database must outlive the screen.
    DatabaseHelper &m_db;
    PenaltyController *m_controller = nullptr;
    MessageBar *m_messages = nullptr;
    QWidget *m_filterBar = nullptr;
    QComboBox *m_class = nullptr;
    QComboBox *m_section = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QListWidget *m_results = nullptr;
    bool m_showResults = false;
    QStackedWidget *m_body = nullptr;
    QLabel *m_studentName = nullptr;
    QLabel *m_studentLine = nullptr;
    QLineEdit *m_reason = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_generate = nullptr;
};
