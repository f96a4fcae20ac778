#include "features/finance/data/FeeRepository.h"

#include <algorithm>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "features/students/models/StudentModel.h"

FeeRepository::FeeRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

void FeeRepository::ensureDefaultCategoriesExist()
{
    const QVariant live = m_db.scalar(
        QStringLiteral("SELECT 1 FROM fee_categories WHERE school_id = ? AND is_deleted = 0 LIMIT 1"), {m_schoolId});
    if (live.isValid())
        return;
    qInfo().noquote() << QStringLiteral("🌱 Initializing default fee categories in background...");

    static const std::pair<const char16_t *, const char16_t *> kDefaults[] = {
        {u"Admission", u"One-Time"},
        {u"Exam Fees", u"Event-Based"},
        {u"Fine/Penalty", u"Event-Based"},
        {u"Transport", u"Monthly"},
    };
    // All four or none: a partial set would count as "has categories" and never be completed.
    SqlTransaction tx(m_db);
    for (const auto &[name, frequency] : kDefaults) {
        m_db.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, "
                                 "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 0.0, 'All', ?, 0, 0)"),
                  {RecordConventions::newUuid(), m_schoolId, QString::fromUtf16(name), QString::fromUtf16(frequency),
                   RecordConventions::nowTimestamp()});
    }
    tx.commit();
}

void FeeRepository::createInitialAdmissionInvoice(const StudentModel &student)
{
    using namespace Qt::StringLiterals;
    const QVariantMap category = m_db.queryOne(
        u"SELECT id, name, amount FROM fee_categories WHERE school_id = ? AND is_deleted = 0 "
        "AND name LIKE '%Admission%' ORDER BY rowid LIMIT 1"_s,
        {m_schoolId});
    if (category.isEmpty())
        return;
    const QString categoryId = category.value(u"id"_s).toString();
    const QString name = category.value(u"name"_s).toString();
    const double base = category.value(u"amount"_s).toDouble();
    double discount = 0.0;
    const QVariantMap scholarship = m_db.queryOne(
        u"SELECT discount_type, discount_value FROM scholarships WHERE student_id = ? AND name = ? "
        "AND is_active = 1 AND is_deleted = 0 ORDER BY rowid LIMIT 1"_s,
        {student.id, name});
    if (!scholarship.isEmpty()) {
        discount = scholarship.value(u"discount_value"_s).toDouble();
        if (scholarship.value(u"discount_type"_s).toString() == u"Percentage"_s)
            discount = base * discount / 100.0;
        discount = std::min(discount, base);
    }
    const double net = base - discount;
    m_db.exec(u"INSERT OR IGNORE INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, "
              "amount_due, remaining_balance, scholarship_amount, status, updated_at) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Unpaid', ?)"_s,
              {u"INV-"_s + student.id + u'-' + categoryId, m_schoolId, student.id, categoryId, name,
               Clock::nowDateTime().toString(u"yyyy-MM"_s), net, net, discount, RecordConventions::nowTimestamp()});
}
