#include "component/PdfPrintPreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtDebug>

namespace {
void preparePrinter(QPrinter &printer, const PdfPageSetup &setup)
{
    // Page coordinates start at the paper's corner, as on the PDF writer;
    // the drawing keeps its own margins.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(setup.pageSize, setup.orientation, QMarginsF()));
}
} // namespace

void PdfPrintPreview::print(QPrinter &printer, const PdfPageSetup &setup, const PdfDrawing &drawing)
{
    preparePrinter(printer, setup);
    PdfRenderer::render(printer, setup, drawing);
}

void PdfPrintPreview::preview(QWidget *parent, const PdfPageSetup &setup, const PdfDrawing &drawing,
                              const QString &title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    preparePrinter(printer, setup);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        try {
            print(*target, setup, drawing);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Print Error: ") + QString::fromUtf8(e.what());
        }
    });
    dialog.exec();
}
