/*
 * Builds the admission form and binds it to a StudentRegistrationController, which holds the
 * values while the widgets only show them. A user's edit goes from a widget into the controller;
 * its changed signal then runs refresh(), which redraws the combos, banner, media cards, save
 * button and sidebar from the controller's state. Line edits take a path of their own through
 * textChanged, so refresh() leaves them alone. Saving checks the first name and the controller's
 * list of problems, then hands over two callbacks for the outcome. The controller has to exist
 * before the widgets are built, and the widgets before its signals are connected.
 */
#include "features/students/screens/StudentRegistrationScreen.h"

#include <algorithm>

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/ClickableFrame.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "component/WrappingColumns.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/MoneyText.h"
#include "core/theme/IconFont.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/screens/ParentSearchDialog.h"
#include "features/students/screens/StudentDates.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kWarningIcon = static_cast<IconFont::Icon>(0xf071);
constexpr auto kHourglassIcon = static_cast<IconFont::Icon>(0xf254);
constexpr auto kCheckIcon = static_cast<IconFont::Icon>(0xf00c);
constexpr auto kFileIcon = static_cast<IconFont::Icon>(0xf15b);
constexpr auto kPhotoCameraIcon = static_cast<IconFont::Icon>(0xf030);

namespace {

// The form's captions are bolder than the shared muted ones.
QWidget *labelled(const QString &label, QWidget *field, QLabel *error = nullptr)
{
    // The caption is made here and passed on as a label, so its own style sheet applies instead of
    // the shared caption style; the error label, when given, goes along unchanged.
    auto *caption = new QLabel(label);
    caption->setStyleSheet(u"color: #52606d; font-size: 12px; font-weight: 600;"_s);
    return StudentScreenStyle::labelled(caption, field, error);
}

// Rich text of an icon before a plain text (escaped: a name may hold "<").
QString withIcon(IconFont::Icon icon, int pixelSize, const QColor &color, const QString &text)
{
    return IconFont::html(icon, pixelSize, color) + u"&nbsp;&nbsp;"_s + text.toHtmlEscaped();
}

// Made as the second page of the grade and section stacks, shown in place of a combo that would
// have nothing to offer.
QLabel *notice(const QString &name, const QString &text)
{
    auto *label = new QLabel(withIcon(kWarningIcon, 13, QColor(0x92, 0x40, 0x0e), text));
    label->setObjectName(name);
    label->setStyleSheet(u"QLabel { color: #92400e; background: #fef3c7; border: 1px solid #fcd34d; "
                         "border-radius: 6px; padding: 7px 10px; font-weight: 600; }"_s);
    return label;
}

} // namespace

// The order of the body matters. buildUi() reads m_con for the starting texts, so the controller
// comes first; refresh() dereferences the widgets without a null check, so changed is connected
// only after buildUi().
StudentRegistrationScreen::StudentRegistrationScreen(DatabaseHelper &db, std::optional<StudentModel> student,
                                                     std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), m_db(db), m_student(std::move(student)), m_onSaved(std::move(onSaved))
{
    setObjectName(u"studentRegistrationScreen"_s);
    m_con = new StudentRegistrationController(db, this);
    // The controller asks for a file through this function, so it needs no widget of its own. The
    // flag picks the dialog: true offers jpg and png for the birth document, false the wider list
    // of image types for the photo.
    m_con->setFilePicker([this](bool document) {
        return document ? FileDialogs::getOpenFileName(this, u"Choose the birth document"_s, {},
                                                       u"Images (*.jpg *.png)"_s)
                        : FileDialogs::getOpenFileName(this, u"Choose the student's photo"_s, {},
                                                       u"Images (*.jpg *.jpeg *.png *.bmp *.webp)"_s);
    });
    buildUi();
    connect(m_con, &StudentRegistrationController::changed, this, &StudentRegistrationScreen::refresh);
    connect(m_con, &StudentRegistrationController::loadFailed, this,
            [this](const QString &message) { m_messageBar->showError(u"Could not load the form: "_s + message); });
    // Called after both connections, so that a changed or loadFailed emitted during init() already
    // reaches the screen. The refresh() after it fills the widgets even when init() has emitted
    // nothing yet.
    m_con->init(m_student);
    refresh();
}

