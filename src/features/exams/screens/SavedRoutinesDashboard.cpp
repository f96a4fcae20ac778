/*
 * Shows the exams of one session as cards with export bars for their routines. reload empties the
 * list, puts a loading label in it and hands the query to the database; one of two callbacks then
 * replaces the label with cards, an empty notice or an error. m_generation ties an answer to the
 * reload that asked for it, so a slow earlier search cannot overwrite a later one. The loaded
 * signal follows once a current answer has been drawn, on failure as well as on success.
 */
#include "features/exams/screens/SavedRoutinesDashboard.h"

#include <algorithm>

#include <QButtonGroup>
#include <QDate>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/screens/ExamRoutineExportComponent.h"
#include "features/exams/utils/ExamExportHelper.h"
#include "features/exams/utils/RoutineRules.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
struct ExamRoutine {
    QVariantMap exam;
    QList<QVariantMap> rows;
};

constexpr auto kFolderIcon = static_cast<IconFont::Icon>(0xf07b);

// The name is both the object name and the selector in the style sheet, which keeps the background
// off the frames inside the tile, so it must be valid as a style sheet id. The export bar gets it
// with a suffix, as in masterRoutineTileExport.
QWidget *exportTile(const QString &name, const QString &title, const QString &line, const QColor &color,
                    const QString &background, ExamExportHelper::Table table, const QString &barTitle)
{
    auto *tile = new QFrame;
    tile->setObjectName(name);
    tile->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 8px; }"_s.arg(name, background));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 8, 8);
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Calendar, 18, color));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(title);
    heading->setStyleSheet(u"font-weight: bold; color: %1;"_s.arg(color.name()));
    auto *explain = new QLabel(line);
    explain->setStyleSheet(u"color: #64748b; font-size: 11px;"_s);
    explain->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(explain);
    row->addLayout(texts, 1);
    auto *bar = new ExamRoutineExportComponent(barTitle, table.rows, table.headers);
    bar->setObjectName(name + u"Export"_s);
    row->addWidget(bar);
    return tile;
}

// The card is returned without a parent, and the layout it is added to takes it over. A routine
// with no dated row ends in a notice instead of export tiles.
QWidget *examCard(const ExamRoutine &routine, const QString &session)
{
    const QString name = routine.exam.value(u"name"_s).toString();
    auto *card = new QFrame;
    card->setObjectName(u"routineArchiveCard"_s);
    card->setStyleSheet(u"QFrame#routineArchiveCard { background: white; border: 1px solid #e5e7eb; border-radius: 12px; }"_s);
    auto *column = new QVBoxLayout(card);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Calendar, 18, QColor(0x1e, 0x88, 0xe5)));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(u"background: #e3f2fd; border-radius: 18px;"_s);
    top->addWidget(icon);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(name);
    title->setObjectName(u"routineArchiveName"_s);
    title->setStyleSheet(u"font-weight: bold; font-size: 14px;"_s);
    titles->addWidget(title);
    auto *sub = new QLabel(u"Session: "_s + session + u" • Routine Finalized"_s);
    sub->setStyleSheet(u"color: #64748b; font-size: 11px;"_s);
    titles->addWidget(sub);
    top->addLayout(titles, 1);
    top->addWidget(StudentScreenStyle::badge(u"READY"_s, u"#2e7d32"_s, u"#e8f5e9"_s));
    column->addLayout(top);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: #e5e7eb;"_s);
    column->addWidget(divider);

    QList<QVariantMap> dated;
    QStringList dayTexts;
    for (const QVariantMap &row : routine.rows) {
        const QVariant date = row.value(u"exam_date"_s);
        if (date.isNull() || date.toString().isEmpty())
            continue;
        dated << row;
        // Takes the text before the first space, so a date stored with a time counts as its day
        // alone and two papers on one day give one entry.
        const QString day = date.toString().section(u' ', 0, 0);
        if (!dayTexts.contains(day))
            dayTexts << day;
    }
    if (dated.isEmpty()) {
        auto *none = new QLabel(u"No schedule data found for this exam."_s);
        none->setObjectName(u"routineArchiveEmpty"_s);
        none->setStyleSheet(u"color: #c62828;"_s);
        column->addWidget(none);
        return card;
    }
    // Sorted as text, which is also date order when the days are written year first with padded
    // months and days.
    std::sort(dayTexts.begin(), dayTexts.end());
    QList<QDate> days;
    for (const QString &d : dayTexts)
        if (const QDate day = RoutineRules::dayOf(d); day.isValid())
            days << day;
    // The master table takes the list of days as well as the rows; the detailed one works from the
    // rows alone. An exam named Final gives the bar titles Final_Master and Final_Detailed.
    column->addWidget(exportTile(u"masterRoutineTile"_s, u"School Master Routine"_s,
                                 u"Full overview grid for notice boards and staff."_s, QColor(0x39, 0x49, 0xAB), u"#e8eaf6"_s,
                                 ExamExportHelper::prepareMasterRoutine(dated, days), name + u"_Master"_s));
    column->addWidget(exportTile(u"detailedRoutineTile"_s, u"Detailed Class Schedules"_s,
                                 u"Class-wise tables including FM, PM, and Timings."_s, QColor(0x00, 0x79, 0x6B), u"#e0f2f1"_s,
                                 ExamExportHelper::prepareDetailedClassRoutine(dated), name + u"_Detailed"_s));
    return card;
}
} // namespace

