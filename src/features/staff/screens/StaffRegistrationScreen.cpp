/*
 * Builds the form for adding or editing one staff member and writes the result to the database.
 * Widgets are created first, a given record is then copied into them, and slower reads (staff
 * list, grades, sections, next number) arrive later through callbacks. Combo and date choices live
 * in optional members that the widgets update, while plain text stays in the line edits. On save,
 * the form is checked and gathered into a StaffModel on the UI thread, then a worker stores the
 * picked files and writes the row. The sidebar keeps no list of its own: the screen passes it the
 * recent staff on each render.
 */
#include "features/staff/screens/StaffRegistrationScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUnhandledException>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "component/BarFlowLayout.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/Clock.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/WhileAlive.h"
#include "features/staff/data/StaffRepository.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/screens/StudentDates.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kGrey(0x6b, 0x77, 0x85);
// Raw values cast to the enum, so they can be passed to IconFont::icon() beside named entries such
// as Calendar.
constexpr auto kHistoryIcon = static_cast<IconFont::Icon>(0xf1da);
constexpr auto kCollapseIcon = static_cast<IconFont::Icon>(0xf101);
constexpr auto kAddPhotoIcon = static_cast<IconFont::Icon>(0xf030);
constexpr auto kImageIcon = static_cast<IconFont::Icon>(0xf03e);

// `caption` is the name the store gives the field in its refusals.
QLineEdit *field(const QString &name, const QString &caption)
{
    // Created without a parent: the edit gets its owner once the layout that holds it is installed
    // on a widget. The object name must be set here, because the constructor derives the name of
    // the matching error label from it.
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    TextLimits::limitLine(edit, caption);
    return edit;
}

// Puts two widgets side by side at equal stretch. With no second widget, a stretch of the same
// weight takes its place, so a lone field such as the salary lines up with the left column instead
// of filling the row.
QHBoxLayout *pair(QVBoxLayout *into, QWidget *a, QWidget *b = nullptr)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(a, 1);
    if (b)
        row->addWidget(b, 1);
    else
        row->addStretch(1);
    into->addLayout(row);
    return row;
}

// Adds a titled card to the column and returns the layout for its contents. card() hands back the
// inner body through a pointer, and the layout goes on that body rather than on the frame. A
// caller that must show or hide the whole card, as the teaching section does, asks for the frame
// through frameOut.
QVBoxLayout *section(QVBoxLayout *column, const QString &title, QWidget **frameOut = nullptr)
{
    QWidget *body = nullptr;
    auto *frame = StudentScreenStyle::card(title.toUpper(), &body);
    column->addWidget(frame);
    if (frameOut)
        *frameOut = frame;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// Accepts a plain day first, then a full ISO date and time, of which only the day is kept:
// "2024-03-05T10:15:00" fails the first format, since the whole text has to match, and gives
// 2024-03-05 from the second. Empty or unreadable text gives no date.
std::optional<QDate> storedDate(const QString &text)
{
    QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!day.isValid())
        day = QDateTime::fromString(text, Qt::ISODate).date();
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// Turns a null string into an empty one that is not null and leaves other values alone, so the
// members filled from a record do not carry null.
QString orEmpty(const QString &v)
{
    return v.isNull() ? u""_s : v;
}
} // namespace

// Uses the shared database. The other constructor does the work and takes the database by
// reference; save() also passes its address to a worker, so the database must outlive both the
// screen and a save still running.
StaffRegistrationScreen::StaffRegistrationScreen(std::optional<StaffModel> staff, std::function<void()> onSaved,
                                                 QWidget *parent)
    : StaffRegistrationScreen(DatabaseHelper::instance(), std::move(staff), std::move(onSaved), parent)
{
}

