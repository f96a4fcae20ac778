#include "features/finance/utils/VoucherText.h"

#include <cmath>

#include <QDate>
#include <QStringList>

#include "core/utils/AppError.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace VoucherText {

QString orText(const QVariant &value, const QString &fallback)
{
    return value.isNull() ? fallback : value.toString();
}

QString bsDate(const QVariant &stored, const QString &pattern, const QString &missing)
{
    if (stored.isNull())
        return missing;
    const QString text = stored.toString();
    // The date part of "yyyy-MM-ddT..." (or of a bare date).
    const QDate day = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    const bool timeOk = text.size() == 10 || (text.size() > 10 && (text.at(10) == u'T' || text.at(10) == u' '));
    if (!day.isValid() || !timeOk)
        return text;
    try {
        return NepaliDateTime::fromGregorianDate(day).format(pattern);
    } catch (const AppError &) {
        return text;
    }
}

QString plainAmount(const QVariant &amount)
{
    // Rounded to the paisa first: a stored figure that was never rounded
    // (a share of a salary) must not show fifteen digits.
    return MoneyText::shortest(MoneyText::round(amount.toDouble(), 2));
}

namespace {
const char *const kOnes[] = {"",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                             "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                             "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char *const kTens[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// 1..99
void underHundred(qint64 n, QStringList &words)
{
    if (n < 20) {
        words << QString::fromLatin1(kOnes[n]);
        return;
    }
    words << QString::fromLatin1(kTens[n / 10]);
    if (n % 10)
        words << QString::fromLatin1(kOnes[n % 10]);
}

// Any whole number above zero, in crores, lakhs, thousands and hundreds; a
// count of crores past 99 is itself spelt in the same grouping.
void spell(qint64 n, QStringList &words)
{
    if (n >= 10000000) {
        spell(n / 10000000, words);
        words << u"Crore"_s;
        n %= 10000000;
    }
    if (n >= 100000) {
        underHundred(n / 100000, words);
        words << u"Lakh"_s;
        n %= 100000;
    }
    if (n >= 1000) {
        underHundred(n / 1000, words);
        words << u"Thousand"_s;
        n %= 1000;
    }
    if (n >= 100) {
        words << QString::fromLatin1(kOnes[n / 100]) << u"Hundred"_s;
        n %= 100;
    }
    if (n > 0)
        underHundred(n, words);
}
} // namespace

QString amountInWords(double amount)
{
    // Whole paisa through the one rounding rule, so 0.125 and its neighbours
    // read as the voucher's figure does.
    const double rounded = MoneyText::round(std::fabs(amount), 2);
    const qint64 paisa = qint64(std::llround(rounded * 100));
    const qint64 rupees = paisa / 100;
    QStringList words;
    if (amount < 0 && paisa > 0)
        words << u"Minus"_s;
    if (rupees == 0)
        words << u"Zero"_s;
    else
        spell(rupees, words);
    QString text = words.join(u' ');
    if (paisa % 100)
        text += u" and %1/100"_s.arg(paisa % 100, 2, 10, QChar(u'0'));
    return text + u" Rupees Only"_s;
}

SchoolHeader schoolHeader(const QVariantMap &school)
{
    SchoolHeader header;
    const QString name = school.value(u"name"_s).toString();
    header.name = name.isEmpty() ? u"SCHOOL NAME"_s : name.toUpper();
    header.address = school.value(u"address"_s).toString();
    header.phone = school.value(u"phone"_s).toString();
    header.logoPath = school.value(u"logo_path"_s).toString();
    return header;
}

} // namespace VoucherText
