#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "features/academic/models/TabulationRow.h"

// The rows of one page of the tabulation sheet, with the sheet's colours and
// the zoom applied to its type. UI thread only.
class TabulationTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The result column's badge colours, for the delegate that paints it.
    static constexpr int BadgeBackgroundRole = Qt::UserRole + 1;

    explicit TabulationTableModel(QObject *parent = nullptr);

    void setPage(const QList<TabulationSubject> &subjects, const QList<TabulationRow> &rows);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

    // Column widths at zoom 1, in column order.
    QList<int> baseWidths() const;
    int resultColumn() const { return 5 + int(m_subjects.size()) + 3; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString text(const TabulationRow &row, int column) const;
    QVariant foreground(const TabulationRow &row, int column) const;
    QFont font(bool bold) const;

    QList<TabulationSubject> m_subjects;
    QList<TabulationRow> m_rows;
    double m_zoom = 1.0;
};
