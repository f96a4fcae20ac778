#include "features/finance/data/SettlingMoves.h"

#include "core/sync/SettlingIds.h"

using namespace Qt::StringLiterals;

using SettlingIds::kSurplus;
using SettlingIds::kUnfunded;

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
