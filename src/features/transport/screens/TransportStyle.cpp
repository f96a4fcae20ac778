/*
 * Builds the heading row that transport dialogs share and turns row values into display text with
 * a fallback for missing ones.
 */
#include "features/transport/screens/TransportStyle.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "core/theme/IconFont.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

namespace TransportStyle {

QString orDefault(const QVariantMap &row, const QString &key, const QString &fallback)
{
    const QVariant value = row.value(key);
    return value.isNull() ? fallback : value.toString();
}

// The layout comes back without a parent, so the caller must add it to the dialog's own layout,
// which also gives the label and button their parent. The dialog argument serves only as receiver
// of the click.
QHBoxLayout *dialogTitle(QDialog *dialog, const QString &title)
{
    auto *head = new QHBoxLayout;
    auto *label = new QLabel(title);
    label->setObjectName(u"dialogTitle"_s);
    label->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    head->addWidget(label, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"dialogClose"_s);
    close->setIcon(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)));
    close->setToolTip(u"Close"_s);
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    head->addWidget(close);
    return head;
}

} // namespace TransportStyle
