#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct StudentModel;

// The cashier's arithmetic and texts of the fee collection page, its sidebar
// and its wallet panel, kept free of widgets so they are checked on their own.
// Plain functions; safe on any thread.
namespace FeeCollectionMath {

// What remains on one invoice: remaining_balance, else amount_due, else 0
// (a text that does not read as a number counts 0).
double payable(const QVariantMap &invoice);
// The same summed over the selected invoices.
double selectionTotal(const QList<QVariantMap> &invoices, const QStringList &selectedIds);

double netPayable(double total, double discount);
double walletCap(double walletBalance, double netPayable);

// The amounts and texts the page shows after any change of selection,
// discount, tick box or wallet use: the whole remainder goes to cash.
struct PaymentFields {
    double walletAmount = 0.0;
    QString walletText;
    double cashAmount = 0.0;
    QString cashText;
    double bankAmount = 0.0;
    QString bankText;
};
PaymentFields recompute(double total, double discount, bool useCredit, double walletBalance,
                        const QString &walletText);

// A discount typed as an amount or as a percent of the total, never above the
// total. The other field's new text; the typed field's own text only when the
// value had to be capped.
struct DiscountChange {
    double discount = 0.0;
    std::optional<QString> amountText;
    std::optional<QString> percentText;
};
DiscountChange discountFromAmount(double total, const QString &typed);
DiscountChange discountFromPercent(double total, const QString &typed);

// The message that refuses a payment, or none when it may go ahead.
std::optional<QString> validatePayment(double paid, double netPayable, double discount);

// A typed amount, read as every money field reads it: empty reads as
// `emptyValue`; text that is no amount gives none, and notAnAmountMessage
// gives the reason with the field's name.
std::optional<double> readTyped(const QString &text, double emptyValue = 0.0);
QString notAnAmountMessage(const QString &fieldLabel, const QString &text);

QString paymentMethod(bool includeBank);

struct Breakdown {
    double gross = 0.0;
    double discount = 0.0;
    double wallet = 0.0;
    double payable = 0.0; // with the wallet taken off
    double paid = 0.0;
    double remaining = 0.0;
    bool partial = false;
};
Breakdown breakdown(double gross, double discount, double wallet, double cash, double bank);

// "Shrawan 2081" for "2024-07"; "N/A" for nothing; other text unchanged.
QString billingMonthText(const QString &key);

// Pending invoices grouped by billing month ("Other" without one): groups in
// the order of their first invoice, rows (indexes into the list) in list order.
struct MonthGroup {
    QString month;
    QList<int> rows;
};
QList<MonthGroup> groupByMonth(const QList<QVariantMap> &invoices);

// "STU-3F2A9" for a student id beginning 3f2a9.
QString walletId(const QString &studentId);
// "Fee Payment #<last group of the id>" for a use of the wallet, else the remarks.
QString creditLogTitle(const QVariantMap &log);
// The movement's day, "Shrawan 01, 2081".
QString creditLogDate(const QVariantMap &log);

} // namespace FeeCollectionMath
