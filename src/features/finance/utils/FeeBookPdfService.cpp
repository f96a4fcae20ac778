/*
 * Builds fee statements in two passes over the same layout code. The first turns each student's
 * book into finished texts, lays them out without painting to count the pages, and saves the texts
 * to a temporary file; the second reads them back in the same order and paints them with the page
 * total known. One Statement object serves each pass and keeps the page number and the vertical
 * position between students. Since the total comes from the unpainted pass, heights and page
 * breaks must come out the same whether or not painting is on.
 */
#include "features/finance/utils/FeeBookPdfService.h"

#include <QDataStream>
#include <QLocale>
#include <QPainter>
#include <QTemporaryFile>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"
#include "core/utils/AppError.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/StudentLedgerRepository.h"
#include "features/finance/utils/FeeDocumentParts.h"

using namespace Qt::StringLiterals;
namespace Parts = FeeDocumentParts;

namespace {

const QColor kSlate(0x45, 0x5A, 0x64);
const QColor kLabel(0x60, 0x7D, 0x8B);
const QColor kGrid(0xEE, 0xEE, 0xEE);
constexpr qreal kMargin = 32;

// Null reads as empty text here and as zero in num(), so absent columns need no checks where they
// are used.
QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A student's section as it is printed: its texts only, so it can wait in
// the spool between the counting pass and the drawing pass.
struct Student {
    QString name, classLine;
    QString due, paid, balance;
    QList<QStringList> rows; // date, description, Dr, Cr, balance
};

// Fields are written by position with no tags, so this order must match the reading operator's; a
// new field has to go into both.
QDataStream &operator<<(QDataStream &out, const Student &s)
{
    return out << s.name << s.classLine << s.due << s.paid << s.balance << s.rows;
}

QDataStream &operator>>(QDataStream &in, Student &s)
{
    return in >> s.name >> s.classLine >> s.due >> s.paid >> s.balance >> s.rows;
}

// All amounts are turned into text here, once, which is why the drawing pass needs neither the
// book nor the student map. The totals come from the same book as the rows.
Student studentOf(const QVariantMap &st, const QList<QVariantMap> &book)
{
    Student s;
    s.name = (str(st.value(u"first_name"_s)) + u" "_s + str(st.value(u"last_name"_s))).toUpper();
    const QString roll = str(st.value(u"roll_no"_s));
    s.classLine = u"Class: "_s + str(st.value(u"grade"_s)) + u"-"_s + str(st.value(u"section"_s)) + u" | Roll: "_s +
                  (roll.isEmpty() ? u"-"_s : roll);
    const StudentLedgerRepository::Totals totals = StudentLedgerRepository::totalsOf(book);
    s.due = u"Rs. "_s + MoneyText::fixed(totals.debit, 0);
    s.paid = u"Rs. "_s + MoneyText::fixed(totals.credit, 0);
    s.balance = u"Rs. "_s + MoneyText::fixed(totals.balance(), 0);
    s.rows.reserve(book.size());
    for (const QVariantMap &r : book) {
        const double debit = num(r.value(u"debit"_s));
        // The settling's moves take money back off the bills: a negative credit.
        const double credit = num(r.value(u"credit"_s));
        // A zero or negative debit shows a dash, while a credit does so only at exactly zero, so a
        // credit of -500 still prints.
        s.rows << QStringList{str(r.value(u"display_date"_s)), str(r.value(u"description"_s)),
                              debit > 0 ? MoneyText::fixed(debit, 0) : u"-"_s,
                              credit != 0 ? MoneyText::fixed(credit, 0) : u"-"_s,
                              MoneyText::fixed(num(r.value(u"balance"_s)), 2)};
    }
    return s;
}

// One pass over the whole document. The first pass paints nothing and only
// counts pages, so the second can print "of count" on every page.
class Statement {
public:
    // The canvas is kept as a reference and must outlive this object. `pageCount` is printed only
    // when `paint` is set, so the counting pass can give 0.
    Statement(PdfCanvas &canvas, const QVariantMap &header, const QImage &logo, int pageCount, bool paint)
        : c(canvas), m_header(header), m_logo(logo), m_count(pageCount), m_paint(paint)
    {
    }

