/*
 * Turns page ids into page widgets. A fixed table gives each id a breadcrumb, a permission key and
 * a build function; resolve picks the row if the user may see it, and breadcrumb makes the trail
 * from the same row. The build functions read what they need from the host's state and give each
 * page callbacks that change this state, so one page passes a record or a filter to the next
 * through it. The callbacks hold the host by reference, so it has to outlive the pages. A change
 * that belongs together, such as a record and the page that edits it, is made in one changeState
 * call.
 */
#include "features/dashboard/screens/PageRouter.h"

#include <memory>

#include <QDebug>
#include <QPointer>

#include "features/secondary_dashboard/screens/SecondaryDashboard.h"
#include "features/attendance/controllers/AttendanceKind.h"
#include "features/attendance/screens/AttendanceListScreen.h"
#include "features/attendance/screens/AttendanceMarkScreen.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "features/students/data/StudentRepository.h"
#include "core/utils/AccessRules.h"
#include "features/academic/screens/GradeSettingsScreen.h"
#include "features/academic/screens/MarksEntryScreen.h"
#include "features/academic/screens/TabulationSheetScreen.h"
#include "features/dashboard/utils/PermissionUtils.h"
#include "features/exams/screens/AdmitCardGenerationScreen.h"
#include "features/exams/screens/ExamListScreen.h"
#include "features/exams/screens/ExamRegistrationScreen.h"
#include "features/exams/screens/ExamScheduleCreateScreen.h"
#include "features/exams/screens/SubjectListScreen.h"
#include "features/finance/screens/AddExpenseScreen.h"
#include "features/finance/screens/ExpenditureAssetsScreen.h"
#include "features/finance/screens/DueReportScreen.h"
#include "features/finance/screens/FeeBillingScreen.h"
#include "features/finance/screens/FeeCollectionScreen.h"
#include "features/finance/screens/PenaltyScreen.h"
#include "features/finance/screens/ScholarshipScreen.h"
#include "features/finance/screens/FeeSetupScreen.h"
#include "features/finance/screens/IncomeExpenditureScreen.h"
#include "features/finance/screens/ReceiptCenterScreen.h"
#include "features/finance/screens/StaffLedgerScreen.h"
#include "features/parents/screens/ParentListScreen.h"
#include "features/reports/screens/CertificateGenerationScreen.h"
#include "features/reports/screens/MarksheetGenerationScreen.h"
#include "features/parents/screens/ParentRegistrationScreen.h"
#include "features/students/screens/StudentListScreen.h"
#include "features/students/screens/StudentRegistrationScreen.h"
#include "features/settings/screens/SettingsScreen.h"
#include "features/staff/screens/StaffListScreen.h"
#include "features/staff/screens/StaffRegistrationScreen.h"
#include "features/sync/screens/BackupRestoreScreen.h"
#include "features/sync/screens/SyncManagementScreen.h"
#include "features/transport/screens/StopManagementScreen.h"
#include "features/transport/screens/VehicleListScreen.h"

namespace {
// A value of the users row, or the fallback when there is no user or no value.
QString userValue(const std::optional<QVariantMap> &user, const QString &column, const QString &fallback)
{
    // No user, no such column and a null value all lead to the fallback. An empty text that is not
    // null counts as a value and is returned as it is.
    const QVariant value = user ? user->value(column) : QVariant();
    return value.isValid() && !value.isNull() ? value.toString() : fallback;
}
} // namespace

QString ShellSession::role() const
{
    // Without a user or a role the session counts as "staff", and canSee then judges the
    // permissions by that role.
    return userValue(user, QStringLiteral("role"), QStringLiteral("staff"));
}

QString ShellSession::userName() const
{
    return userValue(user, QStringLiteral("username"), QStringLiteral("User"));
}

// The role is looked up afresh at each call, so the answer follows the session's user and
// permissions as they are now.
bool ShellSession::canSee(const QString &key) const
{
    return PermissionUtils::canSee(role(), permissions, key);
}

// Changes the page id and nothing else. Records kept for editing, filters and choices stay in the
// state, so a page opened this way still finds what was stored before.
void PageHost::goTo(const QString &pageId)
{
    // The change carries its own copy of the id and so does not depend on the caller's string.
    changeState([pageId](ShellState &s) { s.currentPageId = pageId; });
}

