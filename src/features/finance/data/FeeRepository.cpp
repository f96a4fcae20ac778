/*
 * Keeps a school's fee categories, raises bills from them and takes payments against those bills.
 * Categories are seeded or edited first; the monthly run, the admission bill and the manual
 * penalty then each copy a fee's name and amount into an invoice row. A payment lowers the
 * balances of chosen invoices, records a share for each one it touched, and draws on the student's
 * wallet if asked. Work that spans several rows runs in one transaction whose commit comes last,
 * so an error thrown on the way commits nothing. Ids built from their content let a repeated run
 * meet its own earlier rows.
 */
#include "features/finance/data/FeeRepository.h"

#include <algorithm>
#include <cmath>

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QUuid>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/AppError.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/Decimal.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"
#include "features/students/models/StudentModel.h"

using namespace Qt::StringLiterals;

// Per-student lines of the bill run stay quiet unless asked for
// (QT_LOGGING_RULES="kolvane.fees.billrun.debug=true"): a run bills thousands.
Q_LOGGING_CATEGORY(lcBillRun, "kolvane.fees.billrun", QtInfoMsg)

namespace {

const QString kAll = u"All"_s;
const QString kEventBased = u"Event-Based"_s;
const QString kMonthly = u"Monthly"_s;
const QString kOneTime = u"One-Time"_s;
const QString kYearly = u"Yearly"_s;
const QString kTransport = u"Transport"_s;

// The namespace of the default categories' name-based ids; never change it,
// or machines seeded before and after would create different rows again.
const QUuid &defaultCategoryNamespace()
{
    static const QUuid space(u"1f670272-c359-47df-8cd6-a2dcc45328ed"_s);
    return space;
}

// The columns the fee setup may change on a category.
const QStringList &editableColumns()
{
    static const QStringList columns{u"name"_s, u"frequency"_s, u"amount"_s, u"applied_to_grade"_s};
    return columns;
}

// A category's name is copied into every bill made from it.
void checkCategoryTexts(const QVariantMap &row)
{
    InputRules::checkColumns(row, {{u"name"_s, u"Fee Name"_s}, {u"frequency"_s, u"Frequency"_s},
                                   {u"applied_to_grade"_s, u"Grade"_s}, {u"applied_to_class"_s, u"Grade"_s}});
}

QString textOrNa(const QVariant &value)
{
    // Null and empty text both become "N/A", the form in which a bill or payment stores a missing
    // grade or section.
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? u"N/A"_s : text;
}

// A category of no grade ("All" or none) applies to every student.
bool appliesTo(const QString &categoryGrade, const QString &normalizedStudentGrade)
{
    // The second argument must already be normalized; just the category's side is normalized here.
    // A category for "Grade 5" then matches a student whose grade was reduced to "5".
    const QString grade = categoryGrade.trimmed();
    if (grade.isEmpty() || grade == kAll)
        return true;
    return FeeRepository::normalizedGrade(grade) == normalizedStudentGrade;
}

// What the bill run needs of a category row, held in memory so that the table is read once per run
// rather than once per student.
struct Category {
    QString id;
    QString name;
    QString frequency;
    QString grade;
    double amount = 0.0;
};

} // namespace

FeeRepository::FeeRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QString FeeRepository::defaultCategoryId(const QString &schoolId, const QString &name)
{
    // The id depends on the school and the name alone, so machines that seed the same default
    // separately arrive at the same row. Renaming a default in the code would therefore give it a
    // new id.
    return RecordConventions::nameBasedId(defaultCategoryNamespace(), schoolId, name);
}

QString FeeRepository::normalizedGrade(const QString &grade)
{
    // Drops the prefix wherever it stands, case-sensitively: "Grade 5" and " 5 " both give "5".
    // The student query of the bill run does the same in SQL with TRIM and REPLACE, and the two
    // must change together.
    return QString(grade).remove(u"Grade "_s).trimmed();
}

void FeeRepository::ensureDefaultCategoriesExist()
{
    // Unlike the setup defaults this set includes Transport. The line is logged only when rows
    // were really seeded.
    if (seedDefaults({{u"Admission"_s, kOneTime},
                      {u"Exam Fees"_s, kEventBased},
                      {u"Fine/Penalty"_s, kEventBased},
                      {kTransport, kMonthly}}))
        qInfo().noquote() << u"🌱 Initializing default fee categories in background..."_s;
}

bool FeeRepository::createSetupDefaults()
{
    // Transport is left out here; the bill run creates that category itself once a student's stop
    // carries a fee.
    return seedDefaults({{u"Admission"_s, kOneTime}, {u"Exam Fees"_s, kEventBased}, {u"Fine/Penalty"_s, kEventBased}});
}

