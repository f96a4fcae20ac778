/*
 * Builds the family form and its sidebar of recent families, and writes the form to the database.
 * One optional family decides the mode: when present its values fill the fields and saving updates
 * it, otherwise saving registers a new one. Reads and writes are queued through DatabaseHelper,
 * and their continuations return to the widgets through onUi and whileAlive. The sidebar keeps its
 * own copy of the recent families and redraws from it whenever the list or its expanded state
 * changes.
 */
#include "features/parents/screens/ParentRegistrationScreen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/WhileAlive.h"
#include "features/parents/data/ParentRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kHistoryIcon = static_cast<IconFont::Icon>(0xf1da);
constexpr auto kCollapseIcon = static_cast<IconFont::Icon>(0xf101);
const QColor kOrange(0xEF, 0x6C, 0x00);

// Creates one text field already holding its start value. The placeholder doubles as the label
// handed to the length limiter, so changing the wording here changes both.
QLineEdit *field(const QString &objectName, const QString &placeholder, const QString &value)
{
    auto *edit = new QLineEdit(value);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    TextLimits::limitLine(edit, placeholder);
    return edit;
}

}

// The widget parent is named parent_ because parent is the family being edited. That argument is
// moved into m_parent, so the body must read m_parent and not the emptied parameter.
ParentRegistrationScreen::ParentRegistrationScreen(std::optional<ParentModel> parent, std::function<void()> onSaved,
                                                   QWidget *parent_)
    : QWidget(parent_), m_parent(std::move(parent)), m_onSaved(std::move(onSaved))
{
    setObjectName(u"parentRegistrationScreen"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    // Registration starts from a default model, which lets the same field setup serve both modes
    // without a check at each field.
    const ParentModel start = m_parent.value_or(ParentModel{});

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(16);

    // Header
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(isEditing() ? IconFont::pixmap(IconFont::Icon::Pencil, 30, kOrange)
                                : IconFont::pixmap(IconFont::Icon::Users, 30, QColor(0x2D, 0x6A, 0x4F)));
    header->addWidget(icon);
    header->addLayout(StudentScreenStyle::pageHeading(isEditing() ? u"Update Family Record"_s : u"Parent Registration"_s,
                                                      u"Manage guardian and contact details"_s));
    header->addStretch();
    column->addLayout(header);

    // Guardian names
    QWidget *namesBody = nullptr;
    // card() hands the inner widget back through the pointer argument, so this call must come
    // before the layout that is built on namesBody.
    column->addWidget(StudentScreenStyle::card(u"Guardian Names"_s, &namesBody));
    auto *names = new QVBoxLayout(namesBody);
    names->setContentsMargins(0, 0, 0, 0);
    m_father = field(u"fatherField"_s, u"Father's Full Name"_s, start.fatherName);
    m_mother = field(u"motherField"_s, u"Mother's Full Name"_s, start.motherName);
    m_guardian = field(u"guardianField"_s, u"Other Guardian Name"_s, start.guardianName);
    names->addWidget(StudentScreenStyle::labelled(u"Father's Full Name"_s, m_father));
    names->addWidget(StudentScreenStyle::labelled(u"Mother's Full Name"_s, m_mother));
    names->addWidget(StudentScreenStyle::labelled(u"Other Guardian Name"_s, m_guardian));

    // Contact
    QWidget *contactBody = nullptr;
    column->addWidget(StudentScreenStyle::card(u"Contact Information"_s, &contactBody));
    auto *contact = new QVBoxLayout(contactBody);
    contact->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    m_phone = field(u"phoneField"_s, u"Primary Phone *"_s, start.phone);
    // Kept as a member because save() shows or hides it on each press, according to whether the
    // phone field is empty.
    m_phoneError = StudentScreenStyle::requiredError(u"phoneError"_s);
    m_email = field(u"emailField"_s, u"Email Address"_s, start.email);
    row->addWidget(StudentScreenStyle::labelled(u"Primary Phone *"_s, m_phone, m_phoneError));
    row->addWidget(StudentScreenStyle::labelled(u"Email Address"_s, m_email));
    contact->addLayout(row);
    m_address = new QPlainTextEdit(start.address);
    m_address->setObjectName(u"addressField"_s);
    TextLimits::limitLines(m_address, u"Address"_s, InputRules::kMaxShortText);
    m_address->setPlaceholderText(u"Permanent Address"_s);
    m_address->setFixedHeight(64);
    contact->addWidget(StudentScreenStyle::labelled(u"Permanent Address"_s, m_address));

    m_save = new QPushButton(isEditing() ? u"UPDATE FAMILY RECORD"_s : u"REGISTER FAMILY"_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setProperty("primary", true);
    m_save->setMinimumHeight(46);
    // Edit mode replaces the button's colours with orange. The disabled shade is given as well
    // because save() disables the button while the write is running.
    if (isEditing())
        m_save->setStyleSheet(u"QPushButton { background: #EF6C00; } QPushButton:disabled { background: #f3b27a; }"_s);
    connect(m_save, &QPushButton::clicked, this, &ParentRegistrationScreen::save);
    column->addWidget(m_save);
    column->addStretch();

    m_messages = new MessageBar;
    column->addWidget(m_messages);

    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    m_sidebar = new ParentRegSidebar;
    outer->addWidget(m_sidebar);

    // Started once the sidebar exists, since the continuation dereferences m_sidebar.
    loadRecent();
}

// Fetches all families and passes at most ten to the sidebar, taken from the end of the
// repository's order. A failure is only logged, so the sidebar keeps what it already shows and the
// form stays usable.
void ParentRegistrationScreen::loadRecent()
{
    onUi(DatabaseHelper::instance()
        .run([](SqlConnection &c) { return ParentRepository(c).getAllParents(); }))
        .then(whileAlive(this, [this](QList<ParentModel> all) {
            // Reversing first puts the last returned family on top: with 12 families in order 1 to
            // 12, the panel gets 12 down to 3. With fewer than ten, mid() simply returns them all.
            std::reverse(all.begin(), all.end());
            m_sidebar->setRecentParents(all.mid(0, 10));
        }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << u"Recent families could not be read: "_s + QString::fromUtf8(e.what());
        }));
}

// Checks the phone, collects the fields into a record, then queues the write. The outcome is
// reported later by one of the two continuations, so returning from here does not mean the family
// is stored.
void ParentRegistrationScreen::save()
{
    const bool phoneMissing = m_phone->text().isEmpty();
    m_phoneError->setVisible(phoneMissing);
    if (phoneMissing)
        return;

    ParentModel record;
    // An edited family keeps its id and school so that the update addresses the stored row; a new
    // one gets a fresh id before it reaches the database.
    record.id = isEditing() ? m_parent->id : RecordConventions::newUuid();
    record.schoolId = isEditing() ? m_parent->schoolId : RecordConventions::kSchoolKey;
    record.fatherName = m_father->text().trimmed();
    record.motherName = m_mother->text().trimmed();
    record.guardianName = m_guardian->text().trimmed();
    record.phone = m_phone->text().trimmed();
    record.email = m_email->text().trimmed();
    record.address = m_address->toPlainText().trimmed();
    record.updatedAt = RecordConventions::nowTimestamp();
    // Taken as a local so that the database job can capture it by value and need not touch the
    // screen.
    const bool editing = isEditing();

    // One press, one family: a second press while saving would make a second id.
    m_save->setEnabled(false);
    // The job owns copies of the record and the mode, so it does not read widgets from the
    // database side. An exception thrown inside it skips the success step and ends up in onFailed.
    onUi(DatabaseHelper::instance()
        .run([record, editing](SqlConnection &c) {
            ParentRepository repo(c);
            if (!editing) {
                repo.registerParent(record);
                return;
            }
            // Zero updated rows means the family has gone since the form was opened. Throwing
            // turns that into the failure path; otherwise it would be reported as a successful
            // update.
            if (repo.updateParent(record) == 0)
                throw AppError(u"This family record no longer exists."_s);
        }))
        .then(whileAlive(this, [this, editing] {
            // Both outcomes must enable the button again, or the form could not be saved a second
            // time.
            m_save->setEnabled(true);
            m_messages->showSuccess(editing ? u"Family Record Updated"_s : u"Family Registered Successfully"_s);
            // The callback is optional and comes last, after the screen has finished with its own
            // members.
            if (m_onSaved)
                m_onSaved();
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            const QString text = QString::fromUtf8(e.what());
            qWarning().noquote() << u"Error: "_s + text;
            m_save->setEnabled(true);
            m_messages->showError(u"Failed to save: "_s + text);
        }));
}

// The first rebuild() draws the expanded panel with its empty message, which stands until
// setRecentParents() is called.
ParentRegSidebar::ParentRegSidebar(QWidget *parent) : RecentSidebar(u"parentRegSidebar"_s, parent)
{
    connect(toggleButton(), &QToolButton::clicked, this, &ParentRegSidebar::toggle);
    rebuild();
}

void ParentRegSidebar::setRecentParents(const QList<ParentModel> &parents)
{
    m_recent = parents;
    rebuild();
}

// The flag is flipped before the other two calls because both work from the new state: slide()
// receives it and rebuild() picks the icon and content by it.
void ParentRegSidebar::toggle()
{
    m_expanded = !m_expanded;
    slide(m_expanded);
    rebuild();
}

// Redraws the whole panel from m_expanded and m_recent. When resetBody() returns null there is no
// body to fill, so only the toggle icon changes; the families stay in m_recent for the next
// rebuild.
void ParentRegSidebar::rebuild()
{
    const QColor grey(0x6b, 0x77, 0x85);
    toggleButton()->setIcon(IconFont::icon(m_expanded ? kCollapseIcon : kHistoryIcon, 18, grey));
    QVBoxLayout *layout = resetBody(m_expanded, u"RECENT FAMILIES"_s, 8);
    if (!layout)
        return;
    if (m_recent.isEmpty()) {
        auto *empty = new QLabel(u"No parents yet"_s);
        empty->setObjectName(u"recentEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setProperty("muted", true);
        layout->addWidget(empty, 1);
        return;
    }
    for (const ParentModel &p : m_recent) {
        // Takes the first name that is not null, in the order father, mother, guardian. With a
        // null father and a mother "Ana", the tile reads "Ana"; with all three null it reads
        // "Unknown".
        const QString title = !p.fatherName.isNull() ? p.fatherName
            : !p.motherName.isNull()                 ? p.motherName
            : !p.guardianName.isNull()               ? p.guardianName
                                                     : u"Unknown"_s;
        auto *tile = new QWidget;
        tile->setObjectName(u"recentTile"_s);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel;
        icon->setPixmap(IconFont::pixmap(IconFont::Icon::Users, 16, QColor(0x2D, 0x6A, 0x4F)));
        row->addWidget(icon);
        auto *text = new QVBoxLayout;
        auto *name = new QLabel;
        name->setStyleSheet(u"font-weight: 600;"_s);
        // Cuts the title to 200 pixels with an ellipsis at the end, so a long name cannot widen
        // the tile.
        name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, 200));
        auto *phone = new QLabel(p.phone);
        phone->setProperty("muted", true);
        text->addWidget(name);
        text->addWidget(phone);
        row->addLayout(text, 1);
        layout->addWidget(tile);
    }
    // Takes up the spare height so that a few tiles stay at the top instead of spreading out.
    layout->addStretch();
}