StaffRegistrationScreen::StaffRegistrationScreen(DatabaseHelper &db, std::optional<StaffModel> staff,
                                                 std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), m_db(db), m_staff(std::move(staff)), m_onSaved(std::move(onSaved))
{
    setObjectName(u"staffRegistrationScreen"_s);
    // A plain QWidget subclass paints no style sheet background unless this attribute is set, so
    // the #staffRegistrationScreen rule below depends on it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(StudentScreenStyle::pageStyle()
                  + u"QWidget#staffRegistrationScreen, QWidget#staffForm { background: #f8faf9; }"
                    "QPushButton[chip=\"true\"] { border-radius: 14px; padding: 6px 16px; }"
                    "QPushButton[chip=\"true\"]:checked { background: #2d6a4f; color: white; border: none; }"
                    "QToolButton[tile=\"true\"] { border: 1px dashed #b0bec5; border-radius: 10px; background: #ffffff; }"
                    "QPushButton[dateField=\"true\"] { text-align: left; }"_s);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget;
    form->setObjectName(u"staffForm"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(16);

    column->addLayout(StudentScreenStyle::pageHeading(u"Staff Registration"_s,
                                                      u"Manage employee details and roles"_s));

    // Makes the error label for a mandatory field and registers the pair in m_required, which
    // save() walks. The label name comes from the field name: "staffNoField" gives "staffNoError".
    // The edit must therefore already have its object name.
    const auto required = [this](QLineEdit *edit) {
        auto *error = StudentScreenStyle::requiredError(edit->objectName().replace(u"Field"_s, u"Error"_s));
        m_required.append({edit, error});
        return error;
    };
    // The click handler keeps a reference to held, so only a member of this screen may be passed,
    // never a local variable.
    const auto dateButton = [this](const QString &name, std::optional<QDate> &held) {
        auto *button = new QPushButton;
        button->setObjectName(name);
        button->setProperty("dateField", true);
        button->setIcon(IconFont::icon(IconFont::Icon::Calendar, 14, kGrey));
        connect(button, &QPushButton::clicked, this, [this, &held, button] { pickDate(held, button); });
        return button;
    };

    // Employment
    auto *employment = section(column, u"Employment Info"_s);
    m_staffNo = field(u"staffNoField"_s, u"Staff No"_s);
    m_staffTypeCombo = choice(u"staffTypeCombo"_s, {u"Teaching"_s, u"Non-Teaching"_s}, m_staffType);
    // Connected after choice() has made its own connection to the same signal. Qt calls slots in
    // connection order, so m_staffType already has the new value when refreshSections() reads it.
    connect(m_staffTypeCombo, &QComboBox::activated, this, &StaffRegistrationScreen::refreshSections);
    pair(employment, StudentScreenStyle::labelled(u"Staff ID No *"_s, m_staffNo, required(m_staffNo)),
         StudentScreenStyle::labelled(u"Staff Category"_s, m_staffTypeCombo));
    m_joinedButton = dateButton(u"joiningDateField"_s, m_joined);
    m_shiftCombo = choice(u"shiftCombo"_s, {u"Day"_s, u"Morning"_s, u"Evening"_s}, m_shift);
    pair(employment, StudentScreenStyle::labelled(u"Joining Date (BS)"_s, m_joinedButton), StudentScreenStyle::labelled(u"Work Shift"_s, m_shiftCombo));
    m_salary = field(u"salaryField"_s, u"Basic Salary"_s);
    // The salary is a required field, so a new form starts with 0 and passes the empty check when
    // the clerk leaves it alone. For an existing record, fill() replaces this text.
    m_salary->setText(u"0"_s);
    pair(employment, StudentScreenStyle::labelled(u"Basic Salary"_s, m_salary, required(m_salary)));

    // Personal
    auto *personal = section(column, u"Personal Information"_s);
    m_firstName = field(u"firstNameField"_s, u"First Name"_s);
    m_lastName = field(u"lastNameField"_s, u"Last Name"_s);
    pair(personal, StudentScreenStyle::labelled(u"First Name *"_s, m_firstName, required(m_firstName)), StudentScreenStyle::labelled(u"Last Name"_s, m_lastName));
    m_dobButton = dateButton(u"dobField"_s, m_dob);
    m_genderCombo = choice(u"genderCombo"_s, {u"Male"_s, u"Female"_s, u"Other"_s}, m_gender);
    pair(personal, StudentScreenStyle::labelled(u"Date of Birth (BS)"_s, m_dobButton), StudentScreenStyle::labelled(u"Gender"_s, m_genderCombo));
    m_father = field(u"fatherNameField"_s, u"Father's Name"_s);
    m_mother = field(u"motherNameField"_s, u"Mother's Name"_s);
    pair(personal, StudentScreenStyle::labelled(u"Father's Name"_s, m_father), StudentScreenStyle::labelled(u"Mother's Name"_s, m_mother));
    m_caste = field(u"casteField"_s, u"Caste"_s);
    m_disability = field(u"disabilityField"_s, u"Disability"_s);
    pair(personal, StudentScreenStyle::labelled(u"Caste"_s, m_caste), StudentScreenStyle::labelled(u"Disability"_s, m_disability));
    m_motherTongue = field(u"motherTongueField"_s, u"Mother Tongue"_s);
    m_bloodCombo = choice(u"bloodGroupCombo"_s, {u"A+"_s, u"A-"_s, u"B+"_s, u"B-"_s, u"O+"_s, u"O-"_s, u"AB+"_s, u"AB-"_s},
                          m_bloodGroup);
    pair(personal, StudentScreenStyle::labelled(u"Mother Tongue"_s, m_motherTongue), StudentScreenStyle::labelled(u"Blood Group"_s, m_bloodCombo));

    // Contact and documents
    auto *contact = section(column, u"Contact & Documents"_s);
    m_phone = field(u"phoneField"_s, u"Phone"_s);
    m_email = field(u"emailField"_s, u"Email"_s);
    pair(contact, StudentScreenStyle::labelled(u"Contact Number *"_s, m_phone, required(m_phone)), StudentScreenStyle::labelled(u"Email Address"_s, m_email));
    m_citizenship = field(u"citizenshipField"_s, u"Citizenship No"_s);
    m_pan = field(u"panField"_s, u"PAN Number"_s);
    pair(contact, StudentScreenStyle::labelled(u"Citizenship No."_s, m_citizenship), StudentScreenStyle::labelled(u"PAN Number"_s, m_pan));
    const auto tile = [this](const QString &name, bool photo) {
        auto *t = new QToolButton;
        t->setObjectName(name);
        t->setProperty("tile", true);
        t->setFixedHeight(100);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        t->setIconSize(QSize(84, 84));
        // One handler serves both tiles; the flag tells pickFile() and showTile() whether the
        // photo or the document is meant.
        connect(t, &QToolButton::clicked, this, [this, photo] { pickFile(photo); });
        return t;
    };
    m_photoTile = tile(u"photoTile"_s, true);
    m_documentTile = tile(u"documentTile"_s, false);
    pair(contact, StudentScreenStyle::labelled(u"Staff Photo"_s, m_photoTile), StudentScreenStyle::labelled(u"Document (ID/Contract)"_s, m_documentTile));

    // Teaching
    auto *teaching = section(column, u"Academic & Teaching Info"_s, &m_teachingSection);
    m_teachingSection->setObjectName(u"teachingSection"_s);
    m_designation = field(u"designationField"_s, u"Designation"_s);
    m_levelCombo = choice(u"teachingLevelCombo"_s, {u"Primary"_s, u"Lower Secondary"_s, u"Secondary"_s}, m_teachingLevel);
    pair(teaching, StudentScreenStyle::labelled(u"Designation"_s, m_designation), StudentScreenStyle::labelled(u"Teaching Level"_s, m_levelCombo));
    m_majorSubject = field(u"majorSubjectField"_s, u"Major Subject"_s);
    m_teachingLanguage = field(u"teachingLanguageField"_s, u"Teaching Language"_s);
    pair(teaching, StudentScreenStyle::labelled(u"Major Subject"_s, m_majorSubject), StudentScreenStyle::labelled(u"Teaching Language"_s, m_teachingLanguage));
    m_classTeacher = new QCheckBox(u"Is this person a Class Teacher?"_s);
    m_classTeacher->setObjectName(u"classTeacherCheck"_s);
    // Fires for setChecked() in fill() as well as for clicks. fill() must therefore run after
    // m_classRow exists, because refreshSections() uses it without a check.
    connect(m_classTeacher, &QCheckBox::toggled, this, &StaffRegistrationScreen::refreshSections);
    teaching->addWidget(m_classTeacher);
    // Both lists start empty, since the grades and sections come from the student records;
    // loadChoices() fills them when its query returns.
    m_gradeCombo = choice(u"assignedGradeCombo"_s, {}, m_assignedGrade);
    m_sectionCombo = choice(u"assignedSectionCombo"_s, {}, m_assignedSection);
    // Holds both class selectors in one widget, so that refreshSections() can hide or show them
    // together with a single call.
    m_classRow = new QWidget;
    auto *classLayout = new QVBoxLayout(m_classRow);
    classLayout->setContentsMargins(0, 0, 0, 0);
    pair(classLayout, StudentScreenStyle::labelled(u"Assigned Grade"_s, m_gradeCombo), StudentScreenStyle::labelled(u"Assigned Section"_s, m_sectionCombo));
    teaching->addWidget(m_classRow);

    // Roles
    auto *roles = section(column, u"App Roles & Permissions"_s);
    // The chips wrap on a narrow window.
    auto *chipBar = new QWidget;
    auto *chips = new BarFlowLayout(chipBar);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    const auto chip = [chips](const QString &name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setProperty("chip", true);
        chips->addWidget(b);
        return b;
    };
    m_admin = chip(u"adminChip"_s, u"Admin"_s);
    m_accountant = chip(u"accountantChip"_s, u"Accountant"_s);
    m_manager = chip(u"managerChip"_s, u"Manager"_s);
    m_hod = chip(u"hodChip"_s, u"HOD"_s);
    chips->addStretch(1);
    roles->addWidget(chipBar);

    m_save = new QPushButton(u"SAVE STAFF RECORD"_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setProperty("primary", true);
    m_save->setMinimumHeight(46);
    connect(m_save, &QPushButton::clicked, this, &StaffRegistrationScreen::save);
    column->addWidget(m_save);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"savingIndicator"_s);
    // An equal minimum and maximum of 0 makes QProgressBar show a busy animation instead of a
    // percentage, as the length of a save is not known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(240);
    m_progress->hide();
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addStretch();
    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    // The sidebar only reports the click. The screen owns m_expanded, flips it and renders the
    // sidebar again.
    m_sidebar = new StaffRegSidebar([this] { toggleSidebar(); });
    outer->addWidget(m_sidebar);

    if (m_staff)
        fill(*m_staff);
    // These calls draw the state held in the members, so they come after fill(). They are needed
    // for a new record too, because they set the button texts, the tile icons and the visible
    // sections for the first time.
    showDate(m_dob, m_dobButton);
    showDate(m_joined, m_joinedButton);
    showTile(true);
    showTile(false);
    refreshSections();
    m_sidebar->render(m_expanded, m_recent);

    loadRecent();
    loadChoices();
    // Only a new record is offered a number; an existing one keeps the number that fill() put in
    // the field. The clerk can change the proposal, so save() still checks a new record's number
    // before writing. A failed read is only logged, and the number can be typed by hand.
    if (!m_staff) {
        onUi(m_db.run([](SqlConnection &c) { return StaffRepository(c).generateNextStaffNo(); }))
            .then(whileAlive(this, [this](const QString &next) { m_staffNo->setText(next); }))
            .onFailed(whileAlive(this, [](const std::exception &e) {
                qWarning().noquote() << u"Next staff number could not be read: "_s + QString::fromUtf8(e.what());
            }));
    }
}

