#include <algorithm>
#include <optional>

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QAbstractItemModelTester>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "common/TestMain.h"
#include "component/BandFill.h"
#include "component/BarFlowLayout.h"
#include "component/DataListComponent.h"
#include "component/FileDialogs.h"
#include "component/LazyPagePreview.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/RowWindowModel.h"
#include "component/SoftShadow.h"
#include "component/TableSizing.h"
#include "component/WrappingColumns.h"
#include "core/theme/AppTheme.h"
#include "core/utils/DesktopServices.h"
#include "features/dashboard/screens/BusySpinner.h"

using namespace Qt::StringLiterals;

class TestComponents : public QObject {
    Q_OBJECT
private slots:
    void softShadowFollowsItsCard();
    void columnsStackWhenATextGrows();
    void bandsFillAsOneRect_data();
    void bandsFillAsOneRect();
    void spinnerRingIsWhole();
    void messageBoxAnswersInAdvance();
    void fileDialogAnswersInAdvance();
    void desktopServicesRecords();
    void messageBarShowsAndHides();
    void renamedMessageBarKeepsItsColours();
    void messageUntilClosedStays();
    void messageBarBelowTheFoldComesIntoView();
    void messageBarFoundFromInsidePage();
    void messageBarScreenshot();
    void listBarWrapsOnNarrowPage();
    void barHeightFollowsItsItems();
    void listFoldsFiltersOnShortPage();
    void pagerPagesRows_data();
    void pagerPagesRows();
    void pagerDrivesAModelList();
    void windowedListHoldsWhatIsInView();
    void longListReachesItsViewASliceATurn();
    void previewDrawsOnlyPagesInView();
    void heldRowFillSizesColumnsAsBefore();
};

void TestComponents::messageBoxAnswersInAdvance()
{
    MessageBoxes::resetRecord();
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    QCOMPARE(MessageBoxes::question(nullptr, u"Delete"_s, u"Remove Ram?"_s), QMessageBox::Yes);
    QCOMPARE(MessageBoxes::lastText(), u"Remove Ram?"_s);
    MessageBoxes::setAutoAnswer(QMessageBox::No);
    QCOMPARE(MessageBoxes::warning(nullptr, u"t"_s, u"a"_s), QMessageBox::No);
    QCOMPARE(MessageBoxes::information(nullptr, u"t"_s, u"b"_s), QMessageBox::No);
    MessageBoxes::setAutoAnswer(std::nullopt);
    QCOMPARE(MessageBoxes::shownCount(), 3);
}

void TestComponents::fileDialogAnswersInAdvance()
{
    FileDialogs::resetRecord();
    FileDialogs::setNextFileName(u"/tmp/out.csv"_s);
    QCOMPARE(FileDialogs::getSaveFileName(nullptr, u"Save"_s, u"Report_1.csv"_s, u"CSV (*.csv)"_s),
             u"/tmp/out.csv"_s);
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Report_1.csv"_s);
    QCOMPARE(FileDialogs::lastFilter(), u"CSV (*.csv)"_s);
    FileDialogs::setNextFileName(QString()); // cancelled
    QCOMPARE(FileDialogs::getOpenFileName(nullptr, u"Open"_s), QString());
    FileDialogs::setNextDirectory(u"/srv/media"_s);
    QCOMPARE(FileDialogs::getExistingDirectory(nullptr, u"Folder"_s), u"/srv/media"_s);
}

void TestComponents::desktopServicesRecords()
{
    DesktopServices::recordCalls(false);
    QVERIFY(!DesktopServices::openFile(u"/tmp/a b.csv"_s));
    QVERIFY(!DesktopServices::openUrl(QUrl(u"https://example.org/"_s)));
    QCOMPARE(DesktopServices::recordedCalls(),
             (QList<QUrl>{QUrl::fromLocalFile(u"/tmp/a b.csv"_s), QUrl(u"https://example.org/"_s)}));
    DesktopServices::setHook({});
}

