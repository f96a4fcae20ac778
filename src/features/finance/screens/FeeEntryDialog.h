#pragma once

#include <optional>

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Add New Fee Type" / "Edit <name>": name, amount, frequency and grade. SAVE
// only asks; the page closes the dialog once the write succeeded, so a refused
// or failed save keeps what was typed. UI thread only.
class FeeEntryDialog : public QDialog {
    Q_OBJECT
public:
    FeeEntryDialog(const std::optional<QVariantMap> &category, const QStringList &grades, QWidget *parent = nullptr);

    bool isEditing() const { return m_category.has_value(); }
    QString categoryId() const;
    QString name() const;
    QString amountText() const;
    QString frequency() const;
    QString grade() const;

    void showError(const QString &text);
    void setBusy(bool busy);

signals:
    void saveRequested();

private:
    std::optional<QVariantMap> m_category;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_frequency = nullptr;
    QComboBox *m_grade = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
};
