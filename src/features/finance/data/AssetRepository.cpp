/*
 * Checks an asset's typed texts and amounts, then writes it as one row of `assets`. Both SQL texts
 * are built from AssetModel::columns(), and the values come from toValues(), so those two must
 * keep the same order. The checks run before the statement, so a refused asset changes nothing.
 */
#include "features/finance/data/AssetRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/InputRules.h"

namespace {
// One question mark more than there are columns, for updated_at: 14 columns give 15.
const QString &insertSql()
{
    static const QString sql = QStringLiteral("INSERT INTO assets (") + AssetModel::columns().join(QStringLiteral(", "))
        + QStringLiteral(", updated_at) VALUES (")
        + QStringList(AssetModel::columns().size() + 1, QStringLiteral("?")).join(u',') + u')';
    return sql;
}

// The separator carries " = ?" to each column but the last, which gets its own from the next
// piece. After the columns come updated_at and the id of the WHERE, so 14 columns need 16 values.
const QString &updateSql()
{
    static const QString sql = QStringLiteral("UPDATE assets SET ")
        + AssetModel::columns().join(QStringLiteral(" = ?, "))
        + QStringLiteral(" = ?, updated_at = ?, is_synced = 0 WHERE id = ?");
    return sql;
}
} // namespace

AssetRepository::AssetRepository(SqlConnection &connection) : m_db(connection) {}

namespace {
// What the clerk typed; a vehicle made from the asset takes its name and plate from here.
void checkTexts(const AssetModel &asset)
{
    InputRules::checkText(QStringLiteral("Asset Name"), asset.name);
    InputRules::checkText(QStringLiteral("Category"), asset.category);
    InputRules::checkText(QStringLiteral("Location"), asset.location.value_or(QString()));
    InputRules::checkText(QStringLiteral("Vendor"), asset.vendor.value_or(QString()));
    InputRules::checkText(QStringLiteral("Plate Number"), asset.plateNumber.value_or(QString()));
}
} // namespace

namespace {
// An asset's price may be an adjustment below 0; a sale brings money in.
void checkAmounts(const AssetModel &asset)
{
    InputRules::checkMoney(QStringLiteral("Price"), asset.purchasePrice, InputRules::Sign::Signed);
    if (asset.salePrice)
        InputRules::checkMoney(QStringLiteral("Sale Price"), *asset.salePrice);
}
} // namespace

QString AssetRepository::addAsset(const AssetModel &asset)
{
    checkTexts(asset);
    checkAmounts(asset);
    const QString id = asset.id.value_or(RecordConventions::newUuid());
    // Only the id is set in the changes, so the copy keeps the asset's other fields.
    AssetModel::Changes withId;
    withId.id = id;
    QVariantList values = asset.copyWith(withId).toValues();
    values << RecordConventions::nowTimestamp();
    m_db.exec(insertSql(), values);
    return id;
}

int AssetRepository::updateAsset(const AssetModel &asset)
{
    checkTexts(asset);
    checkAmounts(asset);
    QVariantList values = asset.toValues();
    // A model without an id binds NULL, which equals no row, so the update returns 0.
    values << RecordConventions::nowTimestamp() << (asset.id ? QVariant(*asset.id) : QVariant());
    return m_db.exec(updateSql(), values);
}
