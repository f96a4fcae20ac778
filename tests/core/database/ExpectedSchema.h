/*
 * Holds the expected database layout as compact text, one ExpectedTable per table, for a test to
 * compare with what SQLite reports about a real file. tables() builds the list, using L() to turn
 * literals into string lists and withRecordColumns() to wrap the columns that the subsystem tables
 * share. Order carries meaning: the tables stand in creation order and the columns in declaration
 * order, because both are compared as whole lists. The strings use the same notation that the
 * describe functions of the database test write, so a change to the notation has to be made on
 * both sides.
 */
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The schema as the school office's data needs it, written out by hand so the
// test catches any drift in the CREATE statements.
// Column: "name TYPE [NN] [PK<n>] [=default]" (default as SQLite prints it).
// Foreign key: "column>table.column [ON DELETE action]".
// Unique: the columns of each UNIQUE constraint, comma-separated.
struct ExpectedTable {
    QString name;
    // In the order of the CREATE statement. The whole list is compared, so a column that moved
    // fails just as a missing one does, and a column added to the schema has to go in at the same
    // position here.
    QStringList columns;
    // In the order in which the CREATE statement declares them. The test reads SQLite's key list
    // backwards to get that order, so with two keys, as on students, parent_id has to stand before
    // school_id.
    QStringList foreignKeys;
    // The order of the entries does not matter, since both sides are sorted before they are
    // compared, but the order of the columns inside one entry does. Primary keys and indexes made
    // with CREATE UNIQUE INDEX do not belong here: the test reads just the indexes that come from
    // a UNIQUE constraint.
    QStringList uniques;
};
// Lets a QVariant carry the struct, which QTest needs to hold it in a data column and to fetch it
// again. The macro has to stand at global scope, after the struct is complete.
Q_DECLARE_METATYPE(ExpectedTable)

