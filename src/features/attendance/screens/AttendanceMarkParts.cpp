#include "features/attendance/screens/AttendanceMarkParts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/theme/IconFont.h"
#include "features/attendance/screens/AttendanceWidgets.h"

using namespace Qt::StringLiterals;

namespace AttendanceMarkParts {

QWidget *titleBar(const QString &title, QPushButton **submit, QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(u"titleBar"_s);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 12, 24, 12);
    auto *label = new QLabel(title, bar);
    label->setObjectName(u"markTitle"_s);
    layout->addWidget(label);
    layout->addStretch();
    auto *button = new QPushButton(u"SUBMIT ATTENDANCE"_s, bar);
    button->setObjectName(u"submitButton"_s);
    button->setProperty("primary", true);
    layout->addWidget(button);
    *submit = button;
    setSubmitState(button, false, false);
    return bar;
}

void setSubmitState(QPushButton *submit, bool enabled, bool saving)
{
    submit->setEnabled(enabled);
    submit->setIcon(saving ? QIcon() : IconFont::icon(IconFont::Icon::CheckCircle, 14, Qt::white));
    submit->setText(saving ? u"SAVING…"_s : u"SUBMIT ATTENDANCE"_s);
}

QPushButton *outlined(const QString &name, const QString &text, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("outlined", true);
    button->setProperty("baseStyle",
                        u"QPushButton { color: %1; border: 1px solid %1; font-weight: 700; }"_s.arg(color.name()));
    button->setFixedHeight(AttendanceWidgets::kFieldHeight);
    AttendanceWidgets::fitText(button, text);
    return button;
}

QList<QLabel *> summaryLine(QHBoxLayout *row, const QList<std::pair<QString, QColor>> &items, QWidget *parent)
{
    QList<QLabel *> counts;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            auto *rule = new QFrame(parent);
            rule->setFrameShape(QFrame::VLine);
            rule->setStyleSheet(u"color: #e3e8ee;"_s);
            row->addWidget(rule);
        }
        auto *label = new QLabel(items.at(i).first + u": "_s, parent);
        label->setProperty("muted", true);
        auto *count = new QLabel(u"0"_s, parent);
        count->setObjectName(u"summaryCount"_s);
        count->setStyleSheet(u"color: %1;"_s.arg(items.at(i).second.name()));
        row->addWidget(label);
        row->addWidget(count);
        counts << count;
    }
    row->addStretch();
    return counts;
}

void setChoices(QComboBox *combo, const QStringList &values, const QStringList &texts, const QString &current)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (qsizetype i = 0; i < values.size(); ++i)
        combo->addItem(texts.value(i), values.at(i));
    const int at = combo->findData(current);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace AttendanceMarkParts
