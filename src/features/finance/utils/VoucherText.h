#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Texts the voucher tabs, their dialogs and the voucher documents share.
// Safe on any thread.
namespace VoucherText {

// The value's text, or `fallback` when the value is missing (NULL).
QString orText(const QVariant &value, const QString &fallback);

// The Bikram Sambat day of a stored local ISO date-time, by `pattern`
// ("yyyy-MM-dd"). The calendar day of the stored text counts, as the reads'
// date ranges count it. Text that is not a date comes back as stored;
// a missing value gives `missing`.
QString bsDate(const QVariant &stored, const QString &pattern, const QString &missing = {});

// A stored amount rounded to the paisa, as plain number text: 1500 gives
// "1500.0", 2034.4827586 gives "2034.48".
QString plainAmount(const QVariant &amount);

// The amount in English words with the Nepali grouping (thousand, lakh,
// crore), paise as "and NN/100", ending " Rupees Only":
// 125050.75 gives "One Lakh Twenty Five Thousand Fifty and 75/100 Rupees Only".
QString amountInWords(double amount);

// The school's row as the voucher header reads it.
struct SchoolHeader {
    QString name;    // in capitals, "SCHOOL NAME" when absent
    QString address; // empty when absent
    QString phone;   // empty when absent
    QString logoPath;
};
SchoolHeader schoolHeader(const QVariantMap &school);

} // namespace VoucherText
