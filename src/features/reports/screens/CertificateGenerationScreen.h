#pragma once

#include <QList>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

class DataListComponent;
class DatabaseHelper;
class DocumentController;
class MessageBar;
class QComboBox;
class QDialog;
class QPushButton;

// "Transfer Certificate" and "Character Certificate": students who are no
// longer active, with filters, a search, paging and a selection; the
// certificate of one student, or of every selected one, after asking for
// the conduct (and the reason for leaving). UI thread only.
class CertificateGenerationScreen : public QWidget {
    Q_OBJECT
public:
    CertificateGenerationScreen(DatabaseHelper &db, const QString &docType, QWidget *parent = nullptr);

    DocumentController *controller() const { return m_controller; }
    const QSet<QString> &selectedIds() const { return m_selected; }
    bool isGenerating() const { return m_generating; }
    // Lists loaded so far (a load may finish before a caller can listen).
    int listLoads() const { return m_listLoads; }
    QString title() const;
    QString templateId() const;
    // Rows-per-page choices for `total` students (0 is "All").
    static QList<int> rowsChoices(int total);

signals:
    void listLoaded();

private:
    void loadOptions();
    void loadList();
    void redraw();
    void updateSelection();
    void toggle(const QString &id);
    void openDetails(const QVariantMap &record);
    void openBulk();
    // The conduct and reason boxes of the two dialogs.
    QDialog *detailsDialog(const QString &title, const QString &text, const QString &generateText);
    void finishGenerating(bool clearSelection);

    DatabaseHelper &m_db;
    QString m_docType;
    DocumentController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    MessageBar *m_messages = nullptr;
    QPushButton *m_export = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_batch = nullptr;
    QComboBox *m_status = nullptr;
    QSet<QString> m_selected;
    int m_page = 0;
    int m_rowsPerPage = 15;
    bool m_generating = false;
    int m_listLoads = 0;
    // The list position of the table's first row.
    int m_firstShown = 0;
};
