/*
 * Draws the exam routine designer and turns clicks and drops into calls on the schedule
 * controller, which holds the data. The constructor builds the fixed frame once, and each changed
 * signal from the controller then refills the sidebar, the filter and session chips, and the whole
 * grid. A drag carries a subject's id and name from a card to a day cell, which asks the
 * controller for the edit and waits for the next rebuild to show it. Because a rebuild deletes
 * cards, chips and cells, edits started from them are queued rather than run inside their own
 * event handlers.
 */
#include "features/exams/screens/ExamRoutineView.h"

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "core/theme/IconFont.h"
#include "features/exams/controllers/ExamScheduleController.h"
#include "features/exams/utils/RoutineRules.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
constexpr auto kCrossIcon = static_cast<IconFont::Icon>(0xf00d);
constexpr auto kWarnIcon = static_cast<IconFont::Icon>(0xf071);
constexpr auto kGripIcon = static_cast<IconFont::Icon>(0xf0c9);
constexpr auto kBoltIcon = static_cast<IconFont::Icon>(0xf0e7);
constexpr auto kMagicIcon = static_cast<IconFont::Icon>(0xf0d0);
constexpr auto kSaveIcon = static_cast<IconFont::Icon>(0xf0c7);
constexpr auto kMinusIcon = static_cast<IconFont::Icon>(0xf068);

// A one-time answer for the next session chip click in whichever view gets it, since the variable
// is shared by the whole process. pickTime empties it on use.
std::optional<QTime> g_nextTime;

// The id comes first and ends at the first line break, which is where dropEvent splits it. An id
// must therefore hold no line break, though a name may.
QByteArray slotData(const QString &id, const QString &name) { return (id + u'\n' + name).toUtf8(); }

// A dropped card: the holiday card places a holiday, any other a subject
// from its template (full 100, pass 35).
void dropOnCell(ExamScheduleController *controller, const QString &key, const QString &grade, const QString &subjectId,
                const QString &name)
{
    // Tested by prefix, so an id that merely begins with HOLIDAY takes this branch too, and its
    // name is dropped.
    if (subjectId.startsWith(u"HOLIDAY"_s)) {
        controller->addHolidayToSlot(key, grade);
        return;
    }
    // Only the id and name come from the drag. The class that receives the paper travels as the
    // separate grade argument, not in gradeLevel.
    ExamSlot dragged;
    dragged.subjectId = subjectId;
    dragged.subjectName = name;
    dragged.gradeLevel = u"temp"_s;
    controller->addSubjectToSlot(key, dragged, grade);
}

// Edits rebuild the widgets that asked for them: run them after the click.
template<class F>
void later(ExamScheduleController *controller, F f)
{
    // The controller is the receiver, not the widget that was clicked, so the call still arrives
    // after that widget is deleted and is discarded if the controller goes first. The callable
    // must own copies of what it uses and must not capture the widget.
    QMetaObject::invokeMethod(controller, std::move(f), Qt::QueuedConnection);
}

// A sidebar card; the whole card drags its subject.
class SubjectCard : public QFrame {
public:
    SubjectCard(const QString &id, const QString &name, bool excluded, bool holiday, ExamScheduleController *controller)
        : m_id(id), m_name(name)
    {
        setObjectName(holiday ? u"holidayCard"_s : u"subjectCard_"_s + id);
        setCursor(Qt::OpenHandCursor);
        const QString border = holiday ? u"#fb8c00"_s : excluded ? u"#e5e7eb"_s : u"#dbeafe"_s;
        // The selector names this one object. A bare QFrame rule would also put the border around
        // the labels inside, because QLabel is itself a QFrame.
        setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }"_s.arg(
            objectName(), excluded ? u"#f1f5f9"_s : u"white"_s, border));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 4, 8, 4);
        // The holiday card gets no eye button, as it is not a subject that can be left out of
        // auto-fill.
        if (!holiday) {
            auto *eye = new QToolButton;
            eye->setObjectName(u"exclusionButton"_s);
            eye->setAutoRaise(true);
            eye->setIcon(IconFont::icon(excluded ? IconFont::Icon::EyeSlash : IconFont::Icon::Eye, 14,
                                        excluded ? QColor(0x9e, 0x9e, 0x9e) : QColor(0x1e, 0x88, 0xe5)));
            eye->setToolTip(excluded ? u"Include in Auto-Fill"_s : u"Exclude from Auto-Fill"_s);
            QObject::connect(eye, &QToolButton::clicked, controller,
                             [controller, id] { later(controller, [controller, id] { controller->toggleExclusion(id); }); });
            row->addWidget(eye);
        }
        auto *label = new QLabel(name);
        label->setStyleSheet(excluded ? u"color: #9e9e9e; text-decoration: line-through;"_s
                                      : u"color: #1f2937; font-weight: 600;"_s);
        row->addWidget(label, 1);
        auto *grip = new QLabel;
        grip->setPixmap(IconFont::pixmap(kGripIcon, 12, QColor(0x9a, 0xa5, 0xb1)));
        row->addWidget(grip);
    }

