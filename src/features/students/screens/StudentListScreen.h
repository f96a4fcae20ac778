#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QPixmap>
#include <QWidget>

#include "core/utils/ImportResult.h"
#include "features/students/models/StudentModel.h"
#include "features/students/utils/RegistryAccess.h"

class DataListComponent;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class StudentListController;

// The student list page: search, filters, paging, the row actions and the
// import and export of students. UI thread only.
class StudentListScreen : public QWidget {
    Q_OBJECT
public:
    using UserLoader = std::function<QFuture<std::optional<QVariantMap>>()>;
    using PhotoLoader = std::function<QFuture<QByteArray>(const QString &name)>;

    StudentListScreen(DatabaseHelper &db, std::function<void()> onRegister,
                      std::function<void(const StudentModel &)> onEdit, const std::optional<QString> &initialSearch,
                      const std::optional<QString> &initialGrade, const std::optional<QString> &initialSection,
                      QWidget *parent = nullptr);
    // Tests and start-up wiring: where the current user and the photos come from.
    StudentListScreen(DatabaseHelper &db, std::function<void()> onRegister,
                      std::function<void(const StudentModel &)> onEdit, const std::optional<QString> &initialSearch,
                      const std::optional<QString> &initialGrade, const std::optional<QString> &initialSection,
                      UserLoader userLoader, PhotoLoader photoLoader, QWidget *parent = nullptr);

    StudentListController *controller() const { return m_controller; }
    const RegistryAccess &access() const { return m_access; }

    // The import button's saver: snapshots, then the import, then a reload.
    QFuture<ImportResult> importRows(const QList<QMap<QString, QString>> &rows);

private:
    void buildUi();
    void rebuild();
    void rebuildFilters();
    void rebuildTable();
    void showProfile(const StudentModel &student);
    void changeStatus(const StudentModel &student);
    void confirmDelete(const StudentModel &student);
    void editStudent(const StudentModel &student);
    // A row's cells, made once and then given each page's student.
    void showPhoto(int row, const StudentModel &student);
    void addRowActions(int row);
    void setCellText(int row, int column, const QString &text);

    std::function<void()> m_onRegister;
    std::function<void(const StudentModel &)> m_onEdit;
    PhotoLoader m_photoLoader;
    StudentListController *m_controller = nullptr;
    RegistryAccess m_access;

    QLineEdit *m_search = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_batch = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_clearFilters = nullptr;
    QToolButton *m_photoToggle = nullptr;
    DataListComponent *m_list = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_registerButton = nullptr;
    QWidget *m_importSlot = nullptr;
    MessageBar *m_messageBar = nullptr;
    QPixmap m_avatar; // drawn once, shown in every row without a photo
    quint64 m_filledForLoad = ~quint64(0);
    QList<StudentModel> m_pageRows; // the students the table's rows show
};
