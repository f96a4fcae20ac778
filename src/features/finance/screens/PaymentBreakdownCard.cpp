/*
 * Shows the sums of a fee payment as a column of rows that setValues throws away and builds again
 * at each call. The constructor makes the one layout and fills it with zeros, so the card has its
 * title and totals from the start. Gross, payable, the remaining balance and the partial flag come
 * from FeeCollectionMath::breakdown, while the discount, wallet, cash and bank figures are shown
 * as passed in. Only the layout is kept between calls, so a label found by its object name is gone
 * after the next one.
 */
#include "features/finance/screens/PaymentBreakdownCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/MoneyText.h"
#include "features/finance/utils/FeeCollectionMath.h"

using namespace Qt::StringLiterals;

namespace {

// The object name goes on the value label, not the row, so a figure can be found by it. The row
// has no parent here: the layout it is added to gives it one.
QWidget *line(const QString &label, const QString &value, const QString &style, const QString &objectName)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *l = new QLabel(label);
    auto *v = new QLabel(value);
    v->setObjectName(objectName);
    l->setStyleSheet(style);
    v->setStyleSheet(style);
    layout->addWidget(l);
    layout->addStretch();
    layout->addWidget(v);
    return row;
}

// Empties a layout with the widgets of its nested layouts too.
void clearLayout(QLayout *layout)
{
    // takeAt gives up ownership, so both the widget and the item are deleted here. The nested step
    // matters for the chips: their labels belong to the card, not to the chip layout, and would
    // stay on screen if just the layout went. A stretch has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item->widget();
        delete item;
    }
}

QString npr(double value)
{
    return u"NPR "_s + MoneyText::fixed(value, 2);
}

} // namespace

PaymentBreakdownCard::PaymentBreakdownCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"paymentBreakdownCard"_s);
    setStyleSheet(u"QFrame#paymentBreakdownCard { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }"_s);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(16, 14, 16, 14);
    m_rows->setSpacing(8);
    setValues(0, 0, 0, 0, 0, false);
}

void PaymentBreakdownCard::setValues(double gross, double discount, double wallet, double cash, double bank,
                                     bool includeBank)
{
    clearLayout(m_rows);
    const FeeCollectionMath::Breakdown b = FeeCollectionMath::breakdown(gross, discount, wallet, cash, bank);

    auto *title = new QLabel(u"PAYMENT BREAKDOWN"_s);
    title->setStyleSheet(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #2d6a4f;"_s);
    m_rows->addWidget(title);
    m_rows->addWidget(line(u"Total Gross Due:"_s, npr(b.gross), QString(), u"grossValue"_s));
    if (discount > 0)
        m_rows->addWidget(line(u"Manual Discount:"_s, u"- "_s + npr(discount), u"color: #c62828;"_s, u"discountValue"_s));
    if (wallet > 0)
        m_rows->addWidget(line(u"Wallet Credit (Used):"_s, u"- "_s + npr(wallet), u"color: #ef6c00;"_s,
                               u"walletValue"_s));
    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(u"background: #e3e8ee;"_s);
    m_rows->addWidget(rule);
    m_rows->addWidget(line(u"TOTAL PAYABLE:"_s, npr(b.payable), u"font-weight: 700; font-size: 15px;"_s,
                           u"payableValue"_s));
    if (b.partial) {
        auto *warning = new QFrame;
        warning->setObjectName(u"partialWarning"_s);
        warning->setStyleSheet(u"QFrame#partialWarning { background: #fdecea; border: 1px solid #f5c2c0; border-radius: 6px; }"
                               " QLabel { color: #c62828; background: transparent; }"_s);
        auto *w = new QVBoxLayout(warning);
        w->setContentsMargins(10, 8, 10, 8);
        auto *head = new QLabel(u"PARTIAL CASH PAYMENT"_s);
        head->setStyleSheet(u"font-weight: 700;"_s);
        w->addWidget(head);
        w->addWidget(line(u"REMAINING BALANCE TO BE PAID:"_s, npr(b.remaining), u"color: #c62828;"_s,
                          u"remainingValue"_s));
        m_rows->addWidget(warning);
    }
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    const auto chip = [&](const QString &name, double value, const QString &objectName) {
        auto *c = new QLabel(name + u": "_s + MoneyText::fixed(value, 2));
        c->setObjectName(objectName);
        c->setStyleSheet(u"background: #e8f3ee; color: #1b4332; border-radius: 4px; padding: 3px 8px; font-weight: 600;"_s);
        chips->addWidget(c);
    };
    if (cash > 0)
        chip(u"CASH"_s, cash, u"cashChip"_s);
    // The flag decides only whether this chip is drawn; the breakdown above has been given the
    // bank amount either way.
    if (includeBank && bank > 0)
        chip(u"BANK"_s, bank, u"bankChip"_s);
    chips->addStretch();
    m_rows->addLayout(chips);
    m_rows->addStretch();
}
