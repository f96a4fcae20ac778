#include "DemoSchool.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/sync/SetAsideRows.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

// What a pull left aside: a student the cloud holds with a control
// character in the name, the bill and the mark that wait for it, and a
// paper whose pass marks are above its full marks. The Cloud Sync page then
// lists them.
void seedSetAside(SqlConnection &c)
{
    SetAsideRows::Store store(c);
    const QString stamp = u"2026-12-01T08:00:00.000"_s;
    const QVariantMap student{{u"id"_s, u"cloud-st-1"_s}, {u"school_id"_s, RecordConventions::kSchoolKey},
                              {u"first_name"_s, u"सरिता\u0007"_s}, {u"last_name"_s, u"थापा"_s}, {u"reg_no"_s, u"10077"_s},
                              {u"grade"_s, u"4"_s}, {u"updated_at"_s, stamp}};
    store.keep(u"students"_s, u"cloud-st-1"_s, u"first_name: holds a control character"_s, student, std::nullopt);
    const SetAsideRows::Parent parent{u"students"_s, {u"id"_s}, {u"cloud-st-1"_s}};
    const QString waits = store.waitsText(parent);
    store.keep(u"fee_invoices"_s, u"cloud-inv-1"_s, waits,
               {{u"id"_s, u"cloud-inv-1"_s}, {u"student_id"_s, u"cloud-st-1"_s}, {u"fee_name"_s, u"Tuition"_s},
                {u"billing_month"_s, u"2083-08"_s}, {u"updated_at"_s, stamp}},
               parent);
    store.keep(u"marks_entry"_s, u"cloud-mk-1"_s, waits,
               {{u"id"_s, u"cloud-mk-1"_s}, {u"student_id"_s, u"cloud-st-1"_s}, {u"grade_level"_s, u"4"_s},
                {u"marks_obtained"_s, 62}, {u"updated_at"_s, stamp}},
               parent);
    store.keep(u"exam_schedules"_s, u"cloud-es-1"_s, u"Paper: pass marks must be between 0 and the full marks (50.0)."_s,
               {{u"id"_s, u"cloud-es-1"_s}, {u"grade_level"_s, u"4"_s}, {u"full_marks"_s, 50}, {u"pass_marks"_s, 60},
                {u"updated_at"_s, stamp}},
               std::nullopt);
}

} // namespace DemoSchool
