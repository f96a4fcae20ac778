#include "PageChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>


namespace {

// A pixel either way is rounding, not a cut.
constexpr int kSlack = 2;
// Rows a table shows at the least (when it has them), scrolled to or not.
constexpr int kRowsShown = 4;

QString describe(const QWidget *w, const QString &text)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    const QString shown = text.simplified();
    return shown.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, shown.left(40));
}

bool isViewport(const QWidget *w)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w;
}

// Cut by a parent: part of the control lies outside a parent that does not
// scroll to show it.
bool cutByParent(const QWidget *w, const QWidget *page)
{
    QRect r = w->geometry();
    for (const QWidget *p = w->parentWidget(); p && p != page->parentWidget(); p = p->parentWidget()) {
        if (isViewport(p))
            return false;
        if (!p->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(r))
            return true;
        r.translate(p->pos());
    }
    return false;
}

QString textOf(const QWidget *w)
{
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    return {};
}

// A button or a one-line label narrower than its own text asks for.
bool textCut(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->wordWrap() || l->text().isEmpty())
            return false;
    } else if (textOf(w).isEmpty()) {
        return false;
    }
    const QSize need = w->sizeHint();
    return w->width() + kSlack < need.width() || w->height() + kSlack < w->minimumSizeHint().height();
}

void checkHeader(const QHeaderView *header, const QWidget *page, QStringList &faults)
{
    const QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = model->headerData(logical, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        const int need = header->sectionSizeHint(logical);
        if (header->sectionSize(logical) + kSlack < need) {
            faults << QStringLiteral("column %1 is cut (%2 px of %3)")
                          .arg(describe(header->parentWidget(), text))
                          .arg(header->sectionSize(logical))
                          .arg(need);
        }
    }
    Q_UNUSED(page);
}

} // namespace

namespace PageChecks {

QStringList check(const QScrollArea &slot, bool widthToo)
{
    QStringList faults;
    QWidget *page = slot.widget();
    if (!page)
        return {QStringLiteral("no page in the page slot")};
    if (widthToo) {
        const int over = page->width() - slot.viewport()->width();
        if (over > 0 || slot.horizontalScrollBar()->maximum() > 0)
            faults << QStringLiteral("the page is %1 px wider than the window").arg(std::max(over, 1));
    }
    // A page's save bar stays in view however long the page above it.
    for (const QWidget *bar : page->findChildren<QWidget *>(QStringLiteral("saveBar"))) {
        if (!bar->isVisibleTo(page))
            continue;
        const QRect shown(bar->mapTo(slot.viewport(), QPoint(0, 0)), bar->size());
        if (!slot.viewport()->rect().adjusted(0, 0, 0, kSlack).contains(shown))
            faults << QStringLiteral("saveBar is out of view (at y %1 of %2)").arg(shown.bottom()).arg(slot.viewport()->height());
    }

    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        // A line edit's own clear and action buttons are Qt's to size.
        if (!w->isVisibleTo(page) || w->isWindow() || qobject_cast<const QLineEdit *>(w->parentWidget()))
            continue;
        // A panel of the page that scrolls sideways hides its right edge as
        // surely as the page would (a table may: its columns scroll).
        if (const auto *area = qobject_cast<const QScrollArea *>(w)) {
            // A grid that is a table in all but name (the routine's days by
            // classes) scrolls sideways as a table does.
            static const QStringList wideByDesign{QStringLiteral("routineGridScroll")};
            if (widthToo && area->horizontalScrollBar()->maximum() > 0 && !wideByDesign.contains(area->objectName()))
                faults << QStringLiteral("%1 scrolls sideways by %2 px")
                              .arg(describe(w, {}))
                              .arg(area->horizontalScrollBar()->maximum());
            continue;
        }
        // A table with rows to show shows a few of them, not a sliver.
        if (const auto *table = qobject_cast<const QTableView *>(w)) {
            const int rows = table->model() ? table->model()->rowCount() : 0;
            const int rowHeight = rows > 0 ? table->rowHeight(0) : 0;
            const int want = std::min(rows, kRowsShown);
            if (rowHeight > 0 && table->viewport()->height() / rowHeight < want)
                faults << QStringLiteral("%1 shows %2 of %3 rows")
                              .arg(describe(w, {}))
                              .arg(table->viewport()->height() / rowHeight)
                              .arg(rows);
        }
        if (const auto *header = qobject_cast<const QHeaderView *>(w)) {
            checkHeader(header, page, faults);
            continue;
        }
        if (!qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QLabel *>(w))
            continue;
        const QString text = textOf(w);
        if (textCut(w)) {
            faults << QStringLiteral("%1 is cut (%2×%3 px of %4×%5)")
                          .arg(describe(w, text))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(w->sizeHint().width())
                          .arg(w->minimumSizeHint().height());
        } else if (cutByParent(w, page)) {
            faults << QStringLiteral("%1 runs outside its panel").arg(describe(w, text));
        }
    }
    return faults;
}

} // namespace PageChecks
