/*
 * Shows one student in a modal dialog with two views held in a stack: a scrolling profile and,
 * when the student has a birth certificate path, that document's picture. The profile is built
 * once in the constructor, while the document view is built anew each time it is opened. Both ask
 * the same loader for image bytes by name and show a busy bar until the answer comes, then the
 * picture or a fallback. One flag says which view is showing, and the top bar is redrawn from it
 * after each switch. Late answers are checked against a guarded pointer, since the widgets they
 * would fill may be gone by then.
 */
#include "features/students/screens/StudentProfileDialog.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/utils/WhileAlive.h"
#include "core/theme/IconFont.h"
#include "features/students/screens/StudentDates.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kDiamondIcon = static_cast<IconFont::Icon>(0xf219);
constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);

namespace {

// Only an unset value gives N/A; a value that is set but empty comes back empty.
QString orNA(const StudentModel::Text &v) { return v ? *v : u"N/A"_s; }

// Pans by dragging, zooms with the wheel, starts fitted to the view.
class DocumentViewer : public QGraphicsView {
public:
    explicit DocumentViewer(const QImage &image)
    {
        setObjectName(u"documentViewer"_s);
        // setScene() does not take ownership, so the scene is parented to the view and is deleted
        // with it.
        setScene(new QGraphicsScene(this));
        scene()->addPixmap(QPixmap::fromImage(image))->setTransformationMode(Qt::SmoothTransformation);
        setDragMode(QGraphicsView::ScrollHandDrag);
        // scale() keeps the point under the cursor in place, so the wheel zooms into the spot the
        // user points at.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(QColor(0xf1, 0xf5, 0xf4));
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The fit is done here because the viewport has no final size in the constructor. It runs
        // at each show event, so a zoomed picture goes back to fitted when it is shown again.
        QGraphicsView::showEvent(event);
        fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // The two factors are reciprocal and multiply onto the current scale: three steps up give
        // about 1.52 times the size, and three steps down bring it back. The base handler is not
        // called, so the wheel does not scroll as well.
        const double factor = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
        scale(factor, factor);
    }
};

// Makes a label without a parent; the layout it is put into gives it one. The object name lets the
// label be found from outside, and the text can be selected with the mouse for copying. The bold
// flag is a style sheet on the label, so a caller that sets its own style sheet replaces it.
QLabel *valueLabel(const QString &name, const QString &text, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold)
        label->setStyleSheet(u"font-weight: 700;"_s);
    return label;
}

void addDetail(QGridLayout *grid, const QString &label, QLabel *value)
{
    // rowCount() is one past the last row in use, so each call appends below the one before and
    // the order of calls is the order on screen. A new QGridLayout already counts one row, so the
    // first detail lands in row 1 and the empty row 0 takes no height.
    const int row = grid->rowCount();
    auto *caption = new QLabel(label);
    caption->setFixedWidth(120);
    caption->setStyleSheet(u"color: #6b7785; font-size: 12px;"_s);
    grid->addWidget(caption, row, 0, Qt::AlignTop);
    grid->addWidget(value, row, 1);
}

