#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class MarksSheetModel;

// The marks grid: fixed 38-high rows that are only drawn as they scroll into
// view, a text field per marks cell and a letter or Present/Absent choice
// elsewhere. In a marks field Tab, Shift+Tab and the arrows move between
// marks fields without wrapping, Enter goes down, and Ctrl+V replaces the
// whole value with the clipboard's text. UI thread only.
class MarksGridView : public QTableView {
    Q_OBJECT
public:
    explicit MarksGridView(MarksSheetModel *model, QWidget *parent = nullptr);

    // 50 to 200: fonts, rows and columns scale together.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }

    // Moves the edit from a marks cell by rows and subjects (of the whole
    // subject list); false, with the focus left where it is, when there is
    // no marks field there.
    bool moveFrom(const QModelIndex &from, int rows, int subjects);
    // The clipboard's text, trimmed, as the cell's whole value.
    void pasteInto(const QModelIndex &index, QWidget *editor);

private:
    // Column widths at the current zoom.
    void applySizes();

    MarksSheetModel *m_model;
    int m_zoom = 100;
};

// Editors of the marks grid. UI thread only.
class MarksCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MarksCellDelegate(MarksGridView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MarksGridView *m_view;
};
