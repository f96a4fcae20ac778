#pragma once

#include <QStringList>

#include "features/students/models/StudentModel.h"

// Student rows for the export bar and the pre-import snapshot, and the
// template file. Safe on any thread, except saveAndOpenSheet (UI thread).
class StudentExportHelper {
public:
    static const QStringList &fullHeaders();
    static QList<QStringList> mapStudentData(const QList<StudentModel> &students);
    // Header row plus the students, as registry CSV text.
    static QString snapshotText(const QList<StudentModel> &students);

    // Writes the text to the private template folder and opens it with the
    // default program; throws AppError("Could not save or open the file: ...").
    static void saveAndOpenSheet(const QString &csvText);
};
