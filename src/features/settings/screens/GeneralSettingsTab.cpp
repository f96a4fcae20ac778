/*
 * Builds the general settings page once and then keeps it in step with the controller's working
 * set. The constructor lays out the cards and stores pointers to the labels and colour circles
 * whose content can change. Input takes one route: a circle or a dialog result calls an update
 * method of the controller, and the controller's changed signal runs refresh(), which reads the
 * values back into those widgets. Handlers therefore leave the labels alone, and refresh() must
 * not run before the widgets exist. The logo arrives later than the rest, guarded by a request
 * counter that drops outdated results.
 */
#include "features/settings/screens/GeneralSettingsTab.h"

#include <QAbstractButton>
#include <QConicalGradient>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "component/ClickableFrame.h"
#include "component/FlowLayout.h"
#include "component/WrappingColumns.h"
#include "features/settings/controllers/SettingsController.h"
#include "features/settings/screens/GeneralSettingsDialogs.h"
#include "features/settings/screens/SchoolDetailsModal.h"
#include "features/settings/utils/SettingsFormat.h"

namespace {

// The same green is spelled #1B4332 in the camera badge's style sheet and 0xFF1B4332 in
// openColorDialog(), so a change here leaves those two as they are.
const QColor kForest(0x1B, 0x43, 0x32);
// Key of the accent colour in the working set. The presets, the custom dialog and refresh() share
// it, so picking a custom colour replaces the preset and the other way round.
const QString kReportColor = QStringLiteral("report_color");

// Casts a raw code to the icon enum, so callers can pass a plain number in place of an enumerator.
QIcon glyph(char16_t code, int size, const QColor &color)
{
    return IconFont::icon(static_cast<IconFont::Icon>(code), size, color);
}

// Maps an invalid or null value to an empty string, so loadLogo() needs just one isEmpty() test
// for a missing logo.
QString text(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// One preset accent: a filled circle, ringed and checked when chosen.
class PresetCircle : public QAbstractButton {
public:
    PresetCircle(QRgb color, QWidget *parent = nullptr) : QAbstractButton(parent), m_color(color)
    {
        // The size is part of the drawing: paintEvent() uses absolute coordinates worked out for
        // 48 by 48.
        setFixedSize(48, 48);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(SettingsFormat::colorText(color));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Leaves 2 pixels free on each side, which puts the centre at (24, 24).
        const QRectF box(2, 2, 44, 44);
        if (isChecked()) {
            p.setPen(QPen(QColor(m_color), 2));
            p.setBrush(Qt::NoBrush);
            // The ring's path is 42 across and its 2 pixel pen adds 1 pixel on each side, so the
            // outer edge measures 44, the same as the unchecked circle. Choosing a preset
            // therefore does not change its outline size.
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(m_color));
            // Shrinks the disc to 32 across. The ring's inner edge has radius 20 and the disc
            // radius 16, which leaves a gap of 4 pixels.
            p.drawEllipse(box.adjusted(6, 6, -6, -6));
            p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            // The tick runs from 17 to 31 across and from 19 to 29 down, so it is centred on (24,
            // 24) like the disc.
            tick.moveTo(17, 24);
            tick.lineTo(22, 29);
            tick.lineTo(31, 19);
            p.drawPath(tick);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(m_color));
            p.drawEllipse(box);
        }
    }

private:
    QRgb m_color;
};

// The custom colour button: a colour sweep with a picker icon.
class SweepButton : public QAbstractButton {
public:
    explicit SweepButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(52, 52);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Choose Custom Color"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QConicalGradient sweep(QPointF(26, 26), 0);
        // Red stands at both ends because the sweep's start and end meet at the same angle; two
        // different colours there would show a hard seam.
        const QList<QColor> stops{Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::red};
        // Spreads the stops evenly from 0 to 1. Five colours make the divisor 4, giving 0, 0.25,
        // 0.5, 0.75 and 1; without the cast to double the division would truncate to 0 for the
        // first four.
        for (int i = 0; i < stops.size(); ++i)
            sweep.setColorAt(double(i) / (stops.size() - 1), stops[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(sweep);
        p.drawEllipse(QRectF(0, 0, 52, 52));
        // A 20 pixel icon at offset 16 is centred in the button: 16 + 20 + 16 = 52.
        p.drawPixmap(16, 16, IconFont::pixmap(static_cast<IconFont::Icon>(0xf1fb), 20, Qt::white));
    }
};

QWidget *card()
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("settingsCard"));
    // The rule is bound to the object name because QLabel is itself a QFrame: a rule for QFrame
    // would draw this border around each label inside the card too.
    frame->setStyleSheet(QStringLiteral("#settingsCard { background: white; border: 1px solid #E2E8F0; border-radius: 14px; }"));
    return frame;
}

