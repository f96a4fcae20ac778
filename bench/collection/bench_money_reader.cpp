// The money reader as the fee counter calls it on every keystroke of its cash
// and bank fields (InputRules::moneyValue), over texts it refuses (letters, a
// third decimal, a sign, a comma out of place, beyond the bound, "nan") and
// texts it takes, beside a plain C check of the same rule that gives the same
// answer. Nothing is stored, so there is no SQLite side and no size to grow:
// each row reads the texts 20,000 times over. Prints both times and the ratio;
// a refusal should cost no more than reading a figure that is taken.
#include <cstdio>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include "common/BenchTable.h"
#include "core/utils/InputRules.h"

namespace {

constexpr int kRounds = 7;
constexpr int kReads = 20000;
constexpr long long kMaxPaise = 99999999999LL; // 99,99,99,999.99

// A figure's paise, or false: digits with grouping commas ("1,00,000",
// "100,000"), one point, at most two places past zeros, blanks around, no
// sign, within the bound.
bool plainMoney(const char *s, long long *paise)
{
    while (*s == ' ')
        ++s;
    const char *end = s + std::strlen(s);
    while (end > s && end[-1] == ' ')
        --end;
    const char *point = static_cast<const char *>(std::memchr(s, '.', size_t(end - s)));
    const char *wholeEnd = point ? point : end;
    if (s == wholeEnd && (!point || point + 1 == end))
        return false;
    int groups[16];
    int count = 0;
    int run = 0;
    long long whole = 0;
    for (const char *p = s; p < wholeEnd; ++p) {
        if (*p == ',') {
            if (count == 15)
                return false;
            groups[count++] = run;
            run = 0;
        } else if (*p >= '0' && *p <= '9') {
            if (++run > 12 || whole > kMaxPaise)
                return false; // beyond the bound in any grouping
            whole = whole * 10 + (*p - '0');
        } else {
            return false;
        }
    }
    groups[count++] = run;
    if (count > 1) {
        const int middle = count > 2 ? groups[1] : 0;
        if (groups[0] < 1 || groups[0] > 3 || groups[count - 1] != 3 || (middle != 0 && middle != 2 && middle != 3)
            || (middle == 2 && groups[0] > 2))
            return false;
        for (int i = 1; i < count - 1; ++i)
            if (groups[i] != middle)
                return false;
    }
    long long fraction = 0;
    if (point) {
        const char *last = end;
        for (const char *p = point + 1; p < end; ++p)
            if (*p < '0' || *p > '9')
                return false;
        while (last > point + 1 && last[-1] == '0')
            --last;
        if (last - point - 1 > 2)
            return false;
        for (const char *p = point + 1; p < point + 3; ++p)
            fraction = fraction * 10 + (p < last ? *p - '0' : 0);
    }
    if (whole > kMaxPaise / 100 || whole * 100 + fraction > kMaxPaise)
        return false;
    *paise = whole * 100 + fraction;
    return true;
}

void compare(const QString &label, const QStringList &texts, const char *goal)
{
    std::vector<QByteArray> plain;
    for (const QString &t : texts)
        plain.push_back(t.toUtf8());
    int programTaken = 0;
    int plainTaken = 0;
    const SideBySide r = alternate(
        kRounds,
        [&] {
            programTaken = 0;
            for (int i = 0; i < kReads; ++i)
                for (const QString &t : texts)
                    programTaken += InputRules::moneyValue(t).has_value();
        },
        [&] {
            plainTaken = 0;
            long long paise = 0;
            for (int i = 0; i < kReads; ++i)
                for (const QByteArray &t : plain)
                    plainTaken += plainMoney(t.constData(), &paise);
        });
    if (programTaken != plainTaken)
        std::printf("  (the program took %d texts, plain C %d)\n", programTaken, plainTaken);
    printRow(label, int(texts.size()) * kReads, r, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Compares: InputRules::moneyValue beside a plain C check of the same rule, over the same texts.\n"
                "ms are medians, ratio the median per-round ratio [lowest-highest].\n");
    std::printf("%-58s %8s %11s %11s %8s %15s  %s\n", "path", "reads", "program ms", "plain C ms", "ratio", "range", "goal");
    compare(QStringLiteral("money reader: refused texts"),
            {QStringLiteral("abc"), QStringLiteral("5000.005"), QStringLiteral("-0"), QStringLiteral("1,0,0"),
             QStringLiteral("1000000000"), QStringLiteral("nan"), QStringLiteral("12,34"), QStringLiteral("-500")},
            "no dearer than taken");
    compare(QStringLiteral("money reader: taken texts"),
            {QStringLiteral("1,00,000.50"), QStringLiteral("1500"), QStringLiteral("30,000"), QStringLiteral("0.25"),
             QStringLiteral(" 750 "), QStringLiteral("99,99,99,999.99"), QStringLiteral("1500.500"), QStringLiteral("0")},
            "-");
    return 0;
}
