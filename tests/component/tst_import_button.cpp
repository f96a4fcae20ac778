/*
 * Drives DataImportComponent through picking, parsing and saving a file, with futures the tests
 * finish by hand so that the state between two stages can be checked. Page records the callbacks
 * as they are called and holds the promises behind them: pickFile starts the parse, a finished
 * parse starts the save, and a finished save brings the message. FileDialogs answers from static
 * state, so a test sets the next file name before it calls pickFile.
 */
#include <QDialog>
#include <QMenu>
#include <QPromise>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "common/TestMain.h"
#include "component/DataImportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/utils/AppError.h"
#include "core/utils/CsvCodec.h"

using namespace Qt::StringLiterals;
using Records = QList<CsvRecord>;

namespace {
// A page with its message bar and an import button whose actions the test drives.
struct Page {
    QWidget widget;
    MessageBar *bar = nullptr;
    DataImportComponent *button = nullptr;
    QStringList calls;
    // Both promises stay empty until their callback has run, so a test may dereference one only
    // after that stage has begun. Each call emplaces a new promise because a finished one cannot
    // be used again.
    std::optional<QPromise<Records>> parsePromise;
    std::optional<QPromise<ImportResult>> savePromise;
    std::function<void()> templateAction;

    Page()
    {
        auto *layout = new QVBoxLayout(&widget);
        // The call is logged before templateAction runs, so it is on record even when the action
        // throws.
        button = new DataImportComponent(
            u"Bulk Import"_s, [this] { calls << u"template"_s; if (templateAction) templateAction(); },
            std::function<QFuture<Records>(const QString &)>([this](const QString &path) {
                calls << u"parse "_s + path;
                parsePromise.emplace();
                parsePromise->start();
                return parsePromise->future();
            }),
            std::function<QFuture<ImportResult>(const Records &)>([this](const Records &rows) {
                calls << u"save %1"_s.arg(rows.size());
                savePromise.emplace();
                savePromise->start();
                return savePromise->future();
            }),
            &widget);
        // The bar is made after the button, which is given only the parent widget, so messages
        // must reach a bar that did not exist when the button was built.
        bar = new MessageBar(&widget);
        layout->addWidget(button);
        layout->addWidget(bar);
        widget.resize(500, 300);
        widget.show();
    }

    // Null once the dialog has been deleted, which is how the tests see that it is gone.
    QDialog *busy() const { return widget.findChild<QDialog *>(u"importBusyDialog"_s); }
};

// The result goes in before finish(), because a finished promise takes no more results.
void resolve(QPromise<Records> &p, const Records &rows)
{
    p.addResult(rows);
    p.finish();
}

// E keeps the exception's own type, so the exception_ptr holds an AppError or a runtime_error as
// thrown and not a sliced base.
template <typename P, typename E>
void failWith(P &p, const E &e)
{
    p.setException(std::make_exception_ptr(e));
    p.finish();
}
} // namespace

class TestImportButton : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, so a file name or filter recorded by one does
    // not reach the next.
    void init() { FileDialogs::resetRecord(); }
    void menuEntries();
    void cancelDoesNothing();
    void successEndsWithOneMessage();
    void parserErrorIsReported();
    void refusalOnAPoolThreadKeepsItsText();
    void saverErrorIsReported();
    void templateFailureIsQuiet();
};

// The order of the entries matters here: the trigger below takes the action at index 0 to be the
// template.
void TestImportButton::menuEntries()
{
    Page page;
    auto *menu = page.widget.findChild<QMenu *>(u"importMenu"_s);
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts, (QStringList{u"Download Template"_s, u"Upload Completed File"_s}));
    QVERIFY(page.widget.findChild<QToolButton *>(u"importMenuButton"_s)->text().contains(u"Bulk Import"_s));
    menu->actions().at(0)->trigger();
    QCOMPARE(page.calls, QStringList{u"template"_s});
}

void TestImportButton::cancelDoesNothing()
{
    Page page;
    FileDialogs::setNextFileName(QString());
    page.button->pickFile();
    // The recorded filter shows that the dialog was asked for, so the empty call log means the
    // import stopped there and not earlier.
    QCOMPARE(FileDialogs::lastFilter(), u"Data files (*.xlsx *.xls *.csv)"_s);
    QVERIFY(page.calls.isEmpty());
    QVERIFY(!page.busy());
    QVERIFY(!page.bar->isShowing());
}

