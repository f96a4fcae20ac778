/*
 * Shows a searchable list of class cards, each with a table of the subjects linked to that class.
 * The controller holds the data and does the work, while the screen only reads it and redraws. A
 * click on a card button opens a dialog or a question, which calls the controller, and its changed
 * signal leads back to refresh, which rebuilds the cards. The controller's failed and succeeded
 * signals go to the message bar at the bottom instead. Loading begins when the screen is first
 * shown, not when it is built.
 */
#include "features/exams/screens/ClassSubjectSetupScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "features/exams/controllers/ClassSubjectSetupController.h"
#include "features/exams/utils/SubjectExport.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
// Glyph codes are cast to the enum type because iconButton takes them in the same place as named
// icons such as Pencil.
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kLinkIcon = static_cast<IconFont::Icon>(0xf0c1);
constexpr auto kCopyIcon = static_cast<IconFont::Icon>(0xf0c5);

// The list is built on the first call and then shared. Order matters: openOverride falls back to
// index 0, and classCard shows "Main" for a row without a type, so "Main" has to stay first for
// the two to agree.
const QStringList &subjectTypes()
{
    static const QStringList types{u"Main"_s, u"Optional"_s, u"Extra"_s};
    return types;
}
} // namespace

// Builds the fixed frame once; the cards inside it come and go with refresh. The closing call to
// refresh uses the controller, search field, export bar, stack and card layout, so all of them
// must exist before it.
ClassSubjectSetupScreen::ClassSubjectSetupScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"classSubjectSetupScreen"_s);
    // Parented to the screen, so it is destroyed with it.
    m_controller = new ClassSubjectSetupController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    auto *bar = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"classSearchField"_s);
    m_search->setPlaceholderText(u"Search class..."_s);
    // The signal carries the new text, but refresh takes no argument and reads the field itself,
    // so typing and data changes share one path.
    connect(m_search, &QLineEdit::textChanged, this, &ClassSubjectSetupScreen::refresh);
    bar->addWidget(m_search, 1);
    // Starts without rows; refresh supplies them once the controller is no longer loading.
    m_export = new DataExportComponent(u"Class_Subject_Setup"_s, SubjectExport::classHeaders(), {}, {});
    m_export->setObjectName(u"classSubjectExportBar"_s);
    bar->addWidget(m_export);
    column->addLayout(bar);

    m_stack = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"loadingIndicator"_s);
    // An equal minimum and maximum turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    auto *loadingBox = new QWidget;
    (new QVBoxLayout(loadingBox))->addWidget(spinner, 0, Qt::AlignCenter);
    // Becomes page 0 of the stack and the scroll area below becomes page 1. refresh selects them
    // by these numbers, so the order of the two addWidget calls must not change.
    m_stack->addWidget(loadingBox);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget;
    m_cards = new QVBoxLayout(host);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(12);
    scroll->setWidget(host);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);
    m_messages = new MessageBar;
    m_messages->setObjectName(u"assignmentsMessageBar"_s);
    column->addWidget(m_messages);

    connect(m_controller, &ClassSubjectSetupController::changed, this, &ClassSubjectSetupScreen::refresh);
    connect(m_controller, &ClassSubjectSetupController::failed, this, [this](const QString &t) { m_messages->showError(t); });
    connect(m_controller, &ClassSubjectSetupController::succeeded, this, [this](const QString &t) { m_messages->showSuccess(t); });
    refresh();
}

// Qt sends a show event each time the screen appears, for example on returning to its tab.
// m_started lets only the first one start the load.
void ClassSubjectSetupScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_controller->loadInitialData();
    }
}