// Puts the description beside the content at a stretch of 1 to 2. Adding the content to the row's
// layout makes the row its parent, so the caller is left with just the returned widget to place.
QWidget *section(const QString &title, const QString &description, QWidget *content)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(24);
    // The description wraps narrower on a small window; its card keeps its width.
    auto *left = new QWidget;
    left->setMinimumWidth(160);
    left->setMaximumWidth(300);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; color: #0F172A;"));
    auto *line = new QLabel(description);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #64748B;"));
    leftLayout->addWidget(heading);
    leftLayout->addWidget(line);
    leftLayout->addStretch(1);
    layout->addWidget(left, 1, Qt::AlignTop);
    layout->addWidget(content, 2);
    return row;
}

// A row that opens a dialog: icon, label, a second line and a settings icon.
// Its layout decides its height.
class ActionRow : public ClickableFrame {
public:
    // Fills in everything but the second line, which stays empty until refresh() writes to it
    // through line().
    ActionRow(char16_t icon, const QString &label, const std::function<void()> &onClick)
    {
        connect(this, &ClickableFrame::clicked, this, onClick);
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("ActionRow:hover { background: #F8FAFC; border-radius: 8px; }"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 10, 8, 10);
        auto *iconLabel = new QLabel;
        iconLabel->setPixmap(glyph(icon, 20, kForest).pixmap(20, 20));
        layout->addWidget(iconLabel);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(label);
        title->setStyleSheet(QStringLiteral("font-weight: 600; color: #0F172A;"));
        m_line = new QLabel;
        m_line->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
        texts->addWidget(title);
        texts->addWidget(m_line);
        layout->addLayout(texts, 1);
        auto *gear = new QLabel;
        gear->setPixmap(IconFont::pixmap(IconFont::Icon::Settings, 16, QColor(0x94, 0xA3, 0xB8)));
        layout->addWidget(gear);
    }
    QLabel *line() const { return m_line; }

private:
    // Owned by the row. The tab keeps this pointer in m_scoreLine or m_templateLines, so it must
    // not outlive the row.
    QLabel *m_line = nullptr;
};

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    return line;
}

// Each pair holds the label first and the id second. The id is what gets written to the
// controller, and refresh() names "modern" as its fallback, so a renamed id has to change there
// too. The list is static, which keeps the returned reference valid after the call.
const QList<QPair<QString, QString>> &templateOptions()
{
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("Modern Standard (Clean)"), QStringLiteral("modern")},
        {QStringLiteral("Classic Professional (Formal)"), QStringLiteral("classic")}};
    return options;
}

// Uses the same order of label, then id. "both" is also what refresh() shows when no marksheet
// format is stored.
const QList<QPair<QString, QString>> &formatOptions()
{
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("Marks Only (Numeric)"), QStringLiteral("marks_only")},
        {QStringLiteral("GPA/Grades Only"), QStringLiteral("gpa_only")},
        {QStringLiteral("Both (Marks & GPA/Grades)"), QStringLiteral("both")}};
    return options;
}

} // namespace

