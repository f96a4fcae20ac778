/*
 * Changes a list's ticks in two steps: the row model is updated straight away, then a database job
 * updates the ticks kept under the list's key. tick and tickAll both hand their database change to
 * apply, which stores the resulting total in m_count before it emits counted, so a slot reading
 * count() gets the new figure.
 */
#include "component/TickedList.h"

#include "component/RowWindowModel.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/TickedRows.h"
#include "core/utils/Await.h"

TickedList::TickedList(DatabaseHelper &db, RowWindowModel *model, QObject *parent)
    : QObject(parent), m_db(db), m_model(model), m_key(TickedRows::newKey())
{
}

TickedList::~TickedList()
{
    // The job captures the key by value and not this, so it does not depend on the object being
    // destroyed here.
    m_db.run([key = m_key](SqlConnection &c) { TickedRows::clear(c, key); });
}

void TickedList::tick(const QStringList &ids, bool on)
{
    m_model->setTicked(ids, on);
    apply([key = m_key, ids, on](SqlConnection &c) {
        if (on)
            TickedRows::add(c, key, ids);
        else
            TickedRows::remove(c, key, ids);
    });
}

void TickedList::tickAll(bool on, IdsQuery query)
{
    m_model->setAllTicked(on);
    apply([key = m_key, on, query = std::move(query)](SqlConnection &c) {
        TickedRows::clear(c, key);
        if (on) {
            QVariantList params;
            const QString ids = query(c, params);
            TickedRows::addQuery(c, key, ids, params);
        }
    });
}

void TickedList::apply(const std::function<void(SqlConnection &)> &change)
{
    await(
        m_db.run([change, key = m_key](SqlConnection &c) {
            // Changing and counting in one job makes the total include this change.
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
