/*
 * Lets the user look up a grade, open its card, edit its pass rule and remark texts and save them.
 * The controller holds the data: card() fills its fields from the controller's form, each edit is
 * written straight back, and saving passes only the grade's name. The controller's changed signal
 * throws away every card and builds new ones from visibleGrades(). What must outlive a redraw
 * therefore sits outside the cards, in the controller's forms or, for open and closed cards, in
 * m_expanded.
 */
#include "features/academic/screens/PromotionConfigView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "features/academic/controllers/PromotionSettingsController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kGrey(0x9a, 0xa5, 0xb1);

QPlainTextEdit *templateField(const QString &objectName, const QString &caption, const QString &text)
{
    auto *field = new QPlainTextEdit(text);
    field->setObjectName(objectName);
    TextLimits::limitLines(field, caption);
    field->setPlaceholderText(u"Ex: Student got [SCORE_SYMBOL]"_s);
    // Room for two lines of text plus 22 pixels: with a line spacing of 16 the field is 54 high.
    // Longer templates scroll inside it.
    const int line = field->fontMetrics().lineSpacing();
    field->setFixedHeight(2 * line + 22);
    return field;
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"font-weight: 700; color: #1b4332;"_s);
    return label;
}
} // namespace

// The controller is made before the search field is wired to it, and loading starts only after
// every signal is connected, so the first changed, failed or refused cannot be missed.
PromotionConfigView::PromotionConfigView(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"promotionConfigView"_s);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // These rules match by object name and by the cardHeader property set in card(), so a name
    // changed there silently loses its look here.
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QWidget#promotionConfigView, QWidget#ruleCards { background: #f8faf9; }"
                                                    "QFrame#ruleCard { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }"
                                                    "QPushButton[cardHeader=\"true\"] { border: none; background: transparent; text-align: left; padding: 0; }"
                                                    "QLabel#gradeBadge { background: #e8f3ee; color: #1b4332; border-radius: 18px; font-weight: 700; }"_s);
    m_controller = new PromotionSettingsController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(12);
    auto *title = new QLabel(u"Promotion & Remarks Setup"_s);
    title->setObjectName(u"pageTitle"_s);
    column->addWidget(title);
    m_search = new QLineEdit;
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Search Grade (e.g. Grade 1)..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    // The view does no matching itself: each keystroke goes to the controller, and refresh() shows
    // whichever grades it then lists.
    connect(m_search, &QLineEdit::textChanged, m_controller, &PromotionSettingsController::setSearchText);
    column->addWidget(m_search);

    // refresh() picks the page by number: 0 is the list of cards, 1 the loading bar. Keep the
    // addWidget calls in that order.
    m_stack = new QStackedWidget;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget;
    cards->setObjectName(u"ruleCards"_s);
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    scroll->setWidget(cards);
    m_stack->addWidget(scroll);
    auto *loading = new QWidget;
    auto *bar = new QProgressBar;
    bar->setObjectName(u"loadingIndicator"_s);
    // An empty range makes the bar run without end, as no progress figure is known.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    (new QVBoxLayout(loading))->addWidget(bar, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    column->addWidget(m_stack, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // The controller's answers come back only through these four signals: one redraws the cards,
    // the other three each put a message in the bar.
    connect(m_controller, &PromotionSettingsController::changed, this, &PromotionConfigView::refresh);
    connect(m_controller, &PromotionSettingsController::failed, this,
            [this](const QString &message) { m_messages->showError(message); });
    connect(m_controller, &PromotionSettingsController::refused, this,
            [this](const QString &message) { m_messages->showWarning(message); });
    connect(m_controller, &PromotionSettingsController::saved, this, [this](const QString &grade) {
        m_messages->showSuccess(u"Promotion logic for "_s + grade + u" saved!"_s);
    });
    m_controller->loadAllGradesData();
}

void PromotionConfigView::refresh()
{
    m_stack->setCurrentIndex(m_controller->isLoading() ? 1 : 0);
    // takeAt hands over the layout item but not its widget, so both are disposed of here.
    // deleteLater keeps a card alive until control is back in the event loop, which matters if
    // changed arrives while a signal from that same card is still being handled.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (const QString &grade : m_controller->visibleGrades())
        m_cards->addWidget(card(grade));
    // Pushes the cards to the top when they do not fill the page. It is a layout item without a
    // widget, which is why the clearing loop tests for one.
    m_cards->addStretch();
}

