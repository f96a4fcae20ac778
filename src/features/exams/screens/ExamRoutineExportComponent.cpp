/*
 * Builds a small row of buttons over copies of a routine's title, headers and rows, and turns that
 * table into clipboard text, a PDF or an Excel workbook. Copying is a single step, while both file
 * buttons share one path: render the bytes, ask for a place, fix the extension, write, report. The
 * table is fixed at construction, so a changed routine needs a new widget. Export errors end as a
 * message to the user.
 */
#include "features/exams/screens/ExamRoutineExportComponent.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>

#include "component/ExportFailure.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/export/TableExportWriter.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppError.h"
#include "core/utils/WholeFile.h"
#include "features/exams/utils/RoutineExportFiles.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kCopyIcon = static_cast<IconFont::Icon>(0xf0c5);
constexpr auto kPdfIcon = static_cast<IconFont::Icon>(0xf1c1);
constexpr auto kExcelIcon = static_cast<IconFont::Icon>(0xf1c3);
} // namespace

ExamRoutineExportComponent::ExamRoutineExportComponent(const QString &title, const QList<QStringList> &rows,
                                                       const QStringList &headers, QWidget *parent)
    : QWidget(parent), m_title(title), m_rows(rows), m_headers(headers)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Adds each button to the row as it makes it, so call order is the order on screen, and the
    // layout hands ownership to this widget. The by-reference captures are good only while the
    // constructor runs.
    auto button = [&](const QString &name, IconFont::Icon icon, const QColor &color, const QString &tip) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setIcon(IconFont::icon(icon, 16, color));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFixedSize(32, 32);
        row->addWidget(b);
        return b;
    };
    connect(button(u"routineCopyButton"_s, kCopyIcon, QColor(0x54, 0x6E, 0x7A), u"Copy"_s), &QToolButton::clicked, this,
            &ExamRoutineExportComponent::copyToClipboard);
    connect(button(u"routinePdfButton"_s, kPdfIcon, QColor(0xE5, 0x39, 0x35), u"PDF"_s), &QToolButton::clicked, this,
            [this] { handleDownload(u"pdf"_s); });
    connect(button(u"routineExcelButton"_s, kExcelIcon, QColor(0x2E, 0x7D, 0x32), u"Excel"_s), &QToolButton::clicked,
            this, [this] { handleDownload(u"excel"_s); });
}

void ExamRoutineExportComponent::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(TableExportWriter::clipboardText(m_headers, m_rows));
    MessageBar::forWidget(this)->showInfo(u"Routine copied to clipboard"_s);
}

void ExamRoutineExportComponent::handleDownload(const QString &kind)
{
    try {
        // Any kind other than "excel" is exported as PDF.
        const bool excel = kind == u"excel"_s;
        const QString extension = excel ? u"xlsx"_s : u"pdf"_s;
        // The bytes are rendered before the dialog opens, so a rendering error is reported without
        // first asking for a file name.
        const QByteArray bytes = excel ? RoutineExportFiles::xlsxBytes(m_headers, m_rows)
                                       : RoutineExportFiles::pdfBytes(m_title, m_headers, m_rows);
        QString path = FileDialogs::getSaveFileName(this, u"Save routine"_s,
                                                    RoutineExportFiles::suggestedFileName(m_title, extension),
                                                    (excel ? u"Excel (*.xlsx)"_s : u"PDF (*.pdf)"_s));
        // An empty path means the dialog was cancelled, which ends quietly with nothing written.
        if (path.isEmpty())
            return;
        // A typed "routine" becomes "routine.pdf", while "routine.PDF" is kept because the
        // comparison ignores case.
        if (!path.endsWith(u'.' + extension, Qt::CaseInsensitive))
            path += u'.' + extension;
        WholeFile::save(path, bytes);
        // Cuts at both kinds of separator, so "C:\out/routine.pdf" becomes "out/routine.pdf" and
        // then "routine.pdf".
        QString shown = path.section(u'\\', -1);
        shown = shown.section(u'/', -1);
        MessageBar::forWidget(this)->showSuccess(u"Successfully saved to: "_s + shown);
    } catch (const std::exception &) {
        reportExportFailure(this, errorText(std::current_exception()));
    }
}
