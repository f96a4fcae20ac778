/*
 * Turns the cloud's refusal of a push into a message naming the record, the field and the
 * correction. explain() reads the table and the rule out of the answer, then runs the local row
 * rules over the rows sent to that table to find the one at fault. recordName() and mended()
 * supply the wording. Nothing is stored or changed, and the result is none when no row can be
 * singled out.
 */
#include "core/sync/PushRefusal.h"

#include <QRegularExpression>

#include "core/database/RowRules.h"
#include "core/sync/SyncTables.h"

using namespace Qt::StringLiterals;

namespace PushRefusal {
namespace {

QString text(const QVariantMap &row, const QString &column)
{
    // Line breaks and runs of spaces become one space and the value stops at 60 characters, so a
    // long field cannot swamp the message.
    return row.value(column).toString().simplified().left(60);
}

QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(u' ');
}

// "first_name: longer than 200 characters" as "First Name is longer than
// 200 characters", under the form's name of the field ("dob_bs" as "Date of
// Birth"); a rule that names no column ("Paper: ...") as it is.
QString mended(const QString &table, const QString &why)
{
    const qsizetype colon = why.indexOf(u": "_s);
    if (colon < 0)
        return why;
    const QString column = why.left(colon);
    // Only lower-case letters and underscores count as a column, so a "Paper: ..." rule fails here
    // and keeps its wording.
    static const QRegularExpression name(u"^[a-z_]+$"_s);
    if (!name.match(column).hasMatch())
        return why;
    QString rest = why.mid(colon + 2);
    // "longer than …", "holds a control character" read on after "is"/"": keep the wording.
    if (rest.startsWith(u"longer"_s))
        rest.prepend(u"is "_s);
    return RowRules::fieldName(table, column) + u' ' + rest;
}

} // namespace

QString recordName(const QString &table, const QVariantMap &row)
{
    QString name;
    if (table == u"students"_s || table == u"staff"_s) {
        name = joined({text(row, u"first_name"_s), text(row, u"last_name"_s)});
        const QString number = text(row, table == u"students"_s ? u"reg_no"_s : u"staff_no"_s);
        if (!number.isEmpty())
            name += u" (No. %1)"_s.arg(number);
    } else if (table == u"parents"_s) {
        name = joined({text(row, u"father_name"_s), text(row, u"mother_name"_s), text(row, u"guardian_name"_s)});
        if (!text(row, u"phone"_s).isEmpty())
            name += u" (%1)"_s.arg(text(row, u"phone"_s));
    } else {
        // The first filled column in this order gives the name; later ones are skipped.
        for (const QString &column : {u"name"_s, u"stop_name"_s, u"vehicle_name"_s, u"grade_name"_s, u"category"_s, u"paid_to"_s,
                                      u"received_from"_s, u"fee_name"_s})
            if (name.isEmpty())
                name = text(row, column);
        // Each filled date is added, cut to ten characters to drop a time of day.
        for (const QString &column : {u"payment_date"_s, u"expense_date"_s, u"income_date"_s, u"billing_month"_s})
            if (!text(row, column).isEmpty())
                name = joined({name, u"of "_s + text(row, column).left(10)});
    }
    const QString id = text(row, SyncTables::keyColumn(table));
    return name.isEmpty() ? u"record "_s + id : name + u" ["_s + id + u']';
}

std::optional<Refused> explain(const QList<SentTable> &sent, const QString &cloudAnswer)
{
    static const QRegularExpression refusal(uR"re(row of "([^"]+)" refused: ([^\n]*))re"_s);
    const QRegularExpressionMatch match = refusal.match(cloudAnswer);
    if (!match.hasMatch())
        return std::nullopt;
    const QString rule = match.captured(2).trimmed();
    // "first_name: longer than 200 characters" gives "first_name:", so a row whose local problem
    // is worded differently but concerns the same column still matches.
    const QString column = rule.section(u':', 0, 0) + u':';
    for (const SentTable &t : sent) {
        if (SyncTables::cloudTable(t.table) != match.captured(1))
            continue;
        // A lone row must be the one refused, even when the local rules find nothing wrong with
        // it. With several rows, only a match below picks one.
        const QVariantMap *offender = t.rows.size() == 1 ? &t.rows.first() : nullptr;
        for (const QVariantMap &row : t.rows) {
            // The cloud checks marks against its own papers: the row's own values find it.
            const std::optional<QString> why = RowRules::problem(t.table, row, RowRules::Lookups{});
            if (why && (*why == rule || why->startsWith(column))) {
                offender = &row;
                break;
            }
        }
        if (offender)
            return Refused{t.table, offender->value(SyncTables::keyColumn(t.table)).toString(),
                           u"%1: %2 cannot be sent: %3. Correct it in its form, then sync again."_s.arg(
                               SyncTables::displayName(t.table), recordName(t.table, *offender), mended(t.table, rule))};
    }
    return std::nullopt;
}

} // namespace PushRefusal
