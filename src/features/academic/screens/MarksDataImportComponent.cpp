#include "features/academic/screens/MarksDataImportComponent.h"

#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "core/utils/XlsxReader.h"
#include "features/academic/utils/MarksEntryImportHelper.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kUploadIcon = static_cast<IconFont::Icon>(0xf093);
} // namespace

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
    const QString path =
        FileDialogs::getOpenFileName(window(), u"Import marks"_s, {}, u"Excel workbook (*.xlsx)"_s);
    if (path.isEmpty())
        return;
    MessageBar *bar = MessageBar::forWidget(this);
    try {
        const XlsxReader::Sheet sheet = XlsxReader::readFirstSheet(path);
        const Input input = m_input();
        const MarksEntryImportHelper::Result result =
            MarksEntryImportHelper::mapExcelToData(input.sheet, sheet.rows, input.subjects, input.fullMarks);
        m_onDataProcessed(result.updatedList);
        QString text = u"✅ Successfully synced %1 students"_s.arg(result.count);
        if (result.overLimit > 0)
            text += u" (%1 marks above full marks not taken)"_s.arg(result.overLimit);
        bar->showSuccess(text);
    } catch (const std::exception &e) {
        bar->showError(u"❌ Failed to process Excel: "_s + QString::fromUtf8(e.what()));
    }
}