bool FeeRepository::seedDefaults(const QList<std::pair<QString, QString>> &namesAndFrequencies)
{
    // All or none, and the check inside the same transaction: a partial set
    // would count as "has categories" and never be completed.
    SqlTransaction tx(m_db);
    // One live category of any name is enough to stop the seeding, so a school that removed some
    // defaults does not get them back while it keeps another. Deleted rows do not count.
    const QVariant live = m_db.scalar(u"SELECT 1 FROM fee_categories WHERE school_id = ? AND is_deleted = 0 LIMIT 1"_s,
                                      {m_schoolId});
    if (live.isValid())
        return false;
    const QString now = RecordConventions::nowTimestamp();
    // A default deleted earlier comes back under its own id. Either way it is
    // the machine's row, not the school's: the school's stored one wins.
    SqlStatement insert = m_db.prepare(
        u"INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, updated_at, "
        "is_synced, is_deleted) VALUES (?, ?, ?, ?, 0.0, 'All', ?, ?, 0) "
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, frequency = excluded.frequency, amount = 0.0, "
        "applied_to_grade = 'All', updated_at = excluded.updated_at, is_synced = excluded.is_synced, is_deleted = 0"_s);
    // One prepared statement serves all rows; the reset after each exec readies it for the next
    // set of values.
    for (const auto &[name, frequency] : namesAndFrequencies) {
        insert.bindAll({defaultCategoryId(m_schoolId, name), m_schoolId, name, frequency, now,
                        RecordConventions::kSeededNotSynced});
        insert.exec();
        insert.reset();
    }
    tx.commit();
    return true;
}

namespace {
// A category's amount as it reaches the table, whoever wrote the row.
void checkCategoryAmount(const QVariantMap &row)
{
    // An update may change just the name, so a missing amount passes. A present one must convert
    // to a number: text such as "abc" is refused here, before the money rules see it.
    if (!row.contains(u"amount"_s))
        return;
    bool ok = false;
    const double amount = row.value(u"amount"_s).toDouble(&ok);
    if (!ok)
        throw AppError(u"Amount: \"%1\" is not a number"_s.arg(row.value(u"amount"_s).toString()));
    InputRules::checkMoney(u"Amount"_s, amount);
}
} // namespace

qint64 FeeRepository::insertFeeCategory(QVariantMap row)
{
    // The checks run before the renaming below, which is why the text check knows both the grade
    // and the class key.
    checkCategoryTexts(row);
    checkCategoryAmount(row);
    // Overwrites whatever school the caller put in the row, so a category always lands in this
    // repository's school.
    row.insert(u"school_id"_s, m_schoolId);
    // The older key is moved to the real column; if both are present, the value under
    // applied_to_class replaces the other.
    if (row.contains(u"applied_to_class"_s))
        row.insert(u"applied_to_grade"_s, row.take(u"applied_to_class"_s));
    // Column names cannot be bound as values, so each key must be a real column of the table
    // before it goes into the SQL text.
    const QStringList known = m_db.tableColumns(u"fee_categories"_s);
    QStringList names;
    QStringList marks;
    QVariantList values;
    // The three lists grow together, which keeps each value at the position of its column and
    // placeholder.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!known.contains(it.key()))
            throw AppError(u"Fee categories have no field \"%1\"."_s.arg(it.key()));
        names << SqlUpsert::quoted(it.key());
        marks << u"?"_s;
        values << it.value();
    }
    m_db.exec(u"INSERT INTO fee_categories (%1) VALUES (%2)"_s.arg(names.join(u", "_s), marks.join(u", "_s)), values);
    return m_db.lastInsertId();
}

QList<QVariantMap> FeeRepository::getAllFeeCategories()
{
    return m_db.query(u"SELECT * FROM fee_categories WHERE is_deleted = 0 AND school_id = ? ORDER BY rowid"_s,
                      {m_schoolId});
}

void FeeRepository::updateFeeCategory(const QString &id, const QVariantMap &changes)
{
    // Checked before any SQL is built, with the same rules as an insert, so an edit cannot store
    // what a new category would be refused.
    checkCategoryTexts(changes);
    checkCategoryAmount(changes);
    QStringList sets;
    QVariantList values;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Keys outside the editable list, such as id, school_id or is_deleted, raise an error
        // instead of being dropped, so a caller never believes a change was kept that was not.
        if (!editableColumns().contains(it.key()))
            throw AppError(u"The fee field \"%1\" cannot be changed."_s.arg(it.key()));
        sets << SqlUpsert::quoted(it.key()) + u" = ?"_s;
        values << it.value();
    }
    // Added after the caller's columns so that each edit carries a new time and is marked as not
    // yet synced. For a change of amount to 500 the text reads "amount" = ?, updated_at = ?,
    // is_synced = 0.
    sets << u"updated_at = ?"_s << u"is_synced = 0"_s;
    // The order follows the placeholders: the changed values are already in the list, then the
    // time, then the id and school of the WHERE.
    values << RecordConventions::nowTimestamp() << id << m_schoolId;
    const int changed = m_db.exec(
        u"UPDATE fee_categories SET %1 WHERE id = ? AND school_id = ? AND is_deleted = 0"_s.arg(sets.join(u", "_s)),
        values);
    // No row matched: the id is unknown, belongs to another school or was deleted in the meantime.
    if (changed == 0)
        throw AppError(u"This fee type no longer exists."_s);
}

