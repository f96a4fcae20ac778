#include <algorithm>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "DemoSchool.h"
#include "LoadedStates.h"
#include "common/TestMain.h"
#include "component/ClickableFrame.h"
#include "component/IconActionDelegate.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "features/auth/data/CoreServices.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/dashboard/screens/DashboardScreen.h"
#include "features/dashboard/screens/PageRouter.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LoadedStates::Step)

namespace {

// Lets a page finish what it loads: its database jobs and the continuations
// they post, twice over for chained loads.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        DatabaseHelper::instance().run([](SqlConnection &) {}).waitForFinished();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A control a clerk uses, not a part of another one (a combo box's list, a
// tab bar's arrows, a line edit's clear button) nor a scroll bar or header.
bool isControl(const QWidget *w, const QWidget *root)
{
    if (qobject_cast<const QScrollBar *>(w) || qobject_cast<const QHeaderView *>(w))
        return false;
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QLineEdit *>(p) || qobject_cast<const QTabBar *>(p) || qobject_cast<const QScrollBar *>(p))
            return false;
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const ClickableFrame *>(w);
}

QList<QWidget *> controlsIn(QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisible() && w->isEnabled() && w->window() == root->window() && isControl(w, root))
            out << w;
    }
    return out;
}

// A view whose rows' buttons are drawn is reached only by its own focus,
// not by a widget in one of its cells.
bool drawsButtons(const QAbstractItemView *view)
{
    if (!view->model())
        return false;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        QAbstractItemDelegate *delegate = view->itemDelegateForColumn(c);
        if (qobject_cast<IconActionDelegate *>(delegate) || qobject_cast<StatusButtonsDelegate *>(delegate))
            return true;
    }
    return false;
}

// Tab goes to the checked button of a group of which one is checked; the
// arrows go on from there.
QList<const QWidget *> exclusiveGroup(const QWidget *w)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    if (!button)
        return {};
    if (button->group() && button->group()->exclusive())
        return {button->group()->buttons().cbegin(), button->group()->buttons().cend()};
    if (!button->autoExclusive() || !button->parentWidget())
        return {};
    QList<const QWidget *> out;
    for (const QAbstractButton *sibling : button->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (sibling->autoExclusive())
            out << sibling;
    return out;
}

QString describe(const QWidget *w)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    return u"%1 \"%2\" %3"_s.arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text).trimmed();
}

// Presses Tab (or Shift+Tab) from `start` until the focus comes back to it:
// the faults are a control that holds the focus and a control never reached.
// `order` gets each control the focus went to, once round.
QStringList walk(QWidget *root, QWidget *start, bool forward, QSet<const QWidget *> *reached,
                 QSet<const QWidget *> *focused, QList<const QWidget *> *order)
{
    QWidget *window = root->window();
    start->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QWidget *first = window->focusWidget();
    if (!first)
        return {u"nothing takes the focus"_s};
    const auto mark = [&](QWidget *w) {
        order->append(w);
        focused->insert(w);
        for (; w; w = w->parentWidget())
            reached->insert(w);
    };
    mark(first);
    const QString way = forward ? u"Tab"_s : u"Shift+Tab"_s;
    for (int press = 0; press < 800; ++press) {
        QWidget *before = window->focusWidget();
        QTest::keyClick(before, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        // The turns the program's loop takes between two presses: rows a
        // scroll brings are placed in one and take their place in the next.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QWidget *now = window->focusWidget();
        if (now == before || !now)
            return {way + u" stays in "_s + describe(before)};
        if (now == first)
            return {};
        mark(now);
    }
    return {way + u" does not come round in 800 presses"_s};
}

// The table whose cells hold `w` (a row's button, field or tick box).
const QAbstractItemView *tableOfCell(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        const auto *view = qobject_cast<const QAbstractItemView *>(p->parentWidget());
        if (view && view->viewport() == p)
            return view;
    }
    return nullptr;
}

