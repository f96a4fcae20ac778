/*
 * Shows one student's past and present discounts for one fee category in a modal dialog. The
 * constructor does all the work: it builds a three-page stack that starts on the spinner, then
 * asks the controller for the student's history. When the rows arrive they are filtered, turned
 * into list items and shown; with none left, or on failure, a message page appears instead.
 */
#include "features/finance/screens/ScholarshipHistoryDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/controllers/ScholarshipController.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kCheckCircle = static_cast<IconFont::Icon>(0xf058);
constexpr auto kHistory = static_cast<IconFont::Icon>(0xf1da);
} // namespace

ScholarshipHistoryDialog::ScholarshipHistoryDialog(const StudentModel &student, const QString &categoryName,
                                                   ScholarshipController &controller, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"scholarshipHistoryDialog"_s);
    setWindowTitle(u"Scholarship History"_s);
    setModal(true);
    setFixedWidth(450);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(u"Scholarship History"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 800;"_s);
    column->addWidget(title);
    auto *who = new QLabel(student.firstName + u' ' + student.lastName + u" - "_s + categoryName);
    who->setStyleSheet(u"color: #757575; font-size: 11px;"_s);
    column->addWidget(who);

    auto *stack = new QStackedWidget;
    auto *spinner = new QProgressBar;
    // Equal ends of 0 make the bar a moving busy sign, since the wait has no known length. The
    // order of the pages matters, as the handlers pick them by number: 0 spinner, 1 message, 2
    // list.
    spinner->setRange(0, 0);
    stack->addWidget(spinner);
    auto *none = new QLabel(u"No historical records found for this category."_s);
    none->setObjectName(u"historyEmpty"_s);
    none->setAlignment(Qt::AlignCenter);
    stack->addWidget(none);
    auto *list = new QListWidget;
    list->setObjectName(u"historyList"_s);
    list->setMinimumHeight(240);
    stack->addWidget(list);
    column->addWidget(stack);

    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(u"CLOSE"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"historyCloseButton"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The dialog can be closed before the answer comes, and the handlers hold bare pointers to its
    // child widgets, so both are tied to this through whileAlive.
    onUi(controller.history(student.id))
        .then(whileAlive(this,
              [stack, list, categoryName](const QList<QVariantMap> &rows) {
                  const QLocale english(QLocale::English);
                  for (const QVariantMap &r : rows) {
                      // The request names only the student, so rows of other categories can come
                      // too and are dropped here by exact, case-sensitive name.
                      if (r.value(u"name"_s).toString() != categoryName)
                          continue;
                      const bool active = r.value(u"is_active"_s).toInt() == 1;
                      QDateTime date =
                          QDateTime::fromString(r.value(u"effective_date"_s).toString(), Qt::ISODateWithMs);
                      if (!date.isValid())
                          date = Clock::nowDateTime();
                      const QString sign = r.value(u"discount_type"_s).toString() == u"Percentage"_s ? u"%"_s : u"₹"_s;
                      // Passing the list as parent appends the item, so no addItem call is needed
                      // and the items keep the order of the rows.
                      auto *item = new QListWidgetItem(
                          IconFont::icon(active ? kCheckCircle : kHistory, 18, active ? QColor(0x2E, 0x7D, 0x32) : Qt::gray),
                          MoneyText::shortest(r.value(u"discount_value"_s).toDouble()) + sign + u" Discount"_s
                              + u"\nEffective: "_s + english.toString(date, u"dd MMM yyyy"_s) + u"   "_s
                              + (active ? u"ACTIVE"_s : u"EXPIRED"_s),
                          list);
                      QFont font = item->font();
                      font.setBold(active);
                      item->setFont(font);
                      item->setForeground(active ? QColor(0x1B, 0x5E, 0x20) : QColor(0x61, 0x61, 0x61));
                  }
                  // The items are counted, not the rows: a student with three records, all in
                  // other categories, gives a count of 0 and the message page.
                  stack->setCurrentIndex(list->count() == 0 ? 1 : 2);
              }))
        .onFailed(whileAlive(this, [stack, none](const std::exception &e) {
            none->setText(QString::fromUtf8(e.what()));
            stack->setCurrentIndex(1);
        }));
}