// The database reference is used again on each reload, so the database must outlive the dashboard.
SavedRoutinesDashboard::SavedRoutinesDashboard(DatabaseHelper &db, const QString &sessionId, QWidget *parent)
    : QWidget(parent), m_db(db), m_session(sessionId)
{
    setObjectName(u"savedRoutinesDashboard"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(10);
    column->addLayout(StudentScreenStyle::pageHeading(u"Exam Routine Archive"_s,
                                                      u"Download and distribute finalized schedules for this session"_s));
    m_search = new QLineEdit;
    m_search->setObjectName(u"routineArchiveSearch"_s);
    m_search->setPlaceholderText(u"Search routines by name..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, QColor(0x9a, 0xa5, 0xb1)), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(36);
    // Each change of the text starts a new load without waiting for the one before, so several
    // answers can be outstanding at once.
    connect(m_search, &QLineEdit::textChanged, this, &SavedRoutinesDashboard::reload);
    column->addWidget(m_search);

    auto *chips = new QHBoxLayout;
    // The group makes the chips exclusive: checking one releases the one before.
    auto *group = new QButtonGroup(this);
    for (const QString &chip : {u"All"_s, u"Finalized"_s, u"Upcoming"_s, u"Archived"_s}) {
        auto *b = new QPushButton(chip);
        b->setObjectName(u"routineChip"_s + chip);
        b->setCheckable(true);
        b->setChecked(chip == m_chip);
        b->setStyleSheet(u"QPushButton { border: 1px solid #cbd5e1; border-radius: 14px; padding: 4px 14px; background: white; min-height: 0px; }"
                         "QPushButton:checked { background: #e0e7ff; border-color: #6366f1; color: #3730a3; }"_s);
        group->addButton(b);
        connect(b, &QPushButton::clicked, this, [this, chip] { m_chip = chip; });
        chips->addWidget(b);
    }
    chips->addStretch();
    column->addLayout(chips);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget;
    m_list = new QVBoxLayout(holder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    // Comes last because reload uses both m_search and m_list.
    reload();
}

void SavedRoutinesDashboard::reload()
{
    // Copied into both callbacks. If m_generation moves from 2 to 3 while a job is out, the answer
    // carrying 2 is dropped.
    const quint64 generation = ++m_generation;
    // takeAt hands over the item, so both it and its widget are deleted here. The trailing stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *waiting = new QLabel(u"Loading..."_s);
    waiting->setObjectName(u"routineArchiveLoading"_s);
    m_list->addWidget(waiting);
    m_list->addStretch();
    // The job gets copies, so it reads neither the search field nor this widget while it runs.
    const QString session = m_session;
    const QString search = m_search->text().toLower();
    await(
        m_db.run([session, search](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            QList<ExamRoutine> out;
            // The name is tested before the schedule is fetched, so an exam that does not match
            // costs no second query. One that matches but has no schedule still gets a card.
            for (const QVariantMap &exam : repository.getExams(session))
                if (exam.value(u"name"_s).toString().toLower().contains(search))
                    out << ExamRoutine{exam, repository.getScheduleForExam(exam.value(u"id"_s).toString())};
            return out;
        }),
        [this, generation](const QList<ExamRoutine> &routines) {
            // A stale answer leaves the list alone, since the later reload has already put its own
            // label or cards there.
            if (generation != m_generation)
                return;
            // Clears the loading label and the stretch that reload put in.
            while (QLayoutItem *item = m_list->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            if (routines.isEmpty()) {
                auto *none = new QWidget;
                none->setObjectName(u"routineArchiveNone"_s);
                auto *c = new QVBoxLayout(none);
                auto *icon = new QLabel;
                icon->setPixmap(IconFont::pixmap(kFolderIcon, 56, QColor(0xcb, 0xd5, 0xe1)));
                icon->setAlignment(Qt::AlignCenter);
                c->addWidget(icon);
                for (const QString &t : {u"No routines found"_s, u"Try a different search or session"_s}) {
                    auto *l = new QLabel(t);
                    l->setAlignment(Qt::AlignCenter);
                    c->addWidget(l);
                }
                m_list->addWidget(none);
            }
            for (const ExamRoutine &routine : routines)
                m_list->addWidget(examCard(routine, m_session));
            // Takes up the spare height, so that a few cards stay at the top.
            m_list->addStretch();
            emit loaded();
        },
        [this, generation](const std::exception_ptr &error) {
            // The same test as on success: an error from a superseded search must not wipe out the
            // results of a newer one.
            if (generation != m_generation)
                return;
            qWarning().noquote() << u"Routine archive load error: "_s + errorText(error);
            while (QLayoutItem *item = m_list->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            auto *failed = new QLabel(u"The routines could not be loaded."_s);
            failed->setObjectName(u"routineArchiveFailed"_s);
            failed->setAlignment(Qt::AlignCenter);
            failed->setStyleSheet(u"color: #c62828;"_s);
            m_list->addWidget(failed);
            m_list->addStretch();
            // The list carries a general notice, while the error's own text goes to the log and to
            // the message bar.
            MessageBar::forWidget(this)->showError(errorText(error), 8000);
            emit loaded();
        },
        this);
}
