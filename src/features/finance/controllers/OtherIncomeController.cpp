#include "features/finance/controllers/OtherIncomeController.h"

#include <memory>

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RowSlices.h"
#include "core/utils/Await.h"
#include "features/finance/utils/OtherIncomeExportHelper.h"

using namespace Qt::StringLiterals;

OtherIncomeController::OtherIncomeController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QStringList OtherIncomeController::allCategorySuggestions() const
{
    QStringList out;
    for (const QString &category : OtherIncomeRepository::defaultCategories()) {
        if (!out.contains(category))
            out << category;
    }
    return out;
}

void OtherIncomeController::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

QFuture<void> OtherIncomeController::saveIncome(const QString &category, const QDateTime &date,
                                                const QString &paymentMethod, const QString &receivedFrom,
                                                const QString &referenceNo, double amount, const QString &remarks)
{
    setLoading(true);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([=](SqlConnection &c) {
            OtherIncomeRepository(c).addOtherIncome(category, date, paymentMethod, receivedFrom, referenceNo, amount,
                                                    remarks);
        }),
        [this, promise] {
            setLoading(false);
            promise->finish();
        },
        [this, promise](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error saving income: "_s + errorText(error);
            setLoading(false);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

PdfTableRows OtherIncomeController::exportFeed(DatabaseHelper &db, const Filter &filter, bool all)
{
    return RowSlices::feed(db, [filter = all ? Filter() : filter](SqlConnection &c, int limit, QVariantList &after) {
        return OtherIncomeExportHelper::flattenOtherIncomeData(
            OtherIncomeRepository(c).getLedgerRowsAfter(filter, limit, after));
    });
}