    int pages() const { return m_page; }
    // The callback runs as each page starts, before its header is drawn, so it has to be set
    // before the first student to hear of page one.
    void onPage(std::function<void(int page)> done) { m_onPage = std::move(done); }

    void student(const Student &s)
    {
        // Each student starts on a fresh page; for the first one none is requested, as the canvas
        // already stands on an unused page.
        startPage(m_page > 0);
        y += 10;
        studentRow(s);
        y += 20;
        table(s.rows);
        y += 40;
        signatures();
    }

private:
    // Content must end above the footer line, with 10 to spare.
    qreal bottom() const { return c.contentRect().bottom() - footerHeight() - 10; }
    qreal footerHeight() const { return c.lineHeight(c.font(7)); }

    // The order matters: the page number is raised before the footer prints it, and y goes back to
    // the top before header(), which draws from y and leaves it just below the header.
    void startPage(bool newPage)
    {
        // The counting pass leaves the canvas where it is and only raises the number, so the
        // drawing pass still finds the first page unused.
        if (newPage && m_paint)
            c.newPage();
        ++m_page;
        if (m_onPage)
            m_onPage(m_page);
        y = c.contentRect().top();
        header();
        if (m_paint) {
            const QRectF area = c.contentRect();
            Parts::text(c, area.left(), area.bottom() - footerHeight(), area.width(),
                        u"Page %1 of %2"_s.arg(m_page).arg(m_count), c.font(7), QColor(0x75, 0x75, 0x75),
                        Qt::AlignRight);
        }
    }

    void header()
    {
        const QRectF area = c.contentRect();
        qreal x = area.left();
        const bool hasLogo = !m_logo.isNull();
        if (hasLogo) {
            if (m_paint)
                Parts::drawImageFitted(c, m_logo, QRectF(x, y, 45, 45));
            x += 55;
        }
        const QFont title = c.font(12, true);
        // The right column is at least 110 wide; the left one gets the rest, less a gap of 10 and
        // the space the logo takes.
        const qreal rightWidth = qMax(c.textWidth(u"FEE STATEMENT"_s, title), 110.0);
        const qreal leftWidth = area.right() - rightWidth - 10 - x;
        const QString name = str(m_header.value(u"name"_s));
        const QString phone = str(m_header.value(u"phone"_s));
        qreal lh = Parts::text(c, x, y, leftWidth, (name.isEmpty() ? u"SCHOOL NAME"_s : name).toUpper(),
                               c.font(14, true), Qt::black, Qt::AlignLeft, m_paint);
        lh += Parts::text(c, x, y + lh, leftWidth, str(m_header.value(u"address"_s)), c.font(8), Qt::black,
                          Qt::AlignLeft, m_paint);
        lh += Parts::text(c, x, y + lh, leftWidth, u"Contact: "_s + (phone.isEmpty() ? u"-"_s : phone), c.font(8),
                          Qt::black, Qt::AlignLeft, m_paint);
        const qreal rx = area.right() - rightWidth;
        qreal rh = Parts::text(c, rx, y, rightWidth, u"FEE STATEMENT"_s, title, kSlate, Qt::AlignRight, m_paint);
        rh += Parts::text(c, rx, y + rh, rightWidth,
                          u"Issued: "_s + NepaliDateTime::now().toGregorianDate().toString(u"yyyy-MM-dd"_s), c.font(7),
                          Qt::black, Qt::AlignRight, m_paint);
        // The tallest of left texts, right texts and logo sets the height: texts of 38 and 24
        // beside a logo give 45 + 5 = 50.
        y += qMax(qMax(lh, rh), hasLogo ? 45.0 : 0.0) + 5;
        if (m_paint)
            Parts::hLine(c, area.left(), area.right(), y, 0.5, QColor(0xE0, 0xE0, 0xE0));
        y += 0.5;
    }

