#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "features/finance/data/FeeReportFilter.h"

class SqlConnection;

// The receipt centre's lists, read a page (or a window) at a time with their
// count, rather than whole: the fee payments of the transaction history and
// the expense and income vouchers of their searches, each in the order of
// its whole list, with the ids of every row in that order (the heading box)
// and the rows of chosen ids in the order given, read a slice at a time (the
// PDFs). Each is defined beside the whole list's read, whose conditions it
// shares. Runs on the database worker.
namespace FeeHistoryReads {
struct Page {
    QList<QVariantMap> rows;
    int total = 0;
    int index = 0; // the page shown: a page past the end falls back to the last
};
// rowsPerPage 0 or below: every row.
Page page(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter, int rowsPerPage, int pageIndex);
int count(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter);
QList<QVariantMap> window(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter, int limit,
                          int offset);
QStringList ids(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter);
// The same ids as a query (constant SQL; its values appended to params).
QString idsQuery(const QString &schoolId, const FeeReportFilter &filter, QVariantList &params);
void forEach(SqlConnection &db, const QString &schoolId, const QStringList &ids,
             const std::function<void(const QVariantMap &row)> &visit);
} // namespace FeeHistoryReads

namespace ExpenseVoucherReads {
// limit -1: every row from offset.
QList<QVariantMap> window(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                          const std::optional<QDateTime> &to, int limit, int offset);
int count(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
          const std::optional<QDateTime> &to);
QStringList ids(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                const std::optional<QDateTime> &to);
QList<QVariantMap> byIds(SqlConnection &db, const QStringList &ids);
} // namespace ExpenseVoucherReads

namespace IncomeVoucherReads {
QList<QVariantMap> window(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                          const std::optional<QDateTime> &to, int limit, int offset);
int count(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
          const std::optional<QDateTime> &to);
QStringList ids(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                const std::optional<QDateTime> &to);
QList<QVariantMap> byIds(SqlConnection &db, const QStringList &ids);
} // namespace IncomeVoucherReads
