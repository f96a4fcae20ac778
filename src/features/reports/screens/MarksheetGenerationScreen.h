#pragma once

#include <QList>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include "features/reports/utils/MarksheetListFilter.h"

class DataListComponent;
class DatabaseHelper;
class DocumentController;
class MessageBar;
class QComboBox;
class QLabel;
class QPushButton;

// "Print Marksheets": the locked results of an exam with filters, a search,
// paging and ticks that survive paging and filtering; a PDF per row, or one
// document for every ticked row. UI thread only.
class MarksheetGenerationScreen : public QWidget {
    Q_OBJECT
public:
    explicit MarksheetGenerationScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    DocumentController *controller() const { return m_controller; }
    const QList<QVariantMap> &filteredResults() const { return m_filtered; }
    const QSet<QString> &selectedStudentIds() const { return m_selected; }
    // What the page says of the chosen classes that have no grading scale; empty when none.
    QString scaleNotice() const;
    bool isExporting() const { return m_exporting; }

    QString templateId() const;
    QString displayFormat() const;

signals:
    // After each refresh, and after each filtering of the rows.
    void rowsShown();

private:
    void loadOptions();
    void refresh();
    void applyFilters();
    void redraw();
    void showScaleNotice();
    void updateSelection();
    void exportSelected();
    int effectivePage() const;

    DatabaseHelper &m_db;
    DocumentController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    MessageBar *m_messages = nullptr;
    QPushButton *m_export = nullptr;
    QComboBox *m_exam = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_result = nullptr;
    QLabel *m_scaleNotice = nullptr;
    QList<QVariantMap> m_all;
    QStringList m_withoutScale; // the exam's classes with marks and no grading scale
    QList<QVariantMap> m_filtered;
    QSet<QString> m_selected;
    int m_page = 0;
    int m_rowsPerPage = 15;
    bool m_exporting = false;
    quint64 m_filterGeneration = 0;
    quint64 m_loadGeneration = 0;
};
