#include "features/exams/screens/SubjectListScreen.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/exams/controllers/SubjectListController.h"
#include "features/exams/screens/AddSubjectModal.h"
#include "features/exams/screens/ClassSubjectSetupScreen.h"
#include "features/exams/utils/SubjectExport.h"
#include "features/exams/utils/SubjectLibraryRules.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
} // namespace

SubjectListScreen::SubjectListScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    // Buttons as tall as the fields beside them, not the theme's full height.
    StudentScreenStyle::stylePage(this, u"subjectListScreen"_s, u" QPushButton { min-height: 0px; min-width: 0px; }"_s);
    m_controller = new SubjectListController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(12);
    column->addLayout(StudentScreenStyle::pageHeading(u"Subject Management"_s,
                                                      u"Configure the master library and assign to specific classes"_s));
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(u"subjectTabs"_s);

    auto *library = new QWidget;
    auto *lib = new QVBoxLayout(library);
    lib->setContentsMargins(0, 12, 0, 0);
    auto *bar = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"subjectSearchField"_s);
    m_search->setPlaceholderText(u"Search subjects..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, QColor(0x9a, 0xa5, 0xb1)), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(36);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_page = 0;
        m_controller->onSearchChanged(t);
    });
    bar->addWidget(StudentScreenStyle::labelled(u"  Search Library"_s, m_search), 1);
    auto *add = new QPushButton(IconFont::icon(kPlusIcon, 14, Qt::white), u"New"_s);
    add->setObjectName(u"newSubjectButton"_s);
    add->setProperty("primary", true);
    add->setFixedHeight(36);
    connect(add, &QPushButton::clicked, this, [this] { openSubject(std::nullopt); });
    bar->addWidget(add, 0, Qt::AlignBottom);
    bar->addSpacing(16);
    m_export = new DataExportComponent(u"Subject_Library"_s, SubjectExport::libraryHeaders(), {}, {});
    m_export->setObjectName(u"subjectExportBar"_s);
    bar->addWidget(StudentScreenStyle::labelled(u"EXPORT"_s, m_export));
    lib->addLayout(bar);

    auto *card = new QFrame;
    card->setObjectName(u"subjectCard"_s);
    card->setStyleSheet(u"QFrame#subjectCard { background: white; border: 1px solid #e5e7eb; border-radius: 12px; }"_s);
    auto *cardColumn = new QVBoxLayout(card);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(u"Subject List"_s);
    title->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    titleRow->addWidget(title);
    m_total = new QLabel;
    m_total->setObjectName(u"subjectTotalBadge"_s);
    m_total->setStyleSheet(u"QLabel { background: #e3f2fd; color: #1565c0; border-radius: 8px; padding: 1px 8px; font-size: 11px; }"_s);
    titleRow->addWidget(m_total);
    titleRow->addStretch();
    cardColumn->addLayout(titleRow);
    m_table = new QTableWidget(0, 5);
    m_table->setObjectName(u"subjectTable"_s);
    m_table->setHorizontalHeaderLabels({u"SL"_s, u"Code"_s, u"Name"_s, u"Credits"_s, u"Action"_s});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(42);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->resizeSection(0, 50);
    header->resizeSection(1, 140);
    header->resizeSection(3, 80);
    header->resizeSection(4, 90);
    cardColumn->addWidget(m_table, 1);
    auto *pager = new QHBoxLayout;
    pager->addStretch();
    pager->addWidget(new QLabel(u"Rows per page:"_s));
    m_pageSize = new QComboBox;
    m_pageSize->setObjectName(u"pageSizeCombo"_s);
    connect(m_pageSize, &QComboBox::activated, this, [this](int index) {
        m_rowsPerPage = m_pageSize->itemData(index).toInt();
        m_page = 0;
        m_controller->refreshList();
    });
    pager->addWidget(m_pageSize);
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(u"pageLabel"_s);
    pager->addWidget(m_pageLabel);
    m_prev = new QPushButton(u"‹"_s);
    m_prev->setFixedSize(36, 32);
    m_prev->setObjectName(u"prevPageButton"_s);
    connect(m_prev, &QPushButton::clicked, this, [this] {
        --m_page;
        refresh();
    });
    m_next = new QPushButton(u"›"_s);
    m_next->setFixedSize(36, 32);
    m_next->setObjectName(u"nextPageButton"_s);
    connect(m_next, &QPushButton::clicked, this, [this] {
        ++m_page;
        refresh();
    });
    pager->addWidget(m_prev);
    pager->addWidget(m_next);
    cardColumn->addLayout(pager);
    lib->addWidget(card, 1);
    m_tabs->addTab(library, IconFont::icon(IconFont::Icon::Book, 14, kPrimary), u"Library"_s);

    m_assignments = new ClassSubjectSetupScreen(db);
    m_tabs->addTab(m_assignments, IconFont::icon(IconFont::Icon::Documents, 14, kPrimary), u"Assignments"_s);
    column->addWidget(m_tabs, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    connect(m_controller, &SubjectListController::changed, this, &SubjectListScreen::refresh);
    QTimer::singleShot(0, this, [this] { m_controller->refreshList(); });
    refresh();
}

