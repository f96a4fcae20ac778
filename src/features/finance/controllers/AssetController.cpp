/*
 * Keeps the list of assets with the value of the active ones, changes it through database jobs and
 * prepares filtered rows for the page and the export. Every write goes through writeThenReload, so
 * the list is read back from the database after a change instead of being patched in memory. Loads
 * and filters are each numbered, and a result is taken over only when its number is still the
 * latest. A reload replaces the list but not the filtered rows, which change only through
 * showFiltered.
 */
#include "features/finance/controllers/AssetController.h"

#include <memory>

#include <QDebug>
#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/Decimal.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/AssetRepository.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/utils/AssetExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// The column list comes from AssetModel, so the position of a value in the result is its position
// in columns(). The four status marks are filled in loadAssets, and a row with a status other than
// those is not loaded.
const QString &selectSql()
{
    static const QString sql = u"SELECT "_s + AssetModel::columns().join(u", "_s)
        + u" FROM assets WHERE is_deleted = 0 AND school_id = ? AND status IN (?, ?, ?, ?) ORDER BY purchase_date DESC"_s;
    return sql;
}

struct Loaded {
    QList<AssetModel> assets;
    double totalActiveValue = 0.0;
};

Loaded loadAssets(SqlConnection &c)
{
    Loaded loaded;
    SqlStatement statement = c.prepare(selectSql());
    statement.bindAll({RecordConventions::kSchoolKey, u"Active"_s, u"Sold"_s, u"Damaged"_s, u"Void"_s});
    const int columns = int(AssetModel::columns().size());
    // Sized once and refilled for every row, with result column i in slot i as fromValues receives
    // it.
    QVariantList values(columns);
    while (statement.step()) {
        for (int i = 0; i < columns; ++i)
            values[i] = statement.value(i);
        loaded.assets.append(AssetModel::fromValues(values));
    }
    for (const AssetModel &a : std::as_const(loaded.assets)) {
        // Sold, damaged and void assets stay in the list but add nothing to the total. Two active
        // units bought at 500 each add 1000.
        if (a.status == u"Active")
            loaded.totalActiveValue += a.purchasePrice * double(a.quantity);
    }
    return loaded;
}

// An update that matches no row is not an error to the database, so the count is checked here. The
// exception fails the job, and the statements after the call do not run.
void requireOneRow(int changed)
{
    if (changed != 1)
        throw AppError(u"This asset is no longer in the registry. Load the data again."_s);
}

// Merges on the worker, reading and writing in one transaction.
void mergeDuplicates(SqlConnection &c)
{
    // Statuses are not limited here; sold assets and vehicles are left out row by row below.
    SqlStatement read = c.prepare(u"SELECT "_s + AssetModel::columns().join(u", "_s)
                                  + u" FROM assets WHERE school_id = ? AND is_deleted = 0"_s);
    read.bind(1, RecordConventions::kSchoolKey);
    struct Survivor {
        QString id;
        qint64 quantity;
    };
    QList<Survivor> survivors;
    // Holds positions in survivors rather than pointers, because appending to a list can move its
    // elements.
    QHash<QString, qsizetype> byKey;
    QStringList absorbed;
    const int columns = int(AssetModel::columns().size());
    QVariantList values(columns);
    while (read.step()) {
        for (int i = 0; i < columns; ++i)
            values[i] = read.value(i);
        const AssetModel a = AssetModel::fromValues(values);
        // Other tables refer to these rows by asset_id: transport_vehicles to a vehicle and
        // other_income to a sale. Absorbing one would leave such a record pointing at a removed
        // asset.
        if (a.isVehicle() || a.status == u"Sold")
            continue;
        // Letter case is ignored, so "Chair" and "chair" can merge. Status and price are part of
        // the key, so merging keeps the total value: 3 units at 500 and 2 units at 500 become 5 at
        // 500, still 2500.
        const QString key = (a.name + u'_' + a.category + u'_' + a.status + u'_' + MoneyText::shortest(a.purchasePrice)).toLower();
        const auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            byKey.insert(key, survivors.size());
            survivors.append({a.id.value_or(QString()), a.quantity});
        } else {
            // The first row read for a key keeps its id and takes over the quantity of each later
            // one.
            survivors[*found].quantity += a.quantity;
            absorbed.append(a.id.value_or(QString()));
        }
    }
    // Without duplicates nothing is written, so updated_at and is_synced of the rows stay as they
    // are.
    if (absorbed.isEmpty())
        return;
    SqlStatement setQuantity = c.prepare(u"UPDATE assets SET quantity = ?, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    for (const Survivor &s : std::as_const(survivors)) {
        setQuantity.bindAll({s.quantity, RecordConventions::nowTimestamp(), s.id});
        setQuantity.exec();
        // A prepared statement has to be reset after it ran before it can take the next values.
        setQuantity.reset();
    }
    // The absorbed rows stay in the table with is_deleted set; the selects above filter on that
    // flag, so they disappear from the list.
    SqlStatement remove = c.prepare(u"UPDATE assets SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    for (const QString &id : std::as_const(absorbed)) {
        remove.bindAll({RecordConventions::nowTimestamp(), id});
        remove.exec();
        remove.reset();
    }
}
} // namespace