void TestComponents::messageBarShowsAndHides()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *bar = new MessageBar(&page);
    layout->addStretch();
    layout->addWidget(bar);
    page.resize(600, 400);
    page.show();
    QVERIFY(!bar->isShowing());

    QSignalSpy spy(bar, &MessageBar::messageShown);
    bar->showError(u"Import Failed: boom"_s, 50);
    QVERIFY(bar->isShowing());
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QCOMPARE(bar->findChild<QLabel *>(u"messageBarText"_s)->text(), u"Import Failed: boom"_s);
    QTRY_VERIFY(!bar->isShowing());
    QCOMPARE(bar->text(), u"Import Failed: boom"_s);

    bar->showSuccess(u"Saved"_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    // No leading pictograph the fonts may lack, only the words.
    bar->showSuccess(u"\u2705 Marks saved successfully"_s);
    QCOMPARE(bar->findChild<QLabel *>(u"messageBarText"_s)->text(), u"Marks saved successfully"_s);
    bar->showSuccess(u"\u26A0\uFE0F  Check 5 \u2705"_s);
    QCOMPARE(bar->findChild<QLabel *>(u"messageBarText"_s)->text(), u"Check 5 \u2705"_s);
    bar->showSuccess(u"Saved"_s);
    QCOMPARE(spy.count(), 5);
    QCOMPARE(spy.last().at(1).toString(), u"Saved"_s);
}

// A message the clerk must read stays past a timed one's end, until its
// close button is pressed; a later timed message fades again.
void TestComponents::messageUntilClosedStays()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *timed = new MessageBar(&page);
    auto *kept = new MessageBar(&page);
    layout->addWidget(timed);
    layout->addWidget(kept);
    page.show();
    auto *close = kept->findChild<QToolButton *>(u"messageBarClose"_s);
    QVERIFY(close);
    QVERIFY(close->isHidden());

    kept->showError(u"Could not save /media/usb/a.pdf: No space left on device"_s, MessageBar::kUntilClosed);
    timed->showSuccess(u"Saved"_s, 50);
    QVERIFY(!close->isHidden());
    QTRY_VERIFY(!timed->isShowing());
    QVERIFY(kept->isShowing());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!kept->isShowing());

    kept->showSuccess(u"Saved"_s, 50);
    QVERIFY(close->isHidden());
    QTRY_VERIFY(!kept->isShowing());
}