// Rebuilds all the cards from the controller's current state rather than patching them. While
// loading it only switches to the spinner page and leaves the old cards in place behind it. It
// runs on each keystroke in the search field as well as on each change of the data.
void ClassSubjectSetupScreen::refresh()
{
    if (m_controller->isLoading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // Only the first exportRows call gets the search text, so the export bar receives the rows for
    // the current search and also the rows without a search.
    m_export->setData(u"Class_Subject_Setup"_s, SubjectExport::classHeaders(), m_controller->exportRows(m_search->text()),
                      m_controller->exportRows());
    // takeAt hands over the layout item but leaves its widget alive, so both need removing.
    // deleteLater is used because a refresh can be set off by a button inside one of these cards,
    // which must survive until its click handler returns. The stretch at the end has no widget,
    // hence the null check.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString &c : m_controller->visibleClasses(m_search->text()))
        m_cards->addWidget(classCard(c));
    // Takes up the spare height so that a few cards stay at the top. The loop above removes it
    // again on the next refresh.
    m_cards->addStretch();
    m_stack->setCurrentIndex(1);
}

// Returns a card without a parent; adding it to the layout in refresh gives it one. Its contents
// are a snapshot of the controller's rows, so a later change shows up only when the card is built
// anew.
QWidget *ClassSubjectSetupScreen::classCard(const QString &gradeLevel)
{
    // Read once for the whole card. The buttons do not follow the busy state by themselves: they
    // turn on or off only when the card is rebuilt through the changed signal.
    const bool idle = !m_controller->isBusy();
    auto *card = new QFrame;
    card->setObjectName(u"classCard"_s);
    // The cards share one object name, which the style sheet selects on, so this property is what
    // tells them apart.
    card->setProperty("gradeLevel", gradeLevel);
    card->setStyleSheet(u"QFrame#classCard { background: white; border: 1px solid #e5e7eb; border-radius: 12px; }"_s);
    // Maximum stops the card from growing beyond its content, leaving extra height to the stretch
    // below the cards.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(u"Class "_s + gradeLevel);
    title->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    head->addWidget(title, 1);
    QToolButton *link = StudentScreenStyle::iconButton(u"linkSubjectsButton"_s, kLinkIcon, kPrimary, u"Assign subjects"_s);
    link->setEnabled(idle);
    // gradeLevel is captured by value since the reference passed to this method does not last
    // until the click.
    connect(link, &QToolButton::clicked, this, [this, gradeLevel] { openPicker(gradeLevel); });
    QToolButton *copy = StudentScreenStyle::iconButton(u"copySetupButton"_s, kCopyIcon, QColor(0xef, 0x6c, 0x00),
                                                       u"Copy to all classes"_s);
    copy->setEnabled(idle);
    connect(copy, &QToolButton::clicked, this, [this, gradeLevel] { confirmCopy(gradeLevel); });
    head->addWidget(link);
    head->addWidget(copy);
    column->addLayout(head);
    const QList<QVariantMap> rows = m_controller->getSubjectsForClass(gradeLevel);
    // A class without subjects gets a line of text instead of an empty table, but keeps its assign
    // and copy buttons.
    if (rows.isEmpty()) {
        auto *none = new QLabel(u"No subjects assigned."_s);
        none->setStyleSheet(u"color: #6b7280;"_s);
        column->addWidget(none);
        return card;
    }
    auto *table = new QTableWidget(int(rows.size()), 4);
    table->setObjectName(u"classSubjectTable"_s);
    table->setHorizontalHeaderLabels({u"Subject"_s, u"Credits"_s, u"Type"_s, u"Edit"_s});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The call without a column applies to the whole header, so the exception for the button
    // column has to come after it.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // The table is given its full height further down, so scrolling is left to the page around it.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        table->setItem(r, 0, new QTableWidgetItem(row.value(u"name"_s).toString()));
        table->setItem(r, 1, new QTableWidgetItem(SubjectExport::creditText(row.value(u"credit_hours"_s))));
        const QString type = row.value(u"subject_type"_s).toString();
        table->setItem(r, 2, new QTableWidgetItem(type.isEmpty() ? u"Main"_s : type));
        QToolButton *edit = StudentScreenStyle::iconButton(u"overrideButton"_s, IconFont::Icon::Pencil, kPrimary, u"Edit"_s);
        edit->setEnabled(idle);
        // row is a reference into a local list, but the capture copies the map, so the dialog gets
        // the values as they were when the card was built.
        connect(edit, &QToolButton::clicked, this, [this, row] { openOverride(row); });
        QToolButton *remove = StudentScreenStyle::iconButton(u"unlinkButton"_s, kTrashIcon, kRed, u"Remove"_s);
        remove->setEnabled(idle);
        // Removal is keyed by the class and subject_id, whereas an override is saved under the
        // row's own id. The two must not be swapped.
        const QString subjectId = row.value(u"subject_id"_s).toString();
        connect(remove, &QToolButton::clicked, this, [this, gradeLevel, subjectId] { confirmUnlink(gradeLevel, subjectId); });
        for (QToolButton *b : {edit, remove})
            b->setProperty("subjectName", row.value(u"name"_s));
        table->setCellWidget(r, 3, StudentScreenStyle::actionCell({edit, remove}));
    }
    table->horizontalHeader()->setFixedHeight(38);
    // Header, rows, both frame edges and 2 spare pixels. Three rows of 40 with a frame width of 1
    // give 38 + 120 + 2 + 2 = 162. The vertical header is hidden but still reports the total
    // height of the rows.
    table->setFixedHeight(38 + table->verticalHeader()->length() + 2 * table->frameWidth() + 2);
    column->addWidget(table);
    return card;
}