// Builds one card from the controller's current form. The frame has no parent yet; it gets one
// when refresh() adds it to the layout.
QWidget *PromotionConfigView::card(const QString &grade)
{
    const PassRuleForm form = m_controller->form(grade);
    auto *frame = new QFrame;
    frame->setObjectName(u"ruleCard"_s);
    frame->setProperty("grade", grade);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 12);

    auto *header = new QPushButton;
    header->setObjectName(u"ruleCardHeader_"_s + grade);
    header->setProperty("cardHeader", true);
    header->setCursor(Qt::PointingHandCursor);
    // The labels lie in a layout inside the button. A plain label ignores mouse presses, so a
    // click on the badge or the titles still reaches the header.
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *badge = new QLabel(grade.left(1));
    badge->setObjectName(u"gradeBadge"_s);
    // 36 wide with the style sheet's corner radius of 18 makes a circle.
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(badge);
    auto *titles = new QVBoxLayout;
    auto *name = new QLabel(grade);
    name->setStyleSheet(u"font-weight: 700;"_s);
    titles->addWidget(name);
    auto *passing = new QLabel(u"Passing Score: "_s + form.minPercentage + u'%');
    passing->setObjectName(u"passingScore_"_s + grade);
    passing->setProperty("muted", true);
    titles->addWidget(passing);
    headerRow->addLayout(titles, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(IconFont::pixmap(IconFont::Icon::ChevronDown, 14, kGrey));
    headerRow->addWidget(chevron);
    // A push button takes its size hint from its own text and icon, not from a layout inside it,
    // so the room for the badge and two lines of titles has to be set by hand.
    header->setMinimumHeight(48);
    layout->addWidget(header);

    auto *body = new QWidget;
    body->setObjectName(u"ruleCardBody_"_s + grade);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 8, 0, 0);
    bodyLayout->addWidget(heading(u"Logic Settings"_s));
    auto *numbers = new QHBoxLayout;
    auto *minimum = new QLineEdit(form.minPercentage);
    minimum->setObjectName(u"minPercentage_"_s + grade);
    auto *mainFails = new QLineEdit(form.maxMainFails);
    mainFails->setObjectName(u"mainFails_"_s + grade);
    auto *optionalFails = new QLineEdit(form.maxOptionalFails);
    optionalFails->setObjectName(u"optionalFails_"_s + grade);
    numbers->addWidget(StudentScreenStyle::labelled(u"Min %"_s, minimum));
    numbers->addWidget(StudentScreenStyle::labelled(u"Main Fails"_s, mainFails));
    numbers->addWidget(StudentScreenStyle::labelled(u"Opt Fails"_s, optionalFails));
    bodyLayout->addLayout(numbers);
    bodyLayout->addWidget(heading(u"Dynamic Remark Templates"_s));
    auto *switches = new QHBoxLayout;
    auto *showSymbol = new QCheckBox(u"Use [SCORE_SYMBOL]"_s);
    showSymbol->setObjectName(u"showSymbol_"_s + grade);
    showSymbol->setChecked(form.showSymbol);
    auto *showCounts = new QCheckBox(u"Use [FAIL_COUNTS]"_s);
    showCounts->setObjectName(u"showFailCounts_"_s + grade);
    showCounts->setChecked(form.showFailCounts);
    switches->addWidget(showSymbol);
    switches->addWidget(showCounts);
    switches->addStretch();
    bodyLayout->addLayout(switches);
    auto *passRemark = templateField(u"passRemark_"_s + grade, u"Pass Remark"_s, form.passRemark);
    auto *failRemark = templateField(u"failRemark_"_s + grade, u"Fail Remark"_s, form.failRemark);
    bodyLayout->addWidget(StudentScreenStyle::labelled(u"Pass Remark Template"_s, passRemark));
    bodyLayout->addWidget(StudentScreenStyle::labelled(u"Fail Remark Template"_s, failRemark));
    auto *save = new QPushButton(u"Save "_s + grade + u" Settings"_s);
    save->setObjectName(u"saveRule_"_s + grade);
    save->setProperty("primary", true);
    bodyLayout->addWidget(save);
    body->setVisible(m_expanded.contains(grade));
    layout->addWidget(body);

    // The set decides whether the card is open, not the body's visibility, which also reads false
    // while the whole tab is hidden. Keyed by grade, it remembers an open card even while a search
    // leaves that grade out.
    connect(header, &QPushButton::clicked, this, [this, grade, body] {
        const bool open = !m_expanded.contains(grade);
        body->setVisible(open);
        if (open)
            m_expanded.insert(grade);
        else
            m_expanded.remove(grade);
    });
    // Every edit goes to the controller at once, so a redraw of the cards
    // (a search) keeps what was typed.
    auto keep = [this, grade, minimum, mainFails, optionalFails, passRemark, failRemark, showSymbol, showCounts,
                 passing] {
        // The whole form is replaced on each edit, so a field added to PassRuleForm must be read
        // here too or it falls back to its default. Text is passed as typed, half-finished numbers
        // included.
        PassRuleForm f;
        f.minPercentage = minimum->text();
        f.maxMainFails = mainFails->text();
        f.maxOptionalFails = optionalFails->text();
        f.passRemark = passRemark->toPlainText();
        f.failRemark = failRemark->toPlainText();
        f.showSymbol = showSymbol->isChecked();
        f.showFailCounts = showCounts->isChecked();
        m_controller->setForm(grade, f);
        // The heading shows a score the rule can hold, never text it refuses.
        const QString score = f.minPercentage.trimmed();
        // One leading minus is taken off before the check, so "-5" is judged as "5" but shown as
        // "-5%". When the text does not parse, the heading keeps its last score.
        if (MoneyText::parse(score.startsWith(u'-') ? score.mid(1) : score))
            passing->setText(u"Passing Score: "_s + score + u'%');
    };
    // Connected after the fields are filled, so building a card writes nothing back to the
    // controller.
    for (QLineEdit *field : {minimum, mainFails, optionalFails})
        connect(field, &QLineEdit::textChanged, this, keep);
    for (QPlainTextEdit *field : {passRemark, failRemark})
        connect(field, &QPlainTextEdit::textChanged, this, keep);
    for (QCheckBox *box : {showSymbol, showCounts})
        connect(box, &QCheckBox::toggled, this, keep);
    // The grade is enough: the keep handler has already given the controller the latest text.
    connect(save, &QPushButton::clicked, this, [this, grade] { m_controller->handleSave(grade); });
    return frame;
}
