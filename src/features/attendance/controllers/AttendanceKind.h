#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class NepaliDateTime;
class SqlConnection;

// One person of an attendance page, with the texts the pages show for them.
struct AttendancePerson {
    QString id;
    QString name;           // first name, a space, last name
    QStringList searchKeys; // matched as typed: the roll number; the staff number and id
    QStringList markCells;  // the marking table's cells before the status
    QStringList listCells;  // the list table's cells before the status
};

// Texts and lists of texts only: a whole school's list grows by moving memory.
Q_DECLARE_TYPEINFO(AttendancePerson, Q_RELOCATABLE_TYPE);

// What a page reads for a selection and a day.
struct AttendanceDay {
    QList<AttendancePerson> people;
    QMap<QString, QString> statuses;
    QMap<QString, QString> remarks;
    std::optional<QString> recordId;
    std::optional<QString> updatedAt;
    bool found = false; // some record of the day holds the selection
};

// The choices of the two selection boxes, without "All".
struct AttendanceChoices {
    QStringList first;
    QStringList second;
};

// What the marking page submits.
struct AttendanceSubmission {
    QString first;
    QString second;
    QString date;
    QMap<QString, QString> statuses;
    QMap<QString, QString> remarks;
    std::optional<QString> recordId;
};

// Everything that tells the staff pages from the student pages, as data: the
// people and records read and written, the statuses and the texts. The
// attendance controllers and screens take one of the two kinds and hold no
// other difference. The functions run on the database worker; the rest is
// plain data, read on any thread.
struct AttendanceKind {
    struct Status {
        QString label;
        QString value;
        QColor color;
    };
    struct Action {
        QString objectName;
        QString text;
        QString value;
        QColor color;
    };
    struct Count {
        QString label;
        QString value; // empty: the number of people listed
        QColor color;
    };
    struct Selection {
        QString objectName;
        QString caption;     // on the list page
        QString markAll;     // the marking page's text for "All"
        QString markFormat;  // the marking page's text for a value, %1
    };

    // The stored date of a day (throws AppError when the day has none).
    QString (*dateText)(const NepaliDateTime &day) = nullptr;
    AttendanceChoices (*readChoices)(SqlConnection &connection) = nullptr;
    AttendanceDay (*readDay)(SqlConnection &connection, const QString &first, const QString &second,
                             const QString &date) = nullptr;
    // Writes the marked day; the id of the record written (the first of several).
    QString (*save)(SqlConnection &connection, const AttendanceSubmission &submission) = nullptr;

    Selection firstSelection;
    Selection secondSelection;
    bool sortListChoices = false;   // the list offers classes in class order
    bool foldStatusCase = false;    // statuses are stored in lower case
    bool fillNewcomers = false;     // a saved day opens a newcomer with the first status too
    bool clearOnLoad = false;       // a load empties the maps first, and a failed one leaves them so
    bool keepPageOnNewDay = false;  // a new day keeps the marking page's page index
    bool groupColumnsOnAllOnly = false; // list columns 2 and 3 only when a selection is "All"
    bool withLate = true;           // "late" has its own badge and chip on the list
    bool hasBulkDialog = false;

    QString listTitle;
    QString headerLine; // %1 first, %2 second, %3 updated
    QString markButton;
    QString markTitle;
    QString searchHint;
    QString emptyText;
    QStringList listHeaders; // the name in column 1, the status last
    QStringList markHeaders; // likewise
    QString markRowsCaption;
    QString markLoadError;
    QString listLoadError;

    QList<Status> statuses;  // the marking row's buttons; the first is the new day's status
    QList<Action> actions;   // the marking page's bulk buttons, in order
    QList<Count> counts;     // the marking page's summary line

    static const AttendanceKind &students();
    static const AttendanceKind &staff();
};
