#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QVariantMap>

// Fee statements as one PDF: for each student a run of A4 pages with the
// school header, three totals, the fee book with its running balance and two
// signature lines; every page carries "Page n of count" over the whole file.
// Touches no database itself: a bulk statement reads each student's book
// through `feeBookOf`. Any thread that may run `feeBookOf`; throws AppError.
class FeeBookPdfService {
public:
    using FeeBookSource = std::function<QList<QVariantMap>(const QString &studentId)>;
    // A line saying how far the work has come, called as it goes.
    using Progress = std::function<void(const QString &step)>;

    static QByteArray generateFeeBookBytes(const std::optional<QList<QVariantMap>> &singleLedger,
                                           const std::optional<QVariantMap> &schoolHeader,
                                           const QList<QVariantMap> &students, const FeeBookSource &feeBookOf);
    // The same document written to `out` page by page, one student's book
    // held at a time (the rest wait in a working file on disk): the
    // statement of every student of the school in the memory of one book.
    static void writeFeeBook(QIODevice &out, const std::optional<QList<QVariantMap>> &singleLedger,
                             const std::optional<QVariantMap> &schoolHeader, const QList<QVariantMap> &students,
                             const FeeBookSource &feeBookOf, const Progress &progress = {});
};
