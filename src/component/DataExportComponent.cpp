/*
 * Offers a table as clipboard text, PDF, XLSX or CSV, with the chip choosing between all rows and
 * the current ones. A press enters startExport, which gets the rows from whichever source was set
 * last, builds the bytes on a pool thread and hands them to finishBuild, which fills the clipboard
 * or asks for a path and saves. A feed's PDF goes through startFeedPdf instead, which writes rows
 * to a working file as they are read. Pool jobs work on captured copies, not on the widget's
 * fields, and failures end in reportFailure.
 */
#include "component/DataExportComponent.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QtConcurrent>

#include "component/ExportFailure.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/WorkingFile.h"
#include "core/export/TableExportWriter.h"
#include "core/pdf/PdfCanvas.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "core/utils/LongJobs.h"
#include "core/utils/WholeFile.h"

namespace {
// Small drawn icons: the bar must look the same with or without an icon theme.
QIcon badgeIcon(const QString &label, const QColor &colour)
{
    QPixmap pix(40, 40);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2, 6, 36, 28), 5, 5);
    QFont f = p.font();
    // The four letters of XLSX need the smaller type to fit the 36-wide badge; PDF and CSV take
    // 12.
    f.setPixelSize(label.size() > 3 ? 9 : 12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 6, 36, 28), Qt::AlignCenter, label);
    return QIcon(pix);
}

QIcon copyIcon()
{
    QPixmap pix(40, 40);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x45, 0x5A, 0x64), 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 4, 20, 24), 3, 3);
    p.drawRoundedRect(QRectF(14, 12, 20, 24), 3, 3);
    return QIcon(pix);
}
} // namespace

DataExportComponent::DataExportComponent(const QString &title, const QStringList &headers,
                                         const QList<QStringList> &currentRows,
                                         const QList<QStringList> &allRows, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dataExportBar"));
    // A bar of controls wraps it whole rather than squeeze the chip's text.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_chip = new QPushButton(this);
    m_chip->setObjectName(QStringLiteral("exportScopeChip"));
    m_chip->setCheckable(true);
    m_chip->setCursor(Qt::PointingHandCursor);
    QFont chipFont = m_chip->font();
    chipFont.setPointSizeF(10);
    chipFont.setBold(true);
    m_chip->setFont(chipFont);
    m_chip->setStyleSheet(QStringLiteral(
        // Its own minimums, so the chip is one height whatever the page's buttons are.
        "QPushButton { border: 1px solid #B0BEC5; border-radius: 14px; padding: 4px 12px; background: #ECEFF1; color: #263238;"
        " min-height: 20px; max-height: 20px; }"
        "QPushButton:checked { background: #263238; color: white; border-color: #263238; }"));
    connect(m_chip, &QPushButton::toggled, this, &DataExportComponent::setShowAll);
    layout->addWidget(m_chip);

    auto addButton = [&](const QString &name, const QString &tip, const QIcon &icon, auto action) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setIcon(icon);
        button->setIconSize(QSize(26, 26));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, action);
        layout->addWidget(button);
    };
    // An empty extension stands for the clipboard, both in startExport and in finishBuild.
    addButton(QStringLiteral("exportCopyButton"), QStringLiteral("Copy"), copyIcon(),
              [this] { startExport(QString()); });
    addButton(QStringLiteral("exportPdfButton"), QStringLiteral("PDF"), badgeIcon(QStringLiteral("PDF"), QColor(0xC6, 0x28, 0x28)),
              [this] { startExport(QStringLiteral("pdf")); });
    addButton(QStringLiteral("exportExcelButton"), QStringLiteral("Excel"), badgeIcon(QStringLiteral("XLSX"), QColor(0x2E, 0x7D, 0x32)),
              [this] { startExport(QStringLiteral("xlsx")); });
    addButton(QStringLiteral("exportCsvButton"), QStringLiteral("CSV"), badgeIcon(QStringLiteral("CSV"), QColor(0x15, 0x65, 0xC0)),
              [this] { startExport(QStringLiteral("csv")); });

    setData(title, headers, currentRows, allRows);
    // Also gives the chip its first text, which is set nowhere else.
    setShowAll(false);
}

void DataExportComponent::setData(const QString &title, const QStringList &headers,
                                  const QList<QStringList> &currentRows, const QList<QStringList> &allRows)
{
    m_title = title;
    m_headers = headers;
    m_currentRows = currentRows;
    m_allRows = allRows;
    // Clearing all three here means that at most one source is set at a time, and with none set
    // the two row lists are used. activeRows and startExport test the sources on that footing.
    m_source = nullptr;
    m_asyncSource = nullptr;
    m_feedSource = nullptr;
}