// Ties a combo to the optional that holds its value. The connection uses activated, which Qt emits
// for the user's choices and not for changes made in code, so refilling or selecting by program
// never overwrites held. The lambda stores a reference to held, which must therefore be a member.
QComboBox *StaffRegistrationScreen::choice(const QString &name, const QStringList &options, std::optional<QString> &held)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItems(options);
    // Index -1 leaves the combo blank. It has to be set explicitly, because Qt selects the first
    // item when items are added to an empty combo, and the form would then show a value that held
    // does not contain.
    combo->setCurrentIndex(held ? int(options.indexOf(*held)) : -1);
    connect(combo, &QComboBox::activated, this, [combo, &held](int index) { held = combo->itemText(index); });
    return combo;
}

// Copies a stored record into the widgets and the held values. It does not redraw the date buttons
// or the tiles; the constructor does that afterwards.
void StaffRegistrationScreen::fill(const StaffModel &s)
{
    m_staffNo->setText(orEmpty(s.staffNo));
    m_firstName->setText(orEmpty(s.firstName));
    m_lastName->setText(orEmpty(s.lastName));
    m_phone->setText(orEmpty(s.phone));
    m_email->setText(orEmpty(s.email));
    m_caste->setText(orEmpty(s.caste));
    m_disability->setText(orEmpty(s.disability));
    m_motherTongue->setText(orEmpty(s.motherTongue));
    m_citizenship->setText(orEmpty(s.citizenshipNo));
    m_pan->setText(orEmpty(s.panNumber));
    m_father->setText(orEmpty(s.fatherName));
    m_mother->setText(orEmpty(s.motherName));
    m_salary->setText(MoneyText::shortest(s.basicSalary));
    m_designation->setText(orEmpty(s.designation));
    m_majorSubject->setText(orEmpty(s.majorSubject));
    m_teachingLanguage->setText(orEmpty(s.teachingLanguage));
    // Address, nationality and rank have no widget on this form. They are kept in members so that
    // buildRecord() can write them back instead of blanking them when the record is saved.
    m_address = orEmpty(s.address);
    m_nationality = s.nationality.isNull() ? u"Nepali"_s : s.nationality;
    m_rank = orEmpty(s.rank);
    // Only a null value takes the fallback. A stored empty string is kept as it is: a null staff
    // type becomes "Teaching", while an empty one stays empty and leaves the teaching section
    // hidden.
    const auto held = [](const QString &v, const QString &fallback = {}) -> std::optional<QString> {
        if (!v.isNull())
            return v;
        if (!fallback.isEmpty())
            return fallback;
        return std::nullopt;
    };
    m_staffType = held(s.staffType, u"Teaching"_s);
    m_shift = held(s.shift, u"Day"_s);
    m_gender = held(s.gender);
    m_bloodGroup = held(s.bloodGroup);
    m_teachingLevel = held(s.teachingLevel);
    m_assignedGrade = held(s.assignedGrade);
    m_assignedSection = held(s.assignedSection);
    // Sets the combo by program, which does not emit activated, so the held value stays as loaded
    // even when the list has no such entry and the combo shows blank. Grade and section are left
    // out here because their lists are still empty.
    const auto select = [](QComboBox *combo, const std::optional<QString> &value) {
        combo->setCurrentIndex(value ? combo->findText(*value) : -1);
    };
    select(m_staffTypeCombo, m_staffType);
    select(m_shiftCombo, m_shift);
    select(m_genderCombo, m_gender);
    select(m_bloodCombo, m_bloodGroup);
    select(m_levelCombo, m_teachingLevel);
    m_classTeacher->setChecked(s.isClassTeacher);
    m_admin->setChecked(s.isAdmin);
    m_accountant->setChecked(s.isAccountant);
    m_manager->setChecked(s.isManager);
    m_hod->setChecked(s.isHod);
    m_dob = storedDate(s.dob);
    m_joined = storedDate(s.joinedAt);
}

