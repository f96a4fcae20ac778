#pragma once

#include <functional>
#include <optional>

#include <QWidget>

class DatabaseHelper;
class ExamRoutineView;
class ExamScheduleController;
class MessageBar;
class QComboBox;
class QLabel;
class QProgressDialog;
class QStackedWidget;

// The routine designer ("Schedule Designer"): the session and exam menus,
// then the routine grid of the chosen exam, the saved routines of the chosen
// session, or the empty state. UI thread only.
class ExamScheduleCreateScreen : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &pageId)>;

    ExamScheduleCreateScreen(DatabaseHelper &db, Navigate navigate, std::optional<QString> examId = std::nullopt,
                             QWidget *parent = nullptr);

    ExamScheduleController &controller() { return *m_controller; }

private:
    void redraw();
    void redrawMenus();
    void onSaveStarted();
    void onSaveFinished(bool ok, const QString &message);

    DatabaseHelper &m_db;
    Navigate m_navigate;
    ExamScheduleController *m_controller = nullptr;
    QLabel *m_subtitle = nullptr;
    QComboBox *m_sessionCombo = nullptr;
    QComboBox *m_examCombo = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_dashboard = nullptr;
    QString m_dashboardSession;
    ExamRoutineView *m_view = nullptr;
    MessageBar *m_messages = nullptr;
    QProgressDialog *m_progress = nullptr;
};
