/*
 * Reads and stores the pass rule of a class, one row per school and class. A save proposes a fresh
 * id, lets the conflict on school and class decide between insert and update, and then looks up
 * the id the row really has.
 */
#include "features/academic/data/PromotionSettingsRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/Clock.h"
#include "core/utils/InputRules.h"

using namespace Qt::StringLiterals;

namespace {
// An empty template is stored as typed: empty, not NULL.
QString typed(const QString &text)
{
    // A default-constructed QString is null, as the remarks of an untouched PassRule are, so it is
    // swapped for one that is empty but not null.
    return text.isNull() ? u""_s : text;
}
} // namespace

std::optional<QVariantMap> PromotionSettingsRepository::fetch(const QString &grade)
{
    const QVariantMap row = m_db.queryOne(
        u"SELECT * FROM result_promotion_settings WHERE target_grade = ? AND is_deleted = 0 LIMIT 1"_s, {grade});
    // An empty map means that no row matched; callers can test the optional instead of looking for
    // keys.
    if (row.isEmpty())
        return std::nullopt;
    return row;
}

// Checks both remarks before anything is written. Saving over a rule marked as deleted brings it
// back, since the update clears that flag along with the sync flag.
QString PromotionSettingsRepository::save(const PassRule &rule)
{
    InputRules::checkRemarks(u"Pass Remark"_s, rule.passRemark);
    InputRules::checkRemarks(u"Fail Remark"_s, rule.failRemark);
    const Clock::TimePoint now = Clock::now();
    // The search also sees deleted rules, so their ids are not reused: with 1000 and 1001 taken, a
    // save at 1000 proposes 1002.
    qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // A new rule's id is the save's millisecond, unless another rule has it already.
    while (m_db.scalar(u"SELECT 1 FROM result_promotion_settings WHERE id = ?"_s, {QString::number(ms)}).isValid())
        ++ms;
    // A class's stored rule is updated in place and keeps its id: a replace
    // would delete it and the sync could not carry that.
    m_db.exec(u"INSERT INTO result_promotion_settings (id, school_id, target_grade, "
              "min_overall_percentage, max_main_fails_allowed, max_optional_fails_allowed, pass_remark_default, "
              "fail_remark_default, show_symbol, show_fail_counts, updated_at, is_synced, is_deleted) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
              "ON CONFLICT(school_id, target_grade) DO UPDATE SET min_overall_percentage = excluded.min_overall_percentage, "
              "max_main_fails_allowed = excluded.max_main_fails_allowed, "
              "max_optional_fails_allowed = excluded.max_optional_fails_allowed, "
              "pass_remark_default = excluded.pass_remark_default, fail_remark_default = excluded.fail_remark_default, "
              "show_symbol = excluded.show_symbol, show_fail_counts = excluded.show_fail_counts, "
              "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0"_s,
              {QString::number(ms), RecordConventions::kSchoolKey, rule.grade, rule.minPercentage, rule.maxMainFails,
               rule.maxOptionalFails, typed(rule.passRemark), typed(rule.failRemark), rule.showSymbol ? 1 : 0,
               rule.showFailCounts ? 1 : 0, RecordConventions::timestamp(now)});
    // The proposed id is dropped when an existing row was updated, so it cannot simply be
    // returned: a rule stored as 500 and saved again at 900 still has the id 500.
    return m_db.scalar(u"SELECT id FROM result_promotion_settings WHERE school_id = ? AND target_grade = ?"_s,
                       {RecordConventions::kSchoolKey, rule.grade}).toString();
}
