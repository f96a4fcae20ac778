// The settings page's save with 1,000 users, every one changed: the school
// row, three document rows and 1,000 permission updates in two transactions,
// then the reload of the working set. Beside it, the same statements
// prepared once and run straight on the SQLite C API in the same process.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/settings/controllers/SettingsController.h"

namespace {

// User ids run from user-0 to user-999. seed(), the toggles and the plain updates build them the
// same way, so a change to the pattern must be made in all three.
constexpr int kUsers = 1'000;
constexpr int kRounds = 21;

// Run once for each side's database, so both begin with the same rows. The schools row is updated,
// not inserted, so it has to exist beforehand.
void seed(SqlConnection &c)
{
    c.exec(QStringLiteral("UPDATE schools SET address = 'Ward 4', province = 'Bagmati', report_color = '#2D6A4F'"));
    // The same three types that PlainSqlite::round writes, so its upsert meets an existing row and
    // takes the DO UPDATE branch.
    for (const char *type : {"marksheet", "transfer_cert", "character_cert"}) {
        c.exec(QStringLiteral("INSERT INTO document_settings (doc_type, school_id, template_id) VALUES (?, ?, 'modern')"),
               {QString::fromLatin1(type), RecordConventions::kSchoolKey});
    }
    SqlStatement user = c.prepare(QStringLiteral(
        "INSERT INTO users (id, school_id, email, username, role, permissions, is_synced) VALUES (?, ?, ?, ?, 'staff', ?, 1)"));
    for (int i = 0; i < kUsers; ++i) {
        // The permissions start without gen_tc, and the row counts as synced; the first round adds
        // the key.
        user.bindAll({QStringLiteral("user-%1").arg(i), RecordConventions::kSchoolKey, QStringLiteral("u%1@school.np").arg(i),
                      QStringLiteral("User %1").arg(i), QStringLiteral("{\"fin_fees\":true,\"reg_admission\":false}")});
        user.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        user.reset();
    }
}

// One round at a time, so the two paths alternate under the same machine load.
struct ThroughController {
    // The lambda answers with a finished future holding the role principal, so no sign-in is
    // needed here.
    explicit ThroughController(const QString &path) : db(path), settings(db, [] {
        return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), QStringLiteral("principal")}}));
    })
    {
        db.setFirstOpenJobsEnabled(false);
        blockOn(settings.initialise());
        if (settings.userAccess().users().size() != kUsers)
            std::fprintf(stderr, "bench_settings: the users did not load\n");
    }
    double round(int round);
    // Declared before settings, which is constructed with a reference to it: members are built in
    // this order and destroyed in reverse.
    DatabaseHelper db;
    SettingsController settings;
};

