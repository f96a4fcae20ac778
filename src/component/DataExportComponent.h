#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

// The export bar a table page places beside its table: a chip that chooses
// the page's filtered rows or all loaded rows, then Copy, PDF, Excel and CSV.
// The page hands in new data with setData() whenever its rows change; the
// chip's choice survives that. UI thread only.
class DataExportComponent : public QWidget {
    Q_OBJECT
public:
    DataExportComponent(const QString &title, const QStringList &headers,
                        const QList<QStringList> &currentRows, const QList<QStringList> &allRows,
                        QWidget *parent = nullptr);

    void setData(const QString &title, const QStringList &headers, const QList<QStringList> &currentRows,
                 const QList<QStringList> &allRows);

    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    const QList<QStringList> &activeData() const { return m_showAll ? m_allRows : m_currentRows; }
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
    bool m_showAll = false;
    QPushButton *m_chip = nullptr;
};

// The tabulation sheet's bar: the same bar with a PDF laid out for many
// narrow columns.
class TabulationExportComponent : public DataExportComponent {
    Q_OBJECT
public:
    using DataExportComponent::DataExportComponent;

protected:
    QByteArray generatePdfBytes() const override;
};