// Called from the constructor and again after a successful save, so a new entry can show up in the
// sidebar without reopening the screen. A failed read is logged and leaves the previous list in
// place.
void StaffRegistrationScreen::loadRecent()
{
    onUi(m_db.run([](SqlConnection &c) { return StaffRepository(c).getAllStaff(); }))
        .then(whileAlive(this, [this](const QList<StaffModel> &all) {
            // mid() copes with a short list: 25 staff give the first 10, while 4 staff give all 4.
            // The order is the one getAllStaff() returns.
            m_recent = all.mid(0, 10);
            m_sidebar->render(m_expanded, m_recent);
        }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << u"Recent staff could not be read: "_s + QString::fromUtf8(e.what());
        }));
}

// Reads both lists in one database job and returns them as a pair, grades first, so the two combos
// are filled in the same step.
void StaffRegistrationScreen::loadChoices()
{
    onUi(m_db.run([](SqlConnection &c) {
            StudentRepository students(c, RecordConventions::kSchoolKey);
            return QPair<QStringList, QStringList>(students.getUniqueGrades(), students.getUniqueSections());
        }))
        .then(whileAlive(this, [this](const QPair<QStringList, QStringList> &lists) {
            // Restores the selection from the held value, because clear() drops it. If a record's
            // grade is no longer in the list, indexOf() gives -1 and the combo is blank, yet
            // m_assignedGrade keeps the grade and a save writes it back unless the clerk picks
            // another.
            const auto refill = [](QComboBox *combo, const QStringList &items, const std::optional<QString> &held) {
                combo->clear();
                combo->addItems(items);
                combo->setCurrentIndex(held ? int(items.indexOf(*held)) : -1);
            };
            refill(m_gradeCombo, lists.first, m_assignedGrade);
            refill(m_sectionCombo, lists.second, m_assignedSection);
        }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << u"Grades and sections could not be read: "_s + QString::fromUtf8(e.what());
        }));
}

