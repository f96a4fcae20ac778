/*
 * Builds a page of two tabs over one finance controller and switches between them. The constructor
 * makes the controller first, hands it to both tab views, and starts its loading last, when the
 * views already exist. A tab change goes through selectTab(), which also decides which page may
 * set the size. A failed start ends as an error in the page's message bar.
 */
#include "features/finance/screens/StaffLedgerScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/screens/CompactListStyle.h"
#include "features/finance/screens/PayrollProcessorView.h"
#include "features/finance/screens/StaffStatementView.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

StaffLedgerScreen::StaffLedgerScreen(QWidget *parent) : StaffLedgerScreen(DatabaseHelper::instance(), parent) {}

StaffLedgerScreen::StaffLedgerScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    StudentScreenStyle::stylePage(this, u"staffLedgerScreen"_s,
                                  u"QTabBar::tab { height: 34px; padding: 0 18px; color: #616161; font-weight: 600; background: transparent; }"
                                  "QTabBar::tab:selected { color: #2D6A4F; background: #E8F3EE; border-bottom: 2px solid #2D6A4F; }"_s
                                      + CompactListStyle::rules());
    m_controller = new StaffLedgerController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 6, 24, 8);
    column->setSpacing(6);

    // The title and the tabs share a line, so the tab's table starts higher.
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    auto *title = new QLabel(u"Staff Finance Manager"_s);
    title->setObjectName(u"pageTitle"_s);
    head->addWidget(title);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(u"ledgerTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(u"Monthly Processor"_s);
    m_tabs->addTab(u"Individual Ledger"_s);
    head->addWidget(m_tabs, 1, Qt::AlignBottom);
    column->addLayout(head);

    m_pages = new QStackedWidget;
    // Pages go in the same order as the tabs above, because selectTab() uses the tab's index as
    // the page's index.
    m_pages->addWidget(new PayrollProcessorView(m_controller));
    m_pages->addWidget(new StaffStatementView(m_controller));
    column->addWidget(m_pages, 1);
    column->addWidget(new MessageBar);
    connect(m_tabs, &QTabBar::currentChanged, this, &StaffLedgerScreen::selectTab);
    // The tab bar made tab 0 current when the first tab was added, before the connection existed,
    // so the first page has to be set up by hand.
    selectTab(0);

    await(
        m_controller->init(), [] {},
        [this](const std::exception_ptr &error) { MessageBar::forWidget(this)->showError(errorText(error)); }, this);
}

void StaffLedgerScreen::selectTab(int index)
{
    // Only the shown tab counts toward the page's size.
    for (int i = 0; i < m_pages->count(); ++i) {
        const auto policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_pages->widget(i)->setSizePolicy(policy, policy);
    }
    // The policies are set before the switch, so the stack measures the new page as Preferred with
    // the old one already Ignored.
    m_pages->setCurrentIndex(index);
    m_pages->adjustSize();
}
