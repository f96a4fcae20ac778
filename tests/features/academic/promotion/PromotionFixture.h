/*
 * Sets up a school on a fixed date for the promotion tests and reads back what a round did to its
 * students. A test fills the database through the setup helpers, builds a controller on the same
 * database, loads a class into it, and then inspects either the controller's rows or the stored
 * students. The date comes from a static clock override, so it holds for the whole test process
 * until the fixture is destroyed.
 */
#pragma once

#include <QSignalSpy>
#include <QTest>

#include "core/utils/Clock.h"
#include "features/academic/controllers/PromotionController.h"
#include "features/academic/marks/MarksFixture.h"

// A school on BS 2081 with configured grades and sections, the marks
// helpers of the marks records, and students with a status of their own.
struct PromotionFixture : MarksFixture {
    PromotionFixture()
    {
        // 1 August 2024 is in Shrawan 2081.
        Clock::setOverride([] {
            // The time point is built from microseconds, hence the factor of 1000 on the
            // milliseconds since the epoch.
            return Clock::TimePoint(std::chrono::microseconds(
                QDateTime(QDate(2024, 8, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch() * 1000));
        });
    }
    ~PromotionFixture() { Clock::setOverride({}); }

    void configure(const QString &gradesJson, const QString &sectionsJson = QStringLiteral("[\"A\", \"B\"]"))
    {
        db.exec(QStringLiteral("UPDATE schools SET available_grades = ?, available_sections = ? WHERE id = ?"),
                {gradesJson, sectionsJson, RecordConventions::kSchoolKey});
    }
    void setStatus(const QString &student, const QString &status)
    {
        db.exec(QStringLiteral("UPDATE students SET status = ? WHERE id = ?"), {status, student});
    }
    void addRule(const QString &grade, double minimum, int mainFails, int optionalFails)
    {
        // The row id is derived from the grade, so a rule for grade 5 is stored as "rule-5".
        db.exec(QStringLiteral("INSERT INTO result_promotion_settings (id, school_id, target_grade, "
                               "min_overall_percentage, max_main_fails_allowed, max_optional_fails_allowed) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("rule-") + grade, RecordConventions::kSchoolKey, grade, minimum, mainFails,
                 optionalFails});
    }
    // "id:grade:batch:status" of the given students, by id.
    QStringList placement(const QStringList &ids)
    {
        QStringList out;
        for (const QString &id : ids) {
            // value(0) yields an empty map when no student has the id, so a deleted student "d"
            // shows up as "d:::" in a failed comparison.
            const QVariantMap r = db.query(QStringLiteral("SELECT grade, batch, status FROM students WHERE id = ?"),
                                           {id}).value(0);
            out << id + u':' + r.value(QStringLiteral("grade")).toString() + u':'
                    + r.value(QStringLiteral("batch")).toString() + u':' + r.value(QStringLiteral("status")).toString();
        }
        return out;
    }

    // Loads the choices, then the class, and waits for both.
    static void load(PromotionController &c, PromotionController::Mode mode, const QString &grade,
                     const QString &exam = {})
    {
        c.loadInitialData();
        // The choices arrive asynchronously, and an empty grade list means they are not there yet.
        QTRY_VERIFY(!c.isLoading() && !c.sourceGrades().isEmpty());
        // Mode, grade and exam have to be set before the fetch, which takes no arguments of its
        // own.
        c.setMode(mode);
        c.setSourceGrade(grade);
        c.setExamId(exam);
        c.fetchStudentsWithResults();
        QTRY_VERIFY(!c.isLoading());
    }
    // Null when no row has the id. The result points at a row and is not a copy, so a test can
    // keep it and see later changes to that row.
    static const PromotionRow *row(const PromotionController &c, const QString &id)
    {
        for (const PromotionRow &r : c.rows()) {
            if (r.id == id)
                return &r;
        }
        return nullptr;
    }
};