// Where a table stands in a walk: the table, or for one that takes no focus
// itself the control reached before it.
const QWidget *tableStop(const QAbstractItemView *table, const QList<const QWidget *> &order)
{
    if (order.contains(table))
        return table;
    for (const QWidget *w = table->previousInFocusChain(); w != table; w = w->previousInFocusChain()) {
        if (order.contains(w) && !table->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

// Tab from a table goes into its rows' controls, the last of them on to the
// control after the table; Shift+Tab the same way back. So going round, a
// row's control is reached from where its table stands (or from the table's
// other controls), and going back that place is reached from the first row.
QStringList cellsFollowTheirTable(const QList<const QWidget *> &order, bool forward)
{
    QHash<const QAbstractItemView *, const QWidget *> stops;
    for (const QWidget *w : order) {
        if (const QAbstractItemView *table = tableOfCell(w); table && !stops.contains(table))
            stops.insert(table, tableStop(table, order));
    }
    QStringList faults;
    const qsizetype n = order.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QWidget *w = order.at(i);
        const QWidget *from = order.at((i + n - 1) % n);
        for (auto it = stops.cbegin(); it != stops.cend(); ++it) {
            const QAbstractItemView *table = it.key();
            const bool check = forward ? tableOfCell(w) == table : w == it.value();
            if (!check || from == it.value() || table->isAncestorOf(from))
                continue;
            const QString fault = forward ? u"Tab reaches "_s + describe(w) + u" in "_s + describe(table) + u" from "_s + describe(from)
                                          : u"Shift+Tab reaches "_s + describe(w) + u" past the rows of "_s + describe(table)
                                                + u" from "_s + describe(from);
            if (!faults.contains(fault))
                faults << fault;
        }
    }
    return faults;
}

QStringList walkBothWays(QWidget *root)
{
    // A table filled again replaces its rows' controls by deleteLater, which
    // a loop of the test's own level never runs: as the program's loop would.
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget *> controls = controlsIn(root);
    QWidget *start = nullptr;
    for (QWidget *w : controls) {
        if (w->focusPolicy() & Qt::TabFocus) {
            start = w;
            break;
        }
    }
    if (!start)
        return controls.isEmpty() ? QStringList{} : QStringList{u"no control takes the focus by Tab"_s};
    QSet<const QWidget *> reached;
    QSet<const QWidget *> focused;
    QList<const QWidget *> ahead;
    QList<const QWidget *> back;
    QStringList faults = walk(root, start, true, &reached, &focused, &ahead);
    if (faults.isEmpty())
        faults << cellsFollowTheirTable(ahead, true);
    QStringList backFaults = walk(root, start, false, &reached, &focused, &back);
    if (backFaults.isEmpty())
        backFaults << cellsFollowTheirTable(back, false);
    faults << backFaults;
    for (QWidget *w : controls) {
        const QWidget *proxy = w;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        const auto *view = qobject_cast<const QAbstractItemView *>(w);
        const QSet<const QWidget *> &seen = view && drawsButtons(view) ? focused : reached;
        const QList<const QWidget *> group = exclusiveGroup(w);
        const bool groupReached = std::any_of(group.cbegin(), group.cend(), [&](const QWidget *b) { return seen.contains(b); });
        // Once for a button that every row repeats.
        const QString fault = u"never reached: "_s + describe(w);
        if (!seen.contains(w) && !seen.contains(proxy) && !groupReached && !faults.contains(fault))
            faults << fault;
    }
    return faults;
}

QDialog *shownDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

bool isCancel(const QPushButton *button)
{
    const QString text = button->text().toLower();
    return text.isEmpty() || text.contains(u"cancel"_s) || text.contains(u"close"_s);
}

// Return in the dialog's first text box (or wherever its focus starts) must
// press the button that keeps what was typed.
QStringList returnSaves(QDialog *dialog)
{
    QWidget *target = dialog->focusWidget();
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && !qobject_cast<QComboBox *>(edit->parentWidget())) {
            target = edit;
            if (edit->text().isEmpty())
                QTest::keyClicks(edit, u"Walk 7"_s);
            break;
        }
    }
    if (!target)
        target = dialog;
    target->setFocus(Qt::OtherFocusReason);
    // As each is pressed: a save button may show a spinner in place of its text.
    QStringList pressed;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        QObject::connect(button, &QPushButton::pressed, dialog, [&pressed, button] {
            pressed << (isCancel(button) ? describe(button) : QString());
        });
    }
    bool finished = false;
    QObject::connect(dialog, &QDialog::finished, dialog, [&finished] { finished = true; });
    QTest::keyClick(target, Qt::Key_Return);
    const QString where = u"Return in "_s + describe(target);
    QStringList faults;
    // A save button that waits for a choice (none made here) is pressed by nothing.
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    const bool waiting = std::any_of(buttons.cbegin(), buttons.cend(), [](const QPushButton *b) {
        return b->isDefault() && b->isVisible() && !b->isEnabled() && !isCancel(b);
    });
    if (pressed.isEmpty() && !finished && !waiting)
        faults << where + u" keeps nothing: no button pressed"_s;
    for (const QString &cancel : std::as_const(pressed)) {
        if (!cancel.isEmpty())
            faults << where + u" pressed "_s + cancel;
    }
    return faults;
}

