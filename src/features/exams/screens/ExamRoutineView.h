#pragma once

#include <QWidget>

class ExamScheduleController;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The designer's working area: subjects to drag on the left, the toolbar,
// and the grid of classes by exam days whose cells take the drops. Shows the
// controller's state and calls its edits; its own state is the zoom.
// UI thread only.
class ExamRoutineView : public QWidget {
    Q_OBJECT
public:
    explicit ExamRoutineView(ExamScheduleController &controller, QWidget *parent = nullptr);

    static constexpr const char *kSlotMime = "application/x-kolvane-exam-slot";

    qreal zoom() const { return m_zoom; }
    void zoomBy(qreal step);
    // The time picker of a session chip; a test answers it in advance.
    static void setNextPickedTime(const QTime &time);

signals:
    void saveRequested();

private:
    void rebuild();
    void rebuildSidebar();
    void rebuildToolbar();
    void rebuildGrid();
    void pickTime(int index);

    ExamScheduleController &m_controller;
    qreal m_zoom = 1.0;
    QVBoxLayout *m_included = nullptr;
    QVBoxLayout *m_excluded = nullptr;
    QLabel *m_includedLabel = nullptr;
    QLabel *m_excludedLabel = nullptr;
    QWidget *m_excludedBox = nullptr;
    QComboBox *m_filter = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QLineEdit *m_full = nullptr;
    QLineEdit *m_pass = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    QWidget *m_save = nullptr;
    QWidget *m_autoFill = nullptr;
    QLabel *m_busy = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QWidget *m_zoomBox = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
