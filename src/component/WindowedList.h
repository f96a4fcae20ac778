#pragma once

#include <functional>

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include "component/RowWindowModel.h"
#include "core/utils/ListPage.h"

class DatabaseHelper;
class SqlConnection;

// A list read a page at a time, or under "All" a window at a time as its
// rows come into view, onto a RowWindowModel; with its ticks, kept on the
// connection (core/database/TickedRows.h) under this list's key, shown at
// once on the rows held and counted in SQL, so ticking every row of a long
// list costs the window nothing. Its ticks go with it. UI thread only.
class WindowedList : public QObject {
    Q_OBJECT
public:
    // The list's reads, run on the worker: its count and a window of its
    // rows in its order; its ids in that order as constant SQL, the values
    // appended to params.
    using Count = std::function<int(SqlConnection &connection)>;
    using Rows = std::function<QList<QVariantMap>(SqlConnection &connection, int limit, int offset)>;
    using IdsQuery = std::function<QString(SqlConnection &connection, QVariantList &params)>;

    struct Loaded {
        RowWindowModel::Window rows;
        ListPage page;
        int ticked = 0;
    };

    WindowedList(DatabaseHelper &db, RowWindowModel *model, QObject *parent = nullptr);
    ~WindowedList() override;

    // The page shown (rowsPerPage 0 or below: the count and first window of
    // "All"), with its ticks; dropTicks first unticks every row.
    QFuture<Loaded> load(int rowsPerPage, int pageIndex, Count count, Rows rows, bool dropTicks = false);
    // Puts a load on the model; under "All" the rest is read through `rows`.
    void show(const Loaded &loaded, int rowsPerPage, Rows rows);

    // The key for reads on the worker (TickedRows::ids for an export).
    qint64 key() const { return m_key; }
    int count() const { return m_count; }

    void tick(const QStringList &ids, bool on);
    // Every row of the list ticked, in its order, in place of the ticks
    // before; or none.
    void tickAll(bool on, IdsQuery query);

signals:
    // A change has reached the kept ticks; count() is theirs.
    void counted();

private:
    void apply(const std::function<void(SqlConnection &)> &change);

    DatabaseHelper &m_db;
    RowWindowModel *m_model;
    const qint64 m_key;
    int m_count = 0;
};