// Like goTo, but opening a list also ends any edit that was under way. With a student stored,
// navigate("student_list") clears it and the form opens next as a new registration;
// navigate("student_reg") keeps it and the form opens on that student.
void PageHost::navigate(const QString &pageId)
{
    changeState([pageId](ShellState &s) {
        s.currentPageId = pageId;
        // The test looks for "list" anywhere in the id, so "subject_list" clears the three records
        // too. A new page id that contains these letters gets the same effect.
        if (pageId.contains(QLatin1String("list"))) {
            s.studentToEdit.reset();
            s.parentToEdit.reset();
            s.staffToEdit.reset();
        }
    });
}

// Filter and page id are set in one change, so the list is built with the filter already there;
// buildStudentList reads it. The records kept for editing are left alone, unlike in navigate.
void PageHost::navigateToStudentWithFilter(const QString &rollNo, const QString &grade, const QString &section)
{
    changeState([=](ShellState &s) {
        s.studentFilter = ShellState::StudentFilter{rollNo, grade, section};
        s.currentPageId = QStringLiteral("student_list");
    });
}

namespace PageRouter {

namespace {

// Breadcrumb texts are decoded as UTF-8, while ids and keys go through Latin-1 and should stay
// plain ASCII.
QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QString::fromUtf8(t);
    return out;
}

// The values are given in the order of Route's members, and the empty braces stand for the
// breadcrumb tail, which only formRow fills. With no build function the row still exists, but
// resolve answers null for it.
Route row(const char *id, std::initializer_list<const char *> trail, const char *key,
          std::function<QWidget *(PageHost &)> build = {})
{
    return Route{QString::fromLatin1(id), texts(trail), QString::fromLatin1(key), {}, std::move(build)};
}

// A row whose last breadcrumb depends on the state, such as whether a form edits a record or makes
// a new one. The tail is a function because the table is built once, while the state changes from
// visit to visit.
Route formRow(const char *id, std::initializer_list<const char *> trail, const char *key,
              std::function<QString(const ShellState &)> tail, std::function<QWidget *(PageHost &)> build = {})
{
    Route r = row(id, trail, key, std::move(build));
    r.breadcrumbTail = std::move(tail);
    return r;
}

QWidget *buildStudentList(PageHost &host)
{
    // All three stay empty when there is no filter, which is different from a filter with empty
    // texts.
    std::optional<QString> search, grade, section;
    if (const auto &filter = host.state().studentFilter) {
        search = filter->rollNo;
        grade = filter->grade;
        section = filter->section;
    }
    return new StudentListScreen(
        DatabaseHelper::instance(),
        [&host] {
            // The stored student is cleared in the same change that opens the form. Otherwise the
            // form would open on the student edited last instead of blank.
            host.changeState([](ShellState &s) {
                s.studentToEdit.reset();
                s.currentPageId = QStringLiteral("student_reg");
            });
        },
        [&host](const StudentModel &student) {
            // The change keeps its own copy of the student, as the reference belongs to the list
            // that made the call.
            host.changeState([student](ShellState &s) {
                s.studentToEdit = student;
                s.currentPageId = QStringLiteral("student_reg");
            });
        },
        search, grade, section);
}

QWidget *buildStudentRegistration(PageHost &host)
{
    std::optional<StudentModel> student;
    // The pointer form of any_cast gives null, and does not throw, when nothing is stored or the
    // value has another type. The form then starts as a new registration.
    if (const auto *stored = std::any_cast<StudentModel>(&host.state().studentToEdit))
        student = *stored;
    // The student is copied out of the state, so later changes to the state do not reach into the
    // open form. Saving returns to the list through goTo.
    return new StudentRegistrationScreen(DatabaseHelper::instance(), student,
                                         [&host] { host.goTo(QStringLiteral("student_list")); });
}

// Builds the sync page with an action for student records: it reads the student by id and opens it
// in the registration form. The read takes time, so the callback has to know whether its page
// still exists.
QWidget *buildSyncManagement(PageHost &host)
{
    // The page lives inside the window: while it does, so does the host.
    auto page = std::make_shared<QPointer<QWidget>>();
    // The callback needs the page before the page exists. It therefore shares a holder that is
    // filled after the constructor returns. The holder has a QPointer, so it does not keep the
    // page alive and turns null when the page is destroyed.
    auto *screen = new SyncManagementScreen(QColor(0xFF2D6A4F), QColor(0xFF52B788), nullptr,
                                            {{QStringLiteral("students"), [&host, page](const QString &id) {
                                                  // Null before the holder is filled and after the
                                                  // page is gone; in both cases no read is started.
                                                  if (!*page)
                                                      return;
                                                  // The id is copied into the job because the read
                                                  // runs on the database worker, after this callback
                                                  // may have returned. The repository is made there,
                                                  // on the worker's own connection.
                                                  await(DatabaseHelper::instance().run([id](SqlConnection &c) {
                                                            return StudentRepository(c, RecordConventions::kSchoolKey).getStudentsByIds({id});
                                                        }),
                                                        [&host](const QList<StudentModel> &found) {
                                                            // The id may match no student here. The user then
                                                            // stays on the sync page and the state is not
                                                            // touched.
                                                            if (found.isEmpty())
                                                                return;
                                                            // The first match is copied into the change, so it
                                                            // does not depend on the result list. Storing it
                                                            // before the page id changes makes the form open in
                                                            // edit mode.
                                                            host.changeState([student = found.first()](ShellState &s) {
                                                                s.studentToEdit = student;
                                                                s.currentPageId = QStringLiteral("student_reg");
                                                            });
                                                        },
                                                        [](const std::exception_ptr &error) {
                                                            // An exception_ptr cannot be read directly; it has
                                                            // to be thrown again to get at its text. The failure
                                                            // goes to the log and leaves the page as it is.
                                                            try {
                                                                std::rethrow_exception(error);
                                                            } catch (const std::exception &e) {
                                                                qWarning().noquote() << QStringLiteral("The student could not be read: ")
                                                                                            + QString::fromUtf8(e.what());
                                                            }
                                                        },
                                                        page->data());
                                              }}});
    *page = screen;
    return screen;
}

// One callback serves both buttons of the list: with a staff record it opens the form for editing,
// without one it opens it blank.
QWidget *buildStaffList(PageHost &host)
{
    return new StaffListScreen([&host](std::optional<StaffModel> staff) {
        host.changeState([staff](ShellState &s) {
            // The record itself is stored, not the optional around it. buildStaffRegistration
            // looks for a StaffModel, so a stored optional would not be found, while the
            // breadcrumb would already say "Edit Staff".
            if (staff)
                s.staffToEdit = *staff;
            else
                s.staffToEdit.reset();
            s.currentPageId = QStringLiteral("staff_reg");
        });
    });
}

QWidget *buildStaffRegistration(PageHost &host)
{
    std::optional<StaffModel> staff;
    // As for students, nothing stored or a value of another type leaves this empty and the form
    // registers a new member of staff.
    if (const auto *stored = std::any_cast<StaffModel>(&host.state().staffToEdit))
        staff = *stored;
    return new StaffRegistrationScreen(staff, [&host] { host.goTo(QStringLiteral("staff_list")); });
}

// Two views share this page id, and examFormOpen chooses between them. Going from one to the other
// changes the flag but not the page id, so the host has to build the page again after such a
// change even though the id is the same.
QWidget *buildExamSetup(PageHost &host)
{
    // Closes the form and forgets its exam. The same function serves both of the form's callbacks,
    // so either way out leaves the same state behind.
    const auto backToList = [&host] {
        host.changeState([](ShellState &s) {
            s.examFormOpen = false;
            s.examToEdit.reset();
        });
    };
    // An empty examToEdit makes this a new exam. The exam is stored before or together with the
    // flag, so it is in place when the form is built.
    if (host.state().examFormOpen)
        return new ExamRegistrationScreen(DatabaseHelper::instance(), host.state().examToEdit, backToList, backToList);
    return new ExamListScreen(
        DatabaseHelper::instance(),
        [&host] {
            // The old exam is cleared as the flag is set; otherwise "new" would open the exam
            // edited last.
            host.changeState([](ShellState &s) {
                s.examToEdit.reset();
                s.examFormOpen = true;
            });
        },
        [&host](const QVariantMap &exam) {
            host.changeState([exam](ShellState &s) {
                s.examToEdit = exam;
                s.examFormOpen = true;
            });
        },
        [&host](const QString &examId) {
            // Unlike the other two callbacks this one leaves the page. The id is kept in
            // routineExamId, where the "exam_schedule_create" row picks it up.
            host.changeState([examId](ShellState &s) {
                s.routineExamId = examId;
                s.currentPageId = QStringLiteral("exam_schedule_create");
            });
        });
}

// The list's choice as the marking page reads it: "All" for what was not
// chosen, and today when no day was.
ShellState::Choice storedChoice(const std::optional<ShellState::Choice> &stored)
{
    // Starts from the defaults and overwrites only what was chosen. A stored "5" with an empty
    // second text and no date comes out as "5", "All" and today.
    ShellState::Choice choice{QStringLiteral("All"), QStringLiteral("All"), {}};
    if (stored) {
        if (!stored->first.isEmpty())
            choice.first = stored->first;
        if (!stored->second.isEmpty())
            choice.second = stored->second;
        choice.date = stored->date;
    }
    // The date is held in a std::any, so an empty one and one of another type both end in today.
    // The result is sure to hold a NepaliDateTime, which buildAttendanceMark relies on.
    if (!std::any_cast<NepaliDateTime>(&choice.date))
        choice.date = NepaliDateTime::now();
    return choice;
}

// One attendance kind's list and marking pages, the list's choice kept in
// the state's member for the marking page to open with.
struct AttendancePages {
    // A function rather than the object itself, so the kind is fetched when a page is built and
    // not while these constants are being initialised.
    const AttendanceKind &(*kind)();
    // A pointer to a member of ShellState, so the same code can keep the choice of students and of
    // staff apart. It is used as s.*pages.choice.
    std::optional<ShellState::Choice> ShellState::*choice;
    // Where the marking page returns to when it is done.
    const char *listPage;
    // Where the list goes once a choice is stored.
    const char *markPage;
};

// The page callbacks keep a reference to these constants, so they need to live as long as the
// program does. A temporary AttendancePages passed to the build functions would be gone by the
// first click.
const AttendancePages kStudentAttendance{&AttendanceKind::students, &ShellState::studentAttendance,
                                         "student_attendance", "mark_attendance"};
const AttendancePages kStaffAttendance{&AttendanceKind::staff, &ShellState::staffAttendance, "staff_attendance",
                                       "mark_staff_attendance"};

// The list for either kind. What first and second mean depends on the kind: grade and section for
// students, staff type and shift for staff.
QWidget *buildAttendanceList(PageHost &host, const AttendancePages &pages)
{
    return new AttendanceListScreen(
        DatabaseHelper::instance(), pages.kind(),
        [&host, &pages](const QString &first, const QString &second, const NepaliDateTime &day) {
            // The two texts and the day are copied, and only the lasting constants are held by
            // reference. Choice and page id change together, so the marking page never opens on an
            // older choice.
            host.changeState([&pages, first, second, day](ShellState &s) {
                s.*pages.choice = ShellState::Choice{first, second, day};
                s.currentPageId = QString::fromLatin1(pages.markPage);
            });
        });
}

// Reads the choice once, while the page is built, with defaults filled in. Opened without a visit
// to the list, it therefore marks "All" and "All" for today.
QWidget *buildAttendanceMark(PageHost &host, const AttendancePages &pages)
{
    const ShellState::Choice c = storedChoice(host.state().*pages.choice);
    // This form of any_cast throws on a wrong type. It cannot here, because storedChoice has
    // already put a NepaliDateTime in place.
    return new AttendanceMarkScreen(DatabaseHelper::instance(), pages.kind(), c.first, c.second,
                                    std::any_cast<NepaliDateTime>(c.date),
                                    [&host, &pages] { host.goTo(QString::fromLatin1(pages.listPage)); });
}

// This and the next three functions only bind the kind, because a route's build function takes the
// host and nothing else.
QWidget *buildStudentAttendance(PageHost &host)
{
    return buildAttendanceList(host, kStudentAttendance);
}

QWidget *buildMarkAttendance(PageHost &host)
{
    return buildAttendanceMark(host, kStudentAttendance);
}

QWidget *buildStaffAttendance(PageHost &host)
{
    return buildAttendanceList(host, kStaffAttendance);
}

QWidget *buildMarkStaffAttendance(PageHost &host)
{
    return buildAttendanceMark(host, kStaffAttendance);
}

// Rows whose build function is empty show the home page until their page
// exists. Each comment says what the router hands that page.
QList<Route> makeRoutes()
{
    // Ids have to be unique, since resolve stops at the first row that matches. List and form rows
    // of one subject carry the same key, so whoever may see the list may also open its form.
    return {
        // onRegister: clear studentToEdit, goTo("student_reg"); onEdit: store it, goTo("student_reg");
        // initial search/grade/section from studentFilter, cleared after the first frame.
        row("student_list", {"Registry", "Students"}, "reg_admission", buildStudentList),
        // the student to edit; onSaved: goTo("student_list").
        formRow("student_reg", {"Registry", "Students"}, "reg_admission",
                [](const ShellState &s) {
                    // Asks only whether something is stored, as the breadcrumb does not need the
                    // record. It agrees with the form as long as the stored value is a
                    // StudentModel.
                    return s.studentToEdit.has_value() ? QStringLiteral("Edit Student") : QStringLiteral("New Registration");
                },
                buildStudentRegistration),
        // onRegister, onEdit as for students; onNavigateToStudent: navigateToStudentWithFilter.
        row("parent_list", {"Registry", "Parents"}, "reg_parents",
            [](PageHost &host) -> QWidget * {
                // The three callbacks of the parent list: a new parent, an existing one, and a
                // jump to the student list filtered to one child.
                return new ParentListScreen(
                    [&host] { host.changeState([](ShellState &s) { s.parentToEdit.reset(); s.currentPageId = QStringLiteral("parent_reg"); }); },
                    [&host](const ParentModel &p) {
                        host.changeState([p](ShellState &s) { s.parentToEdit = p; s.currentPageId = QStringLiteral("parent_reg"); });
                    },
                    [&host](const QString &roll, const QString &grade, const QString &section) {
                        host.navigateToStudentWithFilter(roll, grade, section);
                    });
            }),
        formRow("parent_reg", {"Registry", "Parents"}, "reg_parents",
                [](const ShellState &s) {
                    return s.parentToEdit.has_value() ? QStringLiteral("Edit Parent") : QStringLiteral("New Registration");
                },
                [](PageHost &host) -> QWidget * {
                    // Looked up without throwing, then copied into an optional, so no stored
                    // parent gives a blank form.
                    const auto *p = std::any_cast<ParentModel>(&host.state().parentToEdit);
                    return new ParentRegistrationScreen(p ? std::optional<ParentModel>(*p) : std::nullopt,
                                                        [&host] { host.goTo(QStringLiteral("parent_list")); });
                }),
        // one callback with a staff record or none: store it as staffToEdit, goTo("staff_reg").
        row("staff_list", {"Registry", "Staff"}, "reg_staff", buildStaffList),
        formRow("staff_reg", {"Registry", "Staff"}, "reg_staff",
                [](const ShellState &s) {
                    return s.staffToEdit.has_value() ? QStringLiteral("Edit Staff") : QStringLiteral("Registration");
                },
                buildStaffRegistration),
        // mark callback (grade, section, date): store studentAttendance, goTo("mark_attendance").
        row("student_attendance", {"Attendance", "Students"}, "student_attendance", buildStudentAttendance),
        // grade and section ("All" when none), the stored date, done: goTo("student_attendance").
        row("mark_attendance", {"Attendance", "Students", "Mark Attendance"}, "student_attendance",
            buildMarkAttendance),
        row("staff_attendance", {"Attendance", "Staff"}, "staff_attendance", buildStaffAttendance),
        // staff type and shift ("All" when none), the stored date or today, done: goTo("staff_attendance").
        row("mark_staff_attendance", {"Attendance", "Staff", "Mark Attendance"}, "staff_attendance",
            buildMarkStaffAttendance),
        // examFormOpen ? exam form (saved/back clear the flag and examToEdit) : exam list (new/edit set the flag).
        // An exam row's "Routine": routineExamId, goTo("exam_schedule_create").
        row("exam_setup", {"Examination", "Setup"}, "exam_setup", buildExamSetup),
        row("generate_admit_cards", {"Examination", "Reports", "Admit Cards"}, "admit_cards",
            [](PageHost &) -> QWidget * { return new AdmitCardGenerationScreen(DatabaseHelper::instance()); }),
        // navigate(pageId, examId): set currentPageId and routineExamId; no exam id.
        row("exam_schedule", {"Examination", "Routine"}, "exam_routine",
            [](PageHost &host) -> QWidget * {
                // No exam id is passed, so the page opens without one. Leaving it also clears
                // routineExamId, so an exam chosen earlier in the exam list does not turn up on
                // the next page.
                return new ExamScheduleCreateScreen(DatabaseHelper::instance(), [&host](const QString &pageId) {
                    host.changeState([pageId](ShellState &s) {
                        s.currentPageId = pageId;
                        s.routineExamId.reset();
                    });
                });
            }),
        // navigate(pageId); routineExamId.
        row("exam_schedule_create", {"Examination", "Routine", "Architect"}, "exam_routine",
            [](PageHost &host) -> QWidget * {
                // The same screen as above, but opened on the exam from the list's "Routine"
                // button. It leaves through goTo, which keeps routineExamId, so coming back to
                // this page finds the same exam.
                return new ExamScheduleCreateScreen(DatabaseHelper::instance(),
                                                    [&host](const QString &pageId) { host.goTo(pageId); },
                                                    host.state().routineExamId);
            }),
        row("subject_list", {"Examination", "Subject Library"}, "subject_list",
            [](PageHost &) -> QWidget * { return new SubjectListScreen(DatabaseHelper::instance()); }),
        row("marks_entry", {"Academics", "Marks Entry"}, "aca_exams",
            [](PageHost &) -> QWidget * { return new MarksEntryScreen(DatabaseHelper::instance()); }),
        row("tabulation_sheet", {"Academics", "Tabulation Sheet"}, "tabulation_sheet",
            [](PageHost &) -> QWidget * { return new TabulationSheetScreen; }),
        row("grade_settings", {"Academics", "Grade Settings"}, "grade_settings",
            [](PageHost &) -> QWidget * { return new GradeSettingsScreen; }),
        row("fee_setup", {"Finance", "Fee Categories"}, "fee_setup",
            [](PageHost &) -> QWidget * { return new FeeSetupScreen; }),
        row("fee_collection", {"Finance", "Collect Fees"}, "fin_fees",
            [](PageHost &) -> QWidget * { return new FeeCollectionScreen; }),
        row("fee_billing", {"Finance", "Monthly Billing"}, "fee_billing",
            [](PageHost &) -> QWidget * { return new FeeBillingScreen; }),
        // Under the fee collection key: fines are part of fee collection.
        row("fee_penalty", {"Finance", "Add Penalty/Fine"}, "fin_fees",
            [](PageHost &) -> QWidget * { return new PenaltyScreen; }),
        row("scholarship_management", {"Finance", "Scholarships"}, "scholarship_management",
            [](PageHost &) -> QWidget * { return new ScholarshipScreen; }),
        // record-expense callback: goTo("add_expense").
        row("expenditure_mgmt", {"Finance", "Expenditure & Assets"}, "expenditure",
            [](PageHost &host) -> QWidget * {
                return new ExpenditureAssetsScreen([&host] { host.goTo(QStringLiteral("add_expense")); });
            }),
        // saved and back callbacks: goTo("expenditure_mgmt").
        row("add_expense", {"Finance", "Expenditure & Assets", "New Record"}, "expenditure",
            [](PageHost &host) -> QWidget * {
                // Two separate callbacks with the same target: the record list is shown again
                // whether the expense was saved or given up.
                return new AddExpenseScreen([&host] { host.goTo(QStringLiteral("expenditure_mgmt")); },
                                            [&host] { host.goTo(QStringLiteral("expenditure_mgmt")); });
            }),
        row("staff_ledger", {"Finance", "Staff Ledger"}, "staff_ledger",
            [](PageHost &) -> QWidget * { return new StaffLedgerScreen; }),
        // back arrow: the home page.
        row("receipt_center", {"Finance", "Receipt Centre"}, "receipt_center",
            [](PageHost &host) -> QWidget * {
                // The table has no row for "home", so resolve answers null for it and the trail is
                // just "Home".
                return new ReceiptCenterScreen(DatabaseHelper::instance(), [&host] { host.goTo(QStringLiteral("home")); });
            }),
        row("finance_report", {"Finance", "Income & Expenditure"}, "fin_audit",
            [](PageHost &) -> QWidget * { return new IncomeExpenditureScreen; }),
        row("due_report", {"Finance", "Due Report"}, "due_report",
            [](PageHost &) -> QWidget * { return new DueReportScreen; }),
        row("transport_fleet", {"Transport", "Vehicle Fleet"}, "trans_fleet",
            [](PageHost &) -> QWidget * { return new VehicleListScreen; }),
        row("transport_stops", {"Transport", "Stops & Routes"}, "trans_stops",
            [](PageHost &) -> QWidget * { return new StopManagementScreen; }),
        // "CANCEL": a new main window.
        row("school_settings", {"System", "School Settings"}, "settings",
            [](PageHost &host) -> QWidget * {
                // This goes to the host directly and not through the state: the page id stays as
                // it is and the host passes the request on.
                return new SettingsScreen(DatabaseHelper::instance(), [&host] { host.requestNewMainWindow(); });
            }),
        row("gen_marksheet", {"Documents", "Print Marksheets"}, "mark_sheets",
            [](PageHost &) -> QWidget * { return new MarksheetGenerationScreen(DatabaseHelper::instance()); }),
        // document kind "transfer_cert".
        row("gen_tc", {"Documents", "Transfer Certificate"}, "gen_tc",
            [](PageHost &) -> QWidget * {
                // One screen serves both certificates, told apart by this text. The two rows have
                // their own keys, so each document can be allowed separately.
                return new CertificateGenerationScreen(DatabaseHelper::instance(), QStringLiteral("transfer_cert"));
            }),
        // document kind "character_cert".
        row("gen_character", {"Documents", "Character Certificate"}, "gen_character",
            [](PageHost &) -> QWidget * {
                return new CertificateGenerationScreen(DatabaseHelper::instance(), QStringLiteral("character_cert"));
            }),
        // colours 0xFF2D6A4F and 0xFF52B788; a student to correct opens in its form.
        row("sync", {"System", "Cloud Sync"}, "sync_status", buildSyncManagement),
        // the restore card only for the roles that may replace the database.
        row("data_backup", {"System", "Backup & Restore"}, "data_backup",
            [](PageHost &host) -> QWidget * {
                // Worked out once from the session's user while the page is built, so the page
                // itself needs to know nothing about roles.
                return new BackupRestoreScreen(DatabaseHelper::instance(), AccessRules::mayRestore(host.session().user));
            }),
        row("secondary_home", {"System", "Extended Dashboard"}, "",
            [](PageHost &) -> QWidget * { return new SecondaryDashboard; }),
    };
}

} // namespace

