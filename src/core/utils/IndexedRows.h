#pragma once

#include <algorithm>
#include <functional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include "core/utils/WhileAlive.h"

// The matching rows of a loaded list, as positions into it rather than copies
// of the records. Cheap to copy; reads only. Safe on any thread.
template<class T>
class RowView {
public:
    RowView() = default;
    RowView(QList<T> rows, QList<qsizetype> positions) : m_rows(std::move(rows)), m_positions(std::move(positions)) {}

    qsizetype size() const { return m_positions.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_positions.isEmpty(); }
    const T &at(qsizetype i) const { return m_rows.at(m_positions.at(i)); }
    const T &operator[](qsizetype i) const { return at(i); }
    const T &first() const { return at(0); }
    qsizetype positionOf(qsizetype i) const { return m_positions.at(i); }

    // Records from..from+count, copied (a page, or an export asked for).
    QList<T> mid(qsizetype from, qsizetype count = -1) const
    {
        QList<T> out;
        const qsizetype end = count < 0 ? size() : std::min(size(), from + count);
        for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i)
            out.append(at(i));
        return out;
    }
    QList<T> toList() const { return mid(0); }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = qsizetype;
        using pointer = const T *;
        using reference = const T &;
        const_iterator(const RowView *view, qsizetype i) : m_view(view), m_i(i) {}
        const T &operator*() const { return m_view->at(m_i); }
        const T *operator->() const { return &m_view->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }
        bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

    private:
        const RowView *m_view;
        qsizetype m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    QList<T> m_rows;
    QList<qsizetype> m_positions;
};

// The state every list page keeps: the rows of the last load, the positions
// that pass the page's filter, and the page shown. A filter run walks
// positions and never copies a record; a page turn touches only the page.
// Not thread-safe: owned by one controller on the UI thread; matching() is
// the part that runs elsewhere.
template<class T>
class IndexedRows {
public:
    explicit IndexedRows(int rowsPerPage = 15) : m_rowsPerPage(rowsPerPage) {}

    // A replaced load goes back to the database worker that read it (see
    // DatabaseHelper::release), which must outlive this. Without one, a long
    // list goes to a pool thread.
    template<class Database>
    void releaseTo(Database &db)
    {
        m_release = [&db](QList<T> &&rows) { static_cast<void>(db.release(std::move(rows))); };
    }

