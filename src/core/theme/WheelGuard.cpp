#include "core/theme/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

void WheelGuard::install(QApplication &app)
{
    if (app.findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new WheelGuard(&app));
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Wheel && type != QEvent::Polish) || !watched->isWidgetType())
        return false;
    auto *field = static_cast<QWidget *>(watched);
    if (!qobject_cast<QComboBox *>(field) && !qobject_cast<QAbstractSpinBox *>(field))
        return false;
    // A wheel turn must not give the field the focus either. The application
    // hands the focus to a wheel-focus field before any filter sees the
    // wheel, so the policy changes as the field is first polished.
    if (field->focusPolicy() == Qt::WheelFocus)
        field->setFocusPolicy(Qt::StrongFocus);
    if (type == QEvent::Polish)
        return false;
    // An editable field's text box holds the focus on the field's behalf.
    if (field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()))
        return false;
    // Left unaccepted, the wheel goes on to the scroll area that holds the form.
    event->ignore();
    return true;
}
