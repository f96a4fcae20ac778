/*
 * Feeds a table view either from a whole list held as one window or from a long one read window by
 * window. A look-up goes through held; a miss goes to want and a queued dispatch, and the answer
 * comes back through arrived, which stores it, drops the windows used longest ago and tells the
 * view. The row count grows separately, in slices on a timer. m_generation is raised by each reset
 * and tick change, and marks the answers to earlier reads as void.
 */
#include "component/RowWindowModel.h"

#include <algorithm>

#include <QFont>
#include <QTimer>

#include "core/theme/AppTheme.h"
#include "core/utils/Await.h"

namespace {
// Reads on their way at once: a screen needs one or two windows, and a read
// asked for while the clerk drags the bar past it is not worth making.
constexpr int kReadsAtOnce = 2;
// Windows kept waiting for a read; one dropped from the queue is asked for again when its rows are
// next looked up.
constexpr qsizetype kWantedKept = 4;
} // namespace

RowWindowModel::RowWindowModel(const QStringList &headers, Cell cell, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers), m_cell(std::move(cell))
{
}

QVariant RowWindowModel::boldFont(bool bold)
{
    // An empty variant leaves the choice of font to the view.
    if (!bold)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}

void RowWindowModel::setHeaderAlignment(int column, Qt::Alignment align) { m_align.insert(column, align); }

void RowWindowModel::showRows(const Window &page)
{
    beginResetModel();
    ++m_generation;
    // Without a reader want does nothing, so this list never starts a read.
    m_reader = {};
    m_held.clear();
    m_wanted.clear();
    m_reading.clear();
    m_total = int(page.rows.size());
    m_shown = m_total;
    // The whole list is window 0; the lower bound keeps the divisor above zero for an empty list.
    m_windowRows = std::max(1, m_total);
    m_held.insert(0, Held{page.rows, page.ticked, 0});
    endResetModel();
}

void RowWindowModel::showWindowed(int total, Reader reader, const Window &first)
{
    beginResetModel();
    ++m_generation;
    m_reader = std::move(reader);
    m_held.clear();
    m_wanted.clear();
    m_reading.clear();
    m_total = std::max(0, total);
    m_shown = std::min(m_total, kGrowRows);
    m_windowRows = kWindowRows;
    // Cut to one window, since rows are found by window number and offset. An empty first page is
    // not stored, so window 0 is read when a view asks for it.
    if (!first.rows.isEmpty())
        m_held.insert(0, Held{first.rows.mid(0, kWindowRows), first.ticked, 0});
    endResetModel();
    queueGrowth();
}

void RowWindowModel::queueGrowth()
{
    // A slice still queued from an earlier list serves the new one, as grow reads the totals when
    // it runs.
    if (m_shown >= m_total || m_growQueued)
        return;
    m_growQueued = true;
    // A timer, not a posted call: the window paints and serves its events
    // between two slices.
    QTimer::singleShot(0, this, &RowWindowModel::grow);
}

void RowWindowModel::grow()
{
    m_growQueued = false;
    if (m_shown >= m_total)
        return;
    const int next = std::min(m_total, m_shown + kGrowRows);
    // The last row is inclusive, hence next - 1. With slices of 1000 and a total of 2500, the
    // count goes 1000, 2000, 2500.
    beginInsertRows({}, m_shown, next - 1);
    m_shown = next;
    endInsertRows();
    queueGrowth();
}

// Finds the window that holds a row and the row's place in it; a miss returns nullptr and also
// asks for the window. The pointer leads into m_held, so it must not be kept past a reset or an
// arrival.
const RowWindowModel::Held *RowWindowModel::held(int row, int *offset) const
{
    if (row < 0 || row >= m_shown)
        return nullptr;
    // With windows of 100 rows, row 250 is in window 2 at offset 50.
    const int window = row / m_windowRows;
    auto it = m_held.find(window);
    if (it == m_held.end()) {
        want(window);
        return nullptr;
    }
    // Each look-up counts as a use, which keeps the windows in view from being dropped in arrived.
    it->lastUse = ++m_useClock;
    *offset = row - window * m_windowRows;
    // Rows gone since the count leave the window short: nothing to draw.
    return *offset < it->rows.size() ? &*it : nullptr;
}

const QVariantMap *RowWindowModel::rowAt(int row) const
{
    int offset = 0;
    const Held *h = held(row, &offset);
    return h ? &h->rows.at(offset) : nullptr;
}

bool RowWindowModel::isTicked(int row) const
{
    int offset = 0;
    const Held *h = held(row, &offset);
    return h && h->ticked.contains(h->rows.at(offset).value(QStringLiteral("id")).toString());
}

int RowWindowModel::heldRows() const
{
    int n = 0;
    for (const Held &h : std::as_const(m_held))
        n += int(h.rows.size());
    return n;
}

QStringList RowWindowModel::heldIds() const
{
    QStringList ids;
    for (const Held &h : std::as_const(m_held))
        for (const QVariantMap &row : h.rows)
            ids << row.value(QStringLiteral("id")).toString();
    return ids;
}

bool RowWindowModel::allHeldTicked() const
{
    // Stays false when no rows are held, so an empty list does not count as all ticked.
    bool any = false;
    for (const Held &h : std::as_const(m_held)) {
        for (const QVariantMap &row : h.rows) {
            if (!h.ticked.contains(row.value(QStringLiteral("id")).toString()))
                return false;
            any = true;
        }
    }
    return any;
}