void DataExportComponent::setRowSource(const QString &title, const QStringList &headers, RowSource source)
{
    // Has to come before the source is stored, since setData clears every source; the same order
    // holds in the two setters below.
    setData(title, headers, {}, {});
    m_source = std::move(source);
}

void DataExportComponent::setAsyncRowSource(const QString &title, const QStringList &headers, AsyncRowSource source)
{
    setData(title, headers, {}, {});
    m_asyncSource = std::move(source);
}

void DataExportComponent::setRowFeedSource(const QString &title, const QStringList &headers, RowFeedSource source)
{
    setData(title, headers, {}, {});
    m_feedSource = std::move(source);
}

QList<QStringList> DataExportComponent::activeData() const
{
    // Blocks until the rows are there, which for a feed means reading it to its end on a pool
    // thread. An error held by the future is thrown here.
    return activeRows().result();
}

QFuture<QList<QStringList>> DataExportComponent::activeRows() const
{
    if (m_asyncSource)
        return m_asyncSource(m_showAll);
    if (m_feedSource) {
        // The feed is obtained in the capture, on the caller's thread, so an error from
        // m_feedSource itself leaves activeRows at once; only the reading of rows moves to the
        // pool.
        return QtConcurrent::run(longJobThreads(), [feed = m_feedSource(m_showAll)] {
            QList<QStringList> rows;
            feed([&rows](const QStringList &row) { rows << row; });
            return rows;
        });
    }
    // Not makeReadyFuture: given a list it makes one result per row.
    QPromise<QList<QStringList>> ready;
    ready.start();
    // A plain source runs right here on the caller's thread and takes precedence over the stored
    // lists, so its errors too are thrown straight out of activeRows.
    ready.addResult(m_source ? m_source(m_showAll) : m_showAll ? m_allRows : m_currentRows);
    // Needed before the promise goes out of scope: the destructor of an unfinished promise cancels
    // its future.
    ready.finish();
    return ready.future();
}

void DataExportComponent::setShowAll(bool showAll)
{
    m_showAll = showAll;
    // The chip's toggled signal leads back to this method, so a call from code would enter it a
    // second time through setChecked.
    const QSignalBlocker block(m_chip);
    m_chip->setChecked(showAll);
    m_chip->setText(showAll ? QStringLiteral("All Loaded") : QStringLiteral("Search Results"));
}

DataExportComponent::PdfWriter DataExportComponent::pdfWriter() const
{
    // Holds copies and not the widget, so the writer can run on a pool thread whatever happens to
    // the title and headers meanwhile.
    return [title = m_title, headers = m_headers](QIODevice &out, const PdfTableRows &rows) {
        TableExportWriter::writeTablePdf(out, title, headers, rows);
    };
}

