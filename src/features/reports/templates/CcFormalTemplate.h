#pragma once

#include <QColor>
#include <QVariantMap>

class PdfCanvas;

// The character certificate's page: a framed, centred heading and one
// sentence on the student's conduct, the date and the headmaster's line at
// the foot. Thread of the canvas's painter.
class CcFormalTemplate {
public:
    // The conduct word: the chosen one, else the record's own, else "EXCELLENT".
    static QString conduct(const QVariantMap &student);
    static void buildWidget(PdfCanvas &canvas, const QColor &primary, const QVariantMap &school,
                            const QVariantMap &student);
};
