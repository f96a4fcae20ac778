/*
 * Builds the caption-and-figure lines of a receipt and the tinted box for its total. Both builders
 * return a new widget with no parent, so the caller must put it in a layout or delete it. The
 * total box holds one line made by the row builder, so the two share fonts and spacing, and
 * colours reach the widgets as style sheet text.
 */
#include "features/finance/screens/ReceiptUIHelper.h"

#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x1B, 0x43, 0x32);
const QColor kNearBlack(0, 0, 0, 222);

QString cssColor(const QColor &c)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

namespace ReceiptUIHelper {

QWidget *buildItemRow(const QString &label, const QString &value, bool isBold, const std::optional<QColor> &color)
{
    // One colour serves both labels: the given one, or else near-black, written as rgba(0, 0, 0,
    // 222) with alpha on the 0 to 255 scale.
    const QString colour = cssColor(color.value_or(kNearBlack));
    auto *row = new QWidget;
    row->setObjectName(u"receiptItemRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);

    auto *labelText = new QLabel(label);
    labelText->setObjectName(u"receiptItemLabel"_s);
    QFont labelFont = labelText->font();
    labelFont.setPointSizeF(13);
    labelFont.setBold(false);
    labelText->setFont(labelFont);
    labelText->setStyleSheet(u"color: %1;"_s.arg(colour));

    auto *valueText = new QLabel(value);
    valueText->setObjectName(u"receiptItemValue"_s);
    // A fixed-width face gives digits one width, so right-aligned figures with equal decimals line
    // up from row to row. Only this side follows isBold.
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    valueFont.setPointSizeF(13);
    valueFont.setBold(isBold);
    valueText->setFont(valueFont);
    valueText->setStyleSheet(u"color: %1;"_s.arg(colour));
    valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    layout->addWidget(labelText);
    layout->addStretch(1);
    layout->addWidget(valueText);
    return row;
}

QWidget *buildTotalSection(double amount)
{
    // The outer widget carries the 12 px above the box.
    auto *outer = new QWidget;
    outer->setObjectName(u"receiptTotalSection"_s);
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 12, 0, 0);
    auto *box = new QFrame;
    box->setObjectName(u"receiptTotalBox"_s);
    QColor tint = kPrimary;
    tint.setAlphaF(0.07);
    // The rule names the box because a bare QFrame selector would also tint and round the labels
    // inside, QLabel being a QFrame.
    box->setStyleSheet(u"QFrame#receiptTotalBox { background: %1; border-radius: 8px; }"_s.arg(cssColor(tint)));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 12, 12, 12);
    inner->addWidget(buildItemRow(u"TOTAL AMOUNT"_s, u"Npr. "_s + MoneyText::fixed(amount, 2), true, kPrimary));
    outerLayout->addWidget(box);
    return outer;
}

} // namespace ReceiptUIHelper
