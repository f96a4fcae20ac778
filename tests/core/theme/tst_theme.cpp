#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/TestMain.h"
#include "core/theme/AppTheme.h"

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
};

KOLVANE_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
