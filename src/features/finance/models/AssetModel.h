#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// One row of `assets`: a group of identical items with one unit price and one
// status. Immutable by habit: changes go through copyWith. Safe on any thread.
struct AssetModel {
    std::optional<QString> id;
    std::optional<QString> schoolId;
    QString name;
    QString category;
    qint64 quantity = 1;
    double purchasePrice = 0.0;
    QString purchaseDate;
    std::optional<QString> plateNumber;
    std::optional<QString> location;
    QString condition = QStringLiteral("Good");
    std::optional<QString> vendor;
    std::optional<QString> expenseId;
    QString status = QStringLiteral("Active");
    std::optional<double> salePrice;

    // The fields copyWith may replace; an empty optional keeps the field, so
    // nothing can be cleared through it.
    struct Changes {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<QString> category;
        std::optional<qint64> quantity;
        std::optional<double> purchasePrice;
        std::optional<QString> plateNumber;
        std::optional<QString> location;
        std::optional<QString> condition;
    };

    // The 14 columns the model carries, in the order toMap and toValues give them.
    static const QStringList &columns();

    // Missing or NULL values take the reading defaults; a value of the wrong
    // kind (a number in a text column, a real or a text as the quantity)
    // throws AppError.
    static AssetModel fromMap(const QVariantMap &row);
    // The same from values in columns() order.
    static AssetModel fromValues(const QVariantList &values);

    QVariantMap toMap() const;
    QVariantList toValues() const;
    AssetModel copyWith(const Changes &changes) const;

    // Vehicles are managed from the fleet: both spellings count.
    bool isVehicle() const { return isVehicleCategory(category); }
    static bool isVehicleCategory(const QString &category);

    friend bool operator==(const AssetModel &, const AssetModel &) = default;
};

// The asset category of a row born from an expense recorded as a fixed asset,
// from the name of the expense's category (empty when it is unknown).
QString assetCategoryForExpense(const QString &expenseCategoryName);
