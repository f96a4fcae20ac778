#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

// One paper or holiday of a class on a day, as the routine designer holds a
// schedule row in memory. Immutable; safe on any thread.
struct ExamSlot {
    std::optional<QString> id;
    std::optional<QString> schoolId;
    std::optional<QString> subjectId;
    QString subjectName;
    QString gradeLevel;
    std::optional<QString> examDate;
    bool isManual = false;
    std::optional<QString> startTime;
    int sessionIndex = 0;
    bool isHoliday = false;
    double fullMarks = 100.0;
    double passMarks = 35.0;

    // A schedule row as getRoutineSlots returns it. A value of the wrong kind
    // (a name that is not text, an index that is not a whole number) throws
    // AppError: the row is not one this program wrote.
    static ExamSlot fromMap(const QVariantMap &row);

    struct Changes {
        std::optional<std::optional<QString>> id;
        std::optional<QString> gradeLevel;
        std::optional<std::optional<QString>> examDate;
        std::optional<std::optional<QString>> startTime;
        std::optional<int> sessionIndex;
        std::optional<double> fullMarks;
        std::optional<double> passMarks;
        std::optional<bool> isManual;
    };
    // The school, subject, name and holiday flag always stay.
    ExamSlot copyWith(const Changes &changes) const;
};
