// The class-"All" day of a 2,000-student school (or of the size given as
// the argument; 40 records merged) through the pages' read, with a month and
// with ten years of school days marked before it, and the payroll report's
// grouped present-day count for 100 staff over a BS year of records; beside
// each, the same SELECTs straight on the SQLite C API in the same run,
// keeping what they read. At each history the list page itself: the longest
// the UI thread goes without running its events while it opens, and while a
// class's day and the whole school's day are chosen and shown, and while the
// whole school's day is shown under "All" and scrolled to its last row.
// On a shared machine a whole run can find one of the two threads (the
// program's database worker, or the main thread running C) on a CPU another
// job holds, and its ratio swings either way by up to 2x; `taskset -c <cpu>`
// puts both sides on one CPU and steadies it.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/PageMeasures.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/SqlConnection.h"
#include "core/theme/AppTheme.h"
#include "core/utils/NepaliDateTime.h"
#include "features/attendance/controllers/AttendanceKind.h"
#include "features/attendance/controllers/AttendanceListController.h"
#include "features/attendance/screens/AttendanceListScreen.h"
#include "features/attendance/data/StaffAttendanceRepository.h"

namespace {

// The school's size; an argument sets another.
int g_students = 2'000;
constexpr int kStaff = 100;
constexpr int kRounds = 10;
// The list takes a few ms a round: more rounds steady its median on a busy machine.
constexpr int kListRounds = 31;
const QString kDay = QStringLiteral("2024-05-01");
// School days marked up to kDay: a month, and ten years of about 250 each.
constexpr int kHistories[] = {25, 2500};

QStringList yearOfDays()
{
    QStringList days;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= NepaliDateTime::daysInMonth(2081, m); ++d)
            days << NepaliDateTime(2081, m, d).format(QStringLiteral("yyyy-MM-dd"));
    return days;
}

void seed(SqlConnection &c, int days)
{
    SqlStatement parent = c.prepare(QStringLiteral("INSERT INTO parents (id, school_id, phone) VALUES (?, ?, ?)"));
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, roll_no, status, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'active', '2024-01-01T00:00:00.000')"));
    QHash<QString, QJsonObject> records;
    for (int i = 0; i < g_students; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        const QString family = QStringLiteral("p%1").arg(i / 2);
        if (i % 2 == 0) {
            parent.bindAll({family, RecordConventions::kSchoolKey, QStringLiteral("98%1").arg(41000000 + i)});
            parent.exec();
            parent.reset();
        }
        const QString grade = QString::number(1 + i % 10);
        const QString section = QString(QChar(u'A' + (i / 10) % 4));
        student.bindAll({id, family, RecordConventions::kSchoolKey, QStringLiteral("Student%1").arg(i),
                         QStringLiteral("Family%1").arg(i / 2), grade, section, QString::number(i / 40 + 1)});
        student.exec();
        student.reset();
        records[grade + u'|' + section].insert(id, i % 7 ? QStringLiteral("Present") : QStringLiteral("Absent"));
    }
    SqlStatement record = c.prepare(QStringLiteral(
        "INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    QList<std::pair<QStringList, QString>> classes;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        classes.append({it.key().split(u'|'), QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact))});
    // Each earlier day as the office marks it, class after class; five school days a week.
    QDate day = QDate::fromString(kDay, Qt::ISODate);
    QStringList dates;
    while (dates.size() < days) {
        if (day.dayOfWeek() != Qt::Saturday && day.dayOfWeek() != Qt::Sunday)
            dates.prepend(day.toString(Qt::ISODate));
        day = day.addDays(-1);
    }
    for (const QString &date : std::as_const(dates)) {
        for (const auto &[key, map] : std::as_const(classes)) {
            record.bindAll({RecordConventions::kSchoolKey + u'_' + key[0] + u'_' + key[1] + u'_' + date,
                            RecordConventions::kSchoolKey, key[0], key[1], date, map, date + QStringLiteral("T09:07:00.000")});
            record.exec();
            record.reset();
        }
    }
    SqlStatement staffDay = c.prepare(QStringLiteral(
        "INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, remarks, updated_at) "
        "VALUES (?, ?, 'All', 'All', ?, ?, '{}', '2081-01-01T10:00:00.000')"));
    const QStringList statuses{QStringLiteral("present"), QStringLiteral("absent"), QStringLiteral("leave"),
                               QStringLiteral("holiday")};
    int n = 0;
    for (const QString &day : yearOfDays()) {
        QJsonObject map;
        for (int s = 0; s < kStaff; ++s)
            map.insert(QStringLiteral("staff-%1").arg(s), statuses.at((s + n) % statuses.size()));
        staffDay.bindAll({RecordConventions::newUuid(), RecordConventions::kSchoolKey, day,
                          QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact))});
        staffDay.exec();
        staffDay.reset();
        ++n;
    }
}

