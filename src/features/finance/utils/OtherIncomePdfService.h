#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QVariantMap>

#include "core/pdf/PdfCanvas.h"

// Income vouchers: A5 landscape, one voucher a page, in list order. Reads
// each row's id, income_date, category, amount, received_from,
// payment_method and reference_no, and the school row's name, address,
// phone and logo_path (an empty map when there is none); the logo is read
// from the media store once per document and left out when it cannot be
// read. Throws AppError when the document cannot be drawn. Any thread once
// the application object exists.
class OtherIncomePdfService {
public:
    static constexpr qreal kSignatureLine = 110;
    static QByteArray generateIncomeVoucher(const QVariantMap &row, const QVariantMap &school);
    static QByteArray generateBulkIncomes(const QList<QVariantMap> &rows, const QVariantMap &school);
    // The same written to `out` page by page from rows fed one at a time.
    static void writeIncomes(QIODevice &out, const PdfRowFeed &rows, const QVariantMap &school);
};