// Shows the teaching card for teaching staff only, and the class selectors only when the class
// teacher box is ticked. With no staff type held, the comparison is false and the card is hidden.
// Only visibility changes, so text typed in the card is still there when it reappears.
void StaffRegistrationScreen::refreshSections()
{
    m_teachingSection->setVisible(m_staffType == u"Teaching"_s);
    m_classRow->setVisible(m_classTeacher->isChecked());
}

// The held date stays Gregorian; only the button text is converted to the Nepali calendar. If the
// conversion throws, for instance on a day it cannot handle, the Gregorian date is shown so that
// the button still reflects what is held.
void StaffRegistrationScreen::showDate(const std::optional<QDate> &held, QPushButton *button)
{
    if (!held) {
        button->setText(u"Select Date"_s);
        return;
    }
    try {
        button->setText(NepaliDateTime::fromGregorianDate(*held).format(u"yyyy-MM-dd"_s));
    } catch (const std::exception &) {
        button->setText(held->toString(u"yyyy-MM-dd"_s));
    }
}

// The dialog opens on the held day when there is one. When it returns no date, neither the held
// value nor the button changes.
void StaffRegistrationScreen::pickDate(std::optional<QDate> &held, QPushButton *button)
{
    std::optional<QDateTime> initial;
    if (held)
        initial = held->startOfDay();
    if (const auto picked = StudentDates::pickDate(this, initial)) {
        held = picked->date();
        showDate(held, button);
    }
}

void StaffRegistrationScreen::pickFile(bool photo)
{
    const QString path = photo
        ? FileDialogs::getOpenFileName(this, u"Staff Photo"_s, {}, u"Images (*.jpg *.jpeg *.png *.bmp *.gif *.webp)"_s)
        : FileDialogs::getOpenFileName(this, u"Document (ID/Contract)"_s, {}, u"Documents (*.jpg *.png)"_s);
    // An empty path means the dialog was cancelled, and an earlier pick stays. Otherwise only the
    // path is remembered here; the file is read for the preview and goes to the media service in
    // save().
    if (path.isEmpty())
        return;
    (photo ? m_pickedPhoto : m_pickedDocument) = path;
    showTile(photo);
}

