#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

// Every file dialog of the program goes through here, so that a test can
// pick the file (or cancel) in advance. An empty result means cancelled.
// UI thread only.
class FileDialogs {
public:
    static QString getOpenFileName(QWidget *parent, const QString &caption,
                                   const QString &directory = {}, const QString &filter = {});
    // suggestedName may be a bare file name or a full path.
    static QString getSaveFileName(QWidget *parent, const QString &caption,
                                   const QString &suggestedName, const QString &filter = {});
    static QString getExistingDirectory(QWidget *parent, const QString &caption,
                                        const QString &directory = {});

    // Tests: the next dialog is not shown and returns this path; an empty
    // text answers "cancelled".
    static void setNextFileName(const QString &path);
    static void setNextDirectory(const QString &path);
    // Tests: what the last dialog was asked to show.
    static QString lastSuggestedName();
    static QString lastFilter();
    static int shownCount();
    static void resetRecord();
};
