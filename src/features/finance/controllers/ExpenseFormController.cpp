/*
 * Holds the state of one expense entry and saves it as an expense, optionally with an asset and a
 * fleet row. Load the form data first, because category names and every rule built on them are
 * looked up in the loaded category list. The selected category then decides whether the entry
 * concerns staff and which asset category it gets. Saving checks these rules on the calling
 * thread, copies the state it needs, and hands the writes to the database as one job. Results come
 * back as futures that share a promise with the completion callbacks.
 */
#include "features/finance/controllers/ExpenseFormController.h"

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "features/finance/data/AssetRepository.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/models/AssetModel.h"
#include "features/staff/data/StaffRepository.h"

using namespace Qt::StringLiterals;

namespace {
// An already finished future, for outcomes known without a database job. Callers can wait on it
// exactly as on a real save.
template<class T>
QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

// A finished future that carries an AppError, so a refusal reaches the caller by the same path as
// a failed write.
QFuture<bool> refused(const QString &text)
{
    QPromise<bool> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(AppError(text)));
    promise.finish();
    return promise.future();
}
} // namespace

ExpenseFormController::ExpenseFormController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_date(Clock::nowDateTime())
{
}

QFuture<void> ExpenseFormController::loadFormData()
{
    struct Loaded {
        QList<QVariantMap> categories;
        QList<StaffModel> staff;
    };
    // QPromise can only be moved, and both the success and the error callback need it, so they
    // share it through a pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) {
            Loaded loaded;
            // A new school has the defaults to choose from (a salary advance
            // needs "Staff Advance") without Category Setup opened first. A
            // failed seeding still lists what the school has.
            try {
                // Seeding has its own try block, and its commit is reached only when every default
                // was written. An error is logged and the two reads below still run.
                SqlTransaction seeding(c);
                ExpenseRepository(c).seedDefaultCategories();
                seeding.commit();
            } catch (const std::exception &e) {
                qWarning().noquote() << u"Error seeding expense categories: "_s + QString::fromUtf8(e.what());
            }
            loaded.categories = ExpenseRepository(c).getCategoryRows();
            loaded.staff = StaffRepository(c).getAllStaff();
            return loaded;
        }),
        [this, promise](const Loaded &loaded) {
            m_categories = loaded.categories;
            m_staff = loaded.staff;
            // Only fills an absent choice, so loading again keeps the category already picked.
            if (!m_categories.isEmpty() && !m_categoryId)
                m_categoryId = m_categories.first().value(u"id"_s).toString();
            emit changed();
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error loading expense form: "_s + errorText(error);
            // Finished without an exception: the future tells the caller that loading has ended,
            // not that it succeeded.
            promise->finish();
        },
        this);
    return promise->future();
}

// Empty when nothing is selected, and also when the selected id is not among the loaded
// categories.
QString ExpenseFormController::selectedCategoryName() const
{
    if (!m_categoryId)
        return {};
    for (const QVariantMap &row : m_categories) {
        if (row.value(u"id"_s).toString() == *m_categoryId)
            return row.value(u"name"_s).toString();
    }
    return {};
}

void ExpenseFormController::selectCategory(const QString &id)
{
    m_categoryId = id;
    // A staff member chosen for one category must not carry over to another, where the save could
    // mark the wrong person in the notes.
    m_staffMember.reset();
}

// Matches part of the name in any letter case: "Staff Advance" matches through "advance" and
// "Salaries" through "salari".
bool ExpenseFormController::isStaffCategory(const QString &name)
{
    const QString lower = name.toLower();
    return lower.contains(u"salari") || lower.contains(u"advance");
}

bool ExpenseFormController::isStaffRelated() const
{
    return m_categoryId && isStaffCategory(selectedCategoryName());
}

QString ExpenseFormController::inferAssetCategory() const
{
    return assetCategoryForExpense(selectedCategoryName());
}

