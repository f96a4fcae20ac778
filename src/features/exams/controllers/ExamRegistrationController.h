#pragma once

#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QVariantMap>

class DatabaseHelper;

// The exam wizard's data: categories, the class-subject lines of step 2 (with
// the stored marks of the exam being edited) and the save. UI thread only.
class ExamRegistrationController : public QObject {
    Q_OBJECT
public:
    ExamRegistrationController(DatabaseHelper &db, std::optional<QVariantMap> exam, QObject *parent = nullptr);

    const std::optional<QVariantMap> &exam() const { return m_exam; }
    bool isEditing() const { return m_exam.has_value(); }

    void loadExamTypes();
    const QList<QVariantMap> &examTypes() const { return m_types; }
    bool isLoadingTypes() const { return m_loadingTypes; }
    // Weightage as typed, 1.0 when not a number; completes after the reload.
    QFuture<void> createQuickCategory(const QString &name, const QString &weightageText);

    // Live links of live subjects; when editing, each with the exam's stored
    // full_marks and pass_marks for its line where the exam has that row.
    QFuture<QList<QVariantMap>> loadClassSubjects();

    // Refuses (AppError, nothing written) a line of `rows` whose marks cannot
    // be saved; true when stored, false when the repository failed.
    QFuture<bool> saveExamInstance(const QList<QVariantMap> &rows, const QMap<QString, QString> &full,
                                   const QMap<QString, QString> &pass, const QString &globalFull,
                                   const QString &globalPass, const QString &typeId, const QString &name,
                                   const QDateTime &start, const QDateTime &end);

signals:
    void changed();

private:
    DatabaseHelper &m_db;
    std::optional<QVariantMap> m_exam;
    QList<QVariantMap> m_types;
    bool m_loadingTypes = false;
};