// Edits first, untimed, then times the save. The values depend on the round's parity, so they
// differ from the round before: round 0 passes true and #7F1D1D, round 1 false and #1E3A8A.
double ThroughController::round(int round)
{
    {
        for (int i = 0; i < kUsers; ++i)
            settings.userAccess().togglePermission(QStringLiteral("user-%1").arg(i), QStringLiteral("gen_tc"), round % 2 == 0);
        settings.updateSchoolFieldLocally(QStringLiteral("report_color"), round % 2 ? QStringLiteral("#1E3A8A") : QStringLiteral("#7F1D1D"));
        QElapsedTimer timer;
        timer.start();
        auto save = settings.saveAllToDatabase();
        blockOn(save);
        // Taken before the check below, so handling an exception does not count towards the save.
        const qint64 elapsed = timer.nsecsElapsed();
        try {
            // The future is waited on again because waitForFinished rethrows an exception stored
            // in it. A failed save is reported, and its time is still returned.
            save.waitForFinished();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "bench_settings: save failed: %s\n", e.what());
        }
        return elapsed / 1e6;
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as "user-" +
// number may be passed. Places count from 1.
void bindText(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Fetches each column as text, so the cost of reading the values is included and not just the
// stepping. The reset readies the statement for the next round.
void readAll(sqlite3_stmt *s)
{
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            sqlite3_column_text(s, c);
    }
    sqlite3_reset(s);
}

struct PlainSqlite {
    explicit PlainSqlite(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        // Foreign key enforcement is set per connection in SQLite, so this connection has to ask
        // for it itself.
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        // Places 1 to 20 are the new values and 21 picks the row. is_synced is a literal and takes
        // no place, so adding a column shifts the numbers bound in round().
        school = prepare(
            "UPDATE schools SET id = ?, name = ?, phone = ?, email = ?, address = ?, province = ?, postal_code = ?, "
            "school_code = ?, school_type = ?, registration_no = ?, examination_board = ?, primary_contact_name = ?, "
            "primary_contact_email = ?, primary_contact_phone = ?, logo_path = ?, registration_doc_path = ?, "
            "principal_consent_path = ?, media_root_path = ?, report_color = ?, is_synced = 0, updated_at = ? WHERE id = ?");
        document = prepare(
            "INSERT INTO document_settings (doc_type, school_id, template_id, display_format, updated_at, is_synced, "
            "is_deleted) VALUES (?, ?, 'modern', 'both', ?, 0, 0) ON CONFLICT(doc_type, school_id) DO UPDATE SET "
            "template_id = excluded.template_id, display_format = excluded.display_format, updated_at = excluded.updated_at, "
            "is_synced = excluded.is_synced, is_deleted = excluded.is_deleted");
        user = prepare("UPDATE users SET permissions = ?, is_synced = ?, updated_at = ? WHERE id = ?");
        loadSchool = prepare("SELECT * FROM schools LIMIT 1");
        loadOverrides = prepare("SELECT feature_key, feature_value FROM feature_overrides WHERE school_id = ?");
        loadDocuments = prepare("SELECT doc_type, template_id, display_format FROM document_settings");
        loadUsers = prepare("SELECT * FROM users");
    }
    ~PlainSqlite()
    {
        // Finalized before the close, since sqlite3_close refuses a connection that still has open
        // statements.
        for (sqlite3_stmt *s : {school, document, user, loadSchool, loadOverrides, loadDocuments, loadUsers})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
    double round(int round);

    sqlite3 *db = nullptr;
    sqlite3_stmt *school, *document, *user, *loadSchool, *loadOverrides, *loadDocuments, *loadUsers;
};

// Writes the same colour and gen_tc value as the controller's round of the same number. Keys and
// permissions are built before the timer starts; the timestamp is taken inside it and shared by
// the round's rows.
double PlainSqlite::round(int round)
{
    const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
    const QByteArray permissions = round % 2 ? QByteArray("{\"fin_fees\":true,\"gen_tc\":false,\"reg_admission\":false}")
                                             : QByteArray("{\"fin_fees\":true,\"gen_tc\":true,\"reg_admission\":false}");
    QElapsedTimer timer;
    timer.start();
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bindText(school, 1, key);
    bindText(school, 2, "Bench School");
    // Places 3 to 18 are the sixteen columns from phone to media_root_path.
    for (int n = 3; n <= 18; ++n)
        sqlite3_bind_null(school, n);
    bindText(school, 19, round % 2 ? "#1E3A8A" : "#7F1D1D");
    bindText(school, 20, now);
    bindText(school, 21, key);
    sqlite3_step(school);
    sqlite3_reset(school);
    for (const char *type : {"character_cert", "marksheet", "transfer_cert"}) {
        bindText(document, 1, type);
        bindText(document, 2, key);
        bindText(document, 3, now);
        sqlite3_step(document);
        sqlite3_reset(document);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Without a transaction around the loop, each of the 1,000 updates would commit on its own and
    // the commits would dominate the time.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kUsers; ++i) {
        bindText(user, 1, permissions);
        sqlite3_bind_int(user, 2, 0);
        bindText(user, 3, now);
        bindText(user, 4, "user-" + QByteArray::number(i));
        sqlite3_step(user);
        sqlite3_reset(user);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    readAll(loadSchool);
    bindText(loadOverrides, 1, key);
    readAll(loadOverrides);
    readAll(loadDocuments);
    readAll(loadUsers);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QTemporaryDir dir;
    // dir is declared before both sides, so their connections close before the folder is removed.
    ThroughController product(freshBenchDatabase(dir, seed));
    PlainSqlite plain(freshBenchDatabase(dir, seed));
    // Each side times its own save inside the round; which goes first changes every round.
    std::vector<double> productTimes, plainTimes, ratios;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            productTimes.push_back(product.round(round));
            plainTimes.push_back(plain.round(round));
        } else {
            plainTimes.push_back(plain.round(round));
            productTimes.push_back(product.round(round));
        }
        // Pairs the two times of this round: 30 ms beside 20 ms gives 1.5.
        ratios.push_back(productTimes.back() / plainTimes.back());
    }
    // The ratio is the median of the rounds' ratios, not the ratio of the medians. Rounds of 10/5,
    // 30/10 and 12/8 give 2, though the medians, 12 and 8, would give 1.5.
    const SideBySide r{medianOf(productTimes), medianOf(plainTimes), medianOf(ratios),
                       *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end())};
    printAbout("the settings page's save and reload through SettingsController, beside the same statements prepared "
               "once in C, each side on its own copy of the same rows");
    printRatio("settings save + reload, 1,000 users", r);
    return 0;
}
