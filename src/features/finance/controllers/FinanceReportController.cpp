#include "features/finance/controllers/FinanceReportController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/FinanceReportRepository.h"

using namespace Qt::StringLiterals;

FinanceReportController::FinanceReportController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db)
{
    // The range holds Nepal's dates (read with .date()), as the month pickers set them.
    const NepaliDateTime today = NepaliDateTime::now();
    m_end = today.toDateTime();
    m_start = NepaliDateTime(today.year(), today.month(), 1).toDateTime();
    m_report = QVariantMap{
        {u"total_income"_s, 0.0},        {u"total_expense"_s, 0.0},
        {u"fee_income"_s, 0.0},          {u"other_income"_s, 0.0},
        {u"expense_breakdown"_s, QVariantList()}, {u"asset_inventory_value"_s, 0.0},
        {u"asset_acquisitions"_s, 0.0},
    };
}

void FinanceReportController::loadReport()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit changed();
    const QString start = m_start.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
    const QString end = m_end.toString(u"yyyy-MM-dd"_s) + u" 23:59:59"_s;
    onUi(m_db.run([start, end](SqlConnection &c) { return FinanceReportRepository(c).getFinancialSummary(end, start); }))
        .then(whileAlive(this,
              [this, generation](const QVariantMap &summary) {
                  if (generation != m_generation)
                      return;
                  m_report = summary;
                  m_loading = false;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            if (generation != m_generation)
                return;
            m_loading = false;
            emit changed();
            emit failed(QString::fromUtf8(e.what()));
        }));
}

void FinanceReportController::updateRange(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    loadReport();
}
