#include "features/finance/data/SettlingMoves.h"

using namespace Qt::StringLiterals;

namespace {

// The prefixes the settling gives its rows' ids. Plain literals: other
// files build their constant SQL from these before main runs.
constexpr QStringView kSurplus = u"SURPLUS-";
constexpr QStringView kUnfunded = u"UNFUNDED-";

} // namespace

QString SettlingMoves::condition(const QString &alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    return u"%1transaction_id IS NULL AND (substr(%1id, 1, %2) = '%3' OR substr(%1id, 1, %4) = '%5')"_s.arg(
        p, QString::number(kSurplus.size()), kSurplus.toString(), QString::number(kUnfunded.size()), kUnfunded.toString());
}

bool SettlingMoves::isOwedAgain(const QString &allocationId)
{
    return allocationId.startsWith(kUnfunded);
}
