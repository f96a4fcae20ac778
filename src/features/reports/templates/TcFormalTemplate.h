#pragma once

#include <QColor>
#include <QVariantMap>

class PdfCanvas;

// The transfer certificate's page: a framed heading with the school's
// address and phone, one justified paragraph on the student's stay and
// leaving, the date and the principal's seal line at the foot. Thread of the
// canvas's painter.
class TcFormalTemplate {
public:
    // The chosen conduct, else the record's own, else "GOOD".
    static QString conduct(const QVariantMap &student);
    // The chosen reason, else the record's own, else "N/A".
    static QString reason(const QVariantMap &student);
    static void buildWidget(PdfCanvas &canvas, const QColor &primary, const QVariantMap &school,
                            const QVariantMap &student);
};
