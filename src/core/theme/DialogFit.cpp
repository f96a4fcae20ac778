#include "core/theme/DialogFit.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

namespace {

const QString kBodyScroll = QStringLiteral("dialogBodyScroll");

// A dialog's last row when it holds only its buttons (and the space
// between them): a button box, one button, or a row of buttons.
bool isButtonRow(QLayoutItem *item)
{
    if (QWidget *w = item->widget())
        return qobject_cast<QDialogButtonBox *>(w) || qobject_cast<QAbstractButton *>(w);
    QLayout *row = item->layout();
    if (!row)
        return false;
    bool buttons = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *part = row->itemAt(i);
        if (part->spacerItem())
            continue;
        if (!qobject_cast<QAbstractButton *>(part->widget()))
            return false;
        buttons = true;
    }
    return buttons;
}

// Moves everything above the row of buttons into a scroll area in its place.
void scrollBody(QDialog *dialog)
{
    auto *box = qobject_cast<QBoxLayout *>(dialog->layout());
    if (!box || dialog->findChild<QScrollArea *>(kBodyScroll, Qt::FindDirectChildrenOnly))
        return;
    int end = box->count();
    if (end > 0 && isButtonRow(box->itemAt(end - 1)))
        --end;
    if (end == 0)
        return;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("dialogBody"));
    auto *inner = new QBoxLayout(box->direction(), body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(box->spacing());
    for (int i = 0; i < end; ++i) {
        const int stretch = box->stretch(0);
        QLayoutItem *item = box->takeAt(0);
        if (QWidget *w = item->widget()) {
            inner->addWidget(w, stretch, item->alignment());
            delete item;
        } else if (QLayout *l = item->layout()) {
            inner->addLayout(l, stretch);
        } else {
            inner->addItem(item);
            inner->setStretch(inner->count() - 1, stretch);
        }
    }
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(kBodyScroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    box->insertWidget(0, scroll, 1);
    // A dialog held at its contents' size would stay as large as before.
    if (box->sizeConstraint() == QLayout::SetFixedSize)
        box->setSizeConstraint(QLayout::SetDefaultConstraint);
}

// The window frame around the dialog: known once it has been shown, else
// a title bar's height as the platform will add it.
QMargins frameOf(const QDialog *dialog)
{
    if (const QWindow *window = dialog->windowHandle(); window && !window->frameMargins().isNull())
        return window->frameMargins();
    if (dialog->windowFlags() & Qt::FramelessWindowHint)
        return {};
    return {0, dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog), 0, 0};
}

} // namespace

void DialogFit::install(QApplication &app)
{
    if (app.findChild<DialogFit *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new DialogFit(&app));
}

QRect DialogFit::freeArea(const QDialog *dialog)
{
    // A dialog opens on its page's screen.
    const QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
    QScreen *screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    return area.isEmpty() ? screen->geometry() : area;
}

void DialogFit::fit(QDialog *dialog, const QRect &area)
{
    if (area.isEmpty())
        return;
    const QMargins frame = frameOf(dialog);
    const QSize room = area.size().shrunkBy(frame);
    if (QLayout *layout = dialog->layout()) {
        layout->activate();
        const QSize least = layout->totalMinimumSize();
        if (least.width() > room.width() || least.height() > room.height())
            scrollBody(dialog);
    }
    dialog->setMinimumSize(dialog->minimumSize().boundedTo(room));
    if (dialog->width() > room.width() || dialog->height() > room.height())
        dialog->resize(dialog->size().boundedTo(room));
    // Where Qt placed it (centred on its page), moved into the area.
    const QSize outer = dialog->size().grownBy(frame);
    const int x = std::clamp(dialog->x(), area.left(), area.left() + area.width() - outer.width());
    const int y = std::clamp(dialog->y(), area.top(), area.top() + area.height() - outer.height());
    if (QPoint(x, y) != dialog->pos())
        dialog->move(x, y);
}

bool DialogFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (dialog && dialog->isWindow())
        fit(dialog, freeArea(dialog));
    return false;
}
