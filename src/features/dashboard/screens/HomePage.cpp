/*
 * Lays out the home page at once with placeholder texts and empty charts, then fills it when the
 * school's figures arrive. The helpers before the constructor each make one piece: painted stat
 * cards, titled white cards, legend lines, the task list, the activity feed and the action
 * buttons. After the first paint, a single read runs on the database worker and its result goes to
 * one function that sets the texts and swaps the charts. That function reaches the widgets through
 * pointers copied in the constructor, so those widgets have to stay alive until it has run.
 */
#include "features/dashboard/screens/HomePage.h"

#include <algorithm>
#include <optional>

#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "component/AfterFirstPaint.h"
#include "component/BarFlowLayout.h"
#include "component/FlowLayout.h"
#include "component/WrappingColumns.h"
#include "component/MessageBar.h"
#include "component/SoftShadow.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"
#include "features/dashboard/data/HomeFiguresRepository.h"
#include "features/dashboard/screens/DashboardCharts.h"
#include "features/dashboard/screens/PageRouter.h"
#include "features/dashboard/screens/ShellStyle.h"

namespace {

using IconFont::Icon;

// The task list is a fixed reminder list; everything else is read.
namespace Sample {
// Both texts are UTF-8 literals that fillTaskList decodes. The priority is printed on the chip and
// is also what priorityColor compares, so a new spelling changes the colour as well as the words.
struct Task {
    const char *task;
    const char *priority;
};
// The rows are shown in this order. The loop takes its length from the array, so a row can be
// added here without any other change.
const Task tasks[] = {{"Approve Payroll", "High"}, {"Sign Grade Sheets", "Medium"}, {"Parent Meeting", "Low"}};
} // namespace Sample

// One button of the quick action card. The key decides while the page is built whether the button
// is made; the page id decides whether its click is connected.
struct QuickAction {
    const char *label;
    // Chooses between the two looks in actionButton: filled blue with a white icon, or white with
    // a blue outline.
    bool primary;
    const char *pageId; // empty: the action does nothing
    const char *key;    // empty: shown to everyone
    Icon icon;
};

// Buttons appear in this order. Where a page id is given, it has to be an id in the router's
// table, and the key here matches the key of that route. With a different key, a button could be
// shown for a page that the router then refuses to open, or be hidden from someone who may open
// it.
const QuickAction kActions[] = {
    {"Fee Portal", true, "fee_collection", "fin_fees", Icon::Money},
    {"Marks Entry", true, "marks_entry", "aca_exams", Icon::Pencil},
    {"Exam Routine", false, "exam_schedule", "exam_routine", Icon::Calendar},
    {"Staff Attendance", false, "staff_attendance", "staff_attendance", Icon::UserCheck},
    {"Monthly Billing", false, "fee_billing", "fee_billing", Icon::Receipt},
    {"Transfer Certificates", false, "gen_tc", "gen_tc", Icon::Certificate},
    // Opens the exam setup page, where admit cards start from.
    {"Admit Cards", false, "exam_setup", "exam_setup", Icon::IdCard},
    {"Notice Board", false, "", "", Icon::Bullhorn},
    {"School Settings", false, "school_settings", "settings", Icon::Settings},
};

// The comparison is exact, including case. Whatever is neither High nor Medium turns blue, which
// is how the Low task gets its colour.
QColor priorityColor(const QString &priority)
{
    if (priority == QLatin1String("High"))
        return ShellStyle::red();
    if (priority == QLatin1String("Medium"))
        return ShellStyle::orange();
    return ShellStyle::blue();
}

// Style sheet text for a colour with its own opacity, since QColor::name() as used elsewhere here
// gives only the solid colour. Alpha runs from 0 to 1: QColor(15, 23, 42) with 0.12 becomes
// "rgba(15,23,42,0.12)".
QString rgba(QColor c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// A stat card drawn entirely in paintEvent, without child labels. Its layout therefore learns the
// needed width only from minimumSizeHint, which measures the same two fonts that the painting
// uses.
class GradientStatCard : public QWidget {
public:
    GradientStatCard(QString label, QString value, QColor from, QColor to, Icon icon, QWidget *parent)
        : QWidget(parent), m_label(std::move(label)), m_value(std::move(value)), m_from(from), m_to(to), m_icon(icon)
    {
        // The height is fixed by what paintEvent draws: the caption ends at 92 + 22 = 114, which
        // leaves 18 pixels below it. Change this number together with the one in minimumSizeHint
        // and the drawing positions.
        setMinimumHeight(132);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The texts are painted, not held in labels, so assistive tools can read them only from
        // these two properties. The members are used here because the parameters have already been
        // moved from.
        setAccessibleName(m_label);
        setAccessibleDescription(m_value);
    }

    // Replaces the placeholder once the figures are in. The cached width has to be dropped before
    // updateGeometry, because the layout may then ask for the hint again and would otherwise get
    // the width of the old text.
    void setValue(const QString &value)
    {
        m_value = value;
        m_minimum.reset();
        setAccessibleDescription(value);
        updateGeometry();
        update();
    }

    // As narrow as its figure and caption allow: narrower, the row wraps.
    // Kept: the row's flow layout asks hundreds of times while it lays out.
    QSize minimumSizeHint() const override
    {
        // Measured on the first request and then kept until the value or the font changes.
        if (!m_minimum) {
            const int text = std::max(QFontMetrics(valueFont()).horizontalAdvance(m_value),
                                      QFontMetrics(labelFont()).horizontalAdvance(m_label));
            // The 40 is the 20 pixel margin on each side that paintEvent leaves around the texts.
            // A figure 90 wide over a caption 130 wide gives 130 + 40 = 170, so neither is cut
            // off.
            m_minimum = QSize(text + 40, 132);
        }
        return *m_minimum;
    }

protected:
    // Shared by the measuring and the painting. If they used different fonts, the minimum width
    // would no longer fit the drawn figure.
    QFont valueFont() const
    {
        return ShellStyle::cardTitleFont(font());
    }
    QFont labelFont() const
    {
        QFont f = font();
        f.setPixelSize(13);
        return f;
    }

    // Both text fonts start from the widget's own font, so a font change makes the kept width
    // wrong. It is measured again at the next request.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            m_minimum.reset();
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from the top left to the bottom right corner and is rebuilt from the
        // current size at each paint, so it stretches with the card.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, m_from);
        g.setColorAt(1, m_to);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 18, 18);
        // A faint ring in the corner gives the card some depth.
        p.setBrush(QColor(255, 255, 255, 22));
        // The centre lies close to the top right corner, so much of the circle falls outside the
        // widget and is clipped. The white at 22 of 255 is about 9 percent opaque.
        p.drawEllipse(QPointF(width() - 20, 12), 56, 56);

        IconFont::paint(p, QRectF(20, 18, 28, 28), m_icon, 22, Qt::white);
        // The shapes above are drawn without a pen, and text needs one, so it is set again here.
        p.setPen(Qt::white);
        p.setFont(valueFont());
        p.drawText(QRectF(20, 54, width() - 40, 34), Qt::AlignLeft | Qt::AlignVCenter, m_value);
        p.setFont(labelFont());
        // White at 179 of 255, about 70 percent, so that the caption stands back behind the
        // figure.
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(20, 92, width() - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }

private:
    QString m_label;
    QString m_value;
    QColor m_from;
    QColor m_to;
    Icon m_icon;
    // Empty means not measured yet. It is mutable because the const minimumSizeHint fills it in.
    mutable std::optional<QSize> m_minimum;
};

// A white rounded card with a soft shadow and an 18-point bold title, made
// in the widget that shows it; its content is made inside it (cardBox).
// Widgets moved into another parent once filled have every style in them
// worked out again.
QFrame *sectionCard(const QString &title, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("sectionCard"));
    // The selector names the card's object name, so the background and the round corners stay on
    // the frame and do not pass down to the labels and boxes inside it.
    card->setStyleSheet(QStringLiteral("#sectionCard { background: white; border-radius: 16px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(16);
    SoftShadow::attach(card, {.radius = 16, .blur = 24, .offset = {0, 4}, .colour = QColor(15, 23, 42, 20)});
    auto *heading = new QLabel(title, card);
    heading->setFont(ShellStyle::cardTitleFont(heading->font()));
    heading->setStyleSheet(QStringLiteral("color: #1E293B; background: transparent;"));
    column->addWidget(heading);
    return card;
}

// An empty box in the card, under its title, for the card's content.
QWidget *cardBox(QFrame *card)
{
    auto *box = new QWidget(card);
    // Works only on a card that already has a layout, as sectionCard returns it. The box goes in
    // after the heading, and card and layout keep it, so the caller need not delete it.
    card->layout()->addWidget(box);
    return box;
}

// One dot and its caption for a chart legend. The row is returned so that the caller can place it
// and later give it a tooltip, as the constructor does with the pie's three lines.
QWidget *legendLine(const QColor &color, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *dot = new QLabel(row);
    dot->setFixedSize(10, 10);
    // A radius of 5 on a 10 by 10 label makes a full circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(color.name()));
    auto *label = new QLabel(text, row);
    label->setStyleSheet(QStringLiteral("color: #475569; font-size: 13px; background: transparent;"));
    layout->addWidget(dot);
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

// Fills a box that is already inside its card, so the labels are created with their final parent
// and their styles are worked out once.
void fillTaskList(QWidget *box)
{
    box->setObjectName(QStringLiteral("taskList"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    for (const auto &task : Sample::tasks) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *icon = new QLabel(box);
        icon->setPixmap(IconFont::pixmap(Icon::CheckCircle, 18, ShellStyle::grey400()));
        auto *text = new QLabel(QString::fromUtf8(task.task), box);
        text->setStyleSheet(QStringLiteral("color: #1E293B; font-size: 14px; background: transparent;"));
        const QString priority = QString::fromUtf8(task.priority);
        const QColor color = priorityColor(priority);
        auto *chip = new QLabel(priority, box);
        chip->setObjectName(QStringLiteral("priorityChip"));
        // The two values go in with one call. The chip's background is its text colour at 12
        // percent, so a single colour from priorityColor sets both.
        chip->setStyleSheet(QStringLiteral("color: %1; background: %2; font-weight: bold; font-size: 11px;"
                                           " border-radius: 8px; padding: 3px 9px;")
                                .arg(color.name(), rgba(color, 0.12)));
        row->addWidget(icon);
        // The stretch gives the text the spare width, which pushes the chips to the right edge.
        row->addWidget(text, 1);
        row->addWidget(chip);
        column->addLayout(row);
    }
    column->addStretch(1);
}

// Builds the feed without a parent; the constructor's layout takes it over when it is added. The
// labels are made without one too and pass to the box when their row layout joins the column.
QWidget *activityFeed(const QList<HomeFigures::Activity> &activities)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("activityFeed"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With no activities only this sentence is shown, and the loop below then runs zero times.
    if (activities.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No admissions, payments or staff leave recorded yet."));
        none->setObjectName(QStringLiteral("activityEmpty"));
        none->setWordWrap(true);
        none->setStyleSheet(QStringLiteral("color: #64748B; font-size: 13px; background: transparent;"));
        column->addWidget(none);
    }
    bool first = true;
    for (const auto &activity : activities) {
        // A line goes before each entry but the first, so three entries get two lines and none
        // hangs at the top or the bottom.
        if (!first) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: #E2E8F0;"));
            column->addWidget(divider);
        }
        first = false;
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(12);
        auto *avatar = new QLabel;
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setPixmap(IconFont::pixmap(Icon::Bell, 16, ShellStyle::blue700()));
        avatar->setStyleSheet(QStringLiteral("background: #E3F2FD; border-radius: 20px;"));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(activity.title);
        title->setObjectName(QStringLiteral("activityTitle"));
        title->setStyleSheet(QStringLiteral("color: #1E293B; font-weight: bold; font-size: 14px; background: transparent;"));
        auto *subtitle = new QLabel(activity.subtitle);
        subtitle->setObjectName(QStringLiteral("activitySubtitle"));
        subtitle->setWordWrap(true);
        subtitle->setStyleSheet(QStringLiteral("color: #64748B; font-size: 13px; background: transparent;"));
        auto *time = new QLabel(activity.time);
        time->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; background: transparent;"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        texts->addWidget(time);
        row->addWidget(avatar, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return box;
}

// Makes the look only. Whether the button is shown and what a click does is settled by the
// constructor, which has the session and the callback.
QPushButton *actionButton(const QuickAction &action, QWidget *parent)
{
    const QString label = QString::fromUtf8(action.label);
    auto *button = new QPushButton(label, parent);
    // The label is part of the object name, for example "quickAction_Fee Portal", so changing a
    // label also changes the name by which the button can be found.
    button->setObjectName(QStringLiteral("quickAction_") + label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    const QColor blue = ShellStyle::blue700();
    button->setIcon(IconFont::icon(action.icon, 16, action.primary ? QColor(Qt::white) : blue));
    if (action.primary) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                             " padding: 0 18px; font-weight: bold; }"
                                             "QPushButton:hover { background: #1565C0; }")
                                  .arg(blue.name()));
    } else {
        // The marker %1 stands twice in this text, and one arg call fills both, so text and border
        // share the colour.
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                             " border-radius: 10px; padding: 0 18px; font-weight: bold; }"
                                             "QPushButton:hover { background: #E3F2FD; }")
                                  .arg(blue.name()));
    }
    return button;
}

} // namespace

