#pragma once

#include <QHash>
#include <QList>
#include <QVariantList>

#include "core/utils/ImportResult.h"
#include "features/academic/models/MarksSheet.h"

// Merges a workbook's first sheet into a copy of the marks sheet: students by
// roll (and name, when there is a name column), subjects by column heading.
// Stateless; any thread.
class MarksEntryImportHelper {
public:
    struct Result {
        MarksSheet updatedList;
        int count = 0; // data rows matched to a student and taken
        // Matched rows with a mark the grid would refuse (not a number, above
        // the full marks) or a broken text: nothing of them is taken.
        ImportResult refused;
    };

    // fullMarks: the limit of each subject as the grid applies it; a subject
    // missing from it has 100.
    static Result mapExcelToData(const MarksSheet &sheet, const QList<QVariantList> &workbookRows,
                                 const QList<SheetSubject> &subjects, const QHash<QString, double> &fullMarks = {});

    // A workbook value as text: 5 for a whole number, 45.5 otherwise, a text as is.
    static QString cellText(const QVariant &value);
};
