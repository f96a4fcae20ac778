/*
 * Lends core two things that live in the features: a database opening step that seeds the default
 * fee categories, and a source that answers who is signed in. install() only hands both over. The
 * source keeps no client or database of its own: each question takes the cloud client AppRoot
 * holds at that moment and the database passed in, and builds an AuthService from them.
 */
#include "features/auth/data/CoreServices.h"

#include <memory>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppRoot.h"
#include "core/utils/CurrentUserSource.h"
#include "core/utils/UiFuture.h"
#include "features/auth/data/AuthService.h"
#include "features/finance/data/FeeRepository.h"

namespace {

// AuthService keeps no state, so each question makes one; the continuation
// keeps it alive until the answer is in.
class AuthUserSource final : public CurrentUserSource {
public:
    QFuture<std::optional<QVariantMap>> currentUser(DatabaseHelper &db) override
    {
        auto auth = std::make_shared<AuthService>(AppRoot::instance().cloudClient(), db);
        return onUi(auth->getCurrentUser()).then([auth](const std::optional<QVariantMap> &user) { return user; });
    }

    QFuture<bool> reauthenticate(DatabaseHelper &db, const QString &password) override
    {
        auto auth = std::make_shared<AuthService>(AppRoot::instance().cloudClient(), db);
        return onUi(auth->reAuthenticate(password)).then([auth](bool ok) { return ok; });
    }
};

void seedDefaultFeeCategories(SqlConnection &connection)
{
    // A std::exception from the seeding ends here as a log line, so the opening step still returns
    // normally to the database.
    try {
        FeeRepository(connection, RecordConventions::kSchoolKey).ensureDefaultCategoriesExist();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("❌ Error seeding default categories: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

namespace CoreServices {

void install(DatabaseHelper &db)
{
    db.setFirstOpenStep(seedDefaultFeeCategories);
    AppRoot::instance().setCurrentUserSource(std::make_shared<AuthUserSource>());
}

} // namespace CoreServices
