// Every document the program saves, asked to go where no file can be made
// (a path under a regular file, which stops root too) or onto a full disk:
// the page says it was not saved, naming the file and the reason, until the
// clerk closes the message, and no file is left.
#include <functional>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/FullDisk.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/FileDialogs.h"
#include "component/IconActionDelegate.h"
#include "component/MessageBar.h"
#include "core/utils/DesktopServices.h"
#include "features/exams/screens/ExamRoutineExportComponent.h"
#include "features/finance/controllers/DueReportController.h"
#include "features/finance/screens/DueTableView.h"
#include "features/finance/screens/tabs/ExpenseVoucherTab.h"
#include "features/finance/screens/tabs/FeeBookTab.h"
#include "features/finance/screens/tabs/FeesReceiptTab.h"
#include "features/finance/screens/tabs/OtherIncomeTab.h"
#include "features/finance/screens/tabs/WalletHistoryTab.h"
#include "features/receipts/ReceiptFixture.h"
#include "features/reports/DocumentsFixture.h"
#include "features/reports/controllers/DocumentController.h"
#include "features/reports/screens/CertificateExportHelper.h"
#include "features/reports/screens/MarksheetExportHelper.h"

using namespace Qt::StringLiterals;

namespace {

// What a case made, let go of in the reverse order (a page before its
// controller, both before their database).
class Held {
public:
    // Hands out a plain pointer but keeps ownership, so the result is valid only while this Held
    // lives. shared_ptr<void> lets one vector hold unrelated types, and each entry still runs the
    // destructor of the type it was made as.
    template<class T, class... A>
    T *make(A &&...args)
    {
        auto owned = std::make_shared<T>(std::forward<A>(args)...);
        m_items.push_back(owned);
        return owned.get();
    }
    ~Held()
    {
        // Pops from the back because a vector's own destructor promises no order. For the due
        // notices the view goes first, then the controller it refers to, then the fixture with the
        // database.
        while (!m_items.empty())
            m_items.pop_back();
    }

private:
    std::vector<std::shared_ptr<void>> m_items;
};

// Looks through the whole tree under parent. A missing child ends the program at once: the callers
// return a widget, so they can't use QVERIFY, which returns nothing.
template<class T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Keeps the event loop running until the first row shows, ten seconds at most, so a page may fill
// its table after the call that asked for it. The table must already have its model.
void waitRows(QTableView *table)
{
    if (!QTest::qWaitFor([table] { return table->model()->rowCount() > 0; }, 10000))
        qFatal("no rows shown");
}

// Sets the check state through the model, not by a click. Call waitRows first, as index(0, 0) is
// not valid in an empty model.
void tickFirst(QTableView *table)
{
    table->model()->setData(table->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
}

// One student with an invoice, a payment and a wallet movement, so that each page built on it has
// a row to save. The amounts agree: the payment of 800 names invoice a, and 1500 - 800 leaves 700.
ReceiptFixture *feeSchool(Held &held)
{
    auto *f = held.make<ReceiptFixture>();
    f->student(u"s1"_s, u"Asha"_s);
    f->invoice(u"a"_s, u"s1"_s, 1500, 700, u"2024-07"_s, u"2024-07-20T10:00:00.000"_s, u"Partial"_s);
    f->payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 800, 0, 0, 0, u"a"_s);
    f->movement(u"m1"_s, u"s1"_s, u"DEPOSIT"_s, 1000, 0, u"2024-07-01T10:00:00.000"_s);
    return f;
}

// Page must be constructible from the fixture's database helper. As f was made in held earlier,
// the page is let go of before the database it reads.
template<class Page>
Page *shown(Held &held, ReceiptFixture *f)
{
    auto *page = held.make<Page>(f->db.helper());
    page->resize(1100, 700);
    page->show();
    return page;
}

// Makes a page, asks it to save into the path the save dialog answers, and
// hands back the page whose message bar should speak.
using Save = std::function<QWidget *(Held &held)>;

} // namespace

// Lets a Save travel as a column of the test table. It stands outside the unnamed namespace
// because it specialises a Qt template, which can't be done from in there.
Q_DECLARE_METATYPE(Save)

class UnsavedDocumentsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every row, so the dialog count checked at the end covers that row
    // alone.
    void init()
    {
        FileDialogs::resetRecord();
        DesktopServices::recordCalls(true);
    }
    void saysWhichFileAndWhy_data();
    void saysWhichFileAndWhy();

private:
    // Shared by all rows, so a file left on it by one row would also fail the entries check of the
    // rows after it.
    FullDisk m_fullDisk;
};

