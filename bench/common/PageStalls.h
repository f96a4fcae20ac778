#pragma once

// The longest UI-thread stall of the page parts a clerk drives that several
// benches share: an export bar writing a file, and the receipt centre's LOAD
// DATA on one of its tabs. Header-only; its benches link the GUI library.

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "common/PageMeasures.h"
#include "component/DataExportComponent.h"
#include "component/FileDialogs.h"
#include "component/RowWindowModel.h"
#include "features/finance/screens/ReceiptCenterScreen.h"
#include "features/finance/screens/tabs/FeeBookTab.h"
#include "features/finance/screens/tabs/FeesReceiptTab.h"
#include "features/finance/screens/tabs/VoucherListWidget.h"
#include "features/finance/screens/tabs/WalletHistoryTab.h"

// Whether a list shown whole has given its view every row: a long one
// reaches it a slice a turn.
inline bool wholeInView(const QAbstractItemModel *model)
{
    const auto *windowed = qobject_cast<const RowWindowModel *>(model);
    return !windowed || windowed->rowCount() == windowed->total();
}

// A list's rows per page set to "All" and scrolled to its last row, until
// that row is drawn (its `column` has text); `allShown(rowCount)` says when
// "All" has come. A step that has not ended within two minutes ends the
// wait, said on stderr.
inline double allRowsStall(QTableView *table, QComboBox *rowsPerPage, const std::function<bool(int)> &allShown,
                           int column = 1, double *ownCpuMs = nullptr)
{
    QElapsedTimer waited;
    waited.start();
    int step = 0;
    return longestUiStall([&] {
        if (waited.elapsed() > 120'000) {
            std::fprintf(stderr, "%s: step %d did not end within two minutes\n", qPrintable(table->objectName()), step);
            return true;
        }
        QAbstractItemModel *model = table->model();
        switch (step) {
        case 0:
            rowsPerPage->setCurrentIndex(rowsPerPage->findText(QStringLiteral("All")));
            ++step;
            return false;
        case 1:
            if (!allShown(model->rowCount()) || !wholeInView(model))
                return false;
            table->scrollToBottom();
            ++step;
            return false;
        default:
            return model->index(model->rowCount() - 1, column).data().isValid();
        }
    }, ownCpuMs);
}

// The bar's button (exportExcelButton, exportPdfButton, ...) pressed and the
// save dialog answered with `path`, until the file is written.
inline double exportStall(DataExportComponent *bar, const char *button, const QString &path)
{
    bool ended = false;
    QObject listening;
    QObject::connect(bar, &DataExportComponent::exportSaved, &listening, [&ended](const QString &) { ended = true; });
    QObject::connect(bar, &DataExportComponent::exportFailed, &listening, [&ended](const QString &error) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        ended = true;
    });
    FileDialogs::setNextFileName(path);
    return longestUiStall([&, started = false]() mutable {
        if (!started) {
            started = true;
            bar->findChild<QToolButton *>(QString::fromLatin1(button))->click();
        }
        return ended;
    });
}

