#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QVariantMap>

// A push the cloud refused because a row breaks a rule of the stores (a
// value stored before the rule, say): which record, which field and what to
// mend, in a clerk's words, so that the record can be corrected in its form.
// Pure; any thread.
namespace PushRefusal {

struct SentTable {
    QString table; // the local name
    QList<QVariantMap> rows; // as sent
};

// The record the rules refuse: its local table, its key and what to mend.
struct Refused {
    QString table;
    QString key;
    QString text;
};

// None when the cloud's answer is no such refusal, or no row sent breaks the
// rule it names.
std::optional<Refused> explain(const QList<SentTable> &sent, const QString &cloudAnswer);

// A record as a clerk finds it: a person by name and number, a money row by
// its amount and day, anything else by its id.
QString recordName(const QString &table, const QVariantMap &row);

} // namespace PushRefusal
