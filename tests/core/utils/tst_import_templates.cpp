/*
 * Checks that an import template is saved under its given name, in a folder closed to other users,
 * and then opened once through DesktopServices. Calls are recorded, and the flag passed to
 * recordCalls decides whether the opening succeeds.
 */
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/ImportTemplates.h"

using namespace Qt::StringLiterals;

class TestImportTemplates : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, failed ones included, so a hook can't leak into
    // the next test.
    void cleanup() { DesktopServices::setHook({}); }
    void writesPrivateFileAndOpensIt();
    void openFailureIsReported();
};

void TestImportTemplates::writesPrivateFileAndOpensIt()
{
    DesktopServices::recordCalls(true);
    const QString path = ImportTemplates::saveAndOpen(u"Staff_Import_Template.csv"_s, u"Staff Type,First Name"_s);
    QCOMPARE(QFileInfo(path).fileName(), u"Staff_Import_Template.csv"_s);
    // The file must not sit directly in the shared temp folder; the next check looks at its parent
    // folder's permissions.
    QVERIFY(!path.startsWith(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u"/Staff"_s));
    QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileDevice::Permissions());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Staff Type,First Name"));
    QCOMPARE(DesktopServices::recordedCalls(), QList<QUrl>{QUrl::fromLocalFile(path)});
}

void TestImportTemplates::openFailureIsReported()
{
    DesktopServices::recordCalls(false);
    try {
        ImportTemplates::saveAndOpen(u"Parent_Import_Template.csv"_s, u"x"_s);
        QFAIL("no error");
    } catch (const AppError &e) {
        QVERIFY(e.message().startsWith(u"Could not save or open the file: "_s));
    }
}

KOLVANE_TEST_MAIN(TestImportTemplates)
#include "tst_import_templates.moc"
