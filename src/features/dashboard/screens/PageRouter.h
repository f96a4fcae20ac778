#pragma once

#include <any>
#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QWidget;

// What the main window remembers while the user moves between pages: the
// page shown and what one page hands the next.
struct ShellState {
    struct Choice {
        QString first;  // grade, or staff type
        QString second; // section, or shift
        std::any date;  // the Bikram Sambat date the list chose
    };
    struct StudentFilter {
        QString rollNo;
        QString grade;
        QString section;
    };

    QString currentPageId = QStringLiteral("home");
    bool examFormOpen = false;
    std::optional<QVariantMap> examToEdit;
    std::optional<QString> routineExamId;
    std::optional<Choice> studentAttendance;
    std::optional<Choice> staffAttendance;
    // Records handed from a list to its form; each holds the registry's record
    // type, or nothing for a new registration.
    std::any studentToEdit;
    std::any parentToEdit;
    std::any staffToEdit;
    std::optional<StudentFilter> studentFilter;
};

// Who is signed in, loaded once per window.
struct ShellSession {
    std::optional<QVariantMap> user;
    std::optional<QVariantMap> schoolInfo;
    QVariantMap permissions;

    QString role() const;     // "staff" when unknown
    QString userName() const; // "User" when unknown
    bool canSee(const QString &key) const;
};

// The main window as the pages see it. Every change is one state change that
// rebuilds the page area and the sidebar. UI thread only.
class PageHost {
public:
    virtual ~PageHost() = default;
    virtual const ShellState &state() const = 0;
    virtual const ShellSession &session() const = 0;
    virtual void changeState(const std::function<void(ShellState &)> &change) = 0;
    // Throws the whole main window away for a new one on its home page.
    virtual void requestNewMainWindow() {}

    // A page's "go to": only the page id changes.
    void goTo(const QString &pageId);
    // The sidebar's navigate: leaving for a list also forgets the records to edit.
    void navigate(const QString &pageId);
    void navigateToStudentWithFilter(const QString &rollNo, const QString &grade, const QString &section);
};

struct Route {
    QString pageId;
    QStringList breadcrumb; // after "Home"
    // The key of the page's sidebar entry; empty for pages every user may open.
    QString permissionKey;
    // A last breadcrumb text that depends on the state (a form's "New" or "Edit").
    std::function<QString(const ShellState &)> breadcrumbTail;
    // Empty while the page has not been built yet: the id then shows home.
    std::function<QWidget *(PageHost &)> build;
};

// Page ids to pages. Adding a page: fill in its row's build function in
// PageRouter.cpp. UI thread only.
namespace PageRouter {

const QList<Route> &routes();

// The row that shows for the page id, or null for the home page: an unknown
// id, a page not built yet, or one the user may not see.
const Route *resolve(const QList<Route> &table, const QString &pageId, const ShellSession &session);
inline const Route *resolve(const QString &pageId, const ShellSession &session)
{
    return resolve(routes(), pageId, session);
}

// The trail shown above the page: "Home", then the row's texts.
QStringList breadcrumb(const Route *route, const ShellState &state);

} // namespace PageRouter
