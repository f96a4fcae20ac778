#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "features/finance/screens/FeePdfSaving.h"

class DataListComponent;
class DatabaseHelper;
class RowWindowModel;
class WindowedList;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

// The "FEE BOOK" tab of the receipt centre: the student directory with what
// each still owes, one student's passbook and the fee statement PDFs (one
// student, or the ticked ones in one file). A page is read as it is shown,
// and "All" reads its rows as they scroll into view; the ticks are kept on
// the connection. Writes nothing. UI thread only.
class FeeBookTab : public QWidget {
    Q_OBJECT
public:
    explicit FeeBookTab(DatabaseHelper &db, QWidget *parent = nullptr);

    // The centre's filters; the directory loads again only when they differ.
    void setInputs(const QString &search, const std::optional<QString> &grade, const std::optional<QString> &section);

    // The rows shown (a page, or every row as it is read) and the count.
    RowWindowModel *model() const { return m_model; }
    int total() const { return m_total; }
    int selectedCount() const;

    // The Devanagari name of a Bikram Sambat month name; "-" for none.
    static QString formatNepaliMonth(const QString &name);

    // How an export writes its statement: on a pool thread, each student's
    // book read in a database job of its own, so the database stays free for
    // the rest of the program between books. Any thread.
    static FeePdfSaving::Build statementBuild(DatabaseHelper &db, const QList<QVariantMap> &students,
                                              const std::optional<QList<QVariantMap>> &singleLedger,
                                              const std::optional<QVariantMap> &schoolHeader);

signals:
    void directoryShown();
    // A tick, or the heading box, has reached the kept ticks.
    void selectionShown();
    void passbookShown();
    void exportFinished();

private:
    // A page of the directory for the filters; new filters drop the ticks.
    void loadPage(bool newFilters);
    void render();
    void tickShown(bool on);
    void showPassbook(const QVariantMap &row);
    // The students of a single export, or none for the ticked ones.
    void exportStatements(const QString &stem, const std::optional<QVariantMap> &student,
                          const std::optional<QList<QVariantMap>> &singleLedger);

    DatabaseHelper &m_db;
    bool m_loadedOnce = false;
    QString m_search;
    std::optional<QString> m_grade, m_section;
    quint64 m_generation = 0;
    std::optional<QVariantMap> m_schoolHeader;

    int m_total = 0;
    int m_pageSize = 15;
    int m_page = 0;

    RowWindowModel *m_model = nullptr;
    WindowedList *m_ticks = nullptr;
    DataListComponent *m_list = nullptr;
    QTableView *m_table = nullptr;
    QCheckBox *m_all = nullptr;
    QLabel *m_selected = nullptr;
    QPushButton *m_export = nullptr;
};
