/*
 * Holds the state of a screen that turns picked students and an exam into one document of admit
 * cards. The pickers and options feed a generation run, whose result is kept as a shared pointer
 * to const, so readers can hold it but not alter it. The private widgets are plain pointers that
 * start null.
 */
#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QList>
#include <QVariantMap>
#include <QWidget>

struct AdmitCardDocument;
class DatabaseHelper;
class MessageBar;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class LazyPagePreview;
class QPushButton;
class QStackedWidget;

// The admit card designer: pick the students, the exam and what the cards
// show, generate, preview and print. Reads only. UI thread only.
class AdmitCardGenerationScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdmitCardGenerationScreen(DatabaseHelper &db, QWidget *parent = nullptr);
    ~AdmitCardGenerationScreen() override;

    // Null until a document has been stored. A caller's copy keeps that document alive even after
    // the screen replaces its own.
    std::shared_ptr<const AdmitCardDocument> document() const { return m_document; }
    QString schoolName() const { return m_schoolName; }
    QColor colour() const { return m_colour; }
    int studentCount() const { return m_studentCount; }
    int scheduleCount() const { return m_scheduleCount; }

signals:
    // A generation ended: with a document, or with the message shown.
    void generated(bool ok);
    void statsUpdated();

private:
    void loadSchool();
    void updateStats();
    void reloadPickers();
    void handleGenerate();
    void printAll();
    void redraw();

    // A reference, not owned: the database helper must outlive this screen.
    DatabaseHelper &m_db;
    QList<QVariantMap> m_exams;
    // These are optional so that nothing chosen stays distinct from an empty string.
    std::optional<QString> m_session;
    std::optional<QString> m_examId;
    std::optional<QString> m_examName;
    std::optional<QString> m_class;
    std::optional<QString> m_section;
    QString m_layout = QStringLiteral("2x2");
    bool m_generating = false;
    std::shared_ptr<const AdmitCardDocument> m_document;
    int m_studentCount = 0;
    int m_scheduleCount = 0;
    QString m_schoolName = QStringLiteral("Loading...");
    std::optional<QString> m_logoPath;
    // Opaque indigo: red 0x43 (67), green 0x38 (56), blue 0xCA (202).
    QColor m_colour = QColor(0xFF4338CA);
    quint64 m_pickerGeneration = 0;

    QLabel *m_schoolLabel = nullptr;
    QPushButton *m_print = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_classCombo = nullptr;
    QComboBox *m_sectionCombo = nullptr;
    QComboBox *m_sessionCombo = nullptr;
    QComboBox *m_examCombo = nullptr;
    QCheckBox *m_photo = nullptr;
    QCheckBox *m_logo = nullptr;
    QCheckBox *m_watermark = nullptr;
    QCheckBox *m_schedule = nullptr;
    QButtonGroup *m_layoutGroup = nullptr;
    QLabel *m_studentsValue = nullptr;
    QLabel *m_scheduleValue = nullptr;
    QPushButton *m_generate = nullptr;
    QStackedWidget *m_right = nullptr;
    LazyPagePreview *m_preview = nullptr;
    // Kept as a bare address for comparing identity; it does not keep the document alive.
    const void *m_previewed = nullptr; // the document the preview shows
    MessageBar *m_messages = nullptr;
};
