#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "component/NepaliDateRangePicker.h"

class DatabaseHelper;
class QComboBox;
class BarFlowLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

// The receipt centre ("FINANCE CENTER"): one filter bar, one row of summary
// cards and five tabs (fee receipts, fee book, wallet, income, expenses),
// each running its own queries with the bar's filters. The page itself runs
// only the summary and drop-down reads and writes nothing. UI thread only.
class ReceiptCenterScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { Fees = 0, FeeBook, Wallet, Income, Expenses, TabCount };

    explicit ReceiptCenterScreen(DatabaseHelper &db, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    // The search text and the category as one text, as the income and
    // expense searches take it.
    static QString combinedSearch(const QString &search, const std::optional<QString> &category);
    // "Npr. " and the amount rounded, grouped the Indian way ("12,34,567").
    static QString cardMoney(double amount);

    int currentTab() const;
    bool isLoaded() const { return m_loaded; }
    QWidget *tabView(int tab) const { return m_views.at(static_cast<std::size_t>(tab)); }

    // Tests: the next date button answers this instead of opening the picker.
    static void setNextDateRange(std::optional<GregorianDateRange> range);

signals:
    // A summary or drop-down read has been applied.
    void summaryShown();
    void dropdownsShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTabChanged(int index);
    void loadDropdowns();
    void loadSummary();
    void pickDateRange();
    void refresh(bool pushInputs);
    void fillCombo(QComboBox *box, const QString &label, const QStringList &items, const std::optional<QString> &value);
    void rebuildCards();
    QWidget *makeTabView(int index);
    void pushInputs(int index);
    void dropViews();

    DatabaseHelper &m_db;
    std::function<void()> m_onBack;

    QString m_search;
    std::optional<QString> m_class, m_section, m_category;
    std::optional<QDate> m_start, m_end;
    QStringList m_classes, m_sections, m_categories;
    QVariantMap m_summary;
    int m_itemCount = 0;
    double m_total = 0.0;
    bool m_loaded = false;
    quint64 m_summaryGeneration = 0;
    quint64 m_listGeneration = 0;

    QLineEdit *m_searchField = nullptr;
    QPushButton *m_dateButton = nullptr;
    QComboBox *m_classBox = nullptr;
    QComboBox *m_sectionBox = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_centreTitle = nullptr;
    QTabBar *m_tabs = nullptr;
    QWidget *m_cardsArea = nullptr;
    BarFlowLayout *m_cards = nullptr;
    QStackedWidget *m_content = nullptr;
    QStackedWidget *m_viewStack = nullptr;
    std::array<QWidget *, TabCount> m_views{};
};
