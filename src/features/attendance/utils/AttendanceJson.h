#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The status and remark maps as they are stored: a JSON object of texts.
// Any thread.
namespace AttendanceJson {

// NULL gives an empty map; text that is not a JSON object, or a value that is
// not text, throws AppError naming `what`.
QMap<QString, QString> decodeTextMap(const QVariant &stored, const QString &what);
QString encodeTextMap(const QMap<QString, QString> &map);

} // namespace AttendanceJson
