/*
 * Reads a list and its ticks in database jobs and puts the result on the row model. load gathers
 * the count, one stretch of rows and their ticks into a Loaded without touching the model or
 * m_count; show then applies that result to both. tick and tickAll update the model first and send
 * the matching database change through apply, which refreshes m_count and emits counted.
 */
#include "component/WindowedList.h"

#include "core/database/DatabaseHelper.h"
#include "core/database/TickedRows.h"
#include "core/utils/Await.h"

WindowedList::WindowedList(DatabaseHelper &db, RowWindowModel *model, QObject *parent)
    : QObject(parent), m_db(db), m_model(model), m_key(TickedRows::newKey())
{
}

WindowedList::~WindowedList()
{
    m_db.run([key = m_key](SqlConnection &c) { TickedRows::clear(c, key); });
}

QFuture<WindowedList::Loaded> WindowedList::load(int rowsPerPage, int pageIndex, Count count, Rows rows,
                                                 bool dropTicks)
{
    return m_db.run([=, key = m_key](SqlConnection &c) {
        // Clearing comes before the reads below, so both the ticked rows and the total come back
        // without the old ticks.
        if (dropTicks)
            TickedRows::clear(c, key);
        Loaded loaded;
        // The count has to come first because the page bounds are worked out from it. If they come
        // out as start 40 and end 45, the limit below is 5 and the offset 40.
        loaded.page = ListPage::of(count(c), rowsPerPage, pageIndex);
        // "All" starts with its first window; the view asks for the rest.
        const int limit = rowsPerPage > 0 ? loaded.page.end - loaded.page.start : RowWindowModel::kWindowRows;
        // An empty list skips the row query and leaves rows.rows empty.
        if (loaded.page.total > 0)
            loaded.rows.rows = rows(c, limit, loaded.page.start);
        loaded.rows.ticked = TickedRows::among(c, key, loaded.rows.rows);
        loaded.ticked = TickedRows::count(c, key);
        return loaded;
    });
}

void WindowedList::show(const Loaded &loaded, int rowsPerPage, Rows rows)
{
    // Takes the total that came with the rows; counted is not emitted here, so a caller showing
    // the count has to read it after this call.
    m_count = loaded.ticked;
    if (rowsPerPage > 0) {
        m_model->showRows(loaded.rows);
        return;
    }
    m_model->showWindowed(int(loaded.page.total),
                          [db = &m_db, key = m_key, rows = std::move(rows)](int offset, int limit) {
                              // Copies the database pointer, the key and the row reader instead of
                              // this, so a fetch does not use the WindowedList itself. The
                              // database must still outlive every fetch.
                              return db->run([=](SqlConnection &c) {
                                  RowWindowModel::Window w;
                                  w.rows = rows(c, limit, offset);
                                  w.ticked = TickedRows::among(c, key, w.rows);
                                  return w;
                              });
                          },
                          loaded.rows);
}

void WindowedList::tick(const QStringList &ids, bool on)
{
    m_model->setTicked(ids, on);
    apply([key = m_key, ids, on](SqlConnection &c) {
        if (on)
            TickedRows::add(c, key, ids);
        else
            TickedRows::remove(c, key, ids);
    });
}

void WindowedList::tickAll(bool on, IdsQuery query)
{
    m_model->setAllTicked(on);
    apply([key = m_key, on, query = std::move(query)](SqlConnection &c) {
        // Old ticks go even when on is true, so the query's ids replace them rather than add to
        // them.
        TickedRows::clear(c, key);
        if (on) {
            QVariantList params;
            const QString ids = query(c, params);
            TickedRows::addQuery(c, key, ids, params);
        }
    });
}

void WindowedList::apply(const std::function<void(SqlConnection &)> &change)
{
    await(
        m_db.run([change, key = m_key](SqlConnection &c) {
            change(c);
            return TickedRows::count(c, key);
        }),
        [this](int count) {
            m_count = count;
            emit counted();
        },
        [](const std::exception_ptr &error) { qWarning().noquote() << QStringLiteral("Ticks failed: ") + errorText(error); },
        this);
}