// Draws one tile from the first source that applies: a file picked in this session, then the file
// stored with the record, then the icon that invites a pick.
void StaffRegistrationScreen::showTile(bool photo)
{
    QToolButton *tile = photo ? m_photoTile : m_documentTile;
    const QString picked = photo ? m_pickedPhoto : m_pickedDocument;
    const QString stored = m_staff ? (photo ? m_staff->photoPath : m_staff->docPath) : QString();
    const auto showImage = [tile](const QImage &image) {
        // Fits the image into the 84 by 84 icon without distortion: a 4000 by 3000 photo is drawn
        // at 84 by 63.
        tile->setIcon(QIcon(QPixmap::fromImage(image.scaled(tile->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    };
    if (!picked.isEmpty()) {
        // A picked file that Qt cannot decode still gets a generic image icon, so the clerk sees
        // that the pick was registered.
        const QImage image(picked);
        if (!image.isNull())
            showImage(image);
        else
            tile->setIcon(IconFont::icon(kImageIcon, 32, kPrimary));
        tile->setToolTip(picked);
        return;
    }
    if (!stored.isEmpty()) {
        // Stands in until the stored image has been decrypted, and remains if no bytes come back
        // or they do not decode as an image.
        tile->setIcon(IconFont::icon(IconFont::Icon::Download, 28, kGrey));
        QPointer<QToolButton> target(tile);
        onUi(StudentMediaService::decryptImage(stored))
            .then(whileAlive(this, [this, target, showImage, photo](const std::optional<QByteArray> &bytes) {
            // A pick made meanwhile wins.
            if (!target || !bytes || !(photo ? m_pickedPhoto : m_pickedDocument).isEmpty())
                return;
            const QImage image = QImage::fromData(*bytes);
            if (!image.isNull())
                showImage(image);
        }));
        return;
    }
    tile->setIcon(IconFont::icon(kAddPhotoIcon, 28, kGrey));
}

void StaffRegistrationScreen::toggleSidebar()
{
    m_expanded = !m_expanded;
    m_sidebar->render(m_expanded, m_recent);
}

// Switches between the save button and the busy bar. m_saving also makes save() return at once
// when it is called again before the running save has ended.
void StaffRegistrationScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setVisible(!saving);
    m_save->setEnabled(!saving);
    m_progress->setVisible(saving);
}

// Gathers the widgets and the held values into a record without changing the form. Choices left
// open become null strings. The photo and document paths are not set here: the worker in save()
// fills them in once the files are stored.
StaffModel StaffRegistrationScreen::buildRecord(const QString &id) const
{
    StaffModel s;
    s.id = id;
    s.schoolId = RecordConventions::kSchoolKey;
    s.staffNo = m_staffNo->text().trimmed();
    s.staffType = m_staffType.value_or(QString());
    s.firstName = m_firstName->text().trimmed();
    s.lastName = m_lastName->text().trimmed();
    s.phone = m_phone->text().trimmed();
    s.gender = m_gender.value_or(QString());
    s.address = m_address.trimmed();
    s.email = m_email->text().trimmed();
    s.caste = m_caste->text().trimmed();
    s.disability = m_disability->text().trimmed();
    s.nationality = m_nationality.trimmed();
    s.citizenshipNo = m_citizenship->text().trimmed();
    s.dob = m_dob ? m_dob->toString(u"yyyy-MM-dd"_s) : QString();
    s.fatherName = m_father->text().trimmed();
    s.motherName = m_mother->text().trimmed();
    s.motherTongue = m_motherTongue->text().trimmed();
    s.bloodGroup = m_bloodGroup.value_or(QString());
    s.panNumber = m_pan->text().trimmed();
    s.shift = m_shift.value_or(QString());
    s.joinedAt = m_joined ? m_joined->toString(u"yyyy-MM-dd"_s) : QString();
    s.designation = m_designation->text().trimmed();
    s.teachingLevel = m_teachingLevel.value_or(QString());
    s.isClassTeacher = m_classTeacher->isChecked();
    s.rank = m_rank.trimmed();
    s.majorSubject = m_majorSubject->text().trimmed();
    s.teachingLanguage = m_teachingLanguage->text().trimmed();
    s.isAdmin = m_admin->isChecked();
    s.isAccountant = m_accountant->isChecked();
    s.isManager = m_manager->isChecked();
    s.isHod = m_hod->isChecked();
    // save() has refused a salary it cannot read, so none is only an unsaved form.
    const std::optional<Decimal> salary = InputRules::parseNumber(m_salary->text());
    s.basicSalary = salary ? salary->toDouble() : 0.0;
    // Grade and section are written only for a class teacher. Unticking the box drops them from
    // the record, although the held values remain for as long as the form is open.
    s.assignedGrade = s.isClassTeacher ? m_assignedGrade.value_or(QString()) : QString();
    s.assignedSection = s.isClassTeacher ? m_assignedSection.value_or(QString()) : QString();
    // Each save stamps a new change time and marks the record as not synced, whatever the loaded
    // record said.
    s.updatedAt = Clock::nowDateTime().toString(Qt::ISODateWithMs);
    s.isSynced = false;
    s.isDeleted = false;
    if (m_staff) {
        // The form does not show these four values, so they are carried over from the loaded
        // record; otherwise an edit would erase them. A new record has none of them and only gets
        // the status "active".
        s.status = m_staff->status;
        s.remarks = m_staff->remarks;
        s.resignedAt = m_staff->resignedAt;
        s.importBatchId = m_staff->importBatchId;
    } else {
        s.status = u"active"_s;
    }
    return s;
}

// Checks the form, takes a snapshot of it, then hands the slow work to a worker. The outcome comes
// back as true for saved, false for a number already in use, or an exception for a failure, and
// each of these ends in saveFinished.
void StaffRegistrationScreen::save()
{
    if (m_saving)
        return;
    bool valid = true;
    // The loop does not stop at the first gap, so every empty required field shows its error at
    // once, and errors from an earlier attempt disappear from fields filled since.
    for (const auto &[edit, error] : m_required) {
        const bool missing = edit->text().isEmpty();
        error->setVisible(missing);
        valid = valid && !missing;
    }
    if (!valid)
        return;
    // Read as the clerk sees it ("30,000" is thirty thousand); anything else
    // is refused here rather than stored as 0.
    if (const std::optional<QString> problem = InputRules::moneyError(u"Basic Salary"_s, m_salary->text())) {
        m_messages->showError(*problem);
        return;
    }
    setSaving(true);

    const bool editing = isEditing();
    // The id of a new record is made before the job starts, because the media service receives it
    // together with each picked file.
    const QString id = editing ? m_staff->id : RecordConventions::newUuid();
    StaffModel record = buildRecord(id);
    const QString photoRef = editing ? m_staff->photoPath : QString();
    const QString docRef = editing ? m_staff->docPath : QString();
    const QString pickedPhoto = m_pickedPhoto;
    const QString pickedDoc = m_pickedDocument;
    // The worker gets this pointer and copies of the values above instead of the screen itself. It
    // touches no widget, and it can finish the write even if the screen is closed meanwhile.
    DatabaseHelper *db = &m_db;

    // Off the UI thread: the number check, the media files and the write, in order.
    onUi(QtConcurrent::run([db, base = record, editing, photoRef, docRef, pickedPhoto, pickedDoc] {
        // Captured values are const inside the lambda, so a local copy is needed to set the two
        // file paths.
        StaffModel record = base;
        const QString number = record.staffNo;
        if (!editing && db->run([number](SqlConnection &c) { return StaffRepository(c).staffNoExists(number); }).result())
            return false;
        // A file that cannot be stored stops the save: the stored reference
        // is never replaced by nothing.
        const auto stored = [&record](const QString &picked, const QString &kind, const QString &current) {
            // No new pick keeps the current reference. For a new record that reference is empty,
            // so the photo and the document are both optional.
            if (picked.isEmpty())
                return current;
            const auto name = StudentMediaService::processAndSaveImageNow(picked, record.id, kind);
            if (!name || name->isEmpty() || *name == StudentMediaService::kTooLarge)
                throw AppError(kind == u"staff_photos"_s ? u"The photo could not be stored. Nothing was saved."_s
                                                         : u"The document could not be stored. Nothing was saved."_s);
            return *name;
        };
        // Both files are stored before the database is touched. If either one fails, the exception
        // leaves the job here and no row is written.
        record.photoPath = stored(pickedPhoto, u"staff_photos"_s, photoRef);
        record.docPath = stored(pickedDoc, u"staff_docs"_s, docRef);
        db->run([record, editing](SqlConnection &c) {
              StaffRepository repo(c);
              if (!editing) {
                  repo.registerStaff(record);
                  return;
              }
              // No row changed means the id is gone from the table. It is raised as an error so
              // that the clerk is not told that the edit was saved.
              if (repo.updateStaff(record) == 0)
                  throw AppError(u"This staff record no longer exists."_s);
          })
            .waitForFinished();
        // Reached only after the write went through, because waitForFinished() rethrows an
        // exception from the database job.
        return true;
    }))
        .then(whileAlive(this, [this](bool saved) {
            // Comes first, so the save button is back for the duplicate case as well. There the
            // form keeps its contents, and the clerk only has to change the number.
            setSaving(false);
            if (!saved) {
                m_messages->showWarning(u"Staff ID already exists!"_s, 4000);
                emit saveFinished(false);
                return;
            }
            m_messages->showSuccess(u"Staff record saved successfully!"_s, 4000);
            resetForm();
            loadRecent();
            emit saveFinished(true);
            // Called last: nothing in this handler touches the screen after the callback, which
            // may be empty.
            if (m_onSaved)
                m_onSaved();
        }))
        .onFailed(whileAlive(this, [this](const QUnhandledException &e) {
            // QtConcurrent wraps an exception that is not a QException in QUnhandledException, so
            // the real message has to be taken from inside. This handler must stand before the one
            // for std::exception, which is a base class and would otherwise catch the wrapper and
            // show its generic text.
            saveFailed(errorText(e.exception()));
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { saveFailed(QString::fromUtf8(e.what())); }));
}

// Common end of both failure handlers. The form is not cleared, so the clerk can correct the entry
// or try again.
void StaffRegistrationScreen::saveFailed(const QString &text)
{
    qWarning().noquote() << u"Save Error: "_s + text;
    setSaving(false);
    m_messages->showError(u"Error: "_s + text);
    emit saveFinished(false);
}

void StaffRegistrationScreen::resetForm()
{
    for (QLineEdit *edit : findChildren<QLineEdit *>()) {
        // isVisibleTo(this) asks whether the field would show if the screen itself were shown, so
        // the answer does not depend on the window being open. The parent test leaves out a line
        // edit that belongs to a combo.
        if (edit->isVisibleTo(this) && !qobject_cast<QComboBox *>(edit->parentWidget()))
            edit->clear();
    }
    for (const auto &[edit, error] : m_required)
        error->hide();
}

StaffRegSidebar::StaffRegSidebar(std::function<void()> onToggle, QWidget *parent)
    : RecentSidebar(u"staffRegSidebar"_s, parent), m_onToggle(std::move(onToggle))
{
    // The base class supplies the button. The callback is checked first because an empty
    // std::function throws when it is called.
    connect(toggleButton(), &QToolButton::clicked, this, [this] {
        if (m_onToggle)
            m_onToggle();
    });
}

// Rebuilds the body from the list it is given, so it can be called again whenever the list or the
// expanded state changes.
void StaffRegSidebar::render(bool expanded, const QList<StaffModel> &recent)
{
    // slide() runs only when the state really changes. Without this test, each refresh of the list
    // by loadRecent() would start it again.
    if (expanded != m_shownExpanded) {
        m_shownExpanded = expanded;
        slide(expanded);
    }
    toggleButton()->setIcon(IconFont::icon(expanded ? kCollapseIcon : kHistoryIcon, 18, kGrey));
    toggleButton()->setToolTip(expanded ? u"Collapse"_s : u"Recently added"_s);
    QVBoxLayout *layout = resetBody(expanded, u"RECENTLY ADDED"_s, 10);
    if (!layout)
        return;
    for (const StaffModel &s : recent) {
        auto *line = new QWidget;
        line->setObjectName(u"recentLine"_s);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        // Shows the first letter in upper case, so "sita" gives "S"; without a first name the
        // badge is blank. The radius of 14 in the style is half of the fixed 28, which makes the
        // badge round.
        auto *badge = new QLabel(s.firstName.isEmpty() ? QString() : s.firstName.left(1).toUpper());
        badge->setFixedSize(28, 28);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(u"background: #e8f3ee; color: #2d6a4f; border-radius: 14px; font-weight: 700;"_s);
        row->addWidget(badge);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        auto *name = new QLabel;
        name->setObjectName(u"recentName"_s);
        name->setStyleSheet(u"font-weight: 600;"_s);
        // QLabel does not shorten text by itself, so a name wider than 190 pixels is cut here and
        // ends in an ellipsis.
        name->setText(name->fontMetrics().elidedText(s.firstName + u' ' + s.lastName, Qt::ElideRight, 190));
        // The second line prefers the designation, falls back to the staff type, and stays empty
        // when the record has neither.
        const QString sub = !s.designation.isEmpty() ? s.designation : !s.staffType.isEmpty() ? s.staffType : QString();
        auto *detail = new QLabel(sub);
        detail->setProperty("muted", true);
        text->addWidget(name);
        text->addWidget(detail);
        row->addLayout(text, 1);
        layout->addWidget(line);
    }
    // Takes up the spare height below the rows, so a short list stays at the top instead of
    // spreading over the sidebar.
    layout->addStretch();
    // Children added to a body already on screen stay hidden until shown.
    for (QWidget *child : body()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->show();
}
