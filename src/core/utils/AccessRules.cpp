/*
 * Turns a stored permission value into a map and answers yes-or-no questions from that map and the
 * user's role. decodePermissions yields the map, addSectionKeys can widen it in place, and canSee
 * and hasPermission then look up one key. Neither lookup consults the section table, so a section
 * opens through its entries only if addSectionKeys ran on the map first. The sync and restore
 * rules read the role alone. No state is kept apart from the constant table.
 */
#include "core/utils/AccessRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "core/utils/AppError.h"

namespace AccessRules {

namespace {

// QJsonDocument takes only objects and arrays at the top, so one JSON value
// (a string, a number) is read as the single element of an array.
QJsonValue decodeValue(const QString &text)
{
    QJsonParseError error{};
    // The text 5 is parsed as [5], one element, while 1,2 parses cleanly as [1,2] and is stopped
    // only by the size check below.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("FormatException: ") + error.errorString());
    const QJsonArray wrapper = doc.array();
    if (wrapper.size() != 1)
        throw AppError(QStringLiteral("FormatException: more than one JSON value"));
    return wrapper.first();
}

} // namespace

bool isGranted(const QVariant &value)
{
    // The type is checked first because toBool() alone would also turn the number 1 or the text
    // "true" into a grant.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QVariantMap decodePermissions(const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (raw.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return raw.toMap();
    case QMetaType::QJsonObject:
        return raw.toJsonObject().toVariantMap();
    default:
        break;
    }
    // A value with no text form comes out empty here and so grants nothing.
    const QString text = raw.toString();
    if (text.isEmpty())
        return {};
    QJsonValue value = decodeValue(text);
    // One extra level: some rows hold the map's JSON text encoded again as a string.
    if (value.isString())
        value = decodeValue(value.toString());
    // JSON types survive the conversion: {"due_report":1} gives a number, which isGranted refuses.
    return value.isObject() ? value.toObject().toVariantMap() : QVariantMap();
}

const QList<SectionRule> &sectionRules()
{
    // An entry may stand under two sections: mark_sheets opens both academics and reports. No
    // entry is itself a section key, so one pass in any order is enough.
    static const QList<SectionRule> rules = {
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

void addSectionKeys(QVariantMap &permissions)
{
    for (const SectionRule &rule : sectionRules()) {
        if (isGranted(permissions.value(rule.section)))
            continue;
        for (const QString &entry : rule.entries) {
            if (isGranted(permissions.value(entry))) {
                // Replaces a stored false as well: finance=false with due_report=true ends with
                // finance=true. One granted entry settles the section.
                permissions.insert(rule.section, true);
                break;
            }
        }
    }
}

bool canSee(const QString &role, const QVariantMap &permissions, const QString &key)
{
    // Compared without changing case, so "Principal" falls through to the key test.
    if (role == QLatin1String("principal") || role == QLatin1String("developer"))
        return true;
    return isGranted(permissions.value(key));
}

QString pageRole(const std::optional<QVariantMap> &user)
{
    const QString role = user ? user->value(QStringLiteral("role")).toString().toLower() : QString();
    return role.isEmpty() ? QStringLiteral("staff") : role;
}

bool hasPermission(const QString &pageRole, const QVariantMap &permissions, const QString &key)
{
    // Expects the lower-cased role from pageRole(); a raw "Developer" would not match.
    if (pageRole == QLatin1String("developer") || pageRole == QLatin1String("principal"))
        return true;
    return isGranted(permissions.value(key));
}

bool maySync(const std::optional<QVariantMap> &user)
{
    // A missing user or role leaves an empty text, which matches none of the three roles.
    const QString role = user ? user->value(QStringLiteral("role")).toString().toLower() : QString();
    return role == QLatin1String("admin") || role == QLatin1String("developer") || role == QLatin1String("principal");
}

bool mayRestore(const std::optional<QVariantMap> &user)
{
    return pageRole(user) == QLatin1String("developer");
}

} // namespace AccessRules
