#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QColor>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

// The rows of a list for a table view, holding only what is in view: the
// page it is handed, or, for a list shown whole ("All"), its row count and
// the windows of rows the view asks for as they come into view, read by the
// page's reader (on the database worker) and dropped again, the least
// recently drawn first, past a few screens' worth. A view costs the window
// time for each row it is given (its header keeps an entry a row), so a
// long list reaches it a slice of rows an event-loop turn. A row not read
// yet reads "Loading..." until its window arrives. Column 0 holds the row's tick, unless the
// list has none: which rows are ticked the reads say (the ticks live with
// the rows, not here), and a click on a box is passed on as tickClicked.
// UI thread only.
class RowWindowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows in list order from some position, and which of them are ticked.
    struct Window {
        QList<QVariantMap> rows;
        QSet<QString> ticked;
    };
    using Reader = std::function<QFuture<Window>(int offset, int limit)>;
    // A column's value for a row other than its tick (column 0).
    using Cell = std::function<QVariant(const QVariantMap &row, int column, int role)>;

    // A cell's FontRole: bold, or the view's own font.
    static QVariant boldFont(bool bold);

    // True for a row read, false for one still on its way.
    static constexpr int RowReadRole = Qt::UserRole + 64;

    static constexpr int kWindowRows = 100;
    static constexpr int kHeldWindows = 12;
    // The most rows the view is given in one turn.
    static constexpr int kGrowRows = 50'000;

    RowWindowModel(const QStringList &headers, Cell cell, QObject *parent = nullptr);

    void setHeaderAlignment(int column, Qt::Alignment align);
    void setTickTint(const QColor &tint) { m_tint = tint; }
    // A list without ticks: column 0 is a cell like the others.
    void setTickColumn(bool ticks) { m_ticks = ticks; }

    // A page held whole.
    void showRows(const Window &page);
    // Every row of a list of `total`, `first` being its first rows.
    void showWindowed(int total, Reader reader, const Window &first);
    bool isWindowed() const { return bool(m_reader); }
    // Every row of the list; rowCount() reaches it within a few turns.
    int total() const { return m_total; }

    // The row, or null while its window has not been read.
    const QVariantMap *rowAt(int row) const;
    bool isTicked(int row) const;
    // The rows held now and the ids among them: a page is held whole.
    int heldRows() const;
    QStringList heldIds() const;
    bool allHeldTicked() const;
    // What the clerk just ticked, shown at once on the rows held; a read
    // still on its way is read again, so it cannot bring back the old ticks.
    void setTicked(const QStringList &ids, bool on);
    void setAllTicked(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void tickClicked(const QString &id, bool on);
    // A window's rows are on the table.
    void windowShown();

private:
    struct Held {
        QList<QVariantMap> rows;
        QSet<QString> ticked;
        quint64 lastUse = 0;
    };
    const Held *held(int row, int *offset) const;
    void want(int window) const;
    void dispatch();
    void arrived(int window, const Window &rows);
    void dropStaleReads();
    // Gives the view its next slice of rows on a later turn, while rows remain.
    void queueGrowth();
    void grow();

    QStringList m_headers;
    QHash<int, Qt::Alignment> m_align;
    Cell m_cell;
    QColor m_tint;
    bool m_ticks = true;
    Reader m_reader;
    int m_total = 0;
    int m_shown = 0; // the rows the view has been given
    bool m_growQueued = false;
    int m_windowRows = kWindowRows;
    quint64 m_generation = 0;
    mutable QHash<int, Held> m_held;
    mutable quint64 m_useClock = 0;
    mutable QList<int> m_wanted;
    mutable bool m_dispatchQueued = false;
    QSet<int> m_reading;
};
