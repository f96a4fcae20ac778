#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QHash>
#include <QMarginsF>
#include <QStringList>

class PdfCanvas;

struct PdfBorderSide {
    qreal width = 0; // points; 0 draws no line
    QColor color = Qt::black;
};

// The six lines of a table grid.
struct PdfTableBorder {
    PdfBorderSide top, bottom, left, right, horizontalInside, verticalInside;
    static PdfTableBorder all(qreal width, const QColor &color);
};

// The thin grid the fee, exam and accounts documents share: all six lines
// solid, 0.5 point, in the given colour.
PdfTableBorder thinTableBorder(const QColor &color);

// The one look of the header row of the school's documents (receipts,
// statements, vouchers, due notices): bold dark blue-grey text on a light
// grey band. The export bar's table keeps its own white-on-dark header.
struct PdfHeaderLook {
    static QColor band() { return QColor(0xF5, 0xF5, 0xF5); }
    static QColor text() { return QColor(0x26, 0x32, 0x38); }
};

struct PdfColumnWidth {
    enum class Kind { Auto, Intrinsic, Fixed };
    Kind kind = Kind::Auto;
    qreal points = 0;
    static PdfColumnWidth intrinsic() { return {Kind::Intrinsic, 0}; }
    static PdfColumnWidth fixed(qreal points) { return {Kind::Fixed, points}; }
};

// How a body row is drawn: as data, as the header again (a table of
// several blocks), or as an empty gap between blocks.
enum class PdfRowKind { Body, Header, Spacer };

struct PdfTableStyle {
    qreal headerFontSize = 9;
    bool headerBold = true;
    QColor headerTextColor = Qt::white;
    QColor headerBackground = QColor(0x26, 0x32, 0x38);
    qreal bodyFontSize = 8;
    QColor bodyTextColor = Qt::black;
    QMarginsF padding{5, 5, 5, 5};
    Qt::Alignment alignment = Qt::AlignCenter;
    // The header row's alignment when it differs from the body's.
    std::optional<Qt::Alignment> headerAlignment;
    PdfTableBorder border = PdfTableBorder::all(1, Qt::black);
    bool repeatHeader = true;
    // Columns not named here are sized by the table: their natural widths,
    // stretched or shrunk (wrapping their text) to fill the content width.
    QHash<int, PdfColumnWidth> columnWidths;
    // Empty: every row is a body row. Header rows inside the body take the
    // header's colours in bold body type.
    std::function<PdfRowKind(const QStringList &row)> rowKind;
    qreal spacerHeight = 15;
};

// A table's body rows handed out one at a time. A table visits them twice,
// once to size its columns and once to draw, so a feed that reads its rows
// as it goes is never held whole; each visit must give the same rows.
using PdfTableRowSink = std::function<void(const QStringList &row)>;
using PdfTableRows = std::function<void(const PdfTableRowSink &sink)>;
PdfTableRows pdfTableRowsOf(const QList<QStringList> &rows);

// A table that flows down the canvas from its cursor, over as many pages as
// it needs, with the header row repeated on each. Rows are never split.
class PdfTable {
public:
    static void draw(PdfCanvas &canvas, const QStringList &headers, const QList<QStringList> &rows,
                     const PdfTableStyle &style);
    static void draw(PdfCanvas &canvas, const QStringList &headers, const PdfTableRows &rows,
                     const PdfTableStyle &style);
    static QList<qreal> columnWidths(PdfCanvas &canvas, const QStringList &headers,
                                     const QList<QStringList> &rows, const PdfTableStyle &style);
    static QList<qreal> columnWidths(PdfCanvas &canvas, const QStringList &headers, const PdfTableRows &rows,
                                     const PdfTableStyle &style);
};
