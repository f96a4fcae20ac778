#include <QTemporaryDir>
#include <QtConcurrent>

#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"

class DatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void timestampFormat_data();
    void timestampFormat();
    void jobsRunInOrderAndCarryErrors();
    void transactionRollsBack();
    void closedDatabaseFailsClearly();
    void nullAndEmptyTextStayApart();

private:
    QTemporaryDir m_dir;
};

void DatabaseTest::timestampFormat_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("whole millisecond") << qint64(1'700'000'000'123'000) << QStringLiteral(".123");
    QTest::newRow("microseconds") << qint64(1'700'000'000'123'456) << QStringLiteral(".123456");
    QTest::newRow("zero") << qint64(1'700'000'000'000'000) << QStringLiteral(".000");
}

void DatabaseTest::timestampFormat()
{
    QFETCH(qint64, micros);
    QFETCH(QString, suffix);
    const Clock::TimePoint t{std::chrono::microseconds(micros)};
    const QString text = RecordConventions::timestamp(t);
    QVERIFY2(text.endsWith(suffix), qPrintable(text));
    QCOMPARE(text.indexOf(QLatin1Char('T')), 10);
    QCOMPARE(text.size(), 19 + suffix.size());
}

void DatabaseTest::jobsRunInOrderAndCarryErrors()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("order.db")));
    db.setFirstOpenJobsEnabled(false);
    db.run([](SqlConnection &c) { c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER)")); });
    for (int i = 0; i < 50; ++i)
        db.run([i](SqlConnection &c) { c.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i}); });
    const auto sum = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT sum(v) FROM t")).toInt(); });
    QCOMPARE(sum.result(), 1225);

    auto failing = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT * FROM missing")); });
    QVERIFY_THROWS_EXCEPTION(AppError, failing.waitForFinished());
}

void DatabaseTest::transactionRollsBack()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("tx.db")));
    db.setFirstOpenJobsEnabled(false);
    db.run([](SqlConnection &c) { c.execScript(QStringLiteral("CREATE TABLE t (v INTEGER)")); }).waitForFinished();
    auto tx = db.transaction([](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        throw AppError(QStringLiteral("stop"));
    });
    QVERIFY_THROWS_EXCEPTION(AppError, tx.waitForFinished());
    QCOMPARE(db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(); }).result(), 0);
}

void DatabaseTest::closedDatabaseFailsClearly()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("closed.db")));
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    db.close().waitForFinished();
    auto after = db.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT 1")); });
    try {
        after.waitForFinished();
        QFAIL("a statement after close() must fail");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), QStringLiteral("The database is closed."));
    }
}

void DatabaseTest::nullAndEmptyTextStayApart()
{
    DatabaseHelper db(m_dir.filePath(QStringLiteral("null.db")));
    db.setFirstOpenJobsEnabled(false);
    const auto rows = db.run([](SqlConnection &c) {
        c.execScript(QStringLiteral("CREATE TABLE t (n INTEGER, v TEXT)"));
        c.exec(QStringLiteral("INSERT INTO t VALUES (1, ?), (2, ?)"), {QString(), QStringLiteral("")});
        return c.query(QStringLiteral("SELECT v, v IS NULL AS is_null FROM t ORDER BY n"));
    }).result();
    QCOMPARE(rows.at(0).value(QStringLiteral("is_null")).toInt(), 1);
    QVERIFY(rows.at(0).value(QStringLiteral("v")).toString().isNull());
    QCOMPARE(rows.at(1).value(QStringLiteral("is_null")).toInt(), 0);
    QVERIFY(!rows.at(1).value(QStringLiteral("v")).toString().isNull());
}

KOLVANE_TEST_MAIN(DatabaseTest)
#include "tst_database.moc"
