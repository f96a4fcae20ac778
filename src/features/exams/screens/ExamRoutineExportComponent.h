#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// Three buttons that hand out a routine table: Copy (clipboard text), PDF
// and Excel (a file the user places). UI thread only.
class ExamRoutineExportComponent : public QWidget {
    Q_OBJECT
public:
    ExamRoutineExportComponent(const QString &title, const QList<QStringList> &rows, const QStringList &headers,
                               QWidget *parent = nullptr);

    void copyToClipboard();
    // kind: "pdf" or "excel".
    void handleDownload(const QString &kind);

private:
    QString m_title;
    QList<QStringList> m_rows;
    QStringList m_headers;
};
