/*
 * Stacks a styled tab bar over an area that holds one settings page at a time. The tab bar's
 * currentChanged signal drives the swap, which drops the old page and builds the new one on the
 * same database reference. That reference is held, not owned, so the database helper must outlive
 * the screen. The first page is built by a direct call at the end of the constructor.
 */
#include "features/academic/screens/GradeSettingsScreen.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "features/academic/screens/GradeSubjectConfigView.h"
#include "features/academic/screens/GradingScaleConfigView.h"
#include "features/academic/screens/PromotionConfigView.h"
#include "features/academic/screens/StudentPromotionScreen.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kOnBar(0xff, 0xff, 0xff);
constexpr auto kScaleIcon = static_cast<IconFont::Icon>(0xf1de); // sliders
} // namespace

GradeSettingsScreen::GradeSettingsScreen(QWidget *parent) : GradeSettingsScreen(DatabaseHelper::instance(), parent) {}

GradeSettingsScreen::GradeSettingsScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"gradeSettingsScreen"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(u"gradeSettingsBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // Unselected tabs carry a transparent border of the same 3px as the selected one's, so the
    // text does not shift when the selection moves.
    bar->setStyleSheet(u"QWidget#gradeSettingsBar { background: #2d6a4f; }"
                       "QLabel { color: #ffffff; font-size: 15px; font-weight: 700; letter-spacing: 1px; }"
                       "QTabBar::tab { color: #d8eee3; background: transparent; padding: 7px 16px; font-weight: 600;"
                       " border-bottom: 3px solid transparent; }"
                       "QTabBar::tab:selected { color: #ffffff; border-bottom: 3px solid #95d5b2; }"_s);
    auto *barLayout = new QVBoxLayout(bar);
    // Slim, so each tab's list keeps its rows on a short window.
    barLayout->setContentsMargins(20, 6, 20, 0);
    barLayout->setSpacing(0);
    m_title = new QLabel(u"GRADE & CLASS SETTINGS"_s);
    m_title->setObjectName(u"gradeSettingsTitle"_s);
    barLayout->addWidget(m_title);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(u"gradeSettingsTabs"_s);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->addTab(IconFont::icon(IconFont::Icon::School, 14, kOnBar), u"GRADES"_s);
    m_tabs->addTab(IconFont::icon(kScaleIcon, 14, kOnBar), u"GRADING SCALE"_s);
    m_tabs->addTab(IconFont::icon(IconFont::Icon::Insights, 14, kOnBar), u"GRADE RULES"_s);
    m_tabs->addTab(IconFont::icon(IconFont::Icon::Insights, 14, kOnBar), u"PROMOTION"_s);
    barLayout->addWidget(m_tabs);
    column->addWidget(bar);

    m_area = new QVBoxLayout;
    m_area->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_area, 1);

    // Connected only now because QTabBar makes the first added tab current and signals it, at a
    // point where m_area would still be null. The first page therefore needs the explicit call
    // below.
    connect(m_tabs, &QTabBar::currentChanged, this, &GradeSettingsScreen::showTab);
    showTab(0);
}

void GradeSettingsScreen::resizeEvent(QResizeEvent *event)
{
    // On a short window the breadcrumb names the page: the bar keeps its tabs alone.
    m_title->setVisible(height() >= TableSizing::kRoomyHeight);
    QWidget::resizeEvent(event);
}

// Index 0 to 2 pick their own views and any other value, such as 3 for the last tab, gives the
// promotion page. The old page goes through deleteLater, so an event it is still handling can
// finish.
void GradeSettingsScreen::showTab(int index)
{
    if (m_page) {
        m_area->removeWidget(m_page);
        m_page->deleteLater();
        m_page = nullptr;
    }
    switch (index) {
    case 0:
        m_page = new GradeSubjectConfigView(m_db);
        break;
    case 1:
        m_page = new GradingScaleConfigView(m_db);
        break;
    case 2:
        m_page = new PromotionConfigView(m_db);
        break;
    default:
        m_page = new StudentPromotionScreen(m_db);
        break;
    }
    // The page was created without a parent; adding it to the layout makes this screen its owner.
    m_area->addWidget(m_page, 1);
}
