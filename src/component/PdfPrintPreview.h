#pragma once

#include "core/pdf/PdfCanvas.h"

class QWidget;

// Print preview and printing of a document drawing, the same drawing that
// PdfRenderer::toPdf writes to a file, through the print module. Each throws
// AppError with the message bar's text when printing cannot start or the
// drawing fails. UI thread only.
class PdfPrintPreview {
public:
    // Opens the preview dialog (with its print button); returns when it closes.
    static void preview(QWidget *parent, const PdfPageSetup &setup, const PdfDrawing &drawing,
                        const QString &title);
    // Asks for a printer and prints on it; false when the user cancels.
    static bool print(QWidget *parent, const PdfPageSetup &setup, const PdfDrawing &drawing, const QString &title);
    // What a printer receives, written to a PDF file.
    static void printToPdfFile(const QString &path, const PdfPageSetup &setup, const PdfDrawing &drawing);
};
