#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

// The export bar a table page places beside its table: a chip that chooses
// the page's filtered rows or all loaded rows, then Copy, PDF, Excel and CSV.
// The page hands in its rows with setData(), or, for a list that can be long,
// a source with setRowSource() that builds them only when an export is asked
// for. The chip's choice survives either. UI thread only.
class DataExportComponent : public QWidget {
    Q_OBJECT
public:
    DataExportComponent(const QString &title, const QStringList &headers,
                        const QList<QStringList> &currentRows, const QList<QStringList> &allRows,
                        QWidget *parent = nullptr);

    void setData(const QString &title, const QStringList &headers, const QList<QStringList> &currentRows,
                 const QList<QStringList> &allRows);

    // all: every loaded row rather than the page's matches.
    using RowSource = std::function<QList<QStringList>(bool all)>;
    void setRowSource(const QString &title, const QStringList &headers, RowSource source);

    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    QList<QStringList> activeData() const;
    QString title() const { return m_title; }
    QStringList headers() const { return m_headers; }

signals:
    // After a file was written (the path) or an export failed (the error).
    void exportSaved(const QString &path);
    void exportFailed(const QString &error);

protected:
    virtual QByteArray generatePdfBytes() const;
    QByteArray generateExcelBytes() const;

private:
    void copyToClipboard();
    // extension: "pdf", "xlsx" or "csv".
    void handleDownload(const QString &extension);
    void reportFailure(const QString &error);

    QString m_title;
    QStringList m_headers;
    QList<QStringList> m_currentRows;
    QList<QStringList> m_allRows;
    RowSource m_source;
    bool m_showAll = false;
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
    QByteArray generatePdfBytes() const override;

private:
    QStringList m_heading;
};
