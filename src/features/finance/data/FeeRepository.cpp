#include "features/finance/data/FeeRepository.h"

#include <optional>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

FeeRepository::FeeRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

void FeeRepository::ensureDefaultCategoriesExist()
{
    const QVariant live = m_db.scalar(
        QStringLiteral("SELECT 1 FROM fee_categories WHERE school_id = ? AND is_deleted = 0 LIMIT 1"), {m_schoolId});
    if (live.isValid())
        return;
    qInfo().noquote() << QStringLiteral("🌱 Initializing default fee categories in background...");

    static const std::pair<const char16_t *, const char16_t *> kDefaults[] = {
        {u"Admission", u"One-Time"},
        {u"Exam Fees", u"Event-Based"},
        {u"Fine/Penalty", u"Event-Based"},
        {u"Transport", u"Monthly"},
    };
    // All four or none: a partial set would count as "has categories" and never be completed.
    std::optional<SqlTransaction> tx;
    if (!m_db.inTransaction())
        tx.emplace(m_db);
    for (const auto &[name, frequency] : kDefaults) {
        m_db.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, "
                                 "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 0.0, 'All', ?, 0, 0)"),
                  {RecordConventions::newUuid(), m_schoolId, QString::fromUtf16(name), QString::fromUtf16(frequency),
                   RecordConventions::nowTimestamp()});
    }
    if (tx)
        tx->commit();
}
