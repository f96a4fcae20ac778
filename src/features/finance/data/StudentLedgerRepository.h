#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "core/utils/Decimal.h"
#include "core/utils/ListPage.h"

class SqlConnection;

// The student directory with what each student still owes, and one
// student's fee book: every bill, payment, wallet use, discount and move of
// the settling in date order, with a running balance that ends at the
// directory's balance, which is what the student's bills leave open.
// Runs on the database worker; errors reach the caller.
class StudentLedgerRepository {
public:
    StudentLedgerRepository(SqlConnection &connection, QString schoolId);

    // Live students (grade or section none or "All" filter nothing; the
    // search matches names and id), first name ascending by character code,
    // each with current_balance = live dues - (paid + wallet + discount) of
    // live fee payments - the settling's moves.
    QList<QVariantMap> getStudentDirectory(const std::optional<QString> &grade, const QString &search,
                                           const std::optional<QString> &section);

    // One page of the same directory, in its order, with its count; rows
    // and figures as getStudentDirectory gives them. rowsPerPage 0 or below:
    // every row. A page past the end gives the last.
    struct DirectoryPage {
        QList<QVariantMap> rows;
        ListPage page;
    };
    DirectoryPage getDirectoryPage(const std::optional<QString> &grade, const QString &search,
                                   const std::optional<QString> &section, int rowsPerPage, int pageIndex);
    // The same directory a window at a time (the whole list shown as it
    // scrolls), its count, and the query of its ids in its order (constant
    // SQL, its values appended to params).
    int countDirectory(const std::optional<QString> &grade, const QString &search,
                       const std::optional<QString> &section);
    QList<QVariantMap> getDirectoryWindow(const std::optional<QString> &grade, const QString &search,
                                          const std::optional<QString> &section, int limit, int offset);
    QString directoryIdsQuery(const std::optional<QString> &grade, const QString &search,
                              const std::optional<QString> &section, QVariantList &params) const;
    // Students by id in the order given, with the fields a statement prints.
    QList<QVariantMap> getDirectoryStudents(const QStringList &ids);

    // Rows with date, description, particulars, grade, month, debit, credit,
    // type ("DUE", "PAYMENT", "CREDIT_USED", "DISCOUNT", and the settling's
    // "TO_WALLET" and "OWED_AGAIN", whose credit is negative), priority,
    // balance and display_date (Gregorian "yyyy-MM-dd"), in book order.
    QList<QVariantMap> getStudentFeeBook(const QString &studentId);

    // A book's totals, as the fee book tab and the statement print them.
    struct Totals {
        Decimal debit;
        Decimal credit;
        Decimal balance() const { return debit - credit; }
    };
    static Totals totalsOf(const QList<QVariantMap> &book);

    // The Bikram Sambat month name a bill's billing_month stands for ("-"
    // for none); text that cannot be read stays as it is.
    static QString monthNameOf(const QString &billingMonth);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};
