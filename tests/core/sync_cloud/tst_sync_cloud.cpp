#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/sync/SyncTables.h"

using RecordConventions::kSchoolKey;

namespace {

// One office against the stand-in: the seed's principal signed in.
struct Office : SyncOffice {
    using SyncOffice::SyncOffice;
    qint64 clockSkewUs = 0; // this machine's clock against the true time

    // An edit as the program makes it: stamped by this machine's clock, unsynced.
    void edit(const QString &sql, const QVariantList &params = {})
    {
        useClock();
        QVariantList all = params;
        all.append(RecordConventions::nowTimestamp()); // the last ? is updated_at
        exec(sql, all);
    }
    void useClock()
    {
        const qint64 skew = clockSkewUs;
        Clock::setOverride([skew] { return Clock::TimePoint(std::chrono::microseconds(g_syncNowUs.load() + skew)); });
    }
    void beforeSync() override { useClock(); }
    int failures() const
    {
        int n = 0;
        for (const QString &t : sync->tableResults().tables())
            n += sync->tableResults().value(t).failureCount;
        return n;
    }
    QMap<QString, QList<QVariantMap>> content()
    {
        QMap<QString, QList<QVariantMap>> all;
        for (const QString &table : SyncTables::order()) {
            if (table == QStringLiteral("audit_logs") || table == QStringLiteral("feature_overrides"))
                continue;
            QList<QVariantMap> rows = db->run([table](SqlConnection &c) {
                                            return c.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, SyncTables::keyColumn(table)));
                                        }).result();
            for (QVariantMap &r : rows) {
                for (const char *c : {"is_synced", "email", "password_hash", "last_login", "media_root_path", "report_color"})
                    r.remove(QString::fromLatin1(c));
            }
            all.insert(table, rows);
        }
        return all;
    }
};

