#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The sidebar's sections and entries, and which of them a user sees for a
// search text. Pure data and rules, so the menu is tested without widgets.
// Any thread.
namespace SidebarMenu {

struct Entry {
    QString label;
    QString key;    // permission key
    QString pageId; // what choosing the entry navigates to
    // Marked active when the current page id equals (or, with activeContains,
    // contains) activeText.
    QString activeText;
    bool activeContains = false;
};

struct Section {
    QString title;
    QString icon; // icon name, mapped to a glyph by the screen
    QList<Entry> entries;
};

const QList<Section> &sections();

bool isActive(const Entry &entry, const QString &currentPageId);

// The label in lower case contains the search in lower case; empty matches all.
bool matches(const QString &label, const QString &search);

struct VisibleSection {
    const Section *section = nullptr;
    QList<Entry> entries;
};

struct Visible {
    bool dashboard = false;
    QList<VisibleSection> sections;
    bool settings = false;
};

// What the menu shows for a user and a search text, in menu order.
Visible visibleMenu(const QString &role, const QVariantMap &permissions, const QString &search);

} // namespace SidebarMenu
