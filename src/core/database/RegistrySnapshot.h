#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class SqlStatement;

// A pre-import snapshot made straight from a query: the registry CSV text (as
// CsvCodec::registryText gives it) of a header row and one row per step, in
// UTF-8 bytes, with no record or text made per cell. Database worker.
class RegistrySnapshot {
public:
    struct Column {
        QString name;           // the result column; of two like-named, the later
        QByteArrayView missing; // written for a NULL
    };
    // asText writes a stored value that is not text as a record would hold it.
    RegistrySnapshot(const QStringList &headers, std::vector<Column> columns, QString (*asText)(const QVariant &));

    void addRow(const SqlStatement &row);
    QByteArray take() { return std::move(m_out); }

private:
    void startRow();
    void cell(QByteArrayView utf8);
    void cell(const QString &text) { cell(QByteArrayView(text.toUtf8())); }

    std::vector<Column> m_columns;
    QString (*m_asText)(const QVariant &);
    std::vector<int> m_at; // result column of each, found at the first row
    QByteArray m_out;
    bool m_rowHasCell = false;
};
