#include "core/database/DatabaseSchema.h"

#include <optional>

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QString>

#include "core/database/SqlConnection.h"
#include "core/utils/PlainIds.h"
#include "core/utils/PlainStamps.h"

namespace DatabaseSchema {

namespace {

struct Table {
    const char *name;
    const char *sql;
};

// The creation order matters: a table is created after the tables it
// references. sync_info alone carries IF NOT EXISTS, as older files may hold it.
const Table kTables[] = {
    {"schools", R"(CREATE TABLE schools (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT,
  email TEXT,
  school_code TEXT,
  school_type TEXT,
  registration_no TEXT,
  examination_board TEXT,
  address TEXT,
  province TEXT,
  postal_code TEXT,
  primary_contact_name TEXT,
  primary_contact_email TEXT,
  primary_contact_phone TEXT,
  primary_contact_role TEXT,
  available_grades TEXT,
  available_sections TEXT,
  logo_path TEXT,
  registration_doc_path TEXT,
  principal_consent_path TEXT,
  media_root_path TEXT,
  report_color TEXT DEFAULT '#2D6A4F',
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0
))"},
    {"document_settings", R"(CREATE TABLE document_settings (
  doc_type TEXT,
  school_id TEXT NOT NULL,
  template_id TEXT NOT NULL,
  display_format TEXT DEFAULT 'both',
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  PRIMARY KEY (doc_type, school_id)
))"},
    {"feature_overrides", R"(CREATE TABLE feature_overrides (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  school_id TEXT NOT NULL,
  feature_key TEXT NOT NULL,
  feature_value TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (school_id, feature_key)
))"},
    {"users", R"(CREATE TABLE users (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  email TEXT UNIQUE,
  username TEXT,
  password_hash TEXT,
  permissions TEXT,
  role TEXT,
  is_active INTEGER DEFAULT 1,
  last_login TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 1,
  FOREIGN KEY (school_id) REFERENCES schools (id)
))"},
    {"parents", R"(CREATE TABLE parents (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  father_name TEXT,
  mother_name TEXT,
  guardian_name TEXT,
  phone TEXT,
  email TEXT,
  address TEXT,
  updated_at TEXT,
  import_batch_id TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (school_id) REFERENCES schools (id)
))"},
    {"staff", R"(CREATE TABLE staff (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  staff_no TEXT,
  staff_type TEXT,
  first_name TEXT NOT NULL,
  last_name TEXT,
  phone TEXT,
  gender TEXT,
  address TEXT,
  email TEXT,
  caste TEXT,
  disability TEXT,
  nationality TEXT,
  citizenship_no TEXT,
  dob TEXT,
  father_name TEXT,
  mother_name TEXT,
  mother_tongue TEXT,
  blood_group TEXT,
  pan_number TEXT,
  shift TEXT,
  photo_path TEXT,
  doc_path TEXT,
  joined_at TEXT,
  resigned_at TEXT,
  status TEXT DEFAULT 'active',
  remarks TEXT DEFAULT '',
  basic_salary REAL DEFAULT 0,
  designation TEXT,
  teaching_level TEXT,
  is_class_teacher INTEGER DEFAULT 0,
  assigned_grade TEXT,
  assigned_section TEXT,
  rank TEXT,
  major_subject TEXT,
  teaching_language TEXT,
  is_admin INTEGER DEFAULT 0,
  is_accountant INTEGER DEFAULT 0,
  is_manager INTEGER DEFAULT 0,
  is_hod INTEGER DEFAULT 0,
  updated_at TEXT,
  import_batch_id TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (school_id) REFERENCES schools (id)
))"},
    {"sync_info", R"(CREATE TABLE IF NOT EXISTS sync_info (
  school_id TEXT NOT NULL,
  table_name TEXT NOT NULL,
  last_pulled_at TEXT,
  last_pushed_at TEXT,
  PRIMARY KEY (school_id, table_name)
))"},
    // Which rows each write job changed, until the sync has sent them; never leaves this machine.
    {"sync_operations", R"(CREATE TABLE sync_operations (
  op INTEGER NOT NULL,
  table_name TEXT NOT NULL,
  row_ids TEXT NOT NULL,
  PRIMARY KEY (op, table_name)
) WITHOUT ROWID)"},
    {"students", R"(CREATE TABLE students (
  id TEXT PRIMARY KEY,
  parent_id TEXT,
  school_id TEXT,
  first_name TEXT NOT NULL,
  last_name TEXT,
  gender TEXT,
  grade TEXT,
  section TEXT,
  roll_no TEXT,
  dob_bs TEXT,
  bus_stop TEXT,
  reg_no TEXT,
  symbol_no TEXT,
  batch TEXT,
  house TEXT,
  permanent_address TEXT,
  temporary_address TEXT,
  height TEXT,
  weight TEXT,
  blood_group TEXT,
  religion TEXT,
  ethnicity TEXT,
  nationality TEXT,
  eca_fee TEXT,
  photo_path TEXT,
  dob_doc_path TEXT,
  status TEXT DEFAULT 'active',
  remarks TEXT DEFAULT '',
  admission_date TEXT,
  exit_date TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  import_batch_id TEXT,
  FOREIGN KEY (parent_id) REFERENCES parents (id),
  FOREIGN KEY (school_id) REFERENCES schools (id)
))"},
    {"student_attendance", R"(CREATE TABLE student_attendance (
  id TEXT PRIMARY KEY,
  school_id TEXT,
  grade TEXT,
  section TEXT,
  date TEXT,
  attendance_data TEXT,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0
))"},
    {"staff_attendance", R"(CREATE TABLE staff_attendance (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  staff_type TEXT NOT NULL,
  shift TEXT NOT NULL,
  date TEXT NOT NULL,
  attendance_data TEXT,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (school_id, staff_type, shift, date)
))"},
    {"subjects", R"(CREATE TABLE subjects (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  name TEXT NOT NULL,
  code TEXT,
  category TEXT DEFAULT 'Theory',
  credit_hours REAL DEFAULT 4.0,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0
))"},
    {"class_subjects", R"(CREATE TABLE class_subjects (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  grade_level TEXT NOT NULL,
  subject_id TEXT NOT NULL,
  subject_type TEXT DEFAULT 'Main',
  evaluation_type TEXT DEFAULT 'Marks',
  credit_hours REAL DEFAULT 4.0,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (subject_id) REFERENCES subjects (id) ON DELETE CASCADE
))"},
    {"exam_types", R"(CREATE TABLE exam_types (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  name TEXT NOT NULL,
  weightage REAL DEFAULT 1.0,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0
))"},
    {"exams", R"(CREATE TABLE exams (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  exam_type_id TEXT NOT NULL,
  session_id TEXT NOT NULL,
  name TEXT,
  start_date TEXT,
  end_date TEXT,
  status INTEGER DEFAULT 1,
  is_locked INTEGER DEFAULT 0,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (exam_type_id) REFERENCES exam_types (id)
))"},
    {"exam_results_final", R"(CREATE TABLE exam_results_final (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  exam_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  grade_level TEXT NOT NULL,
  section TEXT NOT NULL,
  batch TEXT NOT NULL,
  total_obtained REAL,
  total_possible REAL,
  percentage REAL,
  grade_symbol TEXT,
  result_status TEXT,
  rank_in_section INTEGER,
  main_fails_count INTEGER,
  opt_fails_count INTEGER,
  final_remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (student_id, exam_id, grade_level, batch),
  FOREIGN KEY (exam_id) REFERENCES exams (id)
))"},
    {"exam_schedules", R"(CREATE TABLE exam_schedules (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  exam_id TEXT NOT NULL,
  subject_id TEXT NOT NULL,
  grade_level TEXT NOT NULL,
  exam_date TEXT,
  start_time TEXT,
  session_index INTEGER DEFAULT 0,
  is_no_exam INTEGER DEFAULT 0,
  full_marks REAL DEFAULT 100,
  pass_marks REAL DEFAULT 35,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (exam_id, subject_id, grade_level) ON CONFLICT REPLACE,
  FOREIGN KEY (exam_id) REFERENCES exams (id)
))"},
    {"grading_systems", R"(CREATE TABLE grading_systems (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  target_grade TEXT NOT NULL,
  grade_name TEXT NOT NULL,
  min_percentage REAL NOT NULL,
  max_percentage REAL NOT NULL,
  gpa_point REAL NOT NULL,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (school_id, target_grade, grade_name)
))"},
    {"marks_entry", R"(CREATE TABLE marks_entry (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  subject_id TEXT NOT NULL,
  exam_id TEXT NOT NULL,
  grade_level TEXT NOT NULL,
  section TEXT,
  batch TEXT,
  marks_obtained REAL,
  snapshot_subject_name TEXT,
  snapshot_subject_type TEXT,
  snapshot_fm REAL,
  snapshot_pm REAL,
  snapshot_gp REAL,
  snapshot_grade TEXT,
  snapshot_credit REAL,
  is_absent INTEGER DEFAULT 0,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (student_id, subject_id, exam_id, grade_level, batch),
  FOREIGN KEY (exam_id) REFERENCES exams (id)
))"},
    {"result_promotion_settings", R"(CREATE TABLE result_promotion_settings (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  target_grade TEXT NOT NULL,
  min_overall_percentage REAL DEFAULT 35.0,
  max_main_fails_allowed INTEGER DEFAULT 0,
  max_optional_fails_allowed INTEGER DEFAULT 1,
  pass_remark_default TEXT,
  fail_remark_default TEXT,
  show_symbol INTEGER DEFAULT 1,
  show_fail_counts INTEGER DEFAULT 1,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  UNIQUE (school_id, target_grade) ON CONFLICT REPLACE
))"},
    {"fee_categories", R"(CREATE TABLE fee_categories (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  name TEXT NOT NULL,
  frequency TEXT,
  amount REAL NOT NULL,
  applied_to_grade TEXT,
  effective_from TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0
))"},
    {"fee_transactions", R"(CREATE TABLE fee_transactions (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  student_grade TEXT,
  student_section TEXT,
  total_amount REAL DEFAULT 0,
  discount_amount REAL DEFAULT 0,
  advance_amount REAL DEFAULT 0,
  paid_amount REAL DEFAULT 0,
  cash_amount REAL DEFAULT 0,
  bank_amount REAL DEFAULT 0,
  bank_ref_no TEXT,
  invoice_ids TEXT,
  payment_date TEXT,
  payment_method TEXT,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (student_id) REFERENCES students (id)
))"},
    {"fee_invoices", R"(CREATE TABLE fee_invoices (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  student_grade TEXT,
  student_section TEXT,
  category_id TEXT NOT NULL,
  fee_name TEXT NOT NULL,
  billing_month TEXT NOT NULL,
  amount_due REAL NOT NULL,
  scholarship_amount REAL DEFAULT 0.0,
  remaining_balance REAL NOT NULL,
  status TEXT DEFAULT 'Unpaid',
  raised_at TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (student_id) REFERENCES students (id),
  FOREIGN KEY (category_id) REFERENCES fee_categories (id)
))"},
    // What each payment put on each invoice, so that an invoice paid at two
    // counters before they sync still adds up to its receipts.
    {"fee_payment_allocations", R"(CREATE TABLE fee_payment_allocations (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  transaction_id TEXT,
  invoice_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  discount_amount REAL DEFAULT 0,
  paid_amount REAL DEFAULT 0,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (invoice_id) REFERENCES fee_invoices (id)
))"},
    {"scholarships", R"(CREATE TABLE scholarships (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  name TEXT,
  discount_type TEXT,
  discount_value REAL,
  base_fee_at_time REAL DEFAULT 0.0,
  effective_date TEXT,
  is_active INTEGER DEFAULT 1,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (student_id) REFERENCES students (id)
))"},
    {"student_credits", R"(CREATE TABLE student_credits (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  student_id TEXT NOT NULL UNIQUE,
  balance REAL DEFAULT 0.0,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (student_id) REFERENCES students (id)
))"},
    {"student_credit_logs", R"(CREATE TABLE student_credit_logs (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  student_id TEXT NOT NULL,
  student_grade TEXT,
  student_section TEXT,
  transaction_id TEXT,
  type TEXT NOT NULL,
  amount REAL NOT NULL,
  previous_balance REAL,
  new_balance REAL,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (student_id) REFERENCES students (id)
))"},
    {"expense_categories", R"(CREATE TABLE expense_categories (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0
))"},
    {"expenses", R"(CREATE TABLE expenses (
  id TEXT PRIMARY KEY,
  category_id TEXT NOT NULL,
  school_id TEXT NOT NULL,
  amount REAL NOT NULL,
  payment_method TEXT,
  expense_date TEXT NOT NULL,
  paid_to TEXT,
  reference_no TEXT,
  status TEXT DEFAULT 'Active',
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  period_from TEXT,
  period_to TEXT,
  FOREIGN KEY (category_id) REFERENCES expense_categories (id)
))"},
    {"assets", R"(CREATE TABLE assets (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT NOT NULL,
  quantity INTEGER DEFAULT 1,
  purchase_price REAL NOT NULL,
  purchase_date TEXT NOT NULL,
  plate_number TEXT,
  location TEXT,
  condition TEXT NOT NULL,
  vendor TEXT,
  expense_id TEXT,
  status TEXT DEFAULT 'Active',
  sale_price REAL,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (expense_id) REFERENCES expenses (id) ON DELETE SET NULL
))"},
    {"other_income", R"(CREATE TABLE other_income (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  category TEXT NOT NULL,
  amount REAL NOT NULL,
  income_date TEXT NOT NULL,
  received_from TEXT,
  payment_method TEXT,
  reference_no TEXT,
  asset_id TEXT,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (asset_id) REFERENCES assets (id) ON DELETE SET NULL
))"},
    {"transport_vehicles", R"(CREATE TABLE transport_vehicles (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  asset_id TEXT,
  vehicle_name TEXT NOT NULL,
  vehicle_type TEXT,
  plate_number TEXT,
  driver_name TEXT,
  driver_phone TEXT,
  status TEXT DEFAULT 'Active',
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (asset_id) REFERENCES assets (id) ON DELETE SET NULL
))"},
    {"transport_stops", R"(CREATE TABLE transport_stops (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  vehicle_id TEXT NOT NULL,
  stop_name TEXT NOT NULL,
  monthly_fee REAL DEFAULT 0,
  arrival_time TEXT,
  remarks TEXT,
  updated_at TEXT,
  is_synced INTEGER DEFAULT 0,
  is_deleted INTEGER DEFAULT 0,
  FOREIGN KEY (vehicle_id) REFERENCES transport_vehicles (id) ON DELETE CASCADE
))"},
    {"audit_logs", R"(CREATE TABLE audit_logs (
  id TEXT PRIMARY KEY,
  school_id TEXT NOT NULL,
  user_id TEXT,
  user_name TEXT,
  user_role TEXT,
  table_name TEXT NOT NULL,
  record_id TEXT NOT NULL,
  action TEXT NOT NULL,
  details TEXT,
  timestamp TEXT NOT NULL,
  is_synced INTEGER DEFAULT 0
))"},
};