void FeeRepository::deleteFeeCategory(const QString &id)
{
    // A count of 0 means no row was deleted, and the caller hears of it through the error.
    if (RecordConventions::softDelete(m_db, u"fee_categories"_s, id) == 0)
        throw AppError(u"This fee type no longer exists."_s);
}

// Loads the categories, the students and the earlier one-off bills into memory, then walks student
// by student: first the ordinary categories, then transport. Everything happens in one
// transaction. Event-based categories take part only when their id is in eventFeeIds. Running the
// same month again is harmless to existing bills, because each bill's id is built from its
// student, fee and month.
int FeeRepository::generateInvoicesForGrade(const QString &billingMonth, const std::optional<QString> &grade,
                                            const QStringList &eventFeeIds)
{
    // No grade, a blank one and "All" each mean the whole school.
    const bool oneGrade = grade && !grade->trimmed().isEmpty() && *grade != kAll;
    const QString targetGrade = oneGrade ? normalizedGrade(*grade) : QString();
    qCInfo(lcBillRun).noquote() << u"DEBUG: Starting Invoice Generation for Month: "_s + billingMonth;
    qCInfo(lcBillRun).noquote() << u"DEBUG: Target Grade: "_s + (oneGrade ? *grade : u"All Grades"_s)
                                       + u" | SchoolID: "_s + m_schoolId;
    // An unreadable month is refused before the transaction opens. The parsed date serves to find
    // the year's first and last month keys; the bills themselves store the text as it was passed.
    const auto billed = BillingMonth::monthOf(billingMonth);
    if (!billed)
        throw AppError(u"\"%1\" is not a billing month."_s.arg(billingMonth));
    const auto [yearFirstKey, yearLastKey] = BillingMonth::yearKeys(int(billed->year()));

    SqlTransaction tx(m_db);

    QList<Category> categories;
    {
        SqlStatement select = m_db.prepare(
            u"SELECT id, name, frequency, amount, applied_to_grade FROM fee_categories "
            "WHERE school_id = ? AND is_deleted = 0 ORDER BY rowid"_s);
        select.bindAll({m_schoolId});
        while (select.step()) {
            // The fields are filled in the struct's order, not the query's: grade is column 4 and
            // amount column 3. A NULL amount becomes 0, which later means the category bills
            // nothing.
            Category c{select.text(0), select.text(1), select.isNull(2) ? QString() : select.text(2),
                       select.isNull(4) ? QString() : select.text(4), select.isNull(3) ? 0.0 : select.real(3)};
            // A category without a frequency is treated as monthly.
            if (c.frequency.isEmpty())
                c.frequency = kMonthly;
            if (c.frequency == kEventBased && !eventFeeIds.contains(c.id))
                continue;
            // For a whole-school run there is no target grade yet; the grade is then compared per
            // student in the loop further down.
            if (oneGrade && !appliesTo(c.grade, targetGrade))
                continue;
            categories.append(c);
        }
    }
    if (!eventFeeIds.isEmpty())
        qCInfo(lcBillRun).noquote() << u"DEBUG: Including Event-Based Fees: "_s + eventFeeIds.join(u", "_s);
    qCInfo(lcBillRun).noquote() << u"DEBUG: Found %1 applicable Fee Categories"_s.arg(categories.size());

    // The grade expression mirrors normalizedGrade(), so students stored as "Grade 5" and as "5"
    // are both found for target "5".
    SqlStatement students = m_db.prepare(
        oneGrade ? u"SELECT id, first_name, last_name, grade, section, bus_stop FROM students "
                   "WHERE school_id = ? AND is_deleted = 0 AND status IN ('active', 'hold') "
                   "AND TRIM(REPLACE(grade, 'Grade ', '')) = ?"_s
                 : u"SELECT id, first_name, last_name, grade, section, bus_stop FROM students "
                   "WHERE school_id = ? AND is_deleted = 0 AND status IN ('active', 'hold')"_s);
    students.bindAll(oneGrade ? QVariantList{m_schoolId, targetGrade} : QVariantList{m_schoolId});
    struct Student {
        QString id, name, grade, section, busStop;
    };
    QList<Student> selected;
    while (students.step()) {
        // Grade and section get their "N/A" form here because they are copied into the bill as
        // they stand.
        selected.append({students.text(0), students.text(1) + u' ' + students.text(2), textOrNa(students.value(3)),
                         textOrNa(students.value(4)), students.isNull(5) ? QString() : students.text(5)});
    }
    qCInfo(lcBillRun).noquote() << u"DEBUG: Found %1 students matching criteria (Active/Hold)"_s.arg(selected.size());
    // This return also comes before the transport part, so transport bills too need at least one
    // category that passed the filters above.
    if (selected.isEmpty() || categories.isEmpty()) {
        qCInfo(lcBillRun).noquote() << u"DEBUG: Generation skipped. Either students or categories were empty."_s;
        return 0;
    }

    // Who already has a One-Time bill (ever) or a Yearly one (this Bikram
    // Sambat year), read once per category instead of once per student;
    // deleted bills count too.
    QHash<QString, QSet<QString>> alreadyBilled;
    {
        SqlStatement ever = m_db.prepare(
            u"SELECT student_id FROM fee_invoices WHERE school_id = ? AND category_id = ?"_s);
        SqlStatement thisYear = m_db.prepare(
            u"SELECT student_id FROM fee_invoices WHERE school_id = ? AND category_id = ? "
            "AND billing_month BETWEEN ? AND ?"_s);
        for (const Category &c : std::as_const(categories)) {
            // Monthly and event-based fees need no lookup: their bill's id contains the month, and
            // the insert skips an id that exists. One-Time and Yearly fees do, since a bill from
            // another month has another id.
            if (c.amount <= 0 || (c.frequency != kOneTime && c.frequency != kYearly))
                continue;
            SqlStatement &select = c.frequency == kOneTime ? ever : thisYear;
            // The two prepared statements are shared by all categories, so each use starts with a
            // reset and new values.
            select.reset();
            if (c.frequency == kOneTime)
                select.bindAll({m_schoolId, c.id});
            else
                select.bindAll({m_schoolId, c.id, yearFirstKey, yearLastKey});
            QSet<QString> &set = alreadyBilled[c.id];
            while (select.step())
                set.insert(select.text(0));
        }
    }

    const QString now = RecordConventions::nowTimestamp();
    // A conflicting id is ignored rather than updated. A second run therefore leaves a bill that
    // is already partly paid with its balance, and a bill flagged as deleted still holds its id
    // and is not raised again.
    SqlStatement insert = m_db.prepare(
        u"INSERT OR IGNORE INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
        "fee_name, billing_month, amount_due, remaining_balance, scholarship_amount, status, raised_at, updated_at, is_synced, "
        "is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Unpaid', ?, ?, 0, 0)"_s);
    // A scholarship active now lowers the bills raised now; bills raised
    // before keep their amounts.
    const QHash<QString, Grant> grants = activeScholarships();
    // When the bills were raised, as an instant every office reads alike.
    const QString raised = NepalDay::nowStamp();
    SqlStatement stopQuery = m_db.prepare(
        u"SELECT stop_name, monthly_fee FROM transport_stops WHERE id = ? AND is_deleted = 0"_s);
    // A stop as looked up once; found stays false for an id without a live row, so the miss is
    // remembered as well.
    struct Stop {
        bool found = false;
        QString name;
        double fee = 0.0;
    };
    QHash<QString, Stop> stops;
    // Filled at the first student who needs a transport bill, so a run without one neither looks
    // for the category nor creates it.
    std::optional<QString> transportCategory;

    int count = 0;
    // Raises one bill, net of the student's scholarship. The grant is looked up by student and
    // category name, and its share is worked out in Decimal. If a fee of 1000 has a grant taking
    // 250 off, amount_due and remaining_balance are both 750 and scholarship_amount is 250.
    // Without a grant the full fee is due.
    const auto bill = [&](const QString &id, const Student &s, const QString &categoryId, const QString &category,
                          const QString &feeName, double amount) {
        const Decimal base = Decimal::fromDouble(amount).value_or(Decimal());
        const auto grant = grants.constFind(grantKey(s.id, category));
        const Decimal off = grant == grants.cend() ? Decimal() : grant->off(base);
        const double net = (base - off).toDouble();
        insert.reset();
        insert.bindAll({id, m_schoolId, s.id, s.grade, s.section, categoryId, feeName, billingMonth, net, net, off.toDouble(),
                        raised, now});
        insert.exec();
        ++count;
    };

    for (const Student &s : std::as_const(selected)) {
        qCDebug(lcBillRun).noquote() << u"--- Processing Student: %1 (ID: %2) ---"_s.arg(s.name, s.id);
        // "N/A" is turned back into an empty grade for the comparison. Such a student is matched
        // by categories open to all grades, not by one meant for a particular grade.
        const QString studentGrade = normalizedGrade(s.grade == u"N/A"_s ? QString() : s.grade);
        for (const Category &c : std::as_const(categories)) {
            // The grade test matters in a whole-school run, where the category list still holds
            // the fees of every grade.
            if (c.amount <= 0 || !appliesTo(c.grade, studentGrade))
                continue;
            if ((c.frequency == kOneTime || c.frequency == kYearly) && alreadyBilled.value(c.id).contains(s.id))
                continue;
            // Student, category and month make the id, so one category gives a student at most one
            // bill per month.
            bill(s.id + u'_' + c.id + u'_' + billingMonth, s, c.id, c.name, c.name, c.amount);
        }

        // The text "null" is treated like an empty stop. The ordinary fees are already billed at
        // this point, so continue skips only transport.
        if (s.busStop.isEmpty() || s.busStop == u"null"_s) {
            qCDebug(lcBillRun).noquote() << u"  [-] No Bus Stop assigned to this student."_s;
            continue;
        }
        qCDebug(lcBillRun).noquote() << u"  [*] Checking Transport for Stop ID: "_s + s.busStop;
        // Many students share a stop; the first one reads it and the rest use the remembered
        // result, whether the stop was found or not.
        auto found = stops.find(s.busStop);
        if (found == stops.end()) {
            Stop stop;
            stopQuery.reset();
            stopQuery.bindAll({s.busStop});
            if (stopQuery.step()) {
                // A stop without a fee bills nothing rather than failing the school's run.
                stop = {true, stopQuery.text(0), stopQuery.isNull(1) ? 0.0 : stopQuery.real(1)};
            }
            found = stops.insert(s.busStop, stop);
        }
        if (!found->found) {
            qCDebug(lcBillRun).noquote() << u"  [!] Transport Stop ID %1 NOT FOUND in transport_stops table!"_s.arg(s.busStop);
            continue;
        }
        qCDebug(lcBillRun).noquote() << u"  [+] Transport Stop Found: "_s + found->name;
        // Tested before the category is looked up, so a free stop does not cause a Transport
        // category to be made.
        if (found->fee <= 0)
            continue;
        if (!transportCategory) {
            // The school's own live category named Transport comes first, the oldest by rowid if
            // there are several.
            const QVariant id = m_db.scalar(
                u"SELECT id FROM fee_categories WHERE school_id = ? AND name = 'Transport' AND is_deleted = 0 "
                "ORDER BY rowid LIMIT 1"_s,
                {m_schoolId});
            if (id.isValid()) {
                transportCategory = id.toString();
            } else {
                // The default's own id, so two offices billing without one make one category.
                // A new one is the machine's; reviving the school's deleted one is this run's doing.
                transportCategory = defaultCategoryId(m_schoolId, kTransport);
                m_db.exec(u"INSERT INTO fee_categories (id, school_id, name, amount, frequency, applied_to_grade, "
                          "updated_at, is_synced, is_deleted) VALUES (?, ?, 'Transport', 0.0, 'Monthly', 'All', ?, ?, 0) "
                          "ON CONFLICT(id) DO UPDATE SET name = excluded.name, is_deleted = 0, is_synced = 0, "
                          "updated_at = excluded.updated_at"_s,
                          {*transportCategory, m_schoolId, now, RecordConventions::kSeededNotSynced});
            }
        }
        // The id names neither stop nor category, so a student gets one transport bill per month
        // even if the stop changes between two runs. The plain category name is passed for the
        // scholarship lookup, while the bill shows the stop: for one named "Chowk", "Transport Fee
        // (Chowk)".
        bill(u"TRANS_"_s + s.id + u'_' + billingMonth, s, *transportCategory, kTransport,
             u"Transport Fee ("_s + found->name + u')', found->fee);
    }
    tx.commit();
    qCInfo(lcBillRun).noquote() << u"DEBUG: Finished. Total entries created: %1"_s.arg(count);
    return count;
}

