/*
 * Builds a fixed-size card whose stacked pages stand for the states of one database read: waiting,
 * nothing to show, and a clickable list. The constructor makes the widgets and queues the read;
 * the result arrives later in a callback that fills the list and picks the page. The names are
 * also kept in the tile, because a click hands the whole set to the new window for its drop-down.
 * Success and failure both end in tablesLoaded, so a listener has to look at tables() to see what
 * came.
 */
#include "features/settings/screens/dev/DatabaseInspectorTile.h"

#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/settings/screens/dev/DatabaseInspectorView.h"
#include "features/settings/screens/dev/DevCard.h"
#include "features/settings/utils/dev/DatabaseInspector.h"

DatabaseInspectorTile::DatabaseInspectorTile(DatabaseHelper &db, QWidget *parent) : QFrame(parent), m_db(db)
{
    setObjectName(QStringLiteral("databaseInspectorTile"));
    setStyleSheet(QStringLiteral("#databaseInspectorTile { background: white; border: 1px solid #E2E8F0; "
                                 "border-radius: 12px; }"));
    setFixedSize(550, 380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);
    DevCard::heading(layout, 0xf1c0, QColor(0x25, 0x63, 0xEB), QStringLiteral("Database Tables"));
    layout->addWidget(DevCard::rule());

    // The order of the addWidget calls fixes the numbers used in loadTableNames: 0 is the spinner,
    // 1 the "No tables found" label, 2 the list. A new stack shows its first page, so the spinner
    // stays up until the read reports back.
    m_stack = new QStackedWidget;
    auto *busy = new QWidget;
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(24, QColor(0x25, 0x63, 0xEB), 3.0), 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    auto *none = new QLabel(QStringLiteral("No tables found"));
    none->setObjectName(QStringLiteral("noTables"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    m_stack->addWidget(none);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("tableList"));
    m_list->setStyleSheet(QStringLiteral("QListWidget { border: none; } QListWidget::item { padding: 6px; "
                                         "border-bottom: 1px solid #F1F5F9; }"));
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);
    layout->addWidget(DevCard::note(QStringLiteral("Click a table to inspect live data")));

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row's text is upper-cased for display, so the real table name is taken from
        // UserRole. showMaximized() does not block, and WA_DeleteOnClose frees the view when it is
        // closed.
        auto *view = new DatabaseInspectorView(m_db, item->data(Qt::UserRole).toString(), m_tables, window());
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->showMaximized();
    });

    // From the event loop: a fast read must not finish inside the constructor.
    QMetaObject::invokeMethod(this, &DatabaseInspectorTile::loadTableNames, Qt::QueuedConnection);
}

void DatabaseInspectorTile::loadTableNames()
{
    await(
        m_db.run([](SqlConnection &c) { return DatabaseInspector::tableNames(c); }),
        [this](const QStringList &names) {
            m_tables = names;
            const QIcon arrow = IconFont::icon(static_cast<IconFont::Icon>(0xf054), 12, QColor(0x94, 0xA3, 0xB8));
            for (const QString &name : names) {
                auto *item = new QListWidgetItem(arrow, name.toUpper(), m_list);
                item->setData(Qt::UserRole, name);
            }
            m_stack->setCurrentIndex(names.isEmpty() ? 1 : 2);
            emit tablesLoaded();
        },
        [this](std::exception_ptr error) {
            qWarning().noquote() << QStringLiteral("Error fetching tables: ") + errorText(error);
            // An error shares the page of an empty database; the log line above tells the two
            // apart.
            m_stack->setCurrentIndex(1);
            emit tablesLoaded();
        },
        this);
}
