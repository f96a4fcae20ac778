/*
 * Finds a student through class, section and text filters and issues the chosen one a penalty.
 * Typing, choosing a filter or clicking the search field calls runSearch, and the controller's
 * resultsChanged signal brings the matches to showResults, which lists them over the page.
 * Clicking a match makes it the controller's selected student, and showSelected switches the body
 * from the empty page to the form. m_showResults, set by a search and reset by a pick or by
 * clearing, keeps results that come in after that from opening the list. Code that changes the
 * selection has to call showSelected itself.
 */
#include "features/finance/screens/PenaltyScreen.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "features/finance/controllers/PenaltyController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kFilterOff = static_cast<IconFont::Icon>(0xf0b0);
constexpr auto kWallet = IconFont::Icon::Money;
constexpr auto kClose = static_cast<IconFont::Icon>(0xf00d);
constexpr int kStudentRole = Qt::UserRole + 1;

// The first entry stands for all, and an index of -1 means nothing is chosen; both give no filter.
std::optional<QString> choice(const QComboBox *box)
{
    return box->currentIndex() <= 0 ? std::nullopt : std::optional<QString>(box->currentText());
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"font-size: 11px; font-weight: 700; color: #546E7A; letter-spacing: 1px;"_s);
    return label;
}
} // namespace

PenaltyScreen::PenaltyScreen(QWidget *parent) : PenaltyScreen(DatabaseHelper::instance(), parent) {}

