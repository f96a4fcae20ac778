#pragma once

#include <optional>

#include <QColor>
#include <QString>

class QWidget;

// The label-and-value lines and the total box of the on-screen receipts and
// voucher dialogs, so every dialog lines its figures up the same way.
// UI thread only.
namespace ReceiptUIHelper {

// The label at the left, the value at the right in a monospace face; both in
// `color`, or black at 87 % when none is given.
QWidget *buildItemRow(const QString &label, const QString &value, bool isBold = false,
                      const std::optional<QColor> &color = std::nullopt);

// A tinted box holding "TOTAL AMOUNT" and "Npr. " with the amount to two
// decimals, ungrouped (1500 gives "Npr. 1500.00").
QWidget *buildTotalSection(double amount);

} // namespace ReceiptUIHelper
