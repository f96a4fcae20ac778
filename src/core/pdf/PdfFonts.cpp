#include "core/pdf/PdfFonts.h"

#include <mutex>

#include <QFile>
#include <QFontDatabase>
#include <QtDebug>

void PdfFonts::ensureLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList candidates{
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf"),
        };
        for (const QString &path : candidates) {
            if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) < 0)
                qWarning().noquote() << QStringLiteral("Could not load the font ") + path;
        }
    });
}

QStringList PdfFonts::families()
{
    // Arial and the Windows Devanagari faces stand in where the bundled
    // families are not installed.
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
            QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Nirmala UI"), QStringLiteral("Mangal")};
}

QFont PdfFonts::font(qreal points, bool bold, qreal dpi)
{
    ensureLoaded();
    QFont f;
    f.setFamilies(families());
    f.setStyleStrategy(QFont::PreferOutline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // The painter is scaled from points to device dots, and Qt sizes a font
    // for the device's resolution too; divide one of them out.
    f.setPointSizeF(points * 72.0 / dpi);
    f.setBold(bold);
    return f;
}
