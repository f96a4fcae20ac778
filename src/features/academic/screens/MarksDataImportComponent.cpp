/*
 * Turns a click into a background import: choose a workbook, take a snapshot of the page's data,
 * read and merge on a worker thread, then deliver the result on the UI thread. The two callbacks
 * given to the constructor are the only link to the page, one supplying the input and the other
 * receiving the merged sheet. The busy dialog pointer also marks an import in progress.
 */
#include "features/academic/screens/MarksDataImportComponent.h"

#include <QtConcurrent/QtConcurrentRun>

#include "component/BusyDialog.h"
#include "component/DataImportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "core/utils/WhileAlive.h"
#include "core/utils/XlsxReader.h"
#include "features/academic/utils/MarksEntryImportHelper.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kUploadIcon = static_cast<IconFont::Icon>(0xf093);
} // namespace

// Both callbacks must be callable: they are invoked without a check, and an empty std::function
// throws when called.
MarksDataImportComponent::MarksDataImportComponent(InputSource input, Receiver onDataProcessed, QWidget *parent)
    : QToolButton(parent), m_input(std::move(input)), m_onDataProcessed(std::move(onDataProcessed))
{
    setObjectName(u"marksImportButton"_s);
    setToolTip(u"Import/Sync from Excel"_s);
    setIcon(IconFont::icon(kUploadIcon, 18, QColor(0x2D, 0x6A, 0x4F)));
    setIconSize(QSize(18, 18));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &MarksDataImportComponent::pickAndProcessFile);
}

void MarksDataImportComponent::pickAndProcessFile()
{
    // One import at a time; a second call while the busy dialog exists does nothing.
    if (m_busy)
        return;
    const QString path =
        FileDialogs::getOpenFileName(window(), u"Import marks"_s, {}, u"Excel workbook (*.xlsx)"_s);
    if (path.isEmpty())
        return;
    // The page's sheet is copied here; the workbook is read and merged off the
    // UI thread, since a large file takes seconds.
    const Input input = m_input();
    m_busy = new BusyDialog(window(), u"marksImportBusyDialog"_s);
    m_busy->show();
    // The worker captures copies and not the button, so it touches no widget. An exception from
    // the read or the merge travels through the future to onFailed.
    onUi(QtConcurrent::run([path, input] {
        const XlsxReader::Sheet sheet = XlsxReader::readFirstSheet(path);
        return MarksEntryImportHelper::mapExcelToData(input.sheet, sheet.rows, input.subjects, input.fullMarks);
    }))
        .then(whileAlive(this,
              [this](const MarksEntryImportHelper::Result &result) {
                  closeBusy();
                  m_onDataProcessed(result.updatedList);
                  // The merged sheet has already been delivered, so a page without a message bar
                  // loses only the notice.
                  MessageBar *bar = MessageBar::forWidget(this);
                  if (!bar)
                      return;
                  if (result.refused.skipped == 0) {
                      bar->showSuccess(u"✅ Successfully synced %1 students"_s.arg(result.count));
                      return;
                  }
                  // Rows left out must not read as a clean sync, and the
                  // teacher needs the time to note the lines.
                  bar->showWarning(u"Synced %1 students; %2 rows not taken (%3)."_s.arg(result.count)
                                       .arg(result.refused.skipped)
                                       .arg(result.refused.skippedLines()),
                                   15000);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            closeBusy();
            if (MessageBar *bar = MessageBar::forWidget(this))
                bar->showError(u"❌ Failed to process Excel: "_s + DataImportComponent::failureText(e));
        }));
}

// Called on both outcomes. The pointer is a QPointer, so it reads as null if the dialog has
// already been destroyed; resetting it lets the next import start.
void MarksDataImportComponent::closeBusy()
{
    if (m_busy) {
        m_busy->close();
        m_busy->deleteLater();
        m_busy = nullptr;
    }
}