// Named idx_<table>_<what>; only lookups the registry and the fee, exam and
// attendance pages make by these columns.
struct Index {
    const char *table;
    const char *sql;
};
const Index kIndexes[] = {
    {"students", "CREATE INDEX IF NOT EXISTS idx_students_school_status ON students (school_id, is_deleted, status)"},
    {"students", "CREATE INDEX IF NOT EXISTS idx_students_parent ON students (parent_id)"},
    // A class's live students: without it SQLite walks the whole school's
    // live students (through the index above) to find one class.
    {"students", "CREATE INDEX IF NOT EXISTS idx_students_school_class ON students (school_id, is_deleted, grade, section)"},
    // A missing section or roll reads as empty and names are compared case
    // aside: the import finds a stored student by this key in one lookup.
    {"students", "CREATE INDEX IF NOT EXISTS idx_students_import_key ON students (grade, ifnull(section, ''), "
                 "ifnull(roll_no, ''), lower(first_name), lower(ifnull(last_name, '')))"},
    // Phones are matched trimmed (a family typed with a stray space is still found).
    {"parents", "CREATE INDEX IF NOT EXISTS idx_parents_phone ON parents (trim(phone))"},
    {"scholarships", "CREATE INDEX IF NOT EXISTS idx_scholarships_student ON scholarships (student_id)"},
    {"fee_invoices", "CREATE INDEX IF NOT EXISTS idx_fee_invoices_student_month ON fee_invoices (student_id, billing_month)"},
    // One billing month's bills (the billing page, the bill run's year):
    // without it a month reads every bill the school ever had.
    {"fee_invoices", "CREATE INDEX IF NOT EXISTS idx_fee_invoices_month ON fee_invoices (billing_month, school_id, is_deleted)"},
    {"fee_transactions", "CREATE INDEX IF NOT EXISTS idx_fee_transactions_student ON fee_transactions (student_id)"},
    // What is still owed, and only that: the due report and its totals by
    // fee read these few rows whatever the years of settled bills behind them.
    {"fee_invoices", "CREATE INDEX IF NOT EXISTS idx_fee_invoices_owed ON fee_invoices "
                     "(student_id, school_id, remaining_balance, fee_name, id) WHERE is_deleted = 0 AND remaining_balance > 0"},
    // The open bills by their last update: the statement's arrears sum the
    // years before its period from this index alone, the period's dues read
    // the period's part of it.
    {"fee_invoices", "CREATE INDEX IF NOT EXISTS idx_fee_invoices_open_at ON fee_invoices "
                     "(updated_at, school_id, is_deleted, status, remaining_balance) "
                     "WHERE is_deleted = 0 AND status IS NOT 'Paid'"},
    {"fee_payment_allocations", "CREATE INDEX IF NOT EXISTS idx_fee_payment_allocations_invoice ON fee_payment_allocations (invoice_id)"},
    // The sync's settling reads one student's shares.
    {"fee_payment_allocations", "CREATE INDEX IF NOT EXISTS idx_fee_payment_allocations_student ON fee_payment_allocations (student_id)"},
    // A day's or a period's payments (the home page, the receipt centre, the
    // statement) are one range of stamps, read from the index alone: the home
    // page's takings take the amount, the statement's balance brought forward
    // the cash and bank of the years before its period. Through a bare stamp
    // index, each payment was a lookup of its row in the table.
    {"fee_transactions", "CREATE INDEX IF NOT EXISTS idx_fee_transactions_paid_money ON fee_transactions "
                         "(payment_date, school_id, is_deleted, paid_amount, cash_amount, bank_amount)"},
    // A payment's shares (the settling, the statement); the settling's own
    // moves (no payment) by their day.
    {"fee_payment_allocations", "CREATE INDEX IF NOT EXISTS idx_fee_payment_allocations_transaction "
                                "ON fee_payment_allocations (transaction_id, updated_at)"},
    {"student_credit_logs", "CREATE INDEX IF NOT EXISTS idx_student_credit_logs_student ON student_credit_logs (student_id)"},
    // The expense log shows a page of the latest written rows: a walk down
    // this index that stops at the page, not a sort of every expense.
    {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_written ON expenses (updated_at)"},
    // The expense log's categories, the most recently used first: each
    // category's latest row in one step.
    {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_category_written ON expenses (category_id, updated_at)"},
    // The salaries paid to staff, from this index alone: the statement's
    // salary owed reads them over the whole history without walking the
    // payroll's booking rows or any other expense.
    // Its condition's columns are in it too: SQLite reads a partial index
    // alone only when it holds every column the query names.
    {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_salaries_paid ON expenses "
                 "(category_id, paid_to, period_to, period_from, expense_date, amount, school_id, is_deleted, status, "
                 "payment_method) "
                 "WHERE is_deleted = 0 AND status = 'Active' AND IFNULL(payment_method, '') NOT IN ('Accrual', 'Adjustment') "
                 "AND paid_to IS NOT NULL"},
    // The receipt centre's vouchers, latest expense date first: the first
    // window walks this index instead of sorting every expense.
    {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_dated ON expenses (expense_date)"},
    // A period's money spent by category, from this index alone: the
    // statement's breakdown does not look up each expense of its year.
    {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_spent_dated ON expenses "
                 "(expense_date, category_id, payment_method, amount, school_id, is_deleted, status) "
                 "WHERE is_deleted = 0 AND status = 'Active'"},
    // The few expenses that bought an asset: a period's acquisitions read
    // these, not every expense of the period.
    {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_assets_bought ON expenses (expense_date) "
                 "WHERE instr(remarks, '[FIXED_ASSET]') > 0"},
    // Other income, latest income date first: a document of every row reads
    // it a slice at a time from where the last ended, a range of this index.
    {"other_income", "CREATE INDEX IF NOT EXISTS idx_other_income_dated ON other_income (income_date)"},
    // The staff's days newest first (the home page's leave feed, a day's
    // records): a walk down this index that stops at what the page shows.
    {"staff_attendance", "CREATE INDEX IF NOT EXISTS idx_staff_attendance_day ON staff_attendance (school_id, date)"},
    {"marks_entry", "CREATE INDEX IF NOT EXISTS idx_marks_entry_exam_student ON marks_entry (exam_id, student_id)"},
    // The tabulation, the promotion and the locked sheet read one class's marks of an exam.
    {"marks_entry", "CREATE INDEX IF NOT EXISTS idx_marks_entry_exam_class ON marks_entry (exam_id, grade_level)"},
    // The lock check, the tabulation and the promotion read one class's results of an exam.
    {"exam_results_final", "CREATE INDEX IF NOT EXISTS idx_exam_results_final_exam_class ON exam_results_final (exam_id, grade_level)"},
    {"student_attendance", "CREATE INDEX IF NOT EXISTS idx_student_attendance_class_date ON student_attendance (grade, section, date)"},
    // A day's records of every class (the list and the marking page for
    // "All"), without a pass over every day the school has marked.
    {"student_attendance", "CREATE INDEX IF NOT EXISTS idx_student_attendance_date ON student_attendance (date)"},
    {"audit_logs", "CREATE INDEX IF NOT EXISTS idx_audit_logs_timestamp ON audit_logs (timestamp)"},
    {"sync_operations", "CREATE INDEX IF NOT EXISTS idx_sync_operations_table ON sync_operations (table_name)"},
    // Files made before a class's symbol was unique: of two rows of one symbol
    // the live, latest one stays, then the rule holds as in a new file.
    {"grading_systems",
     "DELETE FROM grading_systems WHERE rowid IN (SELECT rowid FROM (SELECT rowid, ROW_NUMBER() OVER ("
     "PARTITION BY school_id, target_grade, grade_name ORDER BY is_deleted, updated_at DESC, rowid DESC) AS n "
     "FROM grading_systems) WHERE n > 1); "
     "CREATE UNIQUE INDEX IF NOT EXISTS idx_grading_systems_symbol ON grading_systems (school_id, target_grade, grade_name)"},
};

// The name in "CREATE [UNIQUE] INDEX IF NOT EXISTS <name> ON ...".
QString indexName(const QString &sql)
{
    static const QLatin1String marker("IF NOT EXISTS ");
    const qsizetype start = sql.indexOf(marker) + marker.size();
    return sql.mid(start, sql.indexOf(QLatin1Char(' '), start) - start);
}

} // namespace

void createIndexes(SqlConnection &connection)
{
    // One read of the schema instead of a look per index: an index already
    // there is left (its IF NOT EXISTS would do nothing).
    QSet<QString> tables;
    QSet<QString> indexes;
    for (const QVariantMap &row : connection.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('table', 'index')"))) {
        QSet<QString> &names = row.value(QStringLiteral("type")).toString() == QLatin1String("table") ? tables : indexes;
        names.insert(row.value(QStringLiteral("name")).toString());
    }
    // Indexes that a longer one above took over; each only slowed the writes.
    if (indexes.contains(QStringLiteral("idx_students_class")))
        connection.execScript(QStringLiteral("DROP INDEX idx_students_class"));
    if (indexes.contains(QStringLiteral("idx_fee_transactions_paid_at")))
        connection.execScript(QStringLiteral("DROP INDEX idx_fee_transactions_paid_at"));
    if (indexes.contains(QStringLiteral("idx_expenses_staff_paid")))
        connection.execScript(QStringLiteral("DROP INDEX idx_expenses_staff_paid"));
    // A file of a newer version or another layout still opens: an index whose
    // table or column it lacks is left out, and only the console hears of it.
    auto create = [&](const QString &table, const QString &sql) {
        if (!tables.contains(table) || indexes.contains(indexName(sql)))
            return;
        try {
            connection.execScript(sql);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Index not created: ") + QString::fromUtf8(e.what());
        }
    };
    for (const Index &index : kIndexes)
        create(QString::fromLatin1(index.table), QString::fromUtf8(index.sql));
    // The payments whose stamp is not of a plain form (none, or a few from
    // elsewhere): a balance sums the years before its period by the stamps'
    // text and looks at these one by one. It carries the money, as the index
    // of every payment's does, or SQLite would walk that one for these.
    if (indexes.contains(QStringLiteral("idx_fee_transactions_odd_stamp")))
        connection.execScript(QStringLiteral("DROP INDEX idx_fee_transactions_odd_stamp"));
    create(QStringLiteral("fee_transactions"),
           QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_transactions_odd_money ON fee_transactions "
                          "(payment_date, school_id, is_deleted, cash_amount, bank_amount) WHERE NOT ")
               + PlainStamps::sql(QStringLiteral("payment_date")));
    // The same for the open bills' last updates.
    create(QStringLiteral("fee_invoices"),
           QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_invoices_odd_stamp ON fee_invoices "
                          "(updated_at, school_id, is_deleted, status, remaining_balance) "
                          "WHERE is_deleted = 0 AND status IS NOT 'Paid' AND NOT ")
               + PlainStamps::sql(QStringLiteral("updated_at")));
    // The payments whose id is not of the form the program writes: a name
    // searched in the receipt centre matches only these ids.
    create(QStringLiteral("fee_transactions"),
           QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fee_transactions_other_id ON fee_transactions (id) WHERE ")
               + PlainIds::otherSql(QStringLiteral("id")));
}