    void studentRow(const Student &s)
    {
        const QRectF area = c.contentRect();
        // In an area 500 wide the name block gets 200 and the box 300, which leaves 100 for each
        // of the three totals.
        const qreal blockWidth = area.width() * 2 / 5;
        qreal h = Parts::text(c, area.left(), y, blockWidth, u"STUDENT NAME"_s, c.font(8), kLabel, Qt::AlignLeft, m_paint);
        h += Parts::text(c, area.left(), y + h, blockWidth, s.name, c.font(12, true), Qt::black, Qt::AlignLeft, m_paint);
        h += Parts::text(c, area.left(), y + h, blockWidth, s.classLine, c.font(8), Qt::black, Qt::AlignLeft, m_paint);

        const qreal boxLeft = area.left() + blockWidth;
        const qreal boxWidth = area.width() - blockWidth;
        const QFont label = c.font(7);
        const QFont value = c.font(10, true);
        // Worked out outside the paint branch because the step down at the end needs it in both
        // passes.
        const qreal boxHeight = 8 + c.lineHeight(label) + c.lineHeight(value) + 8;
        if (m_paint) {
            QPainter &p = c.painter();
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xF5, 0xF5, 0xF5));
            p.drawRoundedRect(QRectF(boxLeft, y, boxWidth, boxHeight), 6, 6);
            p.restore();
            const struct {
                QString label;
                QString amount;
                QColor color;
            } totals[] = {{u"TOTAL DUE"_s, s.due, QColor(0xD3, 0x2F, 0x2F)},
                          {u"TOTAL PAID"_s, s.paid, QColor(0x38, 0x8E, 0x3C)},
                          {u"BALANCE"_s, s.balance, QColor(0x0D, 0x47, 0xA1)}};
            const qreal cell = boxWidth / 3;
            for (int i = 0; i < 3; ++i) {
                const qreal x = boxLeft + i * cell;
                Parts::text(c, x, y + 8, cell, totals[i].label, label, kLabel, Qt::AlignHCenter);
                Parts::text(c, x, y + 8 + c.lineHeight(label), cell, totals[i].amount, value, totals[i].color,
                            Qt::AlignHCenter);
            }
        }
        // The name block may be the taller side, for instance when a long name wraps, so the next
        // part starts below whichever ends lower.
        y += qMax(h, boxHeight);
    }

    void table(const QList<QStringList> &rows)
    {
        const QRectF area = c.contentRect();
        const QList<qreal> cols = Parts::widths({1.2, 3, 1, 1, 1.2}, area.width());
        const Parts::TableStyle body{8, QMarginsF(5, 4, 5, 4), 0.5, kGrid};
        Parts::TableStyle head = body;
        head.fontSize = 9;
        const Parts::Row headRow = Parts::headerRow({{u"Date"_s, Qt::AlignLeft},
                                                     {u"Description"_s, Qt::AlignLeft},
                                                     {u"Dr (+)"_s, Qt::AlignRight},
                                                     {u"Cr (-)"_s, Qt::AlignRight},
                                                     {u"Balance"_s, Qt::AlignRight}});
        // Captures y by reference, so a header repeated on a later page starts at the new position
        // and moves it on.
        auto drawHead = [&] { y += Parts::drawRow(c, area.left(), y, cols, headRow, head, m_paint); };
        // Twice the header's height must fit, so the table is not begun where hardly anything
        // could follow its header.
        if (y + Parts::rowHeight(c, cols, headRow, head) * 2 > bottom())
            startPage(true);
        drawHead();
        for (const QStringList &r : rows) {
            const Parts::Row row{{{r.value(0)},
                                  {r.value(1)},
                                  {r.value(2), Qt::AlignRight},
                                  {r.value(3), Qt::AlignRight},
                                  {r.value(4), Qt::AlignRight}},
                                 {}};
            // A long book goes on over the next pages, each with its header.
            if (y + Parts::rowHeight(c, cols, row, body) > bottom()) {
                startPage(true);
                y += 10;
                drawHead();
            }
            // The break test above has to use the same row, widths and style as this call, or a
            // row could run into the footer.
            y += Parts::drawRow(c, area.left(), y, cols, row, body, m_paint);
        }
    }

    void signatures()
    {
        const QRectF area = c.contentRect();
        // The signatures move to the next page as a whole, so they may stand there alone under the
        // school header.
        const qreal h = PdfSignatureBlock::height(c);
        if (y + h > bottom())
            startPage(true);
        if (m_paint) {
            const qreal half = PdfSignatureBlock::width(c, u"Accountant Signature"_s, 120) / 2;
            PdfSignatureBlock::draw(c, area.left() + half, y, u"Parent Signature"_s, 120);
            PdfSignatureBlock::draw(c, area.right() - half, y, u"Accountant Signature"_s, 120);
        }
        y += h;
    }

    PdfCanvas &c;
    QVariantMap m_header;
    QImage m_logo;
    int m_count;
    bool m_paint;
    int m_page = 0;
    // Where the next part goes; each layout method starts here and leaves it below what it laid
    // out.
    qreal y = 0;
    std::function<void(int page)> m_onPage;
};

} // namespace

