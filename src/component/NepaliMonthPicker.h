#pragma once

#include <optional>

#include <QAbstractButton>
#include <QDialog>

#include "core/utils/NepaliDateTime.h"

class QLabel;
class QToolButton;

// One month of the month dialog's grid, named "month_<n>".
class MonthTile : public QAbstractButton {
    Q_OBJECT
public:
    MonthTile(int month, QWidget *parent);
    int month() const { return m_month; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_month;
};

// Modal dialog for one month up to the current one; the result is the first
// day of the month. Today is fixed when the dialog opens. UI thread only.
class NepaliMonthPicker : public QDialog {
    Q_OBJECT
public:
    // Only the year of `current` is used.
    explicit NepaliMonthPicker(const NepaliDateTime &current, QWidget *parent = nullptr);

    static std::optional<NepaliDateTime> pick(QWidget *parent, const NepaliDateTime &current);

    std::optional<NepaliDateTime> selectedMonth() const { return m_selected; }
    int shownYear() const { return m_tempYear; }

private:
    void refresh();
    void stepYear(int delta);
    bool isSelectable(int month) const;

    NepaliDateTime m_today;
    int m_tempYear;
    std::optional<NepaliDateTime> m_selected;

    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QLabel *m_yearLabel = nullptr;
    QList<MonthTile *> m_tiles;
};
