#include "PageChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHelpEvent>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include "component/TableSizing.h"
#include "core/theme/CutTextTips.h"
#include "core/theme/DialogFit.h"

namespace {

// A pixel either way is rounding, not a cut.
constexpr int kSlack = 2;
// Rows of a list whose cells are measured for a cut: a page's worth.
constexpr int kCellRowsRead = 30;
// Rows a list shows at the least (when it has them) before the page must
// scroll: what the page above it leaves of the window counts, not the
// table's own height.
constexpr int kRowsShown = 8;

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

// The part of `w` the window shows with every scroll area at its top: each
// parent (the page slot's viewport, a panel that scrolls on its own) clips it.
QRect shownInWindow(const QWidget *w, const QScrollArea &slot)
{
    QRect r = w->rect();
    for (const QWidget *at = w; at && at != slot.viewport(); at = at->parentWidget()) {
        if (!at->parentWidget())
            return {};
        r.translate(at->pos());
        r = r.intersected(at->parentWidget()->rect());
    }
    return r;
}

// What Qt shows of a caption: a lone "&" marks a shortcut and is not drawn,
// "&&" draws one "&". Empty when the caption has no lone "&".
QString shownIfMnemonic(const QString &written)
{
    QString shown;
    bool lone = false;
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written.at(i) != u'&') {
            shown += written.at(i);
        } else if (i + 1 < written.size() && written.at(i + 1) == u'&') {
            shown += u'&';
            ++i;
        } else {
            lone = true;
        }
    }
    return lone ? shown : QString();
}

void checkCaption(const QWidget *w, const QString &written, QStringList &faults)
{
    const QString shown = shownIfMnemonic(written);
    if (!shown.isNull())
        faults << QStringLiteral("%1 shows as \"%2\"").arg(describe(w, written), shown.simplified());
}

// Icons are images drawn from the program's own font (one it lacks warns as
// it is drawn): a control set in an icon font, or rich text naming one, draws
// whatever the machine has installed, or blank boxes.
void checkIconFont(const QWidget *w, const QString &text, QStringList &faults)
{
    static const QRegularExpression iconFamily(QStringLiteral("font-family:[^;\"]*awesome"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (w->font().family().contains(QLatin1String("awesome"), Qt::CaseInsensitive) || text.contains(iconFamily))
        faults << QStringLiteral("%1 draws with the machine's icon font").arg(describe(w, {}));
}

// How far apart a list's rows are, for a table or a one-column list with
// rows; 0 for anything else.
int rowPitch(const QWidget *w)
{
    if (const auto *table = qobject_cast<const QTableView *>(w))
        return table->model() && table->model()->rowCount() > 0 ? table->rowHeight(0) : 0;
    const auto *list = qobject_cast<const QListView *>(w);
    if (!list || !list->model() || list->model()->rowCount() == 0 || list->viewMode() != QListView::ListMode ||
        list->flow() != QListView::TopToBottom)
        return 0;
    const QAbstractItemModel *model = list->model();
    const QRect first = list->visualRect(model->index(0, list->modelColumn()));
    if (model->rowCount() > 1)
        return list->visualRect(model->index(1, list->modelColumn())).top() - first.top();
    return first.height() + 2 * list->spacing();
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

// Hides the tip shown and lets it go: a tip still fading takes the next
// hover's text as a clerk's pointer never meets it.
void tipGone()
{
    QToolTip::hideText();
    QEventLoop loop;
    QTimer poll;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (!QToolTip::isVisible())
            loop.quit();
    });
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(10);
    giveUp.start(5000);
    if (QToolTip::isVisible())
        loop.exec();
}

// What the table shows on hover over the cell or section at `pos`, hovered
// alone: once the previous tip is gone.
QString hoverText(QWidget *viewport, const QPoint &pos)
{
    tipGone();
    QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport, &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    tipGone();
    return shown;
}

// A cell in view too narrow for its text, by the cell's own size hint (the
// program's one measure), shows an ellipsis and its whole text on hover; a
// date or a figure is never cut. One fault a column.
void checkCutCells(QAbstractItemView *view, QStringList &faults)
{
    const QAbstractItemModel *model = view->model();
    if (!model || qobject_cast<QHeaderView *>(view))
        return;
    const QRect shown = view->viewport()->rect();
    QSet<int> faulted;
    for (int row = 0; row < std::min(model->rowCount(), kCellRowsRead); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view->visualRect(index);
            if (faulted.contains(column) || cell.isEmpty() || !shown.intersects(cell))
                continue;
            const QString whole = CutTextTips::wholeTextIfCut(view, index);
            if (whole.isNull())
                continue;
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            QString fault;
            if (TableSizing::isFigure(whole))
                fault = QStringLiteral("cuts the figure \"%1\" (%2 px of %3)")
                            .arg(whole)
                            .arg(cell.width())
                            .arg(view->sizeHintForIndex(index).width());
            else if (view->textElideMode() == Qt::ElideNone)
                fault = QStringLiteral("cuts \"%1\" without an ellipsis").arg(whole.left(40));
            else if (index.data(Qt::ToolTipRole).toString().isEmpty() && hoverText(view->viewport(), cell.center()) != whole)
                fault = QStringLiteral("cuts \"%1\" and does not show it on hover").arg(whole.left(40));
            if (fault.isEmpty())
                continue;
            faulted.insert(column);
            faults << QStringLiteral("%1 column \"%2\" %3").arg(describe(view, {}), header, fault);
        }
    }
}