protected:
    // Remembers where the press began, in card coordinates, so that mouseMoveEvent can tell a drag
    // from a shaky click.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressed = event->position().toPoint();
        QFrame::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The distance is the sum of both axes: with a threshold of 10, a move of 6 across and 3
        // down is still a click, and 6 across and 4 down starts the drag.
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
            return;
        // Qt disposes of the drag object itself, and the drag owns the mime data, so neither is
        // deleted here. The ghost label may live on the stack because grab() copies its picture
        // into a pixmap.
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(ExamRoutineView::kSlotMime), slotData(m_id, m_name));
        drag->setMimeData(mime);
        QLabel ghost(m_name);
        ghost.setStyleSheet(u"QLabel { background: white; border: 1px solid #1e88e5; border-radius: 4px; padding: 4px 8px; }"_s);
        ghost.adjustSize();
        drag->setPixmap(ghost.grab());
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_id;
    QString m_name;
    QPoint m_pressed;
};

// One class on one day: a drop target listing its papers.
class DayCell : public QFrame {
public:
    // Whether drops are accepted is read once, here. A cell does not follow the controller later;
    // it is replaced by a new one when the grid is rebuilt.
    DayCell(const QString &key, const QString &grade, ExamScheduleController *controller)
        : m_key(key), m_grade(grade), m_controller(controller)
    {
        setObjectName(u"routineCell"_s);
        setProperty("cellKey", key);
        // While the exam's routine loads a drop would be replaced by it.
        setAcceptDrops(controller->isRoutineReady());
        tint(false);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Only data in the view's own format is accepted, so text or files dragged from elsewhere
        // neither tint the cell nor reach dropEvent.
        if (event->mimeData()->hasFormat(QString::fromLatin1(ExamRoutineView::kSlotMime))) {
            event->acceptProposedAction();
            tint(true);
        }
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { tint(false); }
    void dropEvent(QDropEvent *event) override
    {
        tint(false);
        if (!acceptDrops()) {
            event->ignore();
            return;
        }
        // Undoes slotData: "12\nMath" gives the id "12" and the name "Math". The second section
        // runs to the end of the text, so further line breaks stay in the name.
        const QString data = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(ExamRoutineView::kSlotMime)));
        event->acceptProposedAction();
        const QString id = data.section(u'\n', 0, 0);
        const QString name = data.section(u'\n', 1);
        // Everything is captured by value because this cell may be gone, replaced by a rebuild,
        // when the queued call runs.
        later(m_controller, [c = m_controller, key = m_key, grade = m_grade, id, name] { dropOnCell(c, key, grade, id, name); });
    }

private:
    // The rule is tied to the object name shared by the cells, so switching the highlight leaves
    // the tiles and labels inside with their own look.
    void tint(bool on)
    {
        setStyleSheet(u"QFrame#routineCell { background: %1; border: 1px solid #e5e7eb; }"_s.arg(on ? u"#e3f2fd"_s : u"white"_s));
    }
    QString m_key;
    QString m_grade;
    ExamScheduleController *m_controller;
};

