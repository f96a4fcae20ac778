#pragma once

#include <optional>

#include <QDialog>
#include <QVariantMap>

class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class SubjectListController;

// Adds a subject to the library or edits one: name, code (letters, digits
// and hyphens, upper case as typed), category and credit hours in 0.5 steps.
// Accepted after a save; a failed save stays open as typed. UI thread only.
class AddSubjectModal : public QDialog {
    Q_OBJECT
public:
    AddSubjectModal(SubjectListController *controller, const std::optional<QVariantMap> &subject, QWidget *parent = nullptr);

    using QDialog::show;
    // True after a save, false when closed otherwise.
    static bool show(SubjectListController *controller, QWidget *parent, const std::optional<QVariantMap> &subject = std::nullopt);

    void handleSave();
    double creditHours() const;

private:
    void setSaving(bool saving);

    SubjectListController *m_controller;
    std::optional<QString> m_id;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_category = nullptr;
    QSlider *m_credits = nullptr;
    QLabel *m_creditChip = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_messages = nullptr;
    bool m_saving = false;
};
