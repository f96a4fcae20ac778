/*
 * Builds CSV text as UTF-8 bytes in m_out: the constructor writes the headers, and each addRow
 * appends one line with its cells in the order of m_columns. Valid stored text is copied as bytes,
 * without a detour through QString. The first addRow fixes where each column lies, so later rows
 * must come with the same column layout.
 */
#include "core/database/RegistrySnapshot.h"

#include <QHash>

#include "core/database/SqlStatement.h"

RegistrySnapshot::RegistrySnapshot(const QStringList &headers, std::vector<Column> columns,
                                   QString (*asText)(const QVariant &))
    : m_columns(std::move(columns)), m_asText(asText)
{
    for (const QString &header : headers)
        cell(header);
}

void RegistrySnapshot::startRow()
{
    // The break goes before the row, closing the header or the row above.
    m_out.append("\r\n", 2);
    m_rowHasCell = false;
}

// CsvCodec::quoteIfNeeded on bytes: the characters that call for quotes are
// ASCII, so the bytes tell.
void RegistrySnapshot::cell(QByteArrayView utf8)
{
    if (m_rowHasCell)
        m_out.append(',');
    // Set even by an empty cell, so the cell after an empty first one still gets its comma.
    m_rowHasCell = true;
    bool special = false;
    for (const char c : utf8) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            special = true;
            break;
        }
    }
    if (!special) {
        m_out.append(utf8);
        return;
    }
    // Quotes inside are doubled: a"b,c is written as "a""b,c".
    m_out.append('"');
    for (const char c : utf8) {
        if (c == '"')
            m_out.append('"');
        m_out.append(c);
    }
    m_out.append('"');
}

void RegistrySnapshot::addRow(const SqlStatement &row)
{
    if (m_at.empty()) {
        QHash<QString, int> byName;
        for (int i = 0; i < row.columnCount(); ++i)
            byName.insert(row.columnName(i), i);
        // A column the statement does not return gets -1, and the row is then not read for it.
        for (const Column &c : m_columns)
            m_at.push_back(byName.value(c.name, -1));
    }
    startRow();
    for (size_t k = 0; k < m_columns.size(); ++k) {
        const int i = m_at[k];
        const SqlStatement::Cell stored = i < 0 ? SqlStatement::Cell{} : row.cell(i);
        if (stored.kind == SqlStatement::Cell::Null) {
            cell(m_columns[k].missing);
        } else if (stored.kind != SqlStatement::Cell::Text) {
            cell(m_asText(row.value(i)));
        } else {
            // Stored bytes that are no UTF-8, or open with a byte-order mark,
            // are written as a record reads them (replaced, and the mark dropped).
            const QByteArrayView bytes(reinterpret_cast<const char *>(stored.text.data()), stored.text.size());
            if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF"))
                cell(bytes);
            else
                cell(QString::fromUtf8(bytes));
        }
    }
}
