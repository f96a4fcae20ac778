#include "features/finance/utils/FeeBookPdfService.h"

#include <QPainter>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"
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

QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

struct Student {
    QString name, classLine;
    QList<QVariantMap> rows;
    StudentLedgerRepository::Totals totals;
};

// One pass over the whole document. The first pass paints nothing and only
// counts pages, so the second can print "of count" on every page.
class Statement {
public:
    Statement(PdfCanvas &canvas, const QVariantMap &header, const QImage &logo, int pageCount, bool paint)
        : c(canvas), m_header(header), m_logo(logo), m_count(pageCount), m_paint(paint)
    {
    }

    int pages() const { return m_page; }

    void student(const Student &s)
    {
        startPage(m_page > 0);
        y += 10;
        studentRow(s);
        y += 20;
        table(s.rows);
        y += 40;
        signatures();
    }

private:
    qreal bottom() const { return c.contentRect().bottom() - footerHeight() - 10; }
    qreal footerHeight() const { return c.lineHeight(c.font(7)); }

    void startPage(bool newPage)
    {
        if (newPage && m_paint)
            c.newPage();
        ++m_page;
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
        y += qMax(qMax(lh, rh), hasLogo ? 45.0 : 0.0) + 5;
        if (m_paint)
            Parts::hLine(c, area.left(), area.right(), y, 0.5, QColor(0xE0, 0xE0, 0xE0));
        y += 0.5;
    }

    void studentRow(const Student &s)
    {
        const QRectF area = c.contentRect();
        const qreal blockWidth = area.width() * 2 / 5;
        qreal h = Parts::text(c, area.left(), y, blockWidth, u"STUDENT NAME"_s, c.font(8), kLabel, Qt::AlignLeft, m_paint);
        h += Parts::text(c, area.left(), y + h, blockWidth, s.name, c.font(12, true), Qt::black, Qt::AlignLeft, m_paint);
        h += Parts::text(c, area.left(), y + h, blockWidth, s.classLine, c.font(8), Qt::black, Qt::AlignLeft, m_paint);

        const qreal boxLeft = area.left() + blockWidth;
        const qreal boxWidth = area.width() - blockWidth;
        const QFont label = c.font(7);
        const QFont value = c.font(10, true);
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
                Decimal amount;
                QColor color;
            } totals[] = {{u"TOTAL DUE"_s, s.totals.debit, QColor(0xD3, 0x2F, 0x2F)},
                          {u"TOTAL PAID"_s, s.totals.credit, QColor(0x38, 0x8E, 0x3C)},
                          {u"BALANCE"_s, s.totals.balance(), QColor(0x0D, 0x47, 0xA1)}};
            const qreal cell = boxWidth / 3;
            for (int i = 0; i < 3; ++i) {
                const qreal x = boxLeft + i * cell;
                Parts::text(c, x, y + 8, cell, totals[i].label, label, kLabel, Qt::AlignHCenter);
                Parts::text(c, x, y + 8 + c.lineHeight(label), cell, u"Rs. "_s + MoneyText::fixed(totals[i].amount, 0),
                            value, totals[i].color, Qt::AlignHCenter);
            }
        }
        y += qMax(h, boxHeight);
    }

    void table(const QList<QVariantMap> &rows)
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
        auto drawHead = [&] { y += Parts::drawRow(c, area.left(), y, cols, headRow, head, m_paint); };
        if (y + Parts::rowHeight(c, cols, headRow, head) * 2 > bottom())
            startPage(true);
        drawHead();
        for (const QVariantMap &r : rows) {
            const double debit = num(r.value(u"debit"_s));
            const double credit = num(r.value(u"credit"_s));
            const Parts::Row row{{{str(r.value(u"display_date"_s))},
                                  {str(r.value(u"description"_s))},
                                  {debit > 0 ? MoneyText::fixed(debit, 0) : u"-"_s, Qt::AlignRight},
                                  {credit != 0 ? MoneyText::fixed(credit, 0) : u"-"_s, Qt::AlignRight},
                                  {MoneyText::fixed(num(r.value(u"balance"_s)), 2), Qt::AlignRight}},
                                 {}};
            // A long book goes on over the next pages, each with its header.
            if (y + Parts::rowHeight(c, cols, row, body) > bottom()) {
                startPage(true);
                y += 10;
                drawHead();
            }
            y += Parts::drawRow(c, area.left(), y, cols, row, body, m_paint);
        }
    }

    void signatures()
    {
        const QRectF area = c.contentRect();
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
    qreal y = 0;
};

} // namespace

QByteArray FeeBookPdfService::generateFeeBookBytes(const std::optional<QList<QVariantMap>> &singleLedger,
                                                   const std::optional<QVariantMap> &schoolHeader,
                                                   const QList<QVariantMap> &students, const FeeBookSource &feeBookOf)
{
    const QVariantMap header = schoolHeader.value_or(QVariantMap());
    const QImage logo = Parts::logoOf(header);

    QList<Student> sections;
    for (const QVariantMap &st : students) {
        Student s;
        s.rows = singleLedger ? *singleLedger : feeBookOf(str(st.value(u"id"_s)));
        s.totals = StudentLedgerRepository::totalsOf(s.rows);
        s.name = (str(st.value(u"first_name"_s)) + u" "_s + str(st.value(u"last_name"_s))).toUpper();
        const QString roll = str(st.value(u"roll_no"_s));
        s.classLine = u"Class: "_s + str(st.value(u"grade"_s)) + u"-"_s + str(st.value(u"section"_s)) +
                      u" | Roll: "_s + (roll.isEmpty() ? u"-"_s : roll);
        sections << s;
    }

    PdfPageSetup setup;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    int count = 0;
    return PdfRenderer::toPdf(
        setup,
        [&](PdfCanvas &c) {
            Statement dry(c, header, logo, 0, false);
            for (const Student &s : sections)
                dry.student(s);
            count = dry.pages();
            Statement page(c, header, logo, count, true);
            for (const Student &s : sections)
                page.student(s);
        },
        u"Fee Statement"_s);
}
