/*
 * Builds two dialogs, one offering a list of options and one mixing a colour from hue, saturation
 * and brightness sliders. An option click reports its id and closes the dialog. In the colour
 * dialog each slider move computes a new colour and passes it to setWorking, which stores it in
 * m_color and redraws the preview and two slider tracks; applying reports the text of m_color.
 * setWorking never moves a slider, so the signals cannot loop.
 */
#include "features/settings/screens/GeneralSettingsDialogs.h"

#include <cmath>

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "features/settings/utils/SettingsFormat.h"

namespace {

const QColor kForest(0x1B, 0x43, 0x32);

// Spreads the colours evenly from 0 to 1: with seven stops the third sits at 2/6, about 0.33. At
// least two stops are needed, since the divisor is their count less one.
QString gradientTrack(const QStringList &stops)
{
    QStringList parts;
    for (int i = 0; i < stops.size(); ++i)
        parts << QStringLiteral("stop:%1 %2").arg(double(i) / (stops.size() - 1)).arg(stops[i]);
    return QStringLiteral("QSlider::groove:horizontal { height: 10px; border-radius: 5px; "
                          "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, %1); }"
                          "QSlider::handle:horizontal { background: white; border: 2px solid #334155; width: 14px; "
                          "margin: -4px 0; border-radius: 8px; }")
        .arg(parts.join(QStringLiteral(", ")));
}

} // namespace

OptionDialog::OptionDialog(const QString &title, int width, const QList<QPair<QString, QString>> &options,
                           const QString &selected, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; padding-bottom: 8px;"));
    layout->addWidget(heading);
    for (const auto &[text, id] : options) {
        QString shown = text;
        // A single ampersand in a button's text marks a shortcut key and is not shown, so "A & B"
        // is passed as "A && B". The replacement works on a copy because it changes the string in
        // place.
        auto *option = new QPushButton(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
        option->setObjectName(QStringLiteral("option_") + id);
        option->setCheckable(true);
        option->setChecked(id == selected);
        option->setMinimumHeight(44);
        // Puts the check icon on the right of the text instead of the left.
        option->setLayoutDirection(Qt::RightToLeft);
        if (id == selected)
            option->setIcon(IconFont::icon(IconFont::Icon::CheckCircle, 18, kForest));
        option->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding: 0 12px; border: 1px solid #E2E8F0; border-radius: 8px; "
            "background: white; } QPushButton:checked { border-color: #1B4332; background: #F0FDF4; font-weight: bold; }"));
        // The id is captured by value because the click comes long after the loop has ended. The
        // signal goes out before accept, so directly connected receivers have the choice before
        // the dialog reports that it finished.
        connect(option, &QPushButton::clicked, this, [this, id] {
            emit chosen(id);
            accept();
        });
        layout->addWidget(option);
    }
}