void FeeRepository::createInitialAdmissionInvoice(const StudentModel &student)
{
    // A school without a live admission category gets no bill, and that is not an error.
    if (const std::optional<AdmissionFee> fee = admissionFee())
        createInitialAdmissionInvoice(student, *fee);
}

// Finds the first live category, by rowid, whose name contains "Admission", and pairs it with the
// current billing month. The result holds nothing about a student, so a caller can read it once
// and pass it to the overload below for several students.
std::optional<FeeRepository::AdmissionFee> FeeRepository::admissionFee()
{
    SqlStatement category = m_db.prepare(
        u"SELECT id, name, amount FROM fee_categories WHERE school_id = ? AND is_deleted = 0 "
        "AND name LIKE '%Admission%' ORDER BY rowid LIMIT 1"_s);
    category.bind(1, m_schoolId);
    if (!category.step())
        return std::nullopt;
    return AdmissionFee{category.text(0), category.text(1), category.real(2), BillingMonth::currentKey()};
}

// Bills one student for an admission fee already looked up, less any active scholarship. The bill
// carries the category's id, so when that category is One-Time a later bill run counts the student
// as already billed and raises no second one.
void FeeRepository::createInitialAdmissionInvoice(const StudentModel &student, const AdmissionFee &fee)
{
    const Decimal base = Decimal::fromDouble(fee.amount).value_or(Decimal());
    // Reads the grants of this student only, unlike the bill run, which loads the whole school's.
    const QHash<QString, Grant> grants = activeScholarships(student.id);
    const auto grant = grants.constFind(grantKey(student.id, fee.name));
    const Decimal exactDiscount = grant == grants.cend() ? Decimal() : grant->off(base);
    // The subtraction is done in exact decimals, and only the results are turned into doubles for
    // the table.
    const double net = (base - exactDiscount).toDouble();
    const double discount = exactDiscount.toDouble();
    const QString now = RecordConventions::nowTimestamp();
    // The id holds student and category but no month, so calling this again, even months later,
    // adds nothing.
    m_db.exec(u"INSERT OR IGNORE INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, "
              "amount_due, remaining_balance, scholarship_amount, status, raised_at, updated_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Unpaid', ?, ?)"_s,
              {u"INV-"_s + student.id + u'-' + fee.categoryId, m_schoolId, student.id, fee.categoryId, fee.name,
               fee.billingMonth, net, net, discount, NepalDay::nowStamp(), now});
}

