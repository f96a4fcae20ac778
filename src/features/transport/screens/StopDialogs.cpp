/*
 * Builds the dialogs for a single stop: a form that creates or edits one, and a read-only card.
 * The form fills its fields from the row it is given, or starts blank for a new stop. On save it
 * checks vehicle, name and fee together, hands the values to a StopController and takes up the
 * result in a continuation that changes the widgets again. A successful save runs the caller's
 * callback and then closes the form; a failed one leaves it open with the reason.
 */
#include "features/transport/screens/StopDialogs.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/students/screens/StudentScreenStyle.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/screens/TransportStyle.h"

using namespace Qt::StringLiterals;

EditStopModal::EditStopModal(DatabaseHelper &db, const std::optional<QVariantMap> &stop, const QList<QVariantMap> &vehicles,
                             const QList<QVariantMap> &stops, std::function<void()> onSaved, QWidget *parent)
    : QDialog(parent), m_stop(stop), m_onSaved(std::move(onSaved))
{
    setObjectName(u"editStopModal"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    setWindowTitle(stop ? u"Edit Stop Details"_s : u"Create New Stop"_s);
    setFixedWidth(500);
    m_controller = new StopController(RecordConventions::kSchoolKey, db, {}, this);
    auto *column = new QVBoxLayout(this);
    column->addLayout(TransportStyle::dialogTitle(this, windowTitle()));

    m_vehicle = new QComboBox;
    m_vehicle->setObjectName(u"vehicleBox"_s);
    m_vehicle->setPlaceholderText(u"Choose a vehicle"_s);
    for (const QVariantMap &v : vehicles)
        m_vehicle->addItem(v.value(u"vehicle_name"_s).toString(), v.value(u"id"_s).toString());
    m_vehicleError = StudentScreenStyle::errorLabel(u"vehicleError"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Select Vehicle"_s, m_vehicle, m_vehicleError));

    m_name = new QLineEdit;
    m_name->setObjectName(u"stopNameField"_s);
    TextLimits::limitLine(m_name, u"Stop Name"_s);
    m_name->setPlaceholderText(u"e.g. Ratnapark"_s);
    // An empty filter matches any name, so the model holds the distinct stop names once; the
    // completer then narrows them itself, and typing "park" offers "Ratnapark".
    auto *completer = new QCompleter(new QStringListModel(suggestions(stops, {}), this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    m_name->setCompleter(completer);
    m_nameError = StudentScreenStyle::errorLabel(u"nameError"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Stop Name"_s, m_name, m_nameError));

    m_fee = new QLineEdit;
    m_fee->setObjectName(u"feeField"_s);
    m_fee->setPlaceholderText(u"NPR"_s);
    m_feeError = StudentScreenStyle::errorLabel(u"feeError"_s);
    m_time = new QLineEdit;
    m_time->setObjectName(u"timeField"_s);
    TextLimits::limitLine(m_time, u"Arrival Time"_s);
    m_time->setPlaceholderText(u"08:30 AM"_s);
    auto *pair = new QHBoxLayout;
    pair->addWidget(StudentScreenStyle::labelled(u"Monthly Fee (NPR)"_s, m_fee, m_feeError));
    pair->addWidget(StudentScreenStyle::labelled(u"Arrival Time"_s, m_time));
    column->addLayout(pair);

    m_save = new QPushButton(stop ? u"Update Stop"_s : u"Add Stop"_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setProperty("primary", true);
    connect(m_save, &QPushButton::clicked, this, &EditStopModal::handleSave);
    column->addWidget(m_save);

    if (stop) {
        m_name->setText(stop->value(u"stop_name"_s).toString());
        m_time->setText(stop->value(u"arrival_time"_s).toString());
        // The box stores ids as text, so the row's id is looked up as text too; findData gives -1
        // when the list has no such vehicle.
        const int index = m_vehicle->findData(stop->value(u"vehicle_id"_s).toString());
        if (index >= 0) {
            m_vehicle->setCurrentIndex(index);
            const QVariant fee = stop->value(u"monthly_fee"_s);
            // A stop without a stored fee gets a blank field, not a 0.
            m_fee->setText(fee.isNull() ? QString() : MoneyText::shortest(fee.toDouble()));
        } else {
            // Its vehicle was sold or is gone: the user picks another one.
            m_vehicle->setCurrentIndex(-1);
            m_fee->setText(u"0"_s);
        }
    } else {
        // Adding the first item to an empty box selects it, so without this a new stop would start
        // with the first vehicle chosen and handleSave() could not catch a forgotten choice.
        m_vehicle->setCurrentIndex(-1);
    }
}

QStringList EditStopModal::suggestions(const QList<QVariantMap> &stops, const QString &typed)
{
    QStringList names;
    for (const QVariantMap &s : stops) {
        const QString name = s.value(u"stop_name"_s).toString();
        // The duplicate test respects case while the match ignores it: with "park" typed,
        // "Ratnapark" and "RATNAPARK" are both kept, but a second "Ratnapark" is dropped.
        if (!names.contains(name) && name.contains(typed, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

void EditStopModal::handleSave()
{
    const bool hasVehicle = m_vehicle->currentIndex() >= 0;
    const bool hasName = !m_name->text().isEmpty();
    // A fee typed as something other than a number would end the transport
    // billing of the stop's students if taken as 0, so it is refused.
    const QString feeText = m_fee->text().trimmed();
    // An empty fee is allowed and skips the check; below it becomes the default Decimal if the
    // parse yields no number.
    const std::optional<QString> feeProblem =
        feeText.isEmpty() ? std::nullopt : InputRules::moneyError(u"Monthly Fee"_s, feeText);
    // The 0.0 for a refused fee is only a filler: the return further down keeps it from reaching
    // the stored values.
    const double fee = feeProblem ? 0.0 : InputRules::parseNumber(feeText).value_or(Decimal()).toDouble();
    // The labels are set for the three checks before the return, so one click shows the problems
    // together and hides those already corrected.
    m_vehicleError->setText(u"Required"_s);
    m_vehicleError->setVisible(!hasVehicle);
    m_nameError->setText(u"Name is required"_s);
    m_nameError->setVisible(!hasName);
    m_feeError->setText(feeProblem.value_or(QString()));
    m_feeError->setVisible(feeProblem.has_value());
    if (!hasVehicle || !hasName || feeProblem) {
        adjustSize(); // room for the reasons under their fields
        return;
    }

    // Blocks a second click while the write is pending; the continuation enables the button again
    // on either outcome.
    m_save->setEnabled(false);
    const QVariantMap values{{u"vehicle_id"_s, m_vehicle->currentData().toString()},
                             {u"stop_name"_s, m_name->text().trimmed()},
                             {u"monthly_fee"_s, fee},
                             {u"arrival_time"_s, m_time->text().trimmed()}};
    // Only a dialog opened on a listed stop has an id to pass; nullopt marks a new one.
    const std::optional<QString> id =
        m_stop ? std::optional<QString>(m_stop->value(u"id"_s).toString()) : std::nullopt;
    onUi(m_controller->addOrUpdateStop(values, id)).then(whileAlive(this, [this](bool saved) {
        m_save->setEnabled(true);
        if (saved) {
            // Calling an empty std::function would throw. On the stop screen this callback reloads
            // the list, and it runs before the dialog closes.
            if (m_onSaved)
                m_onSaved();
            accept();
        } else {
            // The dialog stays open with the typed values, so the user can correct them and save
            // again.
            const QString reason = m_controller->lastError();
            MessageBar::forWidget(this)->showInfo(u"Error saving stop"_s + (reason.isEmpty() ? QString() : u": "_s + reason));
        }
    }));
}

ViewStopModal::ViewStopModal(const QVariantMap &stop, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"viewStopModal"_s);
    setWindowTitle(u"Stop Details"_s);
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->addLayout(TransportStyle::dialogTitle(this, u"Stop Details"_s));
    // Puts a caption above its value; the object name goes on the value label, not on the caption.
    const auto line = [column](const QString &caption, const QString &name, const QString &value) {
        auto *label = new QLabel(caption);
        label->setStyleSheet(u"color: #6b7280; font-size: 11px; font-weight: 700;"_s);
        auto *text = new QLabel(value);
        text->setObjectName(name);
        text->setStyleSheet(u"font-size: 15pt;"_s);
        column->addWidget(label);
        column->addWidget(text);
    };
    using TransportStyle::orDefault;
    line(u"Stop Name"_s, u"stopNameValue"_s, orDefault(stop, u"stop_name"_s, u"-"_s));
    line(u"Vehicle"_s, u"vehicleValue"_s, orDefault(stop, u"vehicle_name"_s, u"-"_s));
    // A missing fee converts to 0 here, whereas the missing texts show a dash.
    line(u"Monthly Fee"_s, u"feeValue"_s, u"NPR "_s + MoneyText::shortest(stop.value(u"monthly_fee"_s).toDouble()));
    line(u"Arrival Time"_s, u"timeValue"_s, orDefault(stop, u"arrival_time"_s, u"-"_s));
    auto *close = new QPushButton(u"Close"_s);
    close->setObjectName(u"closeButton"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close);
}