AssetController::AssetController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QFuture<void> AssetController::fetchAssets()
{
    m_loading = true;
    // Taken before the job starts. A later call raises the member, so the older answer no longer
    // matches and leaves both the list and the loading flag to the newer one.
    const quint64 generation = ++m_loadGeneration;
    emit changed();
    // A QPromise cannot be copied, so the two callbacks share one through the pointer, and the one
    // that runs finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) { return loadAssets(c); }),
        [this, promise, generation](const Loaded &loaded) {
            if (generation == m_loadGeneration) {
                m_assets = loaded.assets;
                m_totalActiveValue = loaded.totalActiveValue;
                m_loading = false;
                emit changed();
            }
            // Outside the generation check, so that a caller whose load was overtaken still sees
            // its future finish.
            promise->finish();
        },
        [this, promise, generation](const std::exception_ptr &error) {
            const QString message = errorText(error);
            qWarning().noquote() << u"Error fetching assets: "_s + message;
            if (generation == m_loadGeneration) {
                m_loading = false;
                emit changed();
                emit loadFailed(message);
            }
            // The future finishes normally after a failure as well; the error is reported through
            // loadFailed, and only for the latest load.
            promise->finish();
        },
        this);
    return promise->future();
}

// Runs the job in a transaction and then reloads the list; the returned future finishes when the
// reload is over. If the job fails, there is no reload and the future carries the exception. A
// reload that fails does not turn the future into an error, because the write itself succeeded.
// The template is defined in this source file, so its callers have to be here too.
template<class Job>
QFuture<void> AssetController::writeThenReload(Job job, const QString &consolePrefix)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.transaction(std::move(job)),
        [this, promise] { await(fetchAssets(), [promise] { promise->finish(); }, [promise](const std::exception_ptr &) { promise->finish(); }, this); },
        [promise, consolePrefix](const std::exception_ptr &error) {
            qWarning().noquote() << consolePrefix + errorText(error);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<void> AssetController::addAsset(const AssetModel &asset)
{
    AssetModel row = asset;
    // Whatever school the caller put in the model is replaced, so that loadAssets, which filters
    // on this key, finds the row again.
    row.schoolId = RecordConventions::kSchoolKey;
    return writeThenReload(
        [row](SqlConnection &c) {
            const QString id = AssetRepository(c).addAsset(row);
            if (!row.isVehicle())
                return;
            // Uses the id that addAsset returned to link the vehicle to its asset. Both inserts
            // belong to one job, so a failure of the second fails the whole addition. A missing
            // plate number is stored as NULL.
            c.exec(u"INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, plate_number, "
                   "status, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 'Bus', ?, 'Active', ?, 0, 0)"_s,
                   {RecordConventions::newUuid(), RecordConventions::kSchoolKey, id, row.name,
                    row.plateNumber ? QVariant(*row.plateNumber) : QVariant(), RecordConventions::nowTimestamp()});
            qInfo().noquote() << u"✅ Vehicle row created in Transport module"_s;
        },
        u"Error adding asset: "_s);
}

QFuture<void> AssetController::updateAssetDetails(const AssetModel &asset)
{
    return writeThenReload([asset](SqlConnection &c) { requireOneRow(AssetRepository(c).updateAsset(asset)); },
                           u"Error updating asset: "_s);
}

QFuture<void> AssetController::updateAssetStatusWithQuantity(const AssetModel &asset, const QString &status,
                                                             const QString &paymentMode, qint64 units,
                                                             const QString &buyer, double unitPrice,
                                                             const QString &reference)
{
    return writeThenReload(
        [=](SqlConnection &c) {
            // From one unit up to the whole holding. The full quantity changes the row itself, and
            // anything less splits it into two rows.
            if (units < 1 || units > asset.quantity)
                throw AppError(u"Invalid quantity"_s);
            // The texts, the quantity and the price are checked before the first statement, so
            // refused input writes nothing.
            OtherIncomeRepository::checkTexts(QString(), buyer, reference, QString());
            const bool sold = status == u"Sold";
            // The price matters for a sale alone; for another status it goes unchecked and
            // sale_price becomes NULL.
            if (sold)
                InputRules::checkMoney(u"Sale Price"_s, unitPrice);
            const QString now = RecordConventions::nowTimestamp();
            const QString assetId = asset.id.value_or(QString());
            const QVariant salePrice = sold ? QVariant(unitPrice) : QVariant();
            // The row that ends up with the new status: the asset itself, or the new row after a
            // split. The income record is linked to it, and changeAssetStatus finds the record
            // again by this id.
            QString targetId = assetId;
            if (units == asset.quantity) {
                requireOneRow(c.exec(u"UPDATE assets SET status = ?, sale_price = ?, updated_at = ?, is_synced = 0 "
                                     "WHERE id = ? AND school_id = ?"_s,
                                     {status, salePrice, now, assetId, RecordConventions::kSchoolKey}));
            } else {
                // Selling 3 of 10 units leaves the original row with 7 and its old status, and a
                // new row takes the 3 as sold.
                targetId = RecordConventions::newUuid();
                requireOneRow(c.exec(u"UPDATE assets SET quantity = ?, updated_at = ?, is_synced = 0 "
                                     "WHERE id = ? AND school_id = ?"_s,
                                     {asset.quantity - units, now, assetId, RecordConventions::kSchoolKey}));
                // The new row starts as a copy of the asset, so name, category and purchase price
                // carry over. The fields that differ are found by column name, which keeps this
                // right if the order in columns() changes.
                QVariantList values = asset.toValues();
                values[AssetModel::columns().indexOf(u"id"_s)] = targetId;
                values[AssetModel::columns().indexOf(u"school_id"_s)] = RecordConventions::kSchoolKey;
                values[AssetModel::columns().indexOf(u"quantity"_s)] = units;
                values[AssetModel::columns().indexOf(u"status"_s)] = status;
                values[AssetModel::columns().indexOf(u"sale_price"_s)] = salePrice;
                // updated_at follows the model's columns in the insert, hence one placeholder more
                // than there are columns.
                values << now;
                c.exec(u"INSERT INTO assets ("_s + AssetModel::columns().join(u", "_s)
                           + u", updated_at, is_synced, is_deleted) VALUES ("_s
                           + QStringList(AssetModel::columns().size() + 1, u"?"_s).join(u", "_s) + u", 0, 0)"_s,
                       values);
            }
            // Units given away at a price of 0 are marked as sold but create no income record.
            if (sold && unitPrice > 0) {
                // Multiplied as Decimal because binary fractions drift: in double, 0.1 times 3
                // gives 0.30000000000000004. The price has passed checkMoney by now, since sold is
                // true here.
                const double amount = (*Decimal::fromDouble(unitPrice) * units).toDouble();
                c.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
                       "payment_method, reference_no, remarks, asset_id, updated_at, is_synced, is_deleted) "
                       "VALUES (?, ?, 'Asset Sale', ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"_s,
                       {RecordConventions::newUuid(), RecordConventions::kSchoolKey, amount, now, buyer, paymentMode,
                        reference,
                        u"Sold %1 units of %2 for a total of Rs %3"_s.arg(units).arg(asset.name, MoneyText::shortest(amount)),
                        targetId, now});
            }
        },
        u"Error processing status change: "_s);
}

