/*
 * Lists the users of the shared UserAccessController in a table and opens a permission editor for
 * one of them. refresh() rebuilds the rows from that list, filtered by the search text and sorted;
 * it runs at construction, when the search text changes, on the controller's changed signal and
 * when an editor closes. While an editor is open, m_editorOpen holds back the refresh from the
 * changed signal. canManage() is asked twice, for the button of a row and again in openEditor(),
 * with the viewer role that was fixed at construction.
 */
#include "features/settings/screens/UserAccessTab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "features/settings/controllers/SettingsController.h"
#include "features/settings/screens/PermissionModal.h"
#include "features/settings/utils/PermissionCatalogue.h"

namespace {

// Comes back without a parent; setCellWidget() in refresh() gives it to the table, which deletes
// it with its row.
QWidget *userCell(const UserModel &user)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(12, 0, 8, 0);
    auto *avatar = new QLabel;
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    const bool principal = user.isAdmin();
    avatar->setPixmap(IconFont::pixmap(principal ? static_cast<IconFont::Icon>(0xf005) : IconFont::Icon::User, 14,
                                       principal ? QColor(0x3F, 0x51, 0xB5) : QColor(0x60, 0x7D, 0x8B)));
    // A radius of 16 on a square of 32 makes the background a full circle.
    avatar->setStyleSheet(QStringLiteral("border-radius: 16px; background: %1;")
                              .arg(principal ? QStringLiteral("#C5CAE9") : QStringLiteral("#ECEFF1")));
    layout->addWidget(avatar);
    auto *name = new QLabel(user.username);
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(name, 1);
    return cell;
}

QWidget *roleCell(const UserModel &user)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(8, 0, 8, 0);
    // Upper case is for display only; the permission checks get user.role as it is stored.
    auto *badge = new QLabel(user.role.toUpper());
    badge->setStyleSheet(user.isAdmin()
                             ? QStringLiteral("color: #3F51B5; background: rgba(63, 81, 181, 26); border-radius: 8px; "
                                              "padding: 3px 10px; font-size: 11px; font-weight: bold;")
                             : QStringLiteral("color: #616161; background: #F5F5F5; border-radius: 8px; padding: 3px 10px; "
                                              "font-size: 11px; font-weight: bold;"));
    // Keeps the badge as wide as its text; otherwise its coloured ground would stretch over the
    // column.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return cell;
}

} // namespace

