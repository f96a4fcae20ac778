// A paste into a page's text field: the field holds at most what its store
// keeps, says so when the paste was longer, and what it shows is what Save
// stores. Driven through the other-income dialog, whose remarks box froze
// the window on a megabyte.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/screens/OtherIncomeDialog.h"

using namespace Qt::StringLiterals;

namespace {

// Tries the three editor kinds in turn, because QPlainTextEdit does not derive from QTextEdit and
// needs a cast of its own. The last cast is not checked, so the widget must be one of the three.
QString textOf(QWidget *edit)
{
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(edit))
        return plain->toPlainText();
    return qobject_cast<QTextEdit *>(edit)->toPlainText();
}

// The editor's own context menu, its paste chosen.
void pasteFromMenu(QWidget *edit)
{
    // A scroll area gets its mouse and context menu events through its viewport, so for the text
    // boxes the event goes there, while a QLineEdit takes it directly.
    QWidget *target = edit;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(edit))
        target = area->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    // The editors open their menu with a popup that does not block, so sendEvent returns with the
    // menu still open and it can be found as the active popup. A failed QVERIFY leaves only this
    // helper; the caller carries on.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *paste = nullptr;
    // Found by object name, which stays the same whatever label or shortcut the menu shows. Qt
    // enables the action only when the clipboard has something to paste, so the caller fills the
    // clipboard first.
    for (QAction *action : menu->actions())
        if (action->objectName() == u"edit-paste")
            paste = action;
    QVERIFY(paste);
    QVERIFY(paste->isEnabled());
    paste->trigger();
    // Triggering an action from code does not close its menu, and an open popup would go on taking
    // input.
    menu->close();
}

} // namespace

class TextPastesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text already in the field, the paste and how it is made, then the length
    // expected afterwards and the message expected in the bar. An empty message means that the bar
    // must not be showing.
    void pasteHoldsTheLimit_data()
    {
        QTest::addColumn<QString>("field"); // object name in the dialog
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("message");
        const QString tenMegabytes(10 * 1024 * 1024, u'x');
        const QString oneLineCut = TextLimits::cutMessage(u"Received From"_s, 200);
        const QString remarksCut = TextLimits::cutMessage(u"Remarks"_s, 2000);
        QTest::newRow("one-line: 10 MB") << u"receivedFromField"_s << QString() << false << tenMegabytes << false << 200
                                         << oneLineCut;
        QTest::newRow("one-line: 40,000 (Qt would cut at 32,767)")
            << u"receivedFromField"_s << QString() << false << QString(40'000, u'x') << false << 200 << oneLineCut;
        // "Sita " is 5 characters and the paste 50, so 55 are held, well under 200, and nothing is
        // said.
        QTest::newRow("one-line: fits")
            << u"receivedFromField"_s << u"Sita "_s << false << QString(50, u'x') << false << 55 << QString();
        // The selected 150 characters go as the paste arrives, so all 200 fit exactly. If they
        // were counted against the limit, only 50 would be left and the paste would be cut.
        QTest::newRow("one-line: replaces its selection")
            << u"receivedFromField"_s << QString(150, u'a') << true << QString(200, u'x') << false << 200 << QString();
        // The breaks at both ends go, while the tab and the middle break count one character each:
        // 3 + 1 + 7 + 1 + 3 = 15. Only the length is compared, not which characters stand in their
        // place.
        QTest::newRow("one-line: a copied cell's line breaks")
            << u"receivedFromField"_s << QString() << false << u"\r\nRam\tBahadur\r\nRai\r\n"_s << false << 15
            << QString();
        QTest::newRow("one-line: from the menu")
            << u"receivedFromField"_s << QString() << false << tenMegabytes << true << 200 << oneLineCut;
        QTest::newRow("multi-line: 10 MB") << u"remarksField"_s << QString() << false << tenMegabytes << false << 2000
                                           << remarksCut;
        QTest::newRow("multi-line: 1 MB after some text")
            << u"remarksField"_s << QString(100, u'b') << false << QString(1024 * 1024, u'x') << false << 2000
            << remarksCut;
        // Exactly 2000 characters is still within the limit, so no message is expected.
        QTest::newRow("multi-line: fits")
            << u"remarksField"_s << QString() << false << QString(2000, u'x') << false << 2000 << QString();
        QTest::newRow("multi-line: from the menu")
            << u"remarksField"_s << QString() << false << tenMegabytes << true << 2000 << remarksCut;
    }

    void pasteHoldsTheLimit()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, pasted);
        QFETCH(bool, fromMenu);
        QFETCH(int, held);
        QFETCH(QString, message);
        // Locals are destroyed in reverse order, so the dialog goes before its controller, and the
        // controller before the database it was built on.
        TestDatabase db;
        OtherIncomeController controller(db.helper());
        OtherIncomeDialog dialog(controller);
        dialog.show();
        auto *edit = dialog.findChild<QWidget *>(field);
        QVERIFY(edit);
        if (auto *line = qobject_cast<QLineEdit *>(edit)) {
            line->setText(before);
            if (selectAll)
                line->selectAll();
        } else {
            // A field that is not a QLineEdit is taken to be a QPlainTextEdit, and selectAll has
            // no effect on it. setPlainText leaves the cursor at the start, so it is moved to make
            // the paste land after the existing text.
            auto *box = qobject_cast<QPlainTextEdit *>(edit);
            box->setPlainText(before);
            box->moveCursor(QTextCursor::End);
        }
        auto *bar = dialog.findChild<MessageBar *>();
        QVERIFY(bar);
        // Clears any message already up, so that one showing later comes from the paste.
        bar->dismiss();
        QApplication::clipboard()->setText(pasted);
        if (fromMenu)
            pasteFromMenu(edit);
        else
            QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(textOf(edit).size(), held);
        QCOMPARE(bar->isShowing() ? bar->text() : QString(), message);
    }

    // Once full, a text box takes no more keys or input-method text, and Save
    // stores what it shows.
    void fullRemarksAreStoredAsShown()
    {
        TestDatabase db;
        OtherIncomeController controller(db.helper());
        OtherIncomeDialog dialog(controller);
        dialog.show();
        auto *remarks = dialog.findChild<QPlainTextEdit *>(u"remarksField"_s);
        // The text is 5 x 1000 = 5000 characters. Its first 2000 are 400 whole repeats ending in a
        // space, so a trim on Save would make the final comparison fail.
        QApplication::clipboard()->setText(u"note "_s.repeated(1000));
        QTest::keySequence(remarks, QKeySequence::Paste);
        QTest::keyClicks(remarks, u"more"_s);
        QTest::keyClick(remarks, Qt::Key_Return);
        // Input-method text arrives as its own event and not as key presses, so a limit placed on
        // keys alone would let it in.
        QInputMethodEvent typed;
        typed.setCommitString(u"नमस्ते"_s);
        QApplication::sendEvent(remarks, &typed);
        QCOMPARE(remarks->toPlainText().size(), 2000);
        QCOMPARE(dialog.findChild<MessageBar *>()->text(), u"Remarks: at most 2000 characters"_s);
        dialog.findChild<QLineEdit *>(u"categoryField"_s)->setText(u"Canteen"_s);
        dialog.findChild<QLineEdit *>(u"amountField"_s)->setText(u"100"_s);
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"saveTransactionButton"_s), Qt::LeftButton);
        // Retries for a while, since the record may be written after the click has returned.
        QTRY_COMPARE(db.scalar(u"SELECT COUNT(*) FROM other_income"_s).toInt(), 1);
        QCOMPARE(db.scalar(u"SELECT remarks FROM other_income"_s).toString(), remarks->toPlainText());
    }

    // The vehicle sale's remarks box takes formatted text from other programs.
    void formattedPasteArrivesPlainAndCut()
    {
        QWidget page;
        auto *box = new QTextEdit(&page);
        auto *bar = new MessageBar(&page);
        TextLimits::limitLines(box, u"Remarks"_s, 20);
        // The clipboard takes ownership of the mime data. Both forms are offered because a
        // QTextEdit left to itself prefers the HTML.
        auto *mime = new QMimeData;
        mime->setHtml(u"<b>sold</b> to <i>Hari</i>"_s);
        mime->setText(u"sold to Hari"_s);
        QApplication::clipboard()->setMimeData(mime);
        QTest::keySequence(box, QKeySequence::Paste);
        // toHtml writes bold as font-weight:700, so its absence shows that the bold was dropped.
        QCOMPARE(box->toHtml().contains(u"font-weight:700"_s), false);
        QCOMPARE(box->toPlainText(), u"sold to Hari"_s);
        // The box already holds the 12 characters of "sold to Hari", so only 8 of these 30 fit
        // before it reaches 20.
        QApplication::clipboard()->setText(QString(30, u'y'));
        QTest::keySequence(box, QKeySequence::Paste);
        QCOMPARE(box->toPlainText().size(), 20);
        QCOMPARE(bar->text(), TextLimits::cutMessage(u"Remarks"_s, 20));
    }
};

KOLVANE_TEST_MAIN(TextPastesTest)
#include "tst_text_pastes.moc"