void SubjectListScreen::refresh()
{
    const QList<QVariantMap> &rows = m_controller->subjects();
    const int count = int(rows.size());
    m_total->setText(QString::number(count) + u" Total"_s);
    const QList<QStringList> exportRows = SubjectExport::libraryRows(rows);
    m_export->setData(u"Subject_Library"_s, SubjectExport::libraryHeaders(), exportRows, exportRows);
    {
        const QSignalBlocker blocker(m_pageSize);
        m_pageSize->clear();
        for (int size : SubjectLibraryRules::pageSizeChoices(count))
            m_pageSize->addItem(QString::number(size), size);
        m_pageSize->setCurrentIndex(m_pageSize->findData(m_rowsPerPage));
    }
    const int size = SubjectLibraryRules::pageSize(count, m_rowsPerPage);
    const int pages = std::max(1, (count + size - 1) / size);
    m_page = std::clamp(m_page, 0, pages - 1);
    const int first = m_page * size;
    const int shown = std::clamp(count - first, 0, size);
    m_pageLabel->setText(count == 0 ? u"0 of 0"_s : u"%1–%2 of %3"_s.arg(first + 1).arg(first + shown).arg(count));
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < pages - 1);
    m_table->setRowCount(shown);
    for (int i = 0; i < shown; ++i) {
        const QVariantMap &row = rows.at(first + i);
        const QStringList cells = exportRows.at(first + i);
        auto *sl = new QTableWidgetItem(QString::number(first + i + 1));
        auto *code = new QTableWidgetItem(cells.at(0));
        QFont bold = code->font();
        bold.setBold(true);
        code->setFont(bold);
        code->setForeground(QColor(0x15, 0x65, 0xc0));
        auto *credits = new QTableWidgetItem(cells.at(2));
        credits->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(i, 0, sl);
        m_table->setItem(i, 1, code);
        m_table->setItem(i, 2, new QTableWidgetItem(cells.at(1)));
        m_table->setItem(i, 3, credits);
        if ((first + i) % 2 == 1) {
            for (int c = 0; c < 4; ++c)
                m_table->item(i, c)->setBackground(QColor(0x15, 0x65, 0xc0, 8));
        }
        QToolButton *edit = StudentScreenStyle::iconButton(u"editSubjectButton"_s, IconFont::Icon::Pencil, kPrimary, u"Edit"_s);
        connect(edit, &QToolButton::clicked, this, [this, row] { openSubject(row); });
        QToolButton *remove = StudentScreenStyle::iconButton(u"deleteSubjectButton"_s, kTrashIcon, kRed, u"Delete"_s);
        const QString id = row.value(u"id"_s).toString();
        const QString name = row.value(u"name"_s).toString();
        connect(remove, &QToolButton::clicked, this, [this, id, name] { confirmDelete(id, name); });
        edit->setProperty("subjectName", name);
        remove->setProperty("subjectName", name);
        m_table->setCellWidget(i, 4, StudentScreenStyle::actionCell({edit, remove}));
    }
}

void SubjectListScreen::openSubject(const std::optional<QVariantMap> &subject)
{
    if (AddSubjectModal::show(m_controller, this, subject))
        m_controller->refreshList();
}

void SubjectListScreen::confirmDelete(const QString &id, const QString &name)
{
    const auto answer = MessageBoxes::confirm(this, u"Delete "_s + name + u"?"_s,
                                              u"Removing this from the library will affect future setups."_s, u"Delete"_s,
                                              u"Cancel"_s);
    if (answer != QMessageBox::Yes)
        return;
    await(
        m_controller->deleteSubject(id), [] {},
        [this](const std::exception_ptr &error) { m_messages->showError(u"Error deleting: "_s + errorText(error)); }, this);
}
