#pragma once

#include <QList>
#include <QString>

#include "features/settings/models/UserModel.h"

// The keys the permission editor writes, grouped as the editor shows them,
// and the rules of who may change whose map. Pure; any thread.
namespace PermissionCatalogue {

struct Entry {
    QString label;
    QString key;
};

struct Section {
    QString title;
    char16_t icon; // a glyph of the icon font
    QString mainKey;
    QList<Entry> entries;
};

// Nine sections; "mark_sheets" stands in two of them and is one key.
const QList<Section> &sections();

// Both roles compared lower-cased: a principal manages everyone, an admin
// everyone but principals and admins, anyone else (a developer too) nobody.
bool canManage(const QString &viewerRole, const QString &targetRole);

// Principals first (in their stored order), then the rest by username,
// case-sensitive (upper-case letters first).
void sortForAccessList(QList<UserModel> &users);

// The search of the access tab: username or e-mail contains the text, any case.
bool matchesSearch(const UserModel &user, const QString &search);

} // namespace PermissionCatalogue