void RowWindowModel::setTicked(const QStringList &ids, bool on)
{
    for (Held &h : m_held) {
        // The ids go into every held window, whether or not it has the row; ticks are looked up by
        // a row's own id, so the extra ones show nowhere.
        for (const QString &id : ids) {
            if (on)
                h.ticked.insert(id);
            else
                h.ticked.remove(id);
        }
    }
    dropStaleReads();
}

void RowWindowModel::setAllTicked(bool on)
{
    for (Held &h : m_held) {
        h.ticked.clear();
        if (on)
            for (const QVariantMap &row : std::as_const(h.rows))
                h.ticked.insert(row.value(QStringLiteral("id")).toString());
    }
    dropStaleReads();
}

void RowWindowModel::dropStaleReads()
{
    // Reads on their way carry the ticks from before the change. Raising the generation voids
    // their answers, and clearing m_reading lets the same windows be asked for again.
    ++m_generation;
    m_reading.clear();
    if (m_shown > 0)
        emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1), {Qt::CheckStateRole, Qt::BackgroundRole});
}

void RowWindowModel::want(int window) const
{
    if (!m_reader || m_reading.contains(window))
        return;
    // A repeated ask moves the window to the newest end, which dispatch serves first.
    m_wanted.removeAll(window);
    m_wanted.append(window);
    // What was asked for longest ago has scrolled by.
    while (m_wanted.size() > kWantedKept)
        m_wanted.removeFirst();
    // The many look-ups of one paint share a single dispatch.
    if (m_dispatchQueued)
        return;
    m_dispatchQueued = true;
    auto *self = const_cast<RowWindowModel *>(this);
    // Queued because want runs inside const look-ups such as data: the read starts after the
    // view's call has returned.
    QMetaObject::invokeMethod(self, [self] { self->dispatch(); }, Qt::QueuedConnection);
}

void RowWindowModel::dispatch()
{
    m_dispatchQueued = false;
    while (!m_wanted.isEmpty() && m_reading.size() < kReadsAtOnce) {
        // The newest ask first: it is the one in view.
        const int window = m_wanted.takeLast();
        // The window may have arrived, or its read begun, since it was asked for.
        if (m_held.contains(window) || m_reading.contains(window))
            continue;
        m_reading.insert(window);
        const quint64 generation = m_generation;
        await(
            m_reader(window * m_windowRows, m_windowRows),
            [this, window, generation](const Window &rows) {
                // The list or its ticks changed after this read began. m_reading was cleared then,
                // so there is no entry to take out.
                if (generation != m_generation)
                    return;
                arrived(window, rows);
            },
            [this, window, generation](const std::exception_ptr &error) {
                qWarning().noquote() << QStringLiteral("List rows failed: ") + errorText(error);
                if (generation != m_generation)
                    return;
                // An empty window: the rows draw empty rather than ask again forever.
                arrived(window, {});
            },
            this);
    }
}

void RowWindowModel::arrived(int window, const Window &rows)
{
    m_reading.remove(window);
    // The newest clock value keeps this window from being the one dropped just below.
    m_held.insert(window, Held{rows.rows, rows.ticked, ++m_useClock});
    while (m_held.size() > kHeldWindows) {
        auto oldest = std::min_element(m_held.begin(), m_held.end(),
                                       [](const Held &a, const Held &b) { return a.lastUse < b.lastUse; });
        m_held.erase(oldest);
    }
    const int first = window * m_windowRows;
    // Clipped to the rows the view knows of: with windows of 100 and 230 rows shown, window 2
    // covers rows 200 to 229.
    const int last = std::min(m_shown, first + m_windowRows) - 1;
    if (last >= first)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    emit windowShown();
    // This read has left m_reading, so a waiting window can take its place.
    if (!m_wanted.isEmpty())
        dispatch();
}

int RowWindowModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

int RowWindowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant RowWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_align.value(section, Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QVariant RowWindowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    int offset = 0;
    const Held *h = held(index.row(), &offset);
    if (!h) {
        if (role == RowReadRole)
            return false;
        // A row whose window is on its way says so: blank rows would read as
        // the end of the list. Rows gone since the count stay blank.
        const bool reading = index.row() < m_shown && !m_held.contains(index.row() / m_windowRows);
        // The text goes in the first column that holds data, which is column 1 when column 0 holds
        // the ticks.
        if (reading && index.column() == (m_ticks ? 1 : 0)) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("Loading...");
            if (role == Qt::ForegroundRole)
                return AppTheme::mutedText();
        }
        return {};
    }
    if (role == RowReadRole)
        return true;
    const QVariantMap &row = h->rows.at(offset);
    const bool ticked = h->ticked.contains(row.value(QStringLiteral("id")).toString());
    // Tested before the tick column and the cell function, so the tint covers the whole row and
    // wins over a cell's own background.
    if (role == Qt::BackgroundRole && ticked && m_tint.isValid())
        return m_tint;
    if (m_ticks && index.column() == 0)
        return role == Qt::CheckStateRole ? QVariant(ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    return m_cell(row, index.column(), role);
}

Qt::ItemFlags RowWindowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_ticks && index.column() == 0 ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled;
}

// Reports the click through tickClicked and leaves the held ticks as they are; the box changes
// once setTicked or setAllTicked is called. A row not yet read has no id to report, so its click
// is refused.
bool RowWindowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_ticks || role != Qt::CheckStateRole || index.column() != 0)
        return false;
    const QVariantMap *row = rowAt(index.row());
    if (!row)
        return false;
    emit tickClicked(row->value(QStringLiteral("id")).toString(), value.toInt() == Qt::Checked);
    return true;
}
