// Every table of the sync's own list, walked through two offices and the
// stand-in: made on one, edited on the other, deleted; the same record and
// the same defaults made on both before their first sync. A table added to
// the list is walked without a change here.
#include <functional>

#include <QJsonDocument>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/database/RowRules.h"
#include "core/sync/SyncTables.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/data/FeeRepository.h"

using RecordConventions::kSchoolKey;

namespace {

const QString kEdited = QStringLiteral("edited on the other office");

// One table column as the schema describes it; references stays empty when the column has no
// foreign key, and the code below tests for that.
struct Column {
    QString name;
    QString type;
    bool primaryKey = false;
    QString references; // the table a foreign key names
};

// Reads the columns from the live schema, so a column added to a table is walked too. They come in
// declared order, which keeps the choice made by editable the same on both offices.
QList<Column> columnsOf(SqlConnection &c, const QString &table)
{
    QHash<QString, QString> foreign;
    for (const QVariantMap &fk : c.query(QStringLiteral("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?)"), {table}))
        foreign.insert(fk.value(QStringLiteral("from")).toString(), fk.value(QStringLiteral("table")).toString());
    QList<Column> out;
    for (const QVariantMap &col : c.query(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table})) {
        const QString name = col.value(QStringLiteral("name")).toString();
        // SQLite gives pk as the column's place in the primary key, counted from 1, and 0 outside
        // it; the test for above 0 therefore marks each column of a composite key. The type is
        // upper-cased so that it can be compared with TEXT, INTEGER and REAL.
        out << Column{name, col.value(QStringLiteral("type")).toString().toUpper(), col.value(QStringLiteral("pk")).toInt() > 0,
                      foreign.value(name)};
    }
    return out;
}

// The columns that carry a row's identity and sync state. editable passes them over, because the
// edits write updated_at and is_synced themselves and find the row by its key.
bool isBookkeeping(const QString &column)
{
    static const QStringList names = {QStringLiteral("id"), QStringLiteral("school_id"), QStringLiteral("updated_at"),
                                      QStringLiteral("is_synced"), QStringLiteral("is_deleted")};
    return names.contains(column);
}

// A value of the column's type; the same tag gives the same value.
QVariant valueFor(const QString &table, const Column &c, const QString &tag)
{
    // A reference gets the id that make gives the parent's row of the same tag: with tag walk, a
    // reference to users becomes users-walk. Rows of one tag therefore belong together without any
    // lookup.
    if (!c.references.isEmpty())
        return c.references == QStringLiteral("schools") ? kSchoolKey : c.references + QLatin1Char('-') + tag;
    // This has to come before the test for INTEGER: a flag stored as 3 would not match the cloud's
    // true, which comparable writes as 1.
    if (SyncTables::booleanColumns().contains(c.name))
        return 1;
    // Numbers take no account of the tag. The edits in the tests write 7 or 8, so an edited number
    // differs from the one made here.
    if (c.type == QStringLiteral("INTEGER"))
        return 3;
    if (table == QStringLiteral("grading_systems") && c.name == QStringLiteral("max_percentage"))
        return 90.5; // a band's maximum is above its minimum
    if (c.type == QStringLiteral("REAL"))
        return 12.5;
    // Text columns with a ruled form need a value in that form; a column of another kind, or
    // without a rule, falls through to the plain text at the end.
    for (const RowRules::Column &ruled : RowRules::columns(table)) {
        if (ruled.column == c.name && ruled.kind == RowRules::Kind::Stamp)
            return QStringLiteral("2024-07-01T10:00:00.000+05:45"); // a stamp is in the program's form, or the cloud refuses it
        if (ruled.column == c.name && ruled.kind == RowRules::Kind::Day)
            return QStringLiteral("2015-04-14");
    }
    // The permissions are a JSON object kept as text, which comparable parses again before it
    // compares the two sides.
    if (table == QStringLiteral("users") && c.name == QStringLiteral("permissions"))
        return QStringLiteral(R"({"fin_fees":true})");
    if (table == QStringLiteral("users") && c.name == QStringLiteral("role"))
        return QStringLiteral("teacher");
    // For a column called title and the tag walk this gives "title walk", so two tags give
    // different text and a wrong column shows in a failure message.
    return c.name + QLatin1Char(' ') + tag;
}