// Runs `open`, which shows a dialog (and may wait in the dialog's own loop),
// then `check` on the dialog, which is closed afterwards.
QStringList withDialog(const std::function<void()> &open, const std::function<QStringList(QDialog *)> &check)
{
    QStringList faults{u"no dialog opened"_s};
    bool done = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog *dialog = shownDialog();
        if (!dialog || done)
            return;
        done = true;
        poll.stop();
        settle();
        faults = check(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    open();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poll.stop();
    settle();
    return faults;
}

} // namespace

class KeyboardWalkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pages_data();
    void pages();
    void inputDialogs_data();
    void inputDialogs();
    void counterPicksAndTakesBills();
    void drawnRowActionOpensOnReturn();
    void attendanceMarksFromKeys();

private:
    bool open(const QString &page);
    QWidget *page() const { return m_slot->widget(); }

    std::unique_ptr<KolvaneApp> m_window;
    DashboardScreen *m_dashboard = nullptr;
    QScrollArea *m_slot = nullptr;
};

void KeyboardWalkTest::initTestCase()
{
    // A school of its own each run: the demo rows are inserted, not merged.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    AppTheme::apply(*qApp);
    MessageBoxes::setAutoAnswer(QMessageBox::Ok);
    DatabaseHelper &db = DatabaseHelper::instance();
    CoreServices::install(db);
    db.transaction([](SqlConnection &c) { DemoSchool::seed(c); }).waitForFinished();

    m_window = std::make_unique<KolvaneApp>(db);
    m_window->resize(KolvaneApp::kWidth, KolvaneApp::kHeight);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->chooseInitialScreen();
    QTRY_VERIFY_WITH_TIMEOUT((m_dashboard = qobject_cast<DashboardScreen *>(m_window->currentScreen())) &&
                                 !m_dashboard->isLoading(),
                             30000);
    m_slot = m_window->findChild<QScrollArea *>(u"pageSlot"_s);
    QVERIFY(m_slot);
}

void KeyboardWalkTest::cleanupTestCase()
{
    MessageBoxes::setAutoAnswer(std::nullopt);
    m_window.reset();
    settle();
}

// A dialog closed before may leave no window active, and a control then
// gets no focus events.
void KeyboardWalkTest::init()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

bool KeyboardWalkTest::open(const QString &page)
{
    m_dashboard->changeState([page](ShellState &s) {
        s = ShellState{};
        s.currentPageId = page;
    });
    settle();
    return page == u"home"_s || m_dashboard->breadcrumbTexts().size() > 1;
}