// Builds the box for one paper in a cell, with sizes scaled by the zoom factor z. Being a holiday
// outranks being a duplicate throughout: a holiday tile stays amber, shows no warning and has no
// marks badges, even when duplicate is passed as true.
QWidget *tile(const ExamSlot &slot, const QString &key, bool duplicate, qreal z, ExamScheduleController *controller)
{
    // Either sign is enough: the flag on the slot or an id with the holiday prefix. A slot without
    // an id counts as an empty string here.
    const bool holiday = slot.isHoliday || slot.subjectId.value_or(QString()).startsWith(u"HOLIDAY"_s);
    auto *box = new QFrame;
    box->setObjectName(u"slotTile"_s);
    box->setProperty("duplicate", duplicate && !holiday);
    box->setProperty("holiday", holiday);
    const QString bg = holiday ? u"#fff8e1"_s : duplicate ? u"#ffebee"_s : u"#e3f2fd"_s;
    const QString border = holiday ? u"2px solid #fb8c00"_s : duplicate ? u"2px solid #e53935"_s : u"1px solid #64b5f6"_s;
    box->setStyleSheet(u"QFrame#slotTile { background: %1; border: %2; border-radius: 6px; }"_s.arg(bg, border));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(int(6 * z), int(3 * z), int(4 * z), int(3 * z));
    column->setSpacing(1);
    auto *top = new QHBoxLayout;
    auto *name = new QLabel(slot.subjectName);
    name->setObjectName(u"slotName"_s);
    name->setStyleSheet(u"font-size: %1px; font-weight: bold; border: none; background: transparent;"_s.arg(int(13 * z)));
    name->setMinimumWidth(10);
    // The Ignored policy keeps a long subject name from widening the tile. The label is cut to the
    // space available, and the tooltip carries the full name.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(slot.subjectName);
    top->addWidget(name, 1);
    auto *remove = new QToolButton;
    remove->setObjectName(u"removeSlotButton"_s);
    remove->setAutoRaise(true);
    // On a duplicate the button shows a red warning sign in place of the cross, but a click
    // removes the paper all the same.
    remove->setIcon(IconFont::icon(duplicate && !holiday ? kWarnIcon : kCrossIcon, int(12 * z),
                                   duplicate && !holiday ? QColor(0xe5, 0x39, 0x35) : QColor(0x60, 0x7d, 0x8b)));
    // Removal is asked for by cell key and subject id, not by position, so two tiles with the same
    // id in one cell send the same request. A slot with no id sends an empty string.
    const QString subject = slot.subjectId.value_or(QString());
    QObject::connect(remove, &QToolButton::clicked, controller, [controller, key, subject] {
        later(controller, [=] { controller->removeSubjectFromSlot(key, subject); });
    });
    top->addWidget(remove);
    column->addLayout(top);
    if (duplicate && !holiday) {
        auto *warn = new QLabel(u"DUPLICATE SUBJECT"_s);
        // The font size is cut to a whole number and then raised by one, so it gives 9 px at 100%
        // and 5 px at 50%.
        warn->setStyleSheet(u"font-size: %1px; font-weight: 900; color: #e53935; border: none; background: transparent;"_s.arg(int(8 * z) + 1));
        column->addWidget(warn);
    }
    if (!holiday) {
        auto *badges = new QHBoxLayout;
        // The marks are converted to whole numbers for display, so a pass mark of 35.5 would read
        // "PM: 35". The slot itself is not altered.
        for (const QString &text : {u"FM: "_s + QString::number(qint64(slot.fullMarks)),
                                    u"PM: "_s + QString::number(qint64(slot.passMarks))}) {
            auto *b = new QLabel(text);
            b->setObjectName(u"marksBadge"_s);
            b->setStyleSheet(u"font-size: %1px; color: %2; background: white; border: none; border-radius: 3px; padding: 0 3px;"_s.arg(
                int(9 * z) + 1).arg(duplicate ? u"#e53935"_s : u"#1565c0"_s));
            badges->addWidget(b);
        }
        badges->addStretch();
        column->addLayout(badges);
    }
    return box;
}
} // namespace

// An invalid time is a usable answer too: pickTime then behaves as if the dialog had been
// cancelled.
void ExamRoutineView::setNextPickedTime(const QTime &time) { g_nextTime = time; }

