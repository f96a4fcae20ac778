#pragma once

#include <QString>

// Import templates (CSV) handed to the user's spreadsheet program. They go to
// a folder only this user can read, not the shared temporary folder.
// UI thread only (it asks the system to open the file).
class ImportTemplates {
public:
    // The private folder, created (mode 0700) when missing.
    static QString folder();
    // Writes text as UTF-8 without byte-order mark to folder()/fileName,
    // replacing an earlier file, and opens it with the default program.
    // Returns the path; throws AppError "Could not save or open the file: "
    // followed by the cause.
    static QString saveAndOpen(const QString &fileName, const QString &text);
};
