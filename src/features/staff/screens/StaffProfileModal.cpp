/*
 * Shows one staff record as a dossier laid over the window, either as a profile page or as its
 * scanned document. present() creates and opens the dialog; the constructor builds the frame and
 * top bar and ends in redraw(), which turns m_showDocument into a page. Later switches go through
 * setShowDocument(), which sets the flag and redraws. Pages are not kept: each redraw builds a new
 * one and drops the old, so pictures are decrypted anew, and a picture callback must check that
 * its page still exists.
 */
#include "features/staff/screens/StaffProfileModal.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <tuple>

#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "component/FlowLayout.h"
#include "features/students/screens/StudentDates.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kBlueGrey(0x60, 0x7d, 0x8b);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kOrange(0xEF, 0x6C, 0x00);
constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);
constexpr auto kInfoIcon = static_cast<IconFont::Icon>(0xf05a);
constexpr auto kFolderIcon = static_cast<IconFont::Icon>(0xf07c);
constexpr auto kBriefcaseIcon = static_cast<IconFont::Icon>(0xf0b1);
constexpr auto kKeyIcon = static_cast<IconFont::Icon>(0xf084);

// Only null brings the fallback. An empty string is a value of its own and shows as blank.
QString orText(const QString &v, const QString &fallback)
{
    return v.isNull() ? fallback : v;
}

// Turns a null text into an empty optional, so that formatToNepali() can tell a missing date from
// a stored one.
QString dateText(const QString &v)
{
    return StudentDates::formatToNepali(v.isNull() ? std::nullopt : std::optional<QString>(v));
}

// Callers write the title in normal case and it is put in capitals here. The label takes the spare
// width, which keeps the glyph at the left.
QWidget *sectionTitle(const QString &text, IconFont::Icon icon)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 4);
    auto *glyph = new QLabel;
    glyph->setPixmap(IconFont::pixmap(icon, 14, kBlueGrey));
    layout->addWidget(glyph);
    auto *label = new QLabel(text.toUpper());
    label->setStyleSheet(u"color: #607d8b; font-weight: 700; font-size: 12px; letter-spacing: 1px;"_s);
    layout->addWidget(label, 1);
    return row;
}

QFrame *cardFrame()
{
    auto *card = new QFrame;
    card->setObjectName(u"card"_s);
    return card;
}

// The value label's object name is built from the caption, as in "value_Joined Date", so rewording
// a caption also changes the name by which the label can be found. Values wrap instead of widening
// the card.
void addRow(QVBoxLayout *layout, const QString &label, const QString &value)
{
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(label);
    caption->setProperty("muted", true);
    auto *text = new QLabel(value);
    text->setObjectName(u"value_"_s + label);
    text->setStyleSheet(u"font-weight: 600;"_s);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setWordWrap(true);
    row->addWidget(caption);
    row->addWidget(text, 1);
    layout->addLayout(row);
}

void addDivider(QVBoxLayout *layout)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #e3e8ee;"_s);
    layout->addWidget(line);
}

// Builds the category chip and the role badges: full colour for the text, the same colour at alpha
// 28 of 255 behind it. The object name is set only when one is given.
QLabel *coloured(const QString &text, const QColor &c, const QString &name = {})
{
    auto *label = new QLabel(text);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setStyleSheet(u"QLabel { color: %1; background: rgba(%2, %3, %4, 28); border-radius: 6px; padding: 3px 8px; "
                         "font-size: 11px; font-weight: 700; }"_s.arg(c.name())
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue()));
    return label;
}

// Fills a square without distortion and cuts what sticks out. A 300x200 image at size 100 is
// scaled to 150x100 and drawn at x = (100 - 150) / 2 = -25, so 25 pixels are lost on the left and
// on the right.
QPixmap roundedFill(const QImage &image, int size, int radius)
{
    const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap out(size, size);
    // A new QPixmap has undefined content; without the fill, the corners outside the rounded path
    // would show it.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(0, 0, size, size, radius, radius);
    // The clip has to be set before drawing, since it affects only what is painted afterwards.
    p.setClipPath(path);
    p.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return out;
}