HomePage::HomePage(const ShellSession &session, OpenPage openPage, QWidget *parent)
    : HomePage(DatabaseHelper::instance(), session, std::move(openPage), parent)
{
}

// The session is read only while the constructor runs, so later permission changes do not alter
// the buttons of this page. The database helper is kept by reference for the delayed read and has
// to live until then.
HomePage::HomePage(DatabaseHelper &db, const ShellSession &session, OpenPage openPage, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the viewport. Without it the content would keep its own
    // size and the rows of cards would have no reason to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    content->setStyleSheet(QStringLiteral("#homeContent { background: #F8FAF9; }"));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 28, 24, 32);
    column->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *caption = new QLabel(QStringLiteral("PRINCIPAL DASHBOARD"), content);
    caption->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 11px; letter-spacing: 1.5px;")
                               .arg(ShellStyle::blue700().name()));
    auto *name = new QLabel(content);
    // The label stays empty until the school row has been read.
    name->setObjectName(QStringLiteral("homeSchoolName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(32);
    nameFont.setWeight(QFont::Black);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: #0F172A;"));
    header->addWidget(caption);
    header->addWidget(name);
    column->addLayout(header);

    // The figures arrive from the database worker; until then the cards wait.
    // Cards and panels wrap and stack on a narrow window instead of widening the page.
    const QString waiting = QStringLiteral("…");
    auto *statsBar = new QWidget(content);
    auto *stats = new BarFlowLayout(statsBar);
    stats->setContentsMargins(0, 0, 0, 0);
    stats->setSpacing(20);
    auto *collection = new GradientStatCard(QStringLiteral("Daily Collection"), waiting, QColor(0x5C, 0x6B, 0xC0),
                                            QColor(0x3F, 0x51, 0xB5), Icon::Money, content);
    auto *students = new GradientStatCard(QStringLiteral("Active Students"), waiting, QColor(0x42, 0xA5, 0xF5),
                                          QColor(0x1E, 0x88, 0xE5), Icon::Graduate, content);
    auto *staff = new GradientStatCard(QStringLiteral("Staff On-Duty"), waiting, QColor(0x26, 0xA6, 0x9A),
                                       QColor(0x00, 0x89, 0x7B), Icon::Users, content);
    auto *score = new GradientStatCard(QStringLiteral("Avg. Academic Score"), waiting, QColor(0xAB, 0x47, 0xBC),
                                       QColor(0x8E, 0x24, 0xAA), Icon::Trophy, content);
    collection->setObjectName(QStringLiteral("statDailyCollection"));
    students->setObjectName(QStringLiteral("statActiveStudents"));
    staff->setObjectName(QStringLiteral("statStaffOnDuty"));
    score->setObjectName(QStringLiteral("statAcademicScore"));
    for (QWidget *card : {static_cast<QWidget *>(collection), static_cast<QWidget *>(students),
                          static_cast<QWidget *>(staff), static_cast<QWidget *>(score)})
        stats->addWidget(card, 1);
    column->addWidget(statsBar);

    auto *mainColumns = new WrappingColumns(content);
    QBoxLayout *main = mainColumns->columns();
    main->setSpacing(20);
    auto *left = new QVBoxLayout;
    left->setSpacing(20);
    QFrame *chartCard = sectionCard(QStringLiteral("Collections vs Expenses"), mainColumns);
    QWidget *chartBox = cardBox(chartCard);
    auto *chartColumn = new QVBoxLayout(chartBox);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(8);
    // An empty chart holds the place. The pointer is kept because the layout later finds the old
    // chart by it when the filled one takes its place.
    QWidget *chart = DashboardCharts::buildBiGraph({});
    chartColumn->addWidget(chart);
    // Empty for now: one label for each month is added when the figures arrive.
    auto *monthRow = new QHBoxLayout;
    chartColumn->addLayout(monthRow);
    auto *chartLegend = new QHBoxLayout;
    chartLegend->addWidget(legendLine(ShellStyle::blue700(), QStringLiteral("Fee collections"), chartBox));
    chartLegend->addWidget(legendLine(ShellStyle::red300(), QStringLiteral("Expenses"), chartBox));
    chartLegend->addStretch(1);
    chartColumn->addLayout(chartLegend);
    left->addWidget(chartCard);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(20);
    QFrame *pieCard = sectionCard(QStringLiteral("Student Distribution"), mainColumns);
    QWidget *pieBox = cardBox(pieCard);
    auto *pieColumn = new QVBoxLayout(pieBox);
    pieColumn->setContentsMargins(0, 0, 0, 0);
    pieColumn->setSpacing(8);
    // Drawn with three zeros until the counts are known. The filled pie gets the same height of
    // 150, so the card does not jump when they are swapped.
    QWidget *pie = DashboardCharts::buildStudentPie(0, 0, 0);
    pie->setFixedHeight(150);
    pieColumn->addWidget(pie);
    pieColumn->addSpacing(8);
    auto *primaryLine = legendLine(ShellStyle::blue(), QStringLiteral("Primary (1-5)"), pieBox);
    auto *secondaryLine = legendLine(ShellStyle::indigo(), QStringLiteral("Secondary (6+)"), pieBox);
    auto *earlyLine = legendLine(ShellStyle::cyan(), QStringLiteral("Pre-primary"), pieBox);
    pieColumn->addWidget(primaryLine);
    pieColumn->addWidget(secondaryLine);
    pieColumn->addWidget(earlyLine);
    pair->addWidget(pieCard, 1);
    QFrame *taskCard = sectionCard(QStringLiteral("Pending Actions"), mainColumns);
    fillTaskList(cardBox(taskCard));
    pair->addWidget(taskCard, 1);
    left->addLayout(pair);
    // While the columns stand side by side, widths are shared 3 to 1. Of 1220 pixels, 20 go to the
    // spacing and the rest splits into 900 and 300, as long as the minimum widths allow it.
    main->addLayout(left, 3);
    auto *right = new QVBoxLayout;
    QFrame *feedCard = sectionCard(QStringLiteral("Live Activity"), mainColumns);
    QWidget *feedBox = cardBox(feedCard);
    // Left empty until the activities are known, so before that the card shows only its title.
    auto *feedColumn = new QVBoxLayout(feedBox);
    feedColumn->setContentsMargins(0, 0, 0, 0);
    right->addWidget(feedCard);
    right->addStretch(1);
    main->addLayout(right, 1);
    column->addWidget(mainColumns);

    QFrame *actionCard = sectionCard(QStringLiteral("Administrative Controls"), content);
    QWidget *actions = cardBox(actionCard);
    actions->setObjectName(QStringLiteral("quickActions"));
    auto *flow = new FlowLayout(actions, 12);
    for (const QuickAction &action : kActions) {
        const QString key = QString::fromLatin1(action.key);
        // An action with a key the user may not see is left out altogether, so the layout closes
        // up and no disabled button remains.
        if (!key.isEmpty() && !session.canSee(key))
            continue;
        QPushButton *button = actionButton(action, actions);
        flow->addWidget(button);
        const QString pageId = QString::fromLatin1(action.pageId);
        // Each connection holds its own copies of the callback and the page id, because both
        // constructor parameters and loop variables are gone when the click comes.
        if (!pageId.isEmpty())
            connect(button, &QPushButton::clicked, this, [openPage, pageId] { openPage(pageId); });
    }
    column->addWidget(actionCard);
    column->addStretch(1);

    // Taken once here and handed to the read, so the figures belong to the moment the page was
    // built, even if the worker gets to them later.
    const QDateTime now = Clock::nowDateTime();
    // Copies the widget pointers, since it runs after the constructor has returned. It is meant
    // for one call: it appends month labels and a feed, and it replaces charts that a second call
    // would no longer find.
    auto show = [=](const HomeFigures &f) {
        name->setText(f.schoolName.isEmpty() ? QStringLiteral("Your School") : f.schoolName);
        collection->setValue(QStringLiteral("NPR ") + MoneyText::thousands(f.todaysCollection));
        students->setValue(QString::number(f.activeStudents));
        // Present over total: 18 of 24 staff reads "18/24".
        staff->setValue(QStringLiteral("%1/%2").arg(f.staffPresent).arg(f.staffTotal));
        // The average is optional. Without one the card shows a dash, so it cannot be mistaken for
        // an average of zero.
        score->setValue(f.examAverage ? MoneyText::fixed(*f.examAverage, 1) + QLatin1Char('%') : QStringLiteral("-"));
        score->setToolTip(f.examName.isEmpty() ? QStringLiteral("No locked exam yet")
                                               : QStringLiteral("Latest locked exam: ") + f.examName);

        QList<RevenuePoint> points;
        double top = 0;
        for (const HomeFigures::Month &m : f.months) {
            points.append({m.label, m.collections, m.expenses});
            // Takes the larger of both series, because the two curves share one scale.
            top = std::max({top, m.collections, m.expenses});
            auto *label = new QLabel(m.label);
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px; background: transparent;"));
            label->setToolTip(QStringLiteral("Collections NPR %1, expenses NPR %2")
                                  .arg(MoneyText::thousands(m.collections), MoneyText::thousands(m.expenses)));
            monthRow->addWidget(label, 1);
        }
        // A little headroom over the largest month keeps the curve off the top edge.
        QWidget *filled = DashboardCharts::buildBiGraph(points, top > 0 ? top * 1.15 : 1.0);
        // replaceWidget hands back the layout item of the old chart, which the caller owns.
        // Deleting it does not delete the chart itself, so that is done separately.
        delete chartColumn->replaceWidget(chart, filled);
        chart->deleteLater();

        QWidget *slices = DashboardCharts::buildStudentPie(f.primary, f.secondary, f.prePrimary);
        slices->setFixedHeight(150);
        delete pieColumn->replaceWidget(pie, slices);
        pie->deleteLater();
        primaryLine->setToolTip(QString::number(f.primary));
        secondaryLine->setToolTip(QString::number(f.secondary));
        earlyLine->setToolTip(QString::number(f.prePrimary));

        feedColumn->addWidget(activityFeed(f.activities));
    };
    // The page is painted with its cards waiting before the figures are
    // read: the first paint of the main window does not wait for them.
    afterFirstPaint(this, [this, &db, now, show] {
        // The read gets only the time and the worker's connection and touches no widget. The
        // result goes to show, and this page is passed as the context for both callbacks.
        await(
            db.run([now](SqlConnection &c) { return HomeFiguresRepository::read(c, now); }), show,
            [this](const std::exception_ptr &error) {
                qWarning().noquote() << QStringLiteral("Home page figures failed: ") + errorText(error);
                // After a failure show has not run, so the cards keep their waiting sign and the
                // charts stay empty beneath the message.
                MessageBar::forWidget(this)->showError(QStringLiteral("Could not read the school's figures: ")
                                                       + errorText(error));
            },
            this);
    });
}
