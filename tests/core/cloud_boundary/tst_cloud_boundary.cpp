// The school boundary of the cloud, met through the stand-in the way the
// program meets it: two schools, each user held to their own school's rows
// and files, and the rules on who may change which profile.
#include <QTest>

#include "common/CloudStandin.h"
#include "common/TestMain.h"

namespace {

// These keys, addresses and ids have to agree with the seed file that init() loads. A wrong
// address ends as a null client in signIn, and a wrong id as an empty map from profile(), so a
// change in the seed needs the same change here.
const QString kBadr = QStringLiteral("Badr_qkldie_10");
const QString kEverest = QStringLiteral("Everest_x7k2_04");
const QString kBadrPrincipal = QStringLiteral("principal@badr-school.test");
const QString kBadrTeacher = QStringLiteral("teacher@badr-school.test");
const QString kEverestPrincipal = QStringLiteral("principal@everest-school.test");
const QString kBadrAdmin = QStringLiteral("admin@badr-school.test");
const QString kBadrDeveloper = QStringLiteral("developer@badr-school.test");
const QString kAdminId = QStringLiteral("a0a1a2a3-b4b5-4c6c-8d7d-e8e9f0f1f2f3");
const QString kTeacherId = QStringLiteral("0b9e7f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kBadrPrincipalId = QStringLiteral("6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7a1e63");
// Shared by all the seeded accounts, which is why signIn takes only an address.
const QString kPassword = QStringLiteral("Kolvane#2024");

// Turns the exception a future carries into a value: the CloudError if the call failed, nullopt if
// it finished well. It blocks until the future is done and has no time limit of its own, so the
// helpers and cases call waitFor first. An exception of another type passes through to the caller.
template<class T>
std::optional<CloudError> failureOf(const QFuture<T> &future)
{
    try {
        // waitForFinished is not a const method, so it needs a copy. The copy shares the state of
        // the original, so the stored exception is thrown here as well.
        QFuture<T> copy = future;
        copy.waitForFinished();
    } catch (const CloudError &error) {
        return error;
    }
    return std::nullopt;
}

// Only the id, school and father's name vary, because those decide whether a write is refused and
// whether a stored row was altered. The time stamp is the same for every row built here.
QVariantMap parentRow(const QString &id, const QString &school, const QString &name)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("school_id"), school},
            {QStringLiteral("father_name"), name},
            {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T10:00:00Z")},
            {QStringLiteral("is_deleted"), 0}};
}

// Sorted, so that a comparison does not depend on the order in which the rows arrive. A row
// without an id shows up as an empty string and makes the comparison fail.
QStringList idsOf(const QList<QVariantMap> &rows)
{
    QStringList ids;
    for (const QVariantMap &row : rows)
        ids << row.value(QStringLiteral("id")).toString();
    ids.sort();
    return ids;
}

} // namespace

// Qt Test runs init() and cleanup() around each case, and around each data row of a case, so no
// case sees what another has written. The cases sign in one client per user and act through the
// private helpers, which turn futures into plain values. Many read back through a second user,
// since the refused one often cannot see the row at all.
class TestCloudBoundary : public QObject {
    Q_OBJECT
private:
    // Holds the server for the running case: filled in init(), dropped in cleanup(). The clients
    // are locals of the case, so they are gone before it is.
    std::unique_ptr<CloudStandin> m_standin;

    // Returns null if no answer came or the sign-in was refused, so a case must check the pointer
    // before it uses it. Each call builds a client of its own, which lets two users, or one user
    // twice, be signed in side by side.
    std::unique_ptr<CloudClient> signIn(const QString &email)
    {
        auto options = m_standin->clientOptions();
        options.autoRefresh = false;
        auto client = std::make_unique<CloudClient>(options, nullptr);
        auto session = client->signInWithPassword(email, kPassword);
        // The order matters: failureOf would block on a future that has not finished, so it is
        // asked only after waitFor has succeeded.
        if (!waitFor(session) || failureOf(session))
            return nullptr;
        return client;
    }

    // A failed or unanswered select gives an empty list, the same as a select that matched
    // nothing.
    QList<QVariantMap> rowsOf(CloudClient &client, const QString &table, const CloudQuery &query = {})
    {
        auto select = client.select(table, query);
        if (!waitFor(select) || failureOf(select))
            return {};
        return select.result();
    }