namespace {
// A bill from before its raising was kept was raised no later than its
// last write nor than the first payment share on it.
void backfillRaisedAt(SqlConnection &connection)
{
    connection.exec(QStringLiteral(
        "UPDATE fee_invoices SET raised_at = (SELECT min(s) FROM (SELECT fee_invoices.updated_at AS s "
        "UNION ALL SELECT a.updated_at FROM fee_payment_allocations a WHERE a.invoice_id = fee_invoices.id "
        "AND a.transaction_id IS NOT NULL) WHERE s IS NOT NULL) WHERE raised_at IS NULL"));
}
} // namespace

void create(SqlConnection &connection)
{
    for (const Table &table : kTables)
        connection.execScript(QString::fromUtf8(table.sql));
}

void upgrade(SqlConnection &connection)
{
    // The CREATE texts are the one description of the schema: a scratch
    // in-memory copy tells which tables and columns a file made by an older
    // program lacks.
    // A table whose stored CREATE text is still ours has every column, so
    // only the others are compared (the scratch copy of all of them cost
    // every start about 10 ms).
    QHash<QString, QString> storedTexts;
    for (const QVariantMap &row : connection.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'")))
        storedTexts.insert(row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("sql")).toString());
    std::optional<SqlConnection> scratch;
    bool raisedAtAdded = false;
    for (const Table &table : kTables) {
        const QString name = QString::fromLatin1(table.name);
        // SQLite keeps the text without IF NOT EXISTS.
        const QString ours = QString::fromUtf8(table.sql).replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
        const auto stored = storedTexts.constFind(name);
        if (stored == storedTexts.constEnd()) {
            connection.execScript(QString::fromUtf8(table.sql));
            continue;
        }
        if (*stored == ours)
            continue;
        if (!scratch)
            scratch.emplace(QStringLiteral(":memory:"));
        scratch->execScript(QString::fromUtf8(table.sql));
        const QStringList have = connection.tableColumns(name);
        const QList<QVariantMap> wanted = scratch->query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)"), {name});
        for (const QVariantMap &column : wanted) {
            const QString columnName = column.value(QStringLiteral("name")).toString();
            if (have.contains(columnName))
                continue;
            // ALTER TABLE takes no key or REFERENCES clause for a filled table:
            // the type and default are what the rows need.
            QString definition = QStringLiteral("\"%1\" %2").arg(columnName, column.value(QStringLiteral("type")).toString());
            const QVariant fallback = column.value(QStringLiteral("dflt_value"));
            if (!fallback.isNull()) {
                if (column.value(QStringLiteral("notnull")).toInt() != 0)
                    definition += QStringLiteral(" NOT NULL");
                definition += QStringLiteral(" DEFAULT ") + fallback.toString();
            }
            qInfo().noquote() << QStringLiteral("Adding column %1.%2").arg(name, columnName);
            connection.execScript(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(name, definition));
            if (name == QStringLiteral("fee_invoices") && columnName == QStringLiteral("raised_at"))
                raisedAtAdded = true;
        }
    }
    // After the loop: every table the back-fill reads stands by then.
    if (raisedAtAdded)
        backfillRaisedAt(connection);
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &table : kTables)
        names << QString::fromLatin1(table.name);
    return names;
}

} // namespace DatabaseSchema