// Lets the user tick subjects from the library and link them to the class in one go. Nothing
// reaches the controller until Assign Selected is pressed, so Cancel simply drops the ticks.
void ClassSubjectSetupScreen::openPicker(const QString &gradeLevel)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"subjectPicker"_s);
    // The dialog frees itself when it finishes, by either button. m_dialog is a QPointer and turns
    // null by itself at that moment.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Assign to Class "_s + gradeLevel);
    dialog->setFixedWidth(450);
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(u"Assign to Class "_s + gradeLevel);
    title->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    column->addWidget(title);
    auto *search = new QLineEdit;
    search->setObjectName(u"pickerSearchField"_s);
    search->setPlaceholderText(u"Search library..."_s);
    column->addWidget(search);
    column->addWidget(new QLabel(u"Select subjects to link:"_s));
    auto *listHost = new QWidget;
    auto *list = new QVBoxLayout(listHost);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(listHost);
    scroll->setMinimumHeight(260);
    column->addWidget(scroll, 1);
    // Shared ownership, because this method returns while the dialog is still open and the
    // handlers below go on using the list. It is freed with the last of their connections.
    auto selection = std::make_shared<QStringList>();
    auto *assign = new QPushButton(u"Assign Selected"_s);
    assign->setObjectName(u"assignSelectedButton"_s);
    assign->setDefault(true);
    assign->setProperty("primary", true);
    // Nothing is ticked yet; the toggled handler enables the button while at least one id is
    // selected.
    assign->setEnabled(false);
    for (const QVariantMap &s : m_controller->library()) {
        const QString id = s.value(u"id"_s).toString();
        const QString code = s.value(u"code"_s).toString();
        auto *check = new QCheckBox(s.value(u"name"_s).toString() + (code.isEmpty() ? QString() : u"\n"_s + code));
        check->setObjectName(u"pickSubject"_s);
        check->setProperty("subjectName", s.value(u"name"_s));
        // Ids are kept in the order of ticking. Ticking A and B and then clearing A leaves only B,
        // and clearing B too disables the button again.
        connect(check, &QCheckBox::toggled, dialog, [selection, id, assign](bool on) {
            if (on)
                selection->append(id);
            else
                selection->removeAll(id);
            assign->setEnabled(!selection->isEmpty());
        });
        list->addWidget(check);
    }
    list->addStretch();
    // Filters by hiding, ignoring case and looking at the name only, not the code: "mat" keeps
    // "Mathematics". An empty text matches every name. A ticked subject that is hidden stays in
    // the selection and is still assigned.
    connect(search, &QLineEdit::textChanged, dialog, [listHost](const QString &text) {
        for (QCheckBox *c : listHost->findChildren<QCheckBox *>())
            c->setVisible(c->property("subjectName").toString().toLower().contains(text.toLower()));
    });
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(assign);
    column->addLayout(buttons);
    // The dialog closes straight away without waiting for the result, which is why the outcome is
    // reported in the screen's own message bar.
    connect(assign, &QPushButton::clicked, dialog, [this, dialog, gradeLevel, selection] {
        m_controller->linkSubjectsToClass(gradeLevel, *selection);
        dialog->accept();
    });
    m_dialog = dialog;
    // open returns at once, unlike exec, so the setup above must be finished by now.
    dialog->open();
}