void KeyboardWalkTest::pages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QList<LoadedStates::Step>>("steps");
    QTest::newRow("home") << u"home"_s << QList<LoadedStates::Step>{};
    const QList<LoadedStates::State> states = LoadedStates::states();
    for (const Route &route : PageRouter::routes()) {
        if (!route.build)
            continue;
        QTest::newRow(qPrintable(route.pageId)) << route.pageId << QList<LoadedStates::Step>{};
        for (const LoadedStates::State &state : states) {
            if (state.pageId == route.pageId)
                QTest::newRow(qPrintable(route.pageId + u'~' + state.name)) << route.pageId << state.steps;
        }
    }
}

// Tab and Shift+Tab go round the whole window and come back, through every
// control of the page (its tables too, and out of them), and through every
// control of a dialog a step opened.
void KeyboardWalkTest::pages()
{
    QFETCH(QString, page);
    QFETCH(QList<LoadedStates::Step>, steps);
    QVERIFY(open(page));
    const QStringList missed = LoadedStates::drive(this->page(), steps, settle);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
    QStringList faults;
    if (QDialog *dialog = shownDialog()) {
        faults << walkBothWays(dialog);
        dialog->reject();
        settle();
    }
    faults << walkBothWays(this->page());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void KeyboardWalkTest::inputDialogs_data()
{
    using Steps = QList<LoadedStates::Step>;
    using K = LoadedStates::Step::Kind;
    QTest::addColumn<QString>("page");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("opener");
    const auto tab = [](const char *name, int index) { return LoadedStates::Step{K::Tab, QString::fromLatin1(name), {}, index}; };
    QTest::newRow("new expense category")
        << u"expenditure_mgmt"_s << Steps{tab("workspaceTabs", 2)} << u"addCategoryButton"_s;
    QTest::newRow("new subject") << u"subject_list"_s << Steps{} << u"newSubjectButton"_s;
    QTest::newRow("edit vehicle") << u"transport_fleet"_s << Steps{} << u"editButton"_s;
    QTest::newRow("sell vehicle") << u"transport_fleet"_s << Steps{} << u"sellButton"_s;
    QTest::newRow("branding colour") << u"school_settings"_s << Steps{} << u"customColor"_s;
    QTest::newRow("new stop") << u"transport_stops"_s << Steps{} << u"newStopButton"_s;
    QTest::newRow("new fee") << u"fee_setup"_s << Steps{} << u"createFeeButton"_s;
    QTest::newRow("grade range") << u"grade_settings"_s << Steps{tab("gradeSettingsTabs", 1)} << u"addRangeButton"_s;
    QTest::newRow("bulk copy of a scale") << u"grade_settings"_s << Steps{tab("gradeSettingsTabs", 1)} << u"bulkCopy_"_s;
    QTest::newRow("exam categories") << u"exam_setup"_s << Steps{} << u"manageCategoriesButton"_s;
    QTest::newRow("exam marks") << u"exam_setup"_s << Steps{} << u"marksButton"_s;
    QTest::newRow("student status") << u"student_list"_s << Steps{} << u"statusAction"_s;
    QTest::newRow("staff status") << u"staff_list"_s << Steps{} << u"statusButton"_s;
}

// Return in an input dialog presses its save button, never Cancel; and Tab
// goes round the dialog through every control.
void KeyboardWalkTest::inputDialogs()
{
    QFETCH(QString, page);
    QFETCH(QList<LoadedStates::Step>, steps);
    QFETCH(QString, opener);
    QVERIFY(open(page));
    const QStringList missed = LoadedStates::drive(this->page(), steps, settle);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
    // By its name, or the first whose name begins so (a button per class).
    QAbstractButton *button = this->page()->findChild<QAbstractButton *>(opener);
    for (QAbstractButton *candidate : this->page()->findChildren<QAbstractButton *>()) {
        if (!button && candidate->objectName().startsWith(opener))
            button = candidate;
    }
    QVERIFY2(button && button->isEnabled(), qPrintable(opener));
    const QStringList faults = withDialog([button] { button->click(); },
                                          [](QDialog *dialog) { return walkBothWays(dialog) << returnSaves(dialog); });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The cashier's counter without a mouse: Down from the search into the
// results, Return takes the student, Space takes a bill into the payment
// and out again, the focus staying on that bill.
void KeyboardWalkTest::counterPicksAndTakesBills()
{
    QVERIFY(open(u"fee_collection"_s));
    QVERIFY(LoadedStates::drive(page(), {{LoadedStates::Step::Kind::Pick, u"sidebarClassFilter"_s}}, settle).isEmpty());
    auto *search = page()->findChild<QLineEdit *>(u"studentSearchField"_s);
    auto *results = page()->findChild<QAbstractItemView *>(u"searchResults"_s);
    QVERIFY(search && results);
    QTRY_VERIFY(results->isVisible() && results->model()->rowCount() > 0);
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClick(search, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), results);
    QCOMPARE(results->currentIndex().row(), 0);
    QTest::keyClick(results, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Return);
    settle();
    QTRY_VERIFY(!results->isVisible());
    const auto chipsOf = [this] {
        QList<ClickableFrame *> chips;
        for (ClickableFrame *chip : page()->findChildren<ClickableFrame *>())
            if (chip->objectName().startsWith(u"invoiceChip_"_s) && chip->isVisible())
                chips << chip;
        return chips;
    };
    QTRY_VERIFY(!chipsOf().isEmpty());
    const QString name = chipsOf().first()->objectName();
    const bool before = chipsOf().first()->property("selected").toBool();
    for (const bool expected : {!before, before}) {
        ClickableFrame *chip = chipsOf().first();
        QCOMPARE(chip->objectName(), name);
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Space);
        settle();
        QTRY_COMPARE(chipsOf().first()->property("selected").toBool(), expected);
        QCOMPARE(QApplication::focusWidget(), chipsOf().first());
    }
}

