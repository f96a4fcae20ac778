/*
 * Swaps characters one for one, so the length stays the same: "a/b:c" becomes "a_b_c".
 */
#include "core/utils/FileNames.h"

namespace FileNames {

QString safePart(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || forbidden.contains(c))
            c = u'_';
    }
    return out;
}

} // namespace FileNames
