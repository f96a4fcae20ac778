#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QVariantMap>

#include "core/pdf/PdfCanvas.h"

// Expense vouchers: A4 portrait, one framed voucher per expense stacked down
// the pages in the order given, never split across a page break. Reads each
// row's id, expense_date, paid_to, reference_no, payment_method, amount,
// remarks and category_name, and the school row's name, address and phone
// (an empty map when there is none). Throws AppError when the document
// cannot be drawn. Any thread once the application object exists.
class ExpensePdfService {
public:
    static constexpr qreal kSignatureLine = 100;
    static QByteArray generateExpensePdfBytes(const QList<QVariantMap> &rows, const QVariantMap &school);
    // The same written to `out` page by page from rows fed one at a time.
    static void writeExpenses(QIODevice &out, const PdfRowFeed &rows, const QVariantMap &school);
};