// The column an edit changes: text when the table has any, else a number.
std::optional<Column> editable(const QString &table, const QList<Column> &columns)
{
    // Two offices' copies of a record meet by the natural key, so an edit of one of its columns
    // would turn the row into another record.
    const QStringList natural = SyncTables::naturalKey(table);
    std::optional<Column> number;
    for (const Column &c : columns) {
        // Besides keys and flags, this leaves out columns with values of a fixed form (role,
        // permissions) and those that content removes, such as email or report_color, where an
        // edit would not be seen in the comparison of two offices.
        if (c.primaryKey || isBookkeeping(c.name) || !c.references.isEmpty() || natural.contains(c.name)
            || SyncTables::booleanColumns().contains(c.name) || c.name == QStringLiteral("role")
            || c.name == QStringLiteral("permissions") || c.name == QStringLiteral("email")
            || c.name == QStringLiteral("password_hash") || c.name == QStringLiteral("last_login")
            || c.name == QStringLiteral("media_root_path") || c.name == QStringLiteral("report_color"))
            continue;
        // The first text column ends the search at once, while a number is only remembered. With
        // amount before note, the result is note; with no text column it is amount.
        if (c.type == QStringLiteral("TEXT"))
            return c;
        if (!number)
            number = c;
    }
    // Empty when no column is left. The loop over natural keys treats that as a failure, the
    // others leave the table out of the edits.
    return number;
}

// A cloud or local value in one comparable text.
QString comparable(const QVariant &v)
{
    // A column missing from a row gives an invalid variant and so counts as equal to a NULL, but
    // an empty string stays different from both.
    if (v.isNull() || !v.isValid())
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    // The local database holds flags as 0 and 1, so a boolean is written the same way: true and 1
    // both become "1".
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Going through double removes the difference between number types: an integer 7 and a 7.0
    // both become "7".
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QString::number(v.toDouble());
    // Parsed JSON from one side has to match JSON text from the other, so both end as the same
    // compact form.
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
    default: {
        const QString text = v.toString();
        // JSON text is parsed and written again so that spacing and key order don't count: {"a":
        // 1} and {"a":1} compare as equal. Text that starts with a brace but isn't a JSON object
        // is compared as it stands.
        if (text.startsWith(QLatin1Char('{'))) {
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            if (doc.isObject())
                return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
        }
        return text;
    }
    }
}

// An office of the test, with helpers that build and read rows from the schema instead of from a
// list of columns per table.
struct Office : SyncOffice {
    using SyncOffice::SyncOffice;

    // Adds up the failures of the single tables only. An error of the sync as a whole is not in
    // this number, which is why runClean looks at errorMessage as well.
    int failures() const
    {
        int n = 0;
        for (const QString &t : sync->tableResults().tables())
            n += sync->tableResults().value(t).failureCount;
        return n;
    }
    // Gathers the errors of the tables and the sync's own message, for the text of a failed check.
    QString failureText() const
    {
        QStringList all;
        for (const QString &t : sync->tableResults().tables())
            all << sync->tableResults().value(t).errors;
        return all.join(QLatin1Char('\n')) + sync->errorMessage().value_or(QString());
    }
    // Column names are quoted because a schema may use SQL keywords as names. keys() and values()
    // of a QVariantMap both follow key order, so the placeholders line up with the names.
    void insert(const QString &table, const QVariantMap &row)
    {
        QStringList names;
        for (const QString &k : row.keys())
            names << QLatin1Char('"') + k + QLatin1Char('"');
        // The three texts go in with a single arg call, so a percent sign inside one of them is
        // not taken for a placeholder. Two columns give VALUES (?,?).
        exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                 .arg(table, names.join(u','), QStringList(row.size(), QStringLiteral("?")).join(u',')),
             row.values());
    }
    // A row of every column, as a page of this program would leave it: unsynced, stamped now.
    QVariantMap make(const QString &table, const QString &tag, const QVariantMap &overrides = {})
    {
        QVariantMap row;
        // The schema is read through the office's own database, and result() waits for the answer,
        // so the row can be built straight away.
        for (const Column &c : db->run([table](SqlConnection &conn) { return columnsOf(conn, table); }).result()) {
            if (c.name == QStringLiteral("id") && c.type == QStringLiteral("INTEGER"))
                continue; // numbered here
            // Text ids follow the pattern table-tag, such as users-walk. valueFor, ensure and the
            // UPDATE statements of the tests build the same text to find the row, so the pattern
            // must change in all of them together.
            if (c.name == QStringLiteral("id"))
                row[c.name] = table + QLatin1Char('-') + tag;
            else if (c.name == QStringLiteral("school_id"))
                row[c.name] = kSchoolKey;
            else if (c.name == QStringLiteral("updated_at"))
                row[c.name] = RecordConventions::nowTimestamp();
            else if (c.name == QStringLiteral("is_synced") || c.name == QStringLiteral("is_deleted"))
                row[c.name] = 0;
            else if (c.name == QStringLiteral("last_login") || c.name == QStringLiteral("password_hash"))
                continue;
            else
                row[c.name] = valueFor(table, c, tag);
        }
        // Overrides go in last and replace what was made above, even the id; that is how one
        // record gets two different ids on two offices.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            row[it.key()] = it.value();
        insert(table, row);
        // The row as it was handed to the insert; an id numbered by the database is not in it.
        return row;
    }
    // The row of the tag in the table, made first (with what it stands on) when missing.
    void ensure(const QString &table, const QString &tag)
    {
        // The check lets several tables ask for the same parent: the first call makes it, later
        // ones return here instead of inserting the id twice.
        if (scalar(QStringLiteral("SELECT 1 FROM \"%1\" WHERE id = ?").arg(table), {table + QLatin1Char('-') + tag}).isValid())
            return;
        // Parents come first and under the same tag, because valueFor points the new row at
        // exactly those ids. The call repeats down the chain, so a parent's own parents are made
        // before it. The school is left out, as its row already exists.
        for (const Column &c : db->run([table](SqlConnection &conn) { return columnsOf(conn, table); }).result()) {
            if (!c.references.isEmpty() && c.references != QStringLiteral("schools"))
                ensure(c.references, tag);
        }
        make(table, tag);
    }
    // A snapshot for comparing offices. Rows marked as deleted are included and updated_at is
    // kept, so a row that was only stamped anew makes two snapshots differ.
    QMap<QString, QList<QVariantMap>> content(const QStringList &leaveOut = {})
    {
        QMap<QString, QList<QVariantMap>> all;
        for (const QString &table : SyncTables::order()) {
            // A table that is not pulled holds only what this office wrote itself, so two offices
            // need not agree on it.
            if (!SyncTables::isPulled(table) || leaveOut.contains(table))
                continue;
            // Ordering by the key makes the result independent of the order in which rows arrived,
            // which differs between the offices.
            QList<QVariantMap> rows = query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2")
                                                .arg(table, SyncTables::keyColumns(table).join(u',')));
            // is_synced is each office's own record of what it still has to send, and the other
            // columns belong to the machine or the login; these may differ between offices that
            // otherwise agree.
            for (QVariantMap &r : rows) {
                for (const char *c : {"is_synced", "email", "password_hash", "last_login", "media_root_path", "report_color"})
                    r.remove(QString::fromLatin1(c));
            }
            all.insert(table, rows);
        }
        return all;
    }
};

} // namespace

