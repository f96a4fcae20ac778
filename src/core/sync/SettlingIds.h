#pragma once

#include <QStringView>

// The ids of the settling's own rows (fee_payment_allocations and
// student_credit_logs) begin with these: money two counters took beyond a
// bill, and money a wallet paid without holding it. Plain literals, so
// constants built from them before main runs are safe.
namespace SettlingIds {
inline constexpr QStringView kSurplus = u"SURPLUS-";
inline constexpr QStringView kUnfunded = u"UNFUNDED-";
} // namespace SettlingIds