// Creates the widgets and makes the connections, but leaves the changeable texts, circle states
// and logo to the refresh() call at the end. Just the widgets that refresh() must reach again are
// kept as members.
GeneralSettingsTab::GeneralSettingsTab(SettingsController &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("generalTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("generalPage"));
    page->setStyleSheet(QStringLiteral("#generalPage { background: #F8FAFC; }"));
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 32, 24, 32);

    // Header
    auto *header = new QHBoxLayout;
    auto *tune = new QLabel;
    tune->setPixmap(glyph(0xf1de, 28, kForest).pixmap(28, 28));
    header->addWidget(tune);
    auto *headerTexts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("General Configurations"));
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #0F172A;"));
    auto *subtitle = new QLabel(QStringLiteral("Global system settings and document generation preferences"));
    subtitle->setStyleSheet(QStringLiteral("color: #64748B;"));
    headerTexts->addWidget(title);
    headerTexts->addWidget(subtitle);
    header->addLayout(headerTexts, 1);
    layout->addLayout(header);
    layout->addWidget(divider());

    // School Identity
    QWidget *identity = card();
    auto *identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(24, 24, 24, 24);
    identityLayout->setSpacing(24);
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("schoolLogo"));
    m_logo->setFixedSize(100, 100);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setStyleSheet(QStringLiteral("background: #E8F5E9; border-radius: 50px;"));
    auto *logoBox = new QWidget;
    logoBox->setFixedSize(104, 104);
    // Places the logo by parent alone, without a layout, so it sits at (0, 0). This has to come
    // before the camera label is made: a later sibling is drawn on top, and the badge must overlap
    // the logo.
    m_logo->setParent(logoBox);
    auto *camera = new QLabel(logoBox);
    camera->setPixmap(IconFont::pixmap(IconFont::Icon::Camera, 12, Qt::white));
    camera->setAlignment(Qt::AlignCenter);
    camera->setFixedSize(28, 28);
    // The badge covers 74 to 102 across and 72 to 100 down. It sticks out 2 pixels past the 100
    // pixel logo, which is why the box is 104 wide.
    camera->move(74, 72);
    camera->setStyleSheet(QStringLiteral("background: #1B4332; border-radius: 14px; border: 2px solid white;"));
    identityLayout->addWidget(logoBox, 0, Qt::AlignTop);
    auto *identityTexts = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("schoolName"));
    m_name->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #0F172A;"));
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_name->setWordWrap(true);
    nameRow->addWidget(m_name, 1);
    auto *info = new QToolButton;
    info->setObjectName(QStringLiteral("detailsButton"));
    info->setIcon(glyph(0xf05a, 18, QColor(0x64, 0x74, 0x8B)));
    info->setToolTip(QStringLiteral("View Full Profile"));
    info->setAutoRaise(true);
    connect(info, &QToolButton::clicked, this, &GeneralSettingsTab::openDetails);
    nameRow->addWidget(info, 0, Qt::AlignTop);
    identityTexts->addLayout(nameRow);
    auto *addressRow = new QHBoxLayout;
    auto *pin = new QLabel;
    pin->setPixmap(glyph(0xf041, 14, QColor(0x64, 0x74, 0x8B)).pixmap(14, 14));
    addressRow->addWidget(pin, 0, Qt::AlignTop);
    m_address = new QLabel;
    m_address->setObjectName(QStringLiteral("schoolAddress"));
    m_address->setWordWrap(true);
    // Caps the address at two lines of text plus 2 pixels of slack; a line spacing of 16 gives a
    // limit of 34. A longer address is cut off instead of making the card taller.
    m_address->setMaximumHeight(m_address->fontMetrics().lineSpacing() * 2 + 2);
    m_address->setStyleSheet(QStringLiteral("color: #475569;"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addressRow->addWidget(m_address, 1);
    identityTexts->addLayout(addressRow);
    // No editor writes the identity columns: they come from the school's cloud record.
    auto *edit = new QPushButton(IconFont::icon(IconFont::Icon::Pencil, 14, QColor(0x94, 0xA3, 0xB8)),
                                 QStringLiteral("Edit Identity Details"));
    edit->setObjectName(QStringLiteral("editIdentity"));
    edit->setFlat(true);
    edit->setEnabled(false);
    edit->setStyleSheet(QStringLiteral("QPushButton:disabled { color: #94A3B8; border: none; }"));
    identityTexts->addWidget(edit, 0, Qt::AlignLeft);
    identityTexts->addStretch(1);
    identityLayout->addLayout(identityTexts, 1);
    layout->addWidget(section(QStringLiteral("School Identity"),
                              QStringLiteral("This information will be printed on all official documents. Ensure "
                                             "high-resolution logos for best quality."),
                              identity));
    layout->addWidget(divider());

    // System Branding
    QWidget *branding = card();
    auto *brandingLayout = new QVBoxLayout(branding);
    brandingLayout->setContentsMargins(24, 24, 24, 24);
    auto *accent = new QLabel(QStringLiteral("Theme Accent"));
    accent->setStyleSheet(QStringLiteral("font-weight: bold; color: #0F172A;"));
    brandingLayout->addWidget(accent);
    auto *swatches = new QWidget;
    auto *flow = new FlowLayout(swatches, 20);
    int index = 0;
    // Adds the circles in the order of presetColors(). refresh() pairs m_presets[i] with colour i,
    // so skipping or reordering a circle here would ring the wrong one.
    for (QRgb color : SettingsFormat::presetColors()) {
        auto *circle = new PresetCircle(color);
        circle->setObjectName(QStringLiteral("preset_%1").arg(index++));
        // Captures the colour by value, since the loop variable is gone when a click comes. The
        // button toggles its own check mark; refresh(), run by the changed signal, then sets each
        // circle from the stored colour, which keeps the choice single without a button group.
        connect(circle, &QAbstractButton::clicked, this, [this, color] {
            m_settings.updateSchoolFieldLocally(kReportColor, SettingsFormat::colorText(color));
        });
        flow->addWidget(circle);
        m_presets << circle;
    }
    auto *custom = new SweepButton;
    custom->setObjectName(QStringLiteral("customColor"));
    connect(custom, &QAbstractButton::clicked, this, &GeneralSettingsTab::openColorDialog);
    flow->addWidget(custom);
    brandingLayout->addWidget(swatches);
    layout->addWidget(section(QStringLiteral("System Branding"),
                              QStringLiteral("Customize the primary accent color of your generated PDFs."), branding));
    layout->addWidget(divider());

    // Document Engine
    // The two cards stack on a narrow window rather than widen the page.
    auto *documents = new WrappingColumns;
    QBoxLayout *documentsLayout = documents->columns();
    documentsLayout->setSpacing(24);
    // Makes a titled card, adds it to the columns and returns its inner layout for the rows. Top
    // alignment lets each card keep its own height when they stand side by side.
    auto documentCard = [&](const QString &heading) {
        QWidget *box = card();
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(16, 16, 16, 16);
        auto *label = new QLabel(heading);
        label->setStyleSheet(QStringLiteral("font-weight: bold; color: #0F172A; padding: 4px 8px;"));
        boxLayout->addWidget(label);
        documentsLayout->addWidget(box, 1, Qt::AlignTop);
        return boxLayout;
    };
    // docType serves as the object name's suffix, the key in m_templateLines and the key of the
    // controller's template map, so it must match in all three. The click handler copies it
    // because the reference ends with this call.
    auto addTemplateRow = [&](QVBoxLayout *into, char16_t icon, const QString &label, const QString &docType) {
        auto *row = new ActionRow(icon, label, [this, docType] { openTemplateDialog(docType); });
        row->setObjectName(QStringLiteral("template_") + docType);
        row->line()->setObjectName(QStringLiteral("templateLine_") + docType);
        m_templateLines.insert(docType, row->line());
        into->addWidget(row);
    };
    QVBoxLayout *marksheet = documentCard(QStringLiteral("Marksheet Configuration"));
    auto *score = new ActionRow(0xf080, QStringLiteral("Score Display Logic"), [this] { openFormatDialog(); });
    score->setObjectName(QStringLiteral("scoreFormat"));
    m_scoreLine = score->line();
    m_scoreLine->setObjectName(QStringLiteral("scoreLine"));
    marksheet->addWidget(score);
    marksheet->addWidget(divider());
    addTemplateRow(marksheet, 0xf15c, QStringLiteral("Default Layout"), QStringLiteral("marksheet"));
    QVBoxLayout *certificates = documentCard(QStringLiteral("Official Certificates"));
    addTemplateRow(certificates, 0xf2c2, QStringLiteral("Transfer Certificate"), QStringLiteral("transfer_cert"));
    certificates->addWidget(divider());
    addTemplateRow(certificates, 0xf132, QStringLiteral("Character Certificate"), QStringLiteral("character_cert"));
    layout->addWidget(section(QStringLiteral("Document Engine"),
                              QStringLiteral("Configure how data is processed and displayed on reports."), documents));
    layout->addStretch(1);

    // Both lines come last because refresh() uses the name, address, logo and score labels without
    // a null check. The direct call fills the page for the first time; later calls come from the
    // signal.
    connect(&m_settings, &SettingsController::changed, this, &GeneralSettingsTab::refresh);
    refresh();
}

// Reads from the controller and writes nothing back, so it can run any number of times without
// starting another change.
void GeneralSettingsTab::refresh()
{
    const QVariantMap &edit = m_settings.editCopy();
    const QVariant name = edit.value(QStringLiteral("name"));
    // The placeholder covers a missing or null name; a name stored as a non-null empty string
    // shows as blank.
    m_name->setText(name.isValid() && !name.isNull() ? name.toString() : QStringLiteral("School Name"));
    m_address->setText(SettingsFormat::addressLine(edit));
    const QVariant color = edit.value(kReportColor);
    // setChecked() does not emit clicked, so the handlers that store a preset colour do not run
    // from here. A custom colour that matches no preset leaves the circles unchecked.
    for (int i = 0; i < m_presets.size(); ++i)
        m_presets[i]->setChecked(SettingsFormat::isSelectedPreset(color, SettingsFormat::presetColors().at(i)));
    // Upper case is for display: a stored "marks_only" reads MARKS_ONLY, while the ids written
    // back come unchanged from the option list.
    m_scoreLine->setText(m_settings.formats().value(QStringLiteral("marksheet"), QStringLiteral("both")).toUpper());
    // A document type without a stored template reads "Active: MODERN".
    for (auto it = m_templateLines.cbegin(); it != m_templateLines.cend(); ++it)
        it.value()->setText(QStringLiteral("Active: ") + m_settings.templates().value(it.key(), QStringLiteral("modern")).toUpper());
    loadLogo();
}

// Shows the placeholder at once and swaps in the decrypted logo when it is ready. If decryption or
// decoding fails, the placeholder stays, and later calls with the same path return early instead
// of trying again.
void GeneralSettingsTab::loadLogo()
{
    const QString path = text(m_settings.editCopy().value(QStringLiteral("logo_path")));
    // Skips the decryption when some other setting changed. The pixmap test matters on the first
    // call: without a logo the path equals the initial m_logoShown, yet the placeholder has still
    // to be drawn.
    if (path == m_logoShown && !m_logo->pixmap().isNull())
        return;
    m_logoShown = path;
    // Counts up before the empty path returns, so removing the logo also outdates a load still
    // under way.
    const int request = ++m_logoRequest;
    m_logo->setPixmap(IconFont::pixmap(IconFont::Icon::School, 40, kForest));
    if (path.isEmpty())
        return;
    await(
        StudentMediaService::decryptImage(path),
        [this, request](const std::optional<QByteArray> &bytes) {
            // Drops a late result. If path A starts as request 1 and path B as request 2, A's
            // bytes find the counter at 2 and are ignored, even when they arrive after B's.
            if (request != m_logoRequest || !bytes)
                return;
            QImage image;
            if (!image.loadFromData(*bytes))
                return;
            // Cover the circle: scale to fill, crop the middle, clip round.
            const QImage scaled = image.scaled(100, 100, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QPixmap round(100, 100);
            // A new pixmap has undefined content, so the corners outside the circle must be
            // cleared before painting.
            round.fill(Qt::transparent);
            QPainter p(&round);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addEllipse(0, 0, 100, 100);
            p.setClipPath(clip);
            // The offset is zero or negative and centres the overflow. A 400 by 200 logo is scaled
            // to 200 by 100 and drawn at x = -50, which cuts 50 pixels from each side.
            p.drawImage(QPointF((100 - scaled.width()) / 2.0, (100 - scaled.height()) / 2.0), scaled);
            // Finishes painting before the label receives the pixmap, which must not be shared
            // while a painter is active on it.
            p.end();
            m_logo->setPixmap(round);
        },
        [](std::exception_ptr) {}, this);
}

void GeneralSettingsTab::openColorDialog()
{
    const QVariant stored = m_settings.editCopy().value(kReportColor);
    // Without a stored colour the picker starts at the forest green; the leading FF makes it fully
    // opaque.
    const QRgb start = stored.isValid() && !stored.isNull() ? SettingsFormat::colorFromText(stored.toString()) : 0xFF1B4332;
    auto *dialog = new ColorPickerDialog(start, this);
    // The dialog is a heap child of the tab. Without this flag each closed dialog would stay in
    // memory until the tab itself is destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ColorPickerDialog::applied, this,
            [this](const QString &color) { m_settings.updateSchoolFieldLocally(kReportColor, color); });
    dialog->open();
}

// Shared by the marksheet and certificate rows; docType alone decides which template is read and
// replaced.
void GeneralSettingsTab::openTemplateDialog(const QString &docType)
{
    auto *dialog = new OptionDialog(QStringLiteral("Select PDF Template"), 450, templateOptions(),
                                    m_settings.templates().value(docType), this);
    dialog->setObjectName(QStringLiteral("templateDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Captures docType by value because open() returns at once and the choice comes after this
    // function has ended. Closing without a choice leaves the working set unchanged.
    connect(dialog, &OptionDialog::chosen, this,
            [this, docType](const QString &id) { m_settings.updateTemplateLocally(docType, id); });
    dialog->open();
}

// Works on the "marksheet" format alone, the same key that refresh() reads for the score line.
void GeneralSettingsTab::openFormatDialog()
{
    auto *dialog = new OptionDialog(QStringLiteral("Score Display Logic"), 450, formatOptions(),
                                    m_settings.formats().value(QStringLiteral("marksheet")), this);
    dialog->setObjectName(QStringLiteral("formatDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &OptionDialog::chosen, this,
            [this](const QString &id) { m_settings.updateFormatLocally(QStringLiteral("marksheet"), id); });
    dialog->open();
}

// Connects no result signal, unlike the other dialogs here, so this method writes nothing back to
// the working set.
void GeneralSettingsTab::openDetails()
{
    auto *dialog = new SchoolDetailsModal(m_settings.editCopy(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