PenaltyScreen::PenaltyScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"penaltyScreen"_s,
                                  u"#penaltyForm { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"
                                  "#penaltyResults { background: white; border: 1px solid #CFD8DC; border-radius: 6px; }"_s);
    m_controller = new PenaltyController(m_db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addLayout(
        StudentScreenStyle::pageHeading(u"Fine & Penalty Terminal"_s, u"Search students and issue manual penalty invoices"_s));

    m_filterBar = new QWidget;
    auto *filters = new BarFlowLayout(m_filterBar);
    m_class = new QComboBox;
    m_class->setObjectName(u"classFilter"_s);
    m_class->addItem(u"All Class"_s);
    m_section = new QComboBox;
    m_section->setObjectName(u"sectionFilter"_s);
    m_section->addItem(u"All Sec"_s);
    for (QComboBox *box : {m_class, m_section}) {
        box->setMinimumWidth(110);
        connect(box, &QComboBox::activated, this, [this] {
            refreshClearButton();
            runSearch();
        });
        filters->addWidget(box);
    }
    m_search = new QLineEdit;
    m_search->setObjectName(u"penaltySearch"_s);
    m_search->setPlaceholderText(u"Search Name, Roll No..."_s);
    m_search->setMinimumWidth(200);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    // textEdited leaves out text set by code, so putting a picked student's name in the field or
    // clearing it does not start another search.
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        refreshClearButton();
        runSearch();
    });
    filters->addWidget(m_search, 1);
    m_clear = StudentScreenStyle::iconButton(u"clearFiltersButton"_s, kFilterOff, QColor(0xC6, 0x28, 0x28), u"Clear"_s);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, &PenaltyScreen::clearAll);
    filters->addWidget(m_clear);
    column->addWidget(m_filterBar);

    // Page 0 is the empty state and page 1 the form; showSelected relies on that order.
    m_body = new QStackedWidget;
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::icon(IconFont::Icon::Search, 56, QColor(0xCF, 0xD8, 0xDC)).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto *none = new QLabel(u"No Student Selected"_s);
    none->setObjectName(u"noStudentLabel"_s);
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(u"font-size: 17px; font-weight: 700; color: #546E7A;"_s);
    emptyColumn->addWidget(none);
    auto *hint = new QLabel(u"Use the search bar above to pick a student"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setProperty("muted", true);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch();
    m_body->addWidget(empty);

    auto *formHost = new QWidget;
    auto *formRow = new QHBoxLayout(formHost);
    auto *form = new QFrame;
    form->setObjectName(u"penaltyForm"_s);
    form->setMaximumWidth(550);
    form->setMinimumWidth(320);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(22, 18, 22, 20);
    formColumn->setSpacing(10);
    auto *badge = new QHBoxLayout;
    auto *person = new QLabel;
    person->setPixmap(IconFont::icon(IconFont::Icon::User, 26, kPrimary).pixmap(26, 26));
    badge->addWidget(person);
    auto *who = new QVBoxLayout;
    m_studentName = new QLabel;
    m_studentName->setObjectName(u"selectedStudentName"_s);
    m_studentName->setStyleSheet(u"font-weight: 800; font-size: 15px;"_s);
    who->addWidget(m_studentName);
    m_studentLine = new QLabel;
    m_studentLine->setObjectName(u"selectedStudentLine"_s);
    m_studentLine->setProperty("muted", true);
    who->addWidget(m_studentLine);
    badge->addLayout(who, 1);
    QToolButton *close = StudentScreenStyle::iconButton(u"closeStudentButton"_s, kClose, kGrey, u"Close"_s);
    // Letting go of the student clears the search text but leaves the class and section as chosen,
    // so the clear button may stay visible.
    connect(close, &QToolButton::clicked, this, [this] {
        m_controller->select(std::nullopt);
        m_search->clear();
        refreshClearButton();
        showSelected();
    });
    badge->addWidget(close);
    formColumn->addLayout(badge);
    formColumn->addWidget(caption(u"PENALTY REASON / DESCRIPTION"_s));
    m_reason = new QLineEdit(u"Late Fee"_s);
    m_reason->setObjectName(u"reasonField"_s);
    TextLimits::limitLine(m_reason, u"Penalty Reason"_s);
    m_reason->setPlaceholderText(u"e.g. Late Library Return"_s);
    formColumn->addWidget(m_reason);
    formColumn->addWidget(caption(u"PENALTY AMOUNT (NPR)"_s));
    m_amount = new QLineEdit;
    m_amount->setObjectName(u"amountField"_s);
    m_amount->addAction(IconFont::icon(kWallet, 14, kGrey), QLineEdit::LeadingPosition);
    formColumn->addWidget(m_amount);
    m_generate = new QPushButton(u"GENERATE PENALTY INVOICE"_s);
    m_generate->setObjectName(u"generatePenaltyButton"_s);
    m_generate->setProperty("primary", true);
    connect(m_generate, &QPushButton::clicked, this,
            [this] { m_controller->applyPenalty(m_reason->text(), m_amount->text()); });
    formColumn->addWidget(m_generate);
    formRow->addStretch();
    formRow->addWidget(form, 1);
    formRow->addStretch();
    m_body->addWidget(formHost);
    column->addWidget(m_body, 1);
    m_messages = new MessageBar;
    column->addWidget(m_messages);

    // Floats over the body, just under the filter bar.
    m_results = new QListWidget(this);
    m_results->setObjectName(u"penaltyResults"_s);
    m_results->hide();
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The index is checked against the current results before use. The student is copied out,
        // so the later steps do not depend on the results, and the flag is dropped before
        // showResults runs so that the list closes.
        const int index = item->data(kStudentRole).toInt();
        if (index < 0 || index >= m_controller->results().size())
            return;
        const StudentModel student = m_controller->results().at(index);
        m_controller->select(student);
        m_showResults = false;
        m_search->setText(student.firstName + u' ' + student.lastName);
        refreshClearButton();
        showResults();
        showSelected();
    });

    connect(m_controller, &PenaltyController::filtersChanged, this, &PenaltyScreen::showFilters);
    connect(m_controller, &PenaltyController::resultsChanged, this, &PenaltyScreen::showResults);
    // The button is off while a save runs, so a second click cannot send the same penalty again.
    connect(m_controller, &PenaltyController::savingChanged, this, [this](bool saving) {
        m_generate->setEnabled(!saving);
        m_generate->setText(saving ? u"Saving..."_s : u"GENERATE PENALTY INVOICE"_s);
    });
    // Runs only on success and puts the form back to its starting state for the next student. The
    // failed handler below shows its message and leaves the texts as typed.
    connect(m_controller, &PenaltyController::applied, this, [this] {
        m_messages->showSuccess(u"Penalty Invoice Created!"_s);
        m_controller->select(std::nullopt);
        m_amount->clear();
        m_search->clear();
        m_reason->setText(u"Late Fee"_s);
        refreshClearButton();
        showSelected();
    });
    connect(m_controller, &PenaltyController::failed, this, [this](const QString &t) { m_messages->showError(t); });
    // Comes last, with the signals connected, so that the answer reaches showFilters.
    m_controller->loadFilters();
}