// Trimming drops the joining space when either name is empty.
QString ExpenseFormController::staffName(const StaffModel &staff)
{
    return (staff.firstName + u' ' + staff.lastName).trimmed();
}

// Searches the joined name, so text may span both parts: "b c" finds first name "Ab" with last
// name "Cd". The order of the input list is kept.
QList<StaffModel> ExpenseFormController::matchStaff(const QList<StaffModel> &staff, const QString &text)
{
    if (text.isEmpty())
        return staff;
    const QString needle = text.toLower();
    QList<StaffModel> out;
    for (const StaffModel &s : staff) {
        if ((s.firstName + u' ' + s.lastName).toLower().contains(needle))
            out.append(s);
    }
    return out;
}

QFuture<bool> ExpenseFormController::saveExpense(bool isFixedAsset, const QString &recipient,
                                                 const QString &reference, const QString &remarks, double amount)
{
    if (!m_categoryId)
        return ready(false);
    const bool staffRelated = isStaffRelated();
    QString notes = remarks;
    // The staff member is recorded as a marker in front of the remarks. Staff entries are refused
    // as assets below, so one save adds at most one of the two markers.
    if (staffRelated && m_staffMember)
        notes = ExpenseRepository::staffMarker(m_staffMember->id) + notes;
    if (isFixedAsset) {
        if (staffRelated)
            return refused(u"❌ Salaries and Staff Advances cannot be registered as Fixed Assets."_s);
        // An amount of 999 asks and 1000 goes straight on. With no confirm callback set, a low
        // amount counts as declined.
        if (amount < 1000 && !(m_confirm && m_confirm(u"This amount is quite low for a Fixed Asset."_s)))
            return ready(false);
        notes = ExpenseRepository::kFixedAssetMarker + notes;
    }
    // The id is made before the job so that the expense and its asset can both carry it. The
    // copies that follow fix the entry as it stands now; a member used inside the job would be
    // read through `this` while the form may be changing.
    const QString expenseId = RecordConventions::newUuid();
    const QString categoryId = *m_categoryId;
    const QString method = m_method;
    const QDateTime date = m_date;
    const QString assetCategory = inferAssetCategory();

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    await(
        m_db.transaction([=](SqlConnection &c) {
            ExpenseRepository(c).addExpense(categoryId, recipient, method, reference, notes, amount, expenseId, date);
            // The job's result says only whether a vehicle was added. False here still means the
            // expense was written.
            if (!isFixedAsset)
                return false;
            AssetModel asset;
            asset.id = RecordConventions::newUuid();
            asset.schoolId = RecordConventions::kSchoolKey;
            asset.name = recipient;
            asset.category = assetCategory;
            asset.quantity = 1;
            asset.purchasePrice = amount;
            asset.purchaseDate = RecordConventions::timestamp(
                Clock::TimePoint(std::chrono::milliseconds(date.toMSecsSinceEpoch())));
            asset.location = u"Unassigned"_s;
            asset.condition = u"New"_s;
            asset.vendor = reference;
            asset.expenseId = expenseId;
            asset.status = u"Active"_s;
            const QString assetId = AssetRepository(c).addAsset(asset);
            // Only the "Vehicle" asset category goes on to a fleet row, which points to the asset
            // through the id returned by addAsset.
            if (assetCategory != u"Vehicle")
                return false;
            c.exec(u"INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, status, "
                   "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 'Bus', 'Active', ?, 0, 0)"_s,
                   {RecordConventions::newUuid(), RecordConventions::kSchoolKey, assetId, recipient,
                    RecordConventions::nowTimestamp()});
            return true;
        }),
        [promise](bool vehicleAdded) {
            if (vehicleAdded)
                qInfo().noquote() << u"✅ Vehicle automatically added to Transport module"_s;
            // Reaching this callback means the write succeeded, so the answer is true with or
            // without a vehicle.
            promise->addResult(true);
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error saving: "_s + errorText(error);
            // Passed on so that the caller can show its text, unlike a failed load, which is only
            // logged.
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}
