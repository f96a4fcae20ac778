// Two counters of one school taking money and registering students before
// they sync: after syncing both agree with each other and with the receipts.
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "common/PdfText.h"
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "core/utils/DesktopServices.h"
#include "core/cloud/CloudError.h"
#include "core/database/SqlConnection.h"
#include "core/sync/SyncTables.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/FinanceReportRepository.h"
#include "features/finance/screens/tabs/WalletHistoryTab.h"
#include "features/parents/data/ParentRepository.h"
#include "features/students/utils/StudentImportHelper.h"

using namespace Qt::StringLiterals;
using RecordConventions::kSchoolKey;

namespace {

void deposit(SyncOffice &office, double amount)
{
    QVERIFY(office.db->run([amount](SqlConnection &c) {
                          return AdvanceRepository(c, kSchoolKey)
                              .depositAdvance(u"s1"_s, amount, u"Cash"_s, QString(), u"5"_s, u"A"_s);
                      }).result());
}

void pay(SyncOffice &office, double fromWallet, double cash)
{
    office.db->run([fromWallet, cash](SqlConnection &c) {
                  FeeRepository(c, kSchoolKey)
                      .processPartialPayment({u"inv"_s}, u"Cash"_s, fromWallet, 0, cash, 0, fromWallet + cash);
              }).waitForFinished();
}

// The invoice and the wallet as an office holds them.
QString balances(SyncOffice &office)
{
    return office.scalar(u"SELECT printf('%.2f', i.remaining_balance) || ' ' || i.status || ' / ' || printf('%.2f', w.balance) "
                         "FROM fee_invoices i, student_credits w WHERE i.id = 'inv' AND w.student_id = 's1'"_s)
        .toString();
}

// What the receipts leave: the invoice less every payment on it, and the
// deposits less every use of the wallet.
QString fromReceipts(SyncOffice &office)
{
    const double paid = office.scalar(u"SELECT TOTAL(total_amount) FROM fee_transactions WHERE invoice_ids = 'inv'"_s).toDouble();
    const double deposited = office.scalar(u"SELECT TOTAL(paid_amount) FROM fee_transactions WHERE invoice_ids IS NULL"_s).toDouble();
    const double used = office.scalar(u"SELECT TOTAL(advance_amount) FROM fee_transactions"_s).toDouble();
    const double rest = 32500 - paid;
    return u"%1 %2 / %3"_s.arg(QString::number(rest, 'f', 2), rest <= 0 ? u"Paid"_s : u"Partial"_s,
                               QString::number(deposited - used, 'f', 2));
}

// What an office shows of the operations below: each appears whole or not at all.
QString operations(SyncOffice &office)
{
    return office.scalar(u"SELECT (SELECT status FROM fee_invoices WHERE id = 'inv-w') || ' / payments ' || "
                         "(SELECT COUNT(*) FROM fee_transactions WHERE invoice_ids = 'inv-w') || ' / wallet uses ' || "
                         "(SELECT COUNT(*) FROM student_credit_logs WHERE student_id = 'sw1' AND type = 'USAGE') || ' / salary ' || "
                         "ifnull((SELECT group_concat(payment_method, '+') FROM (SELECT payment_method FROM expenses "
                         "WHERE paid_to = 'Hari Gurung' ORDER BY payment_method)), '')"_s)
        .toString();
}

// A row written straight into the stand-in's file, as a client that skips
// the cloud's rules (or a project made with an older file) leaves it; it
// arrives now.
void writeIntoCloud(CloudStandin &cloud, const QString &table, const QVariantMap &row)
{
    SqlConnection file(cloud.dataFile());
    QStringList names;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        names << it.key();
        values << it.value();
    }
    names << u"arrived_at"_s;
    values << QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ss.zzz000"_s);
    file.exec(u"INSERT OR REPLACE INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s),
                                                                  QStringList(names.size(), u"?"_s).join(u", "_s)),
              values);
}

// A subject, and a first terminal exam of 2081 of its own type.
void addExam(SyncOffice &office, const QString &subject, const QString &type, const QString &exam, const QString &stamp)
{
    office.exec(u"INSERT INTO subjects (id, school_id, name, updated_at) VALUES (?, ?, 'Science', ?)"_s, {subject, kSchoolKey, stamp});
    office.exec(u"INSERT INTO exam_types (id, school_id, name, updated_at) VALUES (?, ?, 'Terminal', ?)"_s, {type, kSchoolKey, stamp});
    office.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) "
                "VALUES (?, ?, ?, '2081', 'First Terminal', ?)"_s,
                {exam, kSchoolKey, type, stamp});
}

// Rows of the cloud's file as if they had arrived the given minutes ago: long
// before a pull's re-read window, so only their parent's coming brings them.
void arrivedLongAgo(CloudStandin &cloud, const QString &idPrefix, int minutes)
{
    SqlConnection file(cloud.dataFile());
    const QString stamp = QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(u"yyyy-MM-ddTHH:mm:ss.zzz000"_s);
    for (const QString &table : SyncTables::order()) {
        const QStringList columns = file.tableColumns(SyncTables::cloudTable(table));
        if (!columns.contains(u"arrived_at"_s) || !columns.contains(u"id"_s))
            continue;
        const QString owned = columns.contains(u"student_id"_s) ? u" OR student_id LIKE ?"_s : QString();
        QVariantList values{stamp, idPrefix + u'%'};
        if (!owned.isEmpty())
            values << idPrefix + u'%';
        file.exec(u"UPDATE %1 SET arrived_at = ? WHERE id LIKE ?%2"_s.arg(SyncTables::cloudTable(table), owned), values);
    }
}

// A record changed in the cloud's file, arriving now.
void changeInCloud(CloudStandin &cloud, const QString &table, const QString &id, const QVariantMap &changes)
{
    SqlConnection file(cloud.dataFile());
    QStringList sets;
    QVariantList values;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        sets << it.key() + u" = ?"_s;
        values << it.value();
    }
    sets << u"arrived_at = ?"_s;
    values << QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ss.zzz000"_s) << id;
    QCOMPARE(file.exec(u"UPDATE %1 SET %2 WHERE id = ?"_s.arg(table, sets.join(u", "_s)), values), 1);
}

// How many rows of each kind stand on the student here: its bills,
// scholarships, wallet, wallet moves, payments, shares, marks, results.
QString rowsOf(SyncOffice &office, const QString &student)
{
    QStringList counts;
    for (const char16_t *table : {u"fee_invoices", u"scholarships", u"student_credits", u"student_credit_logs",
                                  u"fee_transactions", u"fee_payment_allocations", u"marks_entry", u"exam_results_final"})
        counts << office.scalar(u"SELECT COUNT(*) FROM %1 WHERE student_id = ?"_s.arg(QString::fromUtf16(table)), {student}).toString();
    return counts.join(u' ');
}

int heldRows(SyncOffice &office)
{
    if (office.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'sync_held_rows'"_s).toInt() == 0)
        return 0;
    return office.scalar(u"SELECT COUNT(*) FROM sync_held_rows"_s).toInt();
}

// A student of class 5-A (surname Rai, first name the id capitalised) and a
// monthly Tuition of 4,000 for every class (category "c-<id>"), written now.
void monthlyTuitionStudent(SyncOffice &office, const QString &id)
{
    office.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
                "VALUES (?, ?, ?, 'Rai', '5', 'A', 'active', ?)"_s,
                {id, kSchoolKey, id.left(1).toUpper() + id.mid(1), NepalDay::nowStamp()});
    office.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, frequency, applied_to_grade, updated_at) "
                "VALUES (?, ?, 'Tuition', 4000, 'Monthly', 'All', ?)"_s, {u"c-"_s + id, kSchoolKey, NepalDay::nowStamp()});
}

// The dues lines of the statement of income and expenditure from `first`
// to the day before `next`, as one office reads it.
QString duesOf(SyncOffice &office, QDate first, QDate next)
{
    const QString start = first.toString(u"yyyy-MM-dd 00:00:00"_s);
    const QString end = next.addDays(-1).toString(u"yyyy-MM-dd 23:59:59"_s);
    const QVariantMap s = office.db->run([=](SqlConnection &c) {
        return FinanceReportRepository(c).getFinancialSummary(end, start);
    }).result();
    return u"arrears %1 period %2"_s.arg(s.value(u"arrears_dues"_s).toDouble()).arg(s.value(u"period_dues"_s).toDouble());
}

// A student of class 5-A with one Tuition bill of July 2024 (and its
// category), written at `office` with the given stamp; NULL name parts and
// roll as the forms leave them.
void billedStudent(SyncOffice &office, const QString &student, const QString &invoice, const QVariant &first,
                   const QVariant &last, const QVariant &roll, double due, const QString &stamp)
{
    office.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, remarks, status, "
                "updated_at) VALUES (?, ?, ?, ?, '5', 'A', ?, '', 'active', ?)"_s,
                {student, kSchoolKey, first, last, roll, stamp});
    office.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES (?, ?, 'Tuition', ?, ?)"_s,
                {u"c-"_s + student, kSchoolKey, due, stamp});
    office.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                "remaining_balance, status, updated_at) VALUES (?, ?, ?, ?, 'Tuition', '2024-07', ?, ?, 'Unpaid', ?)"_s,
                {invoice, kSchoolKey, student, u"c-"_s + student, due, due, stamp});
}

