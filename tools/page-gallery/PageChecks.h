#pragma once

#include <QStringList>

class QDialog;
class QScrollArea;
class QWidget;

// What a picture shows but a run should catch by itself: a page wider than
// the window (it would scroll sideways) and a control whose text does not
// fit it or that its parent cuts off. UI thread only.
namespace PageChecks {

// The page in the main window's page slot; widthToo also asks that the
// page fit the slot's width (at the window's smallest size); rowsToo that
// its lists show a page of rows without scrolling the page.
QStringList check(const QScrollArea &slot, bool widthToo, bool rowsToo = true);

// Only that each save bar of the page lies whole in the window's view: on a
// screen smaller than the window's smallest size, where the page may scroll.
QStringList saveBarsInView(const QScrollArea &slot);

// On a screen lower than the window's smallest size, where the page
// scrolls down: the save bars in view, the page as wide as the window, no
// panel scrolling sideways, every caption whole and no date or figure cut.
QStringList onSmallScreen(const QScrollArea &slot);

// The lists of the page named `listName` show `want` rows (or all they
// have) in the window, the page at its top, with the columns a clerk acts
// on in the table's view.
QStringList rowsInView(const QScrollArea &slot, const QString &listName, int want);

// A dialog a page opened lies within the free area of its screen, its
// buttons within it (the gallery's screen is a 1366 × 768 laptop at 150 %
// above its taskbar).
QStringList dialogInFreeArea(const QDialog &dialog);

// Every character the page's captions, fields, tabs, headers and list rows
// show that no font on the machine draws (an empty box), with the control
// that shows it. Symbols are images from the program's own font, so on a
// machine with only plain text fonts this finds any symbol left in a text.
QStringList undrawnCharacters(const QScrollArea &slot);
// The same of a dialog the page opened (or any other widget and its children).
QStringList undrawnCharacters(const QWidget &window);

} // namespace PageChecks