// The scanned document: wheel zooms, dragging pans.
class ZoomView : public QGraphicsView {
public:
    explicit ZoomView(const QPixmap &pixmap)
    {
        setObjectName(u"documentImage"_s);
        // The view is the scene's parent, so the scene and its pixmap go when the view is deleted.
        setScene(new QGraphicsScene(this));
        scene()->addPixmap(pixmap);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        // Zooming keeps the point under the cursor in place, so the user can aim at a detail.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // The two factors are reciprocal, so one step up and one step down return to the same
        // size.
        const double factor = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
        // The horizontal scale stands for the zoom as a whole, because this view is only ever
        // scaled evenly and not rotated.
        const double current = transform().m11();
        // The limits are tested before scaling, so the last step may pass them: 7.9 is below 8 and
        // becomes about 9.09, after which zooming in stops. The lower end works the same way
        // around 0.1.
        if ((factor > 1 && current < 8) || (factor < 1 && current > 0.1))
            scale(factor, factor);
    }
    void showEvent(QShowEvent *event) override
    {
        QGraphicsView::showEvent(event);
        // The fit waits for the show event because the view has no final size when it is
        // constructed. Showing it again resets the zoom to the whole page.
        fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    }
};
} // namespace

// Builds the parts that stay for the dialog's life: the frame, the top bar and the stack for the
// pages. The pages themselves come from redraw().
StaffProfileModal::StaffProfileModal(const StaffModel &staff, QWidget *parent) : QDialog(parent), m_staff(staff)
{
    setObjectName(u"staffProfileModal"_s);
    setWindowTitle(u"Staff Dossier"_s);
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    // Lets the window behind show through the dialog's own area, which paintEvent() then darkens.
    // Without it the dossier would sit on an opaque background.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(StudentScreenStyle::pageStyle()
                  + u"QFrame#dossier { background: #f8faf9; border-radius: 28px; border: 1px solid #e3e8ee; }"_s);

    // The dossier keeps 40 from the window's sides and 24 from its top and
    // bottom, and is at most 900 wide.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(40, 24, 40, 24);
    auto *frame = new QFrame;
    frame->setObjectName(u"dossier"_s);
    frame->setMaximumWidth(900);
    // Kept so that mousePressEvent() can tell a press on the dossier from one beside it.
    m_frame = frame;
    outer->addStretch();
    // The large stretch gives the frame the width first, up to its maximum; the two outer
    // stretches share the rest and centre it. In a window 1280 wide, 1200 remain inside the
    // margins, so the frame takes 900 and about 150 is left on either side.
    outer->addWidget(frame, 100);
    outer->addStretch();
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 18, 24, 20);
    column->setSpacing(10);

    // Top bar
    auto *bar = new QHBoxLayout;
    auto *idIcon = new QLabel;
    idIcon->setPixmap(IconFont::pixmap(IconFont::Icon::IdCard, 16, kBlueGrey));
    bar->addWidget(idIcon);
    m_dossierLink = new QToolButton;
    m_dossierLink->setObjectName(u"dossierLink"_s);
    m_dossierLink->setText(u"STAFF DOSSIER"_s);
    m_dossierLink->setAutoRaise(true);
    // Works as the way back from the document. On the profile page redraw() disables the link, and
    // the test here keeps it from rebuilding the page needlessly.
    connect(m_dossierLink, &QToolButton::clicked, this, [this] {
        if (m_showDocument)
            setShowDocument(false);
    });
    bar->addWidget(m_dossierLink);
    m_crumbArrow = new QLabel(u"›"_s);
    m_crumbDocs = new QLabel(u"OFFICIAL DOCUMENTS"_s);
    m_crumbDocs->setObjectName(u"documentsCrumb"_s);
    m_crumbDocs->setStyleSheet(u"font-weight: 700; color: #1f2933;"_s);
    bar->addWidget(m_crumbArrow);
    bar->addWidget(m_crumbDocs);
    bar->addStretch();
    // The switch is created only for a record with a document path, which is why redraw() tests
    // the pointer before using it.
    if (!m_staff.docPath.isEmpty()) {
        m_switch = new QToolButton;
        m_switch->setObjectName(u"viewSwitch"_s);
        m_switch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_switch->setStyleSheet(u"QToolButton { border: 1px solid #cfd6de; border-radius: 14px; padding: 4px 12px; background: white; }"_s);
        connect(m_switch, &QToolButton::clicked, this, [this] { setShowDocument(!m_showDocument); });
        bar->addWidget(m_switch);
    }
    auto *close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setToolTip(u"Close"_s);
    close->setIcon(IconFont::icon(kCloseIcon, 14, Qt::white));
    close->setStyleSheet(u"QToolButton { background: #E63946; border-radius: 14px; padding: 6px; border: none; }"_s);
    // Rejecting counts as closing, so a dialog made by present() is deleted by this button too.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    column->addLayout(bar);

    m_views = new QStackedWidget;
    m_views->setObjectName(u"dossierViews"_s);
    column->addWidget(m_views, 1);
    // Has to come last: it uses the link, the crumbs, the switch and the stack created above.
    redraw();
}