// The table is built on the first call and then kept, unchanged, until the program ends. Pointers
// from resolve into this list therefore stay valid between calls.
const QList<Route> &routes()
{
    static const QList<Route> table = makeRoutes();
    return table;
}

// Gives the row for a page id, or null in three cases: no such id, no build function, or a key the
// user may not see. The caller cannot tell these apart. The table is a parameter, so the same
// rules work on another list of routes.
const Route *resolve(const QList<Route> &table, const QString &pageId, const ShellSession &session)
{
    for (const Route &route : table) {
        if (route.pageId != pageId)
            continue;
        if (!route.build)
            return nullptr;
        // A row with an empty key, such as "secondary_home", is open to everyone and skips this
        // test. It is applied at each resolve, so hiding a button elsewhere is not what keeps a
        // page closed.
        if (!route.permissionKey.isEmpty() && !session.canSee(route.permissionKey))
            return nullptr;
        // The address of an entry in the caller's table, valid as long as that table is. The loop
        // has to go by reference, or this would point to a local copy.
        return &route;
    }
    return nullptr;
}

// With a student stored, "student_reg" gives Home, Registry, Students, Edit Student; with none the
// last part is New Registration. Without a route only "Home" is left, which suits the null that
// resolve returns.
QStringList breadcrumb(const Route *route, const ShellState &state)
{
    QStringList trail{QStringLiteral("Home")};
    if (!route)
        return trail;
    trail << route->breadcrumb;
    // Only form rows have a tail. It is asked at each call, so the text follows the state passed
    // in.
    if (route->breadcrumbTail)
        trail << route->breadcrumbTail(state);
    return trail;
}

} // namespace PageRouter
