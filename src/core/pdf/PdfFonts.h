#pragma once

#include <QFont>
#include <QStringList>

// The fonts every document embeds: Liberation Sans (Helvetica's metrics) for
// Latin text, with Noto Sans Devanagari for the Nepali names schools type.
// Both are loaded from the system on first use. Call after the application
// object exists; any thread.
class PdfFonts {
public:
    static void ensureLoaded();
    static QStringList families();
    // A font of `points` points for a device of `dpi` dots per inch whose
    // painter is scaled to points (see PdfCanvas).
    static QFont font(qreal points, bool bold, qreal dpi);
};
