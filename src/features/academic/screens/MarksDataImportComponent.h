#pragma once

#include <functional>

#include <QHash>
#include <QPointer>
#include <QToolButton>

#include "features/academic/models/MarksSheet.h"

// The marks page's import button: picks one .xlsx file, merges its first
// sheet into a copy of the page's sheet and hands the copy back. Nothing is
// stored; the page saves later. The read and merge run off the UI thread
// behind a busy dialog; outcomes show in the page's message bar. UI thread only.
class QDialog;

class MarksDataImportComponent : public QToolButton {
    Q_OBJECT
public:
    struct Input {
        MarksSheet sheet;
        QList<SheetSubject> subjects;
        QHash<QString, double> fullMarks; // the grid's limit per subject
    };
    using InputSource = std::function<Input()>;
    using Receiver = std::function<void(const MarksSheet &)>;

    MarksDataImportComponent(InputSource input, Receiver onDataProcessed, QWidget *parent = nullptr);

    // The file dialog, then the read and the merge in the background; public
    // for the page's tests.
    void pickAndProcessFile();

private:
    void closeBusy();

    QPointer<QDialog> m_busy;
    InputSource m_input;
    Receiver m_onDataProcessed;
};
