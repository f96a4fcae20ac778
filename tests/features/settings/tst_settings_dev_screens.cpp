/*
 * Drives the developer screens of the settings with simulated clicks and typing: restoring the
 * database from a backup, browsing and exporting tables, opening table snapshots, and setting the
 * media root and logo. Each test builds its own temporary database or folder, and the dialogs a
 * click would open are answered through MessageBoxes and FileDialogs, whose static state has to be
 * set before the click. Results arrive through signals, so a QSignalSpy is created before the
 * action and QTRY macros wait on it. A test then compares labels, models and message bars, and
 * often the bytes on disk. The helpers at the top make the backup archives and find child widgets
 * by object name.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "SettingsFixture.h"
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/backup/BackupService.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/ZipArchive.h"
#include "features/settings/screens/SettingsScreen.h"
#include "features/settings/screens/dev/BackupInspectorCard.h"
#include "features/settings/screens/dev/DatabaseInspectorTile.h"
#include "features/settings/screens/dev/DatabaseInspectorView.h"
#include "features/settings/screens/dev/DatabaseRestoreCard.h"
#include "features/settings/screens/dev/DeveloperSettingsTab.h"
#include "features/settings/screens/dev/PathConfigurationCard.h"
#include "features/settings/screens/dev/SnapshotView.h"

using namespace SettingsFixture;

namespace {

// Keys handed to the card under test; an archive built with these can be restored. The first value
// has 32 bytes and the second 16.
const BackupKeys kKeys{QByteArray("0123456789abcdef0123456789ABCDEF"), QByteArray("fedcba9876543210")};
// Differs from kKeys in the first value alone, so the "wrong key" row shows that a mismatch there
// is enough to make a restore fail.
const BackupKeys kOtherKeys{QByteArray("ZYXWVUTSRQPONMLKJIHGFEDCBA987654"), QByteArray("fedcba9876543210")};

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller
// comparing contents cannot tell the two apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so callers can write straight into a nested path such as
// backups/students. A failed QVERIFY leaves this helper but not the test that called it; the test
// is still marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One entry is enough for an archive that is a readable zip yet holds nothing a restore can use.
QByteArray zipWith(const QString &entry, const QByteArray &content)
{
    return ZipArchive::pack({{entry, content}});
}

// A sound database of another school office, as its backup would hold it.
QByteArray otherDatabase(const QString &folder, const QString &schoolId = QStringLiteral("x"),
                         const QString &schoolName = QStringLiteral("Restored School"), const QString &code = {},
                         const QString &registrationNo = {})
{
    // The name is fixed, so one folder serves one call; the tests use a fresh QTemporaryDir for
    // each.
    const QString path = QDir(folder).filePath(QStringLiteral("other.db"));
    {
        DatabaseHelper other(path);
        other.setFirstOpenJobsEnabled(false);
        // Values are captured by copy because the work is handed over to run, and the wait below
        // holds this function until it has finished.
        other.run([schoolId, schoolName, code, registrationNo](SqlConnection &c) {
                 c.exec(QStringLiteral("INSERT INTO schools (id, name, school_code, registration_no) VALUES (?, ?, ?, ?)"),
                        {schoolId, schoolName, code, registrationNo});
                 // A table that the current database does not have, so the two files differ in
                 // schema as well as in the school's row.
                 c.exec(QStringLiteral("CREATE TABLE restored_marker (n INTEGER)"));
             })
            .waitForFinished();
        // The close has to be finished before the file is read, or the bytes could lack what the
        // connection still held.
        other.close().waitForFinished();
    }
    return readAll(path);
}

// Pending events are handled first, so widgets and states that depend on posted events are up to
// date. The search goes through all descendants and matches both type and object name; without a
// match the result is null, and most callers use it unchecked.
template<class T>
T *find(QObject *parent, const QString &name)
{
    QCoreApplication::processEvents();
    return parent->findChild<T *>(name);
}

// KOLVANE_SHOTS=<folder>: a picture of the widget, to look at.
void shoot(QWidget *widget, const QString &name, QSize size = QSize(1360, 800))
{
    // Without the variable the function returns before touching the widget, so an ordinary run
    // neither resizes nor shows it here.
    const QString shots = qEnvironmentVariable("KOLVANE_SHOTS");
    if (shots.isEmpty())
        return;
    widget->resize(size);
    widget->show();
    // Gives the event loop time to lay out and paint the widget before it is grabbed.
    QTest::qWait(300);
    widget->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Each private slot is a test. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row and reads its columns with QFETCH.
class SettingsDevScreensTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row. The dialog records
    // are static, so without the reset a count or queued answer from one row would reach the next.
    void init()
    {
        MessageBoxes::resetRecord();
        FileDialogs::resetRecord();
    }

    // An empty failure means the user backed out, so no result signal is expected; otherwise it is
    // the beginning of the error message.
    void restoreLeavesTheDatabaseAloneUnlessItSucceeds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("cancelled") << QStringLiteral("cancel") << QString();
        QTest::newRow("zip that is no backup") << QStringLiteral("plain zip")
                                               << QStringLiteral("Restoration Failed: ");
        QTest::newRow("wrong key") << QStringLiteral("wrong key") << QStringLiteral("Restoration Failed: ");
    }

    void restoreLeavesTheDatabaseAloneUnlessItSucceeds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        TestDatabase db;
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("BAK_TES_01012026.zip"));
        // The cancelled row takes the other branch and gets the archive with the other keys. That
        // does not matter to it, since the question is refused before a restore starts.
        if (kind == QStringLiteral("plain zip"))
            writeFile(archive, zipWith(QStringLiteral("notes.txt"), "hello"));
        else
            writeFile(archive, BackupService::buildArchive(otherDatabase(dir.path()), kOtherKeys));
        // In WAL mode, committed changes may still sit in a separate file. With the "delete"
        // journal the main file holds them all, which is what makes the byte comparison at the end
        // meaningful.
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete")); // file is current
        const QByteArray before = readAll(db.helper().getDatabasePath());

        int exits = 0;
        // The card gets its keys and its way of leaving the application as callbacks, so the test
        // can count exits instead of ending its own process.
        DatabaseRestoreCard card(db.helper(), [] { return kKeys; }, [&exits] { ++exits; });
        QCOMPARE(find<QLabel>(&card, QStringLiteral("databaseStatus"))->text(), QStringLiteral("ACTIVE"));
        QSignalSpy finished(&card, &DatabaseRestoreCard::restoreFinished);
        // File and answer are queued before the click because the click itself opens the file
        // dialog and then the question.
        FileDialogs::setNextFileName(archive);
        MessageBoxes::setNextAnswer(kind == QStringLiteral("cancel") ? QMessageBox::Cancel : QMessageBox::Yes);
        QTest::mouseClick(find<QPushButton>(&card, QStringLiteral("selectBackupButton")), Qt::LeftButton);
        QCOMPARE(MessageBoxes::lastTitle(), QStringLiteral("Replace Database?"));
        QVERIFY(MessageBoxes::lastText().contains(QStringLiteral("BAK_TES_01012026.zip")));
        // A failure is reported twice: the signal carries false, and the message bar shows an
        // error. The size check demands some reason after the prefix, so a bare "Restoration
        // Failed: " would not pass.
        if (!failure.isEmpty()) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(finished.first().first().toBool(), false);
            MessageBar *bar = MessageBar::forWidget(&card);
            QVERIFY2(bar->text().startsWith(failure) && bar->text().size() > failure.size(), qPrintable(bar->text()));
            QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        } else {
            // Checked directly after the click, without a wait: cancelling starts no work that
            // could report later.
            QCOMPARE(finished.count(), 0);
        }
        // Whatever the row, the card must be usable again and the database unchanged, both byte
        // for byte and when queried through the connection that is still open.
        QVERIFY(!card.isRestoring());
        QVERIFY(find<QPushButton>(&card, QStringLiteral("selectBackupButton"))->isEnabled());
        QCOMPARE(readAll(db.helper().getDatabasePath()), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM schools")).toString(), QStringLiteral("Test School"));
        QCOMPARE(exits, 0);
    }

    // After a successful restore the running program must not go on with the replaced file, so the
    // card stays disabled and a modal dialog offers closing the application as the one way
    // forward.
    void goodRestoreLeavesOnlyCloseApp()
    {
        TestDatabase db;
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("BAK_TES_01012026.zip"));
        writeFile(archive, BackupService::buildArchive(otherDatabase(dir.path()), kKeys));
        int exits = 0;
        QWidget window;
        // The window is the card's parent and deletes it; both callbacks refer to locals that
        // outlive the click and the wait below.
        auto *card = new DatabaseRestoreCard(db.helper(), [] { return kKeys; }, [&exits] { ++exits; }, &window);
        QSignalSpy finished(card, &DatabaseRestoreCard::restoreFinished);
        FileDialogs::setNextFileName(archive);
        // A standing answer rather than a queued one, since two questions come up and both get
        // Yes.
        MessageBoxes::setAutoAnswer(QMessageBox::Yes); // the file, then the other school
        QTest::mouseClick(find<QPushButton>(card, QStringLiteral("selectBackupButton")), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        // Ends the standing answer, so a question appearing from here on is no longer answered
        // with Yes.
        MessageBoxes::setAutoAnswer(std::nullopt);
        QCOMPARE(finished.first().first().toBool(), true);
        QDialog *success = card->successDialog();
        QVERIFY(success && success->isModal());
        // Counting every QAbstractButton, not just push buttons, shows that there is no second
        // button of another kind to dismiss the dialog with.
        const auto buttons = success->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("CLOSE APP"));
        shoot(success, QStringLiteral("restore_success"), success->sizeHint());
        QVERIFY(!find<QPushButton>(card, QStringLiteral("selectBackupButton"))->isEnabled());
        // QDialog normally rejects and hides on Escape, so staying visible means that the dialog
        // overrides this.
        QTest::keyClick(success, Qt::Key_Escape);
        QTRY_VERIFY(success->isVisible()); // no way round it
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QCOMPARE(exits, 1);
        // The next start opens the restored database.
        DatabaseHelper reopened(db.helper().getDatabasePath());
        // Keeps the first-open jobs from running, as when the other database was made, so the
        // query sees the content as it was restored.
        reopened.setFirstOpenJobsEnabled(false);
        // run hands back a future, and result blocks until the query is done.
        QCOMPARE(reopened.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT name FROM schools")); })
                     .result()
                     .toString(),
                 QStringLiteral("Restored School"));
    }

    // A backup of another school asks, naming both, before anything is
    // replaced; only an explicit yes replaces. The same school is not asked.
    // The school signed in is "Test School", code TES, registration no. R-1:
    // a school of the same name with another code or number is another school.
    void anotherSchoolsBackupAsksFirst_data()
    {
        QTest::addColumn<QString>("schoolId");
        QTest::addColumn<QString>("schoolName");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("registrationNo");
        // Held as an int so that -1 can stand for "no second question". QMessageBox::NoButton is
        // 0, so a closed box still counts as a question that was asked.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        // The id of the signed-in school. Rows using it show that an equal id alone does not make
        // two schools the same.
        const QString key = RecordConventions::kSchoolKey;
        const QString tes = QStringLiteral("TES");
        const QString r1 = QStringLiteral("R-1");
        QTest::newRow("another school, kept") << QStringLiteral("x") << QStringLiteral("Restored School") << tes << r1
                                              << int(QMessageBox::Cancel) << false;
        // Closing the box without choosing must count as a refusal, just like Cancel.
        QTest::newRow("another school, box closed") << QStringLiteral("x") << QStringLiteral("Restored School") << tes
                                                    << r1 << int(QMessageBox::NoButton) << false;
        QTest::newRow("another school, replaced") << QStringLiteral("x") << QStringLiteral("Restored School") << tes
                                                  << r1 << int(QMessageBox::Yes) << true;
        // Id, code and registration number all match here, so the name is the one thing that
        // triggers the question.
        QTest::newRow("same id, other name") << key << QStringLiteral("Hill School") << tes << r1
                                             << int(QMessageBox::Cancel) << false;
        QTest::newRow("same name, other code, kept") << key << QStringLiteral("Test School") << QStringLiteral("HIL")
                                                     << r1 << int(QMessageBox::Cancel) << false;
        QTest::newRow("same name, other code, replaced") << key << QStringLiteral("Test School")
                                                         << QStringLiteral("HIL") << r1 << int(QMessageBox::Yes) << true;
        // An empty code in the backup against TES counts as a difference; a missing value is not
        // taken as a match.
        QTest::newRow("same name, no code recorded") << key << QStringLiteral("Test School") << QString() << r1
                                                     << int(QMessageBox::Cancel) << false;
        QTest::newRow("same name, other registration no.") << key << QStringLiteral("Test School") << tes
                                                           << QStringLiteral("R-2") << int(QMessageBox::Cancel) << false;
        // Surrounding spaces and letter case are ignored: " test school " equals "Test School", "
        // tes " equals TES and r-1 equals R-1. No question is asked and the restore goes through.
        QTest::newRow("same school, not asked") << key << QStringLiteral(" test school ") << QStringLiteral(" tes ")
                                                << QStringLiteral("r-1") << -1 << true;
    }

    void anotherSchoolsBackupAsksFirst()
    {
        QFETCH(QString, schoolId);
        QFETCH(QString, schoolName);
        QFETCH(QString, code);
        QFETCH(QString, registrationNo);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        TestDatabase db;
        // Gives the signed-in school the code and number that the rows are measured against; this
        // must come before the bytes are saved in "before".
        db.exec(QStringLiteral("UPDATE schools SET school_code = 'TES', registration_no = 'R-1'"));
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("BAK_HIL_01012026.zip"));
        // The keys are the right ones, so the archive opens in every row and the outcome hangs on
        // the comparison of schools and the answer.
        writeFile(archive, BackupService::buildArchive(
                               otherDatabase(dir.path(), schoolId, schoolName, code, registrationNo), kKeys));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        const QByteArray before = readAll(db.helper().getDatabasePath());

        int exits = 0;
        DatabaseRestoreCard card(db.helper(), [] { return kKeys; }, [&exits] { ++exits; });
        QSignalSpy finished(&card, &DatabaseRestoreCard::restoreFinished);
        FileDialogs::setNextFileName(archive);
        // The file's own question, then the school's: the check may finish
        // before the click returns, and its question come up inside it.
        if (answer >= 0)
            MessageBoxes::setNextAnswers({QMessageBox::Yes, static_cast<QMessageBox::StandardButton>(answer)});
        else
            MessageBoxes::setNextAnswer(QMessageBox::Yes);
        QTest::mouseClick(find<QPushButton>(&card, QStringLiteral("selectBackupButton")), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), replaced);
        // Two boxes when the schools differ, the one about the file and the one about the school,
        // and a single box when they match. init has cleared the count for this row.
        QCOMPARE(MessageBoxes::shownCount(), answer >= 0 ? 2 : 1);
        if (answer >= 0) {
            QCOMPARE(MessageBoxes::lastTitle(), QStringLiteral("Backup of Another School"));
            // The message has to name both sides, so the user can see which school would be lost
            // and which would take its place.
            const QString asked = MessageBoxes::lastText();
            QVERIFY2(asked.contains(QStringLiteral("Backup: \"") + schoolName + QStringLiteral("\""))
                         && asked.contains(QStringLiteral("This computer: \"Test School\", school code TES, "
                                                          "registration no. R-1")),
                     qPrintable(asked));
        }
        // Whatever replaced it, the file as it was stays beside it.
        const QFileInfo dbFile(db.helper().getDatabasePath());
        // Finds copies kept aside by their pattern: the database's file name, the service's
        // prefix, then any ending.
        const QStringList kept = dbFile.dir().entryList(
            {dbFile.fileName() + BackupService::keptAsidePrefix() + QStringLiteral("*")}, QDir::Files);
        if (replaced) {
            QVERIFY(card.successDialog());
            QCOMPARE(kept.size(), 1);
            // The copy must equal the old file byte for byte, since it is the way back after a
            // restore that was not wanted.
            QCOMPARE(readAll(dbFile.dir().filePath(kept.first())), before);
            QVERIFY(readAll(dbFile.filePath()) != before);
            // The remaining checks describe a refused restore and would not hold for a replaced
            // file.
            return;
        }
        // A refusal leaves no copy behind either, so nothing on disk shows that a restore was
        // begun.
        QVERIFY(kept.isEmpty());
        QCOMPARE(MessageBar::forWidget(&card)->text(), QStringLiteral("Restore cancelled: the current database was kept."));
        QVERIFY(!card.isRestoring());
        QCOMPARE(readAll(db.helper().getDatabasePath()), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM schools")).toString(), QStringLiteral("Test School"));
        QCOMPARE(exits, 0);
    }

    void inspectorPagesSwitchesAndExports()
    {
        TestDatabase db;
        // The table's real name is we"ird name; inside a quoted SQL identifier the quote is
        // doubled. It fails any query or file name that takes the table name as it stands.
        db.exec(QStringLiteral("CREATE TABLE \"we\"\"ird name\" (n INTEGER, note TEXT)"));
        // 25 rows give two full pages of ten and one of five. Row 1 has a null note, for the
        // placeholder checked below.
        db.run([](SqlConnection &c) {
            for (int i = 1; i <= 25; ++i)
                c.exec(QStringLiteral("INSERT INTO \"we\"\"ird name\" VALUES (?, ?)"),
                       {i, i == 1 ? QVariant() : QVariant(QStringLiteral("row %1").arg(i))});
        });
        // An ordinary table whose name begins with android; the tile's list has to leave it out.
        db.exec(QStringLiteral("CREATE TABLE androidXmeta (k TEXT)"));
        db.exec(QStringLiteral("CREATE TABLE empty_one (k TEXT)"));
        QTemporaryDir media;
        // Exports go below this folder, so it must point to the temporary one before the view
        // writes anything.
        StudentMediaService::setBaseFolder(media.path());

        DatabaseInspectorTile tile(db.helper());
        // The spy is attached after the tile is built, which works because the table list is
        // loaded asynchronously and announced later.
        QSignalSpy loaded(&tile, &DatabaseInspectorTile::tablesLoaded);
        QTRY_COMPARE(loaded.count(), 1);
        auto *list = find<QListWidget>(&tile, QStringLiteral("tableList"));
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // The list shows names in capitals, while the view below is opened with the name as it is
        // in the database.
        QVERIFY(shown.contains(QStringLiteral("WE\"IRD NAME")));
        QVERIFY(!shown.contains(QStringLiteral("ANDROIDXMETA")));

        DatabaseInspectorView view(db.helper(), QStringLiteral("we\"ird name"), tile.tables());
        // Stays attached for the rest of the test and checks the model's signals and indexes
        // through paging, the new page size and the changes of table.
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy fetched(&view, &DatabaseInspectorView::fetched);
        QTRY_COMPARE(fetched.count(), 1);
        QCOMPARE(view.model()->rowCount(), 10);
        shoot(&view, QStringLiteral("inspector-min"), QSize(1024, 640));
        shoot(&view, QStringLiteral("inspector-1600"), QSize(1600, 1000));
        // The null note of row 1 is shown as a dash, so it can be told from an empty text.
        QCOMPARE(view.model()->index(0, 1).data().toString(), QStringLiteral("-"));
        QCOMPARE(find<QLabel>(&view, QStringLiteral("pageFooter"))->text(), QStringLiteral("Showing 1 to 10 of 25 entries"));
        // Two clicks move from rows 1-10 over 11-20 to 21-25. There is no wait in between: the
        // count of fetches goes from 1 to 2 only when the table changes, so turning a page fetches
        // nothing.
        QTest::mouseClick(find<QAbstractButton>(&view, QStringLiteral("nextPageButton")), Qt::LeftButton);
        QTest::mouseClick(find<QAbstractButton>(&view, QStringLiteral("nextPageButton")), Qt::LeftButton);
        QCOMPARE(view.model()->rowCount(), 5);
        // Row index 4 on the third page is entry 20 + 5 = 25, which shows that the model's rows
        // count from the start of the page.
        QCOMPARE(view.model()->index(4, 0).data().toString(), QStringLiteral("25"));
        QCOMPARE(find<QLabel>(&view, QStringLiteral("pageFooter"))->text(), QStringLiteral("Showing 21 to 25 of 25 entries"));
        QVERIFY(!find<QAbstractButton>(&view, QStringLiteral("nextPageButton"))->isEnabled());
        // Set here so that the change of table further down can show that the choice survives it.
        find<QComboBox>(&view, QStringLiteral("rowsPerPage"))->setCurrentIndex(1); // 20

        // The export lands under the media root with a name that stays there.
        QSignalSpy exported(&view, &DatabaseInspectorView::exportFinished);
        QTest::mouseClick(find<QPushButton>(&view, QStringLiteral("exportButton")), Qt::LeftButton);
        QTRY_COMPARE(exported.count(), 1);
        QCOMPARE(QFileInfo(view.lastExport()).absolutePath(), QDir(media.filePath(QStringLiteral("exports"))).absolutePath());
        // The quote and the space both become underscores, turning we"ird name into we_ird_name,
        // so the name cannot break the path.
        QVERIFY2(QFileInfo(view.lastExport()).fileName().startsWith(QStringLiteral("we_ird_name_")), qPrintable(view.lastExport()));
        QVERIFY(view.messageBar()->text().startsWith(QStringLiteral("Saved to Media Root: exports/we_ird_name_")));
        // The view itself may not be on screen, in which case isVisible would be false.
        // isVisibleTo asks whether the button would show if the view did.
        QVERIFY(find<QPushButton>(&view, QStringLiteral("openExportsButton"))->isVisibleTo(&view));

        // Another table keeps the page size; an empty one exports nothing.
        auto *choice = find<QComboBox>(&view, QStringLiteral("tableChoice"));
        // The item is looked up by its data, the real table name, and not by the text displayed.
        choice->setCurrentIndex(choice->findData(QStringLiteral("empty_one")));
        QTRY_COMPARE(fetched.count(), 2);
        QCOMPARE(view.pageSize(), 20);
        QCOMPARE(view.model()->rowCount(), 0);
        QVERIFY(find<QLabel>(&view, QStringLiteral("emptyLabel"))->isVisibleTo(&view));
        // The folder from the first export is removed, so if it exists afterwards the empty table
        // did export something.
        QDir(media.filePath(QStringLiteral("exports"))).removeRecursively();
        QTest::mouseClick(find<QPushButton>(&view, QStringLiteral("exportButton")), Qt::LeftButton);
        // Nothing will signal that no export happened, so the test waits a little for an unwanted
        // one to turn up before it counts.
        QTest::qWait(100);
        QCOMPARE(exported.count(), 1);
        QVERIFY(!QFileInfo::exists(media.filePath(QStringLiteral("exports"))));

        // An exports folder that cannot be made says so.
        choice->setCurrentIndex(choice->findData(QStringLiteral("we\"ird name")));
        QTRY_COMPARE(fetched.count(), 3);
        // A plain file now has the folder's name, so creating the folder must fail on any
        // platform, without relying on permissions.
        writeFile(media.filePath(QStringLiteral("exports")), "a file in the folder's place");
        QTest::mouseClick(find<QPushButton>(&view, QStringLiteral("exportButton")), Qt::LeftButton);
        QTRY_COMPARE(exported.count(), 2);
        QCOMPARE(view.messageBar()->kind(), MessageBar::Kind::Error);
        QVERIFY2(view.messageBar()->text().startsWith(QStringLiteral("Export failed: ")), qPrintable(view.messageBar()->text()));
    }

    void backupInspectorOpensSnapshots()
    {
        QTemporaryDir root;
        const QString backups = root.filePath(QStringLiteral("backups"));
        // A snapshot is CSV text encoded as Base64, in a folder named after its table. The
        // Devanagari name and the leading zero of the phone number are there to show whether
        // decoding keeps both.
        writeFile(backups + QStringLiteral("/students/pre_import_1.bak"),
                  QStringLiteral("name,phone\r\nराम,0981234567\r\n").toUtf8().toBase64());
        // A header line without records: valid, but with nothing to restore.
        writeFile(backups + QStringLiteral("/parents/pre_import_2.bak"), QByteArray("name,phone").toBase64());
        writeFile(backups + QStringLiteral("/staff/pre_import_3.bak"), "%%% not base64 %%%");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Neither the card nor the bar has a parent yet; adding them to the layout makes the
        // window their owner. The card's messages then appear in this bar.
        auto *bar = new MessageBar;
        auto *card = new BackupInspectorCard(QString());
        layout->addWidget(card);
        layout->addWidget(bar);
        // An empty root lists no backups and shows the label for that instead.
        QVERIFY(find<QLabel>(card, QStringLiteral("noBackups")));
        card->setMediaRoot(root.path()); // the typed root is listed at once
        QCOMPARE(card->findChildren<QPushButton *>(QStringLiteral("inspectButton")).size(), 3);

        card->inspect(backups + QStringLiteral("/staff/pre_import_3.bak"), QStringLiteral("staff"));
        QVERIFY2(bar->text().startsWith(QStringLiteral("Inspector Error: ")), qPrintable(bar->text()));
        // A snapshot that cannot be decoded gives a message alone; no half-filled dialog may be
        // left open.
        QVERIFY(!window.findChild<QDialog *>(QStringLiteral("snapshotView")));

        card->inspect(backups + QStringLiteral("/parents/pre_import_2.bak"), QStringLiteral("parents"));
        auto *view = window.findChild<QDialog *>(QStringLiteral("snapshotView"));
        QVERIFY(view);
        // The first line holds the column names and is not counted, so a file with just that line
        // has 0 records.
        QCOMPARE(find<QLabel>(view, QStringLiteral("snapshotBand"))->text(),
                 QStringLiteral("Showing 0 records found in this snapshot."));
        QVERIFY(!find<QPushButton>(view, QStringLiteral("restoreTableButton"))->isEnabled());
        view->close();
        // Deferred deletes are carried out now. Otherwise the closed dialog could still be a child
        // of the window, and the search by the same name below might return it instead of the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        card->inspect(backups + QStringLiteral("/students/pre_import_1.bak"), QStringLiteral("students"));
        view = window.findChild<QDialog *>(QStringLiteral("snapshotView"));
        QVERIFY(view);
        auto *table = view->findChild<QAbstractItemView *>(QStringLiteral("snapshotTable"));
        // The phone number keeps its leading zero, so the cell was treated as text and not as a
        // number.
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("0981234567"));
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("राम"));
        shoot(view, QStringLiteral("snapshot"));
        shoot(&window, QStringLiteral("snapshot-card"), QSize(470, 400));
        QTest::mouseClick(find<QPushButton>(view, QStringLiteral("copyRawButton")), Qt::LeftButton);
        // The raw copy is the decoded text as stored, including the header and the CRLF line ends,
        // not the table as displayed.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("name,phone\r\nराम,0981234567\r\n"));
    }

    void snapshotSearchAndPaging_data()
    {
        // pageTurns counts clicks on the next button; empty rows or search leave that control
        // alone.
        QTest::addColumn<int>("pageTurns");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("firstAndLast");
        QTest::addColumn<QString>("footer");
        // 120 records "Student 001".."Student 120" with the rolls R-001..R-120.
        QTest::newRow("first page") << 0 << QString() << QString()
                                    << QStringList{QStringLiteral("Student 001"), QStringLiteral("Student 050")}
                                    << QStringLiteral("Showing 1 to 50 of 120 entries");
        // Two turns of 50 skip 100 records, so the third page starts at 101 and holds the last 20.
        QTest::newRow("last page") << 2 << QString() << QString()
                                   << QStringList{QStringLiteral("Student 101"), QStringLiteral("Student 120")}
                                   << QStringLiteral("Showing 101 to 120 of 120 entries");
        QTest::newRow("200 a page") << 0 << QStringLiteral("200") << QString()
                                    << QStringList{QStringLiteral("Student 001"), QStringLiteral("Student 120")}
                                    << QStringLiteral("Showing 1 to 120 of 120 entries");
        // The search text is lower case and occurs in the roll column, not in the name, so both
        // the case and the choice of column are tested.
        QTest::newRow("any column, any case") << 0 << QString() << QStringLiteral("r-007")
                                              << QStringList{QStringLiteral("Student 007"), QStringLiteral("Student 007")}
                                              << QStringLiteral("Showing 1 to 1 of 1 entries");
        // "student 11" matches 110 to 119, ten records; "Student 011" does not contain it.
        // Searching from page 3 must return to the first page, as ten matches do not reach a
        // third.
        QTest::newRow("search from page 3") << 2 << QString() << QStringLiteral("student 11")
                                            << QStringList{QStringLiteral("Student 110"), QStringLiteral("Student 119")}
                                            << QStringLiteral("Showing 1 to 10 of 10 entries");
    }

    void snapshotSearchAndPaging()
    {
        QFETCH(int, pageTurns);
        QFETCH(QString, rows);
        QFETCH(QString, search);
        QFETCH(QStringList, firstAndLast);
        QFETCH(QString, footer);
        BackupSnapshots::Snapshot snapshot;
        // The first row holds the headings, so the snapshot has 121 rows for 120 records.
        snapshot.rows << QStringList{QStringLiteral("name"), QStringLiteral("roll")};
        for (int i = 1; i <= 120; ++i) {
            // Pads to three digits, so 7 becomes 007. This keeps a search such as r-007 down to a
            // single record.
            const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            snapshot.rows << QStringList{QStringLiteral("Student ") + n, QStringLiteral("R-") + n};
        }
        SnapshotView view(QStringLiteral("pre_import_1.bak"), QStringLiteral("students"), snapshot);
        view.resize(1024, 640);
        view.show();
        QCOMPARE(find<QLabel>(&view, QStringLiteral("snapshotBand"))->text(),
                 QStringLiteral("Showing 120 records found in this snapshot."));
        // The order matters: pages are turned first, then the page size is changed and the search
        // typed, so the search meets a view that is not on its first page.
        for (int i = 0; i < pageTurns; ++i)
            QTest::mouseClick(find<QAbstractButton>(&view, QStringLiteral("nextPageButton")), Qt::LeftButton);
        if (!rows.isEmpty())
            find<QComboBox>(&view, QStringLiteral("rowsPerPage"))->setCurrentText(rows);
        if (!search.isEmpty())
            QTest::keyClicks(find<QLineEdit>(&view, QStringLiteral("searchField")), search);
        QCOMPARE(find<QLabel>(&view, QStringLiteral("pageFooter"))->text(), footer);
        shoot(&view, QStringLiteral("snapshot-min-") + QString::fromLatin1(QTest::currentDataTag()), QSize(1024, 640));
        shoot(&view, QStringLiteral("snapshot-1600-") + QString::fromLatin1(QTest::currentDataTag()), QSize(1600, 1000));
        const QAbstractItemModel *model = find<QAbstractItemView>(&view, QStringLiteral("snapshotTable"))->model();
        // The model holds the current page alone, so its last row is the last one that the footer
        // names.
        QCOMPARE((QStringList{model->index(0, 0).data().toString(),
                              model->index(model->rowCount() - 1, 0).data().toString()}),
                 firstAndLast);
    }

    void mediaRootAndLogoChangeOnlyTheEditCopy()
    {
        TestDatabase db;
        QTemporaryDir media;
        StudentMediaService::setBaseFolder(media.path());
        // Fourteen characters, longer than the eight that go into the logo's file name, so the cut
        // can be seen. It is set before the screen loads the school.
        db.exec(QStringLiteral("UPDATE schools SET school_code = 'Badr_qkldie_10'"));
        SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("developer")));
        QSignalSpy ready(&screen, &SettingsScreen::initialised);
        // The school's data is loaded asynchronously; the tab and its fields are examined once
        // that is done.
        QTRY_COMPARE(ready.count(), 1);
        auto *tab = find<DeveloperSettingsTab>(&screen, QStringLiteral("developerTab"));
        QVERIFY(tab);
        // KOLVANE_SHOTS=<folder>: pictures of the tab at the smallest and a wide window, to look at.
        if (const QString shots = qEnvironmentVariable("KOLVANE_SHOTS"); !shots.isEmpty()) {
            screen.tabs()->setCurrentWidget(tab);
            for (const QSize size : {QSize(780, 560), QSize(1360, 900)}) {
                screen.resize(size);
                screen.show();
                QTest::qWait(300);
                screen.grab().save(QDir(shots).filePath(QStringLiteral("developer-%1.png").arg(size.width())));
            }
        }
        auto *field = find<QLineEdit>(tab, QStringLiteral("mediaRootField"));
        QCOMPARE(field->text(), media.path());

        // Typing changes the draft only; the store follows on save.
        QTemporaryDir typed;
        // Selecting the old path first makes the typed one replace it instead of being added to
        // it.
        field->selectAll();
        QTest::keyClicks(field, typed.path());
        // The edit copy and the backup card follow each keystroke, while the media service keeps
        // the old folder until the save has finished.
        QCOMPARE(screen.controller().editCopy().value(QStringLiteral("media_root_path")).toString(), typed.path());
        QCOMPARE(StudentMediaService::baseDataFolder(), media.path());
        QCOMPARE(tab->backupCard()->mediaRoot(), typed.path());
        QSignalSpy saved(&screen, &SettingsScreen::saveFinished);
        QTest::mouseClick(find<QPushButton>(&screen, QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(StudentMediaService::baseDataFolder(), typed.path());

        // A cleared field, saved, keeps the folder.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // The draft does take the empty value; it is on saving that an empty path leaves the
        // current folder in use, as the last check here shows.
        QCOMPARE(screen.controller().editCopy().value(QStringLiteral("media_root_path")).toString(), QString());
        QTest::mouseClick(find<QPushButton>(&screen, QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(saved.count(), 2);
        QCOMPARE(StudentMediaService::baseDataFolder(), typed.path());

        // The logo is stored under the code's first eight characters.
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString png = typed.filePath(QStringLiteral("logo.png"));
        QVERIFY(image.save(png));
        FileDialogs::setNextFileName(png);
        QTest::mouseClick(find<QPushButton>(tab, QStringLiteral("selectLogoButton")), Qt::LeftButton);
        // "Badr_qkldie_10" is cut to "Badr_qkl" and gets the ending "_school.dat". The file is
        // written below the media root as soon as it is chosen, while its name enters the draft.
        QTRY_COMPARE(screen.controller().editCopy().value(QStringLiteral("logo_path")).toString(),
                     QStringLiteral("Badr_qkl_school.dat"));
        QVERIFY(QFile::exists(typed.filePath(QStringLiteral("school/Badr_qkl_school.dat"))));
        QCOMPARE(find<QLabel>(tab, QStringLiteral("logoDraft"))->text(), QStringLiteral("Draft: Badr_qkl_school.dat"));

        // Over 5 MB: a message, and the draft keeps its logo.
        const QString big = typed.filePath(QStringLiteral("big.png"));
        {
            // A real PNG padded with 6 MB of zeros: its beginning is still that of an image, so
            // the refusal must come from the size and not from the format.
            QByteArray bytes = readAll(png);
            bytes.append(QByteArray(6 * 1024 * 1024, '\0'));
            writeFile(big, bytes);
        }
        FileDialogs::setNextFileName(big);
        QTest::mouseClick(find<QPushButton>(tab, QStringLiteral("selectLogoButton")), Qt::LeftButton);
        QTRY_COMPARE(screen.messageBar()->text(), QStringLiteral("The logo is larger than 5 MB."));
        // The draft still names the earlier logo, so a refused file does not clear what was chosen
        // before.
        QCOMPARE(screen.controller().editCopy().value(QStringLiteral("logo_path")).toString(),
                 QStringLiteral("Badr_qkl_school.dat"));

        // Without a code the stored name comes from "school_logo".
        screen.controller().updateSchoolFieldLocally(QStringLiteral("school_code"), QString());
        FileDialogs::setNextFileName(png);
        QTest::mouseClick(find<QPushButton>(tab, QStringLiteral("selectLogoButton")), Qt::LeftButton);
        // The same cut to eight characters applies to the fallback: "school_logo" becomes
        // "school_l".
        QTRY_COMPARE(screen.controller().editCopy().value(QStringLiteral("logo_path")).toString(),
                     QStringLiteral("school_l_school.dat"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included here, after the class is complete.
KOLVANE_TEST_MAIN(SettingsDevScreensTest)
#include "tst_settings_dev_screens.moc"
