#pragma once

#include <functional>

#include <QFuture>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "core/pdf/PdfTable.h"

class QIODevice;
class QPushButton;

// The export bar a table page places beside its table: a chip that chooses
// the page's filtered rows or all loaded rows, then Copy, PDF, Excel and CSV.
// The page hands in its rows with setData(), or, for a list that can be long,
// a source with setRowSource() (or setAsyncRowSource() for rows read from the
// database, setRowFeedSource() for rows read a slice at a time) that builds
// them only when an export is asked for. The chip's
// choice survives either. The files and the clipboard text are built on a
// pool thread, so the page stays usable while a long list is written.
// UI thread only.
class DataExportComponent : public QWidget {
    Q_OBJECT
public:
    DataExportComponent(const QString &title, const QStringList &headers,
                        const QList<QStringList> &currentRows, const QList<QStringList> &allRows,
                        QWidget *parent = nullptr);

    void setData(const QString &title, const QStringList &headers, const QList<QStringList> &currentRows,
                 const QList<QStringList> &allRows);

    // all: every loaded row rather than the page's matches. Called on the UI
    // thread when an export starts: it maps the page's own rows, no more.
    using RowSource = std::function<QList<QStringList>(bool all)>;
    void setRowSource(const QString &title, const QStringList &headers, RowSource source);
    // For rows that come from the database: called on the UI thread, it
    // starts the read on the database worker and hands back its future.
    using AsyncRowSource = std::function<QFuture<QList<QStringList>>(bool all)>;
    void setAsyncRowSource(const QString &title, const QStringList &headers, AsyncRowSource source);
    // For a list too long to hold whole: called on the UI thread, it hands
    // back a feed that reads the rows a slice at a time on the database
    // worker, run on a pool thread. The PDF is drawn from it page by page
    // into a working file; the other exports gather its rows.
    using RowFeedSource = std::function<PdfTableRows(bool all)>;
    void setRowFeedSource(const QString &title, const QStringList &headers, RowFeedSource source);

    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    // The rows an export would write now (an asynchronous source is waited for).
    QList<QStringList> activeData() const;
    QString title() const { return m_title; }
    QStringList headers() const { return m_headers; }
    // A file or the clipboard text is being built, off the UI thread; a
    // click meanwhile starts a second, independent export.
    bool isBusy() const { return m_running > 0; }

signals:
    // After a file was written (the path) or an export failed (the error).
    void exportSaved(const QString &path);
    void exportFailed(const QString &error);

protected:
    // Writes the PDF of the rows; runs on a pool thread, so it keeps copies
    // of what it needs rather than reading the bar.
    using PdfWriter = std::function<void(QIODevice &out, const PdfTableRows &rows)>;
    virtual PdfWriter pdfWriter() const;

private:
    // extension: "pdf", "xlsx" or "csv"; empty for the clipboard.
    void startExport(const QString &extension);
    QFuture<QList<QStringList>> activeRows() const;
    void finishBuild(const QString &extension, const QByteArray &bytes);
    void startFeedPdf();
    // Asks where to save; empty when cancelled or the dialog failed.
    QString askPath(const QString &extension);
    void reportFailure(const QString &error);

    QString m_title;
    QStringList m_headers;
    QList<QStringList> m_currentRows;
    QList<QStringList> m_allRows;
    RowSource m_source;
    AsyncRowSource m_asyncSource;
    RowFeedSource m_feedSource;
    bool m_showAll = false;
    int m_running = 0;
    QPushButton *m_chip = nullptr;
};

// The tabulation sheet's bar: the same bar with a PDF laid out for many
// narrow columns.
class TabulationExportComponent : public DataExportComponent {
    Q_OBJECT
public:
    using DataExportComponent::DataExportComponent;

    // The PDF's heading: the school, then the exam and the class.
    void setHeading(const QStringList &lines) { m_heading = lines; }

protected:
    PdfWriter pdfWriter() const override;

private:
    QStringList m_heading;
};
