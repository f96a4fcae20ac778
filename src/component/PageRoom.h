#pragma once

class QWidget;

// The width a page has in the window, whatever its own length. A page in a
// scroll area is narrowed by the area's scroll bar once it is taller than
// the window; a page that slims its margins or its bar by its own width, and
// grows shorter for it, takes the scroll bar away, widens, grows taller and
// brings it back: each layout asks for the other without end. Deciding by
// the room the window gives, scroll bar or not, settles at once. The page's
// own width when it is not in a scroll area. UI thread only.
namespace PageRoom {

int width(const QWidget *page);

} // namespace PageRoom
