#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QVariantMap>

class SqlConnection;

// Who owes what: students with open bills, open dues per fee name, one
// student's open bills, and the school header of the due notices.
// Read only. Runs on the database worker; errors reach the caller.
class DueRepository {
public:
    DueRepository(SqlConnection &connection, QString schoolId);

    // One row per student with a bill balance above 0, highest total first.
    // Grade and section: none or "" for every value. Status as chosen on the
    // page ("Active", "Hold"; "Dropped" means the registry's "left"); none or
    // "All" for every status. Search: contained in first or last name or roll.
    QList<QVariantMap> getOutstandingDues(const std::optional<QString> &grade, const QString &search,
                                          const std::optional<QString> &section,
                                          const std::optional<QString> &status);
    // Open balance per fee name over all the school's live bills.
    QList<std::pair<QString, double>> getDueByCategorySummary();
    // The student's live open bills (all columns), oldest billing month first.
    QList<QVariantMap> getStudentDueBreakdown(const QString &studentId);
    // The school row, or "School Name", "Location" and "Contact No.".
    QVariantMap getSchoolInfo();

private:
    SqlConnection &m_db;
    QString m_schoolId;
};
