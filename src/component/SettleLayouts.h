#pragma once

// Delivers the layout requests already queued, and those they queue in turn
// (a scroll area that gains its scroll bar narrows its content, which lays
// out again), so that the next frame draws a screen just shown or built at
// its final geometry instead of a frame that the layout then redraws. UI
// thread only.
void settleLayouts();
