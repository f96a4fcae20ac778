#include "PageChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

namespace {

// A pixel either way is rounding, not a cut.
constexpr int kSlack = 2;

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
    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        // A line edit's own clear and action buttons are Qt's to size.
        if (!w->isVisibleTo(page) || w->isWindow() || qobject_cast<const QLineEdit *>(w->parentWidget()))
            continue;
        if (const auto *header = qobject_cast<const QHeaderView *>(w)) {
            checkHeader(header, page, faults);
            continue;
        }
        if (!qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QLabel *>(w))
            continue;
        const QString text = textOf(w);
        if (textCut(w) && qEnvironmentVariableIsSet("GALLERY_DEBUG")) {
            if (QWidget *top = w->window()->findChild<QWidget *>(qEnvironmentVariable("GALLERY_DEBUG")))
                top->grab().save(QStringLiteral("/tmp/gallery-debug.png"));
            for (const QWidget *p = w; p && p != page; p = p->parentWidget())
                std::fprintf(stderr, "  %s %s %dx%d min %dx%d explicit %dx%d max %d vpol %d\n", p->metaObject()->className(), qPrintable(p->objectName()), p->width(), p->height(), p->minimumSizeHint().width(), p->minimumSizeHint().height(), p->minimumWidth(), p->minimumHeight(), p->maximumHeight(), int(p->sizePolicy().verticalPolicy()));
        }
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
