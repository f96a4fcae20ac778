#pragma once

#include <QString>

// Names that go into a suggested file name come from the records (a
// student's name, a table's name), so they are made safe first.
// Safe on any thread.
namespace FileNames {

// `text` with every character that cannot stand in a file name on Windows or
// Linux (path separators, :*?"<>| and control characters) replaced by "_",
// so the name never leaves the folder the dialog offers.
QString safePart(const QString &text);

} // namespace FileNames
