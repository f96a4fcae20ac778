#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"

// Full and pass marks as typed: the line key that ties a class and subject to
// its texts, the fallback reading the repositories use, and the check a save
// runs before anything is written. Safe on any thread.
namespace MarksInput {

// Texts typed per line, keyed by lineKey(), in the editor's order.
using Texts = QList<std::pair<QString, QString>>;

// grade_level + "-" + subject_id.
QString lineKey(const QVariant &gradeLevel, const QVariant &subjectId);
QString lineKey(const QVariantMap &row);

// The typed number under key, or the fallback when the key is missing or its
// text is not a number.
double valueOr(const QMap<QString, QString> &texts, const QString &key, double fallback);

// A weightage as typed; 1.0 when nothing is typed, none when the text is
// not a number.
std::optional<double> weightage(const QString &text);

// The refusal of a weightage that is not a number.
QString weightageRefusal();

struct Line {
    QString key;
    QString label; // "Class 5, Mathematics", for the message
};

// The first line whose marks cannot be saved, as the message to show: empty
// or not a number, or against MarksRule::limitsProblem's rule.
std::optional<QString> firstProblem(const QList<Line> &lines, const QMap<QString, QString> &full,
                                    const QMap<QString, QString> &pass);

} // namespace MarksInput
