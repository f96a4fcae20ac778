#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "features/academic/models/MarksSheet.h"

class MarksEntryController;

// The marks grid's table over the controller's sheet: the student columns,
// Status, one column per shown subject and Total, with only the rows whose
// name holds the search text. Edits go to the controller, so a filtered
// row always edits the student it shows. UI thread only.
class MarksSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Roll, Name, Class, Section, Batch, Status, FirstSubject };
    enum class Kind { Plain, Status, Marks, Grade, Total };
    enum Role { SubjectIdRole = Qt::UserRole + 1, SheetRowRole };

    explicit MarksSheetModel(MarksEntryController *controller, QObject *parent = nullptr);

    void setSearchText(const QString &text);
    QString searchText() const { return m_search; }

    Kind kind(int column) const;
    // The shown subject of a subject column (null elsewhere).
    QString subjectId(int column) const;
    // The column of a shown subject, or -1.
    int columnOf(const QString &subjectId) const;
    int sheetRow(int viewRow) const;
    int totalColumn() const { return FirstSubject + int(m_shown.size()); }
    const QList<SheetSubject> &shownSubjects() const { return m_shown; }
    const QList<SheetSubject> &allSubjects() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void reset();
    void controllerChanged();
    void rowChanged(int sheetRow);
    void filter();
    bool cellsEditable(const MarksSheetRow &row) const;

    MarksEntryController *m_controller;
    QList<SheetSubject> m_shown;
    QList<int> m_visible;   // view row → sheet row
    QList<int> m_viewRowOf; // sheet row → view row, -1 when filtered out
    QString m_search;
    bool m_locked = false;
    bool m_loading = false;
};
