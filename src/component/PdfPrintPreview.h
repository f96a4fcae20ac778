#pragma once

#include "core/pdf/PdfCanvas.h"

class QPrinter;
class QWidget;

// Print preview and printing of a document drawing, the same drawing that
// PdfRenderer::toPdf writes to a file. UI thread only.
class PdfPrintPreview {
public:
    // Opens the preview dialog (with its print button); returns when it closes.
    static void preview(QWidget *parent, const PdfPageSetup &setup, const PdfDrawing &drawing,
                        const QString &title);
    // Sets the printer to the document's page and draws on it.
    static void print(QPrinter &printer, const PdfPageSetup &setup, const PdfDrawing &drawing);
};
