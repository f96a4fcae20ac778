/*
 * Brings gallery pages into states that only appear after someone has used them, such as a loaded
 * table or an open dialog. states() lists for each page the named states and the steps that lead
 * there, and drive() plays one such list on a live page. Each step finds its widget by object name
 * and acts on it as a user would, so renaming a widget in a page breaks the steps that mention it.
 * drive() calls settle after each step, and steps that could not be done come back as short texts.
 */
#include "LoadedStates.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include "component/IconActionDelegate.h"

#include "features/secondary_dashboard/screens/update/UpdateHandler.h"
#include "features/secondary_dashboard/utils/UpdaterService.h"

namespace LoadedStates {

namespace {

using K = Step::Kind;

// Without a text, the step takes the first real option of the box, so it doesn't depend on what
// the demo data is called. A given text has to match an option exactly.
Step pick(const char *name, const char *text = "")
{
    return {K::Pick, QString::fromLatin1(name), QString::fromUtf8(text)};
}
Step click(const char *name)
{
    return {K::Click, QString::fromLatin1(name)};
}
Step tab(const char *name, int index)
{
    return {K::Tab, QString::fromLatin1(name), {}, index};
}
Step row(const char *name, int index)
{
    return {K::Row, QString::fromLatin1(name), {}, index};
}
// For actions that the other kinds can't express. The name is not looked up here; it only labels
// the step when it is described.
Step call(const char *name, std::function<void(QWidget *)> what)
{
    return {K::Call, QString::fromLatin1(name), {}, 0, std::move(what)};
}

// The first option that is a value, not a placeholder or an "All ...".
int firstRealOption(const QComboBox *box)
{
    // With "Select Class", "All Classes" and "Class 1" this returns 2. The test looks only at how
    // the text begins, so a real option that starts with "All" or "Select" would be skipped as
    // well.
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        if (text.isEmpty() || text.startsWith(QLatin1String("Select"), Qt::CaseInsensitive) ||
            text.startsWith(QLatin1String("All"), Qt::CaseInsensitive) || text.startsWith(QLatin1String("--")) ||
            text.startsWith(QLatin1String("Choose"), Qt::CaseInsensitive))
            continue;
        return i;
    }
    // When each option looks like a placeholder the first one is taken, and -1 tells the caller
    // that the box is empty.
    return box->count() > 0 ? 0 : -1;
}

// Returns false when the widget isn't there or the step can't be carried out, which drive()
// records as missed.
bool run(QWidget *page, const Step &step)
{
    switch (step.kind) {
    case K::Pick: {
        auto *box = page->findChild<QComboBox *>(step.name);
        if (!box)
            return false;
        const int index = step.text.isEmpty() ? firstRealOption(box) : box->findText(step.text);
        if (index < 0)
            return false;
        box->setCurrentIndex(index);
        // Setting the index from code doesn't emit activated, which Qt keeps for a choice made by
        // the user. Pages that listen to it would not react without this line.
        emit box->activated(index);
        return true;
    }
    case K::Click: {
        auto *button = page->findChild<QAbstractButton *>(step.name);
        // click() does nothing on a disabled button, so that case is reported as missed instead of
        // passing unnoticed.
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    case K::Tab:
        // The name may belong to a bare tab bar or to a whole tab widget, so both are tried.
        // Reading the index back catches a number out of range, which leaves the current tab as it
        // was.
        if (auto *bar = page->findChild<QTabBar *>(step.name)) {
            bar->setCurrentIndex(step.index);
            return bar->currentIndex() == step.index;
        }
        if (auto *tabs = page->findChild<QTabWidget *>(step.name)) {
            tabs->setCurrentIndex(step.index);
            return tabs->currentIndex() == step.index;
        }
        return false;
    case K::Type: {
        auto *field = page->findChild<QLineEdit *>(step.name);
        if (!field)
            return false;
        field->setText(step.text);
        return true;
    }
    // The function gives no result, so the step counts as done once it returns.
    case K::Call:
        step.call(page);
        return true;
    case K::Row: {
        auto *view = page->findChild<QAbstractItemView *>(step.name);
        // The row must exist already: with index 0 an empty list counts as missed, for example
        // when the filter before it found nobody.
        if (!view || !view->model() || view->model()->rowCount() <= step.index)
            return false;
        const QModelIndex index = view->model()->index(step.index, 0);
        view->setCurrentIndex(index);
        // Selecting a row from code emits no clicked signal, so it is sent by hand for pages that
        // open a record on a click.
        emit view->clicked(index);
        return true;
    }
    }
    return false;
}

QString describe(const Step &step)
{
    // Indexed by the value of Step::Kind, so the words must follow the order of its enumerators,
    // and a new kind needs a word here.
    static const char *const kinds[] = {"pick", "click", "tab", "type", "row", "call"};
    return QStringLiteral("%1 %2").arg(QLatin1String(kinds[int(step.kind)]), step.name);
}

} // namespace

// Steps run in the order written, so filters come before the button that loads with them, and a
// tab is opened before its controls are used. One page may appear several times under different
// state names.
QList<State> states()
{
    const auto s = [](const char *page, const char *name, QList<Step> steps) {
        return State{QString::fromLatin1(page), QString::fromLatin1(name), std::move(steps)};
    };
    return {
        s("marks_entry", "loaded",
          {pick("yearFilter"), pick("examFilter"), pick("gradeFilter"), pick("sectionFilter"), pick("subjectFilter"),
           click("loadButton")}),
        s("tabulation_sheet", "generated",
          {pick("yearBox"), pick("examBox"), pick("gradeBox"), pick("sectionBox"), click("generateButton")}),
        // Class 4 has no grading scale: no sheet, and the page says where to set one.
        s("tabulation_sheet", "no-scale",
          {pick("yearBox"), pick("examBox"), pick("gradeBox", "Class 4"), pick("sectionBox"), click("generateButton")}),
        s("receipt_center", "fees", {pick("classFilter"), click("loadDataButton")}),
        s("receipt_center", "fee-book", {tab("receiptTabs", 1), pick("classFilter"), click("loadDataButton")}),
        // A student's fee book: a dialog larger than a laptop's free area at 150 %.
        s("receipt_center", "passbook",
          {tab("receiptTabs", 1), pick("classFilter"), click("loadDataButton"), call("passbookAction", [](QWidget *page) {
               // The row's action is drawn, not a button: a click on its icon.
               auto *table = page->findChild<QTableView *>(QStringLiteral("directoryTable"));
               // With no table or no rows there is nothing to click, and rowless tables have no
               // cell to measure.
               if (!table || table->model()->rowCount() == 0)
                   return;
               const int column = table->model()->columnCount() - 1;
               // visualRect() gives viewport coordinates, which is why the events below go to the
               // viewport and not to the table.
               const QPoint at =
                   IconActionDelegate::iconRect(table->visualRect(table->model()->index(0, column)), 0, 1).center();
               // A click needs both events. On release the left button is still the cause, but it
               // is no longer among the buttons held down, hence NoButton.
               for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                   QMouseEvent click(type, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                                     type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                   // sendEvent() delivers at once and doesn't take ownership, so the event can
                   // live on the stack.
                   QCoreApplication::sendEvent(table->viewport(), &click);
               }
           })}),
        s("receipt_center", "wallet", {tab("receiptTabs", 2), pick("classFilter"), click("loadDataButton")}),
        s("receipt_center", "income", {tab("receiptTabs", 3), click("loadDataButton")}),
        s("receipt_center", "expenses", {tab("receiptTabs", 4), click("loadDataButton")}),
        s("due_report", "table", {tab("dueTabs", 1)}),
        s("expenditure_mgmt", "log-loaded", {click("loadButton")}),
        s("expenditure_mgmt", "assets", {tab("workspaceTabs", 1)}),
        s("expenditure_mgmt", "assets-loaded", {tab("workspaceTabs", 1), click("loadDataButton")}),
        s("expenditure_mgmt", "categories", {tab("workspaceTabs", 2)}),
        s("staff_ledger", "generated", {click("generateButton")}),
        s("staff_ledger", "statement",
          {tab("ledgerTabs", 1), pick("statementStaffChoice"), click("refreshLedgerButton")}),
        s("generate_admit_cards", "generated",
          {pick("admitSessionCombo"), pick("admitExamCombo"), pick("admitClassCombo"), pick("admitSectionCombo"),
           click("generateAdmitCardsButton")}),
        s("exam_schedule_create", "exam", {pick("routineSessionCombo"), pick("routineExamCombo")}),
        s("gen_marksheet", "loaded", {pick("examFilter"), pick("gradeFilter"), click("refreshButton")}),
        s("gen_marksheet", "no-scale", {pick("examFilter"), pick("gradeFilter", "2"), click("refreshButton")}),
        s("scholarship_management", "loaded", {pick("classFilter"), pick("feeCategoryFilter"), click("loadDataButton")}),
        s("gen_tc", "filters", {click("filtersToggle")}),
        s("grade_settings", "grades", {pick("gradeFilter", "All Grades")}),
        s("grade_settings", "scale", {tab("gradeSettingsTabs", 1)}),
        s("grade_settings", "rules", {tab("gradeSettingsTabs", 2)}),
        s("grade_settings", "promotion", {tab("gradeSettingsTabs", 3)}),
        // A class of 37: a page of it in view, its targets and results beside the names.
        s("grade_settings", "promotion-loaded",
          {tab("gradeSettingsTabs", 3), pick("sourceGrade"), pick("examChoice"), click("loadStudents")}),
        s("fee_collection", "student", {pick("sidebarClassFilter"), row("searchResults", 0)}),
        // An edit brings up the save bar, which must stay in view.
        s("school_settings", "edited", {click("preset_1")}),
        s("school_settings", "details", {click("detailsButton")}),
        s("secondary_home", "update-offer",
          {call("showNewVersionDialog", [](QWidget *page) {
               // The details of the offer are written out here, so the dialog shows the same
               // version and notes on each run.
               UpdateHandler::showNewVersionDialog(
                   page, {true, QStringLiteral("2.4.0"), QStringLiteral("https://updates.example.org/2.4.0.zip"),
                          QStringLiteral("Faster receipts and a fee book by month."), {}});
           })}),
    };
}

// A missed step doesn't stop the run: the later ones are still tried, and an empty result means
// that each step went through. An entry reads like "click loadButton".
QStringList drive(QWidget *page, const QList<Step> &steps, const std::function<void()> &settle)
{
    QStringList missed;
    for (const Step &step : steps) {
        if (!run(page, step))
            missed << describe(step);
        // Called after a missed step too. It gives the page time to react, since a later step may
        // need options or rows that this one brings in.
        settle();
    }
    return missed;
}

} // namespace LoadedStates