void TestComponents::renamedMessageBarKeepsItsColours()
{
    // Pages name their bar for lookups; the colours must not depend on it.
    QWidget page;
    page.setStyleSheet(u"QWidget { background: #FAFAFA; }"_s);
    auto *layout = new QVBoxLayout(&page);
    auto *bar = new MessageBar(&page);
    bar->setObjectName(u"walletMessageBar"_s);
    layout->addWidget(bar);
    page.resize(600, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    bar->showError(u"Amount must be above 0"_s);
    const QImage shot = bar->grab().toImage();
    QCOMPARE(QColor(shot.pixel(8, shot.height() / 2)), QColor(0xC6, 0x28, 0x28));
    auto *text = bar->findChild<QLabel *>(u"messageBarText"_s);
    QCOMPARE(text->palette().color(QPalette::WindowText), QColor(Qt::white));
}

void TestComponents::messageBarBelowTheFoldComesIntoView()
{
    // A page taller than the window, as fee collection is at 1280 x 800.
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *page = new QWidget;
    page->setMinimumHeight(1200);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *bar = new MessageBar(page);
    layout->addWidget(bar);
    area.setWidget(page);
    area.resize(600, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(area.verticalScrollBar()->value(), 0);
    bar->showError(u"Enter an amount to pay."_s);
    const auto inView = [&] {
        const QRect shown(bar->mapTo(area.viewport(), QPoint(0, 0)), bar->size());
        return area.viewport()->rect().contains(shown);
    };
    QTRY_VERIFY(inView());
}

void TestComponents::messageBarFoundFromInsidePage()
{
    QWidget page;
    auto *inner = new QWidget(&page);
    auto *deeper = new QWidget(inner);
    auto *bar = new MessageBar(&page);
    QCOMPARE(MessageBar::forWidget(deeper), bar);

    // A widget without a page bar gets one floating over its window, once.
    QWidget lone;
    lone.resize(500, 300);
    auto *child = new QWidget(&lone);
    lone.show();
    MessageBar *floating = MessageBar::forWidget(child);
    QVERIFY(floating);
    QCOMPARE(MessageBar::forWidget(child), floating);
    floating->showInfo(u"Data copied to clipboard"_s);
    QVERIFY(floating->geometry().bottom() < lone.height());
    QVERIFY(floating->width() > 300);
}

void TestComponents::messageBarScreenshot()
{
    if (!qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS"))
        QSKIP("set KOLVANE_KEEP_EXPORTS to a folder to keep pictures of the bar");
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->addStretch();
    auto *bar = new MessageBar(&page);
    layout->addWidget(bar);
    page.resize(640, 120);
    page.show();
    const QString dir = qEnvironmentVariable("KOLVANE_KEEP_EXPORTS");
    bar->showError(u"Import Failed: Failed to parse CSV: the file is not UTF-8 text"_s);
    QTest::qWait(20);
    page.grab().save(dir + u"/message-error.png"_s);
    bar->showSuccess(u"Data imported successfully!"_s);
    QTest::qWait(20);
    page.grab().save(dir + u"/message-success.png"_s);
}

// A list page with a full bar of captioned filters and the export bar, as
// the staff list builds it.
// The bar keeps its height for a width until an item's size or visibility
// changes: a wider item, a shown or a hidden one wraps the bar at once.
void TestComponents::barHeightFollowsItsItems()
{
    QWidget bar;
    auto *layout = new BarFlowLayout(&bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QList<QWidget *> items;
    for (int i = 0; i < 3; ++i) {
        auto *item = new QWidget(&bar);
        item->setFixedSize(100, 30);
        layout->addWidget(item);
        items.append(item);
    }
    bar.show();
    QCOMPARE(layout->heightForWidth(320), 30);
    QCOMPARE(layout->heightForWidth(320), 30);
    items[2]->setFixedSize(150, 30);
    QCOMPARE(layout->heightForWidth(320), 70);
    items[2]->hide();
    QCOMPARE(layout->heightForWidth(320), 30);
    items[2]->show();
    QCOMPARE(layout->heightForWidth(320), 70);
    QCOMPARE(layout->heightForWidth(400), 30);
}

void TestComponents::listBarWrapsOnNarrowPage()
{
    AppTheme::apply(*qApp);
    DataListComponent list;
    const QStringList names{u"statusFilter"_s, u"typeFilter"_s, u"shiftFilter"_s, u"roleFilter"_s};
    const QStringList captions{u"Status"_s, u"Type"_s, u"Shift"_s, u"Role"_s};
    for (qsizetype i = 0; i < names.size(); ++i)
        DataListComponent::fillFilter(list.addFilter(names[i], captions[i]), u"All"_s,
                                      {u"Teaching"_s, u"Non-Teaching"_s}, std::nullopt);
    list.setExportSource(u"Staff"_s, {u"Name"_s}, [](bool) { return QList<QStringList>(); });

    // The page area beside the sidebar at the window's smallest size.
    constexpr int pageWidth = 764;
    QVERIFY2(list.minimumSizeHint().width() <= pageWidth,
             qPrintable(u"minimum width %1"_s.arg(list.minimumSizeHint().width())));

    // Lays the list out at a width; the number of bar rows, or 0 when a
    // bar widget pokes out past the right edge.
    const auto barRows = [&list, &names](int width) {
        list.resize(width, std::max(list.heightForWidth(width), 500));
        list.show();
        QCoreApplication::processEvents();
        QList<QWidget *> widgets{list.searchField(), list.exportBar()};
        for (const QString &name : names)
            widgets.append(list.findChild<QComboBox *>(name));
        QList<int> centres;
        for (QWidget *w : std::as_const(widgets)) {
            const QRect r(w->mapTo(&list, QPoint()), w->size());
            if (r.right() >= list.width())
                return 0;
            centres.append(r.center().y());
        }
        std::sort(centres.begin(), centres.end());
        int rows = 1;
        for (qsizetype i = 1; i < centres.size(); ++i)
            rows += centres[i] - centres[i - 1] > 8 ? 1 : 0;
        return rows;
    };
    QVERIFY(barRows(pageWidth) > 1); // fits by wrapping
    QCOMPARE(barRows(1600 - 260 - 48), 1); // a wide page keeps one row
}

// On a short page the filters fold behind one button that counts the ones
// set, also when the page sets a box quietly and redraws; a tall page shows
// them in the bar.
void TestComponents::listFoldsFiltersOnShortPage()
{
    AppTheme::apply(*qApp);
    DataListComponent list;
    list.foldFilters();
    QComboBox *grade = list.addFilter(u"gradeFilter"_s);
    QComboBox *status = list.addFilter(u"statusFilter"_s, u"Status"_s);
    DataListComponent::fillFilter(grade, u"All Class"_s, {u"1"_s, u"2"_s}, std::nullopt);
    DataListComponent::fillFilter(status, u"All"_s, {u"active"_s, u"left"_s}, std::nullopt);
    QToolButton *fold = list.filtersToggle();
    QVERIFY(fold);
    const auto layOut = [&list](int height) {
        list.resize(700, height);
        list.show();
        QCoreApplication::processEvents();
    };

    layOut(320);
    QVERIFY(fold->isVisibleTo(&list));
    QVERIFY(!grade->isVisibleTo(&list));
    QVERIFY(!status->isVisibleTo(&list));
    QCOMPARE(fold->text(), u"Filters"_s);
    grade->setCurrentIndex(1);
    QCOMPARE(fold->text(), u"Filters (1)"_s);
    {
        const QSignalBlocker quiet(status);
        status->setCurrentIndex(2);
    }
    list.setPaging(DataListComponent::pageOf(0, 15, 0));
    QCOMPARE(fold->text(), u"Filters (2)"_s);

    fold->click();
    QVERIFY(grade->isVisibleTo(&list));
    QVERIFY(status->isVisibleTo(&list));
    fold->click();
    QVERIFY(!grade->isVisibleTo(&list));
    grade->setCurrentIndex(0);
    status->setCurrentIndex(0);
    QCOMPARE(fold->text(), u"Filters"_s);

    layOut(1000);
    QVERIFY(!fold->isVisibleTo(&list));
    QVERIFY(grade->isVisibleTo(&list));
    QVERIFY(status->isVisibleTo(&list));
}

void TestComponents::pagerPagesRows_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("rowsPerPage");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("hasPrevious");
    QTest::addColumn<bool>("hasNext");
    QTest::newRow("no rows") << 0 << 15 << 0 << 0 << 1 << 0 << 0 << false << false;
    QTest::newRow("first of three") << 31 << 15 << 0 << 0 << 3 << 1 << 15 << false << true;
    QTest::newRow("last holds one") << 31 << 15 << 2 << 2 << 3 << 31 << 31 << true << false;
    QTest::newRow("exactly full") << 30 << 15 << 1 << 1 << 2 << 16 << 30 << true << false;
    QTest::newRow("past the end falls back") << 31 << 15 << 9 << 2 << 3 << 31 << 31 << true << false;
    QTest::newRow("below zero") << 31 << 15 << -1 << 0 << 3 << 1 << 15 << false << true;
    QTest::newRow("all on one page") << 31 << 0 << 2 << 0 << 1 << 1 << 31 << false << false;
}

void TestComponents::pagerPagesRows()
{
    QFETCH(int, total);
    QFETCH(int, rowsPerPage);
    QFETCH(int, asked);
    const DataListComponent::Page page = DataListComponent::pageOf(total, rowsPerPage, asked);
    QTEST(page.index, "index");
    QTEST(page.count, "count");
    QTEST(page.firstShown(), "first");
    QTEST(page.lastShown(), "last");
    QTEST(page.hasPrevious(), "hasPrevious");
    QTEST(page.hasNext(), "hasNext");
}

// A list over a model, paged the way the due table pages: the footer, the
// buttons and the rows-per-page choice agree with the rows the model holds.
void TestComponents::pagerDrivesAModelList()
{
    QStandardItemModel model(0, 1);
    DataListComponent list(&model);
    QVERIFY(list.table() == nullptr);
    QCOMPARE(list.view()->model(), &model);
    list.setRowsPerPageChoices({15, 30, 0}, u"Show:"_s, u"Show %1"_s);
    int rowsPerPage = 15, index = 0;
    const auto show = [&] {
        const auto page = DataListComponent::pageOf(40, rowsPerPage, index);
        index = page.index;
        model.setRowCount(0);
        for (int i = page.start; i < page.end; ++i)
            model.appendRow(new QStandardItem(QString::number(i + 1)));
        list.setPaging(page);
    };
    connect(&list, &DataListComponent::nextPageRequested, &list, [&] { ++index; show(); });
    connect(&list, &DataListComponent::previousPageRequested, &list, [&] { --index; show(); });
    connect(&list, &DataListComponent::rowsPerPageChanged, &list, [&](int rows) { rowsPerPage = rows; index = 0; show(); });
    show();
    list.setState(DataListComponent::State::Rows);

    auto *next = list.findChild<QToolButton *>(u"nextPageButton"_s);
    auto *previous = list.findChild<QToolButton *>(u"prevPageButton"_s);
    auto *footer = list.footerLabel();
    QVERIFY(!previous->isEnabled());
    next->click();
    next->click();
    QCOMPARE(footer->text(), u"Showing 31 to 40 of 40 entries"_s);
    QCOMPARE(list.pageLabel()->text(), u"3"_s);
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.item(0)->text(), u"31"_s);
    QVERIFY(!next->isEnabled());

    auto *rows = list.findChild<QComboBox *>(u"rowsPerPage"_s);
    QCOMPARE(rows->itemText(0), u"Show 15"_s);
    rows->setCurrentIndex(rows->findText(u"All"_s));
    QCOMPARE(rowsPerPage, 0);
    QCOMPARE(model.rowCount(), 40);
    QCOMPARE(footer->text(), u"Showing 1 to 40 of 40 entries"_s);
    QVERIFY(!next->isEnabled());
    QVERIFY(!previous->isEnabled());

    // A page's own words, where it names them.
    list.setFooterFormats(u"Showing %1 to %2 of %3"_s, u"Page %1 of %2"_s);
    rows->setCurrentIndex(rows->findText(u"Show 30"_s));
    QCOMPARE(footer->text(), u"Showing 1 to 30 of 40"_s);
    QCOMPARE(list.pageLabel()->text(), u"Page 1 of 2"_s);
    list.setRowsPerPage(15);
    QCOMPARE(rows->currentText(), u"Show 15"_s);
    QCOMPARE(rowsPerPage, 30); // shown, not signalled
}

void TestComponents::windowedListHoldsWhatIsInView()
{
    static constexpr int kRows = 20'000;
    // The store's ticks: none, or every row.
    bool storeTicksAll = false;
    const auto rowsFrom = [&storeTicksAll](int offset, int limit) {
        RowWindowModel::Window w;
        for (int i = offset; i < std::min(kRows, offset + limit); ++i) {
            w.rows << QVariantMap{{u"id"_s, u"r%1"_s.arg(i)}, {u"n"_s, i}};
            if (storeTicksAll)
                w.ticked.insert(u"r%1"_s.arg(i));
        }
        return w;
    };
    // Reads answer at once unless held back, as a busy worker would; what
    // they answer is the store as it was when they were asked.
    QList<int> asked;
    std::vector<std::pair<std::shared_ptr<QPromise<RowWindowModel::Window>>, RowWindowModel::Window>> heldBack;
    bool holdBack = false;
    const RowWindowModel::Reader reader = [&](int offset, int limit) {
        asked << offset;
        auto promise = std::make_shared<QPromise<RowWindowModel::Window>>();
        promise->start();
        if (holdBack) {
            heldBack.emplace_back(promise, rowsFrom(offset, limit));
        } else {
            promise->addResult(rowsFrom(offset, limit));
            promise->finish();
        }
        return promise->future();
    };
    RowWindowModel model({QString(), u"N"_s},
                         [](const QVariantMap &row, int, int role) { return role == Qt::DisplayRole ? row.value(u"n"_s) : QVariant(); });
    QAbstractItemModelTester tester(&model);
    model.showWindowed(kRows, reader, rowsFrom(0, RowWindowModel::kWindowRows));
    QTableView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(asked.isEmpty()); // the first window came with the count

    // The far end is read when it comes into view, and only it.
    view.scrollToBottom();
    QTRY_COMPARE(model.index(kRows - 1, 1).data().toInt(), kRows - 1);
    QCOMPARE(asked, QList<int>{kRows - RowWindowModel::kWindowRows});

    // Every row in order, while no more than a few screens are held.
    int held = 0;
    for (int r = 0; r < kRows; ++r) {
        // Another window's arrival may come first; wait for this row's.
        QVERIFY(QTest::qWaitFor([&] { return model.rowAt(r) != nullptr; }));
        QCOMPARE(model.rowAt(r)->value(u"n"_s).toInt(), r);
        held = std::max(held, model.heldRows());
    }
    QVERIFY(held <= RowWindowModel::kHeldWindows * RowWindowModel::kWindowRows);

    // A read on its way when every row is ticked cannot bring back the old ticks.
    holdBack = true;
    asked.clear();
    const int row = RowWindowModel::kWindowRows * 3;
    QVERIFY(!model.rowAt(row));
    QTRY_COMPARE(int(heldBack.size()), 1);
    // Meanwhile the row says it is on its way, never a blank that reads as the list's end.
    QCOMPARE(model.index(row, 1).data().toString(), u"Loading..."_s);
    QCOMPARE(model.index(row, 1).data(RowWindowModel::RowReadRole).toBool(), false);
    model.setAllTicked(true);
    storeTicksAll = true;
    heldBack.front().first->addResult(heldBack.front().second);
    heldBack.front().first->finish();
    QTest::qWait(20);
    QVERIFY(!model.rowAt(row));
    holdBack = false;
    QTRY_VERIFY(model.rowAt(row));
    QCOMPARE(asked, (QList<int>{row, row}));
    QVERIFY(model.isTicked(row));
    QCOMPARE(model.index(row, 1).data().toInt(), row);
}

// A view costs the window time per row it is given: a long list reaches it
// a slice of rows a turn, in order, until every row is there, and a list
// shown in its place stops the slices of the one before.
void TestComponents::longListReachesItsViewASliceATurn()
{
    static constexpr int kRows = 2 * RowWindowModel::kGrowRows + 7;
    const auto rowsFrom = [](int offset, int limit) {
        RowWindowModel::Window w;
        for (int i = offset; i < std::min(kRows, offset + limit); ++i)
            w.rows << QVariantMap{{u"id"_s, u"r%1"_s.arg(i)}, {u"n"_s, i}};
        return w;
    };
    const RowWindowModel::Reader reader = [&](int offset, int limit) { return QtFuture::makeReadyFuture(rowsFrom(offset, limit)); };
    RowWindowModel model({QString(), u"N"_s},
                         [](const QVariantMap &row, int, int role) { return role == Qt::DisplayRole ? row.value(u"n"_s) : QVariant(); });
    QAbstractItemModelTester tester(&model);
    QTableView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QList<int> slices;
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        QCOMPARE(first, RowWindowModel::kGrowRows * int(slices.size() + 1));
        slices << last - first + 1;
    });

    model.showWindowed(kRows, reader, rowsFrom(0, RowWindowModel::kWindowRows));
    QCOMPARE(model.rowCount(), RowWindowModel::kGrowRows);
    QCOMPARE(model.total(), kRows);
    QTRY_COMPARE(model.rowCount(), kRows);
    QCOMPARE(slices, (QList<int>{RowWindowModel::kGrowRows, 7}));
    view.scrollToBottom();
    QTRY_COMPARE(model.index(kRows - 1, 1).data().toInt(), kRows - 1);

    // Shown again and then a page in its place before the next slice.
    slices.clear();
    model.showWindowed(kRows, reader, rowsFrom(0, RowWindowModel::kWindowRows));
    model.showRows(rowsFrom(0, 15));
    QTest::qWait(50);
    QCOMPARE(model.rowCount(), 15);
    QVERIFY(slices.isEmpty());
    QCOMPARE(model.index(14, 1).data().toInt(), 14);
}

