#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The frame both marking pages share. UI thread only.
namespace AttendanceMarkParts {

// The white title bar with the page's title and its submit button.
QWidget *titleBar(const QString &title, QPushButton **submit, QWidget *parent);
// Shows the submit button busy (disabled, no icon) while saving.
void setSubmitState(QPushButton *submit, bool enabled, bool saving);
// An outlined action button in its colour.
QPushButton *outlined(const QString &name, const QString &text, const QColor &color, QWidget *parent);
// "Label: n" pairs between thin rules; returns the count labels in order.
QList<QLabel *> summaryLine(QHBoxLayout *row, const QList<std::pair<QString, QColor>> &items, QWidget *parent);
// Fills a combo with values shown as texts; keeps `current` selected.
void setChoices(QComboBox *combo, const QStringList &values, const QStringList &texts, const QString &current);

} // namespace AttendanceMarkParts
