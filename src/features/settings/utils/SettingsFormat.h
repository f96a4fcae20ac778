#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Texts and colours of the general settings tab. Pure; any thread.
namespace SettingsFormat {

// The eight accent colours offered, in order.
const QList<QRgb> &presetColors();

// "#RRGGBB", upper case, alpha dropped.
QString colorText(QRgb color);
// "#" read as "0xFF" and the rest as hexadecimal; 0xFF1B4332 when it does not parse.
QRgb colorFromText(const QString &text);
// Whether the stored report colour (NULL read as empty) names this preset.
bool isSelectedPreset(const QVariant &reportColor, QRgb preset);

// address, province and postal code that are not blank, joined with ", ";
// "No address set" when none is.
QString addressLine(const QVariantMap &school);

// A detail value: "Not Provided" for NULL or empty text.
QString detailValue(const QVariant &value);
// A stored JSON list shown as plain text: brackets and quotes removed;
// only NULL shows "Not Provided".
QString listValue(const QVariant &value);

} // namespace SettingsFormat