// The student attendance page, worst of three rounds: opened (built, shown,
// until today's list is in), then the day of one class and of the whole
// school chosen, each until its rows are shown.
void pageStalls(DatabaseHelper &db, int days)
{
    const NepaliDateTime day = NepaliDateTime::fromGregorianDate(QDate::fromString(kDay, Qt::ISODate));
    struct Pick {
        const char *what;
        QString grade;
        QString section;
    };
    const Pick picks[] = {{"a class's day (Grade 5 A)", QStringLiteral("5"), QStringLiteral("A")},
                          {"the whole school's day", QStringLiteral("All"), QStringLiteral("All")}};
    std::vector<double> opened;
    std::vector<double> chosen[2];
    std::vector<double> all;
    std::vector<double> allCpu; // the own CPU time of each round's longest stall
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<AttendanceListScreen> page;
        const auto settled = [&page] {
            return !page->controller()->isFilterLoading() && !page->controller()->isLoading();
        };
        opened.push_back(longestUiStall([&] {
            if (!page) {
                page = std::make_unique<AttendanceListScreen>(db, AttendanceKind::students(),
                                                              AttendanceListScreen::MarkCallback{});
                page->resize(1280, 800);
                page->show();
            }
            return settled();
        }));
        for (int p = 0; p < 2; ++p) {
            chosen[p].push_back(longestUiStall([&, started = false]() mutable {
                if (!started) {
                    started = true;
                    AttendanceListController *list = page->controller();
                    list->setFirst(picks[p].grade);
                    list->setSecond(picks[p].section);
                    list->setDay(day);
                }
                return settled();
            }));
            if (page->controller()->people().isEmpty())
                std::fprintf(stderr, "attendance page: %s shows nobody\n", picks[p].what);
        }
        const auto people = int(page->controller()->people().size());
        double cpu = 0;
        all.push_back(allRowsStall(page->findChild<QTableView *>(QStringLiteral("attendanceTable")),
                                   page->findChild<QComboBox *>(QStringLiteral("rowsPerPage")),
                                   [people](int rows) { return rows == people; }, 1, &cpu));
        allCpu.push_back(cpu);
    }
    std::sort(opened.begin(), opened.end());
    printSolo(QStringLiteral("attendance page opened (%1 days), longest stall").arg(days), g_students,
              opened.back(), "<= 100 ms");
    for (int p = 0; p < 2; ++p) {
        std::sort(chosen[p].begin(), chosen[p].end());
        printSolo(QStringLiteral("  %1 chosen, longest stall").arg(QLatin1String(picks[p].what)), g_students,
                  chosen[p].back(), "<= 100 ms");
    }
    std::sort(all.begin(), all.end());
    std::sort(allCpu.begin(), allCpu.end());
    printSolo(QStringLiteral("  the whole school's day under \"All\", scrolled to its end, longest stall"), g_students,
              all.back(), "<= 100 ms");
    printSolo(QStringLiteral("    the most of its own CPU time in those stalls"), g_students, allCpu.back(), "<= 100 ms");
}