void DataExportComponent::startExport(const QString &extension)
{
    // Only the PDF can be written row by row from a feed; the other formats have activeRows
    // collect the feed into a list first.
    if (m_feedSource && extension == QLatin1String("pdf")) {
        startFeedPdf();
        return;
    }
    // Each press is its own export: the bar stays usable while one is made.
    ++m_running;
    // What the build needs is copied now: the page may hand the bar new rows
    // or a new title while the file is made.
    std::function<QByteArray(const QList<QStringList> &)> build;
    if (extension.isEmpty()) {
        build = [headers = m_headers](const QList<QStringList> &rows) {
            return TableExportWriter::clipboardText(headers, rows).toUtf8();
        };
    } else if (extension == QLatin1String("pdf")) {
        // pdfWriter() is called in the capture, on this thread, and only the writer it returns
        // goes to the pool.
        build = [write = pdfWriter()](const QList<QStringList> &rows) {
            return PdfRenderer::bytesOf([&](QIODevice &out) { write(out, pdfTableRowsOf(rows)); });
        };
    } else if (extension == QLatin1String("xlsx")) {
        build = [headers = m_headers](const QList<QStringList> &rows) { return TableExportWriter::xlsxBytes(headers, rows); };
    } else {
        build = [headers = m_headers](const QList<QStringList> &rows) { return TableExportWriter::csvBytes(headers, rows); };
    }
    // Each export is counted in once and out once: here if getting the rows or building fails,
    // otherwise at the top of finishBuild. A failed save therefore calls reportFailure directly,
    // since going through this would count the export out twice.
    auto fail = [this](const std::exception_ptr &error) {
        --m_running;
        reportFailure(errorText(error));
    };
    QFuture<QList<QStringList>> rows;
    // A source may throw before there is a future to carry its error, so that case is caught here
    // and ends like a failed build.
    try {
        rows = activeRows();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    // Two waits in a row, first for the rows and then for the bytes made from them. The callbacks
    // take build, extension and fail by value because this method's locals are gone when they run
    // later.
    await(
        rows,
        [this, build, extension, fail](const QList<QStringList> &active) {
            // Through the promise, so a builder's error keeps its text.
            await(QtConcurrent::run(longJobThreads(), [build, active](QPromise<QByteArray> &promise) {
                      try {
                          promise.addResult(build(active));
                      } catch (...) {
                          promise.setException(std::current_exception());
                      }
                  }),
                  [this, extension](const QByteArray &bytes) { finishBuild(extension, bytes); }, fail, this);
        },
        fail, this);
}

void DataExportComponent::finishBuild(const QString &extension, const QByteArray &bytes)
{
    // Counted out before the path is asked, so m_running covers the making of the data and not the
    // file dialog or the save.
    --m_running;
    if (extension.isEmpty()) {
        // The clipboard text travelled as UTF-8 so that it could share the byte-array result of
        // the file formats; this must undo the same encoding.
        QGuiApplication::clipboard()->setText(QString::fromUtf8(bytes));
        if (MessageBar *bar = MessageBar::forWidget(this))
            bar->showInfo(QStringLiteral("Data copied to clipboard"), 4000);
        return;
    }
    // Asked only once the bytes exist, so a failed build never brings up the file dialog. An empty
    // path drops the built bytes with no signal from here; if askPath failed, it has already
    // reported that.
    const QString path = askPath(extension);
    if (path.isEmpty())
        return;

    await(
        QtConcurrent::run(longJobThreads(), [path, bytes] { WholeFile::save(path, bytes); }),
        [this, path] { emit exportSaved(path); },
        [this](const std::exception_ptr &error) { reportFailure(errorText(error)); }, this);
}

// The PDF of a fed list: drawn on a pool thread straight into a working file
// from rows read as it goes, then copied to where the user saves it.
void DataExportComponent::startFeedPdf()
{
    ++m_running;
    auto fail = [this](const std::exception_ptr &error) {
        --m_running;
        reportFailure(errorText(error));
    };
    PdfTableRows rows;
    try {
        // m_showAll is read at the press, so toggling the chip while the PDF is drawn leaves this
        // export's scope alone.
        rows = m_feedSource(m_showAll);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    await(
        QtConcurrent::run(longJobThreads(), [write = pdfWriter(), rows](QPromise<WorkingFilePtr> &promise) {
            try {
                promise.addResult(buildWorkingFile([&](QIODevice &out) { write(out, rows); }));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        }),
        [this](const WorkingFilePtr &working) {
            // Past this point the export is counted out, so the save below reports its errors
            // without fail.
            --m_running;
            const QString path = askPath(QStringLiteral("pdf"));
            if (path.isEmpty())
                return;
            await(
                QtConcurrent::run(longJobThreads(), [working, path] { saveWorkingFile(*working, path); }),
                [this, path] { emit exportSaved(path); },
                [this](const std::exception_ptr &error) { reportFailure(errorText(error)); }, this);
        },
        fail, this);
}

QString DataExportComponent::askPath(const QString &extension)
{
    try {
        // For csv this gives the filter "CSV (*.csv)".
        const QString filter = QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension);
        return FileDialogs::getSaveFileName(this, QStringLiteral("Save file"),
                                            TableExportWriter::suggestedFileName(m_title, extension), filter);
    } catch (...) {
        // Errors are reported here and turned into an empty path, so both callers have just one
        // case to test for.
        reportFailure(errorText(std::current_exception()));
        return {};
    }
}

void DataExportComponent::reportFailure(const QString &error)
{
    reportExportFailure(this, error);
    emit exportFailed(error);
}

DataExportComponent::PdfWriter TabulationExportComponent::pdfWriter() const
{
    // The sheet is one class's rows: held whole.
    return [headers = headers(), heading = m_heading](QIODevice &out, const PdfTableRows &rows) {
        QList<QStringList> held;
        // The feed has to push all its rows into held before it returns, as the sheet is laid out
        // from held right after.
        rows([&held](const QStringList &row) { held << row; });
        const QByteArray bytes = TableExportWriter::tabulationPdf(headers, held, heading);
        // A write may take fewer bytes than given, or return -1; both count as failure, since a
        // cut-off PDF would not open properly. Thrown inside the pool job, the error travels
        // through its promise to the failure callback.
        if (out.write(bytes) != bytes.size())
            throw AppError(QStringLiteral("Could not write the document: %1").arg(out.errorString()));
    };
}