QByteArray FeeBookPdfService::generateFeeBookBytes(const std::optional<QList<QVariantMap>> &singleLedger,
                                                   const std::optional<QVariantMap> &schoolHeader,
                                                   const QList<QVariantMap> &students, const FeeBookSource &feeBookOf)
{
    return PdfRenderer::bytesOf(
        [&](QIODevice &out) { writeFeeBook(out, singleLedger, schoolHeader, students, feeBookOf); });
}

void FeeBookPdfService::writeFeeBook(QIODevice &out, const std::optional<QList<QVariantMap>> &singleLedger,
                                     const std::optional<QVariantMap> &schoolHeader, const QList<QVariantMap> &students,
                                     const FeeBookSource &feeBookOf, const Progress &progress)
{
    const QVariantMap header = schoolHeader.value_or(QVariantMap());
    const QImage logo = Parts::logoOf(header);
    // `progress` may be empty, and calling an empty std::function would throw.
    auto tell = [&progress](const QString &step) {
        if (progress)
            progress(step);
    };

    // "Page n of count" needs the count before the first page: a counting
    // pass reads each book once and leaves its printed texts in the spool,
    // which the drawing pass reads back, so a book is held one at a time and
    // both passes print the same rows.
    QTemporaryFile spool;
    // The file is deleted when `spool` goes out of scope, also when an exception ends the work.
    if (!spool.open())
        throw AppError(u"Could not make a working file for the statement: %1"_s.arg(spool.errorString()));
    QDataStream data(&spool);

    PdfPageSetup setup;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    PdfRenderer::write(
        out, setup,
        [&](PdfCanvas &c) {
            // Gets the real canvas so that fonts measure the same in both passes.
            Statement dry(c, header, logo, 0, false);
            const QString of = QLocale::system().toString(students.size());
            for (qsizetype i = 0; i < students.size(); ++i) {
                const QVariantMap &st = students.at(i);
                // A given ledger is used for every student in the list, and `feeBookOf` is not
                // called then.
                const Student s =
                    studentOf(st, singleLedger ? *singleLedger : feeBookOf(str(st.value(u"id"_s))));
                dry.student(s);
                data << s;
                tell(u"Reading fee books: %1 of %2 students"_s.arg(QLocale::system().toString(i + 1), of));
            }
            // One check after the loop is enough, as a stream keeps its first error; flush()
            // brings out write errors that buffering still held back.
            if (data.status() != QDataStream::Ok || !spool.flush())
                throw AppError(u"Could not write the statement's working file: %1"_s.arg(spool.errorString()));
            const int count = dry.pages();
            const QString pages = QLocale::system().toString(count);
            spool.seek(0);
            Statement page(c, header, logo, count, true);
            page.onPage([&](int done) { tell(u"Drawing page %1 of %2"_s.arg(QLocale::system().toString(done), pages)); });
            // The spool holds no count and no ids: reading back relies on `students` having the
            // same length and order as in the first loop.
            for (qsizetype i = 0; i < students.size(); ++i) {
                Student s;
                data >> s;
                if (data.status() != QDataStream::Ok)
                    throw AppError(u"Could not read the statement's working file back."_s);
                page.student(s);
            }
        },
        u"Fee Statement"_s);
}