    // Gives nullopt only when the write went through, so callers can read !upsert(...) as success.
    std::optional<CloudError> upsert(CloudClient &client, const QString &table, const QVariantMap &row)
    {
        auto future = client.upsert(table, {row});
        // A missing answer must not look like success, so it becomes an error of its own. That
        // error then fails the checks on status and message in the cases that expect a refusal.
        if (!waitFor(future))
            return CloudError(CloudError::Kind::NoConnection, QStringLiteral("no answer"));
        return failureOf(future);
    }

    // The read goes through the given client and so shows only what that user may see. value(0)
    // yields an empty map when no row came back, where first() would need a list that is not
    // empty.
    QVariantMap profile(CloudClient &client, const QString &id)
    {
        const auto rows = rowsOf(client, QStringLiteral("profiles"), CloudQuery().eq(QStringLiteral("id"), id));
        return rows.value(0);
    }

private slots:
    // Every case starts from the two-school seed.
    void init()
    {
        CloudStandin::Options options;
        options.seedFile = CloudStandin::sourceDir() + QStringLiteral("/tests/data/cloud/two_schools.json");
        m_standin = std::make_unique<CloudStandin>(options);
        // If this check fails, Qt Test does not run the case, so no case meets a server that did
        // not start.
        QVERIFY2(m_standin->start(), qPrintable(m_standin->errorString()));
    }
    void cleanup() { m_standin.reset(); }

    // Each school sees its own rows only, whatever filter it sends.
    void eachSchoolReadsOnlyItsOwnRows()
    {
        auto badr = signIn(kBadrTeacher);
        auto everest = signIn(kEverestPrincipal);
        QVERIFY(badr && everest);

        QCOMPARE(idsOf(rowsOf(*badr, QStringLiteral("parents"))), QStringList{QStringLiteral("p-badr")});
        QCOMPARE(idsOf(rowsOf(*everest, QStringLiteral("parents"))), QStringList{QStringLiteral("p-everest")});
        // The filter asks outright for the other school. It can narrow what a user sees but not
        // widen it, so nothing comes back.
        QVERIFY(rowsOf(*everest, QStringLiteral("parents"), CloudQuery().eq(QStringLiteral("school_id"), kBadr)).isEmpty());
        QCOMPARE(idsOf(rowsOf(*everest, QStringLiteral("schools"))), QStringList{kEverest});
        // Four matches the Badr accounts named at the top: principal, teacher, admin and
        // developer. Everest has its principal alone.
        QCOMPARE(rowsOf(*badr, QStringLiteral("profiles")).size(), 4);
        QCOMPARE(rowsOf(*everest, QStringLiteral("profiles")).size(), 1);
    }

