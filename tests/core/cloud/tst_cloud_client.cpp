#include <algorithm>
#include <QBuffer>
#include <ctime>

#include <QScopeGuard>
#include <QSettings>
#include <QSet>
#include <QTimeZone>
#include <QtConcurrent>
#include <QtTest>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "core/cloud/CloudClient.h"
#include "core/cloud/CloudConfig.h"
#include "core/cloud/KeychainModule.h"
#include "core/cloud/NetworkStatus.h"
#include "core/cloud/SecureSupabaseStorage.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Clock.h"

namespace {

// The error a failed future carries, if any.
template<class T>
std::optional<CloudError> failureOfVoid(const QFuture<T> &future)
{
    try {
        // Waiting rethrows the exception stored in the future. The copy is there because the
        // parameter is const; it shares the original's state, so the caller can still read the
        // result afterwards.
        QFuture<T> copy = future;
        copy.waitForFinished();
    } catch (const CloudError &error) {
        return error;
    } catch (...) {
    }
    // Success and an exception of another type both end here: the answer tells only whether a
    // CloudError came out.
    return std::nullopt;
}

// A complete row with a fixed amount and frequency. The update time is passed as text and stored
// as given, so a test can choose its zone, offset and fraction of a second.
QVariantMap feeCategory(const QString &id, const QString &school, const QString &name, const QString &updatedAt)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("school_id"), school},
            {QStringLiteral("name"), name},
            {QStringLiteral("amount"), 500.0},
            {QStringLiteral("frequency"), QStringLiteral("Monthly")},
            {QStringLiteral("updated_at"), updatedAt},
            {QStringLiteral("is_deleted"), 0}};
}

const QString kFilterFrequency = QStringLiteral("Filter cases");

QStringList ids(const char *list)
{
    // ids("f-b f-c") gives the list f-b, f-c; an empty text gives an empty list, not a list with
    // one empty id.
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList idsOf(const QList<QVariantMap> &rows)
{
    QStringList ids;
    for (const QVariantMap &row : rows)
        ids << row.value(QStringLiteral("id")).toString();
    // Sorted so that a comparison does not depend on the order in which the service returned the
    // rows. The expected lists have to be written in sorted order too.
    ids.sort();
    return ids;
}


// A keychain in memory that counts what it is asked; an unusable one fails every question.
struct FakeKeychain : KeychainModule {
    // May be switched in the middle of a test, to play a keychain that fails for a while and then
    // works again.
    bool usable = true;
    // Keyed by "service/key", so stores with different service names can share one keychain
    // without seeing each other's entries.
    QHash<QString, QString> entries;
    // The three counters go up before the usable check, so questions put to a failing keychain are
    // counted as well.
    int reads = 0;
    int writes = 0;
    int removes = 0;

    void answer(QObject *context, Answered answered, Answer answer)
    {
        // Queued, so the callback runs from the event loop after read(), write() or remove() has
        // returned, as with a real asynchronous keychain. The context decides the thread; if it is
        // destroyed before then, the callback is dropped.
        QMetaObject::invokeMethod(context, [answered = std::move(answered), answer] { answered(answer); }, Qt::QueuedConnection);
    }
    Answer failed() const { return {Answer::Outcome::Failed, {}, QStringLiteral("no keychain here")}; }

    void read(const QString &service, const QString &key, QObject *context, Answered answered) override
    {
        ++reads;
        const QString name = service + QLatin1Char('/') + key;
        // Failed and NotFound are kept apart: a missing entry is a proper answer about the
        // keychain, while a failure says nothing about what it holds.
        answer(context, std::move(answered),
               !usable ? failed()
               : entries.contains(name) ? Answer{Answer::Outcome::Done, entries.value(name), {}}
                                        : Answer{Answer::Outcome::NotFound, {}, {}});
    }
    void write(const QString &service, const QString &key, const QString &text, QObject *context, Answered answered) override
    {
        ++writes;
        if (usable)
            entries.insert(service + QLatin1Char('/') + key, text);
        answer(context, std::move(answered), usable ? Answer{Answer::Outcome::Done, {}, {}} : failed());
    }
    void remove(const QString &service, const QString &key, QObject *context, Answered answered) override
    {
        ++removes;
        const bool had = entries.remove(service + QLatin1Char('/') + key) > 0;
        answer(context, std::move(answered),
               !usable ? failed() : Answer{had ? Answer::Outcome::Done : Answer::Outcome::NotFound, {}, {}});
    }
};

} // namespace

class TestCloudClient : public QObject {
    Q_OBJECT

private:
    // Declared before the client, so it is destroyed after it and the service outlives the client
    // that talks to it.
    CloudStandin m_standin;
    std::unique_ptr<CloudClient> m_cloud;

    // Gives back a client whose sign-in has finished, or nullptr when it timed out or was refused.
    // QVERIFY cannot be used in a function that returns a value, so callers check the pointer
    // themselves. The store is passed as a plain pointer; callers declare it before the client so
    // that it lives longer.
    std::unique_ptr<CloudClient> signedInClient(const CloudStandin &standin, CloudClient::Options options,
                                                SessionStore *store = nullptr)
    {
        auto client = std::make_unique<CloudClient>(options, store);
        auto signIn = client->signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword());
        if (!waitFor(signIn) || failureOfVoid(signIn))
            return nullptr;
        Q_UNUSED(standin);
        return client;
    }

