/*
 * Passes a page setup and a drawing to the print module, which is asked for on each call.
 * PdfRenderer does the drawing on whatever device the module supplies.
 */
#include "component/PdfPrintPreview.h"

#include <QPagedPaintDevice>

#include "component/PrintModule.h"
#include "core/utils/AppError.h"

namespace {

PrintModule &module()
{
    QString why;
    PrintModule *loaded = PrintModule::load(&why);
    // Thrown here so that the callers below can use the reference without a check.
    if (!loaded)
        throw AppError(QStringLiteral("The program's print module could not be loaded: ") + why);
    return *loaded;
}

QPageLayout layoutOf(const PdfPageSetup &setup)
{
    return QPageLayout(setup.pageSize, setup.orientation, QMarginsF());
}

PrintModule::Draw drawOn(const PdfPageSetup &setup, const PdfDrawing &drawing)
{
    // Both arguments are captured by reference: the result must not be called after the caller's
    // setup and drawing are gone.
    return [&setup, &drawing](QPagedPaintDevice &device) { PdfRenderer::render(device, setup, drawing); };
}

} // namespace

void PdfPrintPreview::preview(QWidget *parent, const PdfPageSetup &setup, const PdfDrawing &drawing,
                              const QString &title)
{
    module().preview(parent, title, layoutOf(setup), drawOn(setup, drawing));
}

bool PdfPrintPreview::print(QWidget *parent, const PdfPageSetup &setup, const PdfDrawing &drawing, const QString &title)
{
    return module().print(parent, title, layoutOf(setup), drawOn(setup, drawing));
}

void PdfPrintPreview::printToPdfFile(const QString &path, const PdfPageSetup &setup, const PdfDrawing &drawing)
{
    module().printToPdfFile(path, QString(), layoutOf(setup), drawOn(setup, drawing));
}
