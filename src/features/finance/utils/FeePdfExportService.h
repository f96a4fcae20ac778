#pragma once

#include <functional>

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "core/pdf/PdfCanvas.h"

// The layout of a fee receipt: a boxed voucher per payment, or a small
// receipt with the bill's breakdown by means of payment.
enum class ReceiptType { full, compact };

// Fee receipts as one PDF, receipts following one another down A4 pages.
// Each transaction is a fee_transactions row with student_name and roll_no
// and `items`, its invoice lines. Touches no database; any thread. Throws
// AppError when a payment cannot be drawn (no payment date, say).
class FeePdfExportService {
public:
    static QByteArray generateReceiptPdfBytes(const QList<QVariantMap> &transactions, const QVariantMap &schoolHeader,
                                              ReceiptType type);
    // The same, the transactions handed to the sink one at a time as the
    // receipts are drawn, so a long batch is never held whole.
    using Sink = PdfRowSink;
    using Feed = PdfRowFeed;
    static QByteArray generateReceiptPdfBytes(const Feed &feed, const QVariantMap &schoolHeader, ReceiptType type);
    // The same written to `out` page by page: a batch of any length in the
    // memory of a page. `progress` hears how many receipts are drawn.
    static void writeReceipts(QIODevice &out, const Feed &feed, const QVariantMap &schoolHeader, ReceiptType type,
                              const std::function<void(qsizetype drawn)> &progress = {});

    // "Shrawan 2081" for "2024-07"; "N/A" for none; a key that cannot be
    // read comes back unchanged.
    static QString formatBillingMonth(const QVariant &key);
};
