#pragma once

class QColor;
class QPushButton;

// A down caret at the right end of a button that opens a picker, drawn from
// the program's icon font, not a text symbol the machine may lack. The
// button's right padding leaves it room. UI thread only.
namespace ButtonCaret {

// The room the caret takes at the button's right edge, padding included.
inline constexpr int kRoom = 26;

void attach(QPushButton *button, const QColor &color);

} // namespace ButtonCaret