// Lays out two columns: the form with the message bar under it, and the sidebar. The bar sits
// outside the scroll area, so a message stays in view wherever the form is scrolled; only the left
// column has a stretch, so it takes up the width the sidebar gives free.
void StudentRegistrationScreen::buildUi()
{
    setStyleSheet(StudentScreenStyle::pageStyle());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"formScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    left->addWidget(scroll, 1);
    m_messageBar = new MessageBar(this);
    m_messageBar->setObjectName(u"messageBar"_s);
    left->addWidget(m_messageBar);
    row->addLayout(left, 1);
    row->addWidget(buildSidebar());
}

// Ties one line edit to one controller field in both directions. The field key also selects the
// length limit, through StudentRepository::fieldName(), so a new field needs a key that both the
// controller and the repository know.
QLineEdit *StudentRegistrationScreen::textField(const QString &field, const QString &objectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    TextLimits::limitLine(edit, StudentRepository::fieldName(field));
    edit->setText(m_con->text(field));
    // textEdited fires for typing but not for setText(), so a value written by the controller is
    // not sent back to it as if the user had entered it.
    connect(edit, &QLineEdit::textEdited, m_con, [this, field](const QString &text) { m_con->setText(field, text); });
    // The signal carries the name of the changed field, and each edit reacts to its own. Equal
    // text is not set again, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle of a word. The edit is the context object, so the connection
    // ends with it.
    connect(m_con, &StudentRegistrationController::textChanged, edit, [this, edit, field](const QString &changed) {
        if (changed == field && edit->text() != m_con->text(field))
            edit->setText(m_con->text(field));
    });
    return edit;
}

