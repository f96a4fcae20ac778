#include <QFrame>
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