// Creates the parts that live as long as the view. Cards, chips, filter entries and grid cells are
// left to the rebuild methods, so anything added here must stay outside the layouts they empty.
ExamRoutineView::ExamRoutineView(ExamScheduleController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(u"examRoutineView"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Sidebar.
    auto *sidebar = new QFrame;
    sidebar->setObjectName(u"routineSidebar"_s);
    sidebar->setFixedWidth(280);
    sidebar->setStyleSheet(u"QFrame#routineSidebar { background: #f8fafc; border-right: 1px solid #e5e7eb; }"_s);
    auto *side = new QVBoxLayout(sidebar);
    side->setContentsMargins(12, 12, 12, 12);
    auto *dragHead = new QLabel(u"DRAG TO ADD"_s);
    dragHead->setStyleSheet(u"font-weight: bold; color: #475569; font-size: 11px;"_s);
    side->addWidget(dragHead);
    // Placed directly in the sidebar rather than in the included list, so rebuildSidebar does not
    // delete it and it stays out of the count.
    side->addWidget(new SubjectCard(u"HOLIDAY"_s, u"Public Holiday"_s, false, true, &m_controller));
    m_includedLabel = new QLabel;
    m_includedLabel->setObjectName(u"includedLabel"_s);
    m_includedLabel->setStyleSheet(u"font-weight: bold; color: #475569; font-size: 11px; margin-top: 8px;"_s);
    side->addWidget(m_includedLabel);
    // Makes a scrolling list and stores its inner layout in the member passed by reference. The
    // scroll area is returned for placing, and the layout is what rebuildSidebar fills.
    auto list = [](QVBoxLayout *&layout) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *holder = new QWidget;
        layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 4, 0);
        layout->setSpacing(6);
        scroll->setWidget(holder);
        return scroll;
    };
    side->addWidget(list(m_included), 2);
    // The heading and the list share one box so that rebuildSidebar can hide both together when
    // nothing is excluded.
    m_excludedBox = new QWidget;
    auto *ex = new QVBoxLayout(m_excludedBox);
    ex->setContentsMargins(0, 0, 0, 0);
    m_excludedLabel = new QLabel;
    m_excludedLabel->setObjectName(u"excludedLabel"_s);
    m_excludedLabel->setStyleSheet(u"font-weight: bold; color: #475569; font-size: 11px; margin-top: 8px;"_s);
    ex->addWidget(m_excludedLabel);
    ex->addWidget(list(m_excluded), 1);
    side->addWidget(m_excludedBox, 1);
    row->addWidget(sidebar);

    // Main area.
    auto *main = new QWidget;
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(12, 10, 12, 10);
    // The toolbar wraps onto a second row on a narrow window.
    auto *toolbarBox = new QWidget;
    toolbarBox->setObjectName(u"routineToolbar"_s);
    auto *toolbar = new BarFlowLayout(toolbarBox);
    toolbar->setContentsMargins(0, 0, 0, 0);
    m_filter = new QComboBox;
    m_filter->setObjectName(u"routineFilterCombo"_s);
    // The activated signal comes from a user's choice, not from code. With currentIndexChanged,
    // the clearing and refilling in rebuildToolbar would call setFilter again and start another
    // rebuild.
    connect(m_filter, &QComboBox::activated, this, [this](int index) {
        const QString value = m_filter->itemData(index).toString();
        later(&m_controller, [c = &m_controller, value] { c->setFilter(value); });
    });
    toolbar->addWidget(m_filter);
    auto *chipsBox = new QWidget;
    m_chips = new QHBoxLayout(chipsBox);
    m_chips->setContentsMargins(0, 0, 0, 0);
    toolbar->addWidget(chipsBox);
    toolbar->addStretch(1);
    auto *marks = new QWidget;
    auto *marksRow = new QHBoxLayout(marks);
    marksRow->setContentsMargins(0, 0, 0, 0);
    // Both fields report through the same call, which sends the two texts together. The test on
    // m_pass covers the time before the second field exists. The fields are filled from the
    // controller here and not by the rebuild methods, so a rebuild does not disturb what is being
    // typed.
    auto marksField = [this](const QString &name, const QString &caption, QLineEdit *&field, const QString &value) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *l = new QLabel(caption);
        l->setStyleSheet(u"font-size: 9px; font-weight: bold; color: #64748b;"_s);
        box->addWidget(l);
        field = new QLineEdit(value);
        field->setObjectName(name);
        field->setFixedWidth(80);
        connect(field, &QLineEdit::textChanged, this,
                [this] { m_controller.setMarksTexts(m_full->text(), m_pass ? m_pass->text() : QString()); });
        box->addWidget(field);
        return box;
    };
    marksRow->addLayout(marksField(u"routineFullMarks"_s, u"FULL MARKS"_s, m_full, m_controller.fullMarksText()));
    marksRow->addLayout(marksField(u"routinePassMarks"_s, u"PASS MARKS"_s, m_pass, m_controller.passMarksText()));
    auto *apply = new QToolButton;
    apply->setObjectName(u"applyMarksButton"_s);
    apply->setIcon(IconFont::icon(kBoltIcon, 16, QColor(0xf5, 0x9e, 0x0b)));
    apply->setToolTip(u"Apply marks"_s);
    // Connected without later(), as are auto-fill and save: these buttons belong to the fixed
    // toolbar and outlive a rebuild, unlike the chips and cards.
    connect(apply, &QToolButton::clicked, &m_controller, &ExamScheduleController::applyTypedMarks);
    marksRow->addWidget(apply, 0, Qt::AlignBottom);
    // Fixes the group's smallest width at its preferred width, so that a tight toolbar does not
    // squeeze the fields and button.
    marks->setMinimumWidth(marks->sizeHint().width());
    toolbar->addWidget(marks);
    auto *autoFill = new QPushButton(IconFont::icon(kMagicIcon, 14, Qt::white), u"AUTO FILL"_s);
    autoFill->setObjectName(u"autoFillButton"_s);
    autoFill->setStyleSheet(u"QPushButton { background: #e65100; color: white; border-radius: 6px; padding: 8px 12px; font-weight: bold; min-width: 96px; }"
                                      "QPushButton:disabled { background: #cbd5e1; }"_s);
    connect(autoFill, &QPushButton::clicked, &m_controller, &ExamScheduleController::autoGenerateRoutine);
    toolbar->addWidget(autoFill);
    m_autoFill = autoFill;
    auto *save = new QPushButton(IconFont::icon(kSaveIcon, 14, Qt::white), u"SAVE ROUTINE"_s);
    save->setObjectName(u"saveRoutineButton"_s);
    save->setStyleSheet(u"QPushButton { background: #1a237e; color: white; border-radius: 6px; padding: 8px 12px; font-weight: bold; min-width: 126px; }"
                                  "QPushButton:disabled { background: #cbd5e1; }"_s);
    // Saving is left to whoever listens for this signal; the view only passes on the request.
    connect(save, &QPushButton::clicked, this, &ExamRoutineView::saveRequested);
    toolbar->addWidget(save);
    m_save = save;
    column->addWidget(toolbarBox);

    m_busy = new QLabel(u"Loading the exam's routine..."_s);
    m_busy->setObjectName(u"routineLoading"_s);
    m_busy->setStyleSheet(u"color: #3949ab; font-weight: bold; padding: 4px 0;"_s);
    m_busy->hide();
    column->addWidget(m_busy);

    m_gridScroll = new QScrollArea;
    m_gridScroll->setObjectName(u"routineGridScroll"_s);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_gridScroll->setStyleSheet(u"QScrollArea#routineGridScroll { background: #f1f5f9; border: 1px solid #e5e7eb; }"_s);
    column->addWidget(m_gridScroll, 1);
    row->addWidget(main, 1);

    // A child of the view that is in no layout, so it can float above the grid. resizeEvent is
    // what puts it in its place.
    m_zoomBox = new QFrame(this);
    m_zoomBox->setObjectName(u"zoomControl"_s);
    m_zoomBox->setStyleSheet(u"QFrame#zoomControl { background: white; border: 1px solid #cbd5e1; border-radius: 16px; }"_s);
    auto *zoomRow = new QHBoxLayout(m_zoomBox);
    zoomRow->setContentsMargins(6, 2, 6, 2);
    auto *minus = new QToolButton;
    minus->setObjectName(u"zoomOutButton"_s);
    minus->setAutoRaise(true);
    minus->setIcon(IconFont::icon(kMinusIcon, 12, QColor(0x47, 0x55, 0x69)));
    connect(minus, &QToolButton::clicked, this, [this] { zoomBy(-0.1); });
    m_zoomLabel = new QLabel(u"100%"_s);
    m_zoomLabel->setObjectName(u"zoomLabel"_s);
    auto *plus = new QToolButton;
    plus->setObjectName(u"zoomInButton"_s);
    plus->setAutoRaise(true);
    plus->setIcon(IconFont::icon(kPlusIcon, 12, QColor(0x47, 0x55, 0x69)));
    connect(plus, &QToolButton::clicked, this, [this] { zoomBy(0.1); });
    zoomRow->addWidget(minus);
    zoomRow->addWidget(m_zoomLabel);
    zoomRow->addWidget(plus);
    m_zoomBox->adjustSize();

    // Connected before the first rebuild, which must come last because it uses the labels,
    // layouts, buttons and scroll area created above.
    connect(&m_controller, &ExamScheduleController::changed, this, &ExamRoutineView::rebuild);
    rebuild();
}

