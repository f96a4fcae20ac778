#include "core/database/SqlPageCache.h"

#include <exception>

#include <QDebug>

#include "core/database/SqlConnection.h"

namespace SqlPageCache {

Bulk::Bulk(SqlConnection &c)
    : m_connection(c), m_previous(c.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong())
{
    c.execScript(QStringLiteral("PRAGMA cache_size = -%1").arg(kBulkKiB));
}

Bulk::~Bulk()
{
    // Nothing throws out of a destructor; a cache left large only costs memory.
    try {
        m_connection.execScript(QStringLiteral("PRAGMA cache_size = %1").arg(m_previous));
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Page cache not restored: ") + QString::fromUtf8(e.what());
    }
}

} // namespace SqlPageCache