// Raises a penalty for one student at the full amount: no scholarship is looked up and
// scholarship_amount is 0. It falls into the current billing month.
void FeeRepository::createManualInvoice(const QString &feeName, const QString &grade, const QString &studentId,
                                        const QString &section, double amount)
{
    InputRules::checkText(u"Penalty Reason"_s, feeName);
    InputRules::checkPayment(u"Penalty Amount"_s, amount);
    // The penalty hangs on the school's Fine/Penalty category when a live one exists; otherwise
    // the bill gets a fixed category id, so a deleted category does not prevent a fine.
    const QVariant category = m_db.scalar(
        u"SELECT id FROM fee_categories WHERE school_id = ? AND name = 'Fine/Penalty' AND is_deleted = 0 "
        "ORDER BY rowid LIMIT 1"_s,
        {m_schoolId});
    // A new random id each time and no conflict clause: the same fine entered twice makes two
    // bills, as two offences may have the same reason and amount.
    m_db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
              "fee_name, billing_month, amount_due, remaining_balance, scholarship_amount, status, raised_at, updated_at, "
              "is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0, 'Unpaid', ?, ?, 0, 0)"_s,
              {RecordConventions::newUuid(), m_schoolId, studentId, grade, section,
               category.isValid() ? category.toString() : u"CAT-PENALTY-GENERAL"_s, feeName,
               BillingMonth::currentKey(), amount, amount, NepalDay::nowStamp(), RecordConventions::nowTimestamp()});
}

