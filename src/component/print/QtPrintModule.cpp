// The program's printing, in a module of its own (see component/PrintModule.h).
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QtDebug>
#include <QtPlugin>

#include "component/PrintModule.h"

namespace {

void prepare(QPrinter &printer, const QString &title, const QPageLayout &layout)
{
    // Page coordinates start at the paper's corner, as on the PDF writer;
    // the drawing keeps its own margins.
    printer.setDocName(title);
    printer.setFullPage(true);
    printer.setPageLayout(layout);
}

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
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
            try {
                prepare(*target, title, layout);
                draw(*target);
            } catch (const std::exception &e) {
                qWarning().noquote() << QStringLiteral("Print Error: ") + QString::fromUtf8(e.what());
            }
        });
        dialog.exec();
    }

    bool print(QWidget *parent, const QString &title, const QPageLayout &layout, const Draw &draw) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        prepare(printer, title, layout);
        draw(printer);
        return true;
    }

    void printToPdfFile(const QString &path, const QString &title, const QPageLayout &layout, const Draw &draw) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        prepare(printer, title, layout);
        draw(printer);
    }
};

} // namespace

#include "QtPrintModule.moc"