// A wait of at most a minute for the receipt centre, said on stderr when it
// gives up; and the centre shown with its drop-down lists filled.
class CentreWait {
public:
    CentreWait() { m_waited.start(); }
    bool gaveUp(const char *what) const
    {
        if (m_waited.elapsed() < 60'000)
            return false;
        std::fprintf(stderr, "receipt centre: %s did not come within a minute\n", what);
        return true;
    }
    void restart() { m_waited.restart(); }
    void showListed(ReceiptCenterScreen &centre)
    {
        QTimer waker;
        waker.start(100);
        centre.resize(1280, 800);
        bool listed = false;
        // Heard only while this waits: the lists come again on a tab change.
        QObject listening;
        QObject::connect(&centre, &ReceiptCenterScreen::dropdownsShown, &listening, [&listed] { listed = true; });
        centre.show();
        // Lists shown before the connection (the constructor may serve
        // events) fill the class choice all the same.
        const auto *classes = centre.findChild<QComboBox *>(QStringLiteral("classFilter"));
        while (!listed && classes->count() <= 1 && !gaveUp("its lists"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        restart();
    }

private:
    QElapsedTimer m_waited;
};

// A tab view made by the summary's answer may have shown its rows before
// anyone listened: a read done before its continuation is attached goes on
// at once.
inline bool rowsAlreadyShown(QWidget *view)
{
    const auto *table = view ? view->findChild<QTableView *>() : nullptr;
    return table && table->model() && table->model()->rowCount() > 0;
}

// The receipt centre opened on `db`, tab `tab` chosen and LOAD DATA pressed,
// until its cards and the tab's rows are shown. A page that has not answered
// within a minute ends the wait, said on stderr, rather than the bench.
inline double receiptCentreLoadStall(DatabaseHelper &db, int tab)
{
    CentreWait wait;
    ReceiptCenterScreen centre(db);
    wait.showListed(centre);
    const auto gaveUp = [&wait](const char *what) { return wait.gaveUp(what); };
    bool summed = false, shown = false;
    // The summary's answer makes the tab's view, which then reads its rows.
    QObject::connect(&centre, &ReceiptCenterScreen::summaryShown, [&] {
        summed = true;
        QWidget *view = centre.findChild<QStackedWidget *>(QStringLiteral("tabViews"))->currentWidget();
        const auto done = [&shown] { shown = true; };
        if (auto *fees = qobject_cast<FeesReceiptTab *>(view))
            QObject::connect(fees, &FeesReceiptTab::rowsShown, done);
        else if (auto *book = qobject_cast<FeeBookTab *>(view))
            QObject::connect(book, &FeeBookTab::directoryShown, done);
        else if (auto *wallet = qobject_cast<WalletHistoryTab *>(view))
            QObject::connect(wallet, &WalletHistoryTab::groupsShown, done);
        else if (auto *vouchers = qobject_cast<VoucherListWidget *>(view))
            QObject::connect(vouchers, &VoucherListWidget::rowsLoaded, done);
        if (rowsAlreadyShown(view))
            done();
    });
    return longestUiStall([&, started = false]() mutable {
        if (!started) {
            started = true;
            centre.findChild<QTabBar *>(QStringLiteral("receiptTabs"))->setCurrentIndex(tab);
            centre.findChild<QPushButton *>(QStringLiteral("loadDataButton"))->click();
        }
        return (summed && shown) || gaveUp("LOAD DATA's rows");
    });
}

// The receipt centre opened on `db`, tab `tab` (FEES or FEE BOOK) loaded,
// its rows per page set to "All", scrolled to its last row and every row
// ticked with the heading box, until the last row is drawn and the ticks
// are counted. A step that has not answered within a minute ends the wait,
// said on stderr.
inline double receiptAllStall(DatabaseHelper &db, int tab, double *ownCpuMs = nullptr)
{
    CentreWait wait;
    ReceiptCenterScreen centre(db);
    wait.showListed(centre);
    int shown = 0, ticked = 0, step = 0;
    QWidget *view = nullptr;
    RowWindowModel *model = nullptr;
    QObject::connect(&centre, &ReceiptCenterScreen::summaryShown, [&] {
        if (view)
            return;
        view = centre.findChild<QStackedWidget *>(QStringLiteral("tabViews"))->currentWidget();
        if (auto *fees = qobject_cast<FeesReceiptTab *>(view)) {
            model = fees->model();
            QObject::connect(fees, &FeesReceiptTab::rowsShown, [&shown] { ++shown; });
            QObject::connect(fees, &FeesReceiptTab::selectionShown, [&ticked] { ++ticked; });
        } else if (auto *book = qobject_cast<FeeBookTab *>(view)) {
            model = book->model();
            QObject::connect(book, &FeeBookTab::directoryShown, [&shown] { ++shown; });
            QObject::connect(book, &FeeBookTab::selectionShown, [&ticked] { ++ticked; });
        }
        if (rowsAlreadyShown(view))
            ++shown;
    });
    const char *steps[] = {"LOAD DATA", "its rows", "\"All\"", "its last row", "the ticks' count"};
    return longestUiStall([&]() {
        if (wait.gaveUp(steps[std::min(step, 4)]))
            return true;
        switch (step) {
        case 0:
            centre.findChild<QTabBar *>(QStringLiteral("receiptTabs"))->setCurrentIndex(tab);
            centre.findChild<QPushButton *>(QStringLiteral("loadDataButton"))->click();
            ++step;
            return false;
        case 1:
            if (shown < 1)
                return false;
            {
                auto *rows = view->findChild<QComboBox *>(QStringLiteral("rowsPerPage"));
                rows->setCurrentIndex(rows->findText(QStringLiteral("All")));
            }
            ++step;
            return false;
        case 2:
            if (shown < 2 || !wholeInView(model))
                return false;
            for (const char *name : {"receiptTable", "directoryTable"})
                if (auto *table = view->findChild<QTableView *>(QString::fromLatin1(name)))
                    table->scrollToBottom();
            ++step;
            return false;
        case 3:
            if (model->rowCount() > 0 && !model->rowAt(model->rowCount() - 1))
                return false;
            view->findChild<QCheckBox *>(QStringLiteral("selectAllBox"))->click();
            ++step;
            return false;
        default:
            return ticked > 0;
        }
    }, ownCpuMs);
}
