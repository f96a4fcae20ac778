#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "features/finance/data/AdvanceRepository.h"

class DatabaseHelper;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class WalletLineModel;

// The "WALLET" tab of the receipt centre: one line per student wallet
// (opening, used, remaining) over the centre's filters, a statement dialog
// and the wallet statement PDFs. It holds the lines, not the movements: a
// statement or an export reads its student's movements when asked, as they
// were when the lines were read. Writes nothing. UI thread only.
class WalletHistoryTab : public QWidget {
    Q_OBJECT
public:
    using Line = AdvanceRepository::WalletLine;
    // A ticked student: the filter and the last movement its line was read
    // with, so the export gives the movements the line was made of.
    struct Entry {
        QString studentId;
        FeeReportFilter filter;
        qint64 asOf = 0;
    };

    explicit WalletHistoryTab(DatabaseHelper &db, QWidget *parent = nullptr);

    void setInputs(const QString &search, const std::optional<QString> &grade, const std::optional<QString> &section,
                   const std::optional<QDate> &start, const std::optional<QDate> &end);

    const QList<Line> &lines() const { return m_lines; }
    const QList<Entry> &selection() const { return m_selection; }

    // A stored stamp as its Bikram Sambat "yyyy-MM-dd"; "-" for none.
    static QString toBS(const QVariant &stamp);
    // "Statement_" and the name with each space as "_", made safe for a file name.
    static QString statementStem(const QVariantMap &newest);

signals:
    void groupsShown();
    void statementShown();
    void exportFinished();

private:
    void reload();
    void render();
    bool isSelected(const QString &studentId) const;
    void setTicked(const QString &studentId, bool on);
    void openStatement(const Line &line);
    void showStatement(const QVariantMap &newest, const WalletStory::Statement &statement, const Entry &entry);
    void exportPdf(const QList<Entry> &entries, const QString &stem);
    Entry entryFor(const QString &studentId) const;

    DatabaseHelper &m_db;
    FeeReportFilter m_filter;
    quint64 m_generation = 0;

    QList<Line> m_lines;
    qint64 m_asOf = 0;
    QList<Entry> m_selection;
    QSet<QString> m_selectedIds; // the selection's students, for painting

    QStackedWidget *m_stack = nullptr;
    QTableView *m_table = nullptr;
    WalletLineModel *m_model = nullptr;
    QCheckBox *m_all = nullptr;
    QPushButton *m_export = nullptr;
};
