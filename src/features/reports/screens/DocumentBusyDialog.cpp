/*
 * Builds a modal progress window, a bar above one line of centred text, that says work is going on
 * without measuring how far it has got.
 */
#include "features/reports/screens/DocumentBusyDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

DocumentBusyDialog::DocumentBusyDialog(QWidget *parent, const QString &text) : QDialog(parent)
{
    setObjectName(QStringLiteral("documentBusyDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    auto *bar = new QProgressBar;
    // An equal minimum and maximum make Qt draw a moving bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMinimumWidth(220);
    column->addWidget(bar);
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("busyText"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
}
