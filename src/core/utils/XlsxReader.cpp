#include "core/utils/XlsxReader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QXmlStreamReader>

#include "core/utils/AppError.h"

namespace {
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// What the program reads at most: a few cells padded out to the last column
// on many rows would otherwise take hundreds of megabytes from a tiny file.
constexpr int kMaxReadRows = 100000;
constexpr qint64 kMaxReadCells = 5000000;

QString tooLarge()
{
    return QStringLiteral("The sheet is too large to read: more than %L1 rows or %L2 cells.")
        .arg(kMaxReadRows)
        .arg(kMaxReadCells);
}

QString unreadable(const QString &why)
{
    return QStringLiteral("The file is not a readable Excel workbook (.xlsx): ") + why;
}

QByteArray readEntry(QuaZip &zip, const QString &name, bool required)
{
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive)) {
        if (required)
            throw AppError(unreadable(name + QStringLiteral(" is missing")));
        return {};
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(unreadable(QStringLiteral("cannot read ") + name));
    QByteArray bytes = file.readAll();
    file.close();
    return bytes;
}

// Text of an <si> or <is> element: all <t> inside it, skipping phonetic runs.
QString richText(QXmlStreamReader &xml)
{
    const QString endName = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    return text;
}

QString resolveTarget(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}
} // namespace

bool XlsxReader::parseCellReference(QStringView ref, int &row, int &column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return false;
        col = col * 26 + (c - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

XlsxReader::Sheet XlsxReader::readFirstSheet(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw AppError(unreadable(QStringLiteral("it is not a ZIP package")));

    // The first sheet in workbook order, and where its part lives.
    Sheet sheet;
    QString relId;
    {
        QXmlStreamReader xml(readEntry(zip, QStringLiteral("xl/workbook.xml"), true));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                sheet.name = xml.attributes().value(QLatin1String("name")).toString();
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        relId = a.value().toString();
                }
                break;
            }
        }
        if (xml.hasError())
            throw AppError(unreadable(xml.errorString()));
    }
    if (relId.isEmpty())
        throw AppError(QStringLiteral("Excel file is empty"));

    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    {
        QXmlStreamReader xml(readEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), false));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Id")) == relId) {
                sheetPart = resolveTarget(xml.attributes().value(QLatin1String("Target")).toString());
                break;
            }
        }
    }

    QStringList shared;
    {
        QXmlStreamReader xml(readEntry(zip, QStringLiteral("xl/sharedStrings.xml"), false));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared << richText(xml);
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            throw AppError(unreadable(xml.errorString()));
    }

    QXmlStreamReader xml(readEntry(zip, sheetPart, true));
    qint64 cellCount = 0; // cells held, gaps included
    int rowIndex = -1;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && r >= 1 && r <= kMaxRows ? r - 1 : rowIndex + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const QXmlStreamAttributes attrs = xml.attributes();
        int row = qMax(rowIndex, 0), column = nextColumn;
        const QStringView ref = attrs.value(QLatin1String("r"));
        if (!ref.isEmpty() && !parseCellReference(ref, row, column))
            throw AppError(unreadable(QStringLiteral("bad cell reference ") + ref.toString()));
        nextColumn = column + 1;
        const QStringView type = attrs.value(QLatin1String("t"));

        QVariant value;
        QString raw;
        bool haveRaw = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                raw = xml.readElementText();
                haveRaw = true;
            } else if (xml.name() == QLatin1String("is")) {
                value = richText(xml);
            }
        }
        if (haveRaw) {
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = raw.toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw AppError(unreadable(QStringLiteral("a cell points at a missing shared string")));
                value = shared.at(index);
            } else if (type == QLatin1String("b")) {
                value = raw.trimmed() == QLatin1String("1");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")
                       || type == QLatin1String("inlineStr") || type == QLatin1String("d")) {
                value = raw;
            } else {
                bool ok = false;
                const double number = raw.toDouble(&ok);
                value = ok ? QVariant(number) : QVariant(raw);
            }
        }
        if (!value.isValid())
            continue;
        // Checked before the rows and cells are made.
        if (row >= kMaxReadRows)
            throw AppError(tooLarge());
        const qsizetype held = row < sheet.rows.size() ? sheet.rows.at(row).size() : 0;
        if (column >= held) {
            cellCount += column + 1 - held;
            if (cellCount > kMaxReadCells)
                throw AppError(tooLarge());
        }
        while (sheet.rows.size() <= row)
            sheet.rows.append(QVariantList());
        QVariantList &cells = sheet.rows[row];
        while (cells.size() <= column)
            cells.append(QVariant());
        cells[column] = value;
    }
    if (xml.hasError())
        throw AppError(unreadable(xml.errorString()));
    return sheet;
}