// The list on a school with `days` school days marked; the payroll's count too when asked.
void benchHistory(int days, bool payroll)
{
    QTemporaryDir dir;
    const QString path = freshBenchDatabase(dir, [days](SqlConnection &c) {
        SqlTransaction tx(c);
        seed(c, days);
        tx.commit();
    });
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();

    sqlite3 *raw = openRawDatabase(path);
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const QByteArray day = kDay.toUtf8();

    // 1. The class-"All" list of the day.
    const SideBySide list = alternate(kListRounds, [&] {
        AttendanceDay result = db.run([](SqlConnection &c) {
                                     return AttendanceKind::students().readDay(c, QStringLiteral("All"),
                                                                               QStringLiteral("All"), kDay);
                                 }).result();
        if (result.people.size() != g_students || result.statuses.size() != g_students)
            std::fprintf(stderr, "unexpected list: %lld students\n", static_cast<long long>(result.people.size()));
        // The pages hand a replaced day back to the worker; its freeing is
        // part of the round, as the C side's is.
        db.release(std::move(result)).waitForFinished();
    }, [&] {
        // A C program keeps what it shows: each student's cells as UTF-8
        // strings and the day's statuses merged by id, the last written winning.
        sqlite3_stmt *students = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT s.id, s.first_name, s.last_name, s.gender, s.grade, s.section, s.roll_no, p.phone "
                           "FROM students s LEFT JOIN parents p ON p.id = s.parent_id AND p.is_deleted = 0 "
                           "WHERE s.school_id = ? AND s.is_deleted = 0 AND s.status = 'active' ORDER BY s.rowid",
                           -1, &students, nullptr);
        sqlite3_bind_text(students, 1, school.constData(), int(school.size()), SQLITE_STATIC);
        const std::vector<RawStudent> people = readRawStudents(students);
        sqlite3_finalize(students);
        // The merge's three statements: the map check, the last stamp, the entries.
        const char *records = "FROM student_attendance a WHERE a.school_id = ?1 AND a.date = ?2 AND a.is_deleted = 0 "
                              "AND (?3 = 'All' OR a.grade = ?3)";
        const QByteArray check = QByteArray("SELECT a.id ") + records
            + " AND CASE WHEN a.attendance_data IS NULL THEN 0 WHEN json_valid(a.attendance_data) = 0 THEN 1 "
              "WHEN json_type(a.attendance_data) != 'object' THEN 1 "
              "WHEN EXISTS (SELECT 1 FROM json_each(a.attendance_data) WHERE type != 'text') THEN 1 ELSE 0 END = 1 "
              "LIMIT 1";
        const QByteArray last = QByteArray("SELECT a.updated_at ") + records + " ORDER BY a.rowid DESC LIMIT 1";
        const QByteArray entries =
            QByteArray("SELECT j.key, j.value ")
            + QByteArray(records).replace("FROM student_attendance a",
                                          "FROM student_attendance a, json_each(a.attendance_data) j")
            + " ORDER BY a.rowid, j.id";
        const auto prepared = [&](const QByteArray &sql) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, school.constData(), int(school.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, day.constData(), int(day.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, "All", 3, SQLITE_STATIC);
            return st;
        };
        sqlite3_stmt *st = prepared(check);
        if (sqlite3_step(st) == SQLITE_ROW)
            std::fprintf(stderr, "unreadable record\n");
        sqlite3_finalize(st);
        st = prepared(last);
        std::string stamp;
        if (sqlite3_step(st) == SQLITE_ROW)
            stamp = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        st = prepared(entries);
        std::unordered_map<std::string, std::string> statuses;
        while (sqlite3_step(st) == SQLITE_ROW)
            statuses.insert_or_assign(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                      reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        if (people.size() != size_t(g_students) || statuses.size() != size_t(g_students) || stamp.empty())
            std::fprintf(stderr, "unexpected C list: %zu students\n", people.size());
    });
    printRow(QStringLiteral("class-All list, 40 records merged, %1 days marked").arg(days), g_students, list, "2x");
    pageStalls(db, days);
    if (!payroll) {
        sqlite3_close(raw);
        return;
    }

    // 2. Present days of every staff member over the year, as the payroll
    // report reads them: one grouped query after the readability check.
    const QString first = QStringLiteral("2081-01-01");
    const QString last = QStringLiteral("2081-12-30");
    const QByteArray from = first.toUtf8();
    const QByteArray to = last.toUtf8();
    const SideBySide count = alternate(kRounds, [&] {
        const auto counts = db.run([first, last](SqlConnection &c) {
                                  return StaffAttendanceRepository(c).getPresentCountsInRange(first, last);
                              }).result();
        if (counts.size() != kStaff)
            std::fprintf(stderr, "present days of %lld staff\n", static_cast<long long>(counts.size()));
    }, [&] {
        sqlite3_stmt *check = nullptr;
        sqlite3_stmt *counts = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT date FROM staff_attendance WHERE school_id = ? AND date BETWEEN ? AND ? "
                           "AND is_deleted = 0 AND json_type(COALESCE(attendance_data, '{}')) != 'object' LIMIT 1",
                           -1, &check, nullptr);
        sqlite3_prepare_v2(raw,
                           "SELECT j.key, COUNT(DISTINCT a.date) FROM staff_attendance a, "
                           "json_each(COALESCE(a.attendance_data, '{}')) j WHERE a.school_id = ? AND a.date BETWEEN ? "
                           "AND ? AND a.is_deleted = 0 AND IFNULL(LOWER(j.value), '') != 'absent' GROUP BY j.key",
                           -1, &counts, nullptr);
        for (sqlite3_stmt *st : {check, counts}) {
            sqlite3_bind_text(st, 1, school.constData(), int(school.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, from.constData(), int(from.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, to.constData(), int(to.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(check) == SQLITE_ROW)
            std::fprintf(stderr, "unreadable record\n");
        std::unordered_map<std::string, int> byStaff;
        while (sqlite3_step(counts) == SQLITE_ROW)
            byStaff[reinterpret_cast<const char *>(sqlite3_column_text(counts, 0))] = sqlite3_column_int(counts, 1);
        sqlite3_finalize(check);
        sqlite3_finalize(counts);
        if (byStaff.size() != size_t(kStaff))
            std::fprintf(stderr, "present days of %zu staff\n", byStaff.size());
    });
    printRow(QStringLiteral("present days of 100 staff over a BS year (grouped)"), kStaff, count, "2x");
    sqlite3_close(raw);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own look: every widget the page makes is styled by it.
    AppTheme::apply(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false\n*.debug=false"));
    printHeader("the attendance list's read of a whole school's day (the students shown and the day's records merged, "
                "as the list and marking pages call it) after a month and after ten years of marked days, and the "
                "payroll report's present-day count of every member, beside the same SELECTs in C keeping the same values");
    if (argc > 1)
        g_students = std::max(40, QString::fromLocal8Bit(argv[1]).toInt());
    for (const int days : kHistories)
        benchHistory(days, days == kHistories[0]);
    return 0;
}
