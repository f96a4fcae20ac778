#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QTableWidget>
#include <QToolTip>
#include <QDateEdit>
#include <QDirIterator>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>
#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/TestMain.h"
#include "core/theme/AppTheme.h"
#include "core/theme/CutTextTips.h"
#include "core/theme/DialogFit.h"
#include "core/theme/IconFont.h"

// The theme must reach the widgets: a style sheet with one syntax slip is
// dropped by Qt as a whole, so these check real pixels, not the text.
class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppTheme::apply(*qApp); }

    // Scrolling a form over a field must not change it; a focused field still
    // takes the wheel as the user expects.
    void wheelChangesOnlyTheFocusedField_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("combo box") << QStringLiteral("combo");
        QTest::newRow("spin box") << QStringLiteral("spin");
        QTest::newRow("date field") << QStringLiteral("date");
    }

    void wheelChangesOnlyTheFocusedField()
    {
        QFETCH(QString, kind);
        QScrollArea scroll;
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        auto *other = new QLineEdit;
        layout->addWidget(other);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
        combo->setCurrentIndex(1);
        auto *spin = new QSpinBox;
        spin->setValue(8);
        auto *date = new QDateEdit(QDate(2024, 5, 8));
        QWidget *field = kind == QLatin1String("combo") ? static_cast<QWidget *>(combo)
            : kind == QLatin1String("spin")            ? static_cast<QWidget *>(spin)
                                                       : static_cast<QWidget *>(date);
        layout->addWidget(field);
        if (field != combo)
            delete combo;
        if (field != spin)
            delete spin;
        if (field != date)
            delete date;
        form->setMinimumHeight(2000);
        scroll.setWidget(form);
        scroll.resize(300, 200);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        auto value = [field] {
            if (auto *c = qobject_cast<QComboBox *>(field))
                return QVariant(c->currentIndex());
            if (auto *d = qobject_cast<QDateEdit *>(field))
                return QVariant(d->date());
            return QVariant(qobject_cast<QSpinBox *>(field)->value());
        };
        auto turnWheel = [field] {
            const QPoint centre = field->rect().center();
            QWheelEvent wheel(centre, field->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(field, &wheel);
        };
        const QVariant before = value();

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        turnWheel();
        QCOMPARE(value(), before);
        QVERIFY(other->hasFocus());

        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        turnWheel();
        QVERIFY(value() != before);
    }

    // One measure of "does it fit" for every table: the cell's own size hint,
    // with the style's padding. A date one pixel short of it shows its whole
    // text on hover (the text and a focus margin alone would say it fits); a
    // cell as wide as its hint shows nothing; a model's own tooltip stays.
    // The controls in a table's rows, filled in after the page is shown and
    // filled again, come straight after the table (or where a table that
    // takes no focus stands) and before the control after it, both ways.
    void rowControlsFollowTheirTable_data()
    {
        QTest::addColumn<bool>("tableTakesFocus");
        QTest::newRow("table in the Tab order") << true;
        QTest::newRow("table out of it") << false;
    }

    void rowControlsFollowTheirTable()
    {
        QFETCH(bool, tableTakesFocus);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit;
        auto *table = new QTableWidget(0, 3);
        if (!tableTakesFocus)
            table->setFocusPolicy(Qt::NoFocus);
        auto *after = new QPushButton(QStringLiteral("After"));
        layout->addWidget(before);
        layout->addWidget(table);
        layout->addWidget(after);
        window.resize(400, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Each row: two buttons in a cell, a text cell, a tick box; filled in
        // reverse so the order made is not the order on screen.
        const auto fill = [table](int rows) {
            QList<QWidget *> expected;
            table->setRowCount(0);
            table->setRowCount(rows);
            QMap<int, QList<QWidget *>> byRow;
            for (int r = rows - 1; r >= 0; --r) {
                auto *cell = new QWidget;
                auto *line = new QHBoxLayout(cell);
                auto *view = new QToolButton;
                auto *edit = new QToolButton;
                line->addWidget(view);
                line->addWidget(edit);
                table->setItem(r, 1, new QTableWidgetItem(QStringLiteral("text")));
                auto *box = new QCheckBox;
                table->setCellWidget(r, 2, box);
                table->setCellWidget(r, 0, cell);
                byRow[r] = {view, edit, box};
            }
            for (const QList<QWidget *> &row : std::as_const(byRow))
                expected << row;
            return expected;
        };
        for (const int rows : {3, 2}) {
            const QList<QWidget *> cells = fill(rows);
            QList<QWidget *> expected{before};
            if (tableTakesFocus)
                expected << table;
            expected << cells << after;
            QCoreApplication::processEvents();
            before->setFocus(Qt::TabFocusReason);
            QList<QWidget *> forward{QApplication::focusWidget()};
            for (qsizetype i = 1; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                forward << QApplication::focusWidget();
            }
            QCOMPARE(forward, expected);
            QList<QWidget *> backward{QApplication::focusWidget()};
            for (qsizetype i = 1; i < expected.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                backward.prepend(QApplication::focusWidget());
            }
            QCOMPARE(backward, expected);
        }
    }

    void cutCellShowsItsWholeTextOnHover_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ownTip");
        QTest::addColumn<int>("spare"); // column width less the cell's size hint
        QTest::addColumn<QString>("shown");
        QTest::newRow("a pixel short") << QStringLiteral("2083-08-15") << QString() << -1 << QStringLiteral("2083-08-15");
        QTest::newRow("just fits") << QStringLiteral("2083-08-15") << QString() << 0 << QString();
        QTest::newRow("roomy") << QStringLiteral("Sita Maya Shah") << QString() << 30 << QString();
        QTest::newRow("own tooltip kept") << QStringLiteral("TRX-8F2A19C4D7") << QStringLiteral("Transaction")
                                          << -20 << QStringLiteral("Transaction");
    }
    void cutCellShowsItsWholeTextOnHover()
    {
        QFETCH(QString, text);
        QFETCH(QString, ownTip);
        QFETCH(int, spare);
        QFETCH(QString, shown);
        QTableWidget table(1, 2);
        table.setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px 6px; }"));
        table.setHorizontalHeaderLabels({QStringLiteral("DATE"), QStringLiteral("CURRENT CLASS")});
        auto *item = new QTableWidgetItem(text);
        if (!ownTip.isEmpty())
            item->setToolTip(ownTip);
        table.setItem(0, 0, item);
        table.resize(600, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QModelIndex index = table.model()->index(0, 0);
        table.setColumnWidth(0, table.sizeHintForIndex(index).width() + 1 + spare); // + the grid line
        const QRect cell = table.visualRect(index);
        QCOMPARE(CutTextTips::wholeTextIfCut(&table, index).isNull(), spare >= 0);

        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, cell.center(), table.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(table.viewport(), &help);
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), shown);
        QToolTip::hideText();
    }

    // A header section narrower than its own hint ("CURRENT CLAS") shows
    // its whole caption on hover.
    void cutHeaderShowsItsWholeTextOnHover()
    {
        QTableWidget table(1, 2);
        table.setHorizontalHeaderLabels({QStringLiteral("DATE"), QStringLiteral("CURRENT CLASS")});
        table.resize(600, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QHeaderView *header = table.horizontalHeader();
        header->resizeSection(1, header->sectionSizeHint(1) - 2);
        const QPoint at(header->sectionViewportPosition(1) + 10, header->height() / 2);
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(header->viewport(), &help);
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), QStringLiteral("CURRENT CLASS"));
        QToolTip::hideText();
        header->resizeSection(1, header->sectionSizeHint(1));
        QVERIFY(CutTextTips::wholeTextIfCut(header, 1).isNull());
    }

    // A dialog larger than the screen's free area (the fee book's 800 × 560
    // on a laptop's 911 × 485 at 150 %) opens within it; one whose contents
    // cannot shrink so far scrolls its body, its buttons still in view.
    void dialogFitsTheFreeArea_data()
    {
        QTest::addColumn<int>("bodyLeast"); // the body's minimum height
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("shrinks") << 200 << false;
        QTest::newRow("scrolls its body") << 700 << true;
    }
    void dialogFitsTheFreeArea()
    {
        QFETCH(int, bodyLeast);
        QFETCH(bool, scrolls);
        const QRect area(0, 0, 911, 485);
        QDialog dialog;
        auto *column = new QVBoxLayout(&dialog);
        auto *body = new QLabel(QStringLiteral("Ledger"));
        body->setMinimumHeight(bodyLeast);
        column->addWidget(body, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *generate = new QPushButton(QStringLiteral("GENERATE PDF"));
        buttons->addWidget(generate);
        column->addLayout(buttons);
        dialog.resize(800, 560);
        dialog.move(300, 200);
        DialogFit::fit(&dialog, area);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(area.contains(dialog.frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                      .arg(dialog.width())
                                                                      .arg(dialog.height())
                                                                      .arg(dialog.x())
                                                                      .arg(dialog.y())));
        QCOMPARE(dialog.findChild<QScrollArea *>(QStringLiteral("dialogBodyScroll")) != nullptr, scrolls);
        QVERIFY(body->isVisibleTo(&dialog));
        const QRect button(generate->mapTo(&dialog, QPoint(0, 0)), generate->size());
        QVERIFY(dialog.rect().contains(button));
    }

    // The filter fits every dialog as it is shown, on the screen it opens on.
    void shownDialogFitsItsScreen()
    {
        QDialog dialog;
        auto *column = new QVBoxLayout(&dialog);
        column->addWidget(new QLabel(QStringLiteral("Body")));
        dialog.resize(4000, 3000);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect area = dialog.screen()->availableGeometry();
        QVERIFY(area.contains(dialog.frameGeometry()));
    }

    void paletteCarriesTheSchemeColours()
    {
        const AppTheme::Theme theme = AppTheme::lightTheme();
        QCOMPARE(theme.palette.color(QPalette::Window), QColor(0xF8, 0xFA, 0xF9));
        QCOMPARE(theme.palette.color(QPalette::Highlight), QColor(0x2D, 0x6A, 0x4F));
        QCOMPARE(AppTheme::headlineMedium().font().pixelSize(), 28);
        QCOMPARE(AppTheme::headlineMedium().font().letterSpacing(), -0.5);
        QCOMPARE(AppTheme::titleLarge().weight, QFont::DemiBold);
    }

    void styleSheetPaintsButtonsCardsAndInputs()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *raised = new QPushButton(QStringLiteral("Save"));
        auto *card = new QFrame;
        card->setProperty("themeRole", QStringLiteral("card"));
        card->setFixedSize(200, 80);
        auto *input = new QLineEdit;
        layout->addWidget(raised);
        layout->addWidget(card);
        layout->addWidget(input);
        page.resize(300, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QVERIFY(raised->width() >= AppTheme::kButtonMinWidth);
        QVERIFY(raised->height() >= AppTheme::kButtonMinHeight);
        const QImage shot = page.grab().toImage();
        const QRect b = raised->geometry();
        QCOMPARE(shot.pixelColor(b.left() + 6, b.center().y()), AppTheme::primary());
        // Rounded corners show the page through.
        QCOMPARE(shot.pixelColor(b.topLeft()), AppTheme::background());

        const QImage cardImage = card->grab().toImage();
        QCOMPARE(cardImage.pixelColor(100, 40), QColor(Qt::white));

        const QImage inputImage = input->grab().toImage();
        QCOMPARE(inputImage.pixelColor(inputImage.width() / 2, inputImage.height() / 2), QColor(Qt::white));
    }

    // Every icon the code names, in any file and in any spelling (a named
    // Icon, a bare 0xf… handed to a helper, an HTML entity), is in the font
    // the program carries: a codepoint of another font version would be a
    // blank box on every machine.
    void everyNamedIconIsInTheCarriedFont()
    {
        QCOMPARE(IconFont::carriedFont(16).familyName(), QStringLiteral("FontAwesome"));
        QVERIFY(QFile::exists(QStringLiteral(":/icons/OFL.txt")));
        static const QRegularExpression named(QStringLiteral(R"((?:0x|&#x|\\u)([fF][0-2][0-9a-fA-F]{2})\b)"));
        const QString root = qEnvironmentVariable("KOLVANE_SOURCE_DIR");
        QVERIFY(!root.isEmpty());
        int seen = 0;
        QStringList missing;
        for (const char *folder : {"src", "tools"}) {
            QDirIterator files(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
                for (qsizetype n = 0; n < lines.size(); ++n) {
                    for (const QRegularExpressionMatch &m : named.globalMatch(lines.at(n))) {
                        ++seen;
                        if (!IconFont::draws(m.captured(1).toUInt(nullptr, 16)))
                            missing << QStringLiteral("%1:%2 U+%3").arg(file.fileName()).arg(n + 1).arg(m.captured(1));
                    }
                }
            }
        }
        QVERIFY2(seen > 200, qPrintable(QString::number(seen)));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
        // A codepoint past the 4.7 font's last glyph is known to be missing.
        QVERIFY(!IconFont::draws(0xf2e1));
        // The font's space has a glyph with nothing in it.
        QVERIFY(!IconFont::draws(0x20));
    }

    // Icons reach the screen from the carried font: painted, as a pixmap and
    // inside rich text (where the page names no font family at all).
    void iconsDrawFromTheCarriedFont()
    {
        const auto inked = [](const QImage &image, const QColor &color) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).alpha() > 128 && image.pixelColor(x, y).red() == color.red() ? 1 : 0;
            return count;
        };
        const QColor red(0xE6, 0x39, 0x46);
        QVERIFY(inked(IconFont::pixmap(IconFont::Icon::IdCard, 32, red).toImage(), red) > 50);

        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setStyleSheet(QStringLiteral("background: transparent;"));
        label.setText(IconFont::html(IconFont::Icon::IdCard, 32, red));
        label.adjustSize();
        QVERIFY(label.sizeHint().height() >= 32);
        QVERIFY(inked(label.grab().toImage(), red) > 50);
    }
};

KOLVANE_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