// The money and action columns of a list lie in its view with the table
// scrolled to its left edge: a clerk never scrolls sideways to read what is
// owed or to press a row's button.
void checkKeptColumns(const QHeaderView *header, QStringList &faults)
{
    const QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        const QString text = model->headerData(logical, Qt::Horizontal).toString();
        const auto *table = qobject_cast<const QTableView *>(header->parentWidget());
        if (header->isSectionHidden(logical) ||
            !(table ? TableSizing::isKept(table, logical) : TableSizing::keepsInView(text)))
            continue;
        const int left = header->sectionPosition(logical);
        const int right = left + header->sectionSize(logical);
        if (right > header->width() + kSlack) {
            faults << QStringLiteral("column %1 lies outside the table's view (%2 to %3 px of %4)")
                          .arg(describe(header->parentWidget(), text))
                          .arg(left)
                          .arg(right)
                          .arg(header->width());
        }
    }
}

// Whether a font the text would fall back to has a glyph for the character:
// Qt draws the empty box of glyph 0 when none has.
bool drawable(const QFont &font, char32_t character)
{
    static QHash<QString, QHash<char32_t, bool>> known;
    QHash<char32_t, bool> &ofFont = known[font.key()];
    if (const auto found = ofFont.constFind(character); found != ofFont.cend())
        return *found;
    QTextLayout layout(QString::fromUcs4(&character, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    bool drawn = !runs.isEmpty();
    for (const QGlyphRun &run : runs)
        drawn = drawn && !run.glyphIndexes().contains(0);
    ofFont.insert(character, drawn);
    return drawn;
}

// A character that stands alone in a text: not a space, a joiner, a
// variation selector or a mark drawn with the letter before it.
bool standsAlone(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return false;
    default:
        // An image in rich text (an icon) stands in the text as U+FFFC.
        return c != 0xFFFC;
    }
}

void checkGlyphs(const QWidget *w, const QFont &font, const QString &text, QStringList &faults)
{
    const QString plain = Qt::mightBeRichText(text) ? [&] {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }()
                                                    : text;
    QString missing;
    for (const char32_t c : plain.toUcs4()) {
        if (standsAlone(c) && !drawable(font, c) && !missing.contains(QString::fromUcs4(&c, 1)))
            missing += QString::fromUcs4(&c, 1);
    }
    if (missing.isEmpty())
        return;
    QStringList codes;
    for (const char32_t c : missing.toUcs4())
        codes << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    faults << QStringLiteral("%1 draws %2 as empty boxes").arg(describe(w, text), codes.join(QLatin1Char(' ')));
}

// Rows of a list the gallery reads for their characters: a page's worth.
constexpr int kRowsRead = 30;

// A control of the page itself: a line edit's own clear and action buttons
// are Qt's to size; a dialog the page opened is a window of its own, read on
// its own.
bool shownOnPage(const QWidget *w, const QWidget *page)
{
    return w->isVisibleTo(page) && !w->isWindow() && w->window() == page->window() &&
           !qobject_cast<const QLineEdit *>(w->parentWidget());
}

void checkWidth(const QScrollArea &slot, QStringList &faults)
{
    const int over = slot.widget()->width() - slot.viewport()->width();
    if (over > 0 || slot.horizontalScrollBar()->maximum() > 0)
        faults << QStringLiteral("the page is %1 px wider than the window").arg(std::max(over, 1));
}

// A panel of the page that scrolls sideways hides its right edge as surely
// as the page would (a table may: its columns scroll).
void checkSideways(const QScrollArea *area, QStringList &faults)
{
    // A grid that is a table in all but name (the routine's days by
    // classes) scrolls sideways as a table does.
    static const QStringList wideByDesign{QStringLiteral("routineGridScroll")};
    if (area->horizontalScrollBar()->maximum() > 0 && !wideByDesign.contains(area->objectName()))
        faults << QStringLiteral("%1 scrolls sideways by %2 px").arg(describe(area, {})).arg(area->horizontalScrollBar()->maximum());
}

// A list with rows shows `want` of them in the window, the page scrolled to its top.
void checkRowsShown(const QAbstractItemView *view, const QScrollArea &slot, int pitch, int want, QStringList &faults)
{
    const int shown = std::max(0, shownInWindow(view->viewport(), slot).height()) / pitch;
    if (shown < want)
        faults << QStringLiteral("%1 shows %2 of %3 rows without scrolling the page")
                      .arg(describe(view, {}))
                      .arg(shown)
                      .arg(view->model()->rowCount());
}

// A button's or a label's text: whole, in the program's font, as written.
void checkControl(const QWidget *w, const QWidget *page, QStringList &faults)
{
    if (!qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QLabel *>(w))
        return;
    const QString text = textOf(w);
    checkIconFont(w, text, faults);
    const auto *label = qobject_cast<const QLabel *>(w);
    if (!label || label->buddy())
        checkCaption(w, text, faults);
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

} // namespace

namespace PageChecks {

QStringList undrawnCharacters(const QScrollArea &slot)
{
    return slot.widget() ? undrawnCharacters(*slot.widget()) : QStringList();
}

QStringList undrawnCharacters(const QWidget &window)
{
    QStringList faults;
    const QWidget *page = &window;
    for (const QWidget *w : page->findChildren<QWidget *>()) {
        // A dialog over the page is read on its own.
        if (!w->isVisibleTo(page) || w->window() != page->window())
            continue;
        const QFont &font = w->font();
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            checkGlyphs(w, font, label->text(), faults);
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            checkGlyphs(w, font, button->text(), faults);
        } else if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                checkGlyphs(w, font, tabs->tabText(i), faults);
        } else if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
            checkGlyphs(w, font, group->title(), faults);
        } else if (const auto *field = qobject_cast<const QLineEdit *>(w)) {
            checkGlyphs(w, font, field->text() + field->placeholderText(), faults);
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            checkGlyphs(w, font, combo->currentText(), faults);
        } else if (const auto *header = qobject_cast<const QHeaderView *>(w)) {
            for (int i = 0; header->model() && i < header->count(); ++i)
                checkGlyphs(w, font, header->model()->headerData(i, header->orientation()).toString(), faults);
        } else if (const auto *view = qobject_cast<const QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < std::min(model->rowCount(), kRowsRead); ++row) {
                for (int column = 0; column < model->columnCount(); ++column)
                    checkGlyphs(w, font, model->index(row, column).data().toString(), faults);
            }
        }
    }
    faults.removeDuplicates();
    return faults;
}