QWidget *StudentRegistrationScreen::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(u"registrationForm"_s);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(28, 22, 28, 28);
    layout->setSpacing(16);

    auto *title = new QLabel(m_student ? u"Edit Profile"_s : u"New Admission"_s);
    title->setObjectName(u"pageTitle"_s);
    auto *subtitle = new QLabel(u"Student Management System"_s);
    subtitle->setObjectName(u"pageSubtitle"_s);
    layout->addWidget(title);
    layout->addWidget(subtitle);

    // The banner is only put together here; its colours, texts and button caption come from
    // refreshBanner(), depending on whether a parent is linked.
    m_banner = new QFrame;
    m_banner->setObjectName(u"familyBanner"_s);
    auto *bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(16, 12, 16, 12);
    auto *bannerText = new QVBoxLayout;
    m_bannerTitle = new QLabel;
    m_bannerTitle->setObjectName(u"familyBannerTitle"_s);
    m_bannerLine = new QLabel;
    m_bannerLine->setObjectName(u"familyBannerLine"_s);
    // The banner's texts wrap rather than widen the form on a narrow window.
    m_bannerTitle->setWordWrap(true);
    m_bannerLine->setWordWrap(true);
    bannerText->addWidget(m_bannerTitle);
    bannerText->addWidget(m_bannerLine);
    bannerLayout->addLayout(bannerText, 1);
    m_bannerButton = new QPushButton;
    m_bannerButton->setObjectName(u"linkParentButton"_s);
    m_bannerButton->setCursor(Qt::PointingHandCursor);
    connect(m_bannerButton, &QPushButton::clicked, this, &StudentRegistrationScreen::openParentSearch);
    bannerLayout->addWidget(m_bannerButton);
    layout->addWidget(m_banner);

    // Makes a titled card and spreads the fields over lines of two. StudentScreenStyle::card()
    // hands back the inner widget through body, and the rows are laid out in that, not in the card
    // itself.
    auto addCard = [&](const QString &title, const QList<QWidget *> &fields) {
        QWidget *body = nullptr;
        QFrame *card = StudentScreenStyle::card(title, &body);
        auto *rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
        // Two fields a line; on a narrow window one above the other rather
        // than a form wider than the window.
        for (int i = 0; i < fields.size(); i += 2) {
            auto *pair = new WrappingColumns;
            pair->columns()->setSpacing(16);
            // The inner bound stops at the end of the list, so an odd count works: with 3 fields
            // the second line starts at i = 2 and takes field 2 alone. The explicit int is needed
            // because size() returns a wider type than i + 2.
            for (int j = i; j < std::min<int>(i + 2, fields.size()); ++j)
                pair->columns()->addWidget(fields.at(j), 1);
            rows->addWidget(pair);
        }
        layout->addWidget(card);
    };

    m_firstNameError = new QLabel(u"Required"_s);
    m_firstNameError->setObjectName(u"firstNameError"_s);
    m_firstNameError->setStyleSheet(u"color: #b42318; font-size: 12px;"_s);
    // Hidden explicitly, so that showing the form does not show the label with it; save() turns it
    // on and off.
    m_firstNameError->hide();
    m_gender = new QComboBox;
    m_gender->setObjectName(u"genderCombo"_s);
    m_gender->addItems({u"Male"_s, u"Female"_s, u"Other"_s});
    // activated fires when the user picks an entry, not on setCurrentIndex(), so refresh() can set
    // the combo without writing the value back.
    connect(m_gender, &QComboBox::activated, this, [this](int) { m_con->setSelectedGender(m_gender->currentText()); });
    m_dob = new QPushButton;
    m_dob->setObjectName(u"dobField"_s);
    m_dob->setStyleSheet(u"text-align: left; padding: 7px 10px;"_s);
    m_dob->setCursor(Qt::PointingHandCursor);
    connect(m_dob, &QPushButton::clicked, this, &StudentRegistrationScreen::pickDob);
    addCard(u"Basic Information"_s,
            {labelled(u"First Name *"_s, textField(u"first_name"_s, u"firstNameField"_s), m_firstNameError),
             labelled(u"Last Name"_s, textField(u"last_name"_s, u"lastNameField"_s)),
             labelled(u"Gender"_s, m_gender), labelled(u"DOB (Nepali) *"_s, m_dob)});

    // Page 0 is the combo and page 1 the notice. refreshChoices() switches by these numbers, so
    // the two addWidget() calls must keep their order; the section stack follows the same rule.
    m_gradeStack = new QStackedWidget;
    m_grade = new QComboBox;
    m_grade->setObjectName(u"gradeCombo"_s);
    // The grade is stored as a text field of the controller, not as an index, so it survives a
    // refill of the list in another order. The m_refreshing check keeps a rebuild of the list from
    // being taken for a choice.
    connect(m_grade, &QComboBox::activated, this, [this](int) {
        if (!m_refreshing)
            m_con->setText(u"grade"_s, m_grade->currentText());
    });
    m_gradeStack->addWidget(m_grade);
    m_gradeStack->addWidget(notice(u"noGradesNotice"_s, u"No Grades Found"_s));
    m_sectionStack = new QStackedWidget;
    m_section = new QComboBox;
    m_section->setObjectName(u"sectionCombo"_s);
    connect(m_section, &QComboBox::activated, this, [this](int) {
        if (!m_refreshing)
            m_con->setSelectedSection(m_section->currentText());
    });
    m_sectionStack->addWidget(m_section);
    m_sectionStack->addWidget(notice(u"noSectionsNotice"_s, u"No Sections Found"_s));
    addCard(u"Academic Details"_s,
            {labelled(u"Grade/Class *"_s, m_gradeStack), labelled(u"Section *"_s, m_sectionStack),
             labelled(u"Roll No"_s, textField(u"roll_no"_s, u"rollNoField"_s)),
             labelled(u"Batch"_s, textField(u"batch"_s, u"batchField"_s)),
             labelled(u"Registration No"_s, textField(u"reg_no"_s, u"regNoField"_s)),
             labelled(u"Symbol No"_s, textField(u"symbol_no"_s, u"symbolNoField"_s))});

    m_busStop = new QComboBox;
    m_busStop->setObjectName(u"busStopCombo"_s);
    // The width follows the minimum of 18 characters instead of the longest entry, so a long stop
    // and vehicle name cannot widen the form. refreshChoices() gives the stops a tooltip with the
    // full text to make up for it.
    m_busStop->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_busStop->setMinimumContentsLength(18);
    connect(m_busStop, &QComboBox::activated, this, [this](int index) {
        if (m_refreshing)
            return;
        // The stop's id travels as item data. "No Transport" carries a null QVariant, which
        // becomes nullopt here, so having no stop is kept apart from a stop whose id is an empty
        // string.
        const QVariant id = m_busStop->itemData(index);
        m_con->setSelectedBusStopId(id.isNull() ? std::nullopt : std::optional<QString>(id.toString()));
    });
    addCard(u"Address & Logistics"_s,
            {labelled(u"Permanent Address"_s, textField(u"permanent_address"_s, u"permanentAddressField"_s)),
             labelled(u"Temporary Address"_s, textField(u"temporary_address"_s, u"temporaryAddressField"_s)),
             labelled(u"Bus Stop (Optional)"_s, m_busStop),
             labelled(u"ECA Fee"_s, textField(u"eca_fee"_s, u"ecaFeeField"_s))});
    addCard(u"Physical & Identity"_s,
            {labelled(u"Height (cm)"_s, textField(u"height"_s, u"heightField"_s)),
             labelled(u"Weight (kg)"_s, textField(u"weight"_s, u"weightField"_s)),
             labelled(u"Blood Group"_s, textField(u"blood_group"_s, u"bloodGroupField"_s)),
             labelled(u"House Color"_s, textField(u"house"_s, u"houseField"_s)),
             labelled(u"Religion"_s, textField(u"religion"_s, u"religionField"_s)),
             labelled(u"Nationality"_s, textField(u"nationality"_s, u"nationalityField"_s))});
    // Kept in members because refreshMedia() redraws the contents later; at this point the cards
    // hold an empty label.
    m_photoCard = mediaCard(false);
    m_documentCard = mediaCard(true);
    addCard(u"Attachments & Media"_s,
            {labelled(u"Upload Photo"_s, m_photoCard), labelled(u"Upload Document"_s, m_documentCard)});

    m_saveButton = new QPushButton;
    m_saveButton->setObjectName(u"saveButton"_s);
    m_saveButton->setProperty("primary", true);
    m_saveButton->setFixedHeight(60);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setStyleSheet(u"font-size: 15px; letter-spacing: 1px;"_s);
    connect(m_saveButton, &QPushButton::clicked, this, &StudentRegistrationScreen::save);
    layout->addWidget(m_saveButton);
    layout->addStretch();
    return form;
}