// Keeps the zoom control 36 pixels from the right and bottom edges: in a view 1000 wide, a control
// 120 wide starts at 844. Raising it keeps the grid from covering it.
void ExamRoutineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_zoomBox->adjustSize();
    m_zoomBox->move(width() - m_zoomBox->width() - 20 - 16, height() - m_zoomBox->height() - 20 - 16);
    m_zoomBox->raise();
}

// Limits the zoom to between 50% and 200%. From 1.0 a step of 0.1 gives 11 tenths, so 1.1 and
// "110%"; from 0.5 a step down gives 4, which is raised back to 5. Only the grid is rebuilt, since
// the sidebar and toolbar do not scale.
void ExamRoutineView::zoomBy(qreal step)
{
    // Tenths as whole numbers, so eleven presses land on 2.0 exactly.
    const int tenths = qBound(5, int(qRound(m_zoom * 10 + step * 10)), 20);
    m_zoom = tenths / 10.0;
    m_zoomLabel->setText(QString::number(tenths * 10) + u'%');
    rebuildGrid();
}

// Runs on each changed signal and makes the variable parts anew instead of updating them. Do not
// keep pointers to cards, chips or cells across a call.
void ExamRoutineView::rebuild()
{
    rebuildSidebar();
    rebuildToolbar();
    rebuildGrid();
}