    // A new load: every row matches until filter() says otherwise. Fills a
    // position per row: for the small lists; a long one comes with its
    // positions worked out off this thread (below).
    void setRows(QList<T> rows)
    {
        QList<qsizetype> all(rows.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            all[i] = i;
        setRows(std::move(rows), std::move(all));
    }
    // A new load with the positions that pass its filter, computed by
    // matching() wherever the rows were read.
    void setRows(QList<T> rows, QList<qsizetype> positions)
    {
        // A long list of records takes tens of milliseconds to free: the
        // previous load is let go elsewhere, not on the caller's thread.
        QList<T> previous = std::exchange(m_rows, std::move(rows));
        if (m_release)
            m_release(std::move(previous));
        else if (previous.size() > 5000)
            static_cast<void>(QtConcurrent::run([previous = std::move(previous)] {}));
        ++m_runs; // a filter run still going is over the rows replaced here
        setPositions(std::move(positions));
    }
    // The result of a filter run over rows() made elsewhere.
    void setPositions(QList<qsizetype> positions)
    {
        m_positions = std::move(positions);
        ++m_generation;
        clampPage();
    }

    // A filter run on a pool thread: compute(rows, among) gives the kept
    // positions, among being the positions shown (for a narrowing run) or
    // null. Its answer is taken on context's thread, back on the first page,
    // and then taken() runs; an answer is dropped when a later run was asked
    // for or a new load came meanwhile, so a late run never shows last.
    template<class Compute, class Taken>
    QFuture<void> filterElsewhere(QObject *context, bool narrowing, Compute compute, Taken taken)
    {
        const quint64 run = ++m_runs;
        return onUi(QtConcurrent::run([rows = m_rows, among = m_positions, narrowing, compute] {
                   return compute(rows, narrowing ? &among : nullptr);
               }))
            .then(whileAlive(context, [this, run, taken](const QList<qsizetype> &positions) {
                if (run != m_runs)
                    return;
                setPositions(positions);
                setPage(0);
                taken();
            }));
    }
    const QList<T> &rows() const { return m_rows; }
    const QList<qsizetype> &positions() const { return m_positions; }
    // Hands the rows over and keeps none, so that the taker (a worker job)
    // holds the only reference and can change them without copying the
    // list. A filter run still going is over rows no longer here.
    QList<T> takeRows()
    {
        ++m_runs;
        setPositions({});
        return std::exchange(m_rows, QList<T>());
    }

    // The positions p, in order, whose rows.at(p) passes keep. Reads only, so
    // it runs on any thread over a list shared with the owner (a worker job,
    // a pool thread).
    template<class Keep>
    static QList<qsizetype> matching(const QList<T> &rows, Keep keep)
    {
        return keptPositions(rows.size(), nullptr, [&](qsizetype p) { return keep(rows.at(p)); });
    }
    // The same among earlier positions only: for a filter that can only have
    // become stricter than the one that gave them (one more letter typed).
    template<class Keep>
    static QList<qsizetype> matching(const QList<T> &rows, const QList<qsizetype> &among, Keep keep)
    {
        return keptPositions(rows.size(), &among, [&](qsizetype p) { return keep(rows.at(p)); });
    }

    // Keeps the rows at the positions p for which keep(p) holds (rows().at(p)
    // is the record). With narrowing, only the rows that matched before are
    // tested: for a filter that can only have become stricter (one more
    // letter typed in the search).
    template<class Keep>
    void filter(Keep keep, bool narrowing = false)
    {
        setPositions(keptPositions(m_rows.size(), narrowing ? &m_positions : nullptr, keep));
    }

    RowView<T> matches() const { return RowView<T>(m_rows, m_positions); }
    qsizetype matchCount() const { return m_positions.size(); }
    // Bumped by every load and filter run: views redo derived rows only then.
    quint64 generation() const { return m_generation; }

    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows)
    {
        m_rowsPerPage = std::max(1, rows);
        m_page = 0;
    }
    int page() const { return m_page; }
    // Clamped to the pages there are; page 0 when there are no rows.
    void setPage(int page)
    {
        m_page = page;
        clampPage();
    }
    // Whole pages needed for the matches; 0 when nothing matches.
    int pageCount() const { return int((m_positions.size() + m_rowsPerPage - 1) / m_rowsPerPage); }
    bool hasNext() const { return qsizetype(m_page + 1) * m_rowsPerPage < m_positions.size(); }
    bool hasPrevious() const { return m_page > 0; }
    // 1-based first and last row of the page shown; 0 and 0 when empty.
    int firstRow() const { return m_positions.isEmpty() ? 0 : m_page * m_rowsPerPage + 1; }
    int lastRow() const
    {
        return int(std::min<qsizetype>(qsizetype(m_page + 1) * m_rowsPerPage, m_positions.size()));
    }
    QList<T> pageRows() const { return matches().mid(qsizetype(m_page) * m_rowsPerPage, m_rowsPerPage); }

    // The distinct non-empty values of a field, sorted: the options of a
    // filter box, built once per load (on the worker, with the rows).
    template<class Value>
    static QStringList distinct(const QList<T> &rows, Value value)
    {
        QSet<QString> seen;
        for (const T &row : rows) {
            const QString v = value(row);
            if (!v.isEmpty())
                seen.insert(v);
        }
        QStringList out(seen.cbegin(), seen.cend());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    // The positions p below count (or among those given) for which keepAt(p) holds.
    template<class KeepAt>
    static QList<qsizetype> keptPositions(qsizetype count, const QList<qsizetype> *among, KeepAt keepAt)
    {
        QList<qsizetype> kept;
        if (among) {
            for (qsizetype p : *among) {
                if (keepAt(p))
                    kept.append(p);
            }
        } else {
            for (qsizetype p = 0; p < count; ++p) {
                if (keepAt(p))
                    kept.append(p);
            }
        }
        return kept;
    }

    void clampPage() { m_page = std::clamp(m_page, 0, std::max(0, pageCount() - 1)); }

    QList<T> m_rows;
    QList<qsizetype> m_positions;
    std::function<void(QList<T> &&)> m_release;
    quint64 m_runs = 0;
    int m_rowsPerPage;
    int m_page = 0;
    quint64 m_generation = 0;
};
