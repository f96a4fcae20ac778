#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

// Pieces shared by the attendance pages. UI thread only.

// Rows of texts plus one status per row; the status column is drawn by a
// delegate. Holding only the rows of one page keeps the table cheap.
class AttendanceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int StatusRole = Qt::UserRole + 1;
    static constexpr int IdRole = Qt::UserRole + 2;
    struct Row {
        QString id;
        QStringList cells;
        QString status;
    };

    explicit AttendanceTableModel(QStringList headers, QObject *parent = nullptr);
    void setRows(QList<Row> rows);
    // The row of that person, if shown; a tap repaints one cell.
    void setStatusOf(const QString &id, const QString &status);
    // Column of the person's name, drawn with a round initial beside it.
    void setNameColumn(int column) { m_nameColumn = column; }
    int nameColumn() const { return m_nameColumn; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    QList<Row> m_rows;
    QHash<QString, int> m_rowOf;
    int m_nameColumn = -1;
};

// The status badge of the list pages: the text in its colour on a 10 % tint.
class StatusBadgeDelegate : public QStyledItemDelegate {
public:
    StatusBadgeDelegate(bool withLate, QObject *parent) : QStyledItemDelegate(parent), m_withLate(withLate) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_withLate;
};

// A person's initial in a small tinted circle beside the name.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The four status buttons of a marking row; the one whose value equals the
// row's status is drawn selected. A click reports the row and the value.
// Made with its view as parent, the view takes the focus and the keyboard
// marks too: Up and Down go from row to row, Left and Right choose a button
// (ringed) and Space or Return presses it.
class StatusButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Button {
        QString label;
        QString value;
        QColor color;
    };
    StatusButtonsDelegate(QList<Button> buttons, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Where button i sits inside a cell (tests click there).
    QRect buttonRect(const QRect &cell, int i) const;

signals:
    void statusClicked(int row, const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Button> m_buttons;
    int m_chosen = 0; // by the keyboard
};

namespace AttendanceWidgets {

// Height of the filter fields and strip buttons, so that they line up.
constexpr int kFieldHeight = 38;

QString pageStyle();
// A table set up the way every attendance table looks.
QTableView *table(const QString &objectName, QAbstractItemModel *model, QWidget *parent);
// The field showing a day as "dd MMMM, yyyy"; a click opens the picker from
// 2080-01-01 to today and hands a picked day to onPicked.
QPushButton *dateField(const QString &objectName, QWidget *parent, std::function<NepaliDateTime()> current,
                       std::function<void(const NepaliDateTime &)> onPicked);
QString dayText(const NepaliDateTime &day);
// Sets the text and a minimum width that never cuts it off.
void fitText(QPushButton *button, const QString &text);
// A labelled combo on the filter cards.
QWidget *labelled(const QString &label, QWidget *field);
// A centred busy indicator.
QWidget *spinner(QWidget *parent);
// The status chips of the list pages, named chip_<key>; each click toggles
// its key.
QList<QToolButton *> chips(bool withLate, std::function<void(const QString &)> onChip, QWidget *parent);

// The marking table's rows-per-page choice and page arrows.
class Footer : public QWidget {
    Q_OBJECT
public:
    Footer(const QString &rowsLabel, QWidget *parent);
    void update(int rowsPerPage, int pageIndex, int pageCount);

signals:
    void rowsPerPageChosen(int rows);
    void pageChosen(int index);

private:
    QComboBox *m_rows = nullptr;
    QLabel *m_page = nullptr;
    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    int m_pageIndex = 0;
};

} // namespace AttendanceWidgets
