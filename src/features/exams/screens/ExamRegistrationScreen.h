#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QVariantMap>
#include <QWidget>

class DatabaseHelper;
class ExamRegistrationController;
class MarksConfigView;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The exam wizard: step 1 the category, name and Bikram Sambat dates, step 2
// the full and pass marks of every class and subject. Creates the exam or,
// given one, edits it keeping its stored marks. UI thread only.
class ExamRegistrationScreen : public QWidget {
    Q_OBJECT
public:
    ExamRegistrationScreen(DatabaseHelper &db, std::optional<QVariantMap> exam, std::function<void()> onSaved,
                           std::function<void()> onBack, QWidget *parent = nullptr);

    int step() const { return m_step; }
    // What the duration tile sets after the picker; tests set it directly.
    void setDateRange(const QDateTime &start, const QDateTime &end);
    MarksConfigView *marksView() const { return m_marks; }

private:
    void refresh();
    void refreshTypes();
    void pickDates();
    void addCategory();
    void pressStepButton();
    void goToStep2();
    void backArrow();
    void save();

    DatabaseHelper &m_db;
    ExamRegistrationController *m_controller = nullptr;
    std::function<void()> m_onSaved;
    std::function<void()> m_onBack;
    int m_step = 1;
    bool m_saving = false;
    bool m_loadingSubjects = true;
    QString m_typeId;
    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    QList<QVariantMap> m_rows;

    QLabel *m_title = nullptr;
    QLabel *m_stepTwoDot = nullptr;
    QStackedWidget *m_steps = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_dates = nullptr;
    QLineEdit *m_globalFull = nullptr;
    QLineEdit *m_globalPass = nullptr;
    QVBoxLayout *m_stepTwoLayout = nullptr;
    MarksConfigView *m_marks = nullptr;
    QWidget *m_noSubjects = nullptr;
    QPushButton *m_stepButton = nullptr;
    MessageBar *m_messages = nullptr;
};
