#pragma once

#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include "core/theme/IconFont.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class BusySpinner;

// Widgets shared by the screens shown before anyone has signed in: the
// gradient page with its centred white card, the red message box, the inputs
// and the busy button. UI thread only.

// The page: a diagonal gradient (primary at 80 % through primary to slate)
// with one white card of fixed width in the middle, scrollable when the
// window is too low for it.
class AuthBackdrop : public QWidget {
public:
    explicit AuthBackdrop(int cardWidth, QWidget *parent = nullptr);
    // Lays out a whole screen: the title bar over a backdrop that takes the
    // rest of it. Returns the backdrop.
    static AuthBackdrop *fillScreen(QWidget *screen, int cardWidth);
    // The card's column; add the card's content here.
    QVBoxLayout *cardLayout() const { return m_cardLayout; }
    // Width of the card's column.
    int contentWidth() const { return m_contentWidth; }
    // Sizes the card's word-wrapped labels; call once the card is filled.
    void fitLabels();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFrame *m_card;
    QVBoxLayout *m_cardLayout;
    int m_contentWidth;
};

// The light red box with an error icon; hidden while it has no message.
class AuthMessageBox : public QFrame {
public:
    // `width` is the box's own width: its text wraps inside it.
    explicit AuthMessageBox(int width, QWidget *parent = nullptr);
    // Adds the box to a column with a gap under it that shows and hides with it.
    void addTo(QVBoxLayout *column, int gapBelow);
    void setMessage(const QString &message);
    QString message() const;

private:
    QLabel *m_text;
    int m_textWidth;
    QWidget *m_gap = nullptr;
};

// The dark full-width button that shows a white ring instead of its label
// while busy, and cannot be pressed then.
class BusyButton : public QPushButton {
public:
    explicit BusyButton(const QString &label, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    bool m_busy = false;
    BusySpinner *m_spinner;
};

namespace AuthWidgets {

inline QColor slate() { return QColor(0x1E, 0x29, 0x3B); }
inline QColor greyText() { return QColor(0x75, 0x75, 0x75); }

// An input with a hint and a leading icon; a password input also gets the
// show/hide button (action "passwordVisibilityToggle") behind its text.
QLineEdit *textField(IconFont::Icon icon, const QString &hint, bool isPassword, QWidget *parent = nullptr);

// What a password input hands to a sign-in, on every screen that asks for
// one: its text without blanks at either end. The login drops them, and the
// hash kept for signing in offline is of what it sent; the first-run and
// sync prompts send the same, so one password works on all three.
QString password(const QLineEdit *field);

// The round badge with an icon in the primary colour.
QLabel *badge(IconFont::Icon icon, QWidget *parent = nullptr);

QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color,
              QWidget *parent = nullptr);

// Gives a word-wrapped label the height its text needs at this width; layouts
// inside a scroll area do not ask labels for it.
void fitHeight(QLabel *label, int width);

} // namespace AuthWidgets
