#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include "common/TestMain.h"
#include "component/DataListComponent.h"
#include "component/FilterFold.h"

using namespace Qt::StringLiterals;

class TestFilterFold : public QObject {
    Q_OBJECT
private slots:
    void foldShowsAndHidesItsPanel();
    void captionCountsTheFiltersSet();
};

void TestFilterFold::foldShowsAndHidesItsPanel()
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *fold = new FilterFold(u"Filters"_s);
    column->addWidget(fold);
    column->addWidget(fold->panel());
    fold->addFilter(u"gradeFilter"_s, u"Grade"_s);
    page.show();

    QVERIFY(!fold->panel()->isVisible());
    fold->click();
    QVERIFY(fold->isOpen());
    QVERIFY(fold->panel()->isVisible());
    QCOMPARE(fold->arrowType(), Qt::DownArrow);
    fold->setOpen(false);
    QVERIFY(!fold->panel()->isVisible());
    QCOMPARE(fold->arrowType(), Qt::RightArrow);
}

// A folded filter that still filters must say so on the button, also when
// the page refills the box with its signals blocked and puts the choice back.
void TestFilterFold::captionCountsTheFiltersSet()
{
    FilterFold fold(u"Filters"_s);
    QComboBox *grade = fold.addFilter(u"gradeFilter"_s, u"Grade"_s);
    QComboBox *status = fold.addFilter(u"statusFilter"_s);
    DataListComponent::fillFilter(grade, u"All"_s, {u"9"_s, u"10"_s}, std::nullopt);
    DataListComponent::fillFilter(status, u"All"_s, {u"left"_s}, std::nullopt);
    QTest::qWait(0);
    QCOMPARE(fold.text(), u"Filters"_s);

    grade->setCurrentIndex(2);
    QCOMPARE(fold.text(), u"Filters (1)"_s);
    status->setCurrentIndex(1);
    QCOMPARE(fold.text(), u"Filters (2)"_s);

    // Refilled with the grade kept, then with it gone.
    DataListComponent::fillFilter(grade, u"All"_s, {u"10"_s, u"11"_s}, u"10"_s);
    QTest::qWait(0);
    QCOMPARE(grade->currentText(), u"10"_s);
    QCOMPARE(fold.text(), u"Filters (2)"_s);
    DataListComponent::fillFilter(grade, u"All"_s, {u"11"_s}, u"10"_s);
    QTRY_COMPARE(fold.text(), u"Filters (1)"_s);

    // No box chosen at all (a placeholder showing) counts as not set.
    status->setCurrentIndex(-1);
    QCOMPARE(fold.activeCount(), 0);
    QCOMPARE(fold.text(), u"Filters"_s);
}

KOLVANE_TEST_MAIN(TestFilterFold)
#include "tst_filter_fold.moc"