// Qt Test calls this first to build the table, then runs saysWhichFileAndWhy once for each row.
// The Save functions are only stored here; none runs until its row does.
void UnsavedDocumentsTest::saysWhichFileAndWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Save>("save");
    QTest::addColumn<bool>("fullDisk");
    // Each document where no file can be made, and on a disk with no room
    // for its bytes (where a small file's last bytes fail only at the end).
    const auto add = [](const QString &what, const QString &name, const Save &save) {
        // One call gives two rows, such as "wallet statement, under a file" and "wallet statement,
        // on a full disk". The values must follow the order of the columns above.
        QTest::newRow(qPrintable(what + u", under a file"_s)) << name << save << false;
        QTest::newRow(qPrintable(what + u", on a full disk"_s)) << name << save << true;
    };

    add(u"fee book, export selected"_s, u"book.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *tab = shown<FeeBookTab>(held, feeSchool(held));
        tab->setInputs({}, {}, {});
        auto *table = child<QTableView>(tab, u"directoryTable"_s);
        waitRows(table);
        tickFirst(table);
        QTest::mouseClick(child<QPushButton>(tab, u"exportSelectedButton"_s), Qt::LeftButton);
        return tab;
    }));
    add(u"receipt from its fees row"_s, u"receipt.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *tab = shown<FeesReceiptTab>(held, feeSchool(held));
        tab->setInputs({}, {}, {}, {}, {});
        auto *table = child<QTableView>(tab, u"receiptTable"_s);
        waitRows(table);
        const QRect cell = table->visualRect(table->model()->index(0, 8));
        // The click goes to the viewport because visualRect answers in viewport coordinates. The
        // point inside the cell comes from the delegate's own iconRect, so it follows the
        // delegate's layout.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, IconActionDelegate::iconRect(cell, 1, 2).center());
        return tab;
    }));
    add(u"wallet statement"_s, u"wallet.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *tab = shown<WalletHistoryTab>(held, feeSchool(held));
        tab->setInputs({}, {}, {}, {}, {});
        auto *table = child<QTableView>(tab, u"walletTable"_s);
        waitRows(table);
        tickFirst(table);
        QTest::mouseClick(child<QPushButton>(tab, u"exportSelectedButton"_s), Qt::LeftButton);
        return tab;
    }));
    add(u"due notices"_s, u"dues.pdf"_s, Save([](Held &held) -> QWidget * {
        ReceiptFixture *f = feeSchool(held);
        auto *controller = held.make<DueReportController>(f->db.helper());
        // The view takes the controller by reference, so the controller has to be made first to
        // outlive it.
        auto *view = held.make<DueTableView>(*controller);
        view->show();
        controller->loadInitialData();
        waitRows(child<QTableView>(view, u"dueTable"_s));
        child<QCheckBox>(view, u"selectAllBox"_s)->click();
        child<QPushButton>(view, u"exportSelectedButton"_s)->click();
        return view;
    }));
    add(u"expense voucher"_s, u"expense.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *f = held.make<ReceiptFixture>();
        f->db.exec(u"INSERT INTO expense_categories (id, school_id, name) VALUES ('u', ?, 'Utilities')"_s,
                   {RecordConventions::kSchoolKey});
        f->db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                   "updated_at) VALUES ('e1', 'u', ?, 250, 'Cash', '2024-05-01T00:00:00.000', 'Ram', "
                   "'2024-05-01T10:00:00.000')"_s,
                   {RecordConventions::kSchoolKey});
        auto *tab = shown<ExpenseVoucherTab>(held, f);
        // Exports by id, with no wait for table rows; the id must match the expense inserted
        // above.
        tab->exportIds({u"e1"_s});
        return tab;
    }));
    add(u"income voucher"_s, u"income.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *f = held.make<ReceiptFixture>();
        f->db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
                   "payment_method, updated_at) VALUES ('i1', ?, 'Canteen', 90, '2024-05-01T00:00:00.000', 'Hari', "
                   "'Cash', '2024-05-01T10:00:00.000')"_s,
                   {RecordConventions::kSchoolKey});
        auto *tab = shown<OtherIncomeTab>(held, f);
        tab->exportIds({u"i1"_s});
        return tab;
    }));
    add(u"marksheet"_s, u"marksheet.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *f = held.make<DocumentsFixture>();
        f->student({u"s1"_s, u"Aarav"_s, u"Shrestha"_s});
        f->result(u"s1"_s, u"10"_s, u"Pass"_s);
        auto *controller = held.make<DocumentController>(f->db.helper());
        QFuture<QList<QVariantMap>> results = controller->fetchFinalResults(DocumentsFixture::kExam, QString());
        // The order matters: result() blocks on an unfinished future, and first() below needs a
        // list that isn't empty.
        if (!QTest::qWaitFor([&] { return results.isFinished(); }, 10000) || results.result().isEmpty())
            qFatal("no results read");
        // A bare widget stands in for the page, and the message bar is later looked up for it. It
        // is never shown.
        auto *page = held.make<QWidget>();
        MarksheetExportHelper::generateSingle(page, u"both"_s, results.result().first(), u"modern"_s, f->db.helper());
        return page;
    }));
    add(u"certificate"_s, u"certificate.pdf"_s, Save([](Held &held) -> QWidget * {
        auto *f = held.make<DocumentsFixture>();
        f->student({u"t"_s, u"Ram"_s, u"KC"_s, u"10"_s, u"A"_s, u"7"_s, u"left"_s});
        auto *page = held.make<QWidget>();
        CertificateExportHelper::generate(page, u"character_cert"_s, {{u"id"_s, u"t"_s}, {u"name"_s, u"Ram KC"_s}},
                                          u"Good"_s, u"Higher Studies"_s, u"template_formal"_s, f->db.helper());
        return page;
    }));
    // The init-capture copies kind into the lambda, which runs long after this loop has ended.
    for (const auto &[kind, name] : {std::pair{u"pdf"_s, u"routine.pdf"_s}, std::pair{u"excel"_s, u"routine.xlsx"_s}}) {
        add(u"exam routine, "_s + kind, name, Save([kind = kind](Held &held) -> QWidget * {
            auto *bar = held.make<ExamRoutineExportComponent>(
                u"First Terminal"_s, QList<QStringList>{{u"2081-04-01"_s, u"Maths"_s}},
                QStringList{u"Date"_s, u"Subject"_s});
            bar->handleDownload(kind);
            return bar;
        }));
    }
    // The ledgers, the financial statement and the tabulation sheet save through it.
    for (const auto &[button, name] : {std::pair{u"exportPdfButton"_s, u"ledger.pdf"_s},
                                       std::pair{u"exportExcelButton"_s, u"ledger.xlsx"_s},
                                       std::pair{u"exportCsvButton"_s, u"ledger.csv"_s}}) {
        add(u"export bar, "_s + button, name, Save([button = button](Held &held) -> QWidget * {
            const QList<QStringList> rows{{u"Asha"_s, u"1500"_s}};
            auto *bar = held.make<DataExportComponent>(u"Ledger"_s, QStringList{u"Name"_s, u"Amount"_s}, rows, rows);
            bar->show();
            QTest::mouseClick(child<QToolButton>(bar, button), Qt::LeftButton);
            return bar;
        }));
    }
}

