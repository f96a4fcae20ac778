#include "component/SettleLayouts.h"

#include <QCoreApplication>
#include <QEvent>

void settleLayouts()
{
    // Nested scroll areas settle in two or three rounds; the bound only
    // guards against a layout that keeps asking.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
