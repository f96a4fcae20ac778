#include "core/utils/PlainIds.h"

using namespace Qt::StringLiterals;

namespace PlainIds {

QString otherSql(const QString &column)
{
    return u"%1 GLOB '*[^0-9A-Fa-f-]*'"_s.arg(column);
}

bool onlyOthersMatch(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || u == u'-';
        // A wildcard stands for any character, a plain one too.
        if (!plain && u != u'%' && u != u'_')
            return true;
    }
    return false;
}

} // namespace PlainIds
