#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QFuture>

class QLineEdit;
class QPushButton;
class MessageBar;

// The exam category dialog: a name and a weightage text handed to the
// opening screen's save action. It closes when the save completes and stays
// open as typed, with the error in its red bar, when it fails. UI thread only.
class AddCategoryModal : public QDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<QFuture<void>(const QString &name, const QString &weightage)>;

    AddCategoryModal(const QString &title, const std::optional<QString> &name, SaveAction save, QWidget *parent = nullptr);

    void trySave();
    bool isSaving() const { return m_saving; }

private:
    void setSaving(bool saving);

    SaveAction m_save;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_weightage = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_saveButton = nullptr;
    MessageBar *m_messages = nullptr;
    bool m_saving = false;
};
