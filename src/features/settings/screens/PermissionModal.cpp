/*
 * Shows one user's permissions section by section and applies each switch to the user access
 * controller at once, without waiting for Save. The controller's changed signal runs redraw(),
 * which reads the user again and rebuilds the switches, so they show the controller's state and
 * hold none of their own. The constructor records the permissions and sync flag before the user
 * can edit; Discard hands them back through restore(), while Save just closes the dialog.
 */
#include "features/settings/screens/PermissionModal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "features/settings/controllers/SettingsController.h"
#include "features/settings/screens/ToggleSwitch.h"
#include "features/settings/utils/PermissionCatalogue.h"

namespace {

// The Save button's style sheet spells the same colour as #3F51B5, so change the two together.
const QColor kIndigo(0x3F, 0x51, 0xB5);

// A permission row: a tap anywhere on it flips the key.
class PermissionRow : public QWidget {
public:
    // The granted state is fixed for the life of the row: dot, text colour and switch are set once
    // here, and a change shows up when redraw() builds a new row.
    PermissionRow(const QString &label, bool granted, std::function<void(bool)> set, QWidget *parent = nullptr)
        : QWidget(parent), m_set(std::move(set)), m_granted(granted)
    {
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 10, 8, 10);
        auto *dot = new QLabel;
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(QStringLiteral("border-radius: 3px; background: %1;")
                               .arg(granted ? kIndigo.name() : QStringLiteral("#E0E0E0")));
        layout->addWidget(dot);
        auto *text = new QLabel(label);
        text->setStyleSheet(granted ? QStringLiteral("color: #1A1A1A; font-weight: 500;") : QStringLiteral("color: #9E9E9E;"));
        layout->addWidget(text, 1);
        m_switch = new ToggleSwitch(kIndigo);
        m_switch->setChecked(granted);
        layout->addWidget(m_switch);
        // The button has already toggled when clicked is emitted, so its new state can be passed
        // on as it is. Since the switch started at the granted state, this is the same value that
        // a tap on the row sends.
        QObject::connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_set(on); });
    }
    ToggleSwitch *toggle() const { return m_switch; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Asks for the opposite of the state the row was built with, so a granted key sends false.
        // m_granted stays as it was, because the row is replaced after a change.
        if (event->button() == Qt::LeftButton)
            m_set(!m_granted);
    }

private:
    std::function<void(bool)> m_set;
    bool m_granted;
    ToggleSwitch *m_switch = nullptr;
};

QPushButton *bulkButton(const QString &text, char16_t icon, const QColor &color, const QString &name)
{
    auto *button = new QPushButton(IconFont::icon(static_cast<IconFont::Icon>(icon), 14, color), text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; text-align: left; padding: 6px; }")
                              .arg(color.name()));
    return button;
}

} // namespace