QWidget *sectionTitle(const QString &title)
{
    // The label holds rich text because the icon is markup, so the title must be escaped.
    // Upper-casing comes first: "Personal & Health" becomes "PERSONAL & HEALTH" and then "PERSONAL
    // &amp; HEALTH", while the other order would upper-case the entity itself.
    auto *label = new QLabel(IconFont::html(kDiamondIcon, 11, QColor(0x2d, 0x6a, 0x4f)) + u"&nbsp;&nbsp;"_s
                             + title.toUpper().toHtmlEscaped());
    label->setStyleSheet(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #2d6a4f;"_s);
    return label;
}

QFrame *box(const QString &caption, QLabel *value)
{
    auto *frame = new QFrame;
    // QLabel derives from QFrame, so the first rule matches the labels inside the frame too. The
    // second rule takes their border and background off again; without it the caption and the
    // value would each get a box of their own.
    frame->setStyleSheet(u"QFrame { background: #f8faf9; border: 1px solid #e3e8ee; border-radius: 8px; }"
                         "QLabel { border: none; background: transparent; }"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *c = new QLabel(caption);
    c->setStyleSheet(u"color: #6b7785; font-size: 11px;"_s);
    // Replaces whatever style sheet the value label came with, so valueLabel's bold flag has no
    // effect on labels passed here.
    value->setStyleSheet(u"font-weight: 700; font-size: 14px;"_s);
    layout->addWidget(c);
    layout->addWidget(value);
    return frame;
}

} // namespace

StudentProfileDialog::StudentProfileDialog(const StudentModel &student, PictureLoader loader, QWidget *parent)
    : QDialog(parent), m_student(student), m_loader(std::move(loader))
{
    setObjectName(u"studentProfileDialog"_s);
    setWindowTitle(u"Student Profile"_s);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog { background: #ffffff; }"_s);
    // The size follows the parent's top-level window, with 1280 x 800 assumed when there is none:
    // the width becomes min(800, 1240) = 800 and the height min(760, max(480, 740)) = 740. In a
    // window of 700 x 500 the result is 660 x 480, as the height never starts below 480.
    const QSize available = parent ? parent->window()->size() : QSize(1280, 800);
    resize(std::min(800, available.width() - 40), std::min(760, std::max(480, available.height() - 60)));
    setMaximumWidth(800);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget;
    bar->setStyleSheet(u"background: #f1f5f4; border-bottom: 1px solid #e3e8ee;"_s);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 12, 10);
    auto *badgeIcon = new QLabel;
    badgeIcon->setPixmap(IconFont::pixmap(kDiamondIcon, 14, QColor(0x2d, 0x6a, 0x4f)));
    m_profileCrumb = new QPushButton(u"PROFILE"_s);
    m_profileCrumb->setObjectName(u"profileCrumb"_s);
    m_profileCrumb->setFlat(true);
    connect(m_profileCrumb, &QPushButton::clicked, this, [this] { setShowDocument(false); });
    m_chevron = new QLabel(u"›"_s);
    m_documentCrumb = new QLabel(u"BIRTH CERTIFICATE"_s);
    m_documentCrumb->setStyleSheet(u"font-weight: 700; color: #1b4332;"_s);
    barLayout->addWidget(badgeIcon);
    barLayout->addWidget(m_profileCrumb);
    barLayout->addWidget(m_chevron);
    barLayout->addWidget(m_documentCrumb);
    barLayout->addStretch();
    m_chip = new QPushButton;
    m_chip->setObjectName(u"documentChip"_s);
    m_chip->setStyleSheet(u"QPushButton { background: #d8f3dc; color: #1b4332; border: none; border-radius: 12px; "
                          "padding: 5px 12px; font-weight: 600; }"_s);
    // The chip is the way into the document view, so it stays hidden for a student without a
    // document path. setShowDocument makes the same check for its other callers.
    m_chip->setVisible(!orText(m_student.dobDocPath).isEmpty());
    connect(m_chip, &QPushButton::clicked, this, [this] { setShowDocument(!m_showDocument); });
    barLayout->addWidget(m_chip);
    auto *close = new QPushButton(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)), QString());
    close->setObjectName(u"closeButton"_s);
    close->setFlat(true);
    close->setToolTip(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    barLayout->addWidget(close);
    layout->addWidget(bar);

    m_views = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // buildProfileView may call the loader straight away, so m_student and m_loader must be set by
    // now; the initialiser list does that.
    scroll->setWidget(buildProfileView());
    // The profile must be added first: setShowDocument goes back to it by index 0.
    m_views->addWidget(scroll);
    layout->addWidget(m_views, 1);
    // The chip was made without text and the crumbs in no particular state, so this call must come
    // after all of them exist.
    refreshTopBar();
}