ColorPickerDialog::ColorPickerDialog(QRgb start, QWidget *parent) : QDialog(parent), m_color(start)
{
    setObjectName(QStringLiteral("colorDialog"));
    setWindowTitle(QStringLiteral("Custom Branding Color"));
    setFixedWidth(350);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Custom Branding Color"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    layout->addWidget(heading);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("colorPreview"));
    m_preview->setFixedHeight(100);
    m_preview->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_preview);

    // Adds a caption and a slider to the layout and returns the slider. Hue runs in whole degrees
    // up to 360; the other two use 1000 steps, so one step is 0.1 percent.
    auto addSlider = [&](const QString &caption, const QString &name, int maximum) {
        auto *label = new QLabel(caption);
        label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: bold; color: #64748B;"));
        layout->addWidget(label);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(name);
        slider->setRange(0, maximum);
        layout->addWidget(slider);
        return slider;
    };
    m_hue = addSlider(QStringLiteral("HUE (Color Wheel)"), QStringLiteral("hueSlider"), 360);
    m_hue->setStyleSheet(gradientTrack({QStringLiteral("#FF0000"), QStringLiteral("#FFFF00"), QStringLiteral("#00FF00"),
                                        QStringLiteral("#00FFFF"), QStringLiteral("#0000FF"), QStringLiteral("#FFA500"),
                                        QStringLiteral("#FF0000")}));
    m_saturation = addSlider(QStringLiteral("SATURATION (Intensity)"), QStringLiteral("saturationSlider"), 1000);
    m_value = addSlider(QStringLiteral("BRIGHTNESS (Light/Dark)"), QStringLiteral("brightnessSlider"), 1000);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"));
    cancel->setObjectName(QStringLiteral("colorCancel"));
    auto *apply = new QPushButton(QStringLiteral("APPLY COLOR"));
    apply->setObjectName(QStringLiteral("colorApply"));
    apply->setDefault(true);
    apply->setStyleSheet(QStringLiteral("QPushButton { background: #1B4332; color: white; border-radius: 6px; padding: 8px 16px; font-weight: bold; }"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] {
        emit applied(SettingsFormat::colorText(m_color));
        accept();
    });

    const QColor initial = QColor::fromRgb(start).toHsv();
    // A grey has no hue and QColor reports -1 for it, so the slider starts at 0 instead.
    m_hue->setValue(qMax(0, initial.hsvHue()));
    // Fractions are scaled to the slider's steps. For the colour #1B4332 the saturation is 40/67,
    // which gives 597, and the brightness is 67/255, which gives 263.
    m_saturation->setValue(qRound(initial.hsvSaturationF() * 1000));
    m_value->setValue(qRound(initial.valueF() * 1000));
    // The sliders were set before their signals are connected, so the start colour is taken as
    // given and not rounded through slider steps. This call has to follow them, because setWorking
    // reads the hue slider.
    setWorking(QColor::fromRgb(start));
    // Each slider replaces only its own component of the working colour.
    connect(m_hue, &QSlider::valueChanged, this, [this](int hue) {
        const QColor c = QColor::fromRgb(m_color).toHsv();
        // fromHsvF expects each part between 0 and 1, so 90 degrees becomes 0.25.
        setWorking(QColor::fromHsvF(hue / 360.0f, c.hsvSaturationF(), c.valueF()));
    });
    connect(m_saturation, &QSlider::valueChanged, this, [this](int s) {
        const QColor c = QColor::fromRgb(m_color).toHsv();
        // The hue is read from the slider, not from the working colour, which loses its hue once
        // it turns grey. With the slider at 120, lowering the saturation to 0 and raising it again
        // therefore returns to green.
        setWorking(QColor::fromHsvF(m_hue->value() / 360.0f, s / 1000.0f, c.valueF()));
    });
    connect(m_value, &QSlider::valueChanged, this, [this](int v) {
        const QColor c = QColor::fromRgb(m_color).toHsv();
        setWorking(QColor::fromHsvF(m_hue->value() / 360.0f, c.hsvSaturationF(), v / 1000.0f));
    });
}

void ColorPickerDialog::setWorking(const QColor &color)
{
    m_color = color.rgb();
    // Rebuilt from the stored 8-bit value, so the preview shows exactly the colour that would be
    // applied.
    const QColor c(m_color);
    // Undoes the sRGB curve for one channel, so that the weighted sum below measures brightness as
    // the eye sees it; green weighs most.
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    m_preview->setText(SettingsFormat::colorText(m_color));
    // Text turns black on light colours and stays white on dark ones. Pure green has a luminance
    // of 0.7152 and gets black text; pure red has 0.2126 and gets white.
    m_preview->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; font-weight: bold; font-size: 16px;")
                                 .arg(c.name(), luminance > 0.5 ? QStringLiteral("black") : QStringLiteral("white")));
    const int hue = m_hue->value();
    // The track runs from white to the full hue at the present brightness. The hue slider reaches
    // 360 but fromHsv accepts at most 359, so the remainder turns 360 into 0, the same red.
    m_saturation->setStyleSheet(
        gradientTrack({QStringLiteral("#FFFFFF"), QColor::fromHsv(hue % 360, 255, c.value()).name()}));
    // Runs from black to the present hue and saturation at full brightness. Both tracks depend on
    // the other sliders, so they are redrawn on each change, while the hue track stays fixed.
    m_value->setStyleSheet(gradientTrack({QStringLiteral("#000000"), QColor::fromHsv(hue % 360, c.hsvSaturation(), 255).name()}));
}
