/*
 * Turns KEY=VALUE text into the cloud and backup settings. load() throws when the file gives
 * nothing to parse, then hands its bytes to parse(), which reports no errors: unusable lines and
 * unknown keys are dropped, so a missing key shows only as an empty field.
 */
#include "core/cloud/CloudConfig.h"

#include <QFile>

#include "core/utils/AppError.h"

CloudConfig CloudConfig::load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw AppError(QStringLiteral("The configuration %1 is missing.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The configuration %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty())
        throw AppError(QStringLiteral("The configuration %1 is empty.").arg(path));
    return parse(text);
}

CloudConfig CloudConfig::parse(const QByteArray &text)
{
    CloudConfig config;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // Trimming first also removes the carriage return that CRLF files leave after the split.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        // Only the first '=' separates, so a value may contain more: KEY=ab== gives "ab==".
        // Position 0 (no key) and -1 (no '=') are both skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from counting as both opening and closing.
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
            value = value.mid(1, value.size() - 2);
        }
        // A repeated key overwrites the earlier value.
        if (key == QLatin1String("SUPABASE_URL"))
            config.url = value;
        else if (key == QLatin1String("SUPABASE_ANON_KEY"))
            config.anonKey = value;
        else if (key == QLatin1String("BACKUP_KEY"))
            config.backupKey = value;
        else if (key == QLatin1String("BACKUP_IV"))
            config.backupIv = value;
    }
    return config;
}