// The slots share one cloud and run in the order they are declared, so each finds the rows that
// earlier ones left there. Checks therefore use their own tags and ids or compare whole snapshots,
// and seedAfterThePullStillYields needs a fee category already in the cloud.
class TestSyncTables : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

    QList<QVariantMap> cloudRows(const QString &table)
    {
        // The cloud may know the table under another name, while the key columns are taken from
        // the local one.
        const QString cloud = SyncTables::cloudTable(table);
        // The school's own row is found by its id, other tables by school_id. The order by key
        // must match the one in content, because compareWithCloud pairs rows by position.
        auto future = m_cloud.client()->select(
            cloud, CloudQuery()
                       .eq(table == QStringLiteral("schools") ? QStringLiteral("id") : QStringLiteral("school_id"), kSchoolKey)
                       .orderBy(SyncTables::keyColumns(table)));
        // A failed wait gives an empty list, which shows up in compareWithCloud as a wrong row
        // count whenever the office has rows.
        if (!waitFor(future))
            return {};
        return future.result();
    }

    // The cloud holds exactly the office's rows, column for column (bar the
    // stamps, which each side writes in its own form, and this machine's own columns).
    void compareWithCloud(Office &office)
    {
        for (const QString &table : SyncTables::order()) {
            if (!SyncTables::isPulled(table))
                continue;
            const QList<QVariantMap> local = office.content().value(table);
            const QList<QVariantMap> cloud = cloudRows(table);
            // The counts must agree before the loop reads cloud[i]. On failure the macro leaves
            // this function, so no index runs past the end; the calling slot goes on but is
            // already marked as failed.
            QCOMPARE_EQ(cloud.size(), local.size());
            for (qsizetype i = 0; i < local.size(); ++i) {
                // The walk goes over the office's columns, so a column that only the cloud has is
                // not looked at.
                for (auto it = local[i].begin(); it != local[i].end(); ++it) {
                    QString column = it.key();
                    if (column == QStringLiteral("updated_at"))
                        continue;
                    // The cloud keeps the local username under full_name, so the name is changed
                    // before the lookup; without this the value would be compared with a missing
                    // column.
                    if (table == QStringLiteral("users") && column == QStringLiteral("username"))
                        column = QStringLiteral("full_name");
                    // The cloud's school row was already selected by its id being the school key,
                    // so this column is not compared.
                    if (table == QStringLiteral("schools") && column == QStringLiteral("school_id"))
                        continue;
                    // Both values go through comparable because the two sides may hold the same
                    // value in different types. The message names table, column and row key, since
                    // one loop covers all the tables.
                    QVERIFY2(comparable(cloud[i].value(column)) == comparable(it.value()),
                             qPrintable(QStringLiteral("%1.%2 of %3: cloud %4, office %5")
                                            .arg(table, column, comparable(local[i].value(SyncTables::keyColumn(table))),
                                                 comparable(cloud[i].value(column)), comparable(it.value()))));
                }
            }
        }
    }

    // Seeds through the program's own code, so the ids and values are the ones a real first
    // opening gives. Both steps are waited for, and the controller has to live until its future is
    // done.
    static void seedDefaults(Office &o)
    {
        o.db->run([](SqlConnection &c) { FeeRepository(c, kSchoolKey).ensureDefaultCategoriesExist(); }).waitForFinished();
        ExpenseCategoryController expenses(*o.db);
        QVERIFY(waitFor(expenses.seedCategoriesOnce()));
    }

    // Seeds two fresh offices that don't sync. If both give the category the same id, the id comes
    // from fixed input; an id drawn at random would differ.
    bool expenseIdsAreNameBased()
    {
        Office x(m_cloud.client());
        Office y(m_cloud.client());
        seedDefaults(x);
        seedDefaults(y);
        const QString query = QStringLiteral("SELECT id FROM expense_categories WHERE name = 'Salaries'");
        return x.scalar(query).toString() == y.scalar(query).toString();
    }

    // One sync of the office that must end without a table failure and without an overall error. A
    // failed check returns from here only, so the rest of the calling slot still runs.
    static void runClean(Office &o)
    {
        o.run();
        QVERIFY2(o.failures() == 0 && !o.sync->errorMessage(), qPrintable(o.failureText()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    // Removes the clock override once the last slot is done.
    void cleanupTestCase() { Clock::setOverride({}); }

    void everyTableConverges()
    {
        Office a(m_cloud.client());
        Office b(m_cloud.client());

        // Before either office syncs: the defaults on both, and for every
        // natural key the same record on both under two ids, with what it stands on.
        seedDefaults(a);
        seedDefaults(b);
        QHash<QString, QString> naturalEdit; // table → column whose value differs between the two
        for (const QString &table : SyncTables::order()) {
            // Only records with a natural key can be recognised as the same under two ids, and
            // only pushed tables can bring the two copies together.
            const QStringList natural = SyncTables::naturalKey(table);
            if (natural.isEmpty() || !SyncTables::isPushed(table))
                continue;
            const QList<Column> columns = a.db->run([table](SqlConnection &c) { return columnsOf(c, table); }).result();
            for (Office *o : {&a, &b}) {
                for (const Column &c : columns) {
                    // The parents get the same ids on both offices, so the two copies point at the
                    // same rows and differ only in their own id and the edited column.
                    if (!c.references.isEmpty() && c.references != QStringLiteral("schools"))
                        o->ensure(c.references, QStringLiteral("shared"));
                }
            }
            const std::optional<Column> edit = editable(table, columns);
            QVERIFY2(edit, qPrintable(table));
            naturalEdit.insert(table, edit->name);
            // The natural key has the same value on both, while the ids end in -on-a and -on-b. A
            // text column chosen by editable holds "note a" on one office and "note b" on the
            // other, if its name is note.
            a.make(table, QStringLiteral("shared"), {{QStringLiteral("id"), table + QStringLiteral("-on-a")}, {edit->name, valueFor(table, *edit, QStringLiteral("a"))}});
            b.make(table, QStringLiteral("shared"), {{QStringLiteral("id"), table + QStringLiteral("-on-b")}, {edit->name, valueFor(table, *edit, QStringLiteral("b"))}});
        }

        // Made on A: a row of every table (the school row and the signed-in
        // principal exist already; feature overrides only ever come from the cloud).
        QHash<QString, Column> edits;
        for (const QString &table : SyncTables::order()) {
            if (table == QStringLiteral("schools") || table == QStringLiteral("feature_overrides"))
                continue;
            const QList<Column> columns = a.db->run([table](SqlConnection &c) { return columnsOf(c, table); }).result();
            QVariantMap extra;
            // valueFor would give "email walk", which is not in the form of an address.
            if (table == QStringLiteral("users"))
                extra = {{QStringLiteral("email"), QStringLiteral("walk@badr-school.test")}};
            // This table is looked up by doc_type instead of a table-walk id, so the tag itself is
            // used and the later steps can find the row.
            if (table == QStringLiteral("document_settings"))
                extra = {{QStringLiteral("doc_type"), QStringLiteral("walk")}};
            a.make(table, QStringLiteral("walk"), extra);
            // The activity log only goes up: nobody edits it, on any office.
            if (const auto edit = editable(table, columns); edit && SyncTables::isPulled(table))
                edits.insert(table, *edit);
        }
        // The cloud's id 900 differs from the local 7 and 8, so the rows can only meet by school
        // and feature key.
        const QVariantMap override{{QStringLiteral("school_id"), kSchoolKey}, {QStringLiteral("feature_key"), QStringLiteral("walk")},
                                   {QStringLiteral("feature_value"), QStringLiteral("on")}, {QStringLiteral("id"), 900},
                                   {QStringLiteral("updated_at"), QStringLiteral("2025-01-01T00:00:00.000+05:45")},
                                   {QStringLiteral("is_deleted"), 0}};
        // The same override both offices took from the cloud before, under an id the cloud no longer has.
        for (Office *o : {&a, &b})
            o->exec(QStringLiteral("INSERT INTO feature_overrides (id, school_id, feature_key, feature_value, updated_at, is_synced) "
                                   "VALUES (?, ?, 'walk', 'old', '2024-01-01T00:00:00.000', 1)"), {o == &a ? 7 : 8, kSchoolKey});
        QVERIFY(waitFor(m_cloud.client()->upsert(QStringLiteral("feature_overrides"), {override})));

        // A sends its rows, B fetches them and sends its own, and A needs the second run to get
        // what B sent.
        runClean(a);
        runClean(b);
        runClean(a);
        QCOMPARE(b.content(), a.content());

        // The same record made on both is one row everywhere.
        for (auto it = naturalEdit.begin(); it != naturalEdit.end(); ++it) {
            // In LIKE the underscore stands for exactly one character, so the pattern matches
            // -on-a as well as -on-b. A count of 1 means that one copy is gone altogether, since
            // rows marked as deleted would be counted too.
            for (Office *o : {&a, &b}) {
                QVERIFY2(o->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id LIKE '%-on-_'").arg(it.key())).toInt() == 1,
                         qPrintable(it.key()));
            }
        }
        // A leftover of the old override would appear as a second entry such as 7:old, so this
        // checks both the id and that there is one row.
        QCOMPARE(a.scalar(QStringLiteral("SELECT group_concat(id || ':' || feature_value) FROM feature_overrides")).toString(),
                 QStringLiteral("900:on"));
        // Each default fee category once, under its name-based id.
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM fee_categories WHERE id LIKE '%-%' AND name IN "
                                         "('Admission', 'Exam Fees', 'Fine/Penalty', 'Transport')")).toInt(), 4);

        // Edited on B: every table's row as A made it.
        g_syncNowUs += 1000000;
        // The row is edited under the id A gave it, and exec must report one changed row; that
        // alone shows that A's row had reached B.
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            const QString table = it.key();
            // Rows are made with 3, 12.5 or 90.5 in their number columns, so 7 is a visible
            // change.
            const QVariant value = it->type == QStringLiteral("TEXT") ? QVariant(kEdited) : QVariant(7);
            QCOMPARE(b.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?, updated_at = ?, is_synced = 0 WHERE %3 = ?")
                                .arg(table, it->name, SyncTables::keyColumn(table)),
                            {value, RecordConventions::nowTimestamp(),
                             table == QStringLiteral("document_settings") ? QStringLiteral("walk") : table + QStringLiteral("-walk")}),
                     1);
        }
        // The school is not among the edits collected above, so it gets its own. An office has one
        // school row, hence no WHERE.
        b.exec(QStringLiteral("UPDATE schools SET name = ?, updated_at = ?, is_synced = 0"), {kEdited, RecordConventions::nowTimestamp()});
        QVariantMap editedOverride = override;
        editedOverride[QStringLiteral("feature_value")] = kEdited;
        // Overrides come only from the cloud, so their edit is written there and not on B.
        QVERIFY(waitFor(m_cloud.client()->upsert(QStringLiteral("feature_overrides"), {editedOverride})));
        // B goes first because it holds the edits; A has nothing new to send, so one run each is
        // enough.
        runClean(b);
        runClean(a);
        QCOMPARE(a.scalar(QStringLiteral("SELECT name FROM schools")).toString(), kEdited);
        QCOMPARE(a.content(), b.content());

        // Deleted on A, as every page deletes.
        g_syncNowUs += 1000000;
        for (const QString &table : SyncTables::order()) {
            // The schema decides which tables are deleted from: the UPDATE needs both id and
            // is_deleted. Tables without them are handled by name after the loop.
            const QStringList columns = a.db->run([table](SqlConnection &c) { return c.tableColumns(table); }).result();
            if (!columns.contains(QStringLiteral("is_deleted")) || !columns.contains(QStringLiteral("id"))
                || !SyncTables::isPushed(table) || table == QStringLiteral("schools"))
                continue;
            // Deleting only marks the row and sets is_synced to 0, so the deletion travels like
            // any other edit.
            QCOMPARE(a.exec(QStringLiteral("UPDATE \"%1\" SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE id = ?").arg(table),
                            {RecordConventions::nowTimestamp(), table + QStringLiteral("-walk")}),
                     1);
        }
        // A user is switched off through is_active instead of being marked as deleted.
        a.exec(QStringLiteral("UPDATE users SET is_active = 0, is_synced = 0, updated_at = ? WHERE id = 'users-walk'"),
               {RecordConventions::nowTimestamp()});
        a.exec(QStringLiteral("UPDATE document_settings SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE doc_type = 'walk'"),
               {RecordConventions::nowTimestamp()});
        runClean(a);
        runClean(b);
        // A second round changes nothing and fails nowhere.
        runClean(a);
        runClean(b);
        QCOMPARE(b.content(), a.content());
        compareWithCloud(a);
        // The activity log is not pulled, so compareWithCloud passes over it; this checks that its
        // rows went up at all.
        QVERIFY(!cloudRows(QStringLiteral("audit_logs")).isEmpty());
    }

    // Office B's clock reads off A's. Each office edits, a minute after they
    // were made, the rows of every table the other made, and both edit rows A
    // made; they sync in either order. Every edit stays, whatever the clocks:
    // where both edited one row, the version that reached the cloud last.
    void editsHoldWhateverTheClocks_data()
    {
        QTest::addColumn<int>("clockB"); // minutes B's clock reads off A's
        QTest::addColumn<bool>("aFirst");
        // Each offset runs with both sync orders, so the result can be seen to follow the order
        // and not the stamps. With B 10 minutes behind, its edit one minute after A made the row
        // is stamped 9 minutes before the row itself; with B 12 hours ahead, A's edit of B's row
        // is stamped 11 hours 59 minutes before it.
        QTest::newRow("B 10 min behind, A syncs first") << -10 << true;
        QTest::newRow("B 10 min behind, B syncs first") << -10 << false;
        QTest::newRow("B 12 h ahead, A syncs first") << 12 * 60 << true;
        QTest::newRow("B 12 h ahead, B syncs first") << 12 * 60 << false;
    }
    void editsHoldWhateverTheClocks()
    {
        QFETCH(int, clockB);
        QFETCH(bool, aFirst);
        // Each data row gets its own tag from its name, because all of them write to the same
        // cloud and equal ids would collide.
        const QString tag = QStringLiteral("clock%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag())), 0, 16);
        Office a(m_cloud.client());
        Office b(m_cloud.client());
        // The shifted clock lasts as long as the OfficeClock object, that is for one piece of
        // work. Whatever B stamps has to run through here, and A's work must stay outside.
        const auto onB = [clockB](const std::function<void()> &work) {
            OfficeClock clock(clockB);
            work();
        };
        const auto syncA = [&] { runClean(a); };
        const auto syncB = [&] { onB([&] { runClean(b); }); };

        // Made on each: a row of every table; on A also the rows both will edit.
        QHash<QString, Column> edits;
        // Kept so that the edits can be placed one minute after this moment, however far the clock
        // moves during the syncs.
        const qint64 made = g_syncNowUs;
        for (const QString &table : SyncTables::order()) {
            if (table == QStringLiteral("schools") || table == QStringLiteral("feature_overrides"))
                continue;
            const QList<Column> columns = a.db->run([table](SqlConnection &c) { return columnsOf(c, table); }).result();
            if (const auto edit = editable(table, columns); edit && SyncTables::isPulled(table))
                edits.insert(table, *edit);
            // The row "a" is made on A and edited on B, "b" is made on B and edited on A, and
            // "both" is made on A and edited on the two of them.
            for (const QString &who : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("both")}) {
                const QString rowTag = tag + QLatin1Char('-') + who;
                QVariantMap extra;
                if (table == QStringLiteral("users"))
                    extra = {{QStringLiteral("email"), rowTag + QStringLiteral("@badr-school.test")}};
                if (table == QStringLiteral("document_settings"))
                    extra = {{QStringLiteral("doc_type"), rowTag}};
                if (who == QStringLiteral("b"))
                    onB([&] { b.make(table, rowTag, extra); });
                else
                    a.make(table, rowTag, extra);
            }
        }
        // After A, B, A each office holds the other's rows: B gets A's in its run, and A gets B's
        // in its second.
        syncA();
        syncB();
        syncA();
        // Gives the key of a row as it was made above: with tag clock1f and "a", users has
        // users-clock1f-a, while document_settings has clock1f-a in doc_type.
        const auto key = [&](const QString &table, const QString &who) {
            return table == QStringLiteral("document_settings") ? tag + QLatin1Char('-') + who
                                                                : table + QLatin1Char('-') + tag + QLatin1Char('-') + who;
        };
        // Makes sure that A's rows are on B before the edits start, so that a failure later
        // concerns the edits and not the first exchange.
        for (auto it = edits.cbegin(); it != edits.cend(); ++it)
            QVERIFY2(!b.scalar(QStringLiteral("SELECT 1 FROM \"%1\" WHERE %2 = ?").arg(it.key(), SyncTables::keyColumn(it.key())),
                               {key(it.key(), QStringLiteral("a"))}).isNull(), qPrintable(it.key()));

        // A wallet's balance is what its movements make: every office's
        // settling puts an edit of it back, so it holds the settled figure.
        const auto settled = [](const QString &table, const QString &column) {
            return table == QStringLiteral("student_credits") && column == QStringLiteral("balance");
        };
        // Read after the first exchange and before the edits, as the settled figure need not be
        // the number the row was made with. The row's key is the map key, which gives one figure
        // for each of the three rows.
        QHash<QString, QVariant> settledBefore;
        for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
            if (!settled(it.key(), it->name))
                continue;
            for (const QString &who : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("both")})
                settledBefore.insert(key(it.key(), who),
                                     a.scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3 = ?")
                                                  .arg(it->name, it.key(), SyncTables::keyColumn(it.key())),
                                              {key(it.key(), who)}));
        }

        // The syncs took no time on the offices' clocks: the edits come a
        // minute after the rows were made.
        const qint64 resume = g_syncNowUs;
        // The clock counts microseconds, so 60 times 1,000,000 is one minute.
        g_syncNowUs = made + qint64(60) * 1000000;
        // A and B write different values, "edited on A" or "edited on B" for text and 7 or 8 for
        // numbers, so the result shows whose edit stayed.
        const auto value = [](const Column &c, const QString &by) {
            return c.type == QStringLiteral("TEXT") ? QVariant(QStringLiteral("edited on ") + by) : QVariant(by == QStringLiteral("A") ? 7 : 8);
        };
        // Stamps with the clock in force at the call, so edits on B must be made inside onB. The
        // count of 1 shows that the office had the row to edit.
        const auto editOn = [&](Office &o, const QString &by, const QString &who) {
            for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
                const QString table = it.key();
                QCOMPARE(o.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?, updated_at = ?, is_synced = 0 WHERE %3 = ?")
                                    .arg(table, it->name, SyncTables::keyColumn(table)),
                                {value(*it, by), RecordConventions::nowTimestamp(), key(table, who)}),
                         1);
            }
        };
        editOn(a, QStringLiteral("A"), QStringLiteral("b"));
        editOn(a, QStringLiteral("A"), QStringLiteral("both"));
        onB([&] {
            editOn(b, QStringLiteral("B"), QStringLiteral("a"));
            editOn(b, QStringLiteral("B"), QStringLiteral("both"));
        });
        // The syncs go on from where the clock stood before the edits were dated back.
        g_syncNowUs = resume;
        // The first office sends its edits, the second takes them and sends its own, and the first
        // needs another run to receive those.
        if (aFirst) {
            syncA();
            syncB();
            syncA();
        } else {
            syncB();
            syncA();
            syncB();
        }

        // The office that syncs second is the last to send its version of the shared row, so that
        // version must stand on both, whatever its stamp says.
        const QString last = aFirst ? QStringLiteral("B") : QStringLiteral("A");
        for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
            const QString table = it.key();
            const QString read = QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3 = ?").arg(it->name, table, SyncTables::keyColumn(table));
            for (Office *o : {&a, &b}) {
                const QString where = table + (o == &a ? QStringLiteral(" on A") : QStringLiteral(" on B"));
                // The edit of a settled figure must leave no trace: all three rows have to show
                // the number read before it.
                if (settled(table, it->name)) {
                    for (const QString &who : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("both")})
                        QVERIFY2(comparable(o->scalar(read, {key(table, who)})) == comparable(settledBefore.value(key(table, who))),
                                 qPrintable(where + QStringLiteral(": the settled figure of ") + who));
                    continue;
                }
                QVERIFY2(comparable(o->scalar(read, {key(table, QStringLiteral("a"))})) == comparable(value(*it, QStringLiteral("B"))),
                         qPrintable(where + QStringLiteral(": B's edit of A's row")));
                QVERIFY2(comparable(o->scalar(read, {key(table, QStringLiteral("b"))})) == comparable(value(*it, QStringLiteral("A"))),
                         qPrintable(where + QStringLiteral(": A's edit of B's row")));
                QVERIFY2(comparable(o->scalar(read, {key(table, QStringLiteral("both"))})) == comparable(value(*it, last)),
                         qPrintable(where + QStringLiteral(": the edit that went up last")));
            }
        }
        // The loop looked only at the edited columns; this compares whole rows, so a side effect
        // on another column is found too.
        QCOMPARE(b.content(), a.content());
        compareWithCloud(a);
    }

    // A new office opened after the school changed its defaults takes the
    // school's, whatever it seeded; nobody else's rows move.
    void newOfficeKeepsTheSchoolsDefaults()
    {
        Office a(m_cloud.client());
        seedDefaults(a);
        runClean(a);
        g_syncNowUs += 1000000;
        // The id follows from the school key and the name, so the same row can be found on A and
        // later on the new office without a search.
        const QString admission = FeeRepository::defaultCategoryId(kSchoolKey, QStringLiteral("Admission"));
        const QString transport = FeeRepository::defaultCategoryId(kSchoolKey, QStringLiteral("Transport"));
        // Three kinds of change are made to the defaults: a new amount, a deletion and, for an
        // expense category, a new description.
        a.exec(QStringLiteral("UPDATE fee_categories SET amount = 7000, is_synced = 0, updated_at = ? WHERE id = ?"),
               {RecordConventions::nowTimestamp(), admission});
        a.exec(QStringLiteral("UPDATE fee_categories SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE id = ?"),
               {RecordConventions::nowTimestamp(), transport});
        a.exec(QStringLiteral("UPDATE expense_categories SET description = 'Water only', is_synced = 0, updated_at = ? "
                              "WHERE name = 'Utilities'"), {RecordConventions::nowTimestamp()});
        runClean(a);
        // Until the default expense categories have name-based ids, a new
        // office adds its own six; everything else must stay as the school left it.
        const QStringList leaveOut = expenseIdsAreNameBased() ? QStringList() : QStringList{QStringLiteral("expense_categories")};
        const auto before = a.content(leaveOut);

        Office c(m_cloud.client());
        seedDefaults(c); // its first opening, before it ever syncs
        // The new office syncs first, so anything its seeds changed in the cloud would reach A in
        // the next run.
        runClean(c);
        runClean(a);
        // The snapshot contains stamps and deletion marks, so even a seed that rewrote a row with
        // equal values would be noticed if the stamp moved.
        QCOMPARE(a.content(leaveOut), before);
        QCOMPARE(c.scalar(QStringLiteral("SELECT amount FROM fee_categories WHERE id = ?"), {admission}).toDouble(), 7000.0);
        QCOMPARE(c.scalar(QStringLiteral("SELECT is_deleted FROM fee_categories WHERE id = ?"), {transport}).toInt(), 1);
        QCOMPARE(c.content().value(QStringLiteral("fee_categories")), before.value(QStringLiteral("fee_categories")));
        compareWithCloud(a);
    }

    // Seeded on a machine whose pull of the table already went past the
    // school's rows: the push meets them and takes them, never overwrites.
    void seedAfterThePullStillYields()
    {
        Office a(m_cloud.client());
        // This run brings the pull past the school's rows, so the row deleted below has to be met
        // by the push.
        runClean(a);
        const QString admission = FeeRepository::defaultCategoryId(kSchoolKey, QStringLiteral("Admission"));
        auto found = m_cloud.client()->selectOne(QStringLiteral("fee_categories"), CloudQuery().eq(QStringLiteral("id"), admission));
        QVERIFY(waitFor(found));
        // The expected amount is read from the cloud instead of being fixed, since it depends on
        // the slots before: 7000 after newOfficeKeepsTheSchoolsDefaults.
        const QVariant stored = found.result().value_or(QVariantMap()).value(QStringLiteral("amount"));
        // Without a stored category there would be nothing for the seed to yield to, so the test
        // stops here.
        QVERIFY(stored.isValid());
        // As the first opening's seed writes it, after the pull has gone past the school's row.
        a.exec(QStringLiteral("DELETE FROM fee_categories WHERE id = ?"), {admission});
        // The seed's amount of 0 must give way to the cloud's figure. is_synced is 2 here, not the
        // 0 that the ordinary edits in these tests write.
        a.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, updated_at, "
                              "is_synced, is_deleted) VALUES (?, ?, 'Admission', 'One-Time', 0, 'All', ?, 2, 0)"),
               {admission, kSchoolKey, RecordConventions::nowTimestamp()});
        runClean(a);
        QCOMPARE(comparable(a.scalar(QStringLiteral("SELECT amount FROM fee_categories WHERE id = ?"), {admission})),
                 comparable(stored));
        compareWithCloud(a);
    }

    // The default expense categories meet by their name-based ids once they have them.
    void defaultExpenseCategoriesMeet()
    {
        // The check seeds its own two offices, so it tells how this build behaves without syncing
        // anything.
        if (!expenseIdsAreNameBased())
            QSKIP("default expense categories have no name-based ids in this build");
        Office a(m_cloud.client());
        Office b(m_cloud.client());
        seedDefaults(a);
        seedDefaults(b);
        runClean(a);
        runClean(b);
        // Seeded separately on both offices, the category would appear twice on B if the two ids
        // differed.
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE name = 'Salaries' AND is_deleted = 0")).toInt(), 1);
        QCOMPARE(b.content(), a.content());
    }
};

KOLVANE_TEST_MAIN(TestSyncTables)
#include "tst_sync_tables.moc"