void ExamRoutineView::rebuildSidebar()
{
    // The widgets are deleted at once, not with deleteLater, which is why a card's own click must
    // not lead here directly. The closing stretch is taken out as well; it has no widget, so the
    // first delete does nothing, and it is added again after the cards.
    for (QVBoxLayout *layout : {m_included, m_excluded})
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    int included = 0, excluded = 0;
    for (const auto &subject : m_controller.subjects()) {
        const bool out = m_controller.excluded().contains(subject.id);
        (out ? m_excluded : m_included)->addWidget(new SubjectCard(subject.id, subject.name, out, false, &m_controller));
        ++(out ? excluded : included);
    }
    m_included->addStretch();
    m_excluded->addStretch();
    m_includedLabel->setText(u"INCLUDED IN AUTO-FILL ("_s + QString::number(included) + u')');
    m_excludedLabel->setText(u"EXCLUDED FROM AUTO-FILL ("_s + QString::number(excluded) + u')');
    // With no excluded subjects the box disappears and the included list takes over its share of
    // the height.
    m_excludedBox->setVisible(excluded > 0);
}

void ExamRoutineView::rebuildToolbar()
{
    m_filter->clear();
    m_filter->addItem(u"All Classes"_s, u"All"_s);
    for (const QString &grade : RoutineRules::sortedGrades(m_controller.grades()))
        m_filter->addItem(u"Class "_s + grade, grade);
    // findData gives -1 when no entry matches the controller's filter, and qMax turns that into 0,
    // the "All Classes" entry.
    m_filter->setCurrentIndex(qMax(0, m_filter->findData(m_controller.filter())));
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList times = m_controller.sessionTimes();
    for (int i = 0; i < times.size(); ++i) {
        // Labels count from one and indexes from zero: the first chip reads "S1" but is named
        // sessionChip0 and passes 0 to pickTime.
        auto *chip = new QPushButton(u"S%1: %2"_s.arg(i + 1).arg(times.at(i)));
        chip->setObjectName(u"sessionChip%1"_s.arg(i));
        chip->setStyleSheet(u"QPushButton { border: 1px solid #c7d2fe; border-radius: 12px; padding: 3px 10px; background: #eef2ff; color: #3730a3; min-height: 0px; min-width: 84px; }"_s);
        connect(chip, &QPushButton::clicked, this, [this, i] { pickTime(i); });
        m_chips->addWidget(chip);
    }
    // Tells the surrounding layout that the chips' box may need a different width now, so the
    // toolbar can be arranged again.
    m_chips->parentWidget()->updateGeometry();
    // The same flag decides whether new day cells take drops, so saving, auto-fill and dropping
    // are opened and closed together. The loading text follows a separate flag, so the buttons can
    // be disabled without it.
    const bool ready = m_controller.isRoutineReady();
    m_save->setEnabled(ready);
    m_autoFill->setEnabled(ready);
    m_busy->setVisible(m_controller.isLoadingRoutine());
}