template<class T>
std::optional<T> waitResult(const QFuture<T> &future)
{
    if (!waitFor(future) || future.isCanceled())
        return std::nullopt;
    try {
        return future.result();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

class TestSyncCloud : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        QVERIFY(m_cloud.client()->currentUser());
    }
    void init() { startSyncClock(); }
    void cleanup() { Clock::setOverride({}); }

    // Two offices through the stand-in end with the same rows; a table of
    // 2,500 rows crosses the service's 1,000-row answers whole.
    void twoOfficesConverge()
    {
        Office a(m_cloud.client());
        Office b(m_cloud.client());
        const QString stamp = RecordConventions::nowTimestamp();
        a.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, purchase_price, purchase_date, condition, updated_at) "
                              "VALUES ('a1', ?, 'Bus', 'Vehicles', 2500000.5, '2024-04-01T00:00:00.000', 'Good', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO other_income (id, school_id, category, amount, income_date, asset_id, updated_at) "
                              "VALUES ('i1', ?, 'Asset Sale', 90000, '2025-01-04T00:00:00.000', 'a1', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, updated_at) VALUES ('v1', ?, 'a1', 'Bus 1', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, updated_at) VALUES ('s1', ?, 'v1', 'Chowk', 800, ?)"), {kSchoolKey, stamp});
        a.db->run([stamp](SqlConnection &c) {
             SqlTransaction tx(c);
             for (int i = 0; i < 2500; ++i)
                 c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, phone, updated_at) VALUES (?, ?, ?, ?, ?)"),
                        {QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')), kSchoolKey, QStringLiteral("पिता %1").arg(i), QStringLiteral("98%1").arg(i), stamp});
             tx.commit();
         }).waitForFinished();

        a.run();
        QCOMPARE(a.failures(), 0);
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE is_synced = 0")).toInt(), 0);
        QCOMPARE(a.sync->tableResults().value(QStringLiteral("parents")).successCount, 2500);

        b.run();
        QCOMPARE(b.failures(), 0);
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 2500);
        QCOMPARE(b.content(), a.content());

        // A re-pulled vehicle keeps its stops on the other side too.
        g_syncNowUs += 1000000;
        a.exec(QStringLiteral("UPDATE transport_vehicles SET vehicle_name = 'Bus One', updated_at = ?, is_synced = 0"), {RecordConventions::nowTimestamp()});
        a.run();
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT vehicle_name FROM transport_vehicles")).toString(), QStringLiteral("Bus One"));
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM transport_stops")).toInt(), 1);
        QCOMPARE(b.content(), a.content());
    }

    // A run during which the service fails requests loses nothing, and the next run converges.
    void failingServiceConverges()
    {
        Office a(m_cloud.client());
        const QString stamp = RecordConventions::nowTimestamp();
        for (int i = 0; i < 30; ++i)
            a.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("ec%1").arg(i), kSchoolKey, QStringLiteral("Category %1").arg(i), stamp});
        QVERIFY(m_cloud.standin().injectFaults(QStringLiteral("error"), 12));
        a.run();
        QVERIFY(a.failures() > 0);
        a.run();
        QCOMPARE(a.failures(), 0);
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE is_synced = 0")).toInt(), 0);
        Office b(m_cloud.client());
        b.run();
        QCOMPARE(b.content(), a.content());
    }

    // The cloud refuses a row of another school like any other refused row:
    // it stays unsynced and is reported; the rest of the table syncs.
    void otherSchoolsRowIsRefused()
    {
        Office a(m_cloud.client());
        const QString stamp = RecordConventions::nowTimestamp();
        a.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES ('Everest_x7k2_04', 'Everest School', ?, 1)"), {stamp});
        a.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('ec-own', ?, 'Own', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('ec-other', 'Everest_x7k2_04', 'Other', ?)"), {stamp});
        a.run();
        const TableSyncResult result = a.sync->tableResults().value(QStringLiteral("expense_categories"));
        QCOMPARE(result.failureCount, 1);
        const QString errors = result.errors.join(QLatin1Char('\n'));
        QVERIFY2(errors.contains(QStringLiteral("ec-other")) && errors.contains(QStringLiteral("row-level security")), qPrintable(errors));
        QCOMPARE(a.scalar(QStringLiteral("SELECT group_concat(id) FROM expense_categories WHERE is_synced = 0")).toString(), QStringLiteral("ec-other"));

        Office b(m_cloud.client());
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT group_concat(id) FROM expense_categories WHERE id IN ('ec-own', 'ec-other')")).toString(),
                 QStringLiteral("ec-own"));
    }

    // B edits a family and adds one while not syncing; A pulls, then B
    // pushes: the edit is older than A's pull, yet it reaches A. A machine
    // whose clock runs an hour behind gives and gets every edit too.
    void editsArriveWhateverTheirStamp()
    {
        Office a(m_cloud.client());
        Office b(m_cloud.client());
        Office late(m_cloud.client());
        late.clockSkewUs = -qint64(3600) * 1000000;
        a.edit(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES ('f1', ?, 'Ram', ?)"), {kSchoolKey});
        a.run();
        b.run();
        late.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'f1'")).toString(), QStringLiteral("Ram"));

        b.edit(QStringLiteral("UPDATE parents SET father_name = 'Shyam', is_synced = 0, updated_at = ? WHERE id = 'f1'"));
        b.edit(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES ('f2', ?, 'Hari', ?)"), {kSchoolKey});
        a.run();
        b.run();
        late.edit(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES ('f3', ?, 'Gopal', ?)"), {kSchoolKey});
        late.run();
        a.run();
        b.run();
        late.run();
        QCOMPARE(late.scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'f1'")).toString(), QStringLiteral("Shyam"));
        // A machine half a day behind edits the family after it has B's edit:
        // its stamp is the earlier, yet its edit reached the cloud last, so it stays.
        Office behind(m_cloud.client());
        behind.clockSkewUs = -qint64(12) * 3600 * 1000000;
        behind.run();
        behind.edit(QStringLiteral("UPDATE parents SET father_name = 'Behind', is_synced = 0, updated_at = ? WHERE id = 'f1'"));
        behind.run();
        for (Office *o : {&a, &b, &late})
            o->run();
        behind.run();
        for (Office *o : {&a, &b, &late, &behind}) {
            QCOMPARE(o->failures(), 0);
            QCOMPARE(o->scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'f1'")).toString(), QStringLiteral("Behind"));
            QCOMPARE(o->scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE id IN ('f2', 'f3')")).toInt(), 2);
        }
        QCOMPARE(b.content(), a.content());
        QCOMPARE(late.content(), a.content());
        QCOMPARE(behind.content(), a.content());

        // The cloud holds the true instant of each edit; the text comes back as it was written.
        const auto cloudRow = waitResult(m_cloud.client()->selectOne(QStringLiteral("parents"), CloudQuery().eq(QStringLiteral("id"), QStringLiteral("f2"))));
        QVERIFY(cloudRow && *cloudRow);
        const QString local = b.scalar(QStringLiteral("SELECT updated_at FROM parents WHERE id = 'f2'")).toString();
        const QDateTime pushed = QDateTime::fromString(local, Qt::ISODateWithMs); // local time of this machine
        QCOMPARE(QDateTime::fromString((**cloudRow).value(QStringLiteral("updated_at")).toString(), Qt::ISODateWithMs), pushed);
        QCOMPARE(a.scalar(QStringLiteral("SELECT updated_at FROM parents WHERE id = 'f2'")).toString(), local);
    }

    // Rows another client writes while a pull pages through small answers
    // all arrive by the next run, even stamped long before.
    void rowsWrittenDuringPagedPullArrive()
    {
        CloudStandin::Options smallAnswers;
        smallAnswers.maxRows = 7;
        CloudStandin small(smallAnswers);
        QVERIFY2(small.start(), qPrintable(small.errorString()));
        auto options = small.clientOptions(20000);
        options.autoRefresh = false;
        CloudClient cloud(options, nullptr);
        QVERIFY(waitFor(cloud.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword())));
        Office a(&cloud);
        a.db->run([](SqlConnection &c) {
             SqlTransaction tx(c);
             for (int i = 0; i < 150; ++i)
                 c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, updated_at) VALUES (?, ?, ?, '2025-01-01T00:00:00.000')"),
                        {QStringLiteral("p%1").arg(i * 2, 3, 10, QLatin1Char('0')), kSchoolKey, QStringLiteral("Father %1").arg(i)});
             tx.commit();
         }).waitForFinished();
        a.run();
        QCOMPARE(a.failures(), 0);

        // While B pulls the families, another client writes 34 more, one request each.
        Office b(&cloud);
        QList<QFuture<void>> writes;
        QObject::connect(b.sync.get(), &SyncController::changed, b.sync.get(), [&] {
            if (!writes.isEmpty() || b.sync->currentTable() != QStringLiteral("parents"))
                return;
            for (int i = 0; i < 34; ++i) {
                writes << cloud.upsert(QStringLiteral("parents"),
                                       {{{QStringLiteral("id"), QStringLiteral("p%1").arg(i * 2 + 1, 3, 10, QLatin1Char('0'))},
                                         {QStringLiteral("school_id"), kSchoolKey},
                                         {QStringLiteral("father_name"), QStringLiteral("Late %1").arg(i)},
                                         {QStringLiteral("updated_at"), QStringLiteral("2024-01-01T00:00:00.000+05:45")}}});
            }
        });
        b.run();
        QCOMPARE(writes.size(), 34);
        for (const auto &w : writes)
            QVERIFY(waitFor(w));
        b.run();
        QCOMPARE(b.failures(), 0);
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 184);
        a.run();
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 184);
    }

    // The same staff day marked, and the same student-subject marks entered,
    // on two machines (two ids) become one row on both and in the cloud; a
    // later edit on either reaches the other.
    void sameRecordOnTwoMachinesConverges()
    {
        Office a(m_cloud.client());
        Office b(m_cloud.client());
        a.edit(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('et1', ?, 'Terminal', ?)"), {kSchoolKey});
        a.edit(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) VALUES ('ex1', ?, 'et1', '2081', 'First Term', ?)"), {kSchoolKey});
        a.run();
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM exams")).toInt(), 1);

        const QString marks = QStringLiteral("INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, batch, marks_obtained, updated_at) "
                                             "VALUES (?, ?, 'st1', 'sub1', 'ex1', '5', '2081', ?, ?)");
        const QString day = QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, updated_at) "
                                           "VALUES (?, ?, 'Teaching', 'Morning', '2025-01-05T00:00:00.000', ?, ?)");
        a.edit(marks, {QStringLiteral("m-a"), kSchoolKey, 40});
        a.edit(day, {QStringLiteral("d-a"), kSchoolKey, QStringLiteral(R"({"s1":"P"})")});
        b.edit(marks, {QStringLiteral("m-b"), kSchoolKey, 45});
        b.edit(day, {QStringLiteral("d-b"), kSchoolKey, QStringLiteral(R"({"s1":"A"})")});
        a.run();
        b.run(); // B meets A's rows: its own values win and go up under A's ids
        a.run();
        for (Office *o : {&a, &b}) {
            QCOMPARE(o->failures(), 0);
            QCOMPARE(o->scalar(QStringLiteral("SELECT group_concat(id || ':' || marks_obtained) FROM marks_entry")).toString(), QStringLiteral("m-a:45.0"));
            QCOMPARE(o->scalar(QStringLiteral("SELECT group_concat(id || ':' || attendance_data) FROM staff_attendance")).toString(),
                     QStringLiteral(R"(d-a:{"s1":"A"})"));
        }
        for (const QString &table : {QStringLiteral("marks_entry"), QStringLiteral("staff_attendance")}) {
            const auto rows = waitResult(m_cloud.client()->select(table, CloudQuery().eq(QStringLiteral("school_id"), kSchoolKey)));
            QVERIFY(rows);
            QCOMPARE(rows->size(), 1);
        }

        b.edit(QStringLiteral("UPDATE marks_entry SET marks_obtained = 47, is_synced = 0, updated_at = ?"));
        b.run();
        a.run();
        QCOMPARE(a.scalar(QStringLiteral("SELECT marks_obtained FROM marks_entry")).toDouble(), 47.0);
        a.edit(QStringLiteral("UPDATE staff_attendance SET remarks = 'Holiday after noon', is_synced = 0, updated_at = ?"));
        a.run();
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT remarks FROM staff_attendance")).toString(), QStringLiteral("Holiday after noon"));
        QCOMPARE(b.content(), a.content());
    }

    // A cloud that takes the connection and never answers ends the run at
    // the first table that times out, with one message, rather than waiting
    // out every table; once it answers again, one run sends everything.
    void hangingCloudEndsTheRunQuickly()
    {
        auto options = m_cloud.standin().clientOptions(1000);
        options.autoRefresh = false;
        CloudClient cloud(options, nullptr);
        QVERIFY(waitFor(cloud.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword())));
        Office a(&cloud);
        for (int i = 0; i < 80; ++i)
            a.edit(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("hang%1").arg(i), kSchoolKey, QStringLiteral("Category %1").arg(i)});

        QVERIFY(m_cloud.standin().injectFaults(QStringLiteral("hang"), 1000));
        a.run();
        QVERIFY(m_cloud.standin().injectFaults(QStringLiteral("none"), 0));
        QCOMPARE(a.sync->errorMessage().value_or(QString()), QStringLiteral("Sync Error: The cloud service did not answer in time."));
        QCOMPARE(a.sync->tableResults().tables().size(), 1); // the other tables wait for the next run

        a.run();
        QVERIFY(!a.sync->errorMessage());
        QCOMPARE(a.failures(), 0);
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE is_synced = 0")).toInt(), 0);
        const auto rows = waitResult(cloud.select(QStringLiteral("expense_categories"), CloudQuery().eq(QStringLiteral("school_id"), kSchoolKey)));
        QVERIFY(rows);
        QVERIFY(rows->size() >= 80);
    }
};

KOLVANE_TEST_MAIN(TestSyncCloud)
#include "tst_sync_cloud.moc"