namespace ExpectedSchema {

// Turns bare literals into a QStringList, so the tables below can be written without wrapping
// every string. A table with no keys or no unique constraints passes {} for that member instead of
// calling this.
inline QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    // The items are read as UTF-8 and appended in the order given, which keeps each column at the
    // position where it was written.
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// The tables of the subsystems share the same opening and closing columns.
inline QStringList withRecordColumns(std::initializer_list<const char *> items)
{
    // Order matters here, as the result is compared with the real column order. With the single
    // item "name TEXT NN" the result has five entries: the id, the name, then updated_at,
    // is_synced and is_deleted. A column that the schema holds after the closing three cannot go
    // through the items; expenses therefore appends period_from and period_to to the result.
    return QStringList{QStringLiteral("id TEXT PK1")} + L(items)
        + L({"updated_at TEXT", "is_synced INTEGER =0", "is_deleted INTEGER =0"});
}

// Builds the whole list anew on each call and returns it by value, so a caller may change its
// copy. A new table needs its entry at the position where the schema creates it, and the table
// count that the database test checks, 34 now, has to go up with it.
inline QList<ExpectedTable> tables()
{
    // How to read the entries: PK1 and PK2 give a column's place in the primary key, so
    // document_settings is keyed by doc_type and then school_id. A TEXT key without NN is no slip,
    // as SQLite allows NULL in such a key unless the column says NOT NULL. A default keeps the
    // spelling of the CREATE statement: ='active' has its quotes, ='' is the empty text, and =0.0
    // differs from =0. Tables written with L() spell out their columns in full, because some have
    // another key or lack one of the shared columns: users has no is_deleted.
    return {
        {QStringLiteral("schools"),
         L({"id TEXT PK1", "name TEXT NN", "phone TEXT", "email TEXT", "school_code TEXT", "school_type TEXT",
            "registration_no TEXT", "examination_board TEXT", "address TEXT", "province TEXT", "postal_code TEXT",
            "primary_contact_name TEXT", "primary_contact_email TEXT", "primary_contact_phone TEXT",
            "primary_contact_role TEXT", "available_grades TEXT", "available_sections TEXT", "logo_path TEXT",
            "registration_doc_path TEXT", "principal_consent_path TEXT", "media_root_path TEXT",
            "report_color TEXT ='#2D6A4F'", "updated_at TEXT", "is_synced INTEGER =0", "is_deleted INTEGER =0"}),
         {}, {}},
        {QStringLiteral("document_settings"),
         L({"doc_type TEXT PK1", "school_id TEXT NN PK2", "template_id TEXT NN", "display_format TEXT ='both'",
            "updated_at TEXT", "is_synced INTEGER =0", "is_deleted INTEGER =0"}),
         {}, {}},
        {QStringLiteral("feature_overrides"),
         L({"id INTEGER PK1", "school_id TEXT NN", "feature_key TEXT NN", "feature_value TEXT", "updated_at TEXT",
            "is_synced INTEGER =0", "is_deleted INTEGER =0"}),
         {}, L({"school_id,feature_key"})},
        {QStringLiteral("users"),
         L({"id TEXT PK1", "school_id TEXT NN", "email TEXT", "username TEXT", "password_hash TEXT",
            "permissions TEXT", "role TEXT", "is_active INTEGER =1", "last_login TEXT", "updated_at TEXT",
            "is_synced INTEGER =1"}),
         L({"school_id>schools.id"}), L({"email"})},
        {QStringLiteral("parents"),
         L({"id TEXT PK1", "school_id TEXT NN", "father_name TEXT", "mother_name TEXT", "guardian_name TEXT",
            "phone TEXT", "email TEXT", "address TEXT", "updated_at TEXT", "import_batch_id TEXT",
            "is_synced INTEGER =0", "is_deleted INTEGER =0"}),
         L({"school_id>schools.id"}), {}},
        {QStringLiteral("staff"),
         L({"id TEXT PK1", "school_id TEXT NN", "staff_no TEXT", "staff_type TEXT", "first_name TEXT NN",
            "last_name TEXT", "phone TEXT", "gender TEXT", "address TEXT", "email TEXT", "caste TEXT",
            "disability TEXT", "nationality TEXT", "citizenship_no TEXT", "dob TEXT", "father_name TEXT",
            "mother_name TEXT", "mother_tongue TEXT", "blood_group TEXT", "pan_number TEXT", "shift TEXT",
            "photo_path TEXT", "doc_path TEXT", "joined_at TEXT", "resigned_at TEXT", "status TEXT ='active'",
            "remarks TEXT =''", "basic_salary REAL =0", "designation TEXT", "teaching_level TEXT",
            "is_class_teacher INTEGER =0", "assigned_grade TEXT", "assigned_section TEXT", "rank TEXT",
            "major_subject TEXT", "teaching_language TEXT", "is_admin INTEGER =0", "is_accountant INTEGER =0",
            "is_manager INTEGER =0", "is_hod INTEGER =0", "updated_at TEXT", "import_batch_id TEXT",
            "is_synced INTEGER =0", "is_deleted INTEGER =0"}),
         L({"school_id>schools.id"}), {}},
        {QStringLiteral("sync_info"),
         L({"school_id TEXT NN PK1", "table_name TEXT NN PK2", "last_pulled_at TEXT", "last_pushed_at TEXT"}), {}, {}},
        {QStringLiteral("sync_operations"), L({"op INTEGER NN PK1", "table_name TEXT NN PK2", "row_ids TEXT NN"}), {}, {}},
        {QStringLiteral("students"),
         L({"id TEXT PK1", "parent_id TEXT", "school_id TEXT", "first_name TEXT NN", "last_name TEXT", "gender TEXT",
            "grade TEXT", "section TEXT", "roll_no TEXT", "dob_bs TEXT", "bus_stop TEXT", "reg_no TEXT",
            "symbol_no TEXT", "batch TEXT", "house TEXT", "permanent_address TEXT", "temporary_address TEXT",
            "height TEXT", "weight TEXT", "blood_group TEXT", "religion TEXT", "ethnicity TEXT", "nationality TEXT",
            "eca_fee TEXT", "photo_path TEXT", "dob_doc_path TEXT", "status TEXT ='active'", "remarks TEXT =''",
            "admission_date TEXT", "exit_date TEXT", "updated_at TEXT", "is_synced INTEGER =0",
            "is_deleted INTEGER =0", "import_batch_id TEXT"}),
         L({"parent_id>parents.id", "school_id>schools.id"}), {}},
        {QStringLiteral("student_attendance"),
         withRecordColumns({"school_id TEXT", "grade TEXT", "section TEXT", "date TEXT", "attendance_data TEXT",
                            "remarks TEXT"}),
         {}, {}},
        {QStringLiteral("staff_attendance"),
         withRecordColumns({"school_id TEXT NN", "staff_type TEXT NN", "shift TEXT NN", "date TEXT NN",
                            "attendance_data TEXT", "remarks TEXT"}),
         {}, L({"school_id,staff_type,shift,date"})},
        {QStringLiteral("subjects"),
         withRecordColumns({"school_id TEXT NN", "name TEXT NN", "code TEXT", "category TEXT ='Theory'",
                            "credit_hours REAL =4.0"}),
         {}, {}},
        {QStringLiteral("class_subjects"),
         withRecordColumns({"school_id TEXT NN", "grade_level TEXT NN", "subject_id TEXT NN",
                            "subject_type TEXT ='Main'", "evaluation_type TEXT ='Marks'", "credit_hours REAL =4.0"}),
         L({"subject_id>subjects.id ON DELETE CASCADE"}), {}},
        {QStringLiteral("exam_types"),
         withRecordColumns({"school_id TEXT NN", "name TEXT NN", "weightage REAL =1.0"}), {}, {}},
        {QStringLiteral("exams"),
         withRecordColumns({"school_id TEXT NN", "exam_type_id TEXT NN", "session_id TEXT NN", "name TEXT",
                            "start_date TEXT", "end_date TEXT", "status INTEGER =1", "is_locked INTEGER =0"}),
         L({"exam_type_id>exam_types.id"}), {}},
        {QStringLiteral("exam_results_final"),
         withRecordColumns({"school_id TEXT NN", "exam_id TEXT NN", "student_id TEXT NN", "grade_level TEXT NN",
                            "section TEXT NN", "batch TEXT NN", "total_obtained REAL", "total_possible REAL",
                            "percentage REAL", "grade_symbol TEXT", "result_status TEXT",
                            "rank_in_section INTEGER", "main_fails_count INTEGER", "opt_fails_count INTEGER",
                            "final_remarks TEXT"}),
         L({"exam_id>exams.id"}), L({"student_id,exam_id,grade_level,batch"})},
        {QStringLiteral("exam_schedules"),
         withRecordColumns({"school_id TEXT NN", "exam_id TEXT NN", "subject_id TEXT NN", "grade_level TEXT NN",
                            "exam_date TEXT", "start_time TEXT", "session_index INTEGER =0",
                            "is_no_exam INTEGER =0", "full_marks REAL =100", "pass_marks REAL =35"}),
         L({"exam_id>exams.id"}), L({"exam_id,subject_id,grade_level"})},
        {QStringLiteral("grading_systems"),
         withRecordColumns({"school_id TEXT NN", "target_grade TEXT NN", "grade_name TEXT NN",
                            "min_percentage REAL NN", "max_percentage REAL NN", "gpa_point REAL NN"}),
         {}, L({"school_id,target_grade,grade_name"})},
        {QStringLiteral("marks_entry"),
         withRecordColumns({"school_id TEXT NN", "student_id TEXT NN", "subject_id TEXT NN", "exam_id TEXT NN",
                            "grade_level TEXT NN", "section TEXT", "batch TEXT", "marks_obtained REAL",
                            "snapshot_subject_name TEXT", "snapshot_subject_type TEXT", "snapshot_fm REAL",
                            "snapshot_pm REAL", "snapshot_gp REAL", "snapshot_grade TEXT", "snapshot_credit REAL",
                            "is_absent INTEGER =0", "remarks TEXT"}),
         L({"exam_id>exams.id"}), L({"student_id,subject_id,exam_id,grade_level,batch"})},
        {QStringLiteral("result_promotion_settings"),
         withRecordColumns({"school_id TEXT NN", "target_grade TEXT NN", "min_overall_percentage REAL =35.0",
                            "max_main_fails_allowed INTEGER =0", "max_optional_fails_allowed INTEGER =1",
                            "pass_remark_default TEXT", "fail_remark_default TEXT", "show_symbol INTEGER =1",
                            "show_fail_counts INTEGER =1"}),
         {}, L({"school_id,target_grade"})},
        {QStringLiteral("fee_categories"),
         withRecordColumns({"school_id TEXT NN", "name TEXT NN", "frequency TEXT", "amount REAL NN",
                            "applied_to_grade TEXT", "effective_from TEXT"}),
         {}, {}},
        {QStringLiteral("fee_transactions"),
         withRecordColumns({"school_id TEXT NN", "student_id TEXT NN", "student_grade TEXT", "student_section TEXT",
                            "total_amount REAL =0", "discount_amount REAL =0", "advance_amount REAL =0",
                            "paid_amount REAL =0", "cash_amount REAL =0", "bank_amount REAL =0", "bank_ref_no TEXT",
                            "invoice_ids TEXT", "payment_date TEXT", "payment_method TEXT", "remarks TEXT"}),
         L({"student_id>students.id"}), {}},
        {QStringLiteral("fee_invoices"),
         withRecordColumns({"school_id TEXT NN", "student_id TEXT NN", "student_grade TEXT", "student_section TEXT",
                            "category_id TEXT NN", "fee_name TEXT NN", "billing_month TEXT NN",
                            "amount_due REAL NN", "scholarship_amount REAL =0.0", "remaining_balance REAL NN",
                            "status TEXT ='Unpaid'", "raised_at TEXT"}),
         L({"student_id>students.id", "category_id>fee_categories.id"}), {}},
        {QStringLiteral("fee_payment_allocations"),
         withRecordColumns({"school_id TEXT NN", "transaction_id TEXT", "invoice_id TEXT NN", "student_id TEXT NN",
                            "discount_amount REAL =0", "paid_amount REAL =0"}),
         L({"invoice_id>fee_invoices.id"}), {}},
        {QStringLiteral("scholarships"),
         withRecordColumns({"school_id TEXT NN", "student_id TEXT NN", "name TEXT", "discount_type TEXT",
                            "discount_value REAL", "base_fee_at_time REAL =0.0", "effective_date TEXT",
                            "is_active INTEGER =1"}),
         L({"student_id>students.id"}), {}},
        {QStringLiteral("student_credits"),
         withRecordColumns({"school_id TEXT NN", "student_id TEXT NN", "balance REAL =0.0"}),
         L({"student_id>students.id"}), L({"student_id"})},
        {QStringLiteral("student_credit_logs"),
         withRecordColumns({"school_id TEXT NN", "student_id TEXT NN", "student_grade TEXT", "student_section TEXT",
                            "transaction_id TEXT", "type TEXT NN", "amount REAL NN", "previous_balance REAL",
                            "new_balance REAL", "remarks TEXT"}),
         L({"student_id>students.id"}), {}},
        {QStringLiteral("expense_categories"),
         withRecordColumns({"school_id TEXT NN", "name TEXT NN", "description TEXT"}), {}, {}},
        {QStringLiteral("expenses"),
         withRecordColumns({"category_id TEXT NN", "school_id TEXT NN", "amount REAL NN", "payment_method TEXT",
                            "expense_date TEXT NN", "paid_to TEXT", "reference_no TEXT", "status TEXT ='Active'",
                            "remarks TEXT"})
             + L({"period_from TEXT", "period_to TEXT"}),
         L({"category_id>expense_categories.id"}), {}},
        {QStringLiteral("assets"),
         withRecordColumns({"school_id TEXT NN", "name TEXT NN", "category TEXT NN", "quantity INTEGER =1",
                            "purchase_price REAL NN", "purchase_date TEXT NN", "plate_number TEXT", "location TEXT",
                            "condition TEXT NN", "vendor TEXT", "expense_id TEXT", "status TEXT ='Active'",
                            "sale_price REAL"}),
         L({"expense_id>expenses.id ON DELETE SET NULL"}), {}},
        {QStringLiteral("other_income"),
         withRecordColumns({"school_id TEXT NN", "category TEXT NN", "amount REAL NN", "income_date TEXT NN",
                            "received_from TEXT", "payment_method TEXT", "reference_no TEXT", "asset_id TEXT",
                            "remarks TEXT"}),
         L({"asset_id>assets.id ON DELETE SET NULL"}), {}},
        {QStringLiteral("transport_vehicles"),
         withRecordColumns({"school_id TEXT NN", "asset_id TEXT", "vehicle_name TEXT NN", "vehicle_type TEXT",
                            "plate_number TEXT", "driver_name TEXT", "driver_phone TEXT", "status TEXT ='Active'"}),
         L({"asset_id>assets.id ON DELETE SET NULL"}), {}},
        {QStringLiteral("transport_stops"),
         withRecordColumns({"school_id TEXT NN", "vehicle_id TEXT NN", "stop_name TEXT NN", "monthly_fee REAL =0",
                            "arrival_time TEXT", "remarks TEXT"}),
         L({"vehicle_id>transport_vehicles.id ON DELETE CASCADE"}), {}},
        {QStringLiteral("audit_logs"),
         L({"id TEXT PK1", "school_id TEXT NN", "user_id TEXT", "user_name TEXT", "user_role TEXT",
            "table_name TEXT NN", "record_id TEXT NN", "action TEXT NN", "details TEXT", "timestamp TEXT NN",
            "is_synced INTEGER =0"}),
         {}, {}},
    };
}

} // namespace ExpectedSchema