// An empty viewer role is taken as "staff", so canManage() is not asked with an empty one. The
// controller is held by reference and must outlive the tab.
UserAccessTab::UserAccessTab(SettingsController &settings, const QString &viewerRole, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_viewerRole(viewerRole.isEmpty() ? QStringLiteral("staff") : viewerRole)
{
    setObjectName(QStringLiteral("accessTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("STAFF ACCESS"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #0F172A;"));
    auto *line = new QLabel(QStringLiteral("Manage granular permissions per staff member."));
    line->setStyleSheet(QStringLiteral("color: #64748B;"));
    layout->addWidget(title);
    layout->addWidget(line);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setFixedWidth(400);
    m_search->setPlaceholderText(QStringLiteral("Search staff..."));
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, QColor(0x94, 0xA3, 0xB8)), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { padding: 8px; border: 1px solid #E2E8F0; border-radius: 8px; background: white; }"));
    layout->addWidget(m_search);

    m_empty = new QLabel(QStringLiteral("No users found."));
    m_empty->setObjectName(QStringLiteral("noUsers"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: #64748B;"));
    // Has the same stretch as the table below. refresh() shows exactly one of the two, so the
    // message takes the table's place.
    layout->addWidget(m_empty, 1);

    m_table = new QTableWidget(0, 4);
    m_table->setObjectName(QStringLiteral("userTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("USER"), QStringLiteral("ROLE"), QStringLiteral("EMAIL"), QStringLiteral("ACCESS CONTROL")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(56);
    m_table->verticalHeader()->setMaximumSectionSize(65);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }"
                                          "QTableWidget::item { border-bottom: 1px solid #F1F5F9; }"));
    layout->addWidget(m_table, 1);

    connect(m_search, &QLineEdit::textChanged, this, &UserAccessTab::refresh);
    // While the editor is open its switches change the list; the table
    // catches up once when it closes.
    connect(&m_settings.userAccess(), &UserAccessController::changed, this, [this] {
        if (!m_editorOpen)
            refresh();
    });
    refresh();
}

// Works on copies: each map becomes a UserModel, so filtering and sorting leave the controller's
// list and its order untouched.
void UserAccessTab::refresh()
{
    QList<UserModel> shown;
    const QString search = m_search->text();
    for (const QVariantMap &row : m_settings.userAccess().users()) {
        UserModel user = UserModel::fromMap(row);
        if (PermissionCatalogue::matchesSearch(user, search))
            shown << user;
    }
    PermissionCatalogue::sortForAccessList(shown);
    m_empty->setVisible(shown.isEmpty());
    m_table->setVisible(!shown.isEmpty());
    // Going through zero rows drops the old items and cell widgets first. Setting the new count
    // directly would keep those of the rows that remain until each is replaced.
    m_table->setRowCount(0);
    m_table->setRowCount(int(shown.size()));
    for (int r = 0; r < shown.size(); ++r) {
        const UserModel &user = shown[r];
        m_table->setCellWidget(r, 0, userCell(user));
        m_table->setCellWidget(r, 1, roleCell(user));
        // "N/A" stands for an absent e-mail only; one stored as an empty string shows as an empty
        // cell.
        auto *email = new QTableWidgetItem(user.email.value_or(QStringLiteral("N/A")));
        email->setForeground(QColor(0x75, 0x75, 0x75));
        m_table->setItem(r, 2, email);
        // Decides the look of the button and what a click does. The button stays enabled in both
        // cases, so that a click on "VIEW ONLY" can say why nothing opens.
        const bool manage = PermissionCatalogue::canManage(m_viewerRole, user.role);
        auto *button = new QPushButton(
            manage ? IconFont::icon(static_cast<IconFont::Icon>(0xf09c), 13, Qt::white)
                   : IconFont::icon(IconFont::Icon::Eye, 13, QColor(0x75, 0x75, 0x75)),
            manage ? QStringLiteral("MANAGE ACCESS") : QStringLiteral("VIEW ONLY"));
        // The id makes the name unique per user: id "7" gives "manage_7" or "viewOnly_7".
        button->setObjectName((manage ? QStringLiteral("manage_") : QStringLiteral("viewOnly_")) + user.id);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(manage ? QStringLiteral("QPushButton { background: #3949AB; color: white; border-radius: 6px; "
                                                      "padding: 6px 12px; font-weight: bold; font-size: 11px; min-height: 18px; max-height: 18px; }")
                                     : QStringLiteral("QPushButton { background: #F5F5F5; color: #757575; border-radius: 6px; "
                                                      "padding: 6px 12px; font-weight: bold; font-size: 11px; min-height: 18px; max-height: 18px; }"));
        // Copied for the lambda: user refers into shown, which is gone once refresh() returns,
        // while the click comes later.
        const QString id = user.id;
        connect(button, &QPushButton::clicked, this, [this, manage, id] {
            if (manage)
                openEditor(id);
            else
                MessageBar::forWidget(this)->showError(QStringLiteral("Insufficient permissions to modify this user."));
        });
        // The table stretches a cell widget over its whole cell, so the button sits in a wrapper
        // that lets it keep its own size at the left.
        auto *cell = new QWidget;
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(8, 0, 8, 0);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        cellLayout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_table->setCellWidget(r, 3, cell);
    }
}

void UserAccessTab::openEditor(const QString &userId)
{
    // Looked up again by id and not taken from the drawn row, so the editor opens on the user's
    // current data. An id that is no longer in the list ends the call without a message.
    const auto row = m_settings.userAccess().user(userId);
    if (!row)
        return;
    const UserModel user = UserModel::fromMap(*row);
    // Asked again because this method is public and can be reached without the button, and the
    // role may have changed since the row was drawn.
    if (!PermissionCatalogue::canManage(m_viewerRole, user.role))
        return;
    auto *editor = new PermissionModal(user, m_settings, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the editor opens, so its first switch already finds the table held back. QDialog
    // emits finished on accept and on reject alike, so either way of closing clears the flag and
    // brings the table up to date once.
    m_editorOpen = true;
    connect(editor, &QDialog::finished, this, [this] {
        m_editorOpen = false;
        refresh();
    });
    // Returns at once with the editor still showing, so work that belongs after the edit goes into
    // the finished handler and not below this line.
    editor->open();
}
