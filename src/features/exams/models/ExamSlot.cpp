/*
 * Turns a schedule row, a map of loosely typed values, into a typed slot and makes changed copies
 * of one. fromMap reads its text and number fields under one rule: an absent or null value takes a
 * default, while a present value of another type throws through wrongKind. The two flags are read
 * more leniently and fall back to false. copyWith works on a copy, so the slot it is called on
 * stays as it was.
 */
#include "features/exams/models/ExamSlot.h"

#include <QMetaType>

#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace {

bool missing(const QVariantMap &row, const QString &key)
{
    const auto it = row.constFind(key);
    return it == row.cend() || !it->isValid() || it->isNull();
}

[[noreturn]] void wrongKind(const QString &key, const QVariant &value)
{
    throw AppError(u"The schedule row's %1 is a %2, not the expected kind."_s.arg(key, QString::fromLatin1(value.typeName())));
}

bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }

// A bool is not in this list, so a session_index of true is refused rather than read as 1.
bool isWhole(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &v) { return isWhole(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

std::optional<QString> optionalText(const QVariantMap &row, const QString &key)
{
    if (missing(row, key))
        return std::nullopt;
    const QVariant v = row.value(key);
    if (!isText(v))
        wrongKind(key, v);
    return v.toString();
}

double real(const QVariantMap &row, const QString &key, double fallback)
{
    if (missing(row, key))
        return fallback;
    const QVariant v = row.value(key);
    if (!isNumber(v))
        wrongKind(key, v);
    return v.toDouble();
}

} // namespace

ExamSlot ExamSlot::fromMap(const QVariantMap &row)
{
    ExamSlot slot;
    if (!missing(row, u"id"_s)) {
        const QVariant v = row.value(u"id"_s);
        // A numeric id becomes text, so 12 and "12" give the same slot id.
        if (isNumber(v))
            slot.id = v.toString();
        else if (isText(v))
            slot.id = v.toString();
        else
            wrongKind(u"id"_s, v);
    }
    slot.schoolId = optionalText(row, u"school_id"_s);
    slot.subjectId = optionalText(row, u"subject_id"_s);
    // With subject_id "7" and no name the slot shows "ID: 7"; with neither it shows "Unnamed". An
    // empty text is still a name and stays empty.
    if (const auto name = optionalText(row, u"subject_name"_s))
        slot.subjectName = *name;
    else
        slot.subjectName = slot.subjectId ? u"ID: "_s + *slot.subjectId : u"Unnamed"_s;
    slot.gradeLevel = optionalText(row, u"grade_level"_s).value_or(QString());
    slot.examDate = optionalText(row, u"exam_date"_s);
    slot.startTime = optionalText(row, u"start_time"_s);
    if (!missing(row, u"session_index"_s)) {
        const QVariant v = row.value(u"session_index"_s);
        if (!isWhole(v))
            wrongKind(u"session_index"_s, v);
        slot.sessionIndex = v.toInt();
    }
    // An absent key yields an invalid variant, which isWhole refuses, so no missing() check is
    // needed. A flag is set by a whole 1 alone: 2, true or the text "1" read as false without an
    // error.
    const QVariant holiday = row.value(u"is_no_exam"_s);
    slot.isHoliday = isWhole(holiday) && holiday.toLongLong() == 1;
    slot.fullMarks = real(row, u"full_marks"_s, 100.0);
    slot.passMarks = real(row, u"pass_marks"_s, 35.0);
    const QVariant manual = row.value(u"is_manual"_s);
    slot.isManual = isWhole(manual) && manual.toLongLong() == 1;
    return slot;
}

ExamSlot ExamSlot::copyWith(const Changes &changes) const
{
    ExamSlot copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.gradeLevel)
        copy.gradeLevel = *changes.gradeLevel;
    // The outer optional says whether to change the date, the inner one is the new value. A set
    // outer with an empty inner clears the date; an empty outer keeps it. The id and start time
    // work the same way.
    if (changes.examDate)
        copy.examDate = *changes.examDate;
    if (changes.startTime)
        copy.startTime = *changes.startTime;
    if (changes.sessionIndex)
        copy.sessionIndex = *changes.sessionIndex;
    if (changes.fullMarks)
        copy.fullMarks = *changes.fullMarks;
    if (changes.passMarks)
        copy.passMarks = *changes.passMarks;
    if (changes.isManual)
        copy.isManual = *changes.isManual;
    return copy;
}
