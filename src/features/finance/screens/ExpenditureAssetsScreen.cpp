/*
 * Puts three finance screens behind a tab bar and creates each one when its tab is first opened.
 * m_tabs, m_pages and m_unmade share one index: tab i shows page i, which is an empty placeholder
 * until selectTab runs maker i. selectTab is the path for a tab change and for the first display,
 * and it also adjusts the page sizes and the "Record Expense" button.
 */
#include "features/finance/screens/ExpenditureAssetsScreen.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "features/finance/screens/AssetFormScreen.h"
#include "features/finance/screens/AssetRegistryScreen.h"
#include "features/finance/screens/ExpenseCategoryScreen.h"
#include "features/finance/screens/ExpenseListScreen.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
}

ExpenditureAssetsScreen::ExpenditureAssetsScreen(std::function<void()> onRecordExpense, QWidget *parent)
    : ExpenditureAssetsScreen(DatabaseHelper::instance(), std::move(onRecordExpense), parent)
{
}

// The tab makers keep a reference to db and may run long after this constructor, so the database
// must outlive the widget. An empty onRecordExpense is allowed and leaves the button without
// effect.
ExpenditureAssetsScreen::ExpenditureAssetsScreen(DatabaseHelper &db, std::function<void()> onRecordExpense,
                                                 QWidget *parent)
    : QWidget(parent), m_onRecordExpense(std::move(onRecordExpense))
{
    setObjectName(u"expenditureAssetsScreen"_s);
    setStyleSheet(StudentScreenStyle::comboStyle());
    auto *column = new QVBoxLayout(this);
    // Slim above the tabs so the smallest window still shows a list's rows.
    column->setContentsMargins(24, 6, 24, 0);
    column->setSpacing(4);

    // The button moves under the titles rather than cut its caption.
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(u"Expenditure & Assets"_s);
    title->setStyleSheet(u"font-size: 21px; font-weight: 700; color: #2D6A4F;"_s);
    titles->addWidget(title);
    auto *subtitle = new QLabel(u"Track school spending, manage fixed assets, and configure expense types"_s);
    subtitle->setStyleSheet(u"color: #757575;"_s);
    titles->addWidget(subtitle);
    BarFlowLayout *header = StudentScreenStyle::headingBar(titles);
    m_record = new QPushButton(IconFont::icon(kPlusIcon, 13, Qt::white), u"Record Expense"_s);
    m_record->setObjectName(u"recordExpenseButton"_s);
    m_record->setProperty("primary", true);
    connect(m_record, &QPushButton::clicked, this, [this] {
        if (m_onRecordExpense)
            m_onRecordExpense();
    });
    header->addWidget(m_record);
    column->addWidget(header->parentWidget());

    m_tabs = new QTabBar;
    m_tabs->setObjectName(u"workspaceTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->setFixedHeight(36);
    m_tabs->addTab(u"Expense Log"_s);
    m_tabs->addTab(u"Asset Registry"_s);
    m_tabs->addTab(u"Category Setup"_s);
    m_tabs->setStyleSheet(u"QTabBar::tab { height: 32px; color: #616161; font-weight: 600; background: transparent; }"
                          "QTabBar::tab:selected { color: #2D6A4F; background: #E8F3EE; border-bottom: 2px solid #2D6A4F; }"_s);
    column->addWidget(m_tabs);

    m_pages = new QStackedWidget;
    // Each tab reads its rows as it is made: the hidden ones wait until
    // they are chosen, so opening the page makes and reads one of them.
    m_unmade = {[&db] { return new ExpenseListScreen(db); }, [&db] { return new AssetRegistryScreen(db); },
                [&db] { return new ExpenseCategoryScreen(db); }};
    // The placeholders give the stack its full number of pages at once, so a tab's index is valid
    // before its screen exists.
    for (qsizetype i = 0; i < m_unmade.size(); ++i)
        m_pages->addWidget(new QWidget);
    column->addWidget(m_pages, 1);
    // The first addTab above already made tab 0 current, before this connection and m_pages
    // existed. No signal for it arrives here, so the first tab is opened by hand.
    connect(m_tabs, &QTabBar::currentChanged, this, &ExpenditureAssetsScreen::selectTab);
    selectTab(0);
}

void ExpenditureAssetsScreen::selectTab(int index)
{
    if (index >= 0 && index < m_unmade.size() && m_unmade[index]) {
        QWidget *placeholder = m_pages->widget(index);
        // exchange empties the maker as it is taken, so the screen is made once. Inserting at
        // index 1 moves the placeholder to 2 and the last page to 3; removing the placeholder
        // brings the last page back to 2, in step with its tab.
        m_pages->insertWidget(index, std::exchange(m_unmade[index], nullptr)());
        m_pages->removeWidget(placeholder);
        // removeWidget takes a page out of the stack without deleting it.
        delete placeholder;
    }
    // Only the shown tab counts toward the page's size, so a wide hidden tab
    // does not push the workspace past the window.
    for (int i = 0; i < m_pages->count(); ++i) {
        const auto policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_pages->widget(i)->setSizePolicy(policy, policy);
    }
    m_pages->setCurrentIndex(index);
    m_pages->adjustSize();
    // Tab 0 is the expense log, the one tab the button belongs to.
    m_record->setVisible(index == 0);
}