// Makes a clickable card with one empty label. refreshMedia() finds that label by the object name
// "mediaContent", so the name has to stay the same in both places.
QFrame *StudentRegistrationScreen::mediaCard(bool document)
{
    auto *card = new ClickableFrame;
    card->setObjectName(document ? u"documentCard"_s : u"photoCard"_s);
    card->setFixedHeight(120);
    // QLabel derives from QFrame, so the first rule would also draw the dashed border around the
    // inner label; the second rule takes it off again.
    card->setStyleSheet(u"QFrame { background: #f8faf9; border: 1px dashed #9db8ab; border-radius: 10px; }"
                        "QLabel { border: none; background: transparent; }"_s);
    auto *layout = new QVBoxLayout(card);
    auto *content = new QLabel;
    content->setObjectName(u"mediaContent"_s);
    content->setAlignment(Qt::AlignCenter);
    content->setWordWrap(true);
    layout->addWidget(content);
    connect(card, &ClickableFrame::clicked, this, [this, document] { pickFile(document); });
    return card;
}

QWidget *StudentRegistrationScreen::buildSidebar()
{
    m_sidebar = new QFrame;
    m_sidebar->setObjectName(u"recentSidebar"_s);
    m_sidebar->setStyleSheet(u"QFrame#recentSidebar { background: #ffffff; border-left: 1px solid #e3e8ee; }"_s);
    m_sidebar->setFixedWidth(280);
    auto *layout = new QVBoxLayout(m_sidebar);
    layout->setContentsMargins(10, 12, 10, 12);
    m_sidebarToggle = new QToolButton;
    m_sidebarToggle->setObjectName(u"sidebarToggle"_s);
    m_sidebarToggle->setAutoRaise(true);
    m_sidebarToggle->setStyleSheet(u"font-size: 16px;"_s);
    // Opens or folds the panel between 280 and 60 pixels. The animation starts from the present
    // width, so a click halfway through carries on from there without a jump. The new state is set
    // first, because both the end value and refreshSidebar() read it.
    connect(m_sidebarToggle, &QToolButton::clicked, this, [this] {
        m_sidebarOpen = !m_sidebarOpen;
        auto *animation = new QPropertyAnimation(m_sidebar, "minimumWidth", m_sidebar);
        animation->setDuration(300);
        animation->setStartValue(m_sidebar->width());
        animation->setEndValue(m_sidebarOpen ? 280 : 60);
        // The animated property is only the minimum width, while the panel was given a fixed
        // width, which limits the maximum too. Each step therefore sets both bounds through
        // setFixedWidth().
        connect(animation, &QPropertyAnimation::valueChanged, m_sidebar,
                [this](const QVariant &v) { m_sidebar->setFixedWidth(v.toInt()); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        refreshSidebar();
    });
    layout->addWidget(m_sidebarToggle, 0, Qt::AlignLeft);
    // Everything below the toggle sits in this one widget, so folding the panel hides a single
    // widget and leaves the button to open it again.
    m_sidebarBody = new QWidget;
    auto *body = new QVBoxLayout(m_sidebarBody);
    body->setContentsMargins(4, 4, 4, 4);
    auto *heading = new QLabel(u"RECENTLY ADDED"_s);
    heading->setStyleSheet(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #2d6a4f;"_s);
    body->addWidget(heading);
    auto *list = new QWidget;
    list->setObjectName(u"recentList"_s);
    m_recentList = new QVBoxLayout(list);
    m_recentList->setContentsMargins(0, 6, 0, 0);
    m_recentList->setSpacing(8);
    body->addWidget(list);
    body->addStretch();
    layout->addWidget(m_sidebarBody, 1);
    return m_sidebar;
}

// Redraws everything but the line edits from the controller. m_refreshing is set for the whole
// run, so the grade, section and bus stop handlers ignore whatever happens while their lists are
// rebuilt.
void StudentRegistrationScreen::refresh()
{
    m_refreshing = true;
    // The button is locked while the controller is busy, so a second click cannot start another
    // save during the first.
    m_saveButton->setEnabled(!m_con->isLoading());
    m_saveButton->setText(m_con->isLoading() ? u"Saving…"_s
                                             : (m_student ? u"UPDATE PROFILE"_s : u"REGISTER STUDENT"_s));
    m_saveButton->setIcon(m_con->isLoading() ? IconFont::icon(kHourglassIcon, 14, Qt::white) : QIcon());
    // A gender outside the three entries gives -1 from findText(), which leaves the combo without
    // a choice rather than showing a wrong one.
    m_gender->setCurrentIndex(m_gender->findText(m_con->selectedGender()));
    m_dob->setText(m_con->selectedDob()
                       ? StudentDates::formatDate(*m_con->selectedDob(), u"yyyy-MM-dd"_s)
                       : u"Select Date"_s);
    refreshChoices();
    refreshBanner();
    refreshMedia();
    refreshSidebar();
    m_refreshing = false;
}

// Refills the three lists and then restores the choice by value, since clear() drops the current
// index. Setting an index here does not emit activated, so the controller's values stay as they
// are.
void StudentRegistrationScreen::refreshChoices()
{
    const QStringList &grades = m_con->schoolGrades();
    m_gradeStack->setCurrentIndex(grades.isEmpty() ? 1 : 0);
    m_grade->clear();
    m_grade->addItems(grades);
    // A stored class the list does not have shows nothing chosen and is kept.
    m_grade->setCurrentIndex(static_cast<int>(grades.indexOf(m_con->text(u"grade"_s))));
    const QStringList &sections = m_con->schoolSections();
    m_sectionStack->setCurrentIndex(sections.isEmpty() ? 1 : 0);
    m_section->clear();
    m_section->addItems(sections);
    m_section->setCurrentIndex(static_cast<int>(sections.indexOf(m_con->selectedSection())));

    m_busStop->clear();
    m_busStop->addItem(u"No Transport"_s, QVariant());
    // Index 0 is "No Transport", which stays selected when no id is set or none of the stops
    // matches.
    int chosen = 0;
    for (const QVariantMap &stop : m_con->transportStops()) {
        const QString id = stop.value(u"id"_s).toString();
        const QString fee = MoneyText::shortest(stop.value(u"monthly_fee"_s).toDouble());
        const QString text = stop.value(u"stop_name"_s).toString() + u" ("_s +
                             stop.value(u"vehicle_name"_s).toString() + u") - NPR "_s + fee;
        m_busStop->addItem(text, id);
        // The item just added has the index count() - 1. With "No Transport" at 0, the first stop
        // gets 1 and the second 2; the same number is remembered when the stop is the selected
        // one.
        m_busStop->setItemData(m_busStop->count() - 1, text, Qt::ToolTipRole);
        if (m_con->selectedBusStopId() && *m_con->selectedBusStopId() == id)
            chosen = m_busStop->count() - 1;
    }
    m_busStop->setCurrentIndex(chosen);
}

// Switches between the linked and the missing state. Both branches set the same properties, texts
// and styles, so nothing of the earlier state remains; something added to one branch needs its
// counterpart in the other.
void StudentRegistrationScreen::refreshBanner()
{
    const auto &parent = m_con->linkedParent();
    if (parent) {
        m_banner->setProperty("linked", true);
        // The border is bound to the object name because the labels inside are QFrames too and
        // would otherwise each get a frame of their own. The text colour is meant for the labels
        // and so uses the plain type.
        m_banner->setStyleSheet(u"QFrame#familyBanner { background: #e8f5ee; border: 1px solid #95d5b2; border-radius: 10px; }"
                                "QLabel { color: #1b4332; }"_s);
        m_bannerTitle->setText(
            withIcon(kCheckIcon, 14, QColor(0x1b, 0x43, 0x32), u"Linked Parent: "_s + parent->fatherName));
        m_bannerTitle->setStyleSheet(u"font-weight: 700; font-size: 14px;"_s);
        m_bannerLine->setText(u"Contact: "_s + parent->phone);
        m_bannerButton->setText(u"Change"_s);
    } else {
        m_banner->setProperty("linked", false);
        m_banner->setStyleSheet(u"QFrame#familyBanner { background: #fff7e6; border: 1px solid #fcd34d; border-radius: 10px; }"
                                "QLabel { color: #92400e; }"_s);
        m_bannerTitle->setText(
            withIcon(kWarningIcon, 14, QColor(0x92, 0x40, 0x0e), u"Guardian Connection Missing"_s));
        m_bannerTitle->setStyleSheet(u"font-weight: 700; font-size: 14px;"_s);
        m_bannerLine->setText(u"You must link a parent to register a student."_s);
        m_bannerButton->setText(u"Link Now"_s);
    }
}

void StudentRegistrationScreen::refreshMedia()
{
    // The first case that applies wins: a preview of a newly picked photo, the file name of a
    // newly picked document, a tick for a file already stored, or the prompt to choose one. A new
    // pick thus hides the stored mark.
    auto fill = [this](QFrame *card, bool document) {
        auto *content = card->findChild<QLabel *>(u"mediaContent"_s);
        const QString picked = document ? m_con->pickedDocument() : m_con->pickedPhoto();
        // Only an edit can have a stored file, as m_student is empty for a new admission. The path
        // comes from the record the screen was opened with, not from the controller.
        const bool stored = m_student && !orText(document ? m_student->dobDocPath : m_student->photoPath).isEmpty();
        content->setPixmap(QPixmap());
        if (!picked.isEmpty() && !document) {
            const QImage image(picked);
            // Fits the picture into 180 by 100 and keeps its proportions, so it stays within the
            // card's height of 120. A photo of 1200 by 800 is limited by its height: the factor is
            // 0.125 and the preview 150 by 100.
            content->setPixmap(QPixmap::fromImage(image.scaled(180, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else if (!picked.isEmpty()) {
            content->setText(withIcon(kFileIcon, 14, QColor(0x9a, 0xa5, 0xb1), QFileInfo(picked).fileName()));
        } else if (stored) {
            content->setText(IconFont::html(kCheckIcon, 30, QColor(0x2d, 0x6a, 0x4f)) + u"<br>Stored"_s);
        } else {
            content->setText(IconFont::html(document ? kFileIcon : kPhotoCameraIcon, 28,
                                            QColor(0x9a, 0xa5, 0xb1))
                             + (document ? u"<br><span style='color:#6b7785'>Birth certificate (jpg, png)</span>"_s
                                         : u"<br><span style='color:#6b7785'>Click to choose a photo</span>"_s));
        }
    };
    fill(m_photoCard, false);
    fill(m_documentCard, true);
}

// Sets the toggle to the present state and rebuilds the list from scratch. It runs both from
// refresh() and from a click on the toggle.
void StudentRegistrationScreen::refreshSidebar()
{
    m_sidebarToggle->setText(m_sidebarOpen ? u"»"_s : u"«"_s);
    m_sidebarToggle->setToolTip(m_sidebarOpen ? u"Close Sidebar"_s : u"Show Recent Records"_s);
    m_sidebarBody->setVisible(m_sidebarOpen);
    // takeAt() passes ownership of the item to the caller, and an item does not delete its widget,
    // so both are deleted here. The widget goes first because it is reached through the item; the
    // loop ends when the layout is empty and takeAt() returns null.
    while (QLayoutItem *item = m_recentList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &recent = m_con->recentStudents();
    if (recent.isEmpty()) {
        auto *none = new QLabel(u"No records yet"_s);
        none->setProperty("muted", true);
        m_recentList->addWidget(none);
        return;
    }
    for (const StudentModel &s : recent) {
        auto *entry = new QWidget;
        entry->setObjectName(u"recentEntry"_s);
        auto *h = new QHBoxLayout(entry);
        h->setContentsMargins(0, 0, 0, 0);
        auto *badge = new QLabel;
        // An empty first name is replaced by one space, so the avatar is not asked to draw from an
        // empty string.
        badge->setPixmap(StudentScreenStyle::personAvatar(32, s.firstName.isEmpty() ? u" "_s : s.firstName));
        h->addWidget(badge);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        auto *name = new QLabel;
        name->setObjectName(u"recentName"_s);
        const QString full = s.firstName + u' ' + s.lastName;
        // Cut to 190 pixels because the panel is narrow: 280 less the margins of 10 and 4 on both
        // sides leaves 252, and the badge and the spacing come off that. The tooltip holds the
        // whole name.
        name->setText(name->fontMetrics().elidedText(full, Qt::ElideRight, 190));
        name->setToolTip(full);
        name->setStyleSheet(u"font-weight: 600;"_s);
        auto *grade = new QLabel(u"Grade "_s + orText(s.grade));
        grade->setProperty("muted", true);
        grade->setStyleSheet(u"font-size: 11px; color: #6b7785;"_s);
        text->addWidget(name);
        text->addWidget(grade);
        h->addLayout(text, 1);
        m_recentList->addWidget(entry);
    }
}

// The chosen parent goes to the controller and not into the banner, so the banner keeps one
// source, linkedParent().
void StudentRegistrationScreen::openParentSearch()
{
    ParentSearchDialog::present(this, m_db, [this](const ParentModel &parent) { m_con->setLinkedParent(parent); });
}

// The dialog works with a QDateTime and the controller with a QDate, so the date goes in as the
// start of its day and only the date part is taken back. Without a result the earlier date of
// birth stays.
void StudentRegistrationScreen::pickDob()
{
    std::optional<QDateTime> initial;
    if (m_con->selectedDob())
        initial = m_con->selectedDob()->startOfDay();
    if (const auto picked = StudentDates::pickDate(this, initial))
        m_con->setSelectedDob(picked->date());
}

// The controller does the picking and gives back a message only when something is wrong, so an
// empty result needs no action here.
void StudentRegistrationScreen::pickFile(bool document)
{
    const auto problem = document ? m_con->pickDocument() : m_con->pickImage();
    if (problem)
        m_messageBar->showError(*problem);
}

// Checks everything before it stops, so the user sees the missing name at its field and the other
// problems joined in the message bar after one click. The name label is set on every attempt,
// which also hides it again once the name is filled in.
void StudentRegistrationScreen::save()
{
    const bool ok = !m_con->text(u"first_name"_s).isEmpty();
    m_firstNameError->setVisible(!ok);
    // The other faults are named with the missing name, not after it.
    const QStringList problems = m_con->formProblems();
    if (!problems.isEmpty())
        m_messageBar->showError(problems.join(u' '));
    if (!ok || !problems.isEmpty())
        return;
    // The outcome arrives through the two callbacks, the first for an error and the second for
    // success. m_student goes along as the record being edited and is empty for a new admission.
    m_con->saveStudent([this](const QString &error) { m_messageBar->showError(error); },
                       [this] {
                           m_messageBar->showSuccess(u"Success!"_s, 4000);
                           // An empty std::function throws when called, so a screen opened without
                           // a callback is allowed for. The call comes last, so this lambda does
                           // not touch the screen after the owner has reacted.
                           if (m_onSaved)
                               m_onSaved();
                       },
                       m_student);
}
