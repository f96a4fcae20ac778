#pragma once

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

#include "features/academic/controllers/PromotionController.h"

class DatabaseHelper;
class FilterFold;
class MessageBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The "PROMOTION" tab: pick a class (and exam), load its students with the
// proposed moves, adjust them row by row and write the round. UI thread only.
class StudentPromotionScreen : public QWidget {
    Q_OBJECT
public:
    explicit StudentPromotionScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    PromotionController *controller() const { return m_controller; }
    // Whether rows in view still wait for their editors and badges.
    bool isPlacingRows() const { return !m_toPlace.isEmpty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void fillChoices();
    void rebuildTable();
    // The editors and badges of the rows in view (and two past them); a
    // class's other rows get theirs when scrolled to, so a load of hundreds
    // of students builds a screenful of widgets, not hundreds of rows of
    // them. A screenful is built a few rows per turn of the event loop:
    // a row's editors cost milliseconds each, and the page keeps answering.
    void placeRowWidgets();
    void queueRowsInView();
    void placeQueuedRows();
    void placeRowWidgets(int row);
    void refreshSelection();
    // A row's tick box as the controller's selection has it.
    void showSelection(QCheckBox *box, const PromotionRow &row) const;
    void confirm();
    QWidget *resultCell(const PromotionRow &row);

    PromotionController *m_controller = nullptr;
    QLabel *m_title = nullptr;
    QComboBox *m_basis = nullptr;
    QComboBox *m_sourceGrade = nullptr;
    QComboBox *m_currentBatch = nullptr;
    QComboBox *m_exam = nullptr;
    QWidget *m_examField = nullptr;
    FilterFold *m_fold = nullptr;
    bool m_showedRows = false;
    QWidget *m_globalBatchBox = nullptr;
    QLineEdit *m_globalBatch = nullptr;
    QStackedWidget *m_body = nullptr;
    QTableWidget *m_table = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_confirm = nullptr;
    QProgressBar *m_confirmBusy = nullptr;
    MessageBar *m_messages = nullptr;
    PromotionController::Mode m_tableMode = PromotionController::Mode::Exam;
    QString m_shownTargetBatch;
    QHash<QString, QCheckBox *> m_boxes; // row id → its tick box, once placed
    QList<bool> m_placed;                // row → its widgets are in the table
    QList<int> m_toPlace;                // rows in view still without them
    QTimer m_placeLater;
};
