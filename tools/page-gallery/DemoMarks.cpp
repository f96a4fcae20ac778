#include "DemoSchool.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

namespace DemoSchool {

// Marks of the demo exam for the students of classes 1 to 3 (every subject
// the seed links to those classes), one of them absent.
void seedMarks(SqlConnection &c)
{
    const auto id = [](const char *kind, int n) {
        return QStringLiteral("demo-%1-%2").arg(QString::fromLatin1(kind)).arg(n, 3, 10, QLatin1Char('0'));
    };
    SqlStatement mark = c.prepare(QStringLiteral(
        "INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
        "marks_obtained, is_absent, updated_at) SELECT ?, ?, s.id, ?, ?, s.grade, s.section, s.batch, ?, ?, "
        "'2026-12-01T08:00:00.000' FROM students s WHERE s.id = ? AND s.grade IN ('1', '2', '3')"));
    for (int n = 0; n < 40; ++n) {
        for (int s = 0; s < 5; ++s) {
            const bool absent = n == 12;
            mark.bindAll({id("mark", n * 10 + s), RecordConventions::kSchoolKey, id("subject", s), id("exam", 1),
                          absent ? QVariant(QStringLiteral("")) : QVariant(s == 4 ? 18.0 + (n * 7 + s) % 30 : 28.0 + (n * 13 + s * 7) % 70),
                          absent ? 1 : 0, id("student", n)});
            mark.exec();
            mark.reset();
        }
    }
}

} // namespace DemoSchool
