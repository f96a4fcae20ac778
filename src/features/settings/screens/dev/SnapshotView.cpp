/*
 * Shows a decoded snapshot as a searchable table, one page at a time, and copies its raw text. The
 * constructor splits the rows into a header and records, builds the widgets and connects them. A
 * new page size, a page turn or a search first changes m_records and then calls showPage, the one
 * place that fills the table and the paging display. The table thus holds only the current page,
 * and m_records decides what that is.
 */
#include "features/settings/screens/dev/SnapshotView.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/MessageBar.h"

SnapshotView::SnapshotView(const QString &fileName, const QString &module, const BackupSnapshots::Snapshot &snapshot,
                           QWidget *parent)
    : QDialog(parent), m_csvText(snapshot.csvText)
{
    setObjectName(QStringLiteral("snapshotView"));
    setWindowTitle(fileName);
    setMinimumSize(800, 500);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("snapshotBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#snapshotBar { background: #0F172A; } #snapshotBar QLabel { color: white; }"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(18, 10, 18, 10);
    auto *titles = new QVBoxLayout;
    auto *name = new QLabel(fileName);
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    titles->addWidget(name);
    titles->addWidget(new QLabel(QStringLiteral("Category: ") + module.toUpper()));
    barLayout->addLayout(titles, 1);
    auto *copy = new QPushButton(QStringLiteral("COPY RAW"));
    copy->setObjectName(QStringLiteral("copyRawButton"));
    barLayout->addWidget(copy);
    auto *split = new QFrame;
    split->setFrameShape(QFrame::VLine);
    barLayout->addWidget(split);
    auto *restore = new QPushButton(QStringLiteral("RESTORE TABLE"));
    restore->setObjectName(QStringLiteral("restoreTableButton"));
    restore->setStyleSheet(QStringLiteral("QPushButton { background: #EA580C; color: white; padding: 6px 14px; "
                                          "border-radius: 6px; } QPushButton:disabled { background: #FDBA74; }"));
    // Putting a snapshot's rows back is not offered yet.
    restore->setEnabled(false);
    barLayout->addWidget(restore);
    auto *close = new QPushButton(QStringLiteral("CLOSE"));
    close->setObjectName(QStringLiteral("closeButton"));
    barLayout->addWidget(close);
    outer->addWidget(bar);

    // The first row is the header. first() needs a list that is not empty, so an empty snapshot
    // leaves m_columns empty and the table without columns.
    if (!snapshot.rows.isEmpty())
        m_columns = snapshot.rows.first();
    // Everything after the header is a record; mid(1) of an empty list is empty too. With 121 rows
    // the band says 120 records, shown at first as pages of 50, 50 and 20.
    m_records.setRows(snapshot.rows.mid(1));
    auto *band = new QLabel(QStringLiteral("Showing ") + QString::number(m_records.rows().size())
                            + QStringLiteral(" records found in this snapshot."));
    band->setObjectName(QStringLiteral("snapshotBand"));
    band->setStyleSheet(QStringLiteral("background: #E0F2FE; color: #075985; padding: 10px 18px;"));
    outer->addWidget(band);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(18, 12, 18, 10);
    m_list = new DataListComponent;
    m_list->searchField()->setPlaceholderText(QStringLiteral("Search records..."));
    // The raw CSV is what leaves this view (COPY RAW); the list has no export of its own.
    m_list->exportBar()->hide();
    QTableWidget *table = m_list->table();
    table->setObjectName(QStringLiteral("snapshotTable"));
    // The count must be set before the labels, because setHorizontalHeaderLabels only labels
    // columns that exist.
    table->setColumnCount(int(m_columns.size()));
    table->setHorizontalHeaderLabels(m_columns);
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setDefaultSectionSize(170);
    // The first choice equals the page size m_records starts with, so the list and the records
    // agree before the user picks another.
    m_list->setRowsPerPageChoices({kRowsPerPage, 100, 200}, QStringLiteral("Rows:"));
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_records.setRowsPerPage(rows);
        showPage();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_records.setPage(m_records.page() - 1);
        showPage();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        m_records.setPage(m_records.page() + 1);
        showPage();
    });
    connect(m_list->searchField(), &QLineEdit::textChanged, this, &SnapshotView::filter);
    bodyLayout->addWidget(m_list);
    outer->addWidget(body, 1);
    // The dialog has its own bar, so the copy notice appears inside it.
    auto *messages = new MessageBar;
    outer->addWidget(messages);

    connect(copy, &QPushButton::clicked, this, [this, messages] {
        // This is the whole text of the snapshot, whatever the search or page shows.
        QGuiApplication::clipboard()->setText(m_csvText);
        messages->showSuccess(QStringLiteral("Raw CSV copied to clipboard"));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Comes last because showPage reads the column count set above.
    showPage();
}

// Keeps the records in which at least one cell contains the trimmed text, in any case. Cells are
// tested one by one, so "anna 12" does not find a record with "Anna" in one cell and "12" in the
// next. Blank text brings all records back.
void SnapshotView::filter(const QString &text)
{
    const QString query = text.trimmed();
    const QList<QStringList> &rows = m_records.rows();
    // p is a position in the full list of records, not in the current matches or the page.
    m_records.filter([&](qsizetype p) {
        if (query.isEmpty())
            return true;
        for (const QString &cell : rows.at(p)) {
            if (cell.contains(query, Qt::CaseInsensitive))
                return true;
        }
        return false;
    });
    // The old page may lie past the end of a shorter result: from the third page of 400 records, a
    // search that leaves 20 has only page 0.
    m_records.setPage(0);
    showPage();
}

void SnapshotView::showPage()
{
    QTableWidget *table = m_list->table();
    const QList<QStringList> page = m_records.pageRows();
    // Shrinking the count also removes the rows left over from a longer page.
    table->setRowCount(int(page.size()));
    for (int r = 0; r < page.size(); ++r) {
        const QStringList &cells = page.at(r);
        // Each column gets an item even when the record is short, or the previous page's text
        // would stay there. With 5 columns and 3 cells, columns 3 and 4 become empty. setItem
        // hands the item to the table, which deletes the one it replaces.
        for (int c = 0; c < table->columnCount(); ++c)
            table->setItem(r, c, new QTableWidgetItem(c < cells.size() ? cells.at(c) : QString()));
    }
    m_list->setPaging(m_records.firstRow(), m_records.lastRow(), m_records.matchCount(), m_records.page(),
                      m_records.pageCount(), m_records.hasPrevious(), m_records.hasNext());
    // A snapshot with no records still shows its columns.
    m_list->setState(DataListComponent::State::Rows);
}
