#include "features/dashboard/utils/PermissionUtils.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "core/utils/AppError.h"

namespace PermissionUtils {

namespace {

// QJsonDocument takes only objects and arrays at the top, so one JSON value
// (a string, a number) is read as the single element of an array.
QJsonValue decodeValue(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("FormatException: ") + error.errorString());
    const QJsonArray wrapper = doc.array();
    if (wrapper.size() != 1)
        throw AppError(QStringLiteral("FormatException: more than one JSON value"));
    return wrapper.first();
}

} // namespace

const QList<ParentRule> &parentRules()
{
    static const QList<ParentRule> rules = {
        {QStringLiteral("registry"), {QStringLiteral("reg_admission"), QStringLiteral("reg_parents"), QStringLiteral("reg_staff")}},
        {QStringLiteral("exams"),
         {QStringLiteral("exam_setup"), QStringLiteral("exam_routine"), QStringLiteral("subject_list"), QStringLiteral("admit_cards")}},
        {QStringLiteral("attendance"), {QStringLiteral("student_attendance"), QStringLiteral("staff_attendance")}},
        {QStringLiteral("academics"),
         {QStringLiteral("aca_exams"), QStringLiteral("tabulation_sheet"), QStringLiteral("mark_sheets"),
          QStringLiteral("grade_settings")}},
        {QStringLiteral("finance"),
         {QStringLiteral("fin_fees"), QStringLiteral("fee_billing"), QStringLiteral("fee_setup"), QStringLiteral("expenditure"),
          QStringLiteral("staff_ledger"), QStringLiteral("scholarship_management"), QStringLiteral("fin_audit"),
          QStringLiteral("receipt_center"), QStringLiteral("due_report")}},
        {QStringLiteral("transport"), {QStringLiteral("trans_fleet"), QStringLiteral("trans_stops")}},
        {QStringLiteral("reports"), {QStringLiteral("mark_sheets"), QStringLiteral("gen_tc"), QStringLiteral("gen_character")}},
        {QStringLiteral("sync"), {QStringLiteral("sync_status"), QStringLiteral("data_backup")}},
    };
    return rules;
}

bool isGranted(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void ensureParent(QVariantMap &map, const QString &parent, const QStringList &children)
{
    if (isGranted(map.value(parent)))
        return;
    for (const QString &child : children) {
        if (isGranted(map.value(child))) {
            map.insert(parent, true);
            return;
        }
    }
}

QVariantMap parsePermissions(const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    const bool isMap = raw.typeId() == QMetaType::QVariantMap || raw.typeId() == QMetaType::QVariantHash
        || raw.typeId() == QMetaType::QJsonObject;
    if (!isMap && raw.toString().isEmpty())
        return {};

    QVariantMap result;
    try {
        if (isMap) {
            result = raw.typeId() == QMetaType::QJsonObject ? raw.toJsonObject().toVariantMap() : raw.toMap();
        } else {
            QJsonValue value = decodeValue(raw.toString());
            // One extra level: some rows hold the map's JSON text encoded again as a string.
            if (value.isString())
                value = decodeValue(value.toString());
            if (value.isObject())
                result = value.toObject().toVariantMap();
        }
        for (const ParentRule &rule : parentRules())
            ensureParent(result, rule.parent, rule.children);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("❌ Permission decode error: ") + QString::fromUtf8(e.what());
    }
    return result;
}

bool canSee(const QString &role, const QVariantMap &permissions, const QString &key)
{
    if (role == QLatin1String("principal") || role == QLatin1String("developer"))
        return true;
    return isGranted(permissions.value(key));
}

} // namespace PermissionUtils
