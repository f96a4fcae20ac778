#pragma once

#include <QStringList>

#include "features/students/models/StudentModel.h"

class SqlConnection;

// Student rows for the export bar and the pre-import snapshot, and the
// template file. Safe on any thread, except saveAndOpenSheet (UI thread).
class StudentExportHelper {
public:
    static const QStringList &fullHeaders();
    static QList<QStringList> mapStudentData(const QList<StudentModel> &students);
    // Header row plus the students, as registry CSV text.
    static QString snapshotText(const QList<StudentModel> &students);
    // The same text over the students getAllStudents reads, made straight
    // from the query's cells as UTF-8 bytes. Database worker.
    static QByteArray snapshotCsv(SqlConnection &connection, const QString &schoolId);

    // Writes the text to the private template folder and opens it with the
    // default program; throws AppError("Could not save or open the file: ...").
    static void saveAndOpenSheet(const QString &csvText);
};
