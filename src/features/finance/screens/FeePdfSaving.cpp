#include "features/finance/screens/FeePdfSaving.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QVBoxLayout>

#include "component/FileDialogs.h"
#include "core/utils/AppError.h"
#include "core/utils/DesktopServices.h"

using namespace Qt::StringLiterals;

namespace {
// Refuses Escape and the close button: the work behind it cannot be stopped.
class BusyDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void reject() override {}
};
} // namespace

namespace FeePdfSaving {

QDialog *openBusy(QWidget *parent, const QString &text, const QString &detail)
{
    auto *dialog = new BusyDialog(parent);
    dialog->setObjectName(u"feeBusyDialog"_s);
    dialog->setWindowTitle(text);
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto *label = new QLabel(text);
    label->setObjectName(u"busyText"_s);
    label->setStyleSheet(u"font-weight: 600;"_s);
    column->addWidget(label);
    if (!detail.isEmpty()) {
        auto *sub = new QLabel(detail);
        sub->setStyleSheet(u"color: #757575;"_s);
        column->addWidget(sub);
    }
    dialog->open();
    return dialog;
}

Outcome saveAndOpen(QWidget *parent, const QByteArray &bytes, const QString &title, const QString &suggestedName,
                    QString *savedPath)
{
    const QString path = FileDialogs::getSaveFileName(parent, title, suggestedName, u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return Outcome::Cancelled;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(u"Could not save %1: %2"_s.arg(path, file.errorString()));
    if (savedPath)
        *savedPath = path;
    return DesktopServices::openFile(path) ? Outcome::Opened : Outcome::SavedNotOpened;
}

} // namespace FeePdfSaving
