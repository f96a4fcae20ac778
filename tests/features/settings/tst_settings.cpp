/*
 * Tests how stored permissions are read and changed, who may change whom, what a save writes, and
 * how colours and school details are worded. The database tests take one path: seed rows by SQL,
 * load them through UserAccessController or SettingsController, edit the loaded copy, save, then
 * read the tables back. finish() must have returned true before the next step, since loading and
 * saving run as futures that need the event loop. Seeded users rows carry 'old' in updated_at, so
 * a changed stamp shows that a row was written. The media base folder is shared by the whole
 * process and is set again before each test.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "core/media/StudentMediaService.h"
#include "features/settings/controllers/SettingsController.h"
#include "features/settings/models/UserModel.h"
#include "features/settings/utils/PermissionCatalogue.h"
#include "features/settings/utils/SettingsFormat.h"
#include "SettingsFixture.h"

using namespace SettingsFixture;

namespace {

// The text must hold a JSON object. Anything else, such as text that is still doubly encoded,
// gives an empty map, so a compare on one of its keys fails instead of passing by luck.
QVariantMap decoded(const QVariant &permissions)
{
    return QJsonDocument::fromJson(permissions.toString().toUtf8()).toVariant().toMap();
}

// QJsonDocument takes only an object or an array at the top, so the text goes in as the one
// element of an array and the two brackets are cut off: {"a":1} becomes ["{\"a\":1}"] and then
// "{\"a\":1}". The compact form matters, because the indented one adds line breaks and blanks that
// the cuts would leave behind.
QString doubly(const QString &json)
{
    // The JSON text of the JSON text: a string literal holding the object.
    return QString::fromUtf8(QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

// Qt Test finds the tests by their slot names: a slot ending in _data fills the table for the slot
// named without that ending, so the two must be renamed together. Tests that need a database build
// their own, so no rows pass from one to the next.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The base folder is static, so without this a test
    // would start with the folder left by an earlier one, perhaps a temporary folder already
    // deleted.
    void init() { StudentMediaService::setBaseFolder(m_defaultMedia.path()); }

    void fromRaw_data();
    void fromRaw();
    void toggleKeepsOtherStoredValues_data();
    void toggleKeepsOtherStoredValues();
    void manageRule_data();
    void manageRule();
    void adminSaveSkipsPrincipalEvenWhenMarked();
    void accessListOrderAndSearch();
    void editorActions();
    void discardRestoresAndSaveWritesNothing();
    void saveWritesEditedColumnsAndDocuments();
    void templateWithoutRowIsSavedWithBoth();
    void noSchoolRowWritesNoDocumentRow();
    void failingFirstTransactionChangesNothing();
    void unsyncedUserRowsAreRewrittenOnSave();
    void mediaRootAppliedAtSaveOverrideFirst();
    void viewerRoleIsLowerCasedAndDefaultsToStaff();
    void colourTexts_data();
    void colourTexts();
    void schoolTexts();

private:
    // Lives as long as the test object, so the folder exists through the whole run and is deleted
    // after the last test.
    QTemporaryDir m_defaultMedia;
};

// Each row gives one stored value with the keys it must grant and the keys it must refuse. Values
// that hold no object grant nothing, even when the text names the key, as the list and the bare
// word do.
void SettingsTest::fromRaw_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("refused");
    const QStringList fee{QStringLiteral("fin_fees")};
    QTest::newRow("null") << QVariant() << QStringList() << fee;
    QTest::newRow("empty text") << QVariant(QString()) << QStringList() << fee;
    QTest::newRow("json list") << QVariant(QStringLiteral("[\"fin_fees\"]")) << QStringList() << fee;
    QTest::newRow("not json") << QVariant(QStringLiteral("fin_fees")) << QStringList() << fee;
    QTest::newRow("doubly encoded") << QVariant(doubly(QStringLiteral("{\"fin_fees\":true}"))) << fee << QStringList();
    // Only true and the number 1 grant. The texts "1" and "true" and the number 2 are refused, and
    // so is x, which is not in the object at all.
    QTest::newRow("number one grants, texts do not")
        << QVariant(QStringLiteral("{\"a\":1,\"b\":\"1\",\"c\":\"true\",\"d\":false,\"e\":2}")) << QStringList{QStringLiteral("a")}
        << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("x")};
    // A value that is already a map follows the same rule as the text form: the boolean grants,
    // the text "true" does not.
    QTest::newRow("decoded map") << QVariant(QVariantMap{{QStringLiteral("a"), true}, {QStringLiteral("b"), QStringLiteral("true")}})
                                 << QStringList{QStringLiteral("a")} << QStringList{QStringLiteral("b")};
}

void SettingsTest::fromRaw()
{
    QFETCH(QVariant, raw);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, refused);
    const UserPermissions permissions = UserPermissions::fromRaw(raw);
    for (const QString &key : granted)
        QVERIFY2(permissions.can(key), qPrintable(key));
    for (const QString &key : refused)
        QVERIFY2(!permissions.can(key), qPrintable(key));
}

// The stored text already grants fin_fees in a form other than a plain true in a plain object.
// Changing a different key must not lose that grant or turn it into something else.
void SettingsTest::toggleKeepsOtherStoredValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("kept"); // fin_fees as stored after the change
    QTest::newRow("doubly encoded true") << doubly(QStringLiteral("{\"fin_fees\":true}")) << QVariant(true);
    // Numeric QVariants compare by value, so 1.0 matches whichever number type the JSON reader
    // returns for 1.
    QTest::newRow("stored 1") << QStringLiteral("{\"fin_fees\":1}") << QVariant(1.0);
}

// The role is given twice because two steps use it: setViewerRole() is the role the page works
// with, and viewer() supplies the signed-in user. Both are principal here, so neither stands in
// the way of the toggle or the save.
void SettingsTest::toggleKeepsOtherStoredValues()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, kept);
    TestDatabase db;
    addUser(db, QStringLiteral("u1"), QStringLiteral("ram"), QStringLiteral("staff"), stored);
    UserAccessController users(db.helper(), viewer(QStringLiteral("principal")));
    users.setViewerRole(QStringLiteral("principal"));
    QVERIFY(finish(users.loadUsers()));
    users.togglePermission(QStringLiteral("u1"), QStringLiteral("gen_tc"), true);

    const QVariantMap row = *users.user(QStringLiteral("u1"));
    const QVariantMap map = decoded(row.value(QStringLiteral("permissions")));
    QCOMPARE(map.value(QStringLiteral("fin_fees")), kept);
    QCOMPARE(map.value(QStringLiteral("gen_tc")), QVariant(true));
    // addUser() stored 1 here. The 0 marks the loaded row as changed, and that mark is what makes
    // the save pick it up.
    QCOMPARE(row.value(QStringLiteral("is_synced")).toInt(), 0);
    const UserModel model = UserModel::fromMap(row);
    QVERIFY(model.permissions.can(QStringLiteral("fin_fees")));

    // The checks above read only the loaded copy. The same value is checked again in the table, so
    // the text written by the save must decode in one step as well.
    QVERIFY(finish(users.saveUserPermissionsToDb()));
    const QVariant written = db.scalar(QStringLiteral("SELECT permissions FROM users WHERE id = 'u1'"));
    QCOMPARE(decoded(written).value(QStringLiteral("fin_fees")), kept);
}

// Builds 20 rows, five viewer roles against four target roles. A principal manages everyone, an
// admin only staff, and developer and staff nobody. "Principal" stands on both sides because the
// rule must hold whatever the case of the stored role.
void SettingsTest::manageRule_data()
{
    QTest::addColumn<QString>("viewerRole");
    QTest::addColumn<QString>("targetRole");
    QTest::addColumn<bool>("manages");
    const QStringList targets{QStringLiteral("principal"), QStringLiteral("Principal"), QStringLiteral("admin"),
                              QStringLiteral("staff")};
    // The booleans stand in the order of targets, so a role added there needs a value in each list
    // here, or the index below runs past the end.
    const QMap<QString, QList<bool>> expected{
        {QStringLiteral("principal"), {true, true, true, true}},
        {QStringLiteral("admin"), {false, false, false, true}},
        {QStringLiteral("developer"), {false, false, false, false}},
        {QStringLiteral("staff"), {false, false, false, false}},
        {QStringLiteral("Principal"), {true, true, true, true}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        for (int i = 0; i < targets.size(); ++i) {
            QTest::addRow("%s manages %s", qPrintable(it.key()), qPrintable(targets[i]))
                << it.key() << targets[i] << it.value()[i];
        }
    }
}

// Checked where it is enforced: the toggle and the save, not only the button.
void SettingsTest::manageRule()
{
    // The target starts with fin_fees granted and is_synced 1, so a refused toggle leaves both the
    // grant and the stamp as they were.
    QFETCH(QString, viewerRole);
    QFETCH(QString, targetRole);
    QFETCH(bool, manages);
    TestDatabase db;
    addUser(db, QStringLiteral("t"), QStringLiteral("target"), targetRole, QStringLiteral("{\"fin_fees\":true}"));
    UserAccessController users(db.helper(), viewer(viewerRole));
    users.setViewerRole(viewerRole);
    QVERIFY(finish(users.loadUsers()));
    QCOMPARE(users.mayManage(targetRole), manages);

    users.togglePermission(QStringLiteral("t"), QStringLiteral("fin_fees"), false);
    // The toggle takes the right away, so it is gone exactly when the viewer manages the target.
    // For an admin viewing staff, manages is true and can() must be false; for an admin viewing a
    // principal it is the other way round.
    QCOMPARE(UserModel::fromMap(*users.user(QStringLiteral("t"))).permissions.can(QStringLiteral("fin_fees")), !manages);
    QVERIFY(finish(users.saveUserPermissionsToDb()));
    // Any stamp other than 'old' means that the save wrote the row, so this ties the write to the
    // same rule as the toggle.
    QCOMPARE(db.scalar(QStringLiteral("SELECT updated_at FROM users WHERE id = 't'")).toString() != QLatin1String("old"),
             manages);
}

// A row the admin's page did not change itself (already unsynced from a
// pull, or changed by a principal's page) is still not the admin's to write.
void SettingsTest::adminSaveSkipsPrincipalEvenWhenMarked()
{
    TestDatabase db;
    // Both rows start with is_synced 0, so the save finds them marked without any edit. That
    // leaves the role of the target as the reason for treating them differently.
    addUser(db, QStringLiteral("p"), QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("{}"), 0);
    addUser(db, QStringLiteral("s"), QStringLiteral("clerk"), QStringLiteral("staff"), QStringLiteral("{}"), 0);
    UserAccessController users(db.helper(), viewer(QStringLiteral("admin")));
    // The page was opened as a principal, but the signed-in user is an admin now.
    users.setViewerRole(QStringLiteral("principal"));
    QVERIFY(finish(users.loadUsers()));
    // The page role would allow this change, so only the check at the save, made against the
    // signed-in admin, can keep it out of the table.
    users.togglePermission(QStringLiteral("p"), QStringLiteral("fin_fees"), true);
    QVERIFY(finish(users.saveUserPermissionsToDb()));
    // Joining the two columns checks stamp and permissions in one compare: "old{}" means that
    // neither was touched.
    QCOMPARE(db.scalar(QStringLiteral("SELECT updated_at || permissions FROM users WHERE id = 'p'")).toString(),
             QStringLiteral("old{}"));
    // The staff row is written in the same save, which shows that the principal's row was skipped
    // and the save did not simply stop.
    QVERIFY(db.scalar(QStringLiteral("SELECT updated_at FROM users WHERE id = 's'")).toString() != QLatin1String("old"));
}

// Expects principals first, whatever the case of their role, then everyone else, each group by
// user name.
void SettingsTest::accessListOrderAndSearch()
{
    // The email stays unset when none is passed, which the search for "n/a" below depends on.
    auto user = [](const char *name, const char *role, const char *email = nullptr) {
        UserModel u;
        u.username = QString::fromLatin1(name);
        u.role = QString::fromLatin1(role);
        if (email)
            u.email = QString::fromLatin1(email);
        return u;
    };
    QList<UserModel> list{user("zed", "staff"), user("amy", "admin"), user("Bob", "staff"), user("Head", "Principal"),
                          user("anna", "principal", "office@school.np")};
    PermissionCatalogue::sortForAccessList(list);
    QStringList names;
    for (const UserModel &u : list)
        names << u.username;
    // Names compare by character code, so capitals come before small letters: Head before anna,
    // and Bob before amy and zed. Being an admin gives amy no place ahead of the staff.
    QCOMPARE(names, (QStringList{QStringLiteral("Head"), QStringLiteral("anna"), QStringLiteral("Bob"), QStringLiteral("amy"),
                                 QStringLiteral("zed")}));
    // isAdmin() answers for the principal role only, in any case: true for "Principal", false for
    // the role "admin".
    QVERIFY(list[0].isAdmin());
    QVERIFY(!user("x", "admin").isAdmin());

    QVERIFY(PermissionCatalogue::matchesSearch(list[1], QStringLiteral("OFFICE")));
    QVERIFY(PermissionCatalogue::matchesSearch(list[2], QStringLiteral("bo")));
    // Bob has no email. A text that a page might show for a missing value must not count as a
    // match, while the empty search below matches him.
    QVERIFY(!PermissionCatalogue::matchesSearch(list[2], QStringLiteral("n/a")));
    QVERIFY(PermissionCatalogue::matchesSearch(list[2], QString()));
}

// Runs the section, single key and all-keys actions on one user in turn. Each step starts from
// what the step before left, so their order matters.
void SettingsTest::editorActions()
{
    TestDatabase db;
    addUser(db, QStringLiteral("u"), QStringLiteral("clerk"), QStringLiteral("staff"), QStringLiteral("{\"exam_setup\":true}"));
    UserAccessController users(db.helper(), viewer(QStringLiteral("principal")));
    users.setViewerRole(QStringLiteral("principal"));
    QVERIFY(finish(users.loadUsers()));
    // Reads the row anew on each call, so every check sees the permissions after the latest action
    // and not an earlier copy.
    auto perms = [&] { return UserModel::fromMap(*users.user(QStringLiteral("u"))).permissions; };

    // FINANCE: the main key and all nine sub keys, nothing else.
    users.setSection(QStringLiteral("u"), 5, true);
    QVERIFY(perms().can(QStringLiteral("finance")));
    QVERIFY(perms().can(QStringLiteral("due_report")));
    QVERIFY(!perms().can(QStringLiteral("exams")));
    QVERIFY(perms().can(QStringLiteral("exam_setup")));

    // One key stands under ACADEMICS and DOCUMENTS.
    users.togglePermission(QStringLiteral("u"), QStringLiteral("mark_sheets"), true);
    // The key was granted on its own just before. Switching off one of its two sections must clear
    // it, since both sections show the same stored value.
    users.setSection(QStringLiteral("u"), 3, false);
    QVERIFY(!perms().can(QStringLiteral("mark_sheets")));

    // Granting everything first gives the next call something to clear. Without it, most keys
    // would be refused simply because they were never set.
    users.setAll(QStringLiteral("u"), true);
    users.setAll(QStringLiteral("u"), false);
    for (const auto &section : PermissionCatalogue::sections()) {
        QVERIFY2(!perms().can(section.mainKey), qPrintable(section.mainKey));
        for (const auto &entry : section.entries)
            QVERIFY2(!perms().can(entry.key), qPrintable(entry.key));
    }
    // A key that stands in two sections, such as mark_sheets, has one entry in the map, so this
    // counts distinct keys and not lines of the editor. A key added to the catalogue changes the
    // number.
    QCOMPARE(perms().map().size(), 44); // every catalogue key written, false
}

// Follows the discard path: keep the row, change it, put the two changed columns back, then save.
// Neither the loaded copy nor the table may show a trace of it.
void SettingsTest::discardRestoresAndSaveWritesNothing()
{
    TestDatabase db;
    addUser(db, QStringLiteral("u"), QStringLiteral("clerk"), QStringLiteral("staff"), QStringLiteral("{\"fin_fees\":1}"));
    SettingsController settings(db.helper(), viewer(QStringLiteral("principal")));
    QVERIFY(finish(settings.initialise()));
    UserAccessController &users = settings.userAccess();
    // Taken as a copy before the edit. A reference would follow the change and leave nothing to
    // restore from.
    const QVariantMap before = *users.user(QStringLiteral("u"));
    users.setAll(QStringLiteral("u"), true);
    // is_synced has to go back along with the permissions. Left at 0, the row would still be
    // marked and the save would give it a new stamp.
    users.restore(QStringLiteral("u"), before.value(QStringLiteral("permissions")), before.value(QStringLiteral("is_synced")));
    QCOMPARE(*users.user(QStringLiteral("u")), before);

    QVERIFY(finish(settings.saveAllToDatabase()));
    // The stored 1 is still a 1 and not true, so the text was not read and written again on the
    // way.
    QCOMPARE(db.scalar(QStringLiteral("SELECT updated_at || permissions FROM users")).toString(),
             QStringLiteral("old{\"fin_fees\":1}"));
}

// Saves one column that may be edited and one that may not. report_color reaches the table, while
// the change to primary_contact_role is left out and its old value 'head' stays.
void SettingsTest::saveWritesEditedColumnsAndDocuments()
{
    TestDatabase db;
    db.exec(QStringLiteral("UPDATE schools SET is_synced = 1, primary_contact_role = 'head', report_color = '#2D6A4F'"));
    db.exec(QStringLiteral("INSERT INTO document_settings (doc_type, school_id, template_id, display_format, is_synced) "
                           "VALUES ('marksheet', 'Badr_qkldie_10', 'classic', NULL, 1)"));
    SettingsController settings(db.helper(), viewer(QStringLiteral("principal")));
    QVERIFY(finish(settings.initialise()));
    // The stored display_format is NULL. Loading fills in "both", and the save below writes that
    // value to the row although nobody chose it.
    QCOMPARE(settings.formats().value(QStringLiteral("marksheet")), QStringLiteral("both"));

    settings.updateSchoolFieldLocally(QStringLiteral("report_color"), QStringLiteral("#7C3AED"));
    settings.updateSchoolFieldLocally(QStringLiteral("primary_contact_role"), QStringLiteral("changed"));
    // The future is kept so that finish() and failure() look at the same save. finish() is also
    // true for a save that ended in an error, hence the second check.
    const auto save = settings.saveAllToDatabase();
    QVERIFY(finish(save));
    QCOMPARE(failure(save), QString());

    const QVariantMap school = db.query(QStringLiteral("SELECT * FROM schools")).first();
    QCOMPARE(school.value(QStringLiteral("report_color")).toString(), QStringLiteral("#7C3AED"));
    QCOMPARE(school.value(QStringLiteral("primary_contact_role")).toString(), QStringLiteral("head"));
    QCOMPARE(school.value(QStringLiteral("name")).toString(), QStringLiteral("Test School"));
    QCOMPARE(school.value(QStringLiteral("is_synced")).toInt(), 0);
    const QVariantMap doc = db.query(QStringLiteral("SELECT * FROM document_settings")).first();
    QCOMPARE(doc.value(QStringLiteral("display_format")).toString(), QStringLiteral("both"));
    QCOMPARE(doc.value(QStringLiteral("template_id")).toString(), QStringLiteral("classic"));
    QCOMPARE(doc.value(QStringLiteral("is_synced")).toInt(), 0);
    QVERIFY(!settings.isLoading());
    // The refused edit is gone from the edit copy too: after a successful save it shows what the
    // table holds.
    QCOMPARE(settings.editCopy().value(QStringLiteral("primary_contact_role")).toString(), QStringLiteral("head"));
}

// A template is chosen for a document type that has no row yet. The save must insert one, with the
// school's id and "both" as the format, since only the template was picked.
void SettingsTest::templateWithoutRowIsSavedWithBoth()
{
    TestDatabase db;
    SettingsController settings(db.helper(), viewer(QStringLiteral("principal")));
    QVERIFY(finish(settings.initialise()));
    settings.updateTemplateLocally(QStringLiteral("transfer_cert"), QStringLiteral("classic"));
    QVERIFY(finish(settings.saveAllToDatabase()));
    // Comparing the whole list also proves that there is exactly one row and that other document
    // types got none.
    QCOMPARE(db.query(QStringLiteral("SELECT doc_type, school_id, template_id, display_format FROM document_settings")),
             (QList<QVariantMap>{{{QStringLiteral("doc_type"), QStringLiteral("transfer_cert")},
                                  {QStringLiteral("school_id"), QStringLiteral("Badr_qkldie_10")},
                                  {QStringLiteral("template_id"), QStringLiteral("classic")},
                                  {QStringLiteral("display_format"), QStringLiteral("both")}}}));
    QCOMPARE(settings.templates().value(QStringLiteral("transfer_cert")), QStringLiteral("classic"));
}

// Without a school there is no id to store a document row under. The save must still succeed and
// simply leave the chosen format out.
void SettingsTest::noSchoolRowWritesNoDocumentRow()
{
    // The false leaves the schools table without its usual row, as the check on schoolRow() below
    // confirms.
    TestDatabase db(false);
    SettingsController settings(db.helper(), viewer(QStringLiteral("principal")));
    QVERIFY(finish(settings.initialise()));
    QVERIFY(!settings.schoolRow());
    settings.updateFormatLocally(QStringLiteral("marksheet"), QStringLiteral("gpa_only"));
    const auto save = settings.saveAllToDatabase();
    QVERIFY(finish(save));
    QCOMPARE(failure(save), QString());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM document_settings")).toInt(), 0);
}

// Makes the document write fail after a school edit was made in the same save, and expects the
// tables as before, the error text passed on and the loading flag cleared.
void SettingsTest::failingFirstTransactionChangesNothing()
{
    TestDatabase db;
    db.exec(QStringLiteral("UPDATE schools SET report_color = '#2D6A4F', updated_at = 'old'"));
    // The row must exist beforehand, because the trigger watches updates; a first insert for
    // marksheet would pass it.
    db.exec(QStringLiteral("INSERT INTO document_settings (doc_type, school_id, template_id) VALUES ('marksheet', 'Badr_qkldie_10', 'modern')"));
    // In SQLite, ABORT undoes only the failing statement and leaves earlier ones of the
    // transaction standing. A school row written before it therefore stays unchanged only if the
    // transaction as a whole is rolled back.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON document_settings WHEN NEW.template_id = 'classic' "
                           "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    SettingsController settings(db.helper(), viewer(QStringLiteral("principal")));
    QVERIFY(finish(settings.initialise()));
    settings.updateSchoolFieldLocally(QStringLiteral("report_color"), QStringLiteral("#DB2777"));
    settings.updateTemplateLocally(QStringLiteral("marksheet"), QStringLiteral("classic"));
    const auto save = settings.saveAllToDatabase();
    QVERIFY(finish(save));
    QVERIFY(failure(save).contains(QLatin1String("disk says no")));
    QVERIFY(!settings.isLoading());
    QCOMPARE(db.scalar(QStringLiteral("SELECT report_color || updated_at FROM schools")).toString(), QStringLiteral("#2D6A4Fold"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT template_id FROM document_settings")).toString(), QStringLiteral("modern"));
    // Nothing the user chose is dropped: a second try can still store it.
    QCOMPARE(settings.editCopy().value(QStringLiteral("report_color")).toString(), QStringLiteral("#DB2777"));
}

// No edit is made here. Row a is written because it was already marked with is_synced 0, while row
// b, with 1, keeps its old stamp.
void SettingsTest::unsyncedUserRowsAreRewrittenOnSave()
{
    TestDatabase db;
    addUser(db, QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("staff"), QStringLiteral("{}"), 0);
    addUser(db, QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("staff"), QStringLiteral("{}"), 1);
    SettingsController settings(db.helper(), viewer(QStringLiteral("principal")));
    QVERIFY(finish(settings.initialise()));
    QVERIFY(finish(settings.saveAllToDatabase()));
    QVERIFY(db.scalar(QStringLiteral("SELECT updated_at FROM users WHERE id = 'a'")).toString() != QLatin1String("old"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT updated_at FROM users WHERE id = 'b'")).toString(), QStringLiteral("old"));
}

// Follows the base folder through three sources in turn: the stored path on loading, the edited
// path after a save, and the override, which wins over both.
void SettingsTest::mediaRootAppliedAtSaveOverrideFirst()
{
    // The three folders must outlive the controller that points to them, so they are declared
    // first. init() moves the static folder elsewhere before the next test.
    QTemporaryDir stored, edited, fixed;
    TestDatabase db;
    db.exec(QStringLiteral("UPDATE schools SET media_root_path = ?"), {stored.path()});
    SettingsController settings(db.helper(), viewer(QStringLiteral("developer")));
    QVERIFY(finish(settings.initialise()));
    QCOMPARE(StudentMediaService::baseDataFolder(), stored.path());

    // Typing a folder moves nothing until the save.
    settings.updateSchoolFieldLocally(QStringLiteral("media_root_path"), edited.path());
    QCOMPARE(StudentMediaService::baseDataFolder(), stored.path());
    QVERIFY(finish(settings.saveAndApply()));
    QCOMPARE(StudentMediaService::baseDataFolder(), edited.path());

    db.exec(QStringLiteral("INSERT INTO feature_overrides (school_id, feature_key, feature_value) VALUES ('Badr_qkldie_10', 'media_root_path', ?)"),
            {fixed.path()});
    // Nothing was edited since the last save, so the new folder can only come from the override
    // row. The schools column keeps the edited path: the override changes what is used, not what
    // is stored.
    QVERIFY(finish(settings.saveAndApply()));
    QCOMPARE(StudentMediaService::baseDataFolder(), fixed.path());
    QCOMPARE(db.scalar(QStringLiteral("SELECT media_root_path FROM schools")).toString(), edited.path());
}

// viewerRole() holds no value until initialise() has finished. After that it is the signed-in
// user's role in lower case, or "staff" when nobody is signed in.
void SettingsTest::viewerRoleIsLowerCasedAndDefaultsToStaff()
{
    TestDatabase db;
    // The invalid QVariant makes viewer() return no user at all, not a user with an empty role.
    for (const auto &[role, expected] : {std::pair{QVariant(QStringLiteral("Developer")), QStringLiteral("developer")},
                                         std::pair{QVariant(), QStringLiteral("staff")}}) {
        SettingsController settings(db.helper(), viewer(role));
        QVERIFY(!settings.viewerRole());
        QVERIFY(finish(settings.initialise()));
        // value_or() turns a role that is still missing into an empty text, so the compare fails
        // with a message instead of reading an empty optional.
        QCOMPARE(settings.viewerRole().value_or(QString()), expected);
    }
}

// A text in #RRGGBB form becomes an opaque colour, so #123456 gives 0xFF123456. Any other text, a
// colour word included, falls back to 0xFF1B4332, which must not select the first preset.
void SettingsTest::colourTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<uint>("color");
    QTest::addColumn<bool>("firstPreset");
    QTest::newRow("lower case preset") << QStringLiteral("#2d6a4f") << 0xFF2D6A4Fu << true;
    QTest::newRow("custom") << QStringLiteral("#123456") << 0xFF123456u << false;
    QTest::newRow("word") << QStringLiteral("green") << 0xFF1B4332u << false;
    QTest::newRow("empty") << QString() << 0xFF1B4332u << false;
}

void SettingsTest::colourTexts()
{
    QFETCH(QString, stored);
    QFETCH(uint, color);
    QFETCH(bool, firstPreset);
    QCOMPARE(SettingsFormat::colorFromText(stored), color);
    QCOMPARE(SettingsFormat::isSelectedPreset(stored, SettingsFormat::presetColors().first()), firstPreset);
    // Alpha is dropped and the rest written as six capital hex digits: 0x80abcdef gives #ABCDEF.
    // The next line checks that leading zeros are kept, so 0xFF00000F gives #00000F and not #F.
    QCOMPARE(SettingsFormat::colorText(0x80abcdefu), QStringLiteral("#ABCDEF"));
    QCOMPARE(SettingsFormat::colorText(0xFF00000Fu), QStringLiteral("#00000F"));
}

void SettingsTest::schoolTexts()
{
    using SettingsFormat::addressLine;
    // A part made of blanks counts as missing, just like a null one, and so do parts that are not
    // in the map.
    QCOMPARE(addressLine({{QStringLiteral("address"), QStringLiteral("  ")}, {QStringLiteral("province"), QVariant()}}),
             QStringLiteral("No address set"));
    // Trimming only decides whether a part is empty. The part itself is joined as stored, which is
    // why the blank after "Ward 4" stays before the comma.
    QCOMPARE(addressLine({{QStringLiteral("address"), QStringLiteral("Ward 4 ")}, {QStringLiteral("province"), QString()},
                          {QStringLiteral("postal_code"), QStringLiteral("44600")}}),
             QStringLiteral("Ward 4 , 44600"));
    // An empty list gives an empty text, whereas a null gives "Not Provided". detailValue() makes
    // no such difference and answers "Not Provided" for both empty and null.
    QCOMPARE(SettingsFormat::listValue(QStringLiteral("[]")), QString());
    QCOMPARE(SettingsFormat::listValue(QStringLiteral("[\"LKG\", \"UKG\", \"1\"]")), QStringLiteral("LKG, UKG, 1"));
    QCOMPARE(SettingsFormat::listValue(QVariant()), QStringLiteral("Not Provided"));
    QCOMPARE(SettingsFormat::detailValue(QString()), QStringLiteral("Not Provided"));
    QCOMPARE(SettingsFormat::detailValue(QVariant()), QStringLiteral("Not Provided"));
}

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it;
// without that the build lacks the class's meta-object.
KOLVANE_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