private slots:
    void initTestCase()
    {
        // When a check in initTestCase() fails, Qt Test runs none of the test functions, so the
        // others may use m_cloud without testing it for null.
        QVERIFY2(m_standin.start(), qPrintable(m_standin.errorString()));
        m_cloud = signedInClient(m_standin, m_standin.clientOptions());
        QVERIFY(m_cloud);
    }

    void cleanup()
    {
        Clock::setOverride({});
        // failuresAreSorted() injects three faults and may use up fewer; those left over would hit
        // the requests of the next test.
        m_standin.injectFaults(QStringLiteral("none"), 0);
    }

    void signIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << CloudStandin::seedEmail() << CloudStandin::seedPassword() << true;
        // The letter case of the address must not matter. The "unknown user" row below sends a
        // password that is right for the seed user, so the address alone is what gets it refused.
        QTest::newRow("e-mail in other letter case") << CloudStandin::seedEmail().toUpper() << CloudStandin::seedPassword()
                                                     << true;
        QTest::newRow("wrong password") << CloudStandin::seedEmail() << QStringLiteral("not-the-password") << false;
        QTest::newRow("unknown user") << QStringLiteral("nobody@badr-school.test") << CloudStandin::seedPassword()
                                      << false;
    }

    void signIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // A fresh client for each row: the shared one keeps its session, and the spy counts just
        // what this sign-in causes.
        CloudClient client(m_standin.clientOptions(), nullptr);
        QSignalSpy changed(&client, &CloudClient::sessionChanged);
        auto future = client.signInWithPassword(email, password);
        QVERIFY(waitFor(future));
        const auto error = failureOfVoid(future);
        if (accepted) {
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
            QCOMPARE(future.result().user.id, CloudStandin::seedUserId());
            QVERIFY(client.currentSession().has_value());
            // In the upper-case row this shows that the address comes from the service's record of
            // the user, not from what was typed.
            QCOMPARE(client.currentUser()->email, CloudStandin::seedEmail());
            QCOMPARE(changed.size(), 1);
        } else {
            QVERIFY(error);
            // Sign-in shows the service's own words; unknown users and wrong
            // passwords must read the same.
            QCOMPARE(error->kind(), CloudError::Kind::Auth);
            QCOMPARE(error->message(), QStringLiteral("Invalid login credentials"));
            QVERIFY(!client.currentSession());
        }
    }

    void profileOfSignedInUser()
    {
        auto future = m_cloud->selectOne(QStringLiteral("profiles"),
                                         CloudQuery().eq(QStringLiteral("id"), m_cloud->currentUser()->id));
        QVERIFY(waitFor(future));
        const auto profile = future.result();
        QVERIFY(profile);
        QCOMPARE(profile->value(QStringLiteral("school_id")).toString(), RecordConventions::kSchoolKey);
        QCOMPARE(profile->value(QStringLiteral("role")).toString(), QStringLiteral("principal"));
        QVERIFY(profile->contains(QStringLiteral("full_name")));
        // Presence of full_name above shows that the row was really read; the address and the
        // password hash must not travel with it.
        QVERIFY(!profile->contains(QStringLiteral("email")));
        QVERIFY(!profile->contains(QStringLiteral("password_hash")));
    }

    void firstRunRows()
    {
        auto school = m_cloud->selectOne(QStringLiteral("schools"),
                                         CloudQuery().eq(QStringLiteral("id"), RecordConventions::kSchoolKey));
        // Started before the first one is waited for, so two requests are under way on one client
        // at the same time.
        auto settings = m_cloud->select(QStringLiteral("document_settings"),
                                        CloudQuery()
                                            .eq(QStringLiteral("school_id"), RecordConventions::kSchoolKey)
                                            .orderBy(QStringLiteral("doc_type")));
        QVERIFY(waitFor(school));
        QVERIFY(waitFor(settings));
        QVERIFY(school.result());
        QVERIFY(!school.result()->value(QStringLiteral("name")).toString().isEmpty());
        QCOMPARE(settings.result().size(), 3);
        // A cloud row must come without is_synced; refusedRowsReportTheServiceMessage() shows what
        // happens when a row is sent up with it.
        QVERIFY(!settings.result().first().contains(QStringLiteral("is_synced")));
    }

    void tablesNeedSignedInUser()
    {
        CloudClient anonymous(m_standin.clientOptions(), nullptr);
        auto future = anonymous.select(QStringLiteral("schools"));
        QVERIFY(waitFor(future));
        const auto error = failureOfVoid(future);
        QVERIFY(error);
        // A 401 on a table is of kind Other. Auth is what a refused sign-in gives, and a refused
        // refresh.
        QCOMPARE(error->kind(), CloudError::Kind::Other);
        QCOMPARE(error->httpStatus(), 401);

        CloudClient::Options wrongKey = m_standin.clientOptions();
        // The address and password are right here, so the refusal can come from the API key alone,
        // and its message says so.
        wrongKey.anonKey = QStringLiteral("someone-elses-key");
        CloudClient stranger(wrongKey, nullptr);
        auto signIn = stranger.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword());
        QVERIFY(waitFor(signIn));
        QCOMPARE(failureOfVoid(signIn)->message(), QStringLiteral("Invalid API key"));
    }

    void expiredTokenIsRefreshed()
    {
        CloudStandin::Options shortOptions;
        // Shorter than the waits of 3100 ms below, so each wait leaves the client holding an
        // expired token.
        shortOptions.tokenLifetime = 2;
        CloudStandin shortLived(shortOptions);
        QVERIFY2(shortLived.start(), qPrintable(shortLived.errorString()));
        CloudClient::Options options = shortLived.clientOptions();
        options.autoRefresh = false; // prove the refresh before the call, not the timer's
        // Shared with the clock function stored in the options, so the test can still set the
        // client's clock back after the client has been built.
        auto behind = std::make_shared<std::chrono::seconds>(0);
        options.steadyClock = [behind] { return std::chrono::steady_clock::now() - *behind; };
        auto client = signedInClient(shortLived, options);
        QVERIFY(client);
        const QString firstToken = client->currentSession()->accessToken;

        QTest::qWait(3100);
        // With no offset yet, the client's own clock shows that the token has run out, so it
        // fetches a new one before it sends the request.
        auto select = client->select(QStringLiteral("profiles"));
        QVERIFY(waitFor(select));
        QVERIFY(!failureOfVoid(select));
        QCOMPARE(select.result().size(), 1);
        const QString secondToken = client->currentSession()->accessToken;
        QVERIFY(secondToken != firstToken);

        // Our clock says the token is still good, the service says it expired:
        // the 401 leads to one refresh and a successful retry.
        QTest::qWait(3100);
        *behind = std::chrono::minutes(10);
        // The client's clock now reads about 597 seconds before the moment it got the second token
        // (3.1 seconds of waiting less 600), so by its own count the token still has its whole
        // life ahead. Nothing but the service's 401 can set off this refresh.
        auto retried = client->select(QStringLiteral("profiles"));
        QVERIFY(waitFor(retried));
        QVERIFY(!failureOfVoid(retried));
        QVERIFY(client->currentSession()->accessToken != secondToken);
    }

    // The office's clock 12 hours ahead of the service's: the token lasts
    // what the service said, counted on a clock that does not jump, so the
    // client refreshes when that time is up and not before every request.
    // A stored session read at start-up is refreshed once, then lasts too.
    void skewedClockRefreshesOnlyWhenDue()
    {
        // Moves the calendar clock alone. The token's age is counted on the steadyClock given in
        // the options below, so a client that compared the service's expiry time with this clock
        // would find each token long expired.
        Clock::setOverride([] {
            return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()
                                                                           + std::chrono::hours(12));
        });
        auto elapsed = std::make_shared<std::chrono::seconds>(0);
        const auto start = std::chrono::steady_clock::now();
        CloudClient::Options options = m_standin.clientOptions();
        options.autoRefresh = false;
        // Time stands still unless the test changes elapsed, so 58 minutes pass without waiting
        // and the counts below do not depend on how fast the machine is.
        options.steadyClock = [elapsed, start] { return start + *elapsed; };
        SecureSupabaseStorage store(QStringLiteral("Kolvane-tests"));
        QVERIFY(waitFor(store.initialize()));
        // Runs the selects one after another, each finished before the next starts, and stops at
        // the first failure. A token refreshed by one is therefore in place for the next.
        const auto selects = [](CloudClient &client, int count) {
            for (int i = 0; i < count; ++i) {
                auto select = client.select(QStringLiteral("profiles"));
                if (!waitFor(select) || failureOfVoid(select))
                    return false;
            }
            return true;
        };
        auto client = signedInClient(m_standin, options, &store);
        QVERIFY(client);
        // Made after sign-in, so the signal of the sign-in is not counted and each one that
        // follows stands for a refresh.
        QSignalSpy refreshed(client.get(), &CloudClient::sessionChanged);
        QVERIFY(selects(*client, 5));
        QCOMPARE(refreshed.size(), 0);

        // 58 minutes on, the token is still good; a minute before its hour is up it is due.
        *elapsed = std::chrono::minutes(58);
        QVERIFY(selects(*client, 2));
        QCOMPARE(refreshed.size(), 0);
        *elapsed = std::chrono::seconds(3541);
        // Of the hour's 3600 seconds 59 are left at 3541, less than the minute at which a refresh
        // is due. Three selects give one signal, because the new token's hour is counted from this
        // moment and the second and third find it fresh.
        QVERIFY(selects(*client, 3));
        QCOMPARE(refreshed.size(), 1);

        // The program starts again with the clock still ahead.
        client.reset();
        // The steady clock stays at 3541, where the stored token was fetched, so the one refresh
        // counted below comes from starting up with a stored session and not from time passing.
        CloudClient restarted(options, &store);
        QSignalSpy changed(&restarted, &CloudClient::sessionChanged);
        QVERIFY(waitFor(restarted.initialize()));
        QVERIFY(selects(restarted, 4));
        QCOMPARE(changed.size(), 2); // read from the store, refreshed once
        // Other tests open a store under the same service name; signing out empties it for them.
        QVERIFY(waitFor(restarted.signOut()));
    }

    void refusedRefreshEndsSession()
    {
        // A client of its own, because its session is about to end and later tests still need the
        // shared one.
        auto client = signedInClient(m_standin, m_standin.clientOptions());
        QVERIFY(client);
        // The session is signed out elsewhere (another device, an admin):
        // its refresh token no longer works.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_standin.url() + QStringLiteral("/auth/v1/logout")));
        request.setRawHeader("apikey", m_standin.anonKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + client->currentSession()->accessToken.toUtf8());
        // Sent past the client, with its token but through another network manager, so the client
        // still believes in its session when it asks for a refresh.
        QNetworkReply *reply = network.post(request, QByteArray());
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        reply->deleteLater();

        QSignalSpy changed(client.get(), &CloudClient::sessionChanged);
        auto refresh = client->refreshSession();
        QVERIFY(waitFor(refresh));
        const auto error = failureOfVoid(refresh);
        QVERIFY(error);
        // Auth is the kind that ends a session: the client drops it and says so once. A lost
        // connection leaves the session in place, as stoppedServerIsNoConnection() shows.
        QCOMPARE(error->kind(), CloudError::Kind::Auth);
        QVERIFY(!client->currentSession());
        QCOMPARE(changed.size(), 1);
    }

    void selectReturnsEveryRowPastTheRowCap()
    {
        QList<QVariantMap> rows;
        // The number is padded to four digits, cap-0000 to cap-2499, so that the ids sort as text
        // in the order of their numbers.
        for (int i = 0; i < 2500; ++i)
            rows << feeCategory(QStringLiteral("cap-%1").arg(i, 4, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                                QStringLiteral("Fee %1").arg(i), QStringLiteral("2024-02-01T10:00:00"));
        // Rows the filter leaves out.
        for (int i = 0; i < 40; ++i)
            rows << feeCategory(QStringLiteral("other-%1").arg(i), RecordConventions::kSchoolKey,
                                QStringLiteral("Other %1").arg(i), QStringLiteral("2024-01-01T10:00:00"));
        auto upsert = m_cloud->upsert(QStringLiteral("fee_categories"), rows);
        QVERIFY(waitFor(upsert, 60000));
        QVERIFY(!failureOfVoid(upsert));

        // The 2500 rows are dated 1 February and pass the filter; the 40 dated 1 January do not.
        // Both kinds belong to the same school, so a filter lost on one of the pages would show up
        // in the count.
        auto select = m_cloud->select(QStringLiteral("fee_categories"),
                                      CloudQuery()
                                          .eq(QStringLiteral("school_id"), RecordConventions::kSchoolKey)
                                          .gt(QStringLiteral("updated_at"), QStringLiteral("2024-01-31T00:00:00Z")));
        QVERIFY(waitFor(select, 60000));
        QVERIFY(!failureOfVoid(select));
        const QList<QVariantMap> result = select.result();
        QCOMPARE(result.size(), 2500);
        // The count alone would not notice a row read twice while another is missed, as can happen
        // where two pages meet. 2500 different ids rule that out.
        QSet<QString> ids;
        for (const QVariantMap &row : result) {
            ids.insert(row.value(QStringLiteral("id")).toString());
            QCOMPARE(row.value(QStringLiteral("school_id")).toString(), RecordConventions::kSchoolKey);
        }
        QCOMPARE(ids.size(), 2500);
    }

    void selectWithPagesLargerThanTheCap()
    {
        CloudStandin::Options smallOptions;
        // Four answers of 7 rows bring 28, so the 30 rows stored below need at least five. The
        // client has to go on after an answer that holds fewer rows than it asked for.
        smallOptions.maxRows = 7;
        CloudStandin small(smallOptions);
        QVERIFY2(small.start(), qPrintable(small.errorString()));
        auto client = signedInClient(small, small.clientOptions());
        QVERIFY(client);
        QList<QVariantMap> rows;
        for (int i = 0; i < 30; ++i)
            rows << feeCategory(QStringLiteral("s-%1").arg(i, 2, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                                QStringLiteral("Fee"), QStringLiteral("2024-02-01T10:00:00"));
        auto upsert = client->upsert(QStringLiteral("fee_categories"), rows);
        QVERIFY(waitFor(upsert));
        auto select = client->select(QStringLiteral("fee_categories"));
        QVERIFY(waitFor(select));
        QCOMPARE(select.result().size(), 30);
    }

    // Keyset pages by (arrival, id) through a 7-row cap: every row once, in
    // order, ids with the characters the filter syntax reserves included.
    // The arrival time is the service's: a value the client sends is ignored,
    // and an update stamps the row again.
    void keysetPagesByArrival()
    {
        CloudStandin::Options smallOptions;
        smallOptions.maxRows = 7;
        CloudStandin small(smallOptions);
        QVERIFY2(small.start(), qPrintable(small.errorString()));
        auto client = signedInClient(small, small.clientOptions());
        QVERIFY(client);
        QList<QVariantMap> first; // one request: one arrival time for all
        for (int i = 0; i < 20; ++i)
            first << feeCategory(QStringLiteral("k-%1").arg(i, 2, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                                 QStringLiteral("Fee"), QStringLiteral("2024-02-01T10:00:00"));
        // Commas, quotes, brackets, dots, colons and backslashes have a meaning in the filter
        // text. These ids become part of the paging position, where one written without quoting
        // would break the filter or skip rows.
        const QStringList awkward = {QStringLiteral("a,b"), QStringLiteral("q\"uote"), QStringLiteral("p(a)r.e:n"), QStringLiteral("back\\slash")};
        for (const QString &id : awkward)
            first << feeCategory(id, RecordConventions::kSchoolKey, QStringLiteral("Fee"), QStringLiteral("2024-02-01T10:00:00"));
        // The query below asks for arrivals after the year 2000, so if the service kept this value
        // it would return none of these rows.
        for (QVariantMap &row : first)
            row[QStringLiteral("arrived_at")] = QStringLiteral("1999-01-01T00:00:00Z");
        QVERIFY(waitFor(client->upsert(QStringLiteral("fee_categories"), first)));
        QVariantMap later = feeCategory(QStringLiteral("k-00"), RecordConventions::kSchoolKey, QStringLiteral("Fee again"),
                                        QStringLiteral("2024-02-01T10:00:00"));
        // Its own request, with a changed name, so k-00 gets a later arrival than the other 23
        // rows, although updated_at is the same as before.
        QVERIFY(waitFor(client->upsert(QStringLiteral("fee_categories"), {later})));

        const QStringList order = {QStringLiteral("arrived_at"), QStringLiteral("id")};
        QStringList seen;
        // Empty for the first page, which therefore starts at the beginning of the order.
        QVariantList after;
        // 24 rows at 7 a page take four pages. The limit of ten ends the loop should the position
        // ever stop moving on.
        for (int pages = 0; pages < 10; ++pages) {
            auto page = client->selectPage(QStringLiteral("fee_categories"),
                                           CloudQuery().eq(QStringLiteral("school_id"), RecordConventions::kSchoolKey)
                                               .gt(QStringLiteral("arrived_at"), QStringLiteral("2000-01-01T00:00:00Z"))
                                               .orderBy(order).after(after));
            QVERIFY(waitFor(page));
            const CloudPage result = page.result();
            QVERIFY(result.rows.size() <= 7);
            for (const QVariantMap &row : result.rows)
                seen << row.value(QStringLiteral("id")).toString();
            if (!result.more)
                break;
            // Both columns are needed: 23 rows share one arrival time, so going on from the time
            // alone would either skip the rest of them or return the same ones again. The values
            // must stand in the same sequence as in the sort order.
            after = {result.rows.last().value(QStringLiteral("arrived_at")), result.rows.last().value(QStringLiteral("id"))};
        }
        QStringList expected;
        for (const QVariantMap &row : first)
            expected << row.value(QStringLiteral("id")).toString();
        expected.removeOne(QStringLiteral("k-00"));
        // Within one arrival time the id decides, compared character by character as the service
        // does it; all these ids are plain ASCII.
        std::sort(expected.begin(), expected.end());
        expected << QStringLiteral("k-00"); // stamped again by its update, so last
        // Compares whole lists, so a repeated, missing or misplaced row fails here.
        QCOMPARE(seen, expected);
    }

    // A row sent again as the cloud holds it keeps its arrival, so an office
    // sending it twice does not move it in the others' order; sent changed,
    // it arrives again.
    void unchangedRowKeepsItsArrival()
    {
        CloudStandin standin;
        QVERIFY2(standin.start(), qPrintable(standin.errorString()));
        auto client = signedInClient(standin, standin.clientOptions());
        QVERIFY(client);
        // Gives an empty text if the wait fails or there is not exactly one such row; the
        // isEmpty() check after the first push turns that into a failure.
        const auto arrival = [&] {
            auto page = client->selectPage(QStringLiteral("fee_categories"), CloudQuery().eq(QStringLiteral("id"), QStringLiteral("again")));
            if (!waitFor(page) || page.result().rows.size() != 1)
                return QString();
            return page.result().rows.first().value(QStringLiteral("arrived_at")).toString();
        };
        QVariantMap row = feeCategory(QStringLiteral("again"), RecordConventions::kSchoolKey, QStringLiteral("Fee"),
                                      QStringLiteral("2024-02-01T10:00:00"));
        // Captures by reference, so a push after the name has been changed sends the changed row.
        // The last list names the key column by which the service recognises the row.
        const auto push = [&] { return waitFor(client->pushRows({{QStringLiteral("fee_categories"), {row}, {QStringLiteral("id")}}})); };
        QVERIFY(push());
        const QString first = arrival();
        QVERIFY(!first.isEmpty());
        QVERIFY(push());
        QCOMPARE(arrival(), first);
        row[QStringLiteral("name")] = QStringLiteral("Fee again");
        QVERIFY(push());
        // Compares texts; that follows time because both values come from the service in the same
        // notation and zone.
        QVERIFY(arrival() > first);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // Stored: f-a 10:00:00 (no zone: UTC), f-b 10:00:00.000001Z,
        // f-c 15:45:00.5+05:45 (10:00:00.5 UTC), f-d 09:00 UTC of the next day.
        QTest::newRow("eq on name") << "name" << "eq" << "Tuition B" << ids("f-b");
        // In a web address a plain plus sign reads as a blank, so this row fails unless the client
        // encodes the value.
        QTest::newRow("eq with blanks and plus") << "name" << "eq" << "Exam + Lab" << ids("f-d");
        // Equals the time of f-a exactly, so a strict comparison leaves f-a out. Read in any zone
        // but UTC, the limit would shift by hours and the list would change.
        QTest::newRow("gt without zone reads UTC")
            << "updated_at" << "gt" << "2024-03-01T10:00:00" << ids("f-b f-c f-d");
        // Equals f-b to the microsecond. Cut to milliseconds, the limit would be 10:00:00.000 and
        // f-b would wrongly be included.
        QTest::newRow("gt is strict to the microsecond")
            << "updated_at" << "gt" << "2024-03-01T10:00:00.000001Z" << ids("f-c f-d");
        // 15:45:00.5 less 5:45 is 10:00:00.5 UTC, the very time of f-c, so just f-d is later.
        // Compared as text, or with the offset ignored, the answer would differ or be right by
        // chance.
        QTest::newRow("gt honours an offset")
            << "updated_at" << "gt" << "2024-03-01T15:45:00.5+05:45" << ids("f-d");
        QTest::newRow("gt before all") << "updated_at" << "gt" << "1970-01-01T00:00:00Z"
                                       << ids("f-a f-b f-c f-d");
    }

    void filters()
    {
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        const QString school = RecordConventions::kSchoolKey;
        QList<QVariantMap> rows = {
            feeCategory(QStringLiteral("f-a"), school, QStringLiteral("Tuition A"), QStringLiteral("2024-03-01T10:00:00")),
            feeCategory(QStringLiteral("f-b"), school, QStringLiteral("Tuition B"), QStringLiteral("2024-03-01T10:00:00.000001Z")),
            feeCategory(QStringLiteral("f-c"), school, QStringLiteral("Tuition C"), QStringLiteral("2024-03-01T15:45:00.5+05:45")),
            feeCategory(QStringLiteral("f-d"), school, QStringLiteral("Exam + Lab"), QStringLiteral("2024-03-02T09:00:00Z"))};
        // Kept apart from the other cases' rows of the same school.
        for (QVariantMap &row : rows)
            row.insert(QStringLiteral("frequency"), kFilterFrequency);
        // Repeated for each data row. The ids stay the same, so the service merges the rows and
        // there are still four of them.
        auto upsert = m_cloud->upsert(QStringLiteral("fee_categories"), rows);
        QVERIFY(waitFor(upsert));
        QVERIFY(!failureOfVoid(upsert));

        CloudQuery query;
        // Conditions add up: a row has to meet this one and the one chosen below.
        query.eq(QStringLiteral("frequency"), kFilterFrequency);
        if (op == QLatin1String("eq"))
            query.eq(column, value);
        else
            query.gt(column, value);
        auto select = m_cloud->select(QStringLiteral("fee_categories"), query);
        QVERIFY(waitFor(select));
        const auto error = failureOfVoid(select);
        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        QCOMPARE(idsOf(select.result()), expected);
    }

    void gtWithLocalDateTime()
    {
        // 15:44:59 in Nepal is 09:59:59 UTC, before every row; read as UTC it would be after all but f-d.
        // The machine's zone is Nepal's, as in a school office.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Kathmandu");
        // Makes the C library read TZ again; without it the process could go on with the zone it
        // had before.
        tzset();
        // Runs when the function is left, also through a failed check, so the changed zone does
        // not reach the tests that follow. An empty saved value means that TZ is removed again.
        auto restore = qScopeGuard([zone] {
            zone.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", zone);
            tzset();
        });
        const QDateTime nepal(QDate(2024, 3, 1), QTime(15, 44, 59), QTimeZone(QByteArrayLiteral("Asia/Kathmandu")));
        // toLocalTime() yields a local date and time, whose ISO text has no offset. The client has
        // to convert it to UTC before sending, since the service reads a time without zone as UTC.
        auto select = m_cloud->select(QStringLiteral("fee_categories"),
                                      CloudQuery()
                                          .eq(QStringLiteral("frequency"), kFilterFrequency)
                                          .gt(QStringLiteral("updated_at"), nepal.toLocalTime()));
        QVERIFY(waitFor(select));
        QCOMPARE(idsOf(select.result()), ids("f-a f-b f-c f-d"));
    }

    void upsertInsertsThenMerges()
    {
        const QString id = QStringLiteral("merge-1");
        auto insert = m_cloud->upsert(QStringLiteral("fee_categories"),
                                      {feeCategory(id, RecordConventions::kSchoolKey, QStringLiteral("Library"),
                                                   QStringLiteral("2024-04-01T08:00:00"))});
        QVERIFY(waitFor(insert));
        QVERIFY(!failureOfVoid(insert));

        // Only the columns sent change; the others keep their values.
        auto merge = m_cloud->upsert(QStringLiteral("fee_categories"),
                                     {{{QStringLiteral("id"), id},
                                       {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                       {QStringLiteral("name"), QStringLiteral("Library & Lab")},
                                       {QStringLiteral("amount"), 750.5},
                                       {QStringLiteral("updated_at"), QStringLiteral("2024-04-02T08:00:00")}}});
        QVERIFY(waitFor(merge));
        QVERIFY(!failureOfVoid(merge));

        auto select = m_cloud->selectOne(QStringLiteral("fee_categories"), CloudQuery().eq(QStringLiteral("id"), id));
        QVERIFY(waitFor(select));
        const QVariantMap row = *select.result();
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Library & Lab"));
        QCOMPARE(row.value(QStringLiteral("amount")).toDouble(), 750.5);
        // "Monthly" came with the first upsert and was not sent with the second.
        QCOMPARE(row.value(QStringLiteral("frequency")).toString(), QStringLiteral("Monthly"));
        // Sent without a zone, the time comes back marked as UTC with the hour unchanged.
        QCOMPARE(row.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2024-04-02T08:00:00+00:00"));
        QVERIFY(row.value(QStringLiteral("effective_from")).isNull());
    }

    void upsertOnOtherKey()
    {
        QList<QVariantMap> rows = {{{QStringLiteral("doc_type"), QStringLiteral("marksheet")},
                                    {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                    {QStringLiteral("template_id"), QStringLiteral("classic")},
                                    {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T00:00:00")}}};
        // The last argument names the columns that identify a row here, in place of the default
        // used by the other upserts. The row carries no id of its own to match on.
        auto upsert = m_cloud->upsert(QStringLiteral("document_settings"), rows,
                                      {QStringLiteral("doc_type"), QStringLiteral("school_id")});
        QVERIFY(waitFor(upsert));
        QVERIFY(!failureOfVoid(upsert));
        auto select = m_cloud->select(QStringLiteral("document_settings"),
                                      CloudQuery()
                                          .eq(QStringLiteral("doc_type"), QStringLiteral("marksheet"))
                                          .orderBy(QStringLiteral("doc_type")));
        QVERIFY(waitFor(select));
        // One row means that the upsert merged into the existing marksheet settings.
        // callsFromAnotherThread() relies on that too: it expects the table to still hold three
        // rows.
        QCOMPARE(select.result().size(), 1);
        QCOMPARE(select.result().first().value(QStringLiteral("template_id")).toString(), QStringLiteral("classic"));
        // Not among the columns sent, so it keeps its value.
        QCOMPARE(select.result().first().value(QStringLiteral("display_format")).toString(), QStringLiteral("both"));
    }

    void refusedRowsReportTheServiceMessage()
    {
        // A column the cloud table does not have: the whole batch is refused.
        QVariantMap row = feeCategory(QStringLiteral("bad-1"), RecordConventions::kSchoolKey, QStringLiteral("X"),
                                      QStringLiteral("2024-01-01T00:00:00"));
        row.insert(QStringLiteral("is_synced"), 0);
        auto upsert = m_cloud->upsert(QStringLiteral("fee_categories"), {row});
        QVERIFY(waitFor(upsert));
        const auto error = failureOfVoid(upsert);
        QVERIFY(error);
        QCOMPARE(error->kind(), CloudError::Kind::Other);
        QCOMPARE(error->httpStatus(), 400);
        // The service's text reaches the caller and names the offending column.
        QVERIFY2(error->message().contains(QStringLiteral("is_synced")), qPrintable(error->message()));
    }

    void storageRoundTrip()
    {
        // Steps of 31 modulo 256 run through all 256 byte values before repeating, as 31 is odd;
        // byte 9, for example, is 279 - 256 = 23. Zeros, line ends and bytes above 127 are thus
        // all in the content, and any text conversion on the way would damage it.
        QByteArray first(70000, '\0');
        for (int i = 0; i < first.size(); ++i)
            first[i] = char(i * 31 % 256);
        const QString path = RecordConventions::kSchoolKey + QStringLiteral("/profiles/1a2b3c4d_profiles.dat");

        auto upload = m_cloud->upload(path, first);
        QVERIFY(waitFor(upload));
        QVERIFY(!failureOfVoid(upload));
        auto download = m_cloud->download(path);
        QVERIFY(waitFor(download));
        QCOMPARE(download.result(), first);

        const QByteArray second("replaced");
        // Same path as before: an upload replaces the content, with nothing left of the longer
        // first file.
        auto overwrite = m_cloud->upload(path, second);
        QVERIFY(waitFor(overwrite));
        QVERIFY(!failureOfVoid(overwrite));
        auto again = m_cloud->download(path);
        QVERIFY(waitFor(again));
        QCOMPARE(again.result(), second);

        auto missing = m_cloud->download(RecordConventions::kSchoolKey + QStringLiteral("/profiles/none.dat"));
        QVERIFY(waitFor(missing));
        // A missing file is an answer from the service, so it must not count as a lost connection.
        QCOMPARE(failureOfVoid(missing)->kind(), CloudError::Kind::Other);

        // A path that climbs out of the storage folder has to fail; which error it gives is left
        // open.
        auto climbing = m_cloud->download(QStringLiteral("../outside.dat"));
        QVERIFY(waitFor(climbing));
        QVERIFY(failureOfVoid(climbing));
    }

    void failuresAreSorted_data()
    {
        // An empty message means that the row checks the kind alone, because the words for a lost
        // connection do not come from the service.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << "error" << int(CloudError::Kind::Other) << "Injected server error";
        QTest::newRow("hang past timeout") << "hang" << int(CloudError::Kind::NoConnection) << "";
        QTest::newRow("dropped connection") << "drop" << int(CloudError::Kind::NoConnection) << "";
    }

    void failuresAreSorted()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        QFETCH(QString, message);
        CloudClient::Options options = m_standin.clientOptions(1000);
        // Signed in before the faults are injected; otherwise the sign-in request would use them
        // up and fail itself.
        auto client = signedInClient(m_standin, options);
        QVERIFY(client);
        // Several, since the network layer silently retries a dropped keep-alive request.
        QVERIFY(m_standin.injectFaults(fault, 3));
        auto select = client->select(QStringLiteral("profiles"));
        QVERIFY(waitFor(select));
        const auto error = failureOfVoid(select);
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        if (!message.isEmpty()) {
            QCOMPARE(error->message(), message);
            QCOMPARE(error->httpStatus(), 500);
        }
    }

    void stoppedServerIsNoConnection()
    {
        CloudStandin doomed;
        QVERIFY2(doomed.start(), qPrintable(doomed.errorString()));
        auto client = signedInClient(doomed, doomed.clientOptions());
        QVERIFY(client);
        doomed.stop();

        auto select = client->select(QStringLiteral("profiles"));
        QVERIFY(waitFor(select));
        QCOMPARE(failureOfVoid(select)->kind(), CloudError::Kind::NoConnection);
        auto signIn = client->signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword());
        QVERIFY(waitFor(signIn));
        QCOMPARE(failureOfVoid(signIn)->kind(), CloudError::Kind::NoConnection);
        // Offline is no reason to drop the session.
        QVERIFY(client->currentSession());
    }

    void storeAsksTheKeychainOnlyWhileItMayHoldASession()
    {
        const auto token = [](SecureSupabaseStorage &store) {
            auto value = store.accessToken();
            // "<no answer>" equals neither nullopt nor any session text used here, so a wait that
            // runs out fails each comparison and cannot pass as "nothing stored".
            return waitFor(value) ? value.result() : std::optional<QString>(QStringLiteral("<no answer>"));
        };
        // The store notes in QSettings whether the keychain holds a session, per service name, and
        // that note outlasts the run. The time in the name makes each run begin with a service
        // about which nothing is noted.
        const QString service = QStringLiteral("Kolvane-tests-held-%1").arg(QDateTime::currentMSecsSinceEpoch());
        FakeKeychain keychain;
        {
            // A first start asks; each start after it knows the keychain holds nothing.
            SecureSupabaseStorage first(service, &keychain);
            QVERIFY(waitFor(first.initialize()));
            QCOMPARE(keychain.reads, 1);
            SecureSupabaseStorage next(service, &keychain);
            QVERIFY(waitFor(next.initialize()));
            QCOMPARE(token(next), std::nullopt);
            QVERIFY(waitFor(next.removePersistedSession()));
            // Still the single read of the first start: neither starting, asking for the token nor
            // removing a session has gone to the keychain again.
            QCOMPARE(keychain.reads + keychain.removes, 1);
            QVERIFY(waitFor(next.persistSession(QStringLiteral("session-1"))));
            QCOMPARE(keychain.writes, 1);
        }
        {
            // Once one is stored, the next start reads it back; once removed, starts ask no more.
            SecureSupabaseStorage restarted(service, &keychain);
            QVERIFY(waitFor(restarted.initialize()));
            QCOMPARE(token(restarted), QStringLiteral("session-1"));
            QVERIFY(waitFor(restarted.removePersistedSession()));
            QVERIFY(keychain.entries.isEmpty());
            // Taken after the removal, so the comparison below shows that the next start adds no
            // read, however many there were before.
            const int reads = keychain.reads;
            SecureSupabaseStorage after(service, &keychain);
            QVERIFY(waitFor(after.initialize()));
            QCOMPARE(token(after), std::nullopt);
            QCOMPARE(keychain.reads, reads);
        }
        {
            // A keychain that fails for a while does not make a stored session forgotten.
            SecureSupabaseStorage stored(service, &keychain);
            QVERIFY(waitFor(stored.persistSession(QStringLiteral("session-4"))));
            keychain.usable = false;
            SecureSupabaseStorage failing(service, &keychain);
            // The failed read leaves this store in memory mode with no session, but the note that
            // one is held stays. That is why the recovered store below asks the keychain again and
            // finds session-4.
            QCOMPARE(token(failing), std::nullopt);
            QVERIFY(failing.inMemory());
            keychain.usable = true;
            SecureSupabaseStorage recovered(service, &keychain);
            QCOMPARE(token(recovered), QStringLiteral("session-4"));
            QVERIFY(waitFor(recovered.removePersistedSession()));
        }
        {
            // An entry put there behind the store's back (another copy of the program) is found once noted unknown.
            keychain.entries.insert(service + QStringLiteral("/") + SecureSupabaseStorage::kKey, QStringLiteral("session-2"));
            // Takes the note away. With "holds nothing" still noted from the removal above, the
            // store would not ask and would miss the entry.
            QSettings().remove(QStringLiteral("keychain/%1/holdsSession").arg(service));
            SecureSupabaseStorage other(service, &keychain);
            QCOMPARE(token(other), QStringLiteral("session-2"));
            QVERIFY(waitFor(other.removePersistedSession()));
        }

        // Where no keychain works: memory for the run, and later starts do not ask before they store.
        const QString headless = service + QStringLiteral("-headless");
        FakeKeychain none;
        none.usable = false;
        SecureSupabaseStorage first(headless, &none);
        QVERIFY(waitFor(first.initialize()));
        QVERIFY(first.inMemory());
        SecureSupabaseStorage next(headless, &none);
        QVERIFY(waitFor(next.initialize()));
        // One read for both stores: the failure at the first start is remembered, so the second
        // does not ask.
        QCOMPARE(none.reads, 1);
        // Not having asked, the second store does not yet count as in memory. It changes over when
        // its first write fails, and then keeps the session for the run.
        QVERIFY(!next.inMemory());
        QVERIFY(waitFor(next.persistSession(QStringLiteral("session-3"))));
        QVERIFY(next.inMemory());
        QCOMPARE(token(next), QStringLiteral("session-3"));
        QCOMPARE(none.reads, 1);
    }

    void sessionSurvivesInTheStore()
    {
        SecureSupabaseStorage store(QStringLiteral("Kolvane-tests"));
        QVERIFY(waitFor(store.initialize()));
        {
            // The inner block destroys the client without signing out, as when the program is
            // closed, so the session is left in the store alone.
            auto client = signedInClient(m_standin, m_standin.clientOptions(), &store);
            QVERIFY(client);
        }
        auto has = store.hasAccessToken();
        QVERIFY(waitFor(has));
        QVERIFY(has.result());

        CloudClient restarted(m_standin.clientOptions(), &store);
        QVERIFY(waitFor(restarted.initialize()));
        QVERIFY(restarted.currentSession());
        QCOMPARE(restarted.currentUser()->id, CloudStandin::seedUserId());
        auto select = restarted.select(QStringLiteral("profiles"));
        QVERIFY(waitFor(select));
        QVERIFY(!failureOfVoid(select));

        // Signing out must clear the store as well as the client, or the next start would bring
        // the session back.
        QVERIFY(waitFor(restarted.signOut()));
        auto after = store.accessToken();
        QVERIFY(waitFor(after));
        QVERIFY(!after.result());
    }

    void unconfiguredOrDamagedSetUp()
    {
        // Start-up goes on with an empty address when the configuration is missing.
        CloudClient unconfigured(CloudClient::Options{}, nullptr);
        auto signIn = unconfigured.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword());
        QVERIFY(waitFor(signIn));
        const auto error = failureOfVoid(signIn);
        QVERIFY(error);
        // A missing address is a matter of set-up, so it is not reported as NoConnection, which
        // would look like being offline.
        QCOMPARE(error->kind(), CloudError::Kind::Other);

        // A stored session that is not one is ignored, not fatal.
        SecureSupabaseStorage store(QStringLiteral("Kolvane-tests"));
        QVERIFY(waitFor(store.initialize()));
        QVERIFY(waitFor(store.persistSession(QStringLiteral("{not json"))));
        CloudClient client(m_standin.clientOptions(), &store);
        QVERIFY(waitFor(client.initialize()));
        QVERIFY(!client.currentSession());
        // Removes the damaged entry, so it is not read by a later test or run that opens the same
        // store.
        QVERIFY(waitFor(store.removePersistedSession()));
    }

    void callsFromAnotherThread()
    {
        // The sync runs on its own thread and blocks on the client's futures.
        auto worker = QtConcurrent::run([this] {
            // result() blocks the worker until the answer is there. The client belongs to the main
            // thread, which has to stay free to handle its network traffic meanwhile.
            QList<QVariantMap> rows = m_cloud
                                          ->select(QStringLiteral("document_settings"),
                                                   CloudQuery()
                                                       .eq(QStringLiteral("school_id"), RecordConventions::kSchoolKey)
                                                       .orderBy(QStringLiteral("doc_type")))
                                          .result();
            m_cloud->upload(RecordConventions::kSchoolKey + QStringLiteral("/school/thread.dat"), "bytes")
                .waitForFinished();
            return rows.size() + int(m_cloud->currentUser().has_value());
        });
        // Wait first, then take the result: calling worker.result() straight away would block the
        // main thread while the worker waits for the client living there.
        QVERIFY(waitFor(worker));
        // Three settings rows plus 1 for the signed-in user, read on the worker thread.
        QCOMPARE(worker.result(), 4);
    }

    void configParsing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << QByteArray("SUPABASE_URL=https://x.supabase.co\nSUPABASE_ANON_KEY=abc\n")
                               << "https://x.supabase.co" << "abc";
        // Covers what such files contain in practice: comments, blank lines, "export", either kind
        // of quotes and Windows line ends. The value k=1 shows that a line is split at its first
        // equals sign and not at later ones.
        QTest::newRow("quotes, comments, CRLF")
            << QByteArray("# cloud\r\nSUPABASE_URL=\"https://y.test\"\r\n\r\nexport SUPABASE_ANON_KEY='k=1'\r\n")
            << "https://y.test" << "k=1";
        QTest::newRow("absent key reads empty") << QByteArray("SUPABASE_URL=https://z.test\n") << "https://z.test" << "";
    }

    void configParsing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, url);
        QFETCH(QString, key);
        // parse() accepts a text without one of the keys and leaves that field empty, whereas
        // load() throws for a blank or missing file, as packagedConfig() checks.
        const CloudConfig config = CloudConfig::parse(text);
        QCOMPARE(config.url, url);
        QCOMPARE(config.anonKey, key);
    }

    void packagedConfig()
    {
        const CloudConfig config = CloudConfig::load();
        QVERIFY(config.url.startsWith(QStringLiteral("http")));
        QVERIFY(!config.anonKey.isEmpty());

        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty.env"));
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Blanks and a line end count as an empty file, not just a length of zero.
        file.write("  \n");
        file.close();
        QVERIFY_THROWS_EXCEPTION(AppError, CloudConfig::load(empty));
        QVERIFY_THROWS_EXCEPTION(AppError, CloudConfig::load(dir.filePath(QStringLiteral("missing.env"))));
    }

    void networkStatusOverride()
    {
        NetworkStatus &status = NetworkStatus::instance();
        QSignalSpy spy(&status, &NetworkStatus::onlineChanged);
        // The machine running the test may be online or not, so the override is set to the
        // opposite of what is found; that is sure to be a change and gives one signal.
        const bool before = status.isOnline();
        status.setOverride(!before);
        QCOMPARE(status.isOnline(), !before);
        QCOMPARE(spy.size(), 1);
        // The instance is shared by the whole process, so the override has to be lifted before the
        // test ends.
        status.setOverride(std::nullopt);
        QCOMPARE(status.isOnline(), before);
    }
};

KOLVANE_TEST_MAIN(TestCloudClient)
#include "tst_cloud_client.moc"