QStringList dialogInFreeArea(const QDialog &dialog)
{
    const QRect area = DialogFit::freeArea(&dialog);
    const QRect frame = dialog.frameGeometry();
    QStringList faults;
    if (!area.contains(frame))
        faults << QStringLiteral("%1 (%2×%3 at %4,%5) lies outside the screen's free area (%6×%7)")
                      .arg(describe(&dialog, {}))
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(area.width())
                      .arg(area.height());
    // Its buttons lie in its own view, not under a scroll or past its edge.
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&dialog) || button->text().isEmpty())
            continue;
        const bool scrolls = [&] {
            for (const QWidget *p = button->parentWidget(); p && p != &dialog; p = p->parentWidget())
                if (isViewport(p))
                    return true;
            return false;
        }();
        const QRect at(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        if (!scrolls && !dialog.rect().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(at))
            faults << QStringLiteral("%1 lies outside its dialog").arg(describe(button, button->text()));
    }
    return faults;
}

QStringList saveBarsInView(const QScrollArea &slot)
{
    QStringList faults;
    QWidget *page = slot.widget();
    if (!page)
        return faults;
    // A page's save bar (the amount and the button that takes it) stays in
    // view, whole, however long or wide the page beside and above it.
    for (const QWidget *bar : page->findChildren<QWidget *>(QStringLiteral("saveBar"))) {
        if (!bar->isVisibleTo(page))
            continue;
        const QRect shown(bar->mapTo(slot.viewport(), QPoint(0, 0)), bar->size());
        if (!slot.viewport()->rect().adjusted(0, 0, kSlack, kSlack).contains(shown))
            faults << QStringLiteral("saveBar is out of view (%1 to %2 across, down to %3, of %4×%5)")
                          .arg(shown.left())
                          .arg(shown.right())
                          .arg(shown.bottom())
                          .arg(slot.viewport()->width())
                          .arg(slot.viewport()->height());
    }
    return faults;
}

