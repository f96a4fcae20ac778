#include "features/finance/data/FeeRepository.h"

#include <algorithm>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "features/students/models/StudentModel.h"

FeeRepository::FeeRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

void FeeRepository::ensureDefaultCategoriesExist()
{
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
