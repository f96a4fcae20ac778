#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// Fee statements as one PDF: for each student a run of A4 pages with the
// school header, three totals, the fee book with its running balance and two
// signature lines; every page carries "Page n of count" over the whole file.
// Touches no database itself: a bulk statement reads each student's book
// through `feeBookOf`. Any thread that may run `feeBookOf`.
class FeeBookPdfService {
public:
    using FeeBookSource = std::function<QList<QVariantMap>(const QString &studentId)>;

    static QByteArray generateFeeBookBytes(const std::optional<QList<QVariantMap>> &singleLedger,
                                           const std::optional<QVariantMap> &schoolHeader,
                                           const QList<QVariantMap> &students, const FeeBookSource &feeBookOf);
};
