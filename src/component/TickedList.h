#pragma once

#include <functional>

#include <QObject>
#include <QStringList>
#include <QVariantList>

class DatabaseHelper;
class RowWindowModel;
class SqlConnection;

// The ticks of a list whose rows are read a page or a window at a time:
// kept on the connection (core/database/TickedRows.h) under this list's key,
// shown at once on the rows the model holds, and counted in SQL, so ticking
// every row of a long list costs the window nothing. Its rows go with it.
// UI thread only.
class TickedList : public QObject {
    Q_OBJECT
public:
    // The list's ids in its order: constant SQL, its values appended to params.
    using IdsQuery = std::function<QString(SqlConnection &connection, QVariantList &params)>;

    TickedList(DatabaseHelper &db, RowWindowModel *model, QObject *parent = nullptr);
    ~TickedList() override;

    // The key for reads on the worker (TickedRows::among, ids, clear).
    qint64 key() const { return m_key; }
    int count() const { return m_count; }
    // The count a read of the list brought with its rows.
    void setCount(int count) { m_count = count; }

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
