#pragma once

#include <optional>

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of the program goes through here, so that a test can
// answer the next one in advance instead of blocking on a modal dialog.
// UI thread only.
class MessageBoxes {
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    static Button question(QWidget *parent, const QString &title, const QString &text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);
    static Button information(QWidget *parent, const QString &title, const QString &text,
                              Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget *parent, const QString &title, const QString &text,
                          Buttons buttons = QMessageBox::Ok,
                          Button defaultButton = QMessageBox::NoButton);
    static Button critical(QWidget *parent, const QString &title, const QString &text,
                           Buttons buttons = QMessageBox::Ok,
                           Button defaultButton = QMessageBox::NoButton);

    // A question whose two buttons read acceptText and rejectText; Yes when
    // the first is chosen, Cancel otherwise.
    static Button confirm(QWidget *parent, const QString &title, const QString &text, const QString &acceptText,
                          const QString &rejectText = QStringLiteral("Cancel"));

    // Tests: the next box is not shown and returns this answer instead.
    static void setNextAnswer(Button answer);
    // Tests: the next boxes, in turn; for a box that may come up before the
    // click that leads to it has returned (a step already finished).
    static void setNextAnswers(const QList<Button> &answers);
    // Tests: every box is answered with this until cleared (nullopt).
    static void setAutoAnswer(std::optional<Button> answer);
    // Tests: title and text of the last box asked for, shown or answered.
    static QString lastTitle();
    static QString lastText();
    static int shownCount();
    static void resetRecord();

private:
    static Button ask(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                      const QString &text, Buttons buttons, Button defaultButton,
                      const QString &yesText = {}, const QString &cancelText = {});
};
