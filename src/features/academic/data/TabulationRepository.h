#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/models/TabulationRow.h"

class SqlConnection;

// The final results of an exam and class: whether they are locked, the
// stored sheet, and the lock's writes. Runs on the database worker: construct
// it inside a DatabaseHelper job.
class TabulationRepository {
public:
    TabulationRepository(SqlConnection &connection, QString schoolId);

    // Locked when any final result of the exam and class exists, or when the
    // exam itself arrived locked through the sync.
    bool isLocked(const QString &examId, const QString &grade);
    // The stored sheet: every final result of the exam and class whose
    // student exists, with the student's live marks; in read order.
    QList<TabulationRow> storedRows(const QString &examId, const QString &grade);
    // Every student's first and last name, by id, for the given students.
    QHash<QString, std::pair<QString, QString>> studentNames(const QStringList &ids);
    // One final result per row, replacing an earlier one of the same exam
    // and student. The caller holds the transaction.
    void saveFinalResults(const QString &examId, const QList<TabulationRow> &rows);

    // The frozen subject facts of every computed mark that has a row, as the
    // marks repository's snapshot update takes them. Pure.
    static QList<QVariantMap> snapshotRecords(const QList<TabulationRow> &rows,
                                              const QList<TabulationSubject> &subjects);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};
