/*
 * Carries an import from the menu click to its closing message. pickFile() asks for a path, puts
 * up the busy dialog and starts m_run, the parse-then-save chain that the header's template
 * constructor builds. watch() brings the chain's outcome back to this object, and both outcomes
 * end in finish(), which takes the dialog down, words the message and emits importFinished. m_busy
 * is the shared state: while it is set, a second upload is refused.
 */
#include "component/DataImportComponent.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QUnhandledException>
#include <QVBoxLayout>

#include "component/BusyDialog.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/utils/AppError.h"
#include "core/utils/WhileAlive.h"
#include "core/theme/IconFont.h"

// Looks for the most telling text in three steps: the exception inside a pool thread's wrapper,
// then an AppError's own message, then what(). An AppError thrown on a worker thus reads the same
// as one thrown directly on the UI thread.
QString DataImportComponent::failureText(const std::exception &e)
{
    // A reader run on a pool thread (QtConcurrent) hands back any exception
    // that is not a QException wrapped in QUnhandledException, whose own text
    // is only "std::exception"; the wrapped one is what the clerk must read.
    if (const auto *wrapped = dynamic_cast<const QUnhandledException *>(&e); wrapped && wrapped->exception()) {
        // An exception_ptr cannot be inspected in place, so it is thrown again to get at its type.
        // If it holds something that is not a std::exception, the empty catch-all lets the code
        // below describe the wrapper instead.
        try {
            std::rethrow_exception(wrapped->exception());
        } catch (const std::exception &inner) {
            // Calls itself so that the unwrapped exception gets the AppError test too, and a
            // wrapper inside a wrapper is opened as well.
            return failureText(inner);
        } catch (...) {
        }
    }
    if (const auto *appError = dynamic_cast<const AppError *>(&e))
        return appError->message();
    return QString::fromUtf8(e.what());
}

// The template constructor delegates here and assigns m_run only after this body has finished.
// Nothing in this constructor may therefore start an upload.
DataImportComponent::DataImportComponent(const QString &label, std::function<void()> onDownloadTemplate,
                                         QWidget *parent)
    : QWidget(parent), m_downloadTemplate(std::move(onDownloadTemplate))
{
    setObjectName(QStringLiteral("dataImportButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("importMenuButton"));
    m_button->setText(label);
    m_button->setIcon(IconFont::icon(IconFont::Icon::Download, 13, QColor(0x26, 0x32, 0x38)));
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no action of its own; pressing it opens the menu at once.
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #546E7A; border-radius: 6px; padding: 5px 12px; color: #263238; }"
        "QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(m_button);
    menu->setObjectName(QStringLiteral("importMenu"));
    QAction *download = menu->addAction(QStringLiteral("Download Template"));
    download->setObjectName(QStringLiteral("download"));
    download->setData(QStringLiteral("download"));
    QAction *upload = menu->addAction(QStringLiteral("Upload Completed File"));
    upload->setObjectName(QStringLiteral("upload"));
    upload->setData(QStringLiteral("upload"));
    connect(download, &QAction::triggered, this, &DataImportComponent::downloadTemplate);
    connect(upload, &QAction::triggered, this, &DataImportComponent::pickFile);
    m_button->setMenu(menu);
    layout->addWidget(m_button);
}

void DataImportComponent::downloadTemplate()
{
    // The page's template action reports its own failures; the button stays quiet.
    try {
        if (m_downloadTemplate)
            m_downloadTemplate();
    } catch (...) {
    }
}

void DataImportComponent::pickFile()
{
    // m_busy is set from just before the flow starts until finish() clears it, so this keeps two
    // imports from running at once.
    if (m_busy)
        return;
    const QString path = FileDialogs::getOpenFileName(this, QStringLiteral("Choose the completed file"), QString(),
                                                      QStringLiteral("Data files (*.xlsx *.xls *.csv)"));
    // A cancelled file dialog ends quietly: no message is shown and importFinished is not emitted.
    if (path.isEmpty())
        return;

    // The dialog is stored before the flow starts, because a failure right at the start already
    // goes through finish(), which has to find it to close it. show() returns immediately, so the
    // flow can begin below.
    m_busy = new BusyDialog(window());
    m_busy->show();

    QFuture<ImportResult> flow;
    try {
        // The page's parse function is called inside m_run on this thread, so it can throw before
        // there is a future to watch. Such an error is reported here, since the handlers in
        // watch() would not see it.
        flow = m_run(path);
    } catch (const std::exception &e) {
        finish(false, failureText(e));
        return;
    }
    watch(flow);
}

// The order of the handlers matters: the one without an argument accepts whatever was thrown, so
// it must come after the std::exception one or the real error text would be lost. whileAlive()
// ties each handler to this object, which may be gone before the import ends.
void DataImportComponent::watch(QFuture<ImportResult> flow)
{
    onUi(flow).then(whileAlive(this, [this](const ImportResult &result) { finish(true, QString(), result); }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { finish(false, failureText(e)); }))
        .onFailed(whileAlive(this, [this] { finish(false, QStringLiteral("Unknown error")); }));
}

void DataImportComponent::finish(bool ok, const QString &error, const ImportResult &result)
{
    if (m_busy) {
        m_busy->close();
        m_busy->deleteLater();
        // deleteLater() destroys the dialog only once control is back in the event loop. Clearing
        // the pointer now lets a slot on importFinished start the next import straight away.
        m_busy = nullptr;
    }
    QString message;
    if (MessageBar *bar = MessageBar::forWidget(this)) {
        if (ok && result.skipped > 0) {
            // Rows left out must not read as a clean import, and the clerk
            // needs the time to note the lines.
            message = QStringLiteral("Import finished with rows skipped: ") + result.skippedSummary();
            bar->showWarning(message, 15000);
        } else if (ok) {
            message = QStringLiteral("Data imported successfully!");
            bar->showSuccess(message, 4000);
        } else {
            message = QStringLiteral("Import Failed: ") + error;
            bar->showError(message);
        }
    }
    // Emitted even when there is no message bar, in which case the text is empty. Skipped rows
    // count against success: an import that stored 48 rows and skipped 2 reports false together
    // with the warning text.
    emit importFinished(ok && result.skipped == 0, message);
}