QFuture<void> AssetController::changeAssetStatus(const AssetModel &asset, const QString &status)
{
    const QString id = asset.id.value_or(QString());
    return writeThenReload(
        [id, status](SqlConnection &c) {
            const QString now = RecordConventions::nowTimestamp();
            // Read before the update, which overwrites it; afterwards there would be no telling
            // that the asset had been sold.
            const QString stored = c.scalar(u"SELECT status FROM assets WHERE id = ?"_s, {id}).toString();
            requireOneRow(c.exec(u"UPDATE assets SET status = ?, sale_price = 0.0, updated_at = ?, is_synced = 0 WHERE id = ?"_s,
                                 {status, now, id}));
            // Undoing a sale also withdraws its income records, which would otherwise keep
            // counting money for an asset that is back in the registry. Going from sold to sold
            // leaves them alone.
            if (stored == u"Sold" && status != u"Sold") {
                c.exec(u"UPDATE other_income SET is_deleted = 1, updated_at = ?, is_synced = 0 "
                       "WHERE asset_id = ? AND is_deleted = 0"_s,
                       {now, id});
            }
        },
        u"Status Change Error: "_s);
}

QFuture<void> AssetController::mergeDuplicateAssets()
{
    return writeThenReload([](SqlConnection &c) { mergeDuplicates(c); }, u"Merge Error: "_s);
}

