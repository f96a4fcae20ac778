/*
 * Converts text maps to compact JSON objects for storage and back, refusing stored data that is
 * not purely text.
 */
#include "features/attendance/utils/AttendanceJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace AttendanceJson {

QMap<QString, QString> decodeTextMap(const QVariant &stored, const QString &what)
{
    // Only NULL or an invalid value counts as empty; an empty string goes on to the parser and
    // throws.
    if (!stored.isValid() || stored.isNull())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError(u"The saved %1 are not readable (not a JSON object)."_s.arg(what));
    QMap<QString, QString> out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // toString() alone would turn a number or null into an empty text without notice, so
        // {"7":null} throws and names key 7.
        if (!it.value().isString())
            throw AppError(u"The saved %1 hold a value that is not text (key %2)."_s.arg(what, it.key()));
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

QString encodeTextMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace AttendanceJson