// Edits the credit hours and type of one link between a class and a subject. Unlike the picker, it
// stays open until the save has succeeded, so a failure does not lose the user's input.
void ClassSubjectSetupScreen::openOverride(const QVariantMap &row)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"overrideDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Edit "_s + row.value(u"name"_s).toString() + u" for this Class"_s);
    dialog->setMinimumWidth(400);
    auto *column = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog->windowTitle());
    title->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    column->addWidget(title);
    // Falls back to 4.0 hours when the stored value is missing or not a number. The separate null
    // check is needed because a typed null can convert to 0 and still report success.
    bool ok = false;
    double hours = row.value(u"credit_hours"_s).toDouble(&ok);
    if (!ok || row.value(u"credit_hours"_s).isNull())
        hours = 4.0;
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(u"overrideCreditSlider"_s);
    // The slider moves in whole steps, so it works in half hours: 2 to 20 stands for 1.0 to 10.0.
    // Stored hours of 3.5 become 7, 3.7 becomes 7.4 and rounds to 7, and 12 becomes 24, which the
    // slider limits to 20.
    slider->setRange(2, 20);
    slider->setValue(qRound(hours * 2));
    // Taken from the slider rather than from hours, so the label shows the rounded and limited
    // value that would be saved.
    auto *value = new QLabel(MoneyText::fixed(slider->value() / 2.0, 1));
    value->setObjectName(u"overrideCreditValue"_s);
    connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setText(MoneyText::fixed(v / 2.0, 1)); });
    auto *creditRow = new QHBoxLayout;
    creditRow->addWidget(slider, 1);
    creditRow->addWidget(value);
    column->addWidget(StudentScreenStyle::fieldLabel(u"Credit Hours"_s));
    column->addLayout(creditRow);
    auto *type = new QComboBox;
    type->setObjectName(u"overrideTypeCombo"_s);
    const QStringList &types = subjectTypes();
    type->addItems(types);
    // An unknown or empty type keeps index 0, "Main". Case is ignored, so a stored "optional"
    // selects index 1.
    int index = 0;
    for (int i = 0; i < types.size(); ++i) {
        if (types.at(i).compare(row.value(u"subject_type"_s).toString(), Qt::CaseInsensitive) == 0)
            index = i;
    }
    type->setCurrentIndex(index);
    column->addWidget(StudentScreenStyle::labelled(u"Subject Type"_s, type));
    auto *messages = new MessageBar;
    messages->setObjectName(u"overrideMessageBar"_s);
    column->addWidget(messages);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *save = new QPushButton(u"Save Changes"_s);
    save->setObjectName(u"saveOverrideButton"_s);
    save->setDefault(true);
    save->setProperty("primary", true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    const QString linkId = row.value(u"id"_s).toString();
    // Save is disabled first so that a second click cannot start another save while one is
    // running. Success closes the dialog; failure enables the button again and shows the reason
    // inside the dialog. The slider value is halved to turn it back into hours.
    connect(save, &QPushButton::clicked, dialog, [this, dialog, slider, type, save, messages, linkId] {
        save->setEnabled(false);
        await(
            m_controller->saveOverride(linkId, slider->value() / 2.0, type->currentText()), [dialog] { dialog->accept(); },
            [save, messages](const std::exception_ptr &error) {
                save->setEnabled(true);
                messages->showError(u"The change was not saved: "_s + errorText(error));
            },
            dialog);
    });
    m_dialog = dialog;
    dialog->open();
}

// Waits for the answer and acts on Yes only, so any other way of leaving the question changes
// nothing.
void ClassSubjectSetupScreen::confirmUnlink(const QString &gradeLevel, const QString &subjectId)
{
    if (MessageBoxes::confirm(this, u"Remove Subject?"_s, u"This class will no longer have this subject assigned."_s,
                              u"Remove"_s, u"Cancel"_s) == QMessageBox::Yes)
        m_controller->unlinkSubjectFromClass(gradeLevel, subjectId);
}

// Passes on just the source class; choosing the target classes and handling existing links is the
// controller's task.
void ClassSubjectSetupScreen::confirmCopy(const QString &gradeLevel)
{
    if (MessageBoxes::confirm(this, u"Bulk Action"_s,
                              u"Copy all subjects from Class "_s + gradeLevel +
                                  u" to ALL other classes? This skips duplicates."_s,
                              u"Yes, Copy to All"_s, u"Cancel"_s) == QMessageBox::Yes)
        m_controller->copySetupToAllClasses(gradeLevel);
}
