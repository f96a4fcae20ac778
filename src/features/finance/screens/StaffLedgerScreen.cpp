#include "features/finance/screens/StaffLedgerScreen.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/screens/PayrollProcessorView.h"
#include "features/finance/screens/StaffStatementView.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

StaffLedgerScreen::StaffLedgerScreen(QWidget *parent) : StaffLedgerScreen(DatabaseHelper::instance(), parent) {}

StaffLedgerScreen::StaffLedgerScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    StudentScreenStyle::stylePage(this, u"staffLedgerScreen"_s,
                                  u"QTabBar::tab { height: 41px; color: #616161; font-weight: 600; background: transparent; }"
                                  "QTabBar::tab:selected { color: #2D6A4F; background: #E8F3EE; border-bottom: 2px solid #2D6A4F; }"
                                  // Bar and row buttons as high as the fields beside them.
                                  "QPushButton[compact=\"true\"] { min-width: 0px; min-height: 20px; padding: 6px 12px; font-weight: 600; }"_s);
    m_controller = new StaffLedgerController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 8);
    column->setSpacing(10);

    auto *title = new QLabel(u"Staff Finance Manager"_s);
    title->setObjectName(u"pageTitle"_s);
    column->addWidget(title);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(u"ledgerTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(u"Monthly Processor"_s);
    m_tabs->addTab(u"Individual Ledger"_s);
    column->addWidget(m_tabs);

    m_pages = new QStackedWidget;
    m_pages->addWidget(new PayrollProcessorView(m_controller));
    m_pages->addWidget(new StaffStatementView(m_controller));
    column->addWidget(m_pages, 1);
    column->addWidget(new MessageBar);
    connect(m_tabs, &QTabBar::currentChanged, this, &StaffLedgerScreen::selectTab);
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
    m_pages->setCurrentIndex(index);
    m_pages->adjustSize();
}
