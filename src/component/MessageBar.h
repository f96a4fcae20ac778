#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

// The short message bar in which a page shows the outcome of an action: red
// for an error, green for a success, orange for a refused input, slate for a
// plain note. A page places one at its bottom; it stays hidden until a
// message comes and hides itself again after the message's time, or, for
// a message shown until closed, when the clerk closes it.
// UI thread only.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Info, Success, Warning, Error };
    static constexpr int kDefaultMs = 4000;
    // A time that never runs out: the bar shows its close button and stays.
    static constexpr int kUntilClosed = -1;

    explicit MessageBar(QWidget *parent = nullptr);

    void showError(const QString &text, int ms = kDefaultMs);
    void showSuccess(const QString &text, int ms = kDefaultMs);
    void showWarning(const QString &text, int ms = kDefaultMs);
    void showInfo(const QString &text, int ms = kDefaultMs);
    void showMessage(Kind kind, const QString &text, int ms = kDefaultMs);
    void dismiss();

    // The last message shown (kept after the bar hides, for tests and logs).
    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    bool isShowing() const;

    // The bar that belongs to `from`: the nearest one placed by `from` or one
    // of its ancestors; failing that, one floating over the bottom of the
    // window, created on first use. Components that sit inside a page use
    // this instead of being handed the page's bar.
    static MessageBar *forWidget(QWidget *from);

signals:
    void messageShown(MessageBar::Kind kind, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeFloating();
    void bringIntoView();

    QLabel *m_label = nullptr;
    QToolButton *m_close = nullptr;
    QTimer *m_timer = nullptr;
    QString m_text;
    Kind m_kind = Kind::Info;
    bool m_floating = false;
};