PermissionModal::PermissionModal(const UserModel &target, SettingsController &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_target(target)
{
    setObjectName(QStringLiteral("permissionModal"));
    setWindowTitle(target.username);
    // Must run before the user can edit, since reject() relies on it to undo everything done in
    // the dialog. If the controller has no such user, both members keep their initial values.
    if (const auto row = m_settings.userAccess().user(target.id)) {
        m_openedPermissions = row->value(QStringLiteral("permissions"));
        m_openedSynced = row->value(QStringLiteral("is_synced"));
    }
    setFixedWidth(600);
    // Takes three quarters of the parent window's height but at least 420: a window of 800 gives
    // 600, while one of 500 would give 375 and is raised to 420. Without a parent the height is
    // not fixed.
    if (parent && parent->window())
        setFixedHeight(qMax(420, parent->window()->height() * 3 / 4));
    setStyleSheet(QStringLiteral("#permissionModal { background: white; }"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("modules"));
    left->setFixedWidth(200);
    left->setAttribute(Qt::WA_StyledBackground, true);
    left->setStyleSheet(QStringLiteral("#modules { background: #F4F6F8; }"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(10, 16, 10, 16);
    leftLayout->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("MODULES"));
    caption->setStyleSheet(QStringLiteral("color: #78909C; font-weight: bold; font-size: 11px; padding: 4px 8px;"));
    leftLayout->addWidget(caption);
    const auto &sections = PermissionCatalogue::sections();
    for (int i = 0; i < sections.size(); ++i) {
        auto *entry = new QPushButton(sections[i].title);
        entry->setObjectName(QStringLiteral("section_%1").arg(i));
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        // The position in the catalogue is the section's identity: it is captured here, stored in
        // m_section and passed to setSection(), so the buttons must keep the catalogue's order.
        connect(entry, &QPushButton::clicked, this, [this, i] { selectSection(i); });
        leftLayout->addWidget(entry);
        m_sectionButtons << entry;
    }
    leftLayout->addStretch(1);
    // Decided once, from the user as passed in, and not repeated by redraw(). An administrator
    // gets no bulk buttons because redraw() shows a notice in place of switches.
    if (!target.isAdmin()) {
        m_bulkButtons = new QWidget;
        auto *bulk = new QVBoxLayout(m_bulkButtons);
        bulk->setContentsMargins(0, 0, 0, 0);
        auto *enable = bulkButton(QStringLiteral("Enable All"), 0xf058, QColor(0x2E, 0x7D, 0x32), QStringLiteral("enableAll"));
        auto *revoke = bulkButton(QStringLiteral("Revoke All"), 0xf056, QColor(0xC6, 0x28, 0x28), QStringLiteral("revokeAll"));
        connect(enable, &QPushButton::clicked, this, [this] { m_settings.userAccess().setAll(m_target.id, true); });
        connect(revoke, &QPushButton::clicked, this, [this] { m_settings.userAccess().setAll(m_target.id, false); });
        bulk->addWidget(enable);
        bulk->addWidget(revoke);
        leftLayout->addWidget(m_bulkButtons);
    }
    layout->addWidget(left);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    m_sectionTitle = new QLabel;
    m_sectionTitle->setObjectName(QStringLiteral("sectionTitle"));
    m_sectionTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #1A237E;"));
    auto *hint = new QLabel(QStringLiteral("Toggle feature access"));
    hint->setStyleSheet(QStringLiteral("color: #78909C;"));
    titles->addWidget(m_sectionTitle);
    titles->addWidget(hint);
    heading->addLayout(titles, 1);
    // An empty holder that stays in place while redraw() replaces the switch inside it. The layout
    // installs itself on the widget and is reached later through layout().
    m_sectionSwitchBox = new QWidget;
    new QHBoxLayout(m_sectionSwitchBox);
    m_sectionSwitchBox->layout()->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(m_sectionSwitchBox, 0, Qt::AlignTop);
    right->addLayout(heading);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("permissionBody"));
    m_body->setStyleSheet(QStringLiteral("#permissionBody { background: white; }"));
    m_bodyLayout = new QVBoxLayout(m_body);
    scroll->setWidget(m_body);
    right->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *discard = new QPushButton(QStringLiteral("Discard"));
    discard->setObjectName(QStringLiteral("discardButton"));
    discard->setFlat(true);
    auto *save = new QPushButton(QStringLiteral("Save Changes"));
    save->setObjectName(QStringLiteral("saveChangesButton"));
    save->setDefault(true);
    save->setStyleSheet(QStringLiteral("QPushButton { background: #3F51B5; color: white; border-radius: 6px; padding: 8px 18px; "
                                       "font-weight: bold; }"));
    connect(discard, &QPushButton::clicked, this, &PermissionModal::reject);
    // Nothing is written here, as the controller already holds each change.
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(discard);
    buttons->addWidget(save);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    // Comes last because redraw() uses the title, the switch holder and the body layout.
    connect(&m_settings.userAccess(), &UserAccessController::changed, this, &PermissionModal::redraw);
    redraw();
}

// Overrides the dialog's own reject(), so Escape and closing the window undo the edits just as
// Discard does. The restore comes first, so that whoever listens for the dialog's end finds the
// old permissions back.
void PermissionModal::reject()
{
    m_settings.userAccess().restore(m_target.id, m_openedPermissions, m_openedSynced);
    QDialog::reject();
}

void PermissionModal::selectSection(int index)
{
    // redraw() uses the index with at(), which requires it to be in range, so a bad index is
    // ignored and the current section stays.
    if (index < 0 || index >= PermissionCatalogue::sections().size())
        return;
    m_section = index;
    redraw();
}

// Reads the controller's row on each call because the edits are made there; m_target would still
// show the permissions from the time of opening. It serves just as a fallback when the row is
// gone.
UserModel PermissionModal::current() const
{
    const auto row = m_settings.userAccess().user(m_target.id);
    return row ? UserModel::fromMap(*row) : m_target;
}

void PermissionModal::redraw()
{
    const UserModel user = current();
    const auto &section = PermissionCatalogue::sections().at(m_section);
    for (int i = 0; i < m_sectionButtons.size(); ++i) {
        const bool selected = i == m_section;
        const auto &s = PermissionCatalogue::sections().at(i);
        // The cast holds because the constructor puts nothing but QPushButton objects in this
        // list.
        auto *button = static_cast<QPushButton *>(m_sectionButtons[i]);
        const QColor color = selected ? kIndigo : QColor(0x45, 0x5A, 0x64);
        button->setIcon(IconFont::icon(static_cast<IconFont::Icon>(s.icon), 14, color));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; border: none; color: %1; %2 }")
                                  .arg(color.name(), selected ? QStringLiteral("font-weight: bold; background: white; border-radius: 6px;")
                                                              : QString()));
    }
    m_sectionTitle->setText(section.title);

    // The layouts hold widgets made for the previous state; drop them.
    auto clear = [](QLayout *layout) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            // Deletes later, not at once: redraw() can run from inside a click on one of these
            // very switches or rows, and the sender must survive until its handler returns. Until
            // the event loop gets there, the old widgets still exist under the same object names
            // as the new ones.
            if (QWidget *w = item->widget())
                w->deleteLater();
            // takeAt() hands the item to the caller, and deleting it does not delete its widget.
            // Stretches have an item but no widget, hence the test above.
            delete item;
        }
    };
    clear(m_sectionSwitchBox->layout());
    clear(m_bodyLayout);

    if (user.isAdmin()) {
        auto *notice = new QWidget;
        notice->setObjectName(QStringLiteral("principalNotice"));
        auto *n = new QVBoxLayout(notice);
        auto *icon = new QLabel;
        icon->setPixmap(IconFont::pixmap(IconFont::Icon::Shield, 64, QColor(0xFF, 0xCA, 0x28)));
        icon->setAlignment(Qt::AlignCenter);
        auto *title = new QLabel(QStringLiteral("Administrator Level Access"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        auto *line = new QLabel(QStringLiteral("All permissions are automatically granted to Principal."));
        line->setAlignment(Qt::AlignCenter);
        line->setStyleSheet(QStringLiteral("color: #78909C;"));
        n->addStretch(1);
        n->addWidget(icon);
        n->addWidget(title);
        n->addWidget(line);
        n->addStretch(1);
        m_bodyLayout->addWidget(notice, 1);
        // Leaves the switch holder empty, so an administrator has no section switch and no rows to
        // change.
        return;
    }

    auto *sectionSwitch = new ToggleSwitch(kIndigo);
    sectionSwitch->setObjectName(QStringLiteral("sectionSwitch"));
    sectionSwitch->setChecked(user.permissions.can(section.mainKey));
    // The switch shows the section's main key, but a click goes to setSection() for the whole
    // section. m_section is read at click time and still matches, since changing the section
    // rebuilds this switch.
    connect(sectionSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { m_settings.userAccess().setSection(m_target.id, m_section, on); });
    m_sectionSwitchBox->layout()->addWidget(sectionSwitch);

    auto *list = new QWidget;
    list->setMinimumWidth(320);
    list->setMaximumWidth(420);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < section.entries.size(); ++i) {
        const auto &entry = section.entries[i];
        // Draws lines between the rows only: three entries get two lines.
        if (i > 0) {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: #EEEEEE;"));
            rows->addWidget(line);
        }
        const QString key = entry.key;
        // The handler copies the key and so does not depend on the loop's variables. It changes
        // this one key and leaves the redraw to the changed signal.
        auto *row = new PermissionRow(entry.label, user.permissions.can(key), [this, key](bool on) {
            m_settings.userAccess().togglePermission(m_target.id, key, on);
        });
        row->setObjectName(QStringLiteral("row_") + key);
        row->toggle()->setObjectName(QStringLiteral("switch_") + key);
        rows->addWidget(row);
    }
    m_bodyLayout->addWidget(list, 0, Qt::AlignHCenter);
    m_bodyLayout->addStretch(1);
}
