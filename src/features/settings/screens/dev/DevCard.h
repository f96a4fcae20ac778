#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// The white, rounded card every developer tool sits in, and its heading row.
// UI thread only.
namespace DevCard {

// A card with a vertical layout; width and height 0 leave that side free.
QFrame *frame(const QString &objectName, int width, int height = 0);
QVBoxLayout *layoutOf(QFrame *card);
// Icon and bold title; the returned row takes more widgets at its right.
QHBoxLayout *heading(QVBoxLayout *layout, char16_t glyph, const QColor &color, const QString &title);
QLabel *icon(char16_t glyph, int size, const QColor &color);
QLabel *note(const QString &text);
QFrame *rule();
// Fills owner with a frameless scroll area and returns the layout of the page it scrolls.
QVBoxLayout *scrollingPage(QWidget *owner, const QString &pageName);

} // namespace DevCard
