/*
 * Builds a modal dialog that changes an employee's status, remarks and leaving date, and stores
 * them through StaffRepository. m_selected is the shared state: the combo handler writes it,
 * refresh() derives the colours and the date block's visibility from it, and save() stores it. A
 * click on the read-only date field reaches pickDate() through the event filter. save() validates
 * first, then hands the update to the database helper and either closes the dialog or shows the
 * error. present() opens the dialog without blocking and lets it delete itself on close.
 */
#include "features/staff/screens/StaffStatusDialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/database/DatabaseHelper.h"
#include "component/TextLimits.h"
#include "core/theme/IconFont.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/WhileAlive.h"
#include "features/staff/data/StaffRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
// Kept apart from g_nextPick because an empty optional is itself an answer, namely a cancelled
// pick. Without the flag, "cancelled" and "nothing prepared" would look alike.
bool g_hasNextPick = false;
std::optional<QDate> g_nextPick;
constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

// Leaving statuses give red and "active" gives green. Anything else falls through to orange, which
// covers "on_leave" as well as a status outside the list.
QColor statusColor(const QString &status)
{
    if (StaffStatusDialog::isLeaving(status))
        return QColor(0xE6, 0x39, 0x46);
    if (status == u"active"_s)
        return QColor(0x2e, 0x7d, 0x32);
    return QColor(0xEF, 0x6C, 0x00);
}

} // namespace

// The order matters: the dialog uses a position in this list as the combo index and turns the
// index back into a status the same way. The list is built once, so the returned reference stays
// valid.
const QStringList &StaffStatusDialog::statuses()
{
    static const QStringList list = {u"active"_s, u"resigned"_s, u"retired"_s, u"on_leave"_s, u"terminated"_s};
    return list;
}

// Decides whether an effective date is shown, required and stored. The match is exact and
// case-sensitive, and "on_leave" does not count as leaving.
bool StaffStatusDialog::isLeaving(const QString &status)
{
    return status == u"resigned"_s || status == u"retired"_s || status == u"terminated"_s;
}

// The answer serves one pick only, since pickDate() clears the flag when it uses it. Passing
// std::nullopt acts like pressing Cancel.
void StaffStatusDialog::setNextPick(std::optional<QDate> answer)
{
    g_hasNextPick = true;
    g_nextPick = answer;
}

// Keeps its own copy of the employee but only a reference to the database helper, which must
// outlive the dialog. Widgets are created without a parent and get one when their layout is
// attached.
StaffStatusDialog::StaffStatusDialog(const StaffModel &staff, DatabaseHelper &db, QWidget *parent)
    : QDialog(parent), m_staff(staff), m_db(db), m_selected(staff.status)
{
    setObjectName(u"staffStatusDialog"_s);
    setWindowTitle(u"Update Employment Status"_s);
    setModal(true);
    setMaximumWidth(450);
    setMinimumWidth(420);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog { background: #ffffff; }"_s);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_band = new QFrame;
    m_band->setObjectName(u"headerBand"_s);
    auto *band = new QHBoxLayout(m_band);
    band->setContentsMargins(20, 16, 12, 16);
    m_badge = new QLabel;
    m_badge->setObjectName(u"statusBadge"_s);
    m_badge->setFixedSize(40, 40);
    m_badge->setAlignment(Qt::AlignCenter);
    band->addWidget(m_badge);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(u"Update Employment Status"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700; color: #1f2933;"_s);
    auto *name = new QLabel(staff.firstName + u' ' + staff.lastName);
    name->setObjectName(u"staffName"_s);
    name->setProperty("muted", true);
    titles->addWidget(title);
    titles->addWidget(name);
    band->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setAutoRaise(true);
    close->setToolTip(u"Close"_s);
    close->setIcon(IconFont::icon(kCloseIcon, 16, QColor(0x6b, 0x77, 0x85)));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    band->addWidget(close, 0, Qt::AlignTop);
    outer->addWidget(m_band);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 16, 24, 20);
    layout->setSpacing(6);
    outer->addWidget(body);

    layout->addWidget(StudentScreenStyle::fieldLabel(u"Select Status"_s));
    m_status = new QComboBox;
    m_status->setObjectName(u"statusCombo"_s);
    // The user sees "ON_LEAVE", while the item data and m_selected keep the stored spelling
    // "on_leave".
    for (const QString &s : statuses())
        m_status->addItem(s.toUpper(), s);
    // A status missing from the list gives index -1, so the combo shows no selection while
    // m_selected keeps the original text until the user picks one.
    m_status->setCurrentIndex(int(statuses().indexOf(m_selected)));
    // `activated` fires only for a user's choice, so setting the index in code does not run this
    // handler.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        m_selected = statuses().value(index);
        refresh();
    });
    layout->addWidget(m_status);

    // Wraps label, field and error line in one widget, so that refresh() can show or hide all
    // three together.
    m_dateBlock = new QWidget;
    auto *dateLayout = new QVBoxLayout(m_dateBlock);
    dateLayout->setContentsMargins(0, 6, 0, 0);
    dateLayout->setSpacing(4);
    dateLayout->addWidget(StudentScreenStyle::fieldLabel(u"Effective Date *"_s));
    // Starts with the stored leaving date, so an employee who has already left need not be given
    // one again. Hiding the block does not clear the text, so it is still there if the user
    // switches back to a leaving status.
    m_date = new QLineEdit(staff.resignedAt);
    m_date->setObjectName(u"effectiveDateField"_s);
    m_date->setReadOnly(true);
    m_date->setPlaceholderText(u"When did they leave?"_s);
    m_date->setCursor(Qt::PointingHandCursor);
    m_date->addAction(IconFont::icon(IconFont::Icon::Calendar, 14, QColor(0x6b, 0x77, 0x85)), QLineEdit::TrailingPosition);
    // A read-only line edit has no clicked signal, so the dialog watches its events and opens the
    // picker from eventFilter().
    m_date->installEventFilter(this);
    dateLayout->addWidget(m_date);
    m_dateError = StudentScreenStyle::errorLabel(u"dateError"_s);
    dateLayout->addWidget(m_dateError);
    layout->addWidget(m_dateBlock);

    layout->addSpacing(6);
    layout->addWidget(StudentScreenStyle::fieldLabel(u"Official Remarks *"_s));
    m_remarks = new QPlainTextEdit(staff.remarks);
    m_remarks->setObjectName(u"remarksField"_s);
    TextLimits::limitLines(m_remarks, u"Remarks"_s);
    m_remarks->setPlaceholderText(u"Provide reason for this change..."_s);
    // Room for three text lines plus 22 pixels for the surroundings: with a line spacing of 16
    // that is 16 * 3 + 22 = 70.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 3 + 22);
    layout->addWidget(m_remarks);
    m_remarksError = StudentScreenStyle::errorLabel(u"remarksError"_s);
    layout->addWidget(m_remarksError);
    m_failure = StudentScreenStyle::errorLabel(u"updateError"_s);
    layout->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"CANCEL"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(u"SAVE CHANGES"_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &StaffStatusDialog::save);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    // Must come last, because refresh() uses the band, the badge, the date block and the save
    // button.
    refresh();
}

