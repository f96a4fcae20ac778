/*
 * Puts modal message boxes on screen, or answers them from values set beforehand. The public
 * question, notice and confirm calls all end in ask, which first records title, text and count,
 * then looks for a queued answer, then for the automatic one, and opens a box only when it finds
 * neither. Queue, automatic answer and record are state shared by all callers, so what one test
 * sets lasts into the next unless it is used up or cleared.
 */
#include "component/MessageBoxes.h"

#include <QPushButton>

namespace {
QList<QMessageBox::StandardButton> g_nextAnswers;
std::optional<QMessageBox::StandardButton> g_autoAnswer;
QString g_lastTitle;
QString g_lastText;
int g_count = 0;
} // namespace

MessageBoxes::Button MessageBoxes::question(QWidget *parent, const QString &title, const QString &text,
                                            Buttons buttons, Button defaultButton)
{
    return ask(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

MessageBoxes::Button MessageBoxes::information(QWidget *parent, const QString &title, const QString &text,
                                               Buttons buttons, Button defaultButton)
{
    return ask(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

MessageBoxes::Button MessageBoxes::warning(QWidget *parent, const QString &title, const QString &text,
                                           Buttons buttons, Button defaultButton)
{
    return ask(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

MessageBoxes::Button MessageBoxes::critical(QWidget *parent, const QString &title, const QString &text,
                                            Buttons buttons, Button defaultButton)
{
    return ask(QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

// Replaces the whole queue, so answers still waiting in it are lost.
void MessageBoxes::setNextAnswer(Button answer) { g_nextAnswers = {answer}; }
void MessageBoxes::setNextAnswers(const QList<Button> &answers) { g_nextAnswers = answers; }
void MessageBoxes::setAutoAnswer(std::optional<Button> answer) { g_autoAnswer = answer; }
QString MessageBoxes::lastTitle() { return g_lastTitle; }
QString MessageBoxes::lastText() { return g_lastText; }
int MessageBoxes::shownCount() { return g_count; }

// Clears the record only: queued answers and the automatic answer stay in force.
void MessageBoxes::resetRecord()
{
    g_lastTitle.clear();
    g_lastText.clear();
    g_count = 0;
}

MessageBoxes::Button MessageBoxes::confirm(QWidget *parent, const QString &title, const QString &text,
                                           const QString &acceptText, const QString &rejectText)
{
    // Cancel is the default button, so pressing Enter straight away does not accept.
    return ask(QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel,
               acceptText, rejectText);
}

MessageBoxes::Button MessageBoxes::ask(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                       const QString &text, Buttons buttons, Button defaultButton,
                                       const QString &yesText, const QString &cancelText)
{
    g_lastTitle = title;
    g_lastText = text;
    ++g_count;
    // Each queued answer serves one box. After setNextAnswers with Yes and Cancel, the first call
    // returns Yes, the second Cancel, and the third goes on to the automatic answer or a real box.
    // Answers are not checked against the buttons asked for.
    if (!g_nextAnswers.isEmpty())
        return g_nextAnswers.takeFirst();
    if (g_autoAnswer)
        return *g_autoAnswer;

    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.setObjectName(QStringLiteral("messageBox"));
    // The theme pads buttons more than QMessageBox allows for, which clipped
    // longer texts ("Process Paymen…"): each button is made wide enough for its text.
    const auto label = [&box](QMessageBox::StandardButton which, const QString &text) {
        // Null when the box has no such button, as with Cancel in a box that offers only Ok.
        QAbstractButton *button = box.button(which);
        if (!button)
            return;
        // The text has to be set before the width is measured. An empty text keeps Qt's own
        // caption; a caption 80 pixels wide gets a minimum width of 128.
        if (!text.isEmpty())
            button->setText(text);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 48);
    };
    label(QMessageBox::Yes, yesText);
    label(QMessageBox::Cancel, cancelText);
    return static_cast<Button>(box.exec());
}
