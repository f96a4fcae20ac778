/*
 * Works out a fee payment from invoices and the cashier's typed figures, and words the texts shown
 * with it. The selected invoices give a total, a typed discount is capped at it and kept as both
 * amount and percentage, and recompute() splits the net sum between wallet and cash.
 * validatePayment() judges a paid sum against the net, and breakdown() derives what stays open.
 * The functions keep no state between calls, so a changed total or discount needs a new
 * recompute().
 */
#include "features/finance/utils/FeeCollectionMath.h"

#include <algorithm>

#include <QDateTime>
#include <QHash>

#include "core/utils/Clock.h"
#include "core/utils/Decimal.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"
#include "features/students/models/StudentModel.h"

using namespace Qt::StringLiterals;

namespace FeeCollectionMath {

namespace {

// An amount that is missing or cannot be read counts as zero instead of failing the sum.
Decimal amountOf(const QVariant &value)
{
    return Decimal::fromVariant(value).value_or(Decimal());
}

// The cashier's figures are worked as exact decimals and handed back as the
// nearest double, so 102.50 + 481.30 is 583.80 and not a hair above it.
Decimal exact(double value)
{
    return Decimal::fromDouble(value).value_or(Decimal());
}

Decimal payableExact(const QVariantMap &invoice)
{
    // Only a missing or null balance falls back to the amount due. A stored balance of 0 is used
    // as it is, so a settled invoice adds nothing.
    const QVariant rest = invoice.value(u"remaining_balance"_s);
    return amountOf(rest.isValid() && !rest.isNull() ? rest : invoice.value(u"amount_due"_s));
}

} // namespace

double payable(const QVariantMap &invoice)
{
    return payableExact(invoice).toDouble();
}

double selectionTotal(const QList<QVariantMap> &invoices, const QStringList &selectedIds)
{
    Decimal total;
    for (const QVariantMap &row : invoices) {
        // The loop runs over invoices, not ids, so an id selected twice still counts once and an
        // unknown id is ignored.
        if (selectedIds.contains(row.value(u"id"_s).toString()))
            total += payableExact(row);
    }
    return total.toDouble();
}

double netPayable(double total, double discount)
{
    return std::max(exact(total) - exact(discount), Decimal()).toDouble();
}

double walletCap(double walletBalance, double net)
{
    return std::min(walletBalance, net);
}

// With a total of 1000, a discount of 100, a wallet of 300 and no typed wallet text, the net is
// 900, the wallet covers 300 and cash the other 600. A typed amount above the cap is replaced by
// the cap, in the figure and in the text.
PaymentFields recompute(double total, double discount, bool useCredit, double walletBalance,
                        const QString &walletText)
{
    PaymentFields f;
    const double net = netPayable(total, discount);
    if (useCredit) {
        // To the paisa: the store takes no finer amount.
        const double cap = std::max(exact(walletCap(walletBalance, net)).rounded(2), Decimal()).toDouble();
        if (walletText.trimmed().isEmpty()) {
            f.walletAmount = cap;
            f.walletText = MoneyText::fixed(cap, 2);
        } else {
            // Text that is no amount stays for the save to refuse by name.
            f.walletAmount = readTyped(walletText).value_or(0.0);
            f.walletText = walletText;
            if (f.walletAmount > cap) {
                f.walletAmount = cap;
                f.walletText = MoneyText::fixed(cap, 2);
            }
        }
    }
    f.cashAmount = std::max(exact(net) - exact(f.walletAmount), Decimal()).rounded(2).toDouble();
    f.cashText = MoneyText::fixed(f.cashAmount, 2);
    f.bankText = MoneyText::fixed(0.0, 2);
    return f;
}

DiscountChange discountFromAmount(double total, const QString &typed)
{
    DiscountChange c;
    const double amount = readTyped(typed).value_or(0.0);
    c.discount = std::min(amount, std::max(total, 0.0));
    if (c.discount < amount)
        c.amountText = MoneyText::fixed(c.discount, 2);
    // A total of zero would mean dividing by zero, so the percentage text is then left unset.
    if (total > 0)
        c.percentText = MoneyText::fixed(Decimal::quotient(exact(c.discount) * 100, exact(total), 1), 1);
    return c;
}

// 10 percent of 1250.50 gives 125.05. Above 100 the discount stops at the total and the percentage
// text is put back to 100.0.
DiscountChange discountFromPercent(double total, const QString &typed)
{
    DiscountChange c;
    const Decimal percent = InputRules::parseNumber(typed).value_or(Decimal());
    const Decimal share = exact(total) * percent;
    // To the paisa, as the amount field shows it and the store takes it.
    c.discount = std::min(Decimal::quotient(share, Decimal(100), 2).toDouble(), std::max(total, 0.0));
    c.amountText = MoneyText::fixed(c.discount, 2);
    if (percent > Decimal(100))
        c.percentText = MoneyText::fixed(100, 1);
    return c;
}

std::optional<QString> validatePayment(double paid, double net, double discount)
{
    // Compared in whole paisa, as the cashier reads the figures.
    const std::optional<Decimal> exactPaid = Decimal::fromDouble(paid);
    // A difference of one paisa passes: against a net of 500, 500.01 is accepted and 500.02
    // refused. A figure with no decimal form is refused here as well.
    if (!exactPaid || (*exactPaid - exact(net)).rounded(2) > *Decimal::fromText(u"0.01"))
        return u"Overpayment: You are collecting %1 for a %2 bill."_s.arg(MoneyText::fixed(paid, 2),
                                                                           MoneyText::fixed(net, 2));
    if (paid > 0)
        return std::nullopt;
    // Paying nothing is acceptable when a discount is given.
    if (!(discount > 0))
        return u"Please enter a payment amount or a discount."_s;
    return std::nullopt;
}

// Blank text gives `emptyValue`, while text that is no valid amount gives nullopt, so callers can
// tell the two apart.
std::optional<double> readTyped(const QString &text, double emptyValue)
{
    if (text.trimmed().isEmpty())
        return emptyValue;
    const std::optional<Decimal> value = InputRules::moneyValue(text);
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}

QString notAnAmountMessage(const QString &fieldLabel, const QString &text)
{
    return InputRules::moneyError(fieldLabel, text).value_or(QString());
}

QString paymentMethod(bool includeBank)
{
    return includeBank ? u"Split/Bank"_s : u"Cash"_s;
}

// Gross 1000, discount 100, wallet 200 and cash 300 give 700 payable, 300 paid and 400 remaining.
// Each subtraction stops at zero, so an excess never shows as a negative sum.
Breakdown breakdown(double gross, double discount, double wallet, double cash, double bank)
{
    Breakdown b;
    b.gross = gross;
    b.discount = discount;
    b.wallet = wallet;
    const Decimal afterDiscount = std::max(exact(gross) - exact(discount), Decimal());
    const Decimal payable = std::max(afterDiscount - exact(wallet), Decimal());
    const Decimal paid = exact(cash) + exact(bank);
    b.payable = payable.toDouble();
    b.paid = paid.toDouble();
    b.remaining = std::max(payable - paid, Decimal()).toDouble();
    // Rounded first, so a rest of 0.004 does not make a payment partial; paying nothing does not
    // count as partial either.
    b.partial = paid.sign() > 0 && (payable - paid).rounded(2).sign() > 0;
    return b;
}

QString billingMonthText(const QString &key)
{
    if (key.isEmpty())
        return u"N/A"_s;
    // Named by the Gregorian month the key holds: the Bikram Sambat month
    // that begins within it.
    static const QString names[12] = {u"Magh"_s,   u"Phagun"_s, u"Chaitra"_s, u"Baishakh"_s,
                                      u"Jestha"_s, u"Ashadh"_s, u"Shrawan"_s, u"Bhadra"_s,
                                      u"Ashwin"_s, u"Kartik"_s, u"Mangsir"_s, u"Poush"_s};
    const QStringList parts = key.split(u'-');
    if (parts.size() != 2)
        return key;
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts.at(0).toInt(&yearOk);
    const int month = parts.at(1).toInt(&monthOk);
    if (!yearOk || !monthOk || month < 1 || month > 12)
        return key;
    try {
        // The date serves only to find the year, which turns around mid-April: 2024-03 gives
        // Chaitra 2080 and 2024-04 gives Baishakh 2081.
        const NepaliDateTime mid = NepaliDateTime::fromGregorianDate(QDate(year, month, 15));
        return names[month - 1] + u' ' + QString::number(mid.year());
    } catch (const AppError &) {
        return key; // outside the calendar's years
    }
}

QList<MonthGroup> groupByMonth(const QList<QVariantMap> &invoices)
{
    QList<MonthGroup> groups;
    QHash<QString, qsizetype> index;
    for (int i = 0; i < invoices.size(); ++i) {
        const QVariant month = invoices.at(i).value(u"billing_month"_s);
        const QString key = month.isNull() || !month.isValid() ? u"Other"_s : month.toString();
        auto found = index.find(key);
        if (found == index.end()) {
            // The position is taken before the append, when the size equals the new group's index.
            // Groups keep the order of first appearance, and their rows are indexes into
            // `invoices`, valid only while that list keeps its order.
            found = index.insert(key, groups.size());
            groups.append({key, {}});
        }
        groups[*found].rows.append(i);
    }
    return groups;
}

QString walletId(const QString &studentId)
{
    return u"STU-"_s + studentId.left(5).toUpper();
}

QString creditLogTitle(const QVariantMap &log)
{
    if (log.value(u"type"_s).toString() == u"USAGE"_s) {
        const QString id = log.value(u"transaction_id"_s).toString();
        // Keeps what follows the last dash, so a-b-12c gives 12C; without a dash lastIndexOf()
        // gives -1 and the whole id is used.
        return u"Fee Payment #"_s + id.mid(id.lastIndexOf(u'-') + 1).toUpper();
    }
    const QVariant remarks = log.value(u"remarks"_s);
    return remarks.isNull() || !remarks.isValid() ? u"Wallet Deposit"_s : remarks.toString();
}

// A stamp that does not parse is replaced by the current time, while one outside the Nepali
// calendar's range comes back as its raw text.
QString creditLogDate(const QVariantMap &log)
{
    QDateTime when = QDateTime::fromString(log.value(u"updated_at"_s).toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        when = Clock::nowDateTime();
    try {
        return NepaliDateFormat(u"MMMM dd, y"_s).format(NepaliDateTime::fromDateTime(when));
    } catch (const AppError &) {
        return log.value(u"updated_at"_s).toString();
    }
}

} // namespace FeeCollectionMath