    // A write into the other school's rows is refused as the service refuses
    // it, and the row stays as it was.
    void writesAcrossTheBoundary_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("message");
        // The id is new and the row names Badr while Everest's principal sends it, so the row
        // itself is refused, with the plain message.
        QTest::newRow("new row in the other school")
            << parentRow(QStringLiteral("p-new"), kBadr, QStringLiteral("Intruder"))
            << QStringLiteral("new row violates row-level security policy for table \"parents\"");
        // Here the row names the sender's own school and would pass as a new one. But its id meets
        // a stored row of Badr, and the right to update that one is missing, hence the message
        // with the USING expression.
        QTest::newRow("other school's row taken over")
            << parentRow(QStringLiteral("p-badr"), kEverest, QStringLiteral("Intruder"))
            << QStringLiteral("new row violates row-level security policy (USING expression) for table \"parents\"");
        // The id exists here too, but the row names Badr, so it is already refused as a new row
        // and the plain message comes back.
        QTest::newRow("other school's row overwritten")
            << parentRow(QStringLiteral("p-badr"), kBadr, QStringLiteral("Intruder"))
            << QStringLiteral("new row violates row-level security policy for table \"parents\"");
    }
    void writesAcrossTheBoundary()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, message);
        auto everest = signIn(kEverestPrincipal);
        // Badr's principal does the reading afterwards, because Everest's cannot see the row whose
        // state is in question.
        auto badr = signIn(kBadrPrincipal);
        QVERIFY(everest && badr);

        const auto error = upsert(*everest, QStringLiteral("parents"), row);
        QVERIFY(error);
        QCOMPARE(error->httpStatus(), 403);
        QCOMPARE(error->code(), QStringLiteral("42501"));
        // Status and code are the same for all three rows; only the text tells which check refused
        // the write.
        QCOMPARE(error->message(), message);

        const auto rows = rowsOf(*badr, QStringLiteral("parents"));
        // One id rules out both an added p-new and a p-badr moved to Everest; the name below rules
        // out an overwrite in place.
        QCOMPARE(idsOf(rows), QStringList{QStringLiteral("p-badr")});
        QCOMPARE(rows.first().value(QStringLiteral("father_name")).toString(), QStringLiteral("Ram Sharma"));
        // Its own school's rows it still writes.
        QVERIFY(!upsert(*everest, QStringLiteral("parents"), parentRow(QStringLiteral("p-e2"), kEverest, QStringLiteral("Own"))));
    }

    // A record's key holds within its school: another school's mark and
    // wallet at a student's key, written first, are rows of their own, and
    // the owning school's push of its own goes whole, the rest with it.
    void keysHoldWithinSchool()
    {
        auto everest = signIn(kEverestPrincipal);
        auto badr = signIn(kBadrPrincipal);
        QVERIFY(everest && badr);
        const QString stamp = QStringLiteral("2024-07-01T10:00:00.000+05:45");
        // Gives an empty string on success and otherwise the error's text, so that a failing
        // QCOMPARE prints the reason for the refusal.
        const auto push = [](CloudClient &client, const QList<CloudBatch> &batches) -> QString {
            auto sent = client.pushRows(batches);
            if (!waitFor(sent))
                return QStringLiteral("no answer");
            const auto error = failureOf(sent);
            return error ? error->message() : QString();
        };
        // A batch of a single row. The key lists the columns that decide whether the row meets a
        // stored one; without a key given, that is the id.
        const auto one = [](const QString &table, const QVariantMap &row, const QStringList &key = {QStringLiteral("id")}) {
            return CloudBatch{table, {row}, key, false};
        };
        // Badr's student and exam have to exist first, since the marks below refer to them. The
        // exam type stands before the exam that names it.
        QCOMPARE(push(*badr, {one(QStringLiteral("students"), {{QStringLiteral("id"), QStringLiteral("s-key")}, {QStringLiteral("school_id"), kBadr},
                                                              {QStringLiteral("first_name"), QStringLiteral("Hari")}, {QStringLiteral("updated_at"), stamp}}),
                              one(QStringLiteral("exam_types"), {{QStringLiteral("id"), QStringLiteral("et-key")}, {QStringLiteral("school_id"), kBadr},
                                                                {QStringLiteral("name"), QStringLiteral("Final")}, {QStringLiteral("updated_at"), stamp}}),
                              one(QStringLiteral("exams"), {{QStringLiteral("id"), QStringLiteral("ex-key")}, {QStringLiteral("school_id"), kBadr},
                                                           {QStringLiteral("exam_type_id"), QStringLiteral("et-key")}, {QStringLiteral("session_id"), QStringLiteral("2081")},
                                                           {QStringLiteral("updated_at"), stamp}})}),
                 QString());
        // Two calls differ only in school, row id and mark. The key columns, student to batch,
        // hold the same values for both schools and do not include school_id, so only the server
        // can keep the schools apart. The null batch is part of that key.
        const auto wallet = [&](const QString &school, const QString &id, int mark) {
            return QList<CloudBatch>{
                one(QStringLiteral("marks_entry"),
                    {{QStringLiteral("id"), QStringLiteral("mk-") + id}, {QStringLiteral("school_id"), school}, {QStringLiteral("student_id"), QStringLiteral("s-key")},
                     {QStringLiteral("subject_id"), QStringLiteral("sub-key")}, {QStringLiteral("exam_id"), QStringLiteral("ex-key")},
                     {QStringLiteral("grade_level"), QStringLiteral("5")}, {QStringLiteral("batch"), QVariant()}, {QStringLiteral("marks_obtained"), mark},
                     {QStringLiteral("updated_at"), stamp}},
                    {QStringLiteral("student_id"), QStringLiteral("subject_id"), QStringLiteral("exam_id"), QStringLiteral("grade_level"), QStringLiteral("batch")}),
                one(QStringLiteral("student_credits"),
                    {{QStringLiteral("id"), QStringLiteral("cr-") + id}, {QStringLiteral("school_id"), school}, {QStringLiteral("student_id"), QStringLiteral("s-key")},
                     {QStringLiteral("balance"), 0}, {QStringLiteral("updated_at"), stamp}},
                    {QStringLiteral("student_id")})};
        };
        // Everest goes first, at the key of Badr's student. Were the key held across schools,
        // Badr's push below would meet a row it may not touch.
        QCOMPARE(push(*everest, wallet(kEverest, QStringLiteral("everest"), 10)), QString());
        QList<CloudBatch> own = wallet(kBadr, QStringLiteral("badr"), 80);
        // Added at the end, behind the two batches that could collide, to show that the rest of
        // the push arrives with them.
        own << one(QStringLiteral("parents"), parentRow(QStringLiteral("p-key"), kBadr, QStringLiteral("Ram")));
        QCOMPARE(push(*badr, own), QString());
        // Sent again, changed: it merges into its own school's row alone.
        QCOMPARE(push(*badr, wallet(kBadr, QStringLiteral("badr"), 75)), QString());
        const auto marks = rowsOf(*badr, QStringLiteral("marks_entry"));
        QCOMPARE(idsOf(marks), QStringList{QStringLiteral("mk-badr")});
        // The mark was sent as 80 and then as 75, so 75 shows that the second push replaced the
        // first. Comparing as text leaves the number type of the answer out of it.
        QCOMPARE(marks.first().value(QStringLiteral("marks_obtained")).toString(), QStringLiteral("75"));
        QCOMPARE(idsOf(rowsOf(*badr, QStringLiteral("student_credits"))), QStringList{QStringLiteral("cr-badr")});
        QCOMPARE(idsOf(rowsOf(*everest, QStringLiteral("marks_entry"))), QStringList{QStringLiteral("mk-everest")});
        QCOMPARE(idsOf(rowsOf(*everest, QStringLiteral("student_credits"))), QStringList{QStringLiteral("cr-everest")});
        // contains, not equality, because the seeded p-badr is in the list as well.
        QVERIFY(idsOf(rowsOf(*badr, QStringLiteral("parents"))).contains(QStringLiteral("p-key")));
    }

    // Objects live under the school's folder; another school's folder can be
    // neither read nor written.
    void filesStayInTheirSchoolFolder()
    {
        auto badr = signIn(kBadrPrincipal);
        auto everest = signIn(kEverestPrincipal);
        QVERIFY(badr && everest);
        // The first part of the path is the school's key, and that is what the access rule goes
        // by.
        const QString badrPhoto = kBadr + QStringLiteral("/profiles/a.dat");
        auto upload = badr->upload(badrPhoto, "badr photo");
        QVERIFY(waitFor(upload));
        QVERIFY(!failureOf(upload));

        auto peek = everest->download(badrPhoto);
        QVERIFY(waitFor(peek));
        // A read across the boundary answers 404, as for a file that does not exist, whereas the
        // writes below get 403.
        QCOMPARE(failureOf(peek)->httpStatus(), 404);
        // Three ways to write outside one's own folder: over an existing file, as a new file in
        // the other school's folder, and at a path with no school folder at all.
        for (const QString &path : {badrPhoto, kBadr + QStringLiteral("/profiles/b.dat"), QStringLiteral("stray.dat")}) {
            auto write = everest->upload(path, "overwritten");
            QVERIFY(waitFor(write));
            const auto error = failureOf(write);
            QVERIFY2(error, qPrintable(path));
            QCOMPARE(error->httpStatus(), 403);
        }
        // The same file name under Everest's own folder is accepted, so the refusals above come
        // from the folder and not from the user or the name.
        auto own = everest->upload(kEverest + QStringLiteral("/profiles/a.dat"), "everest photo");
        QVERIFY(waitFor(own));
        QVERIFY(!failureOf(own));

        // Read again after all of Everest's writes: the content is still what Badr uploaded.
        auto check = badr->download(badrPhoto);
        QVERIFY(waitFor(check));
        QCOMPARE(check.result(), QByteArray("badr photo"));
    }

    // Who may change which profile: nobody their own role, school or active
    // flag; a principal those of their own school only.
    void profileChanges_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<QString>("message"); // empty: allowed
        // Refusals come from different checks, and the expected text pins down which one answered:
        // the row policy on the new row, the one on the stored row, or the rule on changing
        // oneself.
        const QString rls = QStringLiteral("new row violates row-level security policy for table \"profiles\"");
        const QString usingRls = QStringLiteral("new row violates row-level security policy (USING expression) for table \"profiles\"");
        const QString own = QStringLiteral("A user may not change their own role, school or active flag");
        const QVariantMap deactivate{{QStringLiteral("is_active"), false}};
        QTest::newRow("teacher makes self principal")
            << kBadrTeacher << kTeacherId << QVariantMap{{QStringLiteral("role"), QStringLiteral("principal")}} << rls;
        QTest::newRow("teacher moves to the other school")
            << kBadrTeacher << kTeacherId << QVariantMap{{QStringLiteral("school_id"), kEverest}} << rls;
        QTest::newRow("teacher grants self permissions")
            << kBadrTeacher << kTeacherId
            << QVariantMap{{QStringLiteral("permissions"), QVariantMap{{QStringLiteral("fin_fees"), true}}}} << rls;
        // The same change that is refused when the principal aims it at their own profile, four
        // lines further on.
        QTest::newRow("principal deactivates own school's teacher") << kBadrPrincipal << kTeacherId << deactivate << QString();
        QTest::newRow("principal changes own school's permissions")
            << kBadrPrincipal << kTeacherId
            << QVariantMap{{QStringLiteral("permissions"), QVariantMap{{QStringLiteral("fin_fees"), true}}}} << QString();
        QTest::newRow("principal deactivates self") << kBadrPrincipal << kBadrPrincipalId << deactivate << own;
        QTest::newRow("principal demotes self")
            << kBadrPrincipal << kBadrPrincipalId << QVariantMap{{QStringLiteral("role"), QStringLiteral("staff")}} << own;
        // As with the parents rows, the school in the row decides the message. Sent with Everest
        // as school, it passes as a new row and fails on the stored one; sent with Badr's, as in
        // the next entry, it fails at once.
        QTest::newRow("other school's principal deactivates the teacher")
            << kEverestPrincipal << kTeacherId << QVariantMap{{QStringLiteral("is_active"), false}, {QStringLiteral("school_id"), kEverest}}
            << usingRls;
        QTest::newRow("other school's principal, row as stored") << kEverestPrincipal << kTeacherId << deactivate << rls;

        // Who manages whom inside the school.
        const QString manage = QStringLiteral("Insufficient permissions to modify this user.");
        const QVariantMap grant{{QStringLiteral("permissions"), QVariantMap{{QStringLiteral("fin_audit"), true}}}};
        QTest::newRow("admin deactivates the principal") << kBadrAdmin << kBadrPrincipalId << deactivate << manage;
        QTest::newRow("admin demotes the principal")
            << kBadrAdmin << kBadrPrincipalId << QVariantMap{{QStringLiteral("role"), QStringLiteral("teacher")}} << manage;
        // A grant touches neither role, school nor active flag, so the refusal is the one on
        // managing users and not the one on changing oneself.
        QTest::newRow("admin grants itself permissions") << kBadrAdmin << kAdminId << grant << manage;
        // The admin may manage this teacher, as the grant further down shows. It is the new role
        // that is refused, so both the stored and the wanted role count.
        QTest::newRow("admin makes the teacher an admin")
            << kBadrAdmin << kTeacherId << QVariantMap{{QStringLiteral("role"), QStringLiteral("admin")}} << manage;
        QTest::newRow("developer grants the teacher permissions") << kBadrDeveloper << kTeacherId << grant << manage;
        QTest::newRow("admin grants the teacher permissions") << kBadrAdmin << kTeacherId << grant << QString();
        QTest::newRow("principal grants the admin permissions") << kBadrPrincipal << kAdminId << grant << QString();
    }

    // Adding a profile follows the same rule: an admin never adds a principal or an admin.
    void profileAdditions_data()
    {
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("admin adds a principal") << kBadrAdmin << QStringLiteral("principal") << false;
        // Upper case on purpose: another spelling of the role must not slip past the rule.
        QTest::newRow("admin adds an admin") << kBadrAdmin << QStringLiteral("ADMIN") << false;
        QTest::newRow("developer adds a teacher") << kBadrDeveloper << QStringLiteral("teacher") << false;
        QTest::newRow("admin adds a teacher") << kBadrAdmin << QStringLiteral("teacher") << true;
        QTest::newRow("principal adds an admin") << kBadrPrincipal << QStringLiteral("admin") << true;
    }
    void profileAdditions()
    {
        QFETCH(QString, signer);
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        auto client = signIn(signer);
        QVERIFY(client);
        // The id comes from the data tag, so "admin adds a principal" gives
        // new-admin-adds-a-principal. Every signer in the table belongs to Badr, so the school is
        // fixed and only the role decides.
        const QVariantMap row{{QStringLiteral("id"), QStringLiteral("new-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')},
                              {QStringLiteral("school_id"), kBadr}, {QStringLiteral("full_name"), QStringLiteral("New")},
                              {QStringLiteral("role"), role}, {QStringLiteral("is_active"), true}};
        const auto error = upsert(*client, QStringLiteral("profiles"), row);
        if (allowed) {
            // The error is empty when the case passes, so its text may be read only if there is
            // one.
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->httpStatus(), 403);
        QCOMPARE(error->message(), QStringLiteral("Insufficient permissions to modify this user."));
    }
    void profileChanges()
    {
        QFETCH(QString, signer);
        QFETCH(QString, target);
        QFETCH(QVariantMap, change);
        QFETCH(QString, message);
        auto client = signIn(signer);
        // All targets are Badr profiles, so this client can read them whoever signs. It stays
        // active throughout, because every change that would deactivate or demote the principal is
        // one that gets refused.
        auto badrPrincipal = signIn(kBadrPrincipal);
        QVERIFY(client && badrPrincipal);

        // The row as the push sends it: every column, the change applied.
        const QVariantMap before = profile(*badrPrincipal, target);
        // An empty map would mean the target was not found, and the push below would carry little
        // more than the change.
        QVERIFY(!before.isEmpty());
        QVariantMap row = before;
        // The column comes with a read but is not sent back. It is dropped from the copy only, so
        // before still has it for the last comparison.
        row.remove(QStringLiteral("arrived_at"));
        for (auto it = change.cbegin(); it != change.cend(); ++it)
            row.insert(it.key(), it.value());
        const auto error = upsert(*client, QStringLiteral("profiles"), row);
        const QVariantMap after = profile(*badrPrincipal, target);
        if (message.isEmpty()) {
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
            // On success only the changed columns are compared; the others are left unchecked.
            for (auto it = change.cbegin(); it != change.cend(); ++it)
                QCOMPARE(after.value(it.key()), it.value());
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->httpStatus(), 403);
        QCOMPARE(error->code(), QStringLiteral("42501"));
        QCOMPARE(error->message(), message);
        // The whole row must be as it was, so a refusal that still let a part of the change
        // through would fail here.
        QCOMPARE(after, before);
    }

    // A deactivated user keeps a valid token but reaches nothing any more.
    void deactivatedUserReadsNothing()
    {
        // Both sign in before the change, so the teacher's session dates from when the account was
        // still active.
        auto teacher = signIn(kBadrTeacher);
        auto principal = signIn(kBadrPrincipal);
        QVERIFY(teacher && principal);
        // The baseline: one row is visible now, so the empty list further down is due to the
        // deactivation.
        QCOMPARE(rowsOf(*teacher, QStringLiteral("parents")).size(), 1);
        QVariantMap row = profile(*principal, kTeacherId);
        row.remove(QStringLiteral("arrived_at"));
        row.insert(QStringLiteral("is_active"), false);
        QVERIFY(!upsert(*principal, QStringLiteral("profiles"), row));

        QVERIFY(rowsOf(*teacher, QStringLiteral("parents")).isEmpty());
        // Only their own profile, so that sign-in can tell them why.
        const auto profiles = rowsOf(*teacher, QStringLiteral("profiles"));
        // An active Badr teacher reads four profiles; after the change one is left.
        QCOMPARE(idsOf(profiles), QStringList{kTeacherId});
        QCOMPARE(profiles.first().value(QStringLiteral("is_active")), false);
        // The row names the teacher's own school, so the refusal is not one for crossing the
        // boundary.
        const auto error = upsert(*teacher, QStringLiteral("parents"), parentRow(QStringLiteral("p-t"), kBadr, QStringLiteral("X")));
        QVERIFY(error);
        QCOMPARE(error->httpStatus(), 403);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file; without it the class's meta-object code would be missing at link time.
KOLVANE_TEST_MAIN(TestCloudBoundary)
#include "tst_cloud_boundary.moc"
