#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "features/parents/models/ParentModel.h"
#include "features/students/models/StudentModel.h"

class DatabaseHelper;

// State and saving of the admission form, for a new admission or an edit.
// UI thread only; database work runs on the helper's worker.
class StudentRegistrationController : public QObject {
    Q_OBJECT
public:
    // Stores a picked file in the media store under the student's id and the
    // category ("profiles", "documents"); completes with the stored name, or
    // none when the store could not keep it.
    using MediaSaver = std::function<QFuture<std::optional<QString>>(const QString &file, const QString &id,
                                                                     const QString &category)>;
    // Opens the platform's file picker; an empty text when nothing was chosen.
    using FilePicker = std::function<QString(bool document)>;

    static constexpr qint64 kMaxPickBytes = 3'145'728;

    explicit StudentRegistrationController(DatabaseHelper &db, QObject *parent = nullptr);

    void setMediaSaver(MediaSaver saver) { m_mediaSaver = std::move(saver); }
    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

    // Field keys of the seventeen text fields (the column names).
    static const QStringList &textFields();
    QString text(const QString &field) const { return m_texts.value(field); }
    void setText(const QString &field, const QString &value);

    QFuture<void> init(const std::optional<StudentModel> &student);
    QFuture<void> loadSchoolSettings();
    QFuture<void> loadTransportStops();
    QFuture<void> loadRecentStudents();
    QFuture<void> autoGenerateNumbers();
    QFuture<void> fetchAndSetHighestBatch();

    // none, or "TOO_LARGE" when the file is above the pick limit.
    std::optional<QString> pickImage();
    std::optional<QString> pickDocument();
    // Takes a file chosen elsewhere (the screen's drop target or a test).
    std::optional<QString> takePick(const QString &file, bool document);

    // What stops a save, every one at once; empty when the form may be saved.
    QStringList formProblems() const;
    QFuture<void> saveStudent(std::function<void(const QString &)> onError, std::function<void()> onSuccess,
                              const std::optional<StudentModel> &editing);
    void resetForm();

    bool isLoading() const { return m_isLoading; }
    bool isEditMode() const { return m_isEditMode; }
    const std::optional<ParentModel> &linkedParent() const { return m_linkedParent; }
    void setLinkedParent(const std::optional<ParentModel> &parent);
    const QList<StudentModel> &recentStudents() const { return m_recentStudents; }
    const QStringList &schoolGrades() const { return m_schoolGrades; }
    const QStringList &schoolSections() const { return m_schoolSections; }
    const QList<QVariantMap> &transportStops() const { return m_transportStops; }
    const std::optional<QString> &selectedBusStopId() const { return m_selectedBusStopId; }
    void setSelectedBusStopId(const std::optional<QString> &id);
    const QString &pickedPhoto() const { return m_pickedPhoto; }
    const QString &pickedDocument() const { return m_pickedDocument; }
    const QString &selectedGender() const { return m_selectedGender; }
    void setSelectedGender(const QString &gender);
    const QString &selectedSection() const { return m_selectedSection; }
    void setSelectedSection(const QString &section);
    // Gregorian day of the chosen date of birth.
    const std::optional<QDate> &selectedDob() const { return m_selectedDob; }
    void setSelectedDob(const std::optional<QDate> &date);

signals:
    void changed();
    void textChanged(const QString &field);
    void loadFailed(const QString &message);

private:
    QFuture<void> populateFields(const StudentModel &student);
    StudentModel buildRecord(const QString &key, const std::optional<StudentModel> &editing,
                             const StudentModel::Text &photo, const StudentModel::Text &document) const;
    void setLoading(bool loading);

    DatabaseHelper &m_db;
    const QString m_schoolId;
    MediaSaver m_mediaSaver;
    FilePicker m_filePicker;

    QHash<QString, QString> m_texts;
    bool m_isLoading = false;
    bool m_isEditMode = false;
    std::optional<ParentModel> m_linkedParent;
    QList<StudentModel> m_recentStudents;
    QStringList m_schoolGrades;
    QStringList m_schoolSections;
    QList<QVariantMap> m_transportStops;
    std::optional<QString> m_selectedBusStopId;
    QString m_pickedPhoto;
    QString m_pickedDocument;
    QString m_selectedGender = QStringLiteral("Male");
    QString m_selectedSection = QStringLiteral("A");
    std::optional<QDate> m_selectedDob;
};