// A drawn row action (the fee book's) opens on Return on its row.
void KeyboardWalkTest::drawnRowActionOpensOnReturn()
{
    using K = LoadedStates::Step::Kind;
    QVERIFY(open(u"receipt_center"_s));
    QVERIFY(LoadedStates::drive(page(),
                                {{K::Tab, u"receiptTabs"_s, {}, 1}, {K::Pick, u"classFilter"_s}, {K::Click, u"loadDataButton"_s}},
                                settle)
                .isEmpty());
    auto *table = page()->findChild<QAbstractItemView *>(u"directoryTable"_s);
    QVERIFY(table);
    QTRY_VERIFY(table->model()->rowCount() > 0);
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(0, 0));
    QString opened;
    const QStringList faults = withDialog([table] { QTest::keyClick(table, Qt::Key_Return); },
                                          [&opened](QDialog *dialog) {
                                              opened = dialog->objectName();
                                              return QStringList{};
                                          });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(!opened.isEmpty());
}

// The marking table's status buttons from the keyboard: the focus lands on
// them, Right and Left choose, Space marks.
void KeyboardWalkTest::attendanceMarksFromKeys()
{
    QVERIFY(open(u"mark_attendance"_s));
    auto *table = page()->findChild<QAbstractItemView *>(u"markTable"_s);
    QVERIFY(table);
    QTRY_VERIFY(table->model()->rowCount() > 0);
    const int statusColumn = table->model()->columnCount() - 1;
    table->setFocus(Qt::TabFocusReason);
    QCOMPARE(table->currentIndex().column(), statusColumn);
    const auto status = [table] {
        return table->model()->index(0, 0).data(AttendanceTableModel::StatusRole).toString();
    };
    table->setCurrentIndex(table->model()->index(0, statusColumn));
    QTest::keyClick(table, Qt::Key_Right);
    QTest::keyClick(table, Qt::Key_Space);
    settle();
    const QString second = status();
    table->setCurrentIndex(table->model()->index(0, statusColumn));
    QTest::keyClick(table, Qt::Key_Left);
    QTest::keyClick(table, Qt::Key_Return);
    settle();
    const QString first = status();
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY2(first != second, qPrintable(first));
}

KOLVANE_TEST_MAIN(KeyboardWalkTest)
#include "tst_keyboard_walk.moc"
