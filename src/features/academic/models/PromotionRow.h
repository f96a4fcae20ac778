#pragma once

#include <optional>

#include <QList>
#include <QString>

// A student of the class being promoted, as read, with the exam's verdict
// when one was asked for. Plain values; any thread.
struct PromotionCandidate {
    QString id;
    QString name;
    QString roll;
    QString status;
    QString grade;
    QString section;
    QString batch;
    // Exam mode: "Pass" or "Fail" (stored or computed), or none when the
    // tabulation does not list the student.
    std::optional<QString> examResult;
    double totalObtained = 0;
    double totalFull = 0;
    int failedCount = 0;
};

// One line of the promotion table: the student and the proposed move.
struct PromotionRow {
    QString id;
    QString studentName;
    QString rollNo;
    QString status;
    QString currentGrade;
    QString currentSection;
    QString currentBatch;
    double totalObtained = 0;
    double totalFull = 0;
    int failedCount = 0;
    QString result; // "Pass", "Fail", "No Data", "Pass Out" or "-"
    QString targetGrade;
    QString targetSection;
    QString targetBatch;
    QString targetStatus; // "active" or "passed_out"

    bool archived() const { return status == QLatin1String("passed_out"); }
    bool graduating() const { return result == QLatin1String("Pass Out"); }
};

// What the write needs of one selected row.
struct PromotionEntry {
    QString id;
    QString currentStatus;
    QString targetGrade;
    QString targetSection;
    QString targetBatch;
    QString targetStatus;
};
