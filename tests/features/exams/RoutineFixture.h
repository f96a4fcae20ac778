#pragma once

#include <QSignalSpy>
#include <QTest>

#include "ExamFixture.h"
#include "features/exams/controllers/ExamScheduleController.h"

// An exam of five days (2024-05-01 to 2024-05-05) over the exam fixture's
// library, and a designer loaded on it. Auto fill keeps its candidates in
// link order: the random source never swaps.
struct RoutineFixture : ExamFixture {
    QString examId = QStringLiteral("exam1");

    void addRangeExam(const QString &id, const QString &start, const QString &end)
    {
        db.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, "
                               "status, updated_at) VALUES (?, ?, 'term', 'SESSION-2081', ?, ?, ?, 1, ?)"),
                {id, RecordConventions::kSchoolKey, QStringLiteral("Exam ") + id, start, end, stamp()});
    }

    void seedRoutine()
    {
        seed();
        addRangeExam(examId, QStringLiteral("2024-05-01T00:00:00.000"), QStringLiteral("2024-05-05T00:00:00.000"));
    }

    // Waits for the designer's next change.
    static void settle(ExamScheduleController &c, const std::function<void()> &start)
    {
        QSignalSpy spy(&c, &ExamScheduleController::changed);
        start();
        // Loads emit once on start and once when the answer is in.
        QTRY_VERIFY(spy.count() >= 2);
    }

    std::unique_ptr<ExamScheduleController> designer(const QString &exam = {})
    {
        auto c = std::make_unique<ExamScheduleController>(db.helper());
        c->setRandomSource([](int bound) { return bound - 1; });
        {
            QSignalSpy spy(c.get(), &ExamScheduleController::changed);
            c->loadInitialData();
            [&] { QTRY_COMPARE(spy.count(), 1); }();
        }
        settle(*c, [&] { c->loadRoutineForExam(exam.isEmpty() ? examId : exam); });
        return c;
    }

    // Saves and waits; returns the outcome's message.
    static std::pair<bool, QString> save(ExamScheduleController &c)
    {
        QSignalSpy spy(&c, &ExamScheduleController::saveFinished);
        c.saveRoutine();
        [&] { QTRY_COMPARE(spy.count(), 1); }();
        return {spy.at(0).at(0).toBool(), spy.at(0).at(1).toString()};
    }
};
