#pragma once

#include <QSet>
#include <QWidget>

class DatabaseHelper;
class MessageBar;
class PromotionSettingsController;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// The "GRADE RULES" tab: one card per class with its pass rule and remark
// templates, each saved on its own. UI thread only.
class PromotionConfigView : public QWidget {
    Q_OBJECT
public:
    explicit PromotionConfigView(DatabaseHelper &db, QWidget *parent = nullptr);

    PromotionSettingsController *controller() const { return m_controller; }

private:
    void refresh();
    QWidget *card(const QString &grade);

    PromotionSettingsController *m_controller = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QSet<QString> m_expanded;
    MessageBar *m_messages = nullptr;
};
