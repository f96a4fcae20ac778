#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include "features/staff/models/StaffModel.h"

class DatabaseHelper;

// State and saving of the expense entry. A save writes the expense, its asset
// and a vehicle's fleet row in one transaction: all of them or none.
// UI thread only.
class ExpenseFormController : public QObject {
    Q_OBJECT
public:
    // Asked before a fixed asset below Rs 1000 is registered; true goes on.
    using LowValueConfirm = std::function<bool(const QString &message)>;

    explicit ExpenseFormController(DatabaseHelper &db, QObject *parent = nullptr);

    void setLowValueConfirm(LowValueConfirm confirm) { m_confirm = std::move(confirm); }

    // Seeds the default categories the school never had, then reads the live
    // categories by name (maps with id and name) and live staff; selects the
    // first category when none is selected. A failure leaves both empty.
    QFuture<void> loadFormData();

    const QList<QVariantMap> &categories() const { return m_categories; }
    const QList<StaffModel> &staff() const { return m_staff; }
    std::optional<QString> selectedCategoryId() const { return m_categoryId; }
    QString selectedCategoryName() const;
    // Also forgets the chosen staff member.
    void selectCategory(const QString &id);
    std::optional<StaffModel> selectedStaff() const { return m_staffMember; }
    void selectStaff(const std::optional<StaffModel> &staff) { m_staffMember = staff; }
    QDateTime selectedDate() const { return m_date; }
    void setSelectedDate(const QDateTime &date) { m_date = date; }
    QString paymentMethod() const { return m_method; }
    void setPaymentMethod(const QString &method) { m_method = method; }

    static bool isStaffCategory(const QString &name);
    bool isStaffRelated() const;
    QString inferAssetCategory() const;
    // Staff whose "first last", lower-cased, holds the text; all for none.
    static QList<StaffModel> matchStaff(const QList<StaffModel> &staff, const QString &text);
    static QString staffName(const StaffModel &staff);

    // True when written. False without a word when there is nothing to save
    // (no category, amount not above 0) or the low-value question is declined.
    // Fails with the text to show when refused or when the write fails, and
    // then nothing is written.
    QFuture<bool> saveExpense(bool isFixedAsset, const QString &recipient, const QString &reference,
                              const QString &remarks, double amount);

signals:
    void changed();

private:
    DatabaseHelper &m_db;
    LowValueConfirm m_confirm;
    QList<QVariantMap> m_categories;
    QList<StaffModel> m_staff;
    std::optional<QString> m_categoryId;
    std::optional<StaffModel> m_staffMember;
    QDateTime m_date;
    QString m_method = QStringLiteral("Cash");
};
