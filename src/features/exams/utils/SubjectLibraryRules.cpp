/*
 * Cleans typed subject codes and works out page sizes from the number of rows.
 */
#include "features/exams/utils/SubjectLibraryRules.h"

#include <algorithm>

namespace SubjectLibraryRules {

QString cleanCode(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-')
            out += c.toUpper();
    }
    return out;
}

QList<int> pageSizeChoices(int rowCount)
{
    QList<int> choices{15, 30, 50};
    // With 20 rows the choices are 15, 20, 30 and 50; with none the three fixed sizes stay.
    if (rowCount > 0 && !choices.contains(rowCount)) {
        choices << rowCount;
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

int pageSize(int rowCount, int chosen)
{
    // 20 rows with 30 chosen give 20, a size pageSizeChoices also offers for that count.
    return rowCount > 0 && rowCount < chosen ? rowCount : chosen;
}

} // namespace SubjectLibraryRules
