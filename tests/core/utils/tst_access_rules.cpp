/*
 * Runs one users row through four access decisions and checks each against its own expected
 * answer, so a change that makes two of them agree by accident shows up as a failed row. The data
 * function lists a row, a key and four booleans; the test function decodes the stored permissions
 * once, derives a second map with section keys for the shell, and asks the shell, page, sync and
 * restore questions in turn. Shell and page answers depend on the key, while sync and restore look
 * at the row alone.
 */
#include <optional>

#include "common/TestMain.h"
#include "core/utils/AccessRules.h"

using Row = std::optional<QVariantMap>;
// Lets the optional row travel through QTest's data table, where addColumn and QFETCH store values
// by meta-type. An empty Row means that nobody is signed in, which differs from a row with an
// empty role.
Q_DECLARE_METATYPE(Row)

namespace {

// Permissions stay as raw JSON text here, so decoding is part of what each table row exercises.
Row user(const QString &role, const QString &permissions)
{
    return QVariantMap{{QStringLiteral("role"), role}, {QStringLiteral("permissions"), permissions}};
}

} // namespace

// The rules read the same users row differently on purpose; one home
// must not blur them into one.
class AccessRulesTest : public QObject {
    Q_OBJECT

private slots:
    void rulesOnOneRow_data();
    void rulesOnOneRow();
};

void AccessRulesTest::rulesOnOneRow_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shell");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<bool>("restore");

    const QString none = QStringLiteral("{}");
    const QString fees = QStringLiteral(R"({"fin_fees":true})");
    QTest::newRow("principal: everything but the restore") << user(QStringLiteral("principal"), none) << "fin_fees" << true
                                                          << true << true << false;
    QTest::newRow("capital Principal: shell is exact, pages and sync lower-case")
        << user(QStringLiteral("Principal"), none) << "fin_fees" << false << true << true << false;
    QTest::newRow("DEVELOPER") << user(QStringLiteral("DEVELOPER"), none) << "fin_fees" << false << true << true << true;
    QTest::newRow("admin has no blanket right outside sync") << user(QStringLiteral("admin"), none) << "fin_fees" << false
                                                             << false << true << false;
    QTest::newRow("granted key") << user(QStringLiteral("accountant"), fees) << "fin_fees" << true << true << false << false;
    QTest::newRow("1 is not true") << user(QStringLiteral("accountant"), QStringLiteral(R"({"fin_fees":1})")) << "fin_fees"
                                   << false << false << false << false;
    QTest::newRow("text true is not true") << user(QStringLiteral("accountant"), QStringLiteral(R"({"fin_fees":"true"})"))
                                           << "fin_fees" << false << false << false << false;
    // The column holds a JSON string whose content is itself JSON, so the decoder has to unwrap it
    // twice before it finds the key.
    QTest::newRow("doubly encoded map") << user(QStringLiteral("accountant"), QStringLiteral(R"("{\"fin_fees\":true}")"))
                                        << "fin_fees" << true << true << false << false;
    // The stored map grants fin_fees while the key asked for is its section, finance. The shell
    // says yes because addSectionKeys put the section into its copy; the page map never gets it.
    QTest::newRow("section key only in the shell") << user(QStringLiteral("accountant"), fees) << "finance" << true << false
                                                   << false << false;
    QTest::newRow("broken map grants nothing") << user(QStringLiteral("accountant"), QStringLiteral("{fin_fees:"))
                                               << "fin_fees" << false << false << false << false;
    QTest::newRow("no role: pages see staff") << user(QString(), fees) << "fin_fees" << true << true << false << false;
    QTest::newRow("backup key opens the page, not the restore")
        << user(QStringLiteral("accountant"), QStringLiteral(R"({"data_backup":true})")) << "data_backup" << true << true
        << false << false;
    QTest::newRow("nobody signed in") << Row() << "fin_fees" << false << false << false << false;
}

void AccessRulesTest::rulesOnOneRow()
{
    QFETCH(Row, row);
    QFETCH(QString, key);
    QFETCH(bool, shell);
    QFETCH(bool, page);
    QFETCH(bool, sync);
    QFETCH(bool, restore);

    const QVariant stored = row ? row->value(QStringLiteral("permissions")) : QVariant();
    QVariantMap pageMap;
    try {
        pageMap = AccessRules::decodePermissions(stored);
    } catch (const std::exception &) {
        // a map that is not JSON grants nothing, as an empty one
    }
    // A copy, so the section keys added next cannot leak into the page check below.
    QVariantMap shellMap = pageMap;
    AccessRules::addSectionKeys(shellMap);
    // The fallback covers a missing row only; a row with a null role passes an empty string to
    // canSee, while pageRole works from the row itself.
    const QString storedRole = row ? row->value(QStringLiteral("role")).toString() : QStringLiteral("staff");

    QCOMPARE(AccessRules::canSee(storedRole, shellMap, key), shell);
    QCOMPARE(AccessRules::hasPermission(AccessRules::pageRole(row), pageMap, key), page);
    QCOMPARE(AccessRules::maySync(row), sync);
    QCOMPARE(AccessRules::mayRestore(row), restore);
}

KOLVANE_TEST_MAIN(AccessRulesTest)
#include "tst_access_rules.moc"