// Opens the dialog and returns at once. The dialog deletes itself when closed, so a caller must
// not delete it or hold the plain pointer past that moment.
StaffProfileModal *StaffProfileModal::present(QWidget *parent, const StaffModel &staff)
{
    auto *dialog = new StaffProfileModal(staff, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Takes the size and place of the parent's window so that the dimming covers it fully. Without
    // a parent it covers the free area of the primary screen.
    if (QWidget *window = parent ? parent->window() : nullptr)
        dialog->setGeometry(window->geometry());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        dialog->setGeometry(screen->availableGeometry());
    // open() does not wait as exec() does, so the caller can still connect signals to the returned
    // dialog.
    dialog->open();
    return dialog;
}

void StaffProfileModal::mousePressEvent(QMouseEvent *event)
{
    // The frame is a direct child of the dialog, so its geometry and the event position share one
    // coordinate system. A press on the dimmed area closes the dialog.
    if (!m_frame->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void StaffProfileModal::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Black at alpha 90 of 255, about 35%, dims what lies behind; the frame is a child widget and
    // is painted over it.
    p.fillRect(rect(), QColor(0, 0, 0, 90));
    QDialog::paintEvent(event);
}

// The way to change pages after construction. A request for the document is ignored when the
// record has no path, so buildDocument() is not reached with an empty one.
void StaffProfileModal::setShowDocument(bool show)
{
    if (show && m_staff.docPath.isEmpty())
        return;
    m_showDocument = show;
    redraw();
}

// Brings the top bar and the page in line with m_showDocument. It is safe to call repeatedly
// because it removes the old page before adding the new one.
void StaffProfileModal::redraw()
{
    m_dossierLink->setEnabled(m_showDocument);
    m_dossierLink->setCursor(m_showDocument ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_dossierLink->setStyleSheet(u"QToolButton { border: none; font-weight: 700; color: %1; } "
                                 "QToolButton:disabled { color: #607d8b; }"_s.arg(kPrimary.name()));
    m_crumbArrow->setVisible(m_showDocument);
    m_crumbDocs->setVisible(m_showDocument);
    if (m_switch) {
        m_switch->setText(m_showDocument ? u"View Profile"_s : u"View Documents"_s);
        m_switch->setIcon(IconFont::icon(m_showDocument ? IconFont::Icon::User : IconFont::Icon::Documents, 14, kPrimary));
    }
    // removeWidget() only takes the page out of the stack, and deleteLater() frees it once control
    // is back in the event loop. Both are needed: without the removal widget(0) would keep
    // returning the same page and the loop would not end.
    while (QWidget *old = m_views->widget(0)) {
        m_views->removeWidget(old);
        old->deleteLater();
    }
    QWidget *view = m_showDocument ? buildDocument() : buildProfile();
    m_views->addWidget(view);
    m_views->setCurrentWidget(view);

    // The new view fades in while sliding in from the right.
    auto *fade = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(fade);
    // The animation is a child of the view, so switching pages in mid-fade removes the two
    // together.
    auto *opacity = new QPropertyAnimation(fade, "opacity", view);
    opacity->setDuration(400);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    // Removing the effect also deletes it, and the page is then painted directly instead of
    // through an offscreen image. With the view as context, the connection ends if the view is
    // deleted first.
    connect(opacity, &QPropertyAnimation::finished, view, [view] { view->setGraphicsEffect(nullptr); });
    opacity->start(QAbstractAnimation::DeleteWhenStopped);
}

// Lays out the record from top to bottom: photo and name, identifiers, remarks if there are some,
// then two columns of details. Texts are filled in at once; only the photo arrives later.
QWidget *StaffProfileModal::buildProfile()
{
    const StaffModel &s = m_staff;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"profileView"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(u"profileView"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(8);

    // Header: photo, name, designation, category chip
    auto *header = new QHBoxLayout;
    header->setSpacing(18);
    // Three pages share the square: placeholder, picture and busy bar. The first one added is
    // shown by default, so a record without a photo needs no further step.
    auto *photoBox = new QStackedWidget;
    photoBox->setObjectName(u"photoBox"_s);
    photoBox->setFixedSize(100, 100);
    auto *placeholder = new QLabel;
    placeholder->setObjectName(u"photoPlaceholder"_s);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(u"background: #e8eef2; border-radius: 20px;"_s);
    placeholder->setPixmap(IconFont::pixmap(IconFont::Icon::User, 56, kBlueGrey));
    auto *picture = new QLabel;
    picture->setObjectName(u"photoPicture"_s);
    auto *busy = new QProgressBar;
    busy->setObjectName(u"photoLoading"_s);
    // Equal limits of zero make the bar show activity without a percentage.
    busy->setRange(0, 0);
    busy->setMaximumWidth(60);
    auto *busyBox = new QWidget;
    (new QVBoxLayout(busyBox))->addWidget(busy, 0, Qt::AlignCenter);
    photoBox->addWidget(placeholder);
    photoBox->addWidget(picture);
    photoBox->addWidget(busyBox);
    if (!s.photoPath.isEmpty()) {
        photoBox->setCurrentWidget(busyBox);
        // Switching to the document deletes this page while decryption may still be running. The
        // picture and the placeholder are children of the box, so checking the box covers them as
        // well.
        QPointer<QStackedWidget> box(photoBox);
        onUi(StudentMediaService::decryptImage(s.photoPath))
            .then(whileAlive(this, [box, picture, placeholder](const std::optional<QByteArray> &bytes) {
                if (!box)
                    return;
                // No bytes and bytes that do not decode both end as a null image, so one test
                // brings back the placeholder.
                const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
                if (image.isNull()) {
                    box->setCurrentWidget(placeholder);
                    return;
                }
                picture->setPixmap(roundedFill(image, 100, 20));
                box->setCurrentWidget(picture);
            }))
            .onFailed(whileAlive(this, [box, placeholder] {
                // A failed decryption ends on the placeholder too; otherwise the busy bar would
                // run for as long as the page is open.
                if (box)
                    box->setCurrentWidget(placeholder);
            }));
    }
    header->addWidget(photoBox);
    auto *who = new QVBoxLayout;
    who->setSpacing(4);
    auto *name = new QLabel(s.firstName + u' ' + s.lastName);
    name->setObjectName(u"staffName"_s);
    name->setStyleSheet(u"font-size: 24px; font-weight: 800; color: #1f2933;"_s);
    auto *designation = new QLabel(orText(s.designation, u"Staff Member"_s));
    designation->setObjectName(u"designation"_s);
    designation->setProperty("muted", true);
    // A missing type is presented as "Teaching" and gets the blue chip.
    const QString type = orText(s.staffType, u"Teaching"_s);
    auto *chip = coloured(type.toUpper(), s.staffType.isNull() || type == u"Teaching"_s ? kBlue : kOrange, u"categoryChip"_s);
    who->addStretch();
    who->addWidget(name);
    who->addWidget(designation);
    who->addWidget(chip, 0, Qt::AlignLeft);
    who->addStretch();
    header->addLayout(who, 1);
    column->addLayout(header);

    // Identifiers
    column->addWidget(sectionTitle(u"Official Identifiers"_s, IconFont::Icon::IdCard));
    auto *ids = new QHBoxLayout;
    const QList<QPair<QString, QString>> identifiers = {{u"Staff No"_s, orText(s.staffNo, u"-"_s)},
                                                       {u"PAN Number"_s, orText(s.panNumber, u"-"_s)},
                                                       {u"Citizenship"_s, orText(s.citizenshipNo, u"-"_s)},
                                                       {u"Status"_s, s.status.toUpper()}};
    for (const auto &[label, value] : identifiers) {
        auto *box = cardFrame();
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(12, 8, 12, 8);
        auto *caption = new QLabel(label);
        caption->setStyleSheet(u"color: #8a96a3; font-size: 11px;"_s);
        auto *text = new QLabel;
        text->setObjectName(u"value_"_s + label);
        text->setStyleSheet(u"font-weight: 700;"_s);
        // A long value is cut with an ellipsis at 160 pixels so that it cannot push the other
        // boxes aside; the tooltip keeps the full text.
        text->setText(text->fontMetrics().elidedText(value, Qt::ElideRight, 160));
        text->setToolTip(value);
        bl->addWidget(caption);
        bl->addWidget(text);
        ids->addWidget(box, 1);
    }
    column->addLayout(ids);

    // Null and empty remarks both leave out the whole section, title included.
    if (!s.remarks.isEmpty()) {
        column->addWidget(sectionTitle(u"Status Remarks & Notes"_s, kInfoIcon));
        auto *box = new QFrame;
        box->setObjectName(u"remarksBox"_s);
        box->setStyleSheet(u"QFrame#remarksBox { background: #fff3e0; border: 1px solid #ffcc80; border-radius: 10px; }"_s);
        auto *bl = new QHBoxLayout(box);
        auto *icon = new QLabel;
        icon->setPixmap(IconFont::pixmap(kInfoIcon, 16, kOrange));
        bl->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new QLabel(s.remarks);
        text->setObjectName(u"remarksText"_s);
        text->setWordWrap(true);
        text->setStyleSheet(u"font-style: italic; color: #5d4037;"_s);
        bl->addWidget(text, 1);
        column->addWidget(box);
    }

    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->addWidget(sectionTitle(u"Employment & Roles"_s, kBriefcaseIcon));
    auto *work = cardFrame();
    // Cards share the object name "card", so this property is what sets the employment card apart.
    work->setProperty("section", u"employment"_s);
    auto *wl = new QVBoxLayout(work);
    addRow(wl, u"Shift"_s, orText(s.shift, u"N/A"_s));
    addRow(wl, u"Joined Date"_s, dateText(s.joinedAt));
    // The resignation row appears only when there is a date, while the joined date always has its
    // row.
    if (!s.resignedAt.isEmpty())
        addRow(wl, u"Resigned Date"_s, dateText(s.resignedAt));
    addDivider(wl);
    addRow(wl, u"Basic Salary"_s, u"Rs. "_s + MoneyText::fixed(s.basicSalary, 2));
    // Tests the stored field, not the fallback used for the chip, so these rows need a type that
    // is actually set to "Teaching".
    if (s.staffType == u"Teaching"_s) {
        addDivider(wl);
        addRow(wl, u"Level"_s, orText(s.teachingLevel, u"N/A"_s));
        addRow(wl, u"Major Subject"_s, orText(s.majorSubject, u"N/A"_s));
        addRow(wl, u"Language"_s, orText(s.teachingLanguage, u"N/A"_s));
        if (s.isClassTeacher) {
            addDivider(wl);
            // Grade "8" and section "A" read "8 - A". The row sits inside the teaching block, so
            // the flag alone does not bring it up.
            addRow(wl, u"Class Teacher"_s, s.assignedGrade + u" - "_s + s.assignedSection);
        }
    }
    left->addWidget(work);
    left->addWidget(sectionTitle(u"System Permissions"_s, kKeyIcon));
    auto *badges = new QWidget;
    badges->setObjectName(u"roleBadges"_s);
    auto *flow = new FlowLayout(badges);
    flow->setContentsMargins(0, 0, 0, 0);
    // One entry per badge, in display order: a further role needs only a further line here. The
    // loop below skips the flags that are not set.
    const QList<std::tuple<bool, QString, QColor>> roles = {
        {s.isAdmin, u"ADMIN"_s, QColor(0xE6, 0x39, 0x46)},
        {s.isAccountant, u"ACCOUNTANT"_s, QColor(0x2e, 0x7d, 0x32)},
        {s.isHod, u"HOD"_s, QColor(0x7b, 0x1f, 0xa2)},
        {s.isManager, u"MANAGER"_s, kBlue}};
    bool anyRole = false;
    for (const auto &[set, text, colour] : roles) {
        if (set) {
            flow->addWidget(coloured(text, colour, u"roleBadge"_s));
            anyRole = true;
        }
    }
    // Without this label a record with no roles would leave an empty space under the title.
    if (!anyRole) {
        auto *none = new QLabel(u"No Specialized Roles"_s);
        none->setObjectName(u"noRoles"_s);
        none->setProperty("muted", true);
        flow->addWidget(none);
    }
    left->addWidget(badges);
    left->addStretch();
    // Stretch 4 here against 5 for the personal column: of 720 free pixels the left side gets
    // about 320 and the right about 400.
    columns->addLayout(left, 4);

    auto *right = new QVBoxLayout;
    right->addWidget(sectionTitle(u"Personal & Family Details"_s, IconFont::Icon::Users));
    auto *personal = cardFrame();
    auto *pl = new QVBoxLayout(personal);
    addRow(pl, u"Date of Birth"_s, dateText(s.dob));
    addRow(pl, u"Gender"_s, orText(s.gender, u"N/A"_s));
    addRow(pl, u"Blood Group"_s, orText(s.bloodGroup, u"N/A"_s));
    addDivider(pl);
    addRow(pl, u"Father's Name"_s, orText(s.fatherName, u"N/A"_s));
    addRow(pl, u"Mother's Name"_s, orText(s.motherName, u"N/A"_s));
    addDivider(pl);
    addRow(pl, u"Phone"_s, orText(s.phone, u"N/A"_s));
    addRow(pl, u"Email"_s, orText(s.email, u"N/A"_s));
    addRow(pl, u"Address"_s, orText(s.address, u"N/A"_s));
    // Unlike its neighbours, a missing nationality falls back to "Nepali" and not to "N/A".
    addRow(pl, u"Nationality"_s, orText(s.nationality, u"Nepali"_s));
    addRow(pl, u"Caste/Ethnic"_s, orText(s.caste, u"N/A"_s));
    right->addWidget(personal);
    right->addStretch();
    columns->addLayout(right, 5);
    column->addLayout(columns);
    column->addStretch();

    // The scroll area takes ownership of the page, so deleting the returned widget frees the whole
    // profile.
    scroll->setWidget(page);
    return scroll;
}

// Returns a stack at once and fills it later: the busy page comes first, then either the picture
// or the "No Document Found" page.
QWidget *StaffProfileModal::buildDocument()
{
    auto *stack = new QStackedWidget;
    stack->setObjectName(u"documentView"_s);
    auto *busyBox = new QWidget;
    auto *busy = new QProgressBar;
    busy->setObjectName(u"documentLoading"_s);
    busy->setRange(0, 0);
    busy->setMaximumWidth(200);
    (new QVBoxLayout(busyBox))->addWidget(busy, 0, Qt::AlignCenter);
    // Being the first page added, the busy bar is what shows until the callback picks another.
    stack->addWidget(busyBox);

    auto *missing = new QWidget;
    missing->setObjectName(u"documentMissing"_s);
    auto *ml = new QVBoxLayout(missing);
    ml->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(kFolderIcon, 64, QColor(0xb0, 0xbe, 0xc5)));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(u"No Document Found"_s);
    title->setObjectName(u"documentMissingTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-weight: 700; font-size: 16px;"_s);
    auto *hint = new QLabel(u"Verify if 'staff_docs' contains the file."_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setProperty("muted", true);
    ml->addWidget(icon);
    ml->addWidget(title);
    ml->addWidget(hint);
    ml->addStretch();
    stack->addWidget(missing);

    // The user may go back to the profile before the scan is ready, and the stack is deleted then.
    // The missing page is its child, so this one check covers both.
    QPointer<QStackedWidget> target(stack);
    onUi(StudentMediaService::decryptImage(m_staff.docPath))
        .then(whileAlive(this, [target, missing](const std::optional<QByteArray> &bytes) {
            if (!target)
                return;
            const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
            if (image.isNull()) {
                target->setCurrentWidget(missing);
                return;
            }
            // Rounded corners on the picture itself, then zoom and pan.
            QPixmap rounded(image.size());
            // Leaves the corners outside the rounded path clear, so the view's background shows
            // there.
            rounded.fill(Qt::transparent);
            QPainter p(&rounded);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // The radius is in pixels of the scan, so it shrinks with the picture: a scan 2000
            // wide shown at 500 has corners of about 4 pixels.
            path.addRoundedRect(QRectF(rounded.rect()), 16, 16);
            p.setClipPath(path);
            p.drawImage(0, 0, image);
            // Ends painting before the pixmap is handed on; otherwise the painter would stay
            // active on it until the lambda returns.
            p.end();
            auto *view = new ZoomView(rounded);
            target->addWidget(view);
            // Making the view current shows it, and its show event then fits the scan to the space
            // available.
            target->setCurrentWidget(view);
        }))
        .onFailed(whileAlive(this, [target, missing] {
            // An error is shown like an absent file, so the page does not stay on the busy bar.
            if (target)
                target->setCurrentWidget(missing);
        }));
    return stack;
}
