#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariantMap>

class PdfCanvas;

// One student's marksheet: school header, title, particulars, the subject
// table, the result summary, remarks and the three signature lines, flowing
// onto a further page only when the subject table needs it. Thread of the
// canvas's painter.
class MarksheetModern {
public:
    // The subject table's columns for a display format ("both",
    // "marks_only", "gpa_only"; any other text gives the three fixed ones).
    static QStringList columns(const QString &displayFormat);
    // One table row per marks row, for those columns.
    static QList<QStringList> tableRows(const QString &displayFormat, const QList<QVariantMap> &marks);

    // Draws from the canvas's cursor to the bottom of the page.
    static void buildPageContent(PdfCanvas &canvas, const QColor &color, const QString &displayFormat,
                                 const QVariantMap &school, const QVariantMap &result, const QList<QVariantMap> &marks);

private:
    static qreal infoBox(PdfCanvas &canvas, const QString &label, const QString &value, const QRectF &cell, bool draw);
    static qreal summaryStat(PdfCanvas &canvas, const QString &label, const QString &value, const QRectF &cell,
                             bool draw);
};
