#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QRgb>

class QLabel;
class QSlider;

// A short list of choices; the chosen id is passed to `chosen`, and a tap
// outside the list (Escape) closes it without a choice. UI thread only.
class OptionDialog : public QDialog {
    Q_OBJECT
public:
    OptionDialog(const QString &title, int width, const QList<QPair<QString, QString>> &options,
                 const QString &selected, QWidget *parent);

signals:
    void chosen(const QString &id);
};

// Picks the accent colour by hue, saturation and brightness.
class ColorPickerDialog : public QDialog {
    Q_OBJECT
public:
    ColorPickerDialog(QRgb start, QWidget *parent);
    QRgb workingColor() const { return m_color; }

signals:
    void applied(const QString &colorText);

private:
    void setWorking(const QColor &color);

    QRgb m_color;
    QLabel *m_preview = nullptr;
    QSlider *m_hue = nullptr;
    QSlider *m_saturation = nullptr;
    QSlider *m_value = nullptr;
};