// Opens the dialog without blocking: open() returns at once and the dialog is modal to its
// parent's window. The dialog deletes itself when closed, so a caller must not use the returned
// pointer after that, or should hold it in a QPointer.
StudentProfileDialog *StudentProfileDialog::present(QWidget *parent, const StudentModel &student, PictureLoader loader)
{
    auto *dialog = new StudentProfileDialog(student, std::move(loader), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Switches between the two views. A request for the document is ignored when there is no path,
// leaving the flag and the top bar as they were. Going back to the profile keeps the document view
// in the stack until the next opening replaces it.
void StudentProfileDialog::setShowDocument(bool show)
{
    if (show && orText(m_student.dobDocPath).isEmpty())
        return;
    m_showDocument = show;
    if (show) {
        // The picture is read again each time the view opens.
        if (m_documentView) {
            // removeWidget() only takes the page out of the stack and does not delete it, so
            // deleteLater() must follow. A load still running for the old page then finds its
            // guarded pointer null and does nothing.
            m_views->removeWidget(m_documentView);
            m_documentView->deleteLater();
        }
        m_documentView = buildDocumentView();
        m_views->addWidget(m_documentView);
        m_views->setCurrentWidget(m_documentView);
    } else {
        m_views->setCurrentIndex(0);
    }
    refreshTopBar();
}

// Derives the whole top bar from m_showDocument, so it has to run after each change of that flag.
// On the profile, the PROFILE crumb is disabled and grey and stands alone; on the document, it
// becomes the underlined link back.
void StudentProfileDialog::refreshTopBar()
{
    m_profileCrumb->setEnabled(m_showDocument);
    m_profileCrumb->setStyleSheet(m_showDocument
                                      ? u"QPushButton { color: #2d6a4f; font-weight: 700; text-decoration: underline; border: none; }"_s
                                      : u"QPushButton { color: #6b7785; font-weight: 700; border: none; }"_s);
    m_chevron->setVisible(m_showDocument);
    m_documentCrumb->setVisible(m_showDocument);
    m_chip->setText(m_showDocument ? u"View Profile"_s : u"View Document"_s);
}

// Builds the profile page from top to bottom and returns it without a parent; the scroll area
// takes it over. The text is filled in at once, and only the photo may arrive later.
QWidget *StudentProfileDialog::buildProfileView()
{
    const StudentModel &s = m_student;
    auto *view = new QWidget;
    view->setObjectName(u"profileView"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    auto *photo = new QStackedWidget;
    photo->setObjectName(u"photoBox"_s);
    photo->setFixedSize(110, 110);
    auto *placeholder = new QLabel;
    placeholder->setObjectName(u"photoPlaceholder"_s);
    // Avatar and photo are both asked for at 104 pixels inside the fixed 110 pixel box, so
    // changing from one to the other does not move the header.
    placeholder->setPixmap(StudentScreenStyle::personAvatar(104));
    placeholder->setAlignment(Qt::AlignCenter);
    auto *picture = new QLabel;
    picture->setObjectName(u"photoPicture"_s);
    picture->setAlignment(Qt::AlignCenter);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"photoLoading"_s);
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(60);
    auto *spinnerBox = new QWidget;
    (new QVBoxLayout(spinnerBox))->addWidget(spinner, 0, Qt::AlignCenter);
    // The first widget added is the current one, so the placeholder shows whenever there is no
    // photo name or no loader.
    photo->addWidget(placeholder);
    photo->addWidget(picture);
    photo->addWidget(spinnerBox);
    const QString photoName = orText(s.photoPath);
    if (!photoName.isEmpty() && m_loader) {
        photo->setCurrentWidget(spinnerBox);
        // The picture and placeholder labels are children of this stack, so one check of the
        // guarded pointer covers the raw pointers captured with it.
        QPointer<QStackedWidget> box(photo);
        onUi(m_loader(photoName))
            .then(whileAlive(this,
                  [box, picture, placeholder](const QByteArray &bytes) {
                      QImage image;
                      if (!box)
                          return;
                      // Empty bytes and bytes that do not decode as an image both end at the
                      // placeholder, as does a failed future below, so the busy bar does not stay
                      // up after an answer.
                      if (!bytes.isEmpty() && image.loadFromData(bytes)) {
                          picture->setPixmap(StudentScreenStyle::roundPicture(image, 104));
                          box->setCurrentWidget(picture);
                      } else {
                          box->setCurrentWidget(placeholder);
                      }
                  }))
            .onFailed(whileAlive(this, [box, placeholder] {
                if (box)
                    box->setCurrentWidget(placeholder);
            }));
    }
    header->addWidget(photo);
    header->addSpacing(16);
    auto *titleBlock = new QVBoxLayout;
    auto *name = valueLabel(u"profileName"_s, s.firstName + u' ' + s.lastName);
    name->setStyleSheet(u"font-size: 24px; font-weight: 800; color: #1b2a22;"_s);
    titleBlock->addWidget(name);
    auto *badges = new QHBoxLayout;
    // The comparison ignores case, so "Left" and "LEFT" both give the red badge; any other status
    // gives the green one.
    const bool left = s.status.toLower() == u"left"_s;
    auto *status = left ? StudentScreenStyle::badge(s.status.toUpper(), u"#b42318"_s, u"#fee4e2"_s)
                        : StudentScreenStyle::badge(s.status.toUpper(), u"#1b6b3a"_s, u"#d8f3dc"_s);
    status->setObjectName(u"statusBadge"_s);
    // Stores the colour choice under a name, so it can be read without parsing the style sheet.
    status->setProperty("tone", left ? u"red"_s : u"green"_s);
    auto *gender = StudentScreenStyle::badge(u"GENDER: "_s + s.gender.toUpper(), u"#334155"_s, u"#eef2f7"_s);
    gender->setObjectName(u"genderBadge"_s);
    auto *batch = StudentScreenStyle::badge(u"BATCH: "_s + orNA(s.batch), u"#334155"_s, u"#eef2f7"_s);
    batch->setObjectName(u"batchBadge"_s);
    for (QLabel *b : {status, gender, batch}) {
        // Maximum keeps a badge from growing past its text when the row is wider than the three
        // badges need; the stretch after them takes the spare width.
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        badges->addWidget(b, 0, Qt::AlignTop);
    }
    badges->addStretch();
    titleBlock->addLayout(badges);
    titleBlock->addStretch();
    header->addLayout(titleBlock, 1);
    layout->addLayout(header);

    layout->addWidget(sectionTitle(u"Enrollment Status"_s));
    auto *enrolment = new QFrame;
    enrolment->setObjectName(u"card"_s);
    auto *enrolLayout = new QVBoxLayout(enrolment);
    auto *dates = new QHBoxLayout;
    dates->addWidget(box(u"Admission Date (BS)"_s,
                         valueLabel(u"admissionDate"_s, StudentDates::formatToNepali(s.admissionDate))));
    // The box is left out altogether when there is no exit date, and the admission date then takes
    // the full width.
    if (!orText(s.exitDate).isEmpty())
        dates->addWidget(box(u"Exit Date (BS)"_s, valueLabel(u"exitDate"_s, StudentDates::formatToNepali(s.exitDate))));
    enrolLayout->addLayout(dates);
    if (!orText(s.remarks).isEmpty()) {
        auto *divider = new QFrame;
        divider->setObjectName(u"remarksDivider"_s);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(u"color: #e3e8ee;"_s);
        enrolLayout->addWidget(divider);
        auto *grid = new QGridLayout;
        addDetail(grid, u"Status Remarks"_s, valueLabel(u"remarksValue"_s, *s.remarks, true));
        enrolLayout->addLayout(grid);
    }
    layout->addWidget(enrolment);

    layout->addWidget(sectionTitle(u"Academic Records"_s));
    auto *academic = new QHBoxLayout;
    // Missing values differ by field: grade and section show a dash, roll and registration number
    // show N/A.
    academic->addWidget(box(u"Grade"_s, valueLabel(u"gradeValue"_s, orText(s.grade, u"-"_s))));
    academic->addWidget(box(u"Section"_s, valueLabel(u"sectionValue"_s, orText(s.section, u"-"_s))));
    academic->addWidget(box(u"Roll No"_s, valueLabel(u"rollValue"_s, orNA(s.rollNo))));
    academic->addWidget(box(u"Reg No"_s, valueLabel(u"regValue"_s, orNA(s.regNo))));
    layout->addLayout(academic);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(14);
    // Hands the empty grid back through the pointer, so the rows can be added after both cards
    // exist. The grid belongs to the card's layout, and the stretch below it keeps the rows at the
    // top when the other card is taller.
    auto makeCard = [](const QString &title, QGridLayout **grid) {
        auto *card = new QFrame;
        card->setObjectName(u"card"_s);
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(16, 12, 16, 14);
        v->addWidget(sectionTitle(title));
        *grid = new QGridLayout;
        (*grid)->setVerticalSpacing(8);
        v->addLayout(*grid);
        v->addStretch();
        return card;
    };
    QGridLayout *family = nullptr;
    QGridLayout *personal = nullptr;
    cards->addWidget(makeCard(u"Family Details"_s, &family), 1);
    cards->addWidget(makeCard(u"Personal & Health"_s, &personal), 1);
    addDetail(family, u"Father's Name"_s, valueLabel(u"fatherValue"_s, orNA(s.fatherName)));
    addDetail(family, u"Mother's Name"_s, valueLabel(u"motherValue"_s, orNA(s.motherName)));
    addDetail(family, u"Guardian"_s, valueLabel(u"guardianValue"_s, orNA(s.guardianName)));
    addDetail(family, u"Contact"_s, valueLabel(u"contactValue"_s, s.guardianPhone));
    addDetail(family, u"Email"_s, valueLabel(u"emailValue"_s, orNA(s.parentEmail)));
    addDetail(personal, u"Birth Date (BS)"_s, valueLabel(u"dobValue"_s, StudentDates::formatToNepali(s.dobBs)));
    addDetail(personal, u"Blood Group"_s, valueLabel(u"bloodValue"_s, orNA(s.bloodGroup)));
    addDetail(personal, u"Religion"_s, valueLabel(u"religionValue"_s, orNA(s.religion)));
    addDetail(personal, u"Ethnicity"_s, valueLabel(u"ethnicityValue"_s, orNA(s.ethnicity)));
    addDetail(personal, u"Address"_s, valueLabel(u"addressValue"_s, orNA(s.permanentAddress)));
    addDetail(personal, u"Bus Stop"_s, valueLabel(u"busStopValue"_s, orNA(s.busStop)));
    // Each half has its own fallback: a height of 140 without a weight reads "140 / -".
    addDetail(personal, u"Height/Weight"_s,
              valueLabel(u"heightWeightValue"_s, orText(s.height, u"-"_s) + u" / "_s + orText(s.weight, u"-"_s)));
    // The cards get the view as their parent only here, when their row is nested in the view's own
    // layout.
    layout->addLayout(cards);
    layout->addStretch();
    return view;
}

// Builds a stack with a busy page and a "not synchronized" page, and adds the picture as a third
// page once it has loaded. The stack is returned at once, normally still on the busy page, and
// switches itself when the loader answers.
QWidget *StudentProfileDialog::buildDocumentView()
{
    auto *view = new QStackedWidget;
    view->setObjectName(u"documentView"_s);
    auto *loading = new QProgressBar;
    loading->setObjectName(u"documentLoading"_s);
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setMaximumWidth(200);
    auto *loadingBox = new QWidget;
    (new QVBoxLayout(loadingBox))->addWidget(loading, 0, Qt::AlignCenter);
    auto *missing = new QWidget;
    missing->setObjectName(u"documentMissingPanel"_s);
    auto *m = new QVBoxLayout(missing);
    m->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(kRefreshIcon, 48, QColor(0xd9, 0x77, 0x06)));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(u"Document Not Synchronized"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    auto *line = new QLabel(u"Please sync the database to download this image."_s);
    line->setAlignment(Qt::AlignCenter);
    line->setProperty("muted", true);
    m->addWidget(icon);
    m->addWidget(title);
    m->addWidget(line);
    m->addStretch();
    view->addWidget(loadingBox);
    view->addWidget(missing);
    // Without a loader nothing would ever end the busy page, so the missing panel is shown at
    // once.
    if (!m_loader) {
        view->setCurrentWidget(missing);
        return view;
    }
    // The user may leave and reopen the document before the load ends, which replaces this stack.
    // The guarded pointer then turns null and the late result is dropped; the missing panel is a
    // child of the stack, so the same check covers it.
    QPointer<QStackedWidget> target(view);
    onUi(m_loader(orText(m_student.dobDocPath)))
        .then(whileAlive(this,
              [target, missing](const QByteArray &bytes) {
                  if (!target)
                      return;
                  QImage image;
                  // No bytes and undecodable bytes look the same to the user: both show the
                  // missing panel, and no viewer is made.
                  if (bytes.isEmpty() || !image.loadFromData(bytes)) {
                      target->setCurrentWidget(missing);
                      return;
                  }
                  auto *viewer = new DocumentViewer(image);
                  // Adding the viewer gives it the stack as parent, which then deletes it. Making
                  // it current shows it, and its show event fits the picture to the view.
                  target->addWidget(viewer);
                  target->setCurrentWidget(viewer);
              }))
        .onFailed(whileAlive(this, [target, missing] {
            if (target)
                target->setCurrentWidget(missing);
        }));
    return view;
}
