/*
 * Looks two parents up from the page, viewport then scroll area, and takes the viewport width the
 * area has without scroll bars.
 */
#include "component/PageRoom.h"

#include <QAbstractScrollArea>
#include <QWidget>

namespace PageRoom {

int width(const QWidget *page)
{
    const QWidget *viewport = page->parentWidget();
    const auto *area = viewport ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    if (!area || area->viewport() != viewport)
        return page->width();
    return area->maximumViewportSize().width();
}

} // namespace PageRoom