// --- Payments and the wallet's movements ---

namespace {

// A rest below half a paisa cannot be collected: the bill is settled.
const Decimal &halfPaisa()
{
    static const Decimal half = *Decimal::fromText(u"0.005");
    return half;
}

// What a payment may leave unapplied: the counter accepts a 0.01 surplus.
const Decimal &unappliedTolerance()
{
    static const Decimal tolerance = *Decimal::fromText(u"0.01");
    return tolerance;
}

// A missing amount is an error, not 0: a balance read as 0 would mark the bill Paid without any
// money. The text in `what` names the record in the message.
Decimal requiredAmount(SqlStatement &statement, int column, const QString &what)
{
    if (statement.isNull(column))
        throw AppError(u"The %1 has no amount recorded; the payment was not saved."_s.arg(what));
    const std::optional<Decimal> amount = Decimal::fromDouble(statement.real(column));
    if (!amount)
        throw AppError(u"The %1's amount cannot be read; the payment was not saved."_s.arg(what));
    return *amount;
}

// The caller's figures pass the money checks first; this guards the step into exact decimals,
// which can refuse a value.
Decimal paymentAmount(double amount)
{
    const std::optional<Decimal> exact = Decimal::fromDouble(amount);
    if (!exact)
        throw AppError(u"A payment amount is too large."_s);
    return *exact;
}

} // namespace

