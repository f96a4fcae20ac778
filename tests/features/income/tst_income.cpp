#include <QTest>

#include "IncomeFixture.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "features/finance/data/OtherIncomeRepository.h"

using namespace Qt::StringLiterals;

namespace {
std::optional<QDateTime> day(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A time of day that plays no part: the range compares calendar days.
    return QDate::fromString(text, Qt::ISODate).startOfDay().addSecs(9 * 3600);
}

// Rows shared by the search cases: i1..i5 live, x1 deleted, x2 another school.
void seed(IncomeFixture &f)
{
    f.addIncome(u"i1"_s, u"Canteen"_s, 100, u"2025-04-14T17:30:00.000"_s, u"Hari"_s, u"B-1"_s);
    f.addIncome(u"i2"_s, u"Donation"_s, 250.5, u"2025-04-15T00:00:00.000"_s, u"Scanlan Trust"_s, u"D-2"_s);
    f.addIncome(u"i3"_s, u"Rent"_s, 40, u"2025-04-10T08:00:00.000"_s, QVariant(), u"SCAN-77"_s, u"Bank"_s);
    f.addIncome(u"i4"_s, u"Bus Fee"_s, 7, u"2025-03-01T08:00:00.000"_s, u"Sita"_s, QVariant(), u"Cash"_s,
                u"the canteen lent it"_s);
    f.addIncome(u"i5"_s, u"Library"_s, 12, u"2025-04-20T12:00:00.000"_s, u"100% paid"_s, u"L5"_s);
    f.addIncome(u"x1"_s, u"Canteen"_s, 999, u"2025-04-14T09:00:00.000"_s, u"Gone"_s, u"G"_s, u"Cash"_s, QString(), 1);
    f.addIncome(u"x2"_s, u"Canteen"_s, 888, u"2025-04-14T09:00:00.000"_s, u"Other"_s, u"O"_s, u"Cash"_s, QString(), 0,
                u"another_school"_s);
}
} // namespace

class IncomeTest : public QObject {
    Q_OBJECT
private slots:
    void searchAndSummaryAgree_data();
    void searchAndSummaryAgree();
    void emptyAndForeignRows();
    void insertStoresAsGiven();
    void voucherNumbers_data();
    void voucherNumbers();
};

void IncomeTest::searchAndSummaryAgree_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<double>("total");
    QTest::newRow("everything, newest first") << QString() << QString() << QString()
                                             << QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s} << 409.5;
    QTest::newRow("can: category, payer, reference, not remarks")
        << u"can"_s << QString() << QString() << QStringList{u"i2"_s, u"i1"_s, u"i3"_s} << 390.5;
    QTest::newRow("one day keeps 17:30, drops next midnight")
        << QString() << u"2025-04-14"_s << u"2025-04-14"_s << QStringList{u"i1"_s} << 100.0;
    QTest::newRow("range and text together") << u"can"_s << u"2025-04-11"_s << u"2025-04-30"_s
                                             << QStringList{u"i2"_s, u"i1"_s} << 350.5;
    QTest::newRow("only from: no date condition") << QString() << u"2025-04-14"_s << QString()
                                                  << QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s} << 409.5;
    QTest::newRow("percent keeps its LIKE meaning") << u"100%"_s << QString() << QString()
                                                    << QStringList{u"i5"_s} << 12.0;
    QTest::newRow("quote is plain text") << u"' OR 1=1 --"_s << QString() << QString() << QStringList{} << 0.0;
    QTest::newRow("nothing matches") << u"zzz"_s << QString() << QString() << QStringList{} << 0.0;
}

void IncomeTest::searchAndSummaryAgree()
{
    QFETCH(QString, search);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, ids);
    QFETCH(double, total);
    IncomeFixture f;
    seed(f);
    const auto rows =
        f.db.run([&](SqlConnection &c) { return OtherIncomeRepository(c).searchOtherIncome(day(from), search, day(to)); });
    QCOMPARE(idsOf(rows), ids);
    const QVariantMap summary =
        f.db.run([&](SqlConnection &c) { return OtherIncomeRepository(c).getIncomeSummary(day(from), search, day(to)); });
    QCOMPARE(summary.value(u"count"_s).toInt(), int(rows.size()));
    QCOMPARE(summary.value(u"total"_s).typeId(), QMetaType::Double);
    QCOMPARE(summary.value(u"total"_s).toDouble(), total);
}

void IncomeTest::emptyAndForeignRows()
{
    IncomeFixture f;
    QVERIFY(f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome(); }).isEmpty());
    QVERIFY(f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getDistinctCategories(); }).isEmpty());
    const QVariantMap none =
        f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getIncomeSummary({}, {}, {}); });
    QCOMPARE(none.value(u"count"_s).toInt(), 0);
    QCOMPARE(none.value(u"total"_s).toDouble(), 0.0);

    seed(f);
    QCOMPARE(idsOf(f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome(); })),
             (QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s}));
    QStringList categories = f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getDistinctCategories(); });
    categories.sort();
    QCOMPARE(categories, (QStringList{u"Bus Fee"_s, u"Canteen"_s, u"Donation"_s, u"Library"_s, u"Rent"_s}));
}

void IncomeTest::insertStoresAsGiven()
{
    IncomeFixture f;
    const QDateTime date(QDate(2024, 4, 27), QTime(0, 0));
    f.db.run([&](SqlConnection &c) {
        OtherIncomeRepository(c).addOtherIncome(u"Canteen"_s, date, u"Bank"_s, QString(), u""_s, 1500.25, QString());
    });
    const QVariantMap row = f.db.query(u"SELECT * FROM other_income"_s).value(0);
    QCOMPARE(row.value(u"id"_s).toString().size(), 36);
    QCOMPARE(row.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
    QCOMPARE(row.value(u"income_date"_s).toString(), u"2024-04-27T00:00:00.000"_s);
    QCOMPARE(row.value(u"amount"_s).toDouble(), 1500.25);
    QCOMPARE(row.value(u"payment_method"_s).toString(), u"Bank"_s);
    for (const char *empty : {"received_from", "reference_no", "remarks"}) {
        QVERIFY2(!row.value(QLatin1StringView(empty)).isNull(), empty);
        QCOMPARE(row.value(QLatin1StringView(empty)).toString(), QString());
    }
    QVERIFY(row.value(u"asset_id"_s).isNull());
    QCOMPARE(row.value(u"is_synced"_s).toInt(), 0);
    QCOMPARE(row.value(u"is_deleted"_s).toInt(), 0);

    // The database's own refusal reaches the caller.
    QVERIFY_THROWS_EXCEPTION(AppError, f.db.run([&](SqlConnection &c) {
        OtherIncomeRepository(c).addOtherIncome(QString(), date, u"Cash"_s, {}, {}, 1, {});
    }));
}

void IncomeTest::voucherNumbers_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("number");
    QTest::newRow("uuid") << u"0b6f5c3e-1d2a-4c8b-9f7e-5a1b2c3d4e5f"_s << u"INC-2C3D4E5F"_s;
    QTest::newRow("short id taken whole") << u"ab12cd"_s << u"INC-AB12CD"_s;
}

void IncomeTest::voucherNumbers()
{
    QFETCH(QString, id);
    QFETCH(QString, number);
    QCOMPARE(OtherIncomeRepository::voucherNumber(id), number);
}

KOLVANE_TEST_MAIN(IncomeTest)
#include "tst_income.moc"
