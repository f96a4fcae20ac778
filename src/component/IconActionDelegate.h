#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

#include "core/theme/IconFont.h"

// Icon buttons drawn in a table cell, side by side and centred: a click on
// one says which, for that row. Painted rather than made as widgets, so a
// list of any length costs only the rows in view. Made with its view as
// parent, they answer the keyboard too: Return or Enter on a row opens its
// first action, and on the actions cell (ringed while the view has the
// focus) Left and Right choose among them and Return or Space opens the one
// chosen. UI thread only.
class IconActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Action {
        IconFont::Icon icon;
        QColor color;
        QString tooltip;
    };
    explicit IconActionDelegate(const QList<Action> &actions, QObject *parent = nullptr);

    // Where action `action` of `count` sits in a cell (for clicks and tests).
    static QRect iconRect(const QRect &cell, int action, int count);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    // After the click is done with, so a dialog it opens is not opened
    // inside the view's own handler.
    void triggered(int action, const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trigger(int action, const QModelIndex &index);
    int actionAt(const QRect &cell, const QPoint &at) const;
    QList<Action> m_actions;
    int m_chosen = 0; // on the actions cell, by the keyboard
};
