#pragma once

#include <QString>

#include "core/utils/InputRules.h"

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// Editors that hold no more than the store keeps, so what the clerk sees is
// what is stored. A paste (keys, context menu or drop) longer than the room
// left is cut to fit and the nearest message bar names the field; a
// multi-line field also stops typing at its limit, and a one-line field
// takes a pasted line break or tab as a space. The cut happens before the
// editor sees the text: Qt wraps a long unbroken word by searching the rest of
// it for a break on every line, so a pasted megabyte took most of a minute to
// lay out in a narrow text box, and ten never finished.
// UI thread only.
namespace TextLimits {

// Sets maxLength too: Qt would otherwise cut a longer paste without a word.
void limitLine(QLineEdit *edit, const QString &field, int maxLength = InputRules::kMaxShortText);
void limitLines(QPlainTextEdit *edit, const QString &field, int maxLength = InputRules::kMaxRemarks);
// Plain text only: a pasted page of formatting is not what the store keeps.
void limitLines(QTextEdit *edit, const QString &field, int maxLength = InputRules::kMaxRemarks);

// The message a cut paste shows, for tests.
QString cutMessage(const QString &field, int maxLength);

} // namespace TextLimits
