#pragma once

#include <functional>

#include <QObject>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// Printing lives in a module of its own (kolvane_print, built beside the
// program), loaded at the first print: Qt Print Support costs every start,
// and most runs never print. UI thread only.
class PrintModule {
public:
    using Draw = std::function<void(QPagedPaintDevice &)>;

    virtual ~PrintModule() = default;

    // The preview dialog with its print button; returns when it closes. A
    // drawing that throws is written to the console and leaves a blank page.
    virtual void preview(QWidget *parent, const QString &title, const QPageLayout &layout, const Draw &draw) = 0;
    // The platform's print dialog, then the drawing on the printer chosen;
    // false when the dialog is cancelled. A drawing that throws throws here.
    virtual bool print(QWidget *parent, const QString &title, const QPageLayout &layout, const Draw &draw) = 0;
    // What a printer receives, into a PDF file at `path`.
    virtual void printToPdfFile(const QString &path, const QString &title, const QPageLayout &layout,
                                const Draw &draw) = 0;

    // The loaded module, or nullptr with the reason in *error; looked for
    // beside the program and in Qt's library paths.
    static PrintModule *load(QString *error = nullptr);
};

#define KOLVANE_PRINT_MODULE_IID "np.kolvane.PrintModule/1"
Q_DECLARE_INTERFACE(PrintModule, KOLVANE_PRINT_MODULE_IID)
