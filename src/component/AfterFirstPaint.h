#pragma once

#include <functional>

class QWidget;

// Runs `then` once, from the event loop, after the first paint of `widget`
// has gone to its window: work a screen does not show (maintenance, a status
// that loads a library) waits until the screen is up. Nothing runs if the
// widget goes away unpainted. UI thread only.
void afterFirstPaint(QWidget *widget, std::function<void()> then);
