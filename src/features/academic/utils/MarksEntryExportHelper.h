#pragma once

#include <optional>

#include <QList>
#include <QStringList>

#include "features/academic/models/MarksSheet.h"

// The marks sheet as the export bar's headers and rows of texts: every
// student, whatever the page's search shows. Stateless; any thread.
class MarksEntryExportHelper {
public:
    struct Result {
        QStringList headers;
        QList<QStringList> rows;
    };

    // subjectId: only that subject's column; none for all.
    static Result prepareExportData(const std::optional<QString> &grade, const QString &section,
                                    const std::optional<QString> &subjectId, const MarksSheet &sheet,
                                    const QList<SheetSubject> &subjects);
};
