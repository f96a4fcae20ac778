#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/models/MarksSheet.h"
#include "features/academic/models/TabulationRow.h"

class SqlConnection;

// The final results of an exam and class: the stored sheet and the lock's
// writes. Runs on the database worker: construct
// it inside a DatabaseHelper job.
class TabulationRepository {
public:
    TabulationRepository(SqlConnection &connection, QString schoolId);

    // The stored sheet: every final result of the exam and class whose
    // student exists, with the student's live marks; in read order.
    QList<TabulationRow> storedRows(const QString &examId, const QString &grade);
    // One final result per row, replacing an earlier one of the same exam
    // and student; refused, with nothing written, when a row's class has no
    // grading scale. The caller holds the transaction.
    void saveFinalResults(const QString &examId, const QList<TabulationRow> &rows);

    // The frozen subject facts of every computed mark that has a row, as the
    // marks repository's snapshot update takes them. Pure.
    static QList<MarksSnapshot> snapshotRecords(const QList<TabulationRow> &rows,
                                              const QList<TabulationSubject> &subjects);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};