// The dialog frees itself when closed, so callers must not delete it or keep using the pointer
// after that.
StaffStatusDialog *StaffStatusDialog::present(QWidget *parent, const StaffModel &staff, DatabaseHelper &db)
{
    auto *dialog = new StaffStatusDialog(staff, db, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

bool StaffStatusDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease) {
        pickDate();
        // Returning true consumes the release, so the line edit does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void StaffStatusDialog::refresh()
{
    const QColor c = statusColor(m_selected);
    // The last rgba value is the opacity out of 255, so 30 gives a faint tint. "active" yields
    // rgba(46, 125, 50, 30) here and the solid #2e7d32 on the badge and the save button.
    m_band->setStyleSheet(u"QFrame#headerBand { background: rgba(%1, %2, %3, 30); }"_s.arg(c.red()).arg(c.green()).arg(c.blue()));
    m_badge->setStyleSheet(u"QLabel { background: %1; border-radius: 20px; }"_s.arg(c.name()));
    m_badge->setPixmap(IconFont::pixmap(IconFont::Icon::User, 18, Qt::white));
    m_save->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; font-weight: 600; }"
                          "QPushButton:disabled { background: #c3c9d1; }"_s.arg(c.name()));
    m_dateBlock->setVisible(isLeaving(m_selected));
    // Lets the window shrink or grow after the date block has been hidden or shown.
    adjustSize();
}

void StaffStatusDialog::pickDate()
{
    std::optional<QDate> picked;
    // The prepared answer is used up before it is applied, so the next click opens the real
    // calendar again.
    if (g_hasNextPick) {
        g_hasNextPick = false;
        picked = g_nextPick;
    } else {
        // Lives on the stack and owns the calendar through its layout, so the selected date has to
        // be read before this block ends.
        QDialog chooser(this);
        chooser.setWindowTitle(u"Effective Date"_s);
        auto *layout = new QVBoxLayout(&chooser);
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(u"effectiveDateCalendar"_s);
        calendar->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
        calendar->setSelectedDate(NepaliDateTime::now().toGregorianDate());
        layout->addWidget(calendar);
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(box, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
        // Double-clicking a day or pressing Enter on it accepts at once, without the OK button.
        connect(calendar, &QCalendarWidget::activated, &chooser, &QDialog::accept);
        layout->addWidget(box);
        if (chooser.exec() == QDialog::Accepted)
            picked = calendar->selectedDate();
    }
    // A cancelled pick leaves the field as it was. The text form is also what save() stores, for
    // example 2024-03-05.
    if (picked && picked->isValid())
        m_date->setText(picked->toString(u"yyyy-MM-dd"_s));
}

void StaffStatusDialog::save()
{
    const bool leaving = isLeaving(m_selected);
    const bool dateMissing = leaving && m_date->text().isEmpty();
    const QString remarks = m_remarks->toPlainText();
    // Both checks run before the early return, so a user who missed both fields sees both errors
    // at once. Setting visibility on every attempt also removes messages from an earlier one.
    m_dateError->setText(u"Date is required"_s);
    m_dateError->setVisible(dateMissing);
    m_remarksError->setText(u"Reason is required"_s);
    m_remarksError->setVisible(remarks.isEmpty());
    m_failure->hide();
    if (dateMissing || remarks.isEmpty()) {
        adjustSize();
        return;
    }
    // The task captures these copies rather than the dialog, so it does not depend on the dialog
    // staying open, and later edits cannot change what is stored.
    const QString id = m_staff.id;
    const QString status = m_selected;
    // Staying or on leave carries no effective date: any stored one is cleared.
    const QString effective = leaving ? m_date->text() : QString();
    // Blocks a second save while this one runs. Only the failure path enables the button again,
    // since success closes the dialog.
    m_save->setEnabled(false);
    onUi(m_db.run([id, status, remarks, effective](SqlConnection &c) {
            StaffRepository(c).updateStatusDetails(id, status, remarks, effective);
        }))
        .then(whileAlive(this, [this] {
            // Emitted before accept(), so listeners are told while the dialog is still open.
            emit statusSaved();
            accept();
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_failure->setText(u"Could not update status: "_s + QString::fromUtf8(e.what()));
            m_failure->show();
            m_save->setEnabled(true);
            adjustSize();
        }));
}
