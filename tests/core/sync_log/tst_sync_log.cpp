/*
 * Checks the text that SyncLogger writes for a sync session. Two cases compare the whole block
 * built from hand-made table results and a fixed time, so a changed space or line break fails
 * them. The last goes through the real log file and reads it back.
 */
#include <QFile>
#include <QStandardPaths>

#include "common/TestMain.h"
#include "core/sync/SyncLogger.h"

namespace {
// 2025-01-12 14:03:27.512 local time.
Clock::TimePoint at(int micros)
{
    // Taken as local time because the block prints local time, so the expected text holds in any
    // time zone.
    const QDateTime local(QDate(2025, 1, 12), QTime(14, 3, 27));
    return Clock::TimePoint(std::chrono::seconds(local.toSecsSinceEpoch())) + std::chrono::microseconds(micros);
}
} // namespace

class TestSyncLog : public QObject {
    Q_OBJECT
private slots:
    void block()
    {
        TableResults results;
        results.insert(QStringLiteral("schools"), {1, 0, {}});
        // No rows and no failures, so the expected block has no line for this table.
        results.insert(QStringLiteral("parents"), {0, 0, {}});
        // Two failures make the table FAILED although three rows went through.
        results.insert(QStringLiteral("students"), {3, 2, {QStringLiteral("Key a: boom"), QStringLiteral("Key b: bang")}});
        QCOMPARE(SyncLogger::buildBlock(results, QStringLiteral("Sync Error: offline"), at(512000)),
                 QStringLiteral("\n--- Sync Session: 2025-01-12 14:03:27.512 ---\n"
                                "CRITICAL ERROR: Sync Error: offline\n"
                                "[SUCCESS] Table: schools | Synced: 1 rows\n"
                                "[FAILED] Table: students | Success: 3 | Failures: 2\n"
                                "   -> Error: Key a: boom\n"
                                "   -> Error: Key b: bang\n"
                                "--------------------------------------\n"));
    }

    void quietRunAndMicroseconds()
    {
        TableResults results;
        results.insert(QStringLiteral("schools"), {});
        // 512034 is no whole number of milliseconds, so six digits are expected, where 512000
        // gives .512.
        QCOMPARE(SyncLogger::buildBlock(results, std::nullopt, at(512034)),
                 QStringLiteral("\n--- Sync Session: 2025-01-12 14:03:27.512034 ---\n"
                                "--------------------------------------\n"));
    }

    void appends()
    {
        // Sessions left from an earlier run would upset the count of 2 below.
        QFile::remove(SyncLogger::logFilePath());
        QVERIFY(SyncLogger::logFilePath().endsWith(QStringLiteral("/kolvane_logs.txt")));
        SyncLogger::logSyncResult({}, std::nullopt);
        // Both headers must survive, so this call may not overwrite the first session.
        SyncLogger::logSyncResult({}, QStringLiteral("x"));
        QFile f(SyncLogger::logFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QCOMPARE(text.count(QStringLiteral("--- Sync Session: ")), 2);
        QVERIFY(text.contains(QStringLiteral("CRITICAL ERROR: x\n")));
    }
};

KOLVANE_TEST_MAIN(TestSyncLog)
#include "tst_sync_log.moc"