void TestImportButton::successEndsWithOneMessage()
{
    Page page;
    QSignalSpy shown(page.bar, &MessageBar::messageShown);
    QSignalSpy finished(page.button, &DataImportComponent::importFinished);
    FileDialogs::setNextFileName(u"/data/students.csv"_s);
    page.button->pickFile();
    QVERIFY(page.busy());
    QVERIFY(page.busy()->isVisible());
    QVERIFY(page.busy()->isModal());
    page.busy()->reject(); // Escape does not close it
    QVERIFY(page.busy()->isVisible());

    // Two records of one field each, hence "save 2" in the log.
    resolve(*page.parsePromise, Records{{{u"a"_s, u"1"_s}}, {{u"a"_s, u"2"_s}}});
    QTRY_COMPARE(page.calls, (QStringList{u"parse /data/students.csv"_s, u"save 2"_s}));
    QVERIFY(page.busy() && page.busy()->isVisible());
    // The parse has succeeded but the save is still open, so no message may have been shown yet.
    QCOMPARE(shown.count(), 0);
    ImportResult stored;
    stored.added = 2;
    page.savePromise->addResult(stored);
    page.savePromise->finish();
    QTRY_COMPARE(finished.count(), 1);
    QTRY_VERIFY(!page.busy());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(page.bar->text(), u"Data imported successfully!"_s);
    QCOMPARE(page.bar->kind(), MessageBar::Kind::Success);
}

void TestImportButton::parserErrorIsReported()
{
    Page page;
    QSignalSpy finished(page.button, &DataImportComponent::importFinished);
    FileDialogs::setNextFileName(u"/data/staff.xlsx"_s);
    page.button->pickFile();
    failWith(*page.parsePromise, AppError(u"Failed to parse CSV: not UTF-8"_s));
    QTRY_COMPARE(finished.count(), 1);
    // No save entry follows the parse, so a failed parse ends the import.
    QCOMPARE(page.calls, QStringList{u"parse /data/staff.xlsx"_s});
    QTRY_VERIFY(!page.busy());
    QCOMPARE(page.bar->kind(), MessageBar::Kind::Error);
    QCOMPARE(page.bar->text(), u"Import Failed: Failed to parse CSV: not UTF-8"_s);
}

// Pages read the file on a pool thread, which hands an exception that is not a
// QException back wrapped; its text must still reach the clerk.
void TestImportButton::refusalOnAPoolThreadKeepsItsText()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *button = new DataImportComponent(
        u"Bulk Import"_s, [] {},
        std::function<QFuture<Records>(const QString &)>([](const QString &) {
            // The return type is spelled out because a lambda that only throws would deduce void
            // and give no QFuture<Records>.
            return QtConcurrent::run([]() -> Records { throw AppError(u"The file is not UTF-8 text."_s); });
        }),
        std::function<QFuture<ImportResult>(const Records &)>([](const Records &) {
            return QtFuture::makeReadyFuture(ImportResult{});
        }),
        &page);
    auto *bar = new MessageBar(&page);
    layout->addWidget(button);
    layout->addWidget(bar);
    page.show();
    QSignalSpy finished(button, &DataImportComponent::importFinished);
    FileDialogs::setNextFileName(u"/data/students.csv"_s);
    button->pickFile();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(bar->text(), u"Import Failed: The file is not UTF-8 text."_s);
}

void TestImportButton::saverErrorIsReported()
{
    Page page;
    QSignalSpy shown(page.bar, &MessageBar::messageShown);
    FileDialogs::setNextFileName(u"/data/p.csv"_s);
    page.button->pickFile();
    // An empty list of records still goes on to the save, which the next line waits for.
    resolve(*page.parsePromise, {});
    QTRY_VERIFY(page.savePromise.has_value());
    failWith(*page.savePromise, std::runtime_error("disk I/O error"));
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(page.bar->text(), u"Import Failed: disk I/O error"_s);
    QTRY_VERIFY(!page.busy());
}

// An exception that got out of downloadTemplate would end the test before its checks, so they also
// show that it is caught inside.
void TestImportButton::templateFailureIsQuiet()
{
    Page page;
    page.templateAction = [] { throw AppError(u"Could not save or open the file: denied"_s); };
    page.button->downloadTemplate();
    QCOMPARE(page.calls, QStringList{u"template"_s});
    QVERIFY(!page.bar->isShowing());
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included at the end.
KOLVANE_TEST_MAIN(TestImportButton)
#include "tst_import_button.moc"
