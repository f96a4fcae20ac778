#pragma once

#include <optional>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/utils/Decimal.h"

class SqlConnection;
struct StudentModel;

// Fee categories and the invoices raised from them: the defaults, the fee
// setup's writes, the monthly bill run, admission and penalty bills.
// Runs on the database worker; every write stamps updated_at and is_synced 0.
class FeeRepository {
public:
    FeeRepository(SqlConnection &connection, QString schoolId);

    // The id a default category of a school always gets, on every machine, so
    // that two machines seeding the same school create the same rows.
    static QString defaultCategoryId(const QString &schoolId, const QString &name);
    // A grade as categories and the bill run compare it: "Grade " removed, trimmed.
    static QString normalizedGrade(const QString &grade);

    // The four defaults, only when the school has no live category.
    void ensureDefaultCategoriesExist();
    // The fee setup's reseed: "Admission", "Exam Fees" and "Fine/Penalty" when
    // the school has no live category; true when it seeded. The check and the
    // inserts are one transaction, so two reseeds cannot both seed.
    bool createSetupDefaults();

    // Inserts one category row (school_id set, applied_to_class read as
    // applied_to_grade); returns its row number. AppError for an unknown column.
    qint64 insertFeeCategory(QVariantMap row);
    // Live categories of the school, in table order.
    QList<QVariantMap> getAllFeeCategories();
    // Changes name, frequency, amount or applied_to_grade of a live category.
    void updateFeeCategory(const QString &id, const QVariantMap &changes);
    void deleteFeeCategory(const QString &id);

    // The bill run of one month key for one grade (none or "All": every grade),
    // with the chosen event fees; all rows or none. Returns the inserts tried.
    int generateInvoicesForGrade(const QString &billingMonth, const std::optional<QString> &grade,
                                 const QStringList &eventFeeIds);

    // The admission bill of a student just stored; a second call adds nothing.
    void createInitialAdmissionInvoice(const StudentModel &student);
    // What an admission bill is made from: the school's first category named
    // like "Admission" and the month billed. An import reads it once for all
    // its students; none when the school has no such category.
    struct AdmissionFee {
        QString categoryId;
        QString name;
        double amount = 0;
        QString billingMonth;
    };
    std::optional<AdmissionFee> admissionFee();
    // A student's standing discount on one fee category, as the latest active
    // scholarship row of that category gives it.
    struct Grant {
        bool percentage = false;
        Decimal value;
        // What it takes off a bill of `base`: never below 0 nor above the bill.
        Decimal off(const Decimal &base) const;
    };
    // The active scholarships of the school (of one student when given),
    // keyed by grantKey.
    QHash<QString, Grant> activeScholarships(const QString &studentId = {});
    static QString grantKey(const QString &studentId, const QString &category) { return studentId + u'\n' + category; }
    void createInitialAdmissionInvoice(const StudentModel &student, const AdmissionFee &fee);

    // A penalty bill under "Fine/Penalty", keyed by the current month.
    void createManualInvoice(const QString &feeName, const QString &grade, const QString &studentId,
                             const QString &section, double amount);

    // --- Payments and the wallet's movements ---

    // Settles the invoices in the order given with one payment: on each, first
    // the discount, then the money (cash + bank + wallet, `payTotal`); writes one
    // fee_transactions row and, with wallet money, lowers the student's wallet
    // and logs the use. All or nothing. Returns the payment's id, or none when
    // the list is empty or its first invoice is missing (nothing is written).
    // AppError, with nothing written, for a negative amount, a wallet amount
    // above the wallet's balance, or money or discount that the invoices cannot
    // take (more than 0.01 left over).
    std::optional<QString> processPartialPayment(const QStringList &invoiceIds, const QString &paymentMethod,
                                                 double walletAmount, double bankAmount, double cashAmount,
                                                 double discount, double payTotal,
                                                 const QString &bankReference = {});
    // Every wallet movement of the student, deleted or not, newest first.
    QList<QVariantMap> getCreditLogs(const QString &studentId);

    // Scholarships. Per student, the row of the student's latest save of this
    // fee name (the latest updated_at, then the last inserted); none when
    // that row is deleted.
    QList<QVariantMap> getLatestScholarshipsByFeeType(const QString &feeName);
    // The student's live rows of any name, latest effective date first.
    QList<QVariantMap> getScholarshipHistory(const QString &studentId);
    // For each record in order: retires the student's active rows of its name,
    // then inserts it (replacing a row of the same id). One transaction.
    void saveBulkScholarships(const QList<QVariantMap> &records);

private:
    bool seedDefaults(const QList<std::pair<QString, QString>> &namesAndFrequencies);

    SqlConnection &m_db;
    QString m_schoolId;

    // ---- Receipt centre reads (FeeQueries.cpp) ----
public:
    // Fee payments only (total_amount above 0): a wallet deposit is never a
    // receipt. Date-range reports take (from, grade, search, section, to); see
    // FeeReportFilter. Newest payment first, with student_name, roll_no and
    // the student's present class as current_grade and current_section.
    QList<QVariantMap> getTransactionHistory(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                             const QString &search, const std::optional<QString> &section,
                                             const std::optional<QDate> &to);
    // count, total (paid), wallet_used and subtotal, by the class recorded on
    // each payment; wallet_used is what the wallets paid (SettlingMoves::walletUsed).
    QVariantMap getFeeSummary(const std::optional<QDate> &from, const std::optional<QString> &grade,
                              const QString &search, const std::optional<QString> &section,
                              const std::optional<QDate> &to);
    // The invoices of a comma-separated id list as they are now; no query for
    // an empty list.
    QList<QVariantMap> getInvoicesForTransaction(const QString &invoiceIds);
    std::optional<QString> getCreditLogIdForTransaction(const QString &transactionId);
    // What the student still owes on unpaid bills. Errors reach the caller:
    // a failed read must not pass for "owes nothing".
    double getStudentRemainingDues(const QString &studentId);
    // Classes and sections of the school's live students, ascending; students
    // without one add nothing.
    QStringList getDistinctGrades();
    QStringList getDistinctSections();
};
