/*
 * Builds a read-only dialog from a column map in a single pass. The constructor turns the map into
 * groups of rows, lays them out in a three-column grid, and puts that grid in a scroll area under
 * a header that stays in place. Values become plain strings at construction, so a later change to
 * the map does not reach an open dialog. Nothing is written back, and the one button only closes
 * it.
 */
#include "features/settings/screens/SchoolDetailsModal.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "features/settings/utils/SettingsFormat.h"

namespace {

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

// Falls back only when the first column is missing or null. An empty, non-null string still counts
// as a value: phone "" with primary_contact_phone "123" gives "", while a null phone gives "123".
// With neither column present the result is an invalid QVariant, which the caller's formatter has
// to handle.
QVariant valueOr(const QVariantMap &school, const char *column, const char *fallback)
{
    const QVariant value = school.value(QString::fromLatin1(column));
    if (value.isValid() && !value.isNull())
        return value;
    return school.value(QString::fromLatin1(fallback));
}

// Comes back without a parent; adding it to the grid hands it to the body widget.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    return line;
}

} // namespace

SchoolDetailsModal::SchoolDetailsModal(const QVariantMap &school, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("schoolDetailsModal"));
    setWindowTitle(QStringLiteral("Detailed School Profile"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *bank = new QLabel;
    bank->setPixmap(IconFont::pixmap(IconFont::Icon::University, 22, QColor(0x1B, 0x43, 0x32)));
    header->addWidget(bank);
    auto *title = new QLabel(QStringLiteral("Detailed School Profile"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    header->addWidget(title, 1);
    auto *close = new QPushButton(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8B)), QString());
    close->setObjectName(QStringLiteral("closeDetails"));
    close->setToolTip(QStringLiteral("Close"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    layout->addLayout(header);

    auto *body = new QWidget;
    // 20 pixels less than the scroll area's minimum width below. The horizontal bar is switched
    // off, so a body wider than the viewport would be cut with no way to reach the rest.
    body->setFixedWidth(600);
    auto *grid = new QGridLayout(body);
    grid->setColumnStretch(2, 1);
    grid->setVerticalSpacing(12);
    const QString role = school.value(QStringLiteral("primary_contact_role")).toString();
    // Kept beside the string because toString() turns a null into an empty string. The raw variant
    // tells a missing role, shown as "N/A", from an empty one, which goes through detailValue().
    const QVariant roleValue = school.value(QStringLiteral("primary_contact_role"));
    // The value label's object name is built from name, so "email" gives "detail_email".
    struct Row {
        const char *label;
        char16_t icon;
        QString value;
        const char *name;
    };
    const QList<QList<Row>> groups = {
        {{"School Code", 0xf292, SettingsFormat::detailValue(school.value(QStringLiteral("school_code"))), "school_code"},
         {"Registration No.", 0xf2c2, SettingsFormat::detailValue(school.value(QStringLiteral("registration_no"))),
          "registration_no"},
         {"Board / Affiliation", 0xf0a3, SettingsFormat::detailValue(school.value(QStringLiteral("examination_board"))),
          "examination_board"}},
        {{"Primary Contact", 0xf007, SettingsFormat::detailValue(school.value(QStringLiteral("primary_contact_name"))),
          "primary_contact"},
         {"Contact Role", 0xf0b1,
          roleValue.isValid() && !roleValue.isNull() ? SettingsFormat::detailValue(role.toUpper()) : QStringLiteral("N/A"),
          "contact_role"},
         {"Email", 0xf0e0, SettingsFormat::detailValue(valueOr(school, "email", "primary_contact_email")), "email"},
         {"Phone", 0xf095, SettingsFormat::detailValue(valueOr(school, "phone", "primary_contact_phone")), "phone"}},
        {{"Available Grades", 0xf19d, SettingsFormat::listValue(school.value(QStringLiteral("available_grades"))), "grades"},
         {"Sections", 0xf0c9, SettingsFormat::listValue(school.value(QStringLiteral("available_sections"))), "sections"}},
    };
    // Counts grid rows across the groups, dividers included: the first group takes rows 0 to 2, a
    // divider row 3, the second group rows 4 to 7, a divider row 8, and the last group rows 9 and
    // 10.
    int r = 0;
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            grid->addWidget(divider(), r++, 0, 1, 3);
        for (const Row &row : groups[g]) {
            auto *icon = new QLabel;
            icon->setPixmap(IconFont::pixmap(static_cast<IconFont::Icon>(row.icon), 16, QColor(0x64, 0x74, 0x8B)));
            auto *label = new QLabel(QString::fromUtf8(row.label));
            label->setStyleSheet(QStringLiteral("color: #64748B;"));
            auto *value = new QLabel(row.value);
            value->setObjectName(QStringLiteral("detail_") + QString::fromLatin1(row.name));
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setStyleSheet(QStringLiteral("font-weight: 600; color: #0F172A;"));
            grid->addWidget(icon, r, 0);
            grid->addWidget(label, r, 1);
            grid->addWidget(value, r, 2);
            ++r;
        }
    }
    auto *scroll = new QScrollArea;
    // Handed over only once the grid is filled: the scroll area is not set to resize its widget,
    // so the body's size comes from its finished layout.
    scroll->setWidget(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(620);
    layout->addWidget(scroll);
}
