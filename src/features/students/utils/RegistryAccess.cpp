#include "features/students/utils/RegistryAccess.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// A JSON text decodes to a map, or to a text holding JSON once more.
QVariant decode(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError)
        return doc.toVariant();
    // A JSON string at top level ("\"{...}\"") is not a document to Qt.
    const QJsonDocument wrapped = QJsonDocument::fromJson(u"["_s.append(text).append(u']').toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(error.errorString().toStdString());
    return wrapped.toVariant().toList().value(0);
}

} // namespace

RegistryAccess RegistryAccess::fromUserRow(const std::optional<QVariantMap> &row)
{
    RegistryAccess access;
    access.m_loaded = true;
    const QString role = row ? row->value(u"role"_s).toString().toLower() : QString();
    access.m_role = role.isEmpty() ? u"staff"_s : role;
    if (!row)
        return access;
    const QVariant value = row->value(u"permissions"_s);
    if (value.isNull() || (value.typeId() != QMetaType::QVariantMap && value.toString().isEmpty()))
        return access;
    try {
        QVariant decoded = value;
        if (decoded.typeId() == QMetaType::QString) {
            decoded = decode(decoded.toString());
            if (decoded.typeId() == QMetaType::QString)
                decoded = decode(decoded.toString());
        }
        if (decoded.typeId() == QMetaType::QVariantMap)
            access.m_permissions = decoded.toMap();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"❌ StudentList Permission Error: "_s + QString::fromUtf8(e.what());
        access.m_permissions.clear();
    }
    return access;
}

bool RegistryAccess::has(const QString &key) const
{
    if (m_role == u"developer"_s || m_role == u"principal"_s)
        return true;
    const QVariant value = m_permissions.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}