void ExamRoutineView::pickTime(int index)
{
    // A prepared answer is cleared before it is used, so it serves one click and the next opens
    // the dialog. No dialog appears in this branch, and an invalid time changes nothing.
    if (g_nextTime) {
        const QTime time = *g_nextTime;
        g_nextTime.reset();
        if (time.isValid())
            later(&m_controller, [c = &m_controller, index, time] { c->pickTime(index, time); });
        return;
    }
    // The dialog lives on the stack and owns the time field. The chosen time is therefore copied
    // into the queued call while the dialog still exists. The field starts at the current time,
    // not at the session's present one.
    QDialog dialog(this);
    dialog.setWindowTitle(u"Session %1 start time"_s.arg(index + 1));
    auto *column = new QVBoxLayout(&dialog);
    auto *edit = new QTimeEdit(QTime::currentTime());
    edit->setObjectName(u"sessionTimeEdit"_s);
    edit->setDisplayFormat(u"hh:mm AP"_s);
    column->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted)
        later(&m_controller, [c = &m_controller, index, time = edit->time()] { c->pickTime(index, time); });
}

// Builds a complete new grid and swaps it in. The scroll positions are read first because they
// belong to the old grid, which the swap deletes, and are put back at the end so that an edit or a
// zoom step does not throw the user to the top left.
void ExamRoutineView::rebuildGrid()
{
    const int vertical = m_gridScroll->verticalScrollBar()->value();
    const int horizontal = m_gridScroll->horizontalScrollBar()->value();
    const qreal z = m_zoom;
    auto *holder = new QWidget;
    holder->setObjectName(u"routineGrid"_s);
    auto *grid = new QGridLayout(holder);
    grid->setSpacing(0);
    // Room at the right and bottom so the zoom control covers no cell.
    grid->setContentsMargins(0, 0, 120, 70);

    const QList<QDate> &days = m_controller.days();
    auto *corner = new QLabel(u"GRADE"_s);
    corner->setAlignment(Qt::AlignCenter);
    // Headers and cells use the same size expressions, 110 and 200 wide times z, so they are
    // rounded down alike and the columns line up. At 50% that makes 55 and 100.
    corner->setFixedSize(int(110 * z), int(80 * z));
    corner->setStyleSheet(u"background: #f8fafc; border: 1px solid #e5e7eb; font-size: %1px; font-weight: bold; color: #1f2937;"_s.arg(int(13 * z)));
    grid->addWidget(corner, 0, 0);
    for (int d = 0; d < days.size(); ++d) {
        auto *head = new QLabel(RoutineRules::dateHeader(days.at(d)));
        head->setObjectName(u"routineDayHeader"_s);
        head->setWordWrap(true);
        head->setAlignment(Qt::AlignCenter);
        head->setFixedSize(int(200 * z), int(80 * z));
        head->setStyleSheet(u"background: #f8fafc; border: 1px solid #e5e7eb; font-size: %1px; font-weight: bold; color: #3949ab;"_s.arg(int(11 * z)));
        grid->addWidget(head, 0, d + 1);
    }

    // Duplicate marks: a class's subject in two or more cells.
    QHash<QString, int> cellsHolding;
    const RoutineMatrix &matrix = m_controller.matrix();
    // Counts over the whole matrix, including classes the filter hides. The set makes a subject
    // listed twice in one cell count once. Math for a class on two days gives 2, and both tiles
    // are marked. The control character between class and subject keeps "1" with "12" apart from
    // "11" with "2".
    for (const QString &key : matrix.keys()) {
        QSet<QString> seen;
        for (const ExamSlot &slot : matrix.value(key))
            if (!slot.isHoliday && slot.subjectId && !slot.subjectId->startsWith(u"HOLIDAY"_s))
                seen.insert(*slot.subjectId);
        for (const QString &s : seen)
            ++cellsHolding[RoutineRules::gradeOfKey(key) + u'\x1f' + s];
    }

    // Row 0 holds the day headers. The counter moves on only for classes that are shown, so a
    // filtered grid has no empty rows.
    int r = 1;
    for (const QString &grade : RoutineRules::sortedGrades(m_controller.grades())) {
        if (m_controller.filter() != u"All"_s && m_controller.filter() != grade)
            continue;
        auto *label = new QLabel(grade);
        label->setObjectName(u"routineGradeCell"_s);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(int(110 * z), int(110 * z));
        label->setStyleSheet(u"background: white; border: 1px solid #e5e7eb; font-size: %1px; font-weight: 900;"_s.arg(int(18 * z)));
        grid->addWidget(label, r, 0);
        for (int d = 0; d < days.size(); ++d) {
            // This key must have the same form as the keys in the matrix, or the cell would look
            // empty. The cell and its tiles pass it back to the controller to say where an edit
            // applies.
            const QString key = RoutineRules::cellKey(grade, days.at(d).toString(Qt::ISODate));
            auto *cell = new DayCell(key, grade, &m_controller);
            cell->setFixedSize(int(200 * z), int(110 * z));
            auto *cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(2, 2, 2, 2);
            // A key that is absent from the matrix yields an empty list, so a day never filled and
            // a day emptied again both show the plus sign.
            const QList<ExamSlot> papers = matrix.value(key);
            if (papers.isEmpty()) {
                auto *plus = new QLabel;
                plus->setPixmap(IconFont::pixmap(kPlusIcon, int(24 * z), QColor(0xe2, 0xe8, 0xf0)));
                plus->setAlignment(Qt::AlignCenter);
                cellColumn->addWidget(plus);
            } else {
                // Papers scroll inside their cell, so many of them do not make the row taller.
                // These inner widgets do not accept drops themselves, so a subject dropped over
                // them still goes to the DayCell around them.
                auto *scroll = new QScrollArea;
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidgetResizable(true);
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->setStyleSheet(u"QScrollArea { background: transparent; } QScrollBar:vertical { width: 5px; background: #f1f5f9; }"
                                      "QScrollBar::handle:vertical { background: #cbd5e1; border-radius: 2px; min-height: 12px; }"
                                      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"_s);
                auto *tiles = new QWidget;
                tiles->setStyleSheet(u"background: transparent;"_s);
                auto *list = new QVBoxLayout(tiles);
                list->setContentsMargins(0, 0, 2, 0);
                list->setSpacing(3);
                for (const ExamSlot &slot : papers) {
                    // The lookup key must be put together exactly as in the count above. Ids with
                    // the holiday prefix were not counted, so they give 0 here.
                    const bool duplicate =
                        slot.subjectId && cellsHolding.value(grade + u'\x1f' + *slot.subjectId) >= 2;
                    list->addWidget(tile(slot, key, duplicate, z, &m_controller));
                }
                list->addStretch();
                scroll->setWidget(tiles);
                cellColumn->addWidget(scroll);
            }
            grid->addWidget(cell, r, d + 1);
        }
        ++r;
    }
    // After the loop r is the first unused row, and the column after the last day is unused too.
    // Any spare room goes to these two, so the cells stay together at the top left.
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(int(days.size()) + 1, 1);
    // The scroll area takes ownership of the new grid and deletes the old one. The positions can
    // be restored only now that the new grid has set the scroll ranges; if it is smaller than
    // before, Qt limits them to the new maximum.
    m_gridScroll->setWidget(holder);
    m_gridScroll->verticalScrollBar()->setValue(vertical);
    m_gridScroll->horizontalScrollBar()->setValue(horizontal);
}