QList<AssetModel> AssetController::filterAssets(const QList<AssetModel> &assets, const Filter &filter)
{
    const QString search = filter.search.toLower();
    QList<AssetModel> out;
    for (const AssetModel &a : assets) {
        // An empty search matches every asset, since each text contains the empty one. The search
        // ignores letter case, while category and status must match exactly unless the filter says
        // "All".
        const bool matches = a.name.toLower().contains(search)
            || (a.plateNumber && a.plateNumber->toLower().contains(search));
        if (matches && (filter.category == u"All" || filter.category == a.category)
            && (filter.status == u"All" || filter.status == a.status))
            out.append(a);
    }
    return out;
}

QFuture<AssetController::Filtered> AssetController::applyFilter(const Filter &filter) const
{
    // The job gets its own copy of the list, so a reload that replaces m_assets meanwhile does not
    // disturb it. Qt lists share their data until one side changes, which keeps the copy cheap.
    return QtConcurrent::run([assets = m_assets, filter] {
        Filtered result;
        result.rows = filterAssets(assets, filter);
        result.exportRows = AssetExportHelper::mapAssetsToData(result.rows);
        // Built from the whole list whatever the filter, so an export of everything is ready next
        // to the filtered one.
        result.allExportRows = AssetExportHelper::mapAssetsToData(assets);
        return result;
    });
}

QFuture<void> AssetController::showFiltered(const Filter &filter)
{
    // While someone types, several filters can be under way at once; the number lets only the last
    // one started reach the page, in whatever order they end.
    const quint64 generation = ++m_filterGeneration;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        applyFilter(filter),
        [this, promise, generation](const Filtered &result) {
            if (generation == m_filterGeneration) {
                m_shown.setRows(result.rows);
                // Back to the first page, as the old page may lie beyond the end of a shorter
                // result.
                m_shown.setPage(0);
                m_exportRows = result.exportRows;
                m_allExportRows = result.allExportRows;
                m_filtered = true;
                emit changed();
            }
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            // The rows of the last successful filter stay on show; the caller learns of the
            // failure from the future.
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

void AssetController::setRowsPerPage(int rows)
{
    m_shown.setRowsPerPage(rows);
    emit changed();
}

void AssetController::setPage(int page)
{
    m_shown.setPage(page);
    emit changed();
}

std::optional<qint64> AssetController::readWholeNumber(const QString &text)
{
    // Takes digits with an optional sign, so "12.5" and "1,000" are refused. "-3" passes, which
    // leaves limits such as a minimum of 1 to the caller.
    static const QRegularExpression whole(u"^[+-]?\\d+$"_s);
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // The pattern sets no limit on length: a number of twenty digits matches but does not fit into
    // qint64, and then ok is false.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> AssetController::readSignedAmount(const QString &text)
{
    // Signed lets an amount below zero through. A refused text gives no value instead of 0, so the
    // two cannot be confused.
    const std::optional<Decimal> value = InputRules::moneyValue(text, InputRules::Sign::Signed);
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}
