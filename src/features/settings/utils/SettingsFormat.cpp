/*
 * Turns stored school values into display text and converts colours to and from text. The
 * functions keep no state beyond the preset list, and present() decides for them what counts as a
 * missing value.
 */
#include "features/settings/utils/SettingsFormat.h"

namespace SettingsFormat {

namespace {
bool present(const QVariant &value)
{
    return value.isValid() && !value.isNull();
}
} // namespace

const QList<QRgb> &presetColors()
{
    static const QList<QRgb> colors = {0xFF2D6A4F, 0xFF1E3A8A, 0xFF7F1D1D, 0xFF4338CA,
                                       0xFF0F172A, 0xFFD97706, 0xFF7C3AED, 0xFFDB2777};
    return colors;
}

QString colorText(QRgb color)
{
    // The mask drops alpha and the zero fill keeps six digits: 0xFF00000A gives "#00000A".
    return QLatin1Char('#') + QStringLiteral("%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QRgb colorFromText(const QString &text)
{
    QString hex = text;
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.replace(hash, 1, QStringLiteral("0xFF"));
    bool ok = false;
    // Base 0 reads the "0x" prefix; anything else is decimal, as a plain number would be.
    const qulonglong value = hex.toULongLong(&ok, 0);
    // "#2D6A4F" becomes 0xFF2D6A4F, which fits. "#FF2D6A4F" already carries alpha, becomes
    // 0xFFFF2D6A4F, exceeds 32 bits and gets the default.
    if (!ok || value > 0xFFFFFFFFull)
        return 0xFF1B4332;
    return static_cast<QRgb>(value);
}

bool isSelectedPreset(const QVariant &reportColor, QRgb preset)
{
    const QString stored = present(reportColor) ? reportColor.toString() : QString();
    return stored.toUpper() == colorText(preset);
}

QString addressLine(const QVariantMap &school)
{
    QStringList parts;
    for (const char *column : {"address", "province", "postal_code"}) {
        const QVariant value = school.value(QString::fromLatin1(column));
        const QString text = present(value) ? value.toString() : QString();
        // Trimming is only for the test. "Main Road", a blank province and "44600" give "Main
        // Road, 44600".
        if (!text.trimmed().isEmpty())
            parts << text;
    }
    return parts.isEmpty() ? QStringLiteral("No address set") : parts.join(QStringLiteral(", "));
}

QString detailValue(const QVariant &value)
{
    if (!present(value) || value.toString().isEmpty())
        return QStringLiteral("Not Provided");
    return value.toString();
}

QString listValue(const QVariant &value)
{
    if (!present(value))
        return QStringLiteral("Not Provided");
    QString text = value.toString();
    // ["Arts","Music"] becomes Arts,Music, and an empty list [] becomes empty text.
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    return text;
}

} // namespace SettingsFormat
