// The program's printing, in a module of its own (see component/PrintModule.h).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtDebug>
#include <QtPlugin>

#include "component/PrintModule.h"
#include "core/utils/AppError.h"

namespace {

void prepare(QPrinter &printer, const QString &title, const QPageLayout &layout)
{
    // Page coordinates start at the paper's corner, as on the PDF writer;
    // the drawing keeps its own margins.
    printer.setDocName(title);
    printer.setFullPage(true);
    printer.setPageLayout(layout);
}

// Printing to a file the program cannot write only fails to start drawing:
// say which file, and why, before the drawing starts.
void checkOutputFile(const QPrinter &printer)
{
    // The name is empty when the output goes to a printer, which leaves no file to test.
    const QString path = printer.outputFileName();
    if (path.isEmpty())
        return;
    // Has to be read before the open below, which creates a missing file and would make the answer
    // true every time.
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    // Append mode tests for write access without emptying a file that is already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw AppError(QStringLiteral("The file %1 could not be written (%2).")
                           .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), file.errorString()));
    }
    file.close();
    // Removes the empty file the test itself created, so nothing is left behind if the drawing
    // later fails to start.
    if (!existed)
        file.remove();
}

// Three ways out for the same draw callback: a preview, a chosen printer and a PDF file. Each sets
// the printer up through prepare before drawing; print and printToPdfFile also test the output
// file first and let exceptions reach the caller.
class QtPrintModule final : public QObject, public PrintModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KOLVANE_PRINT_MODULE_IID)
    Q_INTERFACES(PrintModule)

public:
    void preview(QWidget *parent, const QString &title, const QPageLayout &layout, const Draw &draw) override
    {
        QPrinter printer(QPrinter::HighResolution);
        prepare(printer, title, layout);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("printPreviewDialog"));
        dialog.setWindowTitle(title);
        // Capturing by reference works because exec below blocks until the dialog closes, so
        // title, layout and draw outlive each paint request.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
            try {
                // Applied again for each request, so the caller's layout replaces page settings
                // changed in the dialog since the last paint.
                prepare(*target, title, layout);
                draw(*target);
            } catch (const std::exception &e) {
                // An exception must not travel out of a slot through Qt's event loop, so a failed
                // drawing is logged and the dialog stays open.
                qWarning().noquote() << QStringLiteral("Print Error: ") + QString::fromUtf8(e.what());
            }
        });
        dialog.exec();
    }

    bool print(QWidget *parent, const QString &title, const QPageLayout &layout, const Draw &draw) override
    {
        QPrinter printer(QPrinter::HighResolution);
        // Set ahead of the dialog, since prepare runs only once the user has accepted.
        printer.setDocName(title);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Runs after the dialog, so the caller's page layout wins over paper size or orientation
        // picked there.
        prepare(printer, title, layout);
        checkOutputFile(printer);
        draw(printer);
        return true;
    }

    void printToPdfFile(const QString &path, const QString &title, const QPageLayout &layout, const Draw &draw) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        prepare(printer, title, layout);
        checkOutputFile(printer);
        draw(printer);
    }
};

} // namespace

#include "QtPrintModule.moc"
