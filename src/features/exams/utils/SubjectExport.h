#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QVariantMap>

// The rows of the library and class-assignment exports. Safe on any thread.
namespace SubjectExport {

QStringList libraryHeaders();
// Code or "-", name or "Unnamed", credit hours or "4.0".
QList<QStringList> libraryRows(const QList<QVariantMap> &subjects);

QStringList classHeaders();
// Per class: the class, its count, "name (code), ..." or "No subjects".
QList<QStringList> classRows(const QStringList &classes,
                             const std::function<QList<QVariantMap>(const QString &)> &rowsOfClass);

// Credit hours as a decimal with its fraction digit (4 → "4.0").
QString creditText(const QVariant &value);

} // namespace SubjectExport
