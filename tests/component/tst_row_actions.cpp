/*
 * Sends keys to a table whose last column draws two actions through IconActionDelegate and checks
 * which action is reported for which cell. Each data row gives a start column, the keys and the
 * expected action index. The delegate's signal arrives queued, so the test lets events run before
 * it judges the result.
 */
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "common/TestMain.h"
#include "component/IconActionDelegate.h"

// A row's drawn buttons from the keyboard: Return on the row opens the
// first, and on the actions cell Left and Right choose which one Return or
// Space opens.
class RowActionsTest : public QObject {
    Q_OBJECT

private slots:
    void keysOpenTheChosenAction_data();
    void keysOpenTheChosenAction();
};

void RowActionsTest::keysOpenTheChosenAction_data()
{
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("action"); // -1: none opened

    // The column of the actions cell, used as a start column for the rows that begin inside it.
    constexpr int kActions = 2;
    QTest::newRow("Return on a plain cell: the first") << 0 << QList<int>{Qt::Key_Return} << 0;
    QTest::newRow("Enter likewise") << 1 << QList<int>{Qt::Key_Enter} << 0;
    QTest::newRow("Space on a plain cell opens nothing") << 0 << QList<int>{Qt::Key_Space} << -1;
    QTest::newRow("Right into the actions, Space: the first") << 1 << QList<int>{Qt::Key_Right, Qt::Key_Space} << 0;
    // From column 1 the first Right enters the actions cell at action 0, the second moves to
    // action 1, and Return opens that.
    QTest::newRow("Right again: the second")
        << 1 << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << 1;
    QTest::newRow("back Left: the first")
        << 1 << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Space} << 0;
    QTest::newRow("Right at the table's edge keeps the last")
        << kActions << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Space} << 1;
    // Right chooses action 1, Left goes back to 0, the next Left leaves the cell, and Right enters
    // it again at action 0.
    QTest::newRow("out Left and back Right: the first again")
        << kActions << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Space} << 0;
}

void RowActionsTest::keysOpenTheChosenAction()
{
    QFETCH(int, startColumn);
    QFETCH(QList<int>, keys);
    QFETCH(int, action);

    QStandardItemModel model(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("cell %1.%2").arg(r).arg(c)));
    QTableView view;
    view.setModel(&model);
    view.setFocusPolicy(Qt::NoFocus); // as some lists are made; the actions still take the keys
    auto *actions = new IconActionDelegate({{IconFont::Icon::Eye, Qt::blue, QStringLiteral("View")},
                                            {IconFont::Icon::Receipt, Qt::red, QStringLiteral("PDF")}},
                                           &view);
    view.setItemDelegateForColumn(2, actions);
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
    view.setFocus();
    // The middle row is used so that an index wrongly reported for row 0 would be noticed.
    view.setCurrentIndex(model.index(1, startColumn));

    QSignalSpy opened(actions, &IconActionDelegate::triggered);
    for (const int key : keys)
        QTest::keyClick(&view, Qt::Key(key));
    // Waiting for a count of 0 would succeed at once, so this case delivers the queued events
    // itself before it compares.
    if (action < 0) {
        QCoreApplication::sendPostedEvents(); // the signal is queued: give it its turn
        QCOMPARE(opened.size(), 0);
        return;
    }
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toInt(), action);
    const auto index = opened.first().at(1).value<QModelIndex>();
    QCOMPARE(index.row(), 1);
    // The index names the actions cell even when the key was pressed on a plain cell.
    QCOMPARE(index.column(), 2);
}

KOLVANE_TEST_MAIN(RowActionsTest)
#include "tst_row_actions.moc"
