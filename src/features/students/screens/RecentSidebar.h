#pragma once

#include <QWidget>

class QPropertyAnimation;
class QToolButton;
class QVBoxLayout;

// The collapsible strip of recent records beside a registration form: its
// frame, its toggle and its sliding width. The form's own strip fills the
// body. UI thread only.
class RecentSidebar : public QWidget {
    Q_OBJECT
protected:
    explicit RecentSidebar(const QString &objectName, QWidget *parent = nullptr);

    QToolButton *toggleButton() const { return m_toggle; }
    // Slides to the open or the closed width.
    void slide(bool expanded);
    // Empties the body and shows it only when expanded; then a fresh layout
    // under the heading, else none.
    QVBoxLayout *resetBody(bool expanded, const QString &heading, int spacing);
    QWidget *body() const { return m_body; }

private:
    QWidget *m_body = nullptr;
    QToolButton *m_toggle = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};
