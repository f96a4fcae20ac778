// The receipt centre's reads of the wallet movements: AdvanceRepository
// members kept apart from the deposit's writes.
#include "features/finance/data/AdvanceRepository.h"

#include <QHash>

#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/utils/NepalDay.h"
#include "features/finance/data/FeeReportFilter.h"

using namespace Qt::StringLiterals;

namespace {

const QString kMovementsFrom = u" FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
                               "WHERE l.is_deleted = 0 AND l.school_id = ?"_s;

double realOf(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Newest first; of two movements of one millisecond the later written is
// the newer, so a wallet's remaining is the balance it was left at.
const QString kNewestFirst = u" ORDER BY l.updated_at DESC, l.rowid DESC"_s;
const QString kMovementColumns = u"SELECT l.*, s.first_name || ' ' || s.last_name AS student_name, s.roll_no"_s;

Decimal exact(const QVariant &v) { return Decimal::fromVariant(v).value_or(Decimal()); }

} // namespace

QList<QVariantMap> AdvanceRepository::getAllCreditLogs(const std::optional<QDate> &from,
                                                   const std::optional<QString> &grade, const QString &search,
                                                   const std::optional<QString> &section,
                                                   const std::optional<QDate> &to)
{
    QVariantList params{m_schoolId};
    const QString where = FeeReportFilter{from, grade, search, section, to}
                              .conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s,
                                          u"l.updated_at"_s, params);
    return m_db.query(kMovementColumns + kMovementsFrom + where + kNewestFirst, params);
}


QList<AdvanceRepository::WalletLine> AdvanceRepository::getWalletLines(const FeeReportFilter &filter,
                                                                       std::optional<qint64> asOf, qint64 *latest)
{
    if (latest)
        *latest = m_db.scalar(u"SELECT IFNULL(MAX(rowid), 0) FROM student_credit_logs"_s).toLongLong();
    QVariantList params{m_schoolId};
    QString where = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s, params);
    if (asOf || latest) {
        where += u" AND l.rowid <= ?"_s;
        params << (asOf ? *asOf : *latest);
    }
    // One pass over the movements, keeping a line per student, not the rows.
    SqlStatement statement = m_db.prepare(
        u"SELECT l.student_id, l.type, l.amount, l.previous_balance, l.new_balance, l.student_grade, "
        "l.student_section, s.first_name || ' ' || s.last_name AS student_name, s.roll_no"_s
        + kMovementsFrom + where + kNewestFirst);
    statement.bindAll(params);
    QList<WalletLine> lines;
    QHash<QString, qsizetype> lineOf;
    while (statement.step()) {
        const QString studentId = statement.text(0);
        auto found = lineOf.constFind(studentId);
        if (found == lineOf.constEnd()) {
            found = lineOf.insert(studentId, lines.size());
            WalletLine line;
            line.studentId = studentId;
            line.newest = {{u"student_id"_s, studentId},
                           {u"student_name"_s, statement.value(7)},
                           {u"roll_no"_s, statement.value(8)},
                           {u"student_grade"_s, statement.value(5)},
                           {u"student_section"_s, statement.value(6)}};
            line.remaining = exact(statement.value(4));
            lines.append(line);
        }
        WalletLine &line = lines[*found];
        line.opening = exact(statement.value(3));
        if (statement.text(1) == u"USAGE")
            line.used += exact(statement.value(2));
    }
    return lines;
}

QList<QVariantMap> AdvanceRepository::getWalletMovements(const QString &studentId, const FeeReportFilter &filter,
                                                           std::optional<qint64> asOf)
{
    QVariantList params{m_schoolId};
    QString where = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s, params);
    where += u" AND l.student_id = ?"_s;
    params << studentId;
    if (asOf) {
        where += u" AND l.rowid <= ?"_s;
        params << *asOf;
    }
    return m_db.query(kMovementColumns + kMovementsFrom + where + kNewestFirst, params);
}

QVariantMap AdvanceRepository::getWalletSummary(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                            const QString &search, const std::optional<QString> &section,
                                            const std::optional<QDate> &to)
{
    const FeeReportFilter filter = FeeReportFilter{from, grade, search, section, to};
    double opening = 0.0;
    if (from) {
        QVariantList params{m_schoolId};
        QString where = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s,
                                          params, false);
        where += u" AND "_s + NepalDay::sql(u"l.updated_at"_s) + u" < ?"_s;
        params << from->toString(u"yyyy-MM-dd"_s);
        opening = realOf(m_db.scalar(
            u"SELECT SUM(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END)"_s + kMovementsFrom + where,
            params));
    }
    QVariantList params{m_schoolId};
    const QString where =
        filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s, params);
    const QVariantMap row = m_db.queryOne(
        u"SELECT COUNT(*) AS count, SUM(CASE WHEN l.type = 'USAGE' THEN l.amount ELSE 0 END) AS used, "
        "SUM(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE 0 END) AS deposited"_s +
            kMovementsFrom + where,
        params);
    const double used = realOf(row.value(u"used"_s));
    const double deposited = realOf(row.value(u"deposited"_s));
    return {{u"count"_s, row.value(u"count"_s).toInt()},
            {u"opening_balance"_s, opening},
            {u"used_amount"_s, used},
            {u"current_balance"_s, opening + deposited - used},
            {u"total"_s, deposited}};
}