void UnsavedDocumentsTest::saysWhichFileAndWhy()
{
    QFETCH(QString, name);
    QFETCH(Save, save);
    QFETCH(bool, fullDisk);
    // Without a usable full disk only those rows are skipped, with the reason given; the rows
    // under a file still run.
    if (fullDisk && !m_fullDisk.isReady())
        QSKIP(qPrintable(m_fullDisk.why()));
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"notes.txt"_s);
    QFile file(plain);
    // The file has to exist as a regular file, or the path below it would fail merely for a
    // missing folder.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close();
    // For the fee book this gives notes.txt/book.pdf inside the temporary folder, or book.pdf on
    // the full disk.
    const QString path = fullDisk ? m_fullDisk.path(name) : plain + u'/' + name;
    // Must come before save(), which is what brings up the dialog that takes this answer.
    FileDialogs::setNextFileName(path);

    // Declared after dir, so the pages are gone before the folder is removed, also when a check
    // below returns early.
    Held held;
    QWidget *page = save(held);
    MessageBar *bar = MessageBar::forWidget(page);
    // Polls, since a save may still be running when save() returns.
    QTRY_VERIFY2_WITH_TIMEOUT(bar->text().contains(path), qPrintable(bar->text()), 20000);
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // The reason follows the name.
    const QString reason = bar->text().mid(bar->text().indexOf(path) + path.size());
    // For "book.pdf: No space left on device" the rest starts at the colon. More than 4 characters
    // means at least three after the colon and space.
    QVERIFY2(reason.startsWith(u": "_s) && reason.size() > 4, qPrintable(bar->text()));
    if (fullDisk)
        QVERIFY2(reason.contains(u"No space left on device"_s), qPrintable(reason));
    // Until the clerk closes it.
    QVERIFY(!bar->findChild<QToolButton *>(u"messageBarClose"_s)->isHidden());
    // Exactly one dialog: the failure must not lead to a second question.
    QCOMPARE(FileDialogs::shownCount(), 1);
    // Checked in both kinds of row, so a partly written file left in either place fails the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"notes.txt"_s});
    QCOMPARE(m_fullDisk.entries(), QStringList());
    QVERIFY(DesktopServices::recordedCalls().isEmpty());
}

KOLVANE_TEST_MAIN(UnsavedDocumentsTest)
#include "tst_unsaved_documents.moc"