// What one office shows of one wallet, each reader on its own line: the
// WALLET tab's row, its cards, the statement on screen (description,
// in, out, balance) and the figures of its PDF, for the student found by
// `name` over the given days.
QStringList walletAsShown(SyncOffice &office, const QString &name, const std::optional<QDate> &from,
                          const std::optional<QDate> &to)
{
    QStringList shown;
    WalletHistoryTab tab(*office.db);
    tab.resize(1000, 600);
    tab.show();
    QSignalSpy lines(&tab, &WalletHistoryTab::groupsShown);
    tab.setInputs(name, {}, {}, from, to);
    if (lines.isEmpty() && !lines.wait())
        return {u"no lines"_s};
    auto *table = tab.findChild<QTableView *>(u"walletTable"_s);
    const auto cell = [table](int row, int column) { return table->model()->index(row, column).data().toString(); };
    for (int row = 0; row < table->model()->rowCount(); ++row)
        shown << u"row: %1 opening %2 used %3 remaining %4"_s.arg(cell(row, 1), cell(row, 4), cell(row, 5), cell(row, 6));

    const QVariantMap cards = office.db->run([=](SqlConnection &c) {
        return AdvanceRepository(c, kSchoolKey).getWalletSummary(from, {}, name, {}, to);
    }).result();
    shown << u"cards: opening %1 used %2 balance %3"_s.arg(cards.value(u"opening_balance"_s).toDouble())
                 .arg(cards.value(u"used_amount"_s).toDouble())
                 .arg(cards.value(u"current_balance"_s).toDouble());
    if (table->model()->rowCount() == 0)
        return shown;

    QSignalSpy statement(&tab, &WalletHistoryTab::statementShown);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 7)).center());
    if (statement.isEmpty() && !statement.wait())
        return shown << u"no statement"_s;
    QDialog *dialog = tab.findChild<QDialog *>(u"walletStatementDialog"_s);
    auto *moves = dialog->findChild<QTableWidget *>(u"statementTable"_s);
    for (int row = 0; row < moves->rowCount(); ++row)
        shown << u"screen: %1 | %2 | %3 | %4"_s.arg(moves->item(row, 1)->text().left(28), moves->item(row, 3)->text(),
                                                   moves->item(row, 4)->text(), moves->item(row, 5)->text());

    // The PDF as the statement's SAVE & OPEN PDF writes it: its lines' figures.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"wallet.pdf"_s);
    DesktopServices::recordCalls(true);
    FileDialogs::setNextFileName(path);
    QSignalSpy exported(&tab, &WalletHistoryTab::exportFinished);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveStatementButton"_s), Qt::LeftButton);
    if (exported.isEmpty() && !exported.wait())
        return shown << u"no PDF"_s;
    PdfText::keep(path, u"wallet-statement.pdf"_s);
    static const QRegularExpression figures(uR"((OPENING BALANCE|CLOSING BALANCE|\s-?\d+\.\d\d|\s-(?=\s)))"_s);
    QString pdf;
    for (const QString &line : PdfText::fileText(path).split(u'\n')) {
        QString row;
        for (auto it = figures.globalMatch(line); it.hasNext();)
            row += u' ' + it.next().captured(1).trimmed();
        if (row.contains(u'.'))
            shown << u"pdf:"_s + row;
    }
    return shown;
}

// The offices' clock at a wall time of Nepal, while in scope; then back
// where it was, so the tests after go on from there.
class NepalTimeAt {
public:
    NepalTimeAt() : m_resume(g_syncNowUs) {}
    ~NepalTimeAt() { g_syncNowUs = m_resume; }
    NepalTimeAt(const NepalTimeAt &) = delete;
    NepalTimeAt &operator=(const NepalTimeAt &) = delete;
    void set(QDate day, QTime time)
    {
        g_syncNowUs = QDateTime(day, time, Qt::OffsetFromUTC, int(NepaliDateTime::kNepalOffsetSeconds)).toMSecsSinceEpoch() * 1000;
    }

private:
    qint64 m_resume;
};

} // namespace