KOLVANE_TEST_MAIN(TestComponents)
void TestComponents::previewDrawsOnlyPagesInView()
{
    LazyPagePreview preview;
    preview.resize(500, 600);
    QList<int> asked;
    preview.setDocument(40, 1 / 1.414, [&](int page, int width) {
        asked << page;
        QImage image(width, qRound(width * 1.414), QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    });
    preview.show();
    QTRY_VERIFY(asked.contains(0));
    QVERIFY2(preview.drawnPages() < 4, qPrintable(QString::number(preview.drawnPages())));
    // Scrolled to the end, the last page is drawn then, and the first is not drawn again.
    preview.ensureWidgetVisible(preview.widget()->findChildren<QWidget *>(u"previewPage"_s).last());
    QTRY_VERIFY(asked.contains(39));
    QCOMPARE(asked.count(0), 1);
    QVERIFY(preview.drawnPages() < 10);
}

void TestComponents::softShadowFollowsItsCard()
{
    QWidget page;
    page.resize(600, 400);
    auto *card = new QFrame(&page);
    card->setGeometry(100, 50, 200, 120);
    const SoftShadow::Look look{.radius = 16, .blur = 24, .offset = {0, 4}, .colour = QColor(0, 0, 0, 60)};
    QPointer<SoftShadow> shadow = SoftShadow::attach(card, look);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Drawn behind the card, reaching past it by half the fade and moved by the offset.
    QCOMPARE(shadow->geometry(), QRect(88, 42, 224, 144));
    const QObjectList order = page.children();
    QVERIFY(order.indexOf(shadow) < order.indexOf(card));
    QVERIFY(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Full colour under the card, none past the fade.
    QImage picture(shadow->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    shadow->render(&picture, {}, {}, QWidget::DrawChildren);
    QCOMPARE(picture.pixelColor(112, 72).alpha(), 60);
    QCOMPARE(picture.pixelColor(0, 72).alpha(), 0);
    QVERIFY(picture.pixelColor(12, 72).alpha() > 0 && picture.pixelColor(12, 72).alpha() < 60);

    card->setGeometry(10, 20, 300, 100);
    QCOMPARE(shadow->geometry(), SoftShadow::extent(card->geometry(), look));
    card->hide();
    QVERIFY(shadow->isHidden());
    card->show();
    QVERIFY(shadow->isVisible());
    // A card moved to another panel takes its shadow along.
    auto *panel = new QWidget(&page);
    card->setParent(panel);
    card->show();
    QCOMPARE(shadow->parentWidget(), panel);
    QCOMPARE(shadow->geometry(), SoftShadow::extent(card->geometry(), look));
    delete card;
    QTRY_VERIFY(shadow.isNull());
}

void TestComponents::bandsFillAsOneRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("gradient");
    QTest::newRow("tall, translucent colour") << QRectF(3, 2, 50, 290) << false;
    QTest::newRow("tall, gradient") << QRectF(0, 0, 64, 300) << true;
    QTest::newRow("halves on the edges") << QRectF(2.5, 10.5, 40, 200.5) << true;
    QTest::newRow("drawn bottom up") << QRectF(5, 250, 30, -230) << false;
    QTest::newRow("short") << QRectF(1, 1, 20, 30) << true;
    QTest::newRow("past the image") << QRectF(-10, -20, 90, 400) << true;
}

void TestComponents::bandsFillAsOneRect()
{
    QFETCH(QRectF, rect);
    QFETCH(bool, gradient);
    QLinearGradient g(0, 0, 40, 300);
    g.setColorAt(0, QColor(45, 106, 79));
    g.setColorAt(1, QColor(30, 41, 59, 200));
    const QBrush brush = gradient ? QBrush(g) : QBrush(QColor(0, 0, 0, 60));
    const auto paint = [&](bool bands) {
        QImage image(70, 320, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(240, 244, 243));
        QPainter p(&image);
        if (bands)
            BandFill::fillRect(p, rect, brush);
        else
            p.fillRect(rect, brush);
        return image;
    };
    QCOMPARE(paint(true), paint(false));
}

void TestComponents::spinnerRingIsWhole()
{
    // The ring is drawn in quarters; no seam may show where they meet.
    for (const int diameter : {12, 16, 22, 40}) {
        BusySpinner spinner(diameter, QColor(45, 106, 79), 4.0);
        spinner.resize(diameter, diameter);
        QImage drawn(spinner.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        spinner.render(&drawn, {}, {}, QWidget::DrawChildren);

        QImage ring(spinner.size(), QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::white);
        QPainter p(&ring);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(ring.rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        p.setPen(QPen(QColor(45, 106, 79, 51), 4.0));
        p.drawEllipse(box);
        QPen arc(QColor(45, 106, 79), 4.0);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(box, 0, 100 * 16);
        p.end();
        QCOMPARE(drawn, ring);
    }
}

// Rows set under the hold leave each column as wide as rows set without it,
// its sizing mode as it was.
void TestComponents::heldRowFillSizesColumnsAsBefore()
{
    const auto fill = [](QTableWidget &table, bool held) {
        table.setColumnCount(3);
        table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table.horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        table.resize(700, 300);
        table.show();
        std::optional<TableSizing::RowFill> hold;
        if (held)
            hold.emplace(&table);
        table.setRowCount(4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                table.setItem(r, c, new QTableWidgetItem(QString(QLatin1Char('x')).repeated(1 + r * 7 + c * 11)));
        hold.reset();
        QCoreApplication::processEvents();
    };
    QTableWidget plain, held;
    fill(plain, false);
    fill(held, true);
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(held.horizontalHeader()->sectionResizeMode(c), plain.horizontalHeader()->sectionResizeMode(c));
        QCOMPARE(held.columnWidth(c), plain.columnWidth(c));
    }
    QVERIFY(held.columnWidth(1) > held.columnWidth(0));
}

// Two cards side by side, then one's caption grows at the same width (the
// counter's payable once fees are picked): they stack rather than squeeze
// the caption, and stand side by side again once there is room.
void TestComponents::columnsStackWhenATextGrows()
{
    // A page's column holds it at its width, as the counter's scroll does.
    QWidget page;
    auto *columns = new WrappingColumns(&page);
    auto *left = new QLabel(u"TOTAL PAYABLE:"_s);
    auto *right = new QLabel(u"ADJUSTMENTS"_s);
    columns->columns()->addWidget(left, 3);
    columns->columns()->addWidget(right, 4);
    const int roomy = columns->sizeHint().width() + 20;
    page.resize(roomy, 200);
    columns->setGeometry(0, 0, roomy, 100);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(columns->columns()->direction(), QBoxLayout::LeftToRight);

    left->setText(u"TOTAL PAYABLE: NPR 7450.00"_s);
    QVERIFY(left->sizeHint().width() <= roomy && left->sizeHint().width() + right->sizeHint().width() > roomy);
    QTRY_COMPARE(columns->columns()->direction(), QBoxLayout::TopToBottom);
    QTRY_VERIFY(left->width() >= left->sizeHint().width());
    const int wide = left->sizeHint().width() + right->sizeHint().width() + 40;
    page.resize(wide, 200);
    columns->setGeometry(0, 0, wide, 100);
    QTRY_COMPARE(columns->columns()->direction(), QBoxLayout::LeftToRight);
}

#include "tst_components.moc"