// Spreads a discount and a payment over the invoices in the order given, the discount first on
// each. With bills of 300 and 500, a discount of 100 and a total of 400, the first takes 100 and
// 200 and is Paid; the second takes the remaining 200 and is Partial with 300 left. Returns the
// new payment's id, or nothing when the list is empty or its first invoice does not exist. The
// invoices must belong to one student.
std::optional<QString> FeeRepository::processPartialPayment(const QStringList &invoiceIds,
                                                            const QString &paymentMethod, double walletAmount,
                                                            double bankAmount, double cashAmount, double discount,
                                                            double payTotal, const QString &bankReference)
{
    InputRules::checkText(u"Bank Reference"_s, bankReference);
    // Fixed before the transaction: every row of one payment carries the same stamp.
    const Clock::TimePoint at = Clock::now();
    const QString now = RecordConventions::timestamp(at);
    // The payment's own date carries Nepal's offset, so its day is Nepal's on any machine.
    const QString paidAt = NepalDay::stamp(at);
    // Made up front because the shares written in the loop refer to it before the payment's own
    // row is inserted.
    const QString transactionId = RecordConventions::newUuid();

    // Each figure says what is wrong with it: not a number, below 0, past the
    // bound or finer than a paisa.
    InputRules::checkMoney(u"Wallet"_s, walletAmount);
    InputRules::checkMoney(u"Bank"_s, bankAmount);
    InputRules::checkMoney(u"Cash"_s, cashAmount);
    InputRules::checkMoney(u"Discount"_s, discount);
    InputRules::checkMoney(u"Total"_s, payTotal);
    // A discount alone is accepted, so a bill can be settled without money.
    if (payTotal == 0 && discount == 0)
        throw AppError(u"Total: an amount of 0 is not a payment"_s);
    if (invoiceIds.isEmpty())
        return std::nullopt;

    SqlTransaction tx(m_db);
    SqlStatement readInvoice =
        m_db.prepare(u"SELECT student_id, amount_due, remaining_balance FROM fee_invoices WHERE id = ? LIMIT 1"_s);
    // The first invoice decides whose payment this is; the wallet, the shares and the payment row
    // all use that student.
    readInvoice.bindAll({invoiceIds.first()});
    if (!readInvoice.step())
        return std::nullopt;
    const QString studentId = readInvoice.text(0);
    // The same statement reads each invoice again in the loop below.
    readInvoice.reset();

    // Grade and section are copied into the payment and the wallet log as they are now. A student
    // row that cannot be found leaves both null, stored as "N/A".
    QVariant grade;
    QVariant section;
    {
        SqlStatement student = m_db.prepare(u"SELECT grade, section FROM students WHERE id = ? LIMIT 1"_s);
        student.bindAll({studentId});
        if (student.step()) {
            grade = student.value(0);
            section = student.value(1);
        }
    }
    const QString gradeText = textOrNa(grade);
    const QString sectionText = textOrNa(section);

    // The wallet is checked before anything is written: spending more than it
    // holds would pay the invoices with money the school never received.
    // Worked in exact decimals: a bill's status and the wallet's log must not
    // hang on binary rounding.
    const Decimal wallet = paymentAmount(walletAmount);
    const Decimal exactDiscount = paymentAmount(discount);
    const Decimal exactPayTotal = paymentAmount(payTotal);
    Decimal previousBalance;
    if (wallet.sign() > 0) {
        SqlStatement credit =
            m_db.prepare(u"SELECT balance, is_deleted FROM student_credits WHERE student_id = ? LIMIT 1"_s);
        credit.bindAll({studentId});
        // Without a live wallet row the balance stays 0, so any draw is refused. With 200 in the
        // wallet, a draw of 250 fails and one of exactly 200 passes.
        if (credit.step() && credit.int64(1) == 0)
            previousBalance = requiredAmount(credit, 0, u"student's wallet"_s);
        if (wallet > previousBalance)
            throw AppError(u"The wallet holds NPR %1; NPR %2 cannot be taken from it."_s.arg(
                MoneyText::fixed(previousBalance, 2), MoneyText::fixed(wallet, 2)));
    }

    // What is still to be handed out; each invoice lowers the two pools by what it takes.
    Decimal discountPool = exactDiscount;
    Decimal paymentPool = exactPayTotal;
    SqlStatement updateInvoice = m_db.prepare(
        u"UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    SqlStatement hasShares =
        m_db.prepare(u"SELECT 1 FROM fee_payment_allocations WHERE invoice_id = ? AND is_deleted = 0 LIMIT 1"_s);
    // The sync settles an invoice from these rows, so each payment leaves one
    // per invoice it touched. What was paid before any row existed is kept as
    // an opening row whose id every machine derives alike.
    SqlStatement share = m_db.prepare(
        u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
        "discount_amount, paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
        "ON CONFLICT(id) DO NOTHING"_s);
    const auto recordShare = [&](const QString &id, const QVariant &transaction, const QString &invoiceId,
                                 double discountPart, double paidPart) {
        share.reset();
        share.bindAll({id, m_schoolId, transaction, invoiceId, studentId, discountPart, paidPart, now});
        share.exec();
    };
    for (const QString &id : invoiceIds) {
        // Once both pools are empty the remaining invoices are left untouched.
        if (paymentPool.sign() <= 0 && discountPool.sign() <= 0)
            break;
        readInvoice.reset();
        readInvoice.bindAll({id});
        // An id without a row is passed over; the money it might have taken stays in the pools for
        // the next invoices.
        if (!readInvoice.step())
            continue;
        const Decimal due = requiredAmount(readInvoice, 1, u"invoice"_s);
        Decimal rest = requiredAmount(readInvoice, 2, u"invoice"_s);
        // The balance before this payment, needed below to tell how much was paid earlier.
        const Decimal before = rest;
        Decimal discountPart;
        Decimal paidPart;
        if (discountPool.sign() > 0 && rest.sign() > 0) {
            // Never more than the bill still owes, so the balance cannot fall below zero and the
            // surplus moves on to the next bill.
            discountPart = std::min(discountPool, rest);
            discountPool -= discountPart;
            rest -= discountPart;
        }
        if (paymentPool.sign() > 0 && rest.sign() > 0) {
            paidPart = std::min(paymentPool, rest);
            paymentPool -= paidPart;
            rest -= paidPart;
        }
        // A remainder such as 0.004 becomes exactly 0, so the status below reads Paid and not
        // Partial.
        if (rest.abs() < halfPaisa())
            rest = Decimal();
        // Compared with the amount due: for a bill of 500, a rest of 0 is Paid, 300 is Partial and
        // 500 is still Unpaid.
        const QString status = rest.sign() <= 0 ? u"Paid"_s : rest >= due ? u"Unpaid"_s : u"Partial"_s;
        updateInvoice.reset();
        updateInvoice.bindAll({rest.toDouble(), status, now, id});
        updateInvoice.exec();
        // A bill that owed nothing has its status written again but gets no share, as no money
        // went to it.
        if (discountPart.sign() <= 0 && paidPart.sign() <= 0)
            continue;
        hasShares.reset();
        hasShares.bindAll({id});
        // Must come before this payment's own share is written, or hasShares would find that one.
        // A bill of 500 with 300 left and no shares gets an opening row of 200 paid, without a
        // transaction; the fixed id and the conflict clause keep it single.
        if (!hasShares.step() && due - before >= halfPaisa())
            recordShare(u"OPEN-"_s + id, QVariant(), id, 0.0, (due - before).toDouble());
        hasShares.reset();
        recordShare(RecordConventions::newUuid(), transactionId, id, discountPart.toDouble(), paidPart.toDouble());
    }
    // Decided only after the loop, when it is known what the bills could take. If 500 is entered
    // for bills owing 480, 20 is left over and the error comes before the commit. Each pool is
    // tested on its own, so a leftover of 0.01 in either is let through.
    if (discountPool > unappliedTolerance() || paymentPool > unappliedTolerance())
        throw AppError(u"The selected invoices owe less than the amount entered; NPR %1 would go to no invoice."_s.arg(
            MoneyText::fixed(std::max(discountPool, Decimal()) + std::max(paymentPool, Decimal()), 2)));

    // total_amount is the payment plus the discount, 500 for 400 and 100, while paid_amount counts
    // cash and bank only and the wallet's part goes to advance_amount. invoice_ids keeps the whole
    // list as passed; which invoice received how much stands in the shares.
    m_db.exec(u"INSERT INTO fee_transactions (id, student_id, school_id, student_grade, student_section, total_amount, "
              "discount_amount, advance_amount, paid_amount, cash_amount, bank_amount, bank_ref_no, invoice_ids, "
              "payment_date, updated_at, payment_method, is_synced, is_deleted) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"_s,
              {transactionId, studentId, m_schoolId, gradeText, sectionText,
               (exactPayTotal + exactDiscount).toDouble(), discount, walletAmount,
               (paymentAmount(cashAmount) + paymentAmount(bankAmount)).toDouble(), cashAmount, bankAmount,
               bankReference.trimmed().isEmpty() ? QVariant() : QVariant(bankReference.trimmed()),
               invoiceIds.join(u','), paidAt, now, paymentMethod});

    if (wallet.sign() > 0) {
        // Exactly what is left, however small, so the log's figures add up.
        const double newBalance = std::max(previousBalance - wallet, Decimal()).toDouble();
        // The balance and its log entry are written in the payment's own transaction, so neither
        // can exist without the other. A draw of 150 from 200 stores a balance of 50 and logs 150,
        // 200 and 50.
        m_db.exec(u"UPDATE student_credits SET balance = ?, updated_at = ?, is_synced = 0 WHERE student_id = ?"_s,
                  {newBalance, now, studentId});
        m_db.exec(u"INSERT INTO student_credit_logs (id, student_id, school_id, student_grade, student_section, "
                  "transaction_id, type, amount, previous_balance, new_balance, remarks, updated_at, is_synced, "
                  "is_deleted) VALUES (?, ?, ?, ?, ?, ?, 'USAGE', ?, ?, ?, 'Used credit for fees', ?, 0, 0)"_s,
                  {RecordConventions::newUuid(), studentId, m_schoolId, gradeText, sectionText, transactionId,
                   walletAmount, previousBalance.toDouble(), newBalance, now});
    }
    // Invoices, shares, the payment row and the wallet become permanent together here; the id is
    // returned only after that.
    tx.commit();
    return transactionId;
}

QList<QVariantMap> FeeRepository::getCreditLogs(const QString &studentId)
{
    // Newest first by the time of the last change.
    return m_db.query(u"SELECT * FROM student_credit_logs WHERE student_id = ? ORDER BY updated_at DESC"_s,
                      {studentId});
}
