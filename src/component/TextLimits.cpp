#include "component/TextLimits.h"

#include <functional>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "component/MessageBar.h"

using namespace Qt::StringLiterals;

namespace TextLimits {
namespace {

// Watches one editor (and, for the text boxes, their viewport, which receives
// menus and drops) and lets through only what fits.
class Limit : public QObject {
public:
    Limit(QWidget *edit, QString field, int maxLength)
        : QObject(edit), m_edit(edit), m_line(qobject_cast<QLineEdit *>(edit)),
          m_plain(qobject_cast<QPlainTextEdit *>(edit)), m_rich(qobject_cast<QTextEdit *>(edit)),
          m_field(std::move(field)), m_max(maxLength)
    {
        edit->installEventFilter(this);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(edit))
            area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent *>(event));
        case QEvent::ContextMenu:
            // A page that builds its own menu, or none, is left alone.
            if (m_edit->contextMenuPolicy() != Qt::DefaultContextMenu)
                return false;
            return contextMenu(static_cast<QContextMenuEvent *>(event));
        case QEvent::InputMethod: {
            // Devanagari typed through an input method arrives here, not as keys.
            const auto *input = static_cast<QInputMethodEvent *>(event);
            if (m_line || readOnly() || input->commitString().size() <= room())
                return false;
            showFull();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (readOnly() || !drop->mimeData()->hasText() || drop->mimeData()->text().size() <= room())
                return false;
            drop->ignore();
            MessageBar::forWidget(m_edit)->showWarning(u"%1: longer than %2 characters; nothing was dropped"_s
                                                           .arg(m_field)
                                                           .arg(m_max));
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool readOnly() const
    {
        return m_line ? m_line->isReadOnly() : m_plain ? m_plain->isReadOnly() : m_rich->isReadOnly();
    }

    // Characters left once the selection, which a paste replaces, is gone.
    qsizetype room() const
    {
        qsizetype used = 0;
        if (m_line)
            used = m_line->text().size() - m_line->selectedText().size();
        else if (m_plain)
            used = m_plain->document()->characterCount() - 1 - m_plain->textCursor().selectedText().size();
        else
            used = m_rich->document()->characterCount() - 1 - m_rich->textCursor().selectedText().size();
        return qMax<qsizetype>(0, m_max - used);
    }

    bool keyPress(QKeyEvent *key)
    {
        if (readOnly())
            return false;
        if (key->matches(QKeySequence::Paste)) {
            paste();
            return true;
        }
        // A one-line field stops at its maxLength by itself.
        if (m_line || room() > 0)
            return false;
        const bool typed = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || (!key->text().isEmpty() && key->text().at(0).isPrint()
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)));
        if (!typed)
            return false;
        showFull();
        return true;
    }

    void showFull() { MessageBar::forWidget(m_edit)->showWarning(u"%1: at most %2 characters"_s.arg(m_field).arg(m_max)); }

    bool contextMenu(QContextMenuEvent *event)
    {
        QMenu *menu = m_line    ? m_line->createStandardContextMenu()
                      : m_plain ? m_plain->createStandardContextMenu(event->pos())
                                : m_rich->createStandardContextMenu(event->pos());
        // The menu's own paste would hand the whole clipboard to the editor.
        // The line edit's actions carry no names: its paste is known by its text.
        const QString linePaste = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction *own : menu->actions()) {
            if (own->objectName() != u"edit-paste" && !(m_line && own->text().startsWith(linePaste)))
                continue;
            auto *paste = new QAction(own->text(), menu);
            paste->setObjectName(u"edit-paste"_s);
            paste->setEnabled(own->isEnabled());
            menu->insertAction(own, paste);
            menu->removeAction(own);
            connect(paste, &QAction::triggered, this, [this] { this->paste(); });
            break;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    void paste()
    {
        QString text = QApplication::clipboard()->text();
        const qsizetype left = room();
        if (m_line) {
            // One character past the room is enough to know the paste is cut.
            text = oneLine(text, left + 1);
        } else if (text.size() <= left) {
            if (m_plain)
                m_plain->paste();
            else
                m_rich->paste();
            return;
        }
        const bool cut = text.size() > left;
        if (cut) {
            text.truncate(left);
            if (!text.isEmpty() && text.back().isHighSurrogate())
                text.chop(1);
        }
        if (m_line)
            m_line->insert(text);
        else if (m_plain)
            m_plain->insertPlainText(text);
        else
            m_rich->insertPlainText(text);
        if (cut)
            showCut();
    }

    // A copied spreadsheet cell or line ends in a line break the field would
    // keep unseen and the store refuse: breaks and tabs become one space, a
    // trailing one goes. At most `enough` characters.
    static QString oneLine(const QString &text, qsizetype enough)
    {
        QString out;
        out.reserve(qMin(text.size(), enough));
        bool gap = false;
        for (const QChar c : text) {
            if (c == u'\r' || c == u'\n' || c == u'\t') {
                gap = true;
                continue;
            }
            if (gap && !out.isEmpty())
                out += u' ';
            gap = false;
            out += c;
            if (out.size() >= enough)
                break;
        }
        return out;
    }

    void showCut() { MessageBar::forWidget(m_edit)->showWarning(cutMessage(m_field, m_max)); }

    QWidget *m_edit;
    QLineEdit *m_line;
    QPlainTextEdit *m_plain;
    QTextEdit *m_rich;
    QString m_field;
    int m_max;
};

} // namespace

QString cutMessage(const QString &field, int maxLength)
{
    return u"%1: longer than %2 characters; the paste was cut to fit"_s.arg(field).arg(maxLength);
}

void limitLine(QLineEdit *edit, const QString &field, int maxLength)
{
    edit->setMaxLength(maxLength);
    new Limit(edit, field, maxLength);
}

void limitLines(QPlainTextEdit *edit, const QString &field, int maxLength)
{
    new Limit(edit, field, maxLength);
}

void limitLines(QTextEdit *edit, const QString &field, int maxLength)
{
    edit->setAcceptRichText(false);
    new Limit(edit, field, maxLength);
}

} // namespace TextLimits