QStringList check(const QScrollArea &slot, bool widthToo, bool rowsToo)
{
    QStringList faults;
    QWidget *page = slot.widget();
    if (!page)
        return {QStringLiteral("no page in the page slot")};
    if (widthToo)
        checkWidth(slot, faults);
    faults << saveBarsInView(slot);

    const QList<QWidget *> widgets = page->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        if (!shownOnPage(w, page))
            continue;
        // A panel of the page that scrolls sideways hides its right edge as
        // surely as the page would (a table may: its columns scroll).
        if (const auto *area = qobject_cast<const QScrollArea *>(w)) {
            if (widthToo)
                checkSideways(area, faults);
            continue;
        }
        // A list with rows to show shows a page of them in the window as the
        // page opens, not a sliver below filters and cards: a table, or a
        // list of one column (a class's students beside a form).
        if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(w)))
            checkCutCells(view, faults);
        if (const int pitch = rowsToo ? rowPitch(w) : 0; pitch > 0) {
            const auto *view = static_cast<const QAbstractItemView *>(w);
            checkRowsShown(view, slot, pitch, std::min(view->model()->rowCount(), kRowsShown), faults);
        }
        if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                checkCaption(w, tabs->tabText(i), faults);
            continue;
        }
        if (const auto *group = qobject_cast<const QGroupBox *>(w))
            checkCaption(w, group->title(), faults);
        if (const auto *header = qobject_cast<const QHeaderView *>(w)) {
            checkHeader(header, page, faults);
            if (widthToo)
                checkKeptColumns(header, faults);
            continue;
        }
        checkControl(w, page, faults);
    }
    return faults;
}

QStringList onSmallScreen(const QScrollArea &slot)
{
    QStringList faults = saveBarsInView(slot);
    QWidget *page = slot.widget();
    if (!page)
        return faults;
    checkWidth(slot, faults);
    for (const QWidget *w : page->findChildren<QWidget *>()) {
        if (!shownOnPage(w, page))
            continue;
        if (const auto *area = qobject_cast<const QScrollArea *>(w))
            checkSideways(area, faults);
        else if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(w)))
            checkCutCells(view, faults);
        else
            checkControl(w, page, faults);
    }
    return faults;
}

QStringList rowsInView(const QScrollArea &slot, const QString &listName, int want)
{
    QStringList faults;
    const QWidget *page = slot.widget();
    for (const auto *view : page ? page->findChildren<QAbstractItemView *>(listName) : QList<QAbstractItemView *>()) {
        const int pitch = shownOnPage(view, page) ? rowPitch(view) : 0;
        if (pitch > 0)
            checkRowsShown(view, slot, pitch, std::min(view->model()->rowCount(), want), faults);
        // What the clerk sets and checks on each row stays in view beside them.
        if (const auto *table = qobject_cast<const QTableView *>(view); table && pitch > 0)
            checkKeptColumns(table->horizontalHeader(), faults);
    }
    return faults;
}

} // namespace PageChecks
