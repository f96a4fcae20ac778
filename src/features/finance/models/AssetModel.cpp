/*
 * Turns an asset's database row into typed fields and back, as a list in column order or as a map
 * by column name. The map forms go through the list forms, so the checks and defaults sit in
 * fromValues and the NULL handling in toValues. Both directions rely on one column order, shared
 * by the enum, columns() and toValues. A value of an unexpected kind throws an AppError instead of
 * being converted.
 */
#include "features/finance/models/AssetModel.h"

#include "core/utils/AppError.h"

namespace {
// Each name is a position in the value list, so a new column must take the same place here, in
// columns() and in toValues. ColumnCount stays last to equal their number, 14.
enum Column { Id, SchoolId, Name, Category, Quantity, PurchasePrice, PurchaseDate, PlateNumber, Location,
              Condition, Vendor, Status, ExpenseId, SalePrice, ColumnCount };

bool isNone(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Being noreturn, it lets optionalNumber's default branch end without a return value.
[[noreturn]] void wrongKind(int column, const QVariant &v)
{
    throw AppError(QStringLiteral("The asset column \"%1\" holds a value of the wrong kind (%2).")
                       .arg(AssetModel::columns().at(column), QString::fromLatin1(v.typeName())));
}

std::optional<QString> optionalText(const QVariantList &values, int column)
{
    const QVariant &v = values.at(column);
    if (isNone(v))
        return std::nullopt;
    // No conversion is tried: a purchase_date held as the integer 2024 throws rather than becoming
    // "2024".
    if (v.typeId() != QMetaType::QString)
        wrongKind(column, v);
    return v.toString();
}

QString text(const QVariantList &values, int column, const QString &fallback)
{
    // The fallback replaces only a missing or NULL value; a present empty text stays empty.
    return optionalText(values, column).value_or(fallback);
}

std::optional<double> optionalNumber(const QVariantList &values, int column)
{
    const QVariant &v = values.at(column);
    if (isNone(v))
        return std::nullopt;
    // Whole numbers are accepted as well, since SQLite may hand back a price of 1500 as an
    // integer; it becomes 1500.0. The text "1500" throws.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble();
    default:
        wrongKind(column, v);
    }
}

// A null QString binds NULL: present texts are stored as texts, even empty.
QString stored(const QString &v)
{
    return v.isNull() ? QStringLiteral("") : v;
}

QVariant orNull(const std::optional<QString> &v)
{
    // An empty optional becomes an invalid QVariant, which binds as NULL, while a present text
    // goes through stored() and never does.
    return v ? QVariant(stored(*v)) : QVariant();
}
} // namespace

const QStringList &AssetModel::columns()
{
    static const QStringList names{
        QStringLiteral("id"),        QStringLiteral("school_id"),      QStringLiteral("name"),
        QStringLiteral("category"),  QStringLiteral("quantity"),       QStringLiteral("purchase_price"),
        QStringLiteral("purchase_date"), QStringLiteral("plate_number"), QStringLiteral("location"),
        QStringLiteral("condition"), QStringLiteral("vendor"),         QStringLiteral("status"),
        QStringLiteral("expense_id"), QStringLiteral("sale_price")};
    return names;
}

AssetModel AssetModel::fromMap(const QVariantMap &row)
{
    QVariantList values;
    values.reserve(ColumnCount);
    // A key the row lacks yields an invalid QVariant, so fromValues treats it as NULL; keys that
    // are not columns are ignored.
    for (const QString &c : columns())
        values << row.value(c);
    return fromValues(values);
}

AssetModel AssetModel::fromValues(const QVariantList &values)
{
    // The exact size is checked first because the reads below use at(), which must not be given an
    // index past the end.
    if (values.size() != ColumnCount)
        throw AppError(QStringLiteral("An asset row needs %1 values.").arg(int(ColumnCount)));
    AssetModel a;
    a.id = optionalText(values, Id);
    a.schoolId = optionalText(values, SchoolId);
    a.name = text(values, Name, QStringLiteral(""));
    a.category = text(values, Category, QStringLiteral(""));
    const QVariant &quantity = values.at(Quantity);
    // With no value the field keeps the default its class gives it. Only integers pass here: a
    // quantity of 2.0 throws, unlike in the price columns.
    if (!isNone(quantity)) {
        if (quantity.typeId() != QMetaType::LongLong && quantity.typeId() != QMetaType::Int)
            wrongKind(Quantity, quantity);
        a.quantity = quantity.toLongLong();
    }
    a.purchasePrice = optionalNumber(values, PurchasePrice).value_or(0.0);
    a.purchaseDate = text(values, PurchaseDate, QStringLiteral(""));
    a.plateNumber = optionalText(values, PlateNumber);
    a.location = optionalText(values, Location);
    // A NULL condition reads as "Good", and toValues then writes "Good" back, so a read and a save
    // replace the NULL. The same holds for status and "Active".
    a.condition = text(values, Condition, QStringLiteral("Good"));
    a.vendor = optionalText(values, Vendor);
    a.status = text(values, Status, QStringLiteral("Active"));
    a.expenseId = optionalText(values, ExpenseId);
    // Unlike the purchase price, which falls back to 0, a missing sale price stays empty and so
    // remains distinct from a sale at 0.
    a.salePrice = optionalNumber(values, SalePrice);
    return a;
}

QVariantList AssetModel::toValues() const
{
    return {orNull(id),     orNull(schoolId),     stored(name),        stored(category), quantity,
            purchasePrice,  stored(purchaseDate), orNull(plateNumber), orNull(location), stored(condition),
            orNull(vendor), stored(status),       orNull(expenseId),
            salePrice ? QVariant(*salePrice) : QVariant()};
}

QVariantMap AssetModel::toMap() const
{
    const QVariantList values = toValues();
    QVariantMap map;
    for (int i = 0; i < ColumnCount; ++i)
        map.insert(columns().at(i), values.at(i));
    return map;
}

// An unset change keeps the current value, so a plate number or location can be replaced here but
// not cleared to none. Fields without a test below, such as status and salePrice, are carried over
// as they are.
AssetModel AssetModel::copyWith(const Changes &changes) const
{
    AssetModel copy = *this;
    if (changes.id)
        copy.id = changes.id;
    if (changes.name)
        copy.name = *changes.name;
    if (changes.category)
        copy.category = *changes.category;
    // The test is for presence, not value, so a change to 0 is applied.
    if (changes.quantity)
        copy.quantity = *changes.quantity;
    if (changes.purchasePrice)
        copy.purchasePrice = *changes.purchasePrice;
    if (changes.plateNumber)
        copy.plateNumber = changes.plateNumber;
    if (changes.location)
        copy.location = changes.location;
    if (changes.condition)
        copy.condition = *changes.condition;
    return copy;
}

bool AssetModel::isVehicleCategory(const QString &category)
{
    // The match is exact and case-sensitive: "vehicle" is not accepted, but the "Vehicle" that
    // assetCategoryForExpense returns is.
    return category == u"Vehicles" || category == u"Vehicle";
}

QString assetCategoryForExpense(const QString &expenseCategoryName)
{
    const QString name = expenseCategoryName.toLower();
    // Tested before "it", so that "Vehicle Fittings", which contains both, becomes "Vehicle" and
    // not "Electronics".
    if (name.contains(u"vehicle"))
        return QStringLiteral("Vehicle");
    // A plain substring test: "Furniture" and "Utilities" hold "it" too.
    if (name.contains(u"computer") || name.contains(u"it"))
        return QStringLiteral("Electronics");
    return QStringLiteral("General");
}