class OfficesSyncTest : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // Office 1 takes 10,000 (2,000 of it from the wallet) and a deposit of
    // 1,000; office 2 takes 5,000 (3,000 from the wallet) for the same
    // invoice before either syncs. Neither payment is lost.
    void concurrentPaymentsAddUp()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('s1', ?, 'Sita', 'Rai', '5', 'A', 'active', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c', ?, 'Tuition', 32500, ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES ('inv', ?, 's1', 'c', 'Tuition', '2024-07', 32500, 32500, "
               "'Unpaid', ?)"_s,
               {kSchoolKey, stamp});
        deposit(a, 5000);
        a.run();
        b.run();
        QCOMPARE(balances(b), u"32500.00 Unpaid / 5000.00"_s);

        pay(a, 2000, 8000);
        deposit(a, 1000);
        pay(b, 3000, 2000);
        a.run();
        b.run();
        a.run();

        QCOMPARE(balances(a), u"17500.00 Partial / 1000.00"_s);
        QCOMPARE(balances(b), balances(a));
        QCOMPARE(fromReceipts(b), balances(b));
        QCOMPARE(fromReceipts(a), balances(a));
        // The cloud holds the same figure, so a third machine starts right.
        SyncOffice c(m_cloud.client());
        c.run();
        QCOMPARE(balances(c), balances(a));
    }

    // An invoice paid partly before payments recorded their shares keeps
    // that part when a later payment settles it.
    void paymentsFromBeforeSharesCount()
    {
        SyncOffice a(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('s2', ?, 'Gita', 'Rai', '5', 'A', 'active', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c2', ?, 'Tuition', 1000, ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES ('old', ?, 's2', 'c2', 'Tuition', '2024-07', 1000, 600, "
               "'Partial', ?)"_s,
               {kSchoolKey, stamp});
        a.db->run([](SqlConnection &c) {
                FeeRepository(c, kSchoolKey).processPartialPayment({u"old"_s}, u"Cash"_s, 0, 0, 100, 0, 100);
            }).waitForFinished();
        a.run();
        QCOMPARE(a.scalar(u"SELECT printf('%.2f', remaining_balance) || ' ' || status FROM fee_invoices WHERE id = 'old'"_s).toString(),
                 u"500.00 Partial"_s);
    }

    // A fee payment, a bill run and a salary payment made on one office
    // reach the cloud each in one request: while the requests fail or the
    // connection drops, nothing of them is there and the other office sees
    // no half of one; the next clean sync brings each whole, its rows under
    // one arrival stamp.
    void operationsArriveWhole()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('sw1', ?, 'Sita', 'Gurung', '9', 'A', 'active', ?), ('sw3', ?, 'Mina', 'Gurung', '9', 'A', 'active', ?)"_s,
               {kSchoolKey, stamp, kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, applied_to_grade, frequency, updated_at) "
               "VALUES ('cw', ?, 'Tuition', 32500, '9', 'Monthly', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES ('inv-w', ?, 'sw1', 'cw', 'Tuition', '2024-07', 32500, 32500, "
               "'Unpaid', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, updated_at) "
               "VALUES ('stw', ?, 'Hari', 'Gurung', 'Teaching', 30000, 'active', ?)"_s,
               {kSchoolKey, stamp});
        QVERIFY(a.db->run([](SqlConnection &c) {
                        return AdvanceRepository(c, kSchoolKey).depositAdvance(u"sw1"_s, 5000, u"Cash"_s, QString(), u"9"_s, u"A"_s);
                    }).result());
        a.run();
        b.run();
        QCOMPARE(operations(b), u"Unpaid / payments 0 / wallet uses 0 / salary "_s);

        a.db->run([](SqlConnection &c) {
                FeeRepository(c, kSchoolKey).processPartialPayment({u"inv-w"_s}, u"Cash"_s, 2000, 0, 30500, 0, 32500);
            }).waitForFinished();
        const int billed = a.db->run([](SqlConnection &c) {
                                    return FeeRepository(c, kSchoolKey).generateInvoicesForGrade(u"2024-08"_s, u"9"_s, {});
                                }).result();
        QVERIFY(billed >= 2); // the cloud holds other tests' categories and students too
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM fee_invoices WHERE billing_month = '2024-08' AND category_id = 'cw'"_s).toInt(), 2);
        const NepaliDateTime today = NepaliDateTime::now();
        const NepaliDateTime from(today.year(), today.month(), 1);
        const NepaliDateTime to(today.year(), today.month(), NepaliDateTime::daysInMonth(today.year(), today.month()));
        StaffLedgerController payroll(*a.db);
        QVERIFY(done(payroll.init()));
        const auto staff = std::find_if(payroll.allStaff().begin(), payroll.allStaff().end(),
                                        [](const StaffModel &m) { return m.id == u"stw"_s; });
        QVERIFY(staff != payroll.allStaff().end());
        QVERIFY(done(payroll.processPayment(2, from.format(u"yyyy-MM-dd"_s), *staff, to.format(u"yyyy-MM-dd"_s), 2000, 28000)));
        const QString afterAll = u"Paid / payments 1 / wallet uses 1 / salary Accrual+Adjustment+Cash"_s;
        QCOMPARE(operations(a), afterAll);

        // Every request of the push refused; then the connection lost at the first
        // (twice: the network layer sends a request once more on a dropped connection).
        const QString rpc = u"/rest/v1/rpc/"_s;
        for (const auto &[mode, count] : {std::pair{u"error"_s, 20}, std::pair{u"drop"_s, 2}}) {
            QVERIFY(m_cloud.standin().injectFaults(mode, count, rpc));
            a.run();
            QVERIFY2(a.sync->errorMessage(), qPrintable(mode));
            QVERIFY(m_cloud.standin().injectFaults(u"none"_s, 0));
            b.run();
            QCOMPARE(b.sync->errorMessage(), std::nullopt);
            QCOMPARE(operations(b), u"Unpaid / payments 0 / wallet uses 0 / salary "_s);
            QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM fee_invoices WHERE billing_month = '2024-08' AND category_id = 'cw'"_s).toInt(), 0);
            QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM expenses WHERE is_synced = 0"_s).toInt(), 3);
        }

        a.run();
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        b.run();
        QCOMPARE(operations(b), afterAll);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM fee_invoices WHERE billing_month = '2024-08' AND category_id = 'cw'"_s).toInt(), 2);
        for (const QString &table : {u"fee_invoices"_s, u"fee_transactions"_s, u"student_credits"_s,
                                     u"student_credit_logs"_s, u"expenses"_s})
            QCOMPARE(b.query(u"SELECT * FROM %1 ORDER BY id"_s.arg(table)).size(),
                     a.query(u"SELECT * FROM %1 ORDER BY id"_s.arg(table)).size());

        // In the cloud each operation carries one arrival stamp: it came in one request.
        const auto arrivals = [this](const QString &table, const CloudQuery &query) {
            QSet<QString> stamps;
            const auto rows = m_cloud.client()->select(table, query);
            if (!waitFor(rows))
                return -1;
            for (const QVariantMap &row : rows.result())
                stamps << row.value(u"arrived_at"_s).toString();
            return int(stamps.size());
        };
        QCOMPARE(arrivals(u"expenses"_s, CloudQuery().eq(u"paid_to"_s, u"Hari Gurung"_s)), 1);
        QCOMPARE(arrivals(u"fee_invoices"_s, CloudQuery().eq(u"category_id"_s, u"cw"_s).eq(u"billing_month"_s, u"2024-08"_s)), 1);
        const QString payment = a.scalar(u"SELECT id FROM fee_transactions WHERE invoice_ids = 'inv-w'"_s).toString();
        const auto paidInvoice = m_cloud.client()->selectOne(u"fee_invoices"_s, CloudQuery().eq(u"id"_s, u"inv-w"_s));
        const auto paymentRow = m_cloud.client()->selectOne(u"fee_transactions"_s, CloudQuery().eq(u"id"_s, payment));
        QVERIFY(waitFor(paidInvoice) && waitFor(paymentRow) && paidInvoice.result() && paymentRow.result());
        QCOMPARE(paidInvoice.result()->value(u"status"_s).toString(), u"Paid"_s);
        QCOMPARE(paidInvoice.result()->value(u"arrived_at"_s), paymentRow.result()->value(u"arrived_at"_s));
    }

    // Rows no store of the program would write: the cloud refuses each with
    // its reason; one that reached the cloud's file anyway is set aside on
    // the office with a notice naming the table, the record and the rule,
    // the row behind it syncs, and a later good version takes its place.
    void rowsTheStoresRefuseAreSetAside_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("bad");
        QTest::addColumn<QVariantMap>("fix");
        QTest::addColumn<QVariantMap>("sibling"); // what the good row behind it changes besides the fix
        QTest::addColumn<QString>("rule");
        const QVariantMap student{{u"id"_s, u"st-bad"_s}, {u"school_id"_s, kSchoolKey}, {u"grade"_s, u"5"_s},
                                  {u"updated_at"_s, u"2024-07-01T10:00:00.000000"_s}};
        QVariantMap longName = student;
        longName.insert(u"first_name"_s, QString(201, u'a'));
        QTest::newRow("a name past its limit")
            << u"students"_s << longName
            << QVariantMap{{u"first_name"_s, u"Asha"_s}} << QVariantMap() << u"first_name: longer than 200 characters"_s;
        QVariantMap named = student;
        named.insert(u"id"_s, u"st-ctl"_s);
        named.insert(u"first_name"_s, u"Sita\u0001"_s);
        QTest::newRow("a control character in a name")
            << u"students"_s << named << QVariantMap{{u"first_name"_s, u"Sita"_s}} << QVariantMap()
            << u"first_name: holds a control character"_s;
        QTest::newRow("a stamp with a blank")
            << u"parents"_s
            << QVariantMap{{u"id"_s, u"pa-bad"_s}, {u"school_id"_s, kSchoolKey}, {u"father_name"_s, u"Ram"_s},
                           {u"updated_at"_s, u" 2024-07-01T10:00:00.000000"_s}}
            << QVariantMap{{u"updated_at"_s, u"2024-07-01T10:00:00.000000"_s}} << QVariantMap() << u"is not a stamp"_s;
        const QVariantMap payment{{u"id"_s, u"ft-bad"_s}, {u"school_id"_s, kSchoolKey}, {u"student_id"_s, u"st-base"_s},
                                  {u"total_amount"_s, 100}, {u"paid_amount"_s, 100}, {u"cash_amount"_s, 100},
                                  {u"payment_date"_s, u"2024-07-01T10:00:00.000+05:45"_s},
                                  {u"updated_at"_s, u"2024-07-01T04:15:00.000000"_s}};
        QVariantMap finer = payment;
        finer.insert(u"total_amount"_s, 12.345);
        QTest::newRow("money finer than a paisa")
            << u"fee_transactions"_s << finer << QVariantMap{{u"total_amount"_s, 12.35}} << QVariantMap()
            << u"total_amount: 12.345 has more than two decimals"_s;
        QVariantMap february = payment;
        february.insert(u"id"_s, u"ft-feb"_s);
        february.insert(u"payment_date"_s, u"2026-02-31T10:00:00.000+05:45"_s);
        QTest::newRow("a payment on 31 February")
            << u"fee_transactions"_s << february << QVariantMap{{u"payment_date"_s, u"2026-02-28T10:00:00.000+05:45"_s}}
            << QVariantMap() << u"payment_date: \"2026-02-31T10:00:00.000+05:45\" is not a stamp"_s;
        QVariantMap offset = payment;
        offset.insert(u"id"_s, u"ft-off"_s);
        offset.insert(u"payment_date"_s, u"2024-07-01T10:00:00.000+15:00"_s);
        QTest::newRow("a payment stamped +15:00")
            << u"fee_transactions"_s << offset << QVariantMap{{u"payment_date"_s, u"2024-07-01T10:00:00.000+05:45"_s}}
            << QVariantMap() << u"payment_date: \"2024-07-01T10:00:00.000+15:00\" is not a stamp"_s;
        QTest::newRow("pass above full marks")
            << u"exam_schedules"_s
            << QVariantMap{{u"id"_s, u"es-bad"_s}, {u"school_id"_s, kSchoolKey}, {u"exam_id"_s, u"ex-base"_s},
                           {u"subject_id"_s, u"sub-base"_s}, {u"grade_level"_s, u"6"_s}, {u"full_marks"_s, 50},
                           {u"pass_marks"_s, 60}, {u"updated_at"_s, u"2024-07-01T04:15:00.000000"_s}}
            << QVariantMap{{u"pass_marks"_s, 20}} << QVariantMap{{u"grade_level"_s, u"7"_s}}
            << u"Paper: pass marks must be between 0 and the full marks (50.0)."_s;
        QTest::newRow("a mark above its paper's full marks")
            << u"marks_entry"_s
            << QVariantMap{{u"id"_s, u"mk-bad"_s}, {u"school_id"_s, kSchoolKey}, {u"student_id"_s, u"st-base"_s},
                           {u"subject_id"_s, u"sub-base"_s}, {u"exam_id"_s, u"ex-base"_s}, {u"grade_level"_s, u"5"_s},
                           {u"marks_obtained"_s, 1e9}, {u"updated_at"_s, u"2024-07-01T04:15:00.000000"_s}}
            << QVariantMap{{u"marks_obtained"_s, 45}} << QVariantMap{{u"batch"_s, u"2081"_s}}
            << u"marks_obtained: 1000000000 is more than the full marks 80"_s;
    }
    void rowsTheStoresRefuseAreSetAside()
    {
        QFETCH(QString, table);
        QFETCH(QVariantMap, bad);
        QFETCH(QVariantMap, fix);
        QFETCH(QVariantMap, sibling);
        QFETCH(QString, rule);
        const QString id = bad.value(u"id"_s).toString();

        // What the rows stand on: a student, and a class 5 paper of 80 marks.
        SyncOffice a(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, grade, status, updated_at) "
               "VALUES ('st-base', ?, 'Mina', '5', 'active', ?)"_s, {kSchoolKey, stamp});
        addExam(a, u"sub-base"_s, u"et-base"_s, u"ex-base"_s, stamp);
        a.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, full_marks, pass_marks, updated_at) "
               "VALUES ('es-base', ?, 'ex-base', 'sub-base', '5', 80, 32, ?)"_s, {kSchoolKey, stamp});
        a.run();
        QCOMPARE(a.sync->errorMessage(), std::nullopt);

        // The cloud refuses the row from a client, naming the rule.
        auto sent = m_cloud.client()->upsert(table, {bad});
        QVERIFY(waitFor(sent));
        try {
            sent.waitForFinished();
            QFAIL("the cloud took the row");
        } catch (const CloudError &e) {
            QVERIFY2(e.message().contains(rule), qPrintable(e.message()));
        }

        // Written straight into its file, with a good row of the table behind it.
        writeIntoCloud(m_cloud.standin(), table, bad);
        QVariantMap good = bad;
        for (const QVariantMap &changes : {fix, sibling})
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                good.insert(it.key(), it.value());
        good.insert(u"id"_s, id + u"-ok"_s);
        writeIntoCloud(m_cloud.standin(), table, good);

        SyncOffice b(m_cloud.client());
        b.run();
        QCOMPARE(b.sync->errorMessage(), std::nullopt);
        const QString count = u"SELECT COUNT(*) FROM %1 WHERE id = ?"_s.arg(table);
        QCOMPARE(b.scalar(count, {id}).toInt(), 0);
        QCOMPARE(b.scalar(count, {id + u"-ok"_s}).toInt(), 1);
        const QStringList told = b.sync->notices().filter(u"record "_s + id + u" was set aside"_s);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(SyncTables::displayName(table)) && told.first().contains(rule), qPrintable(told.first()));
        QCOMPARE(b.scalar(u"SELECT rule FROM sync_set_aside WHERE table_name = ? AND row_id = ?"_s, {table, id}).toString(),
                 told.first().mid(told.first().indexOf(u"stored: "_s) + 8));

        // A later good version of the record replaces the one set aside.
        QVariantMap mended = bad;
        for (auto it = fix.cbegin(); it != fix.cend(); ++it)
            mended.insert(it.key(), it.value());
        writeIntoCloud(m_cloud.standin(), table, mended);
        b.run();
        QCOMPARE(b.scalar(count, {id}).toInt(), 1);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM sync_set_aside WHERE row_id = ?"_s, {id}).toInt(), 0);
        QVERIFY(b.sync->notices().filter(id).isEmpty());
        // Stamps come back in this machine's zone; other values as they were mended.
        if (fix.firstKey() != u"updated_at"_s)
            QCOMPARE(b.scalar(u"SELECT %1 FROM %2 WHERE id = ?"_s.arg(fix.firstKey(), table), {id}).toString(),
                     fix.first().toString());
    }

    // A student whose cloud version breaks a rule, with every kind of row
    // that stands on it, and a paper set aside with a mark above what a
    // missing paper allows: on a new office they wait aside naming what they
    // wait for, no table fails, nothing of the student is stored without it,
    // and another student's payment settles as usual. A bill and a payment
    // on the waiting bill arriving at a later sync wait too. Once the student
    // and the paper are mended in the cloud, long after the pull's re-read
    // window, the next sync stores every one and nothing waits.
    void rowsWaitWithTheirParentAndComeBackWithIt()
    {
        SyncOffice a(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        for (const auto &[id, name] : {std::pair{u"w-st"_s, u"Gita"_s}, std::pair{u"w-st2"_s, u"Hari"_s}})
            a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
                   "VALUES (?, ?, ?, 'Rai', '5', 'A', 'active', ?)"_s, {id, kSchoolKey, name, stamp});
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('w-cat', ?, 'Tuition', 1500.50, ?)"_s,
               {kSchoolKey, stamp});
        for (const auto &[id, student] : {std::pair{u"w-inv"_s, u"w-st"_s}, std::pair{u"w-inv2"_s, u"w-st2"_s}})
            a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                   "remaining_balance, status, updated_at) VALUES (?, ?, ?, 'w-cat', 'Tuition', '2024-07', 1500.50, 1500.50, "
                   "'Unpaid', ?)"_s, {id, kSchoolKey, student, stamp});
        a.exec(u"INSERT INTO scholarships (id, school_id, student_id, name, discount_type, discount_value, updated_at) "
               "VALUES ('w-sch', ?, 'w-st', 'Merit', 'Fixed', 100, ?)"_s, {kSchoolKey, stamp});
        addExam(a, u"w-sub"_s, u"w-et"_s, u"w-ex"_s, stamp);
        a.exec(u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
               "marks_obtained, updated_at) VALUES ('w-mk', ?, 'w-st', 'w-sub', 'w-ex', '5', 'A', '2081', 45, ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch, updated_at) "
               "VALUES ('w-res', ?, 'w-ex', 'w-st', '5', 'A', '2081', ?)"_s, {kSchoolKey, stamp});
        a.exec(u"INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data, updated_at) "
               "VALUES ('w-att', ?, '5', 'A', '2024-07-01', '{\"w-st\":\"P\",\"w-st2\":\"A\"}', ?)"_s, {kSchoolKey, stamp});
        QVERIFY(a.db->run([](SqlConnection &c) {
                        return AdvanceRepository(c, kSchoolKey).depositAdvance(u"w-st"_s, 500, u"Cash"_s, QString(), u"5"_s, u"A"_s);
                    }).result());
        a.db->run([](SqlConnection &c) {
               FeeRepository fees(c, kSchoolKey);
               fees.processPartialPayment({u"w-inv"_s}, u"Cash"_s, 200, 0, 800, 0, 1000);
               fees.processPartialPayment({u"w-inv2"_s}, u"Cash"_s, 0, 0, 1300, 0, 1300);
           }).waitForFinished();
        a.run();
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        QCOMPARE(rowsOf(a, u"w-st"_s), u"1 1 1 2 2 1 1 1"_s);

        // The student's cloud version breaks a rule; a paper of class 6 too
        // (pass above full), with a mark of 120 for it. All arrived long ago.
        const QString longName(201, u'a');
        changeInCloud(m_cloud.standin(), u"students"_s, u"w-st"_s, {{u"first_name"_s, longName}});
        writeIntoCloud(m_cloud.standin(), u"exam_schedules"_s,
                       {{u"id"_s, u"w-paper"_s}, {u"school_id"_s, kSchoolKey}, {u"exam_id"_s, u"w-ex"_s}, {u"subject_id"_s, u"w-sub"_s},
                        {u"grade_level"_s, u"6"_s}, {u"full_marks"_s, 150}, {u"pass_marks"_s, 160},
                        {u"updated_at"_s, u"2024-07-01T04:15:00.000000"_s}});
        writeIntoCloud(m_cloud.standin(), u"marks_entry"_s,
                       {{u"id"_s, u"w-mk6"_s}, {u"school_id"_s, kSchoolKey}, {u"student_id"_s, u"w-st2"_s}, {u"subject_id"_s, u"w-sub"_s},
                        {u"exam_id"_s, u"w-ex"_s}, {u"grade_level"_s, u"6"_s}, {u"batch"_s, u"2081"_s}, {u"marks_obtained"_s, 120},
                        {u"updated_at"_s, u"2024-07-01T04:15:00.000000"_s}});
        arrivedLongAgo(m_cloud.standin(), u"w-"_s, 30);

        SyncOffice b(m_cloud.client());
        b.run();
        QCOMPARE(b.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM students WHERE id = 'w-st'"_s).toInt(), 0);
        QCOMPARE(rowsOf(b, u"w-st"_s), u"0 0 0 0 0 0 0 0"_s);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM student_attendance WHERE id = 'w-att'"_s).toInt(), 0);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM marks_entry WHERE id = 'w-mk6'"_s).toInt(), 0);
        // Each waits in the list naming its parent: the bill its student, a share its bill, the payment its share.
        const auto rule = [&b](const QString &table, const QString &id) {
            return b.scalar(u"SELECT rule FROM sync_set_aside WHERE table_name = ? AND row_id = ?"_s, {table, id}).toString();
        };
        QVERIFY2(rule(u"fee_invoices"_s, u"w-inv"_s).startsWith(u"waits for Student Records record aaaa"_s), qPrintable(rule(u"fee_invoices"_s, u"w-inv"_s)));
        QVERIFY(rule(u"fee_invoices"_s, u"w-inv"_s).endsWith(u", set aside"_s));
        QCOMPARE(rule(u"student_attendance"_s, u"w-att"_s), rule(u"fee_invoices"_s, u"w-inv"_s));
        QCOMPARE(rule(u"marks_entry"_s, u"w-mk6"_s), u"marks_obtained: 120 is more than the full marks 100"_s);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM sync_set_aside WHERE table_name = 'fee_payment_allocations' "
                          "AND rule = 'waits for Billing Invoices record Tuition 2024-07, set aside'"_s).toInt(), 1);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM sync_set_aside"_s).toInt(), 1 + 1 + 1 + 1 + 2 + 2 + 1 + 1 + 1 + 1 + 1 + 1);
        // The other student's payment is here, settled; nothing is held.
        QCOMPARE(b.scalar(u"SELECT printf('%.2f', remaining_balance) || ' ' || status FROM fee_invoices WHERE id = 'w-inv2'"_s)
                     .toString(), u"200.50 Partial"_s);
        QCOMPARE(rowsOf(b, u"w-st2"_s), u"1 0 0 0 1 1 0 0"_s);
        QCOMPARE(heldRows(b), 0);

        // Later: office A takes 100 more on the waiting bill, and a new bill comes.
        a.db->run([](SqlConnection &c) { FeeRepository(c, kSchoolKey).processPartialPayment({u"w-inv"_s}, u"Cash"_s, 0, 0, 100, 0, 100); })
            .waitForFinished();
        a.run();
        writeIntoCloud(m_cloud.standin(), u"fee_invoices"_s,
                       {{u"id"_s, u"w-inv-aug"_s}, {u"school_id"_s, kSchoolKey}, {u"student_id"_s, u"w-st"_s}, {u"category_id"_s, u"w-cat"_s},
                        {u"fee_name"_s, u"Tuition"_s}, {u"billing_month"_s, u"2024-08"_s}, {u"amount_due"_s, 1500.50},
                        {u"remaining_balance"_s, 1500.50}, {u"status"_s, u"Unpaid"_s}, {u"scholarship_amount"_s, 0},
                        {u"updated_at"_s, u"2024-08-01T04:15:00.000000"_s}});
        b.run();
        QCOMPARE(b.sync->errorMessage(), std::nullopt);
        QCOMPARE(rowsOf(b, u"w-st"_s), u"0 0 0 0 0 0 0 0"_s);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM sync_set_aside WHERE table_name = 'fee_transactions'"_s).toInt(), 3);
        QCOMPARE(heldRows(b), 0);

        // Mended in the cloud long after the children came: the next sync brings every one.
        changeInCloud(m_cloud.standin(), u"students"_s, u"w-st"_s,
                      {{u"first_name"_s, u"Gita"_s}, {u"updated_at"_s, u"2024-09-01T10:00:00.000000"_s}});
        changeInCloud(m_cloud.standin(), u"exam_schedules"_s, u"w-paper"_s,
                      {{u"pass_marks"_s, 60}, {u"updated_at"_s, u"2024-09-01T10:00:00.000000"_s}});
        b.run();
        QCOMPARE(b.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.scalar(u"SELECT group_concat(table_name || ' ' || row_id || ': ' || rule, '; ') FROM sync_set_aside"_s), QVariant());
        QCOMPARE(b.scalar(u"SELECT first_name FROM students WHERE id = 'w-st'"_s).toString(), u"Gita"_s);
        QCOMPARE(rowsOf(b, u"w-st"_s), u"2 1 1 2 3 2 1 1"_s);
        QCOMPARE(b.scalar(u"SELECT attendance_data FROM student_attendance WHERE id = 'w-att'"_s).toString(),
                 u"{\"w-st\":\"P\",\"w-st2\":\"A\"}"_s);
        QCOMPARE(b.scalar(u"SELECT marks_obtained FROM marks_entry WHERE id = 'w-mk6'"_s).toDouble(), 120.0);
        QCOMPARE(heldRows(b), 0);
        // The bill and the wallet read as on the office that took the money.
        const QString figures = u"SELECT printf('%.2f', i.remaining_balance) || ' ' || i.status || ' / ' || printf('%.2f', w.balance) "
                                "FROM fee_invoices i, student_credits w WHERE i.id = 'w-inv' AND w.student_id = 'w-st'"_s;
        QCOMPARE(b.scalar(figures).toString(), u"400.50 Partial / 300.00"_s);
        QCOMPARE(a.scalar(figures).toString(), b.scalar(figures).toString());
    }

    // Both offices take money for one bill, one from the wallet of a deposit
    // made on the other, with office B's clock ten minutes behind and office
    // A's set back an hour before its later syncs, A's first push cut after
    // each number of requests, and the offices syncing in either order: both
    // settle on the same figures, and the cloud holds them for a new office.
    void settledFiguresAgreeWhateverTheOrder_data()
    {
        QTest::addColumn<bool>("bFirst");
        QTest::addColumn<int>("cutAfter");
        for (const bool bFirst : {false, true})
            for (const int cutAfter : {0, 1, 2, 3, 5, 8})
                QTest::addRow("%s first, cut after %d", bFirst ? "B" : "A", cutAfter) << bFirst << cutAfter;
    }

    void settledFiguresAgreeWhateverTheOrder()
    {
        QFETCH(bool, bFirst);
        QFETCH(int, cutAfter);
        const QString tag = u"%1-%2"_s.arg(bFirst ? u"b"_s : u"a"_s).arg(cutAfter);
        const QString student = u"so-"_s + tag;
        const QString invoice = u"inv-so-"_s + tag;
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        // As the forms leave a student: optional fields empty or NULL.
        billedStudent(a, student, invoice, u"Sita"_s, QVariant(), QVariant(), 32500, stamp);
        QVERIFY(a.db->run([student](SqlConnection &c) {
                        return AdvanceRepository(c, kSchoolKey).depositAdvance(student, 5000, u"Cash"_s, QString(), u"5"_s, u"A"_s);
                    }).result());
        a.run();
        {
            OfficeClock behind(-10);
            b.run();
        }
        const auto take = [&invoice](SyncOffice &office, double fromWallet, double cash) {
            office.db->run([=](SqlConnection &c) {
                      FeeRepository(c, kSchoolKey)
                          .processPartialPayment({invoice}, u"Cash"_s, fromWallet, 0, cash, 0, fromWallet + cash);
                  }).waitForFinished();
        };
        take(a, 2000, 8000);
        {
            OfficeClock behind(-10);
            take(b, 3000, 2000);
        }

        QVERIFY(m_cloud.standin().injectFaults(u"drop"_s, 2, QString(), cutAfter));
        {
            OfficeClock setBack(-60);
            a.run();
        }
        QVERIFY(m_cloud.standin().injectFaults(u"none"_s, 0));
        const auto syncA = [&a] {
            OfficeClock setBack(-60);
            a.run();
        };
        const auto syncB = [&b] {
            OfficeClock behind(-10);
            b.run();
        };
        for (int round = 0; round < 2; ++round) {
            if (bFirst) {
                syncB();
                syncA();
            } else {
                syncA();
                syncB();
            }
        }
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.sync->errorMessage(), std::nullopt);

        const auto figures = [&](SyncOffice &office) {
            return office.scalar(u"SELECT printf('%.2f', i.remaining_balance) || ' ' || i.status || ' / ' || printf('%.2f', w.balance) "
                                 "FROM fee_invoices i, student_credits w WHERE i.id = ? AND w.student_id = ?"_s,
                                 {invoice, student})
                .toString();
        };
        QCOMPARE(figures(a), u"17500.00 Partial / 0.00"_s);
        QCOMPARE(figures(b), figures(a));
        SyncOffice c(m_cloud.client());
        c.run();
        QCOMPARE(figures(c), figures(a));
        for (const QString &table : {u"fee_transactions"_s, u"fee_payment_allocations"_s, u"student_credit_logs"_s})
            QCOMPARE(b.query(u"SELECT id FROM %1 ORDER BY id"_s.arg(table)), a.query(u"SELECT id FROM %1 ORDER BY id"_s.arg(table)));
    }

    // One wallet spent beyond what it held at both counters: 1,000 from
    // January and 3,000 deposited at A, then A takes 3,000 and B 2,500
    // before either syncs, with B's clock behind, set back for its use or
    // right, and the offices syncing in either order. On both the
    // WALLET tab's row and cards, the statement on screen and its PDF tell
    // one story: the uses in the order they reached the cloud, the one that
    // came last given back in part ("not in the wallet when spent") right
    // after it, every balance the one before and its amount, the period
    // opening on what the wallet held before it.
    void walletStoryAgreesOnBothOffices_data()
    {
        QTest::addColumn<bool>("bFirst");
        QTest::addColumn<QString>("clock");
        for (const bool bFirst : {false, true})
            for (const QString &clock : {u"behind"_s, u"set back"_s, u"right"_s})
                QTest::addRow("%s first, B's clock %s", bFirst ? "B" : "A", qPrintable(clock)) << bFirst << clock;
    }

    void walletStoryAgreesOnBothOffices()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is not installed");
        QFETCH(bool, bFirst);
        QFETCH(QString, clock);
        static int round = 0;
        const QString student = u"story-%1"_s.arg(++round);
        const QString name = u"Wallet%1"_s.arg(QChar(u'A' + round));
        const QString invoice = u"inv-"_s + student;
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        // Midday: B's use set back stays on the deposit's day, which the story reads first.
        NepalTimeAt clockAt;
        clockAt.set(NepaliDateTime(2081, 9, 10).toGregorianDate(), QTime(12, 0));
        const QString stamp = u"2024-01-01T10:00:00.000"_s;
        billedStudent(a, student, invoice, name, u"Rai"_s, u"3"_s, 20000, stamp);
        const auto deposit = [&](double amount) {
            QVERIFY(a.db->run([=](SqlConnection &c) {
                            return AdvanceRepository(c, kSchoolKey).depositAdvance(student, amount, u"Cash"_s, QString(), u"5"_s, u"A"_s);
                        }).result());
        };
        deposit(1000);
        a.exec(u"UPDATE student_credit_logs SET updated_at = ? WHERE student_id = ?"_s, {stamp, student});
        deposit(3000);
        // The days around the offices' clock (each sync moves it on an hour).
        const QDate today = Clock::nowDateTime().date();
        // B's clock for its use and for its syncs: set back, its use is
        // stamped before the deposit it spends.
        const qint64 writes = clock == u"behind"_s ? -10 : clock == u"set back"_s ? -150 : 0;
        const auto syncB = [&] {
            OfficeClock at(clock == u"behind"_s ? -10 : 0);
            b.run();
        };
        a.run();
        syncB();
        const auto take = [&invoice](SyncOffice &office, double fromWallet) {
            office.db->run([=](SqlConnection &c) {
                      FeeRepository(c, kSchoolKey).processPartialPayment({invoice}, u"Cash"_s, fromWallet, 0, 0, 0, fromWallet);
                  }).waitForFinished();
        };
        take(a, 3000);
        {
            OfficeClock at(writes);
            take(b, 2500);
        }
        for (int pass = 0; pass < 2; ++pass) {
            if (bFirst) {
                syncB();
                a.run();
            } else {
                a.run();
                syncB();
            }
        }
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.sync->errorMessage(), std::nullopt);

        // By hand: the use that reached the cloud first leaves 1,000, the
        // other takes the wallet to -1,500, which the settling gives back.
        const QString first = bFirst ? u"2500"_s : u"3000"_s;
        const QString second = bFirst ? u"3000"_s : u"2500"_s;
        const QString afterFirst = bFirst ? u"1500.00"_s : u"1000.00"_s;
        const QString upper = name.toUpper() + u" RAI"_s;
        const QStringList expected{
            u"row: %1 opening 1000 used 4000 remaining 0"_s.arg(upper),
            u"cards: opening 1000 used 4000 balance 0"_s,
            u"screen: OPENING BALANCE | - | - | 1000.00"_s,
            u"screen: Advance Deposit via Cash  | 3000 | - | 4000.00"_s,
            u"screen: Used credit for fees | - | %1 | %2"_s.arg(first, afterFirst),
            u"screen: Used credit for fees | - | %1 | -1500.00"_s.arg(second),
            u"screen: Not in the wallet when spent | 1500 | - | 0.00"_s,
            u"pdf: - OPENING BALANCE - - - 1000.00"_s,
            u"pdf: 3000.00 - 4000.00"_s,
            u"pdf: - %1.00 %2"_s.arg(first, afterFirst),
            u"pdf: - %1.00 -1500.00"_s.arg(second),
            u"pdf: 1500.00 - 0.00"_s,
            u"pdf: CLOSING BALANCE 0.00"_s};
        QCOMPARE(walletAsShown(a, name, today.addDays(-3), today.addDays(3)), expected);
        QCOMPARE(walletAsShown(b, name, today.addDays(-3), today.addDays(3)), expected);
        // The whole story opens on the empty wallet.
        const QStringList whole = walletAsShown(b, name, {}, {});
        QCOMPARE(whole.mid(0, 3), (QStringList{u"row: %1 opening 0 used 4000 remaining 0"_s.arg(upper),
                                              u"cards: opening 0 used 4000 balance 0"_s,
                                              u"screen: OPENING BALANCE | - | - | 0.00"_s}));
        QCOMPARE(whole.at(3), u"screen: Advance Deposit via Cash  | 1000 | - | 1000.00"_s);
        QCOMPARE(walletAsShown(a, name, {}, {}), whole);
    }

    // A wallet of 3,000 deposited on Poush 3; A, offline, spends 2,000 at
    // 23:59:25 that night, B 2,000 at 00:00:24 on Poush 4 by the right time
    // (its clock right, or 40 minutes behind, stamping Poush 3); they sync
    // B, A, B, so A's use arrives last and 1,000 of it is given back. Read by
    // day, by month and whole, on both offices (the tab's row, its cards,
    // the statement and its PDF): the story goes day by day, each day opens
    // where the one before closed, and the last closes at the wallet's 0.
    void walletReadByDaysChains_data()
    {
        QTest::addColumn<int>("bMinutes");
        QTest::addColumn<QStringList>("poush2");
        QTest::addColumn<QStringList>("poush3");
        QTest::addColumn<QStringList>("poush4");
        QTest::addColumn<QStringList>("month");
        const QStringList none{u"cards: opening 0 used 0 balance 0"_s};
        const QString upper = u"CHAINS RAI"_s;
        const QString opening = u"screen: OPENING BALANCE | - | - | %1"_s;
        const QString deposit = u"screen: Advance Deposit via Cash  | 3000 | - | 3000.00"_s;
        const QString use = u"screen: Used credit for fees | - | 2000 | %1"_s;
        const QString back = u"screen: Not in the wallet when spent | 1000 | - | %1"_s;
        const QString pdfOpening = u"pdf: - OPENING BALANCE - - - %1"_s;
        const QString pdfUse = u"pdf: - 2000.00 %1"_s;
        const QString pdfBack = u"pdf: 1000.00 - %1"_s;
        const QString closing = u"pdf: CLOSING BALANCE %1"_s;
        // Poush 3: 3,000 in, A's 2,000 out, 1,000 of it back; Poush 4: B's 2,000 out.
        const QStringList whole{u"row: %1 opening 0 used 3000 remaining 0"_s.arg(upper), u"cards: opening 0 used 3000 balance 0"_s,
                                opening.arg(u"0.00"_s), deposit, use.arg(u"1000.00"_s), back.arg(u"2000.00"_s), use.arg(u"0.00"_s),
                                pdfOpening.arg(u"0.00"_s), u"pdf: 3000.00 - 3000.00"_s, pdfUse.arg(u"1000.00"_s),
                                pdfBack.arg(u"2000.00"_s), pdfUse.arg(u"0.00"_s), closing.arg(u"0.00"_s)};
        QTest::newRow("clocks right") << 0 << none
            << QStringList{u"row: %1 opening 0 used 1000 remaining 2000"_s.arg(upper), u"cards: opening 0 used 1000 balance 2000"_s,
                           opening.arg(u"0.00"_s), deposit, use.arg(u"1000.00"_s), back.arg(u"2000.00"_s),
                           pdfOpening.arg(u"0.00"_s), u"pdf: 3000.00 - 3000.00"_s, pdfUse.arg(u"1000.00"_s),
                           pdfBack.arg(u"2000.00"_s), closing.arg(u"2000.00"_s)}
            << QStringList{u"row: %1 opening 2000 used 2000 remaining 0"_s.arg(upper), u"cards: opening 2000 used 2000 balance 0"_s,
                           opening.arg(u"2000.00"_s), use.arg(u"0.00"_s),
                           pdfOpening.arg(u"2000.00"_s), pdfUse.arg(u"0.00"_s), closing.arg(u"0.00"_s)}
            << whole;
        // Both uses on Poush 3 by their stamps, B's arrived first.
        const QStringList third{u"row: %1 opening 0 used 3000 remaining 0"_s.arg(upper), u"cards: opening 0 used 3000 balance 0"_s,
                                opening.arg(u"0.00"_s), deposit, use.arg(u"1000.00"_s), use.arg(u"-1000.00"_s), back.arg(u"0.00"_s),
                                pdfOpening.arg(u"0.00"_s), u"pdf: 3000.00 - 3000.00"_s, pdfUse.arg(u"1000.00"_s),
                                pdfUse.arg(u"-1000.00"_s), pdfBack.arg(u"0.00"_s), closing.arg(u"0.00"_s)};
        QTest::newRow("B 40 minutes behind") << -40 << none << third << none << third;
    }

    void walletReadByDaysChains()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is not installed");
        QFETCH(int, bMinutes);
        QFETCH(QStringList, poush2);
        QFETCH(QStringList, poush3);
        QFETCH(QStringList, poush4);
        QFETCH(QStringList, month);
        static int round = 0;
        const QString student = u"chains-%1"_s.arg(++round);
        const QString invoice = u"inv-"_s + student;
        // A name of its own: the offices pull the students of the cases before.
        const QString name = u"Chains%1"_s.arg(QChar(u'A' + round));
        for (QStringList *expected : {&poush2, &poush3, &poush4, &month})
            expected->replaceInStrings(u"CHAINS RAI"_s, name.toUpper() + u" RAI"_s);
        const QDate third = NepaliDateTime(2081, 9, 3).toGregorianDate();
        NepalTimeAt clock;
        clock.set(third, QTime(20, 0));
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        billedStudent(a, student, invoice, name, u"Rai"_s, u"4"_s, 20000, u"2024-01-01T10:00:00.000"_s);
        QVERIFY(a.db->run([=](SqlConnection &c) {
                        return AdvanceRepository(c, kSchoolKey).depositAdvance(student, 3000, u"Cash"_s, QString(), u"5"_s, u"A"_s);
                    }).result());
        const auto syncB = [&] {
            OfficeClock at(bMinutes);
            b.run();
        };
        a.run();
        syncB();
        const auto take = [&invoice](SyncOffice &office) {
            office.db->run([=](SqlConnection &c) {
                      FeeRepository(c, kSchoolKey).processPartialPayment({invoice}, u"Cash"_s, 2000, 0, 0, 0, 2000);
                  }).waitForFinished();
        };
        clock.set(third, QTime(23, 59, 25));
        take(a);
        clock.set(third.addDays(1), QTime(0, 0, 24));
        {
            OfficeClock at(bMinutes);
            take(b);
        }
        syncB();
        a.run();
        syncB();
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.sync->errorMessage(), std::nullopt);

        const QDate monthEnd = NepaliDateTime(2081, 10, 1).toGregorianDate().addDays(-1);
        for (SyncOffice *office : {&a, &b}) {
            QCOMPARE(walletAsShown(*office, name, third.addDays(-1), third.addDays(-1)), poush2);
            QCOMPARE(walletAsShown(*office, name, third, third), poush3);
            QCOMPARE(walletAsShown(*office, name, third.addDays(1), third.addDays(1)), poush4);
            QCOMPARE(walletAsShown(*office, name, NepaliDateTime(2081, 9, 1).toGregorianDate(), monthEnd), month);
            QCOMPARE(walletAsShown(*office, name, {}, {}), month);
        }
    }

    // A student's two Poush bills (Annual Fee 2,000, Tuition 5,000) paid
    // 7,000 at both offices offline, B's clock 40 minutes behind; the
    // settling puts one payment in the wallet (2,000 and 5,000). A then
    // raises two fines (500 and 400), and both sync again in either order.
    // By hand: the fines stay owed (no clerk spent the wallet on them), the
    // deposits keep their amounts, the wallet holds 7,000, both offices hold
    // the same rows, and the day's statement reads as before the fines.
    void surplusStaysInTheWallet_data()
    {
        QTest::addColumn<bool>("bFirst");
        QTest::newRow("B first") << true;
        QTest::newRow("A first") << false;
    }

    void surplusStaysInTheWallet()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is not installed");
        QFETCH(bool, bFirst);
        static int round = 0;
        const QString student = u"surplus-%1"_s.arg(++round);
        const QString name = u"Surplus%1"_s.arg(QChar(u'A' + round));
        const QString tuition = u"inv-tuition-"_s + student;
        const QString annual = u"inv-annual-"_s + student;
        const QDate fourth = NepaliDateTime(2081, 9, 4).toGregorianDate();
        NepalTimeAt clock;
        clock.set(fourth, QTime(11, 0));
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString stamp = u"2024-12-18T09:00:00.000+05:45"_s;
        billedStudent(a, student, tuition, name, u"Rai"_s, u"6"_s, 5000, stamp);
        a.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
               "remaining_balance, status, updated_at) VALUES (?, ?, ?, ?, 'Annual Fee', '2081-09', 2000, 2000, 'Unpaid', ?)"_s,
               {annual, kSchoolKey, student, u"c-"_s + student, stamp});
        const auto syncB = [&b] {
            OfficeClock behind(-40);
            b.run();
        };
        a.run();
        syncB();
        const auto take = [&](SyncOffice &office) {
            office.db->run([=](SqlConnection &c) {
                      FeeRepository(c, kSchoolKey).processPartialPayment({annual, tuition}, u"Cash"_s, 0, 0, 7000, 0, 7000);
                  }).waitForFinished();
        };
        take(a);
        {
            OfficeClock behind(-40);
            take(b);
        }
        const auto syncBoth = [&] {
            for (int pass = 0; pass < 2; ++pass) {
                if (bFirst) {
                    syncB();
                    a.run();
                } else {
                    a.run();
                    syncB();
                }
            }
            QCOMPARE(a.sync->errorMessage(), std::nullopt);
            QCOMPARE(b.sync->errorMessage(), std::nullopt);
        };
        syncBoth();

        // Every bill, the wallet and the settling's deposits as one office holds them.
        const auto books = [&](SyncOffice &office) {
            return office.scalar(
                u"SELECT (SELECT group_concat(f, ' | ') FROM (SELECT fee_name || ' ' || printf('%.2f', remaining_balance) "
                "|| ' ' || status AS f FROM fee_invoices WHERE student_id = ?1 AND is_deleted = 0 ORDER BY fee_name)) "
                "|| ' / wallet ' || (SELECT printf('%.2f', balance) FROM student_credits WHERE student_id = ?1) "
                "|| ' / deposits ' || (SELECT group_concat(a, ' ') FROM (SELECT printf('%.2f', amount) AS a "
                "FROM student_credit_logs WHERE student_id = ?1 AND is_deleted = 0 AND id LIKE 'SURPLUS-%' ORDER BY amount))"_s,
                {student}).toString();
        };
        const auto settlingRows = [&](SyncOffice &office) {
            return office.query(u"SELECT id, invoice_id, paid_amount, is_deleted FROM fee_payment_allocations "
                                "WHERE student_id = ?1 AND transaction_id IS NULL UNION ALL "
                                "SELECT id, type, amount, is_deleted FROM student_credit_logs WHERE student_id = ?1 ORDER BY 1"_s,
                                {student});
        };
        const QString settled = u"Annual Fee 0.00 Paid | Tuition 0.00 Paid / wallet 7000.00 / deposits 2000.00 5000.00"_s;
        QCOMPARE(books(a), settled);
        QCOMPARE(books(b), settled);
        QCOMPARE(settlingRows(b), settlingRows(a));
        const QStringList day = walletAsShown(a, name, fourth, fourth);
        QCOMPARE(day.first(), u"row: %1 RAI opening 0 used 0 remaining 7000"_s.arg(name.toUpper()));
        QCOMPARE(day.last(), u"pdf: CLOSING BALANCE 7000.00"_s);
        QCOMPARE(walletAsShown(b, name, fourth, fourth), day);

        // A fine raised on A, then synced: it is owed, whatever the wallet holds.
        clock.set(fourth.addDays(1), QTime(11, 0));
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES (?, ?, 'Fine/Penalty', 0, ?)"_s,
               {u"fine-"_s + student, kSchoolKey, stamp});
        a.db->run([=](SqlConnection &c) {
             FeeRepository fees(c, kSchoolKey);
             fees.createManualInvoice(u"Late Fee"_s, u"5"_s, student, u"A"_s, 500);
             fees.createManualInvoice(u"Exam Fine"_s, u"5"_s, student, u"A"_s, 400);
         }).waitForFinished();
        const QList<QVariantMap> rowsBefore = settlingRows(a);
        syncBoth();
        const QString withFines = u"Annual Fee 0.00 Paid | Exam Fine 400.00 Unpaid | Late Fee 500.00 Unpaid | "
                                  "Tuition 0.00 Paid / wallet 7000.00 / deposits 2000.00 5000.00"_s;
        QCOMPARE(books(a), withFines);
        QCOMPARE(books(b), withFines);
        QCOMPARE(settlingRows(a), rowsBefore);
        QCOMPARE(settlingRows(b), rowsBefore);
        QCOMPARE(walletAsShown(a, name, fourth, fourth), day);
        QCOMPARE(walletAsShown(b, name, fourth, fourth), day);

        // A clerk at B pays the Late Fee from the wallet: the wallet held the
        // surplus as any deposit, so the use stands and nothing is owed again.
        const QString lateFee = b.scalar(u"SELECT id FROM fee_invoices WHERE student_id = ? AND fee_name = 'Late Fee'"_s,
                                         {student}).toString();
        b.db->run([=](SqlConnection &c) {
             FeeRepository(c, kSchoolKey).processPartialPayment({lateFee}, u"Cash"_s, 500, 0, 0, 0, 500);
         }).waitForFinished();
        syncBoth();
        const QString spent = u"Annual Fee 0.00 Paid | Exam Fine 400.00 Unpaid | Late Fee 0.00 Paid | "
                              "Tuition 0.00 Paid / wallet 6500.00 / deposits 2000.00 5000.00"_s;
        QCOMPARE(books(a), spent);
        QCOMPARE(books(b), spent);
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM student_credit_logs WHERE student_id = ? AND id LIKE 'UNFUNDED-%'"_s, {student}).toInt(), 0);
        QCOMPARE(settlingRows(b), settlingRows(a));
        QCOMPARE(walletAsShown(b, name, fourth, fourth), day);
    }

    // On a cloud of its own (the statement reads the whole school): A bills
    // Tuition 4,000 on Mangsir 5 and on Poush 2; B takes 1,000 on Mangsir's
    // bill on Mangsir 20. Just after midnight into Poush 5, A (its clock 15
    // minutes ahead) takes the rest of Mangsir's bill and B 2,000 of
    // Poush's, offline, and they sync. By hand, by billing month: Mangsir
    // ends owing 3,000 of its own bill, Poush nothing from before and 2,000
    // of its own; both offices read Mangsir the same before and after.
    void pastMonthStatementReadsTheSameOnBothOffices()
    {
        SignedInStandin cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.errorString()));
        const auto day = [](int month, int d) { return NepaliDateTime(2081, month, d).toGregorianDate(); };
        const auto key = [](int month) { return BillingMonth::keyOf(NepaliDateTime(2081, month, 1)); };
        NepalTimeAt clock;
        clock.set(day(8, 5), QTime(11, 0));
        SyncOffice a(cloud.client());
        SyncOffice b(cloud.client());
        monthlyTuitionStudent(a, u"ledger"_s);
        const auto billRun = [&](int month) {
            a.db->run([=](SqlConnection &c) { FeeRepository(c, kSchoolKey).generateInvoicesForGrade(key(month), std::nullopt, {}); })
                .waitForFinished();
        };
        const auto pay = [&](SyncOffice &office, int month, double cash) {
            office.db->run([=](SqlConnection &c) {
                      FeeRepository(c, kSchoolKey)
                          .processPartialPayment({u"ledger_c-ledger_"_s + key(month)}, u"Cash"_s, 0, 0, cash, 0, cash);
                  }).waitForFinished();
        };
        const auto statement = [&](SyncOffice &office, int month) { return duesOf(office, day(month, 1), day(month + 1, 1)); };
        const auto syncA = [&a] {
            OfficeClock ahead(15);
            a.run();
        };
        billRun(8);
        syncA();
        b.run();
        clock.set(day(8, 20), QTime(11, 0));
        pay(b, 8, 1000);
        b.run();
        syncA();
        clock.set(day(9, 2), QTime(11, 0));
        billRun(9);
        syncA();
        b.run();
        const QString mangsir = u"arrears 0 period 3000"_s;
        QCOMPARE(statement(a, 8), mangsir);
        QCOMPARE(statement(b, 8), mangsir);

        clock.set(day(9, 5), QTime(0, 5));
        {
            OfficeClock ahead(15);
            pay(a, 8, 3000);
        }
        pay(b, 9, 2000);
        syncA();
        b.run();
        syncA();
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.sync->errorMessage(), std::nullopt);
        for (SyncOffice *office : {&a, &b}) {
            QCOMPARE(office->scalar(u"SELECT group_concat(billing_month || ' ' || remaining_balance, ', ') FROM "
                                    "(SELECT * FROM fee_invoices ORDER BY billing_month)"_s).toString(),
                     u"%1 0.0, %2 2000.0"_s.arg(key(8), key(9)));
            QCOMPARE(statement(*office, 8), mangsir);
            QCOMPARE(statement(*office, 9), u"arrears 0 period 2000"_s);
        }
    }

    // A Mangsir bill whose raising office A knows, while the cloud holds it
    // without (as an older project left it) or with it; office B, as an older
    // program, holds none and takes the whole bill in Poush. By hand, Mangsir
    // owes the bill's 4,000 of its own on A before and after A pulls B's
    // payment, and the cloud's stamp, once held, stays.
    void raisingStampSurvivesRowsWithout_data()
    {
        QTest::addColumn<bool>("cloudHeldIt");
        QTest::newRow("cloud without it") << false;
        QTest::newRow("cloud with it") << true;
    }

    void raisingStampSurvivesRowsWithout()
    {
        QFETCH(bool, cloudHeldIt);
        SignedInStandin cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.errorString()));
        const auto day = [](int month, int d) { return NepaliDateTime(2081, month, d).toGregorianDate(); };
        const QString bill = u"keeper_c-keeper_"_s + BillingMonth::keyOf(NepaliDateTime(2081, 8, 1));
        NepalTimeAt clock;
        clock.set(day(8, 5), QTime(11, 0));
        SyncOffice a(cloud.client());
        SyncOffice b(cloud.client());
        monthlyTuitionStudent(a, u"keeper"_s);
        a.db->run([](SqlConnection &c) {
             FeeRepository(c, kSchoolKey).generateInvoicesForGrade(BillingMonth::keyOf(NepaliDateTime(2081, 8, 1)), std::nullopt, {});
         }).waitForFinished();
        const QString raised = a.scalar(u"SELECT raised_at FROM fee_invoices WHERE id = ?"_s, {bill}).toString();
        QVERIFY(!raised.isEmpty());
        a.run();
        if (!cloudHeldIt) {
            changeInCloud(cloud.standin(), u"fee_invoices"_s, bill, {{u"raised_at"_s, QVariant()}});
            a.run();
        }
        b.run();
        b.exec(u"UPDATE fee_invoices SET raised_at = NULL WHERE id = ?"_s, {bill});

        const auto statement = [&](SyncOffice &office) { return duesOf(office, day(8, 1), day(9, 1)); };
        const QString mangsir = u"arrears 0 period 4000"_s;
        QCOMPARE(statement(a), mangsir);

        clock.set(day(9, 3), QTime(11, 0));
        b.db->run([=](SqlConnection &c) {
             FeeRepository(c, kSchoolKey).processPartialPayment({bill}, u"Cash"_s, 0, 0, 4000, 0, 4000);
         }).waitForFinished();
        b.run();
        a.run();
        b.run();
        QCOMPARE(a.sync->errorMessage(), std::nullopt);
        QCOMPARE(b.sync->errorMessage(), std::nullopt);
        QCOMPARE(a.scalar(u"SELECT remaining_balance FROM fee_invoices WHERE id = ?"_s, {bill}).toDouble(), 0.0);
        QCOMPARE(statement(a), mangsir);
        QCOMPARE(a.scalar(u"SELECT raised_at FROM fee_invoices WHERE id = ?"_s, {bill}).toString(), raised);
        SqlConnection file(cloud.standin().dataFile());
        const QVariant inCloud = file.scalar(u"SELECT raised_at FROM fee_invoices WHERE id = ?"_s, {bill});
        QCOMPARE(inCloud.isNull(), !cloudHeldIt);
        if (cloudHeldIt) {
            QCOMPARE(inCloud.toString(), raised);
            QCOMPARE(b.scalar(u"SELECT raised_at FROM fee_invoices WHERE id = ?"_s, {bill}).toString(), raised);
            QCOMPARE(statement(b), mangsir);
        }
    }

    // Both offices give 10007 to a new student while offline; the one that
    // reaches the cloud second is renumbered, and its sync says so.
    void sameRegistrationNumberEndsUnique()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString insert = u"INSERT INTO students (id, school_id, first_name, last_name, grade, reg_no, status, "
                               "updated_at) VALUES (?, ?, ?, 'Thapa', '8', ?, 'active', ?)"_s;
        a.exec(insert, {u"r0"_s, kSchoolKey, u"Hari"_s, u"10006"_s, u"2024-07-01T09:00:00.000"_s});
        a.run();
        b.run();
        a.exec(insert, {u"r1"_s, kSchoolKey, u"Sita"_s, u"10007"_s, u"2024-07-02T10:00:00.000"_s});
        // Saved earlier, but sent later.
        b.exec(insert, {u"r2"_s, kSchoolKey, u"Ram"_s, u"10007"_s, u"2024-07-02T09:00:00.000"_s});
        a.run();
        b.run();
        a.run();

        const QString numbers = u"SELECT group_concat(first_name || '=' || reg_no, ' ') FROM "
                                "(SELECT first_name, reg_no FROM students WHERE id LIKE 'r%' ORDER BY id)"_s;
        QCOMPARE(a.scalar(numbers).toString(), u"Hari=10006 Sita=10007 Ram=10008"_s);
        QCOMPARE(b.scalar(numbers), a.scalar(numbers));
        QCOMPARE(b.sync->notices(),
                 QStringList{u"Registration number 10007 was given to two students; Ram Thapa is now 10008."_s});
        QVERIFY(a.sync->notices().isEmpty());
    }

    // A family stored by the form, then stored again by an import with a
    // new father's name and no e-mail, reaches the other office as stored.
    void familiesStoredTwiceArriveAsStored()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        ParentModel family;
        family.id = u"fam-1"_s;
        family.fatherName = u"राम थापा"_s;
        family.motherName = u"Sita Thapa"_s;
        family.phone = u"9800000001"_s;
        family.email = u"ram@mail.np"_s;
        a.db->run([family](SqlConnection &c) { ParentRepository(c).registerParent(family); }).waitForFinished();
        a.run();
        b.run();
        family.fatherName = u"Ram Bahadur Thapa"_s;
        family.email = QString();
        family.importBatchId = u"IMP_1"_s;
        a.db->run([family](SqlConnection &c) { ParentRepository(c).registerParent(family); }).waitForFinished();
        a.run();
        b.run();

        const QString row = u"SELECT father_name || '|' || mother_name || '|' || phone || '|' || ifnull(email, 'NULL') "
                            "|| '|' || ifnull(import_batch_id, 'NULL') || '|' || is_deleted FROM parents WHERE id = 'fam-1'"_s;
        QCOMPARE(a.scalar(row).toString(), u"Ram Bahadur Thapa|Sita Thapa|9800000001|NULL|IMP_1|0"_s);
        QCOMPARE(b.scalar(row), a.scalar(row));
        QCOMPARE(a.scalar(u"SELECT is_synced FROM parents WHERE id = 'fam-1'"_s).toInt(), 1);
    }

    // An import on one office: two children of one new family and one of
    // another, each with the admission bill read once for the whole file.
    void importedStudentsArriveWithFamiliesAndBills()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        a.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, updated_at) "
               "VALUES ('adm', ?, 'Admission Fee', 2500.50, '2024-07-01T10:00:00.000')"_s,
               {kSchoolKey});
        const auto row = [](const QString &first, const QString &phone) {
            return CsvRecord{{u"First Name*"_s, first}, {u"Grade*"_s, u"1"_s}, {u"Parent Phone*"_s, phone}};
        };
        const auto result = a.db->run([row](SqlConnection &c) {
            return StudentImportHelper::processImport(
                c, {row(u"Asha"_s, u"9800000011"_s), row(u"Bina"_s, u"9800000011"_s), row(u"सीता"_s, u"9800000012"_s)});
        }).result();
        QCOMPARE(result.added, 3);
        a.run();
        b.run();

        const QString students = u"SELECT group_concat(s.first_name || '/' || p.phone || '/' || i.fee_name || '/' "
                                 "|| printf('%.2f', i.amount_due), ' ') FROM (SELECT * FROM students ORDER BY first_name) s "
                                 "JOIN parents p ON p.id = s.parent_id JOIN fee_invoices i ON i.student_id = s.id"_s;
        QCOMPARE(a.scalar(students).toString(),
                 u"Asha/9800000011/Admission Fee/2500.50 Bina/9800000011/Admission Fee/2500.50 "
                 "सीता/9800000012/Admission Fee/2500.50"_s);
        QCOMPARE(b.scalar(students), a.scalar(students));
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM parents WHERE phone IN ('9800000011', '9800000012')"_s).toInt(), 2);
    }
};

KOLVANE_TEST_MAIN(OfficesSyncTest)
#include "tst_offices_sync.moc"
