#include "features/academic/data/PromotionSettingsRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/Clock.h"

using namespace Qt::StringLiterals;

namespace {
// An empty template is stored as typed: empty, not NULL.
QString typed(const QString &text)
{
    return text.isNull() ? u""_s : text;
}
} // namespace

std::optional<QVariantMap> PromotionSettingsRepository::fetch(const QString &grade)
{
    const QVariantMap row = m_db.queryOne(
        u"SELECT * FROM result_promotion_settings WHERE target_grade = ? AND is_deleted = 0 LIMIT 1"_s, {grade});
    if (row.isEmpty())
        return std::nullopt;
    return row;
}

QString PromotionSettingsRepository::save(const PassRule &rule)
{
    const Clock::TimePoint now = Clock::now();
    qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The id is the save's millisecond and REPLACE also meets on the key: two
    // classes saved within one millisecond would otherwise delete each other's rule.
    while (m_db.scalar(u"SELECT 1 FROM result_promotion_settings WHERE id = ? AND target_grade <> ?"_s,
                       {QString::number(ms), rule.grade})
               .isValid())
        ++ms;
    const QString id = QString::number(ms);
    m_db.exec(u"INSERT OR REPLACE INTO result_promotion_settings (id, school_id, target_grade, "
              "min_overall_percentage, max_main_fails_allowed, max_optional_fails_allowed, pass_remark_default, "
              "fail_remark_default, show_symbol, show_fail_counts, updated_at, is_deleted) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"_s,
              {id, RecordConventions::kSchoolKey, rule.grade, rule.minPercentage, rule.maxMainFails,
               rule.maxOptionalFails, typed(rule.passRemark), typed(rule.failRemark), rule.showSymbol ? 1 : 0,
               rule.showFailCounts ? 1 : 0, RecordConventions::timestamp(now)});
    return id;
}
