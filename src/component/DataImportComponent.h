#pragma once

#include <functional>

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/utils/ImportResult.h"
#include "core/utils/WhileAlive.h"

class QDialog;
class QToolButton;

// The import button of a list page: a menu with "Download Template" and
// "Upload Completed File". The page supplies three actions: write and open
// the template, parse the chosen file into rows, save the rows and tell what
// was stored. While a file is parsed and saved a modal busy dialog blocks the
// page; the outcome ends in one message in the page's message bar, which
// names the skipped rows when there were any. UI thread only; the page's
// futures may finish on any thread.
class DataImportComponent : public QWidget {
    Q_OBJECT
public:
    template <typename Row>
    DataImportComponent(const QString &label, std::function<void()> onDownloadTemplate,
                        std::function<QFuture<QList<Row>>(const QString &path)> onParseFile,
                        std::function<QFuture<ImportResult>(const QList<Row> &rows)> onImportData,
                        QWidget *parent = nullptr)
        : DataImportComponent(label, std::move(onDownloadTemplate), parent)
    {
        m_run = [this, onParseFile, onImportData](const QString &path) {
            return onUi(onParseFile(path))
                .then(whileAlive(this, [onImportData](const QList<Row> &rows) { return onImportData(rows); }))
                .unwrap();
        };
    }

    // The text after "Import Failed: ": the words of the program's own
    // refusal, whichever thread it was raised on.
    static QString failureText(const std::exception &e);

    // Runs the upload flow as the menu entry does (also for tests).
    void pickFile();
    void downloadTemplate();

signals:
    // The flow's end, after its message: success (every row stored), or the text shown.
    void importFinished(bool ok, const QString &message);

private:
    DataImportComponent(const QString &label, std::function<void()> onDownloadTemplate, QWidget *parent);
    void watch(QFuture<ImportResult> flow);
    void finish(bool ok, const QString &message, const ImportResult &result = {});

    std::function<void()> m_downloadTemplate;
    std::function<QFuture<ImportResult>(const QString &)> m_run;
    QPointer<QDialog> m_busy;
    QToolButton *m_button = nullptr;
};