// A click in the search field searches again with the text that is there, so a list closed by a
// pick can open once more. The event is passed on, so the click still sets the cursor.
bool PenaltyScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::MouseButtonPress)
        runSearch();
    return QWidget::eventFilter(watched, event);
}

void PenaltyScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeResults();
}

// Replaces the entries of both boxes but keeps the first, the "all" one. A chosen entry is removed
// with the rest, which leaves the box on the first; that does not emit activated, so no search
// starts.
void PenaltyScreen::showFilters()
{
    for (auto [box, items] : {std::pair{m_class, m_controller->classes()}, std::pair{m_section, m_controller->sections()}}) {
        while (box->count() > 1)
            box->removeItem(1);
        box->addItems(items);
    }
}

// The flag goes up before the controller is asked, because the answer arrives through showResults,
// which reads it.
void PenaltyScreen::runSearch()
{
    m_showResults = true;
    m_controller->searchStudents(m_search->text(), choice(m_class), choice(m_section));
}

// Builds the list anew from the controller's results. Making an item with m_results as its parent
// adds it to the list, and the index stored in it fits only the results it was built from.
void PenaltyScreen::showResults()
{
    m_results->clear();
    const QList<StudentModel> &results = m_controller->results();
    for (int i = 0; i < results.size(); ++i) {
        const StudentModel &s = results.at(i);
        auto *item = new QListWidgetItem(StudentScreenStyle::personAvatar(28, s.firstName),
                                         s.firstName + u' ' + s.lastName + u"\nGrade "_s + orText(s.grade) + u'-'
                                             + orText(s.section) + u" | Roll: "_s + orText(s.rollNo),
                                         m_results);
        item->setData(kStudentRole, i);
        item->setSizeHint(QSize(0, 48));
    }
    // Shown only after a search that found someone, and raised since the stacked body lies over
    // the same area.
    m_results->setVisible(m_showResults && !results.isEmpty());
    placeResults();
    m_results->raise();
}

// The list is in no layout, so its place is worked out by hand; it and the filter bar share the
// screen as parent, so the bar's coordinates fit. Three matches give a height of 6 + 150 = 156;
// seven would give 356 and are held at 350, beyond which the list scrolls.
void PenaltyScreen::placeResults()
{
    const QRect bar = m_filterBar->geometry();
    const int height = std::min(350, 6 + 50 * static_cast<int>(m_results->count()));
    m_results->setGeometry(bar.left(), bar.bottom() + 4, bar.width(), height);
}

void PenaltyScreen::showSelected()
{
    const auto student = m_controller->selected();
    m_body->setCurrentIndex(student ? 1 : 0);
    if (!student)
        return;
    m_studentName->setText(student->firstName + u' ' + student->lastName);
    m_studentLine->setText(u"Roll: %1 | %2-%3"_s.arg(orText(student->rollNo), orText(student->grade),
                                                      orText(student->section)));
}

// Resetting the boxes and the text by code does not trigger their search handlers, so the list and
// the form are brought up to date here by hand. The flag has to be false before showResults, or
// the old matches would open again.
void PenaltyScreen::clearAll()
{
    m_class->setCurrentIndex(0);
    m_section->setCurrentIndex(0);
    m_search->clear();
    m_showResults = false;
    m_controller->select(std::nullopt);
    refreshClearButton();
    showResults();
    showSelected();
}

// Visible while at least one filter is set. Code that changes the filters has to call this itself,
// as the handlers connected in the constructor respond only to the user.
void PenaltyScreen::refreshClearButton()
{
    m_clear->setVisible(m_class->currentIndex() > 0 || m_section->currentIndex() > 0 || !m_search->text().isEmpty());
}
