#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class DatabaseHelper;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The "WALLET" tab of the receipt centre: one line per student wallet
// (opening, used, remaining) over the centre's filters, a statement dialog
// and the wallet statement PDFs. Writes nothing. UI thread only.
class WalletHistoryTab : public QWidget {
    Q_OBJECT
public:
    // A student id with that student's movements, newest first.
    using Group = QPair<QString, QList<QVariantMap>>;

    explicit WalletHistoryTab(DatabaseHelper &db, QWidget *parent = nullptr);

    void setInputs(const QString &search, const std::optional<QString> &grade, const std::optional<QString> &section,
                   const std::optional<QDate> &start, const std::optional<QDate> &end);

    const QList<Group> &groups() const { return m_groups; }
    const QList<Group> &selection() const { return m_selection; }

    // A stored stamp as its Bikram Sambat "yyyy-MM-dd"; "-" for none.
    static QString toBS(const QVariant &stamp);
    // "Statement_" and the name with each space as "_", made safe for a file name.
    static QString statementStem(const QVariantMap &newest);

signals:
    void groupsShown();
    void exportFinished();

private:
    void reload();
    void render();
    bool isSelected(const QString &studentId) const;
    void showStatement(const Group &group);
    void exportPdf(const QList<Group> &entries, const QString &stem);

    DatabaseHelper &m_db;
    QString m_search;
    std::optional<QString> m_grade, m_section;
    std::optional<QDate> m_start, m_end;
    quint64 m_generation = 0;

    QList<Group> m_groups;
    QList<Group> m_selection;

    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_all = nullptr;
    QPushButton *m_export = nullptr;
};
