/*
 * Turns the first sheet of an .xlsx package into rows of values. The order is fixed: workbook.xml
 * gives the sheet's name and relationship id, the relationships give its part, the shared strings
 * are loaded, and then the sheet is streamed cell by cell, as its cells refer to those strings by
 * index. Each XML part flows from its ZIP entry through LimitedDevice, which counts the inflated
 * bytes, into a QXmlStreamReader. A stop on that way can look like a plain end of input, so
 * Part::check() follows each read loop to raise the right error.
 */
#include "core/utils/XlsxReader.h"

#include <memory>

#include <QXmlStreamReader>

#include "core/utils/AppError.h"
#include "core/utils/ZipArchive.h"

namespace {
// Bounds of a valid reference, wider than what is read: B200000 parses, but a value there is
// refused by kMaxReadRows.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// What the program reads at most: a few cells padded out to the last column
// on many rows would otherwise take hundreds of megabytes from a tiny file.
constexpr int kMaxReadRows = 100000;
constexpr qint64 kMaxReadCells = 5000000;
// Inflated bytes of one part: a few hundred kilobytes of ZIP can unpack to
// gigabytes, so each part is streamed and stopped at its limit.
constexpr qint64 kMaxSheetPartBytes = 100 * 1024 * 1024;
constexpr qint64 kMaxSharedPartBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxSmallPartBytes = 4 * 1024 * 1024;
// Excel's own limit for one cell's text.
constexpr qsizetype kMaxStringChars = 32767;
constexpr qsizetype kMaxSharedStrings = 1000000;
// All text the read holds (shared table and inline strings together).
constexpr qint64 kMaxTextChars = 32 * 1024 * 1024;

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

QString partTooLarge(const QString &name, qint64 limit)
{
    return QStringLiteral("The workbook is too large to read: its part %1 unpacks to more than %L2 MB.")
        .arg(name)
        .arg(limit / (1024 * 1024));
}

QString textTooLarge()
{
    return QStringLiteral("The workbook holds more text than an import reads: a cell longer than %L1 characters, "
                          "more than %L2 shared strings or more than %L3 million characters in all.")
        .arg(kMaxStringChars)
        .arg(kMaxSharedStrings)
        .arg(kMaxTextChars / (1024 * 1024));
}

// Hands on at most `limit` bytes of the inflated part; past it the reader
// sees an error and the read stops with the part's message.
class LimitedDevice : public QIODevice {
public:
    LimitedDevice(QIODevice &source, qint64 limit) : m_source(source), m_limit(limit) { open(QIODevice::ReadOnly); }
    bool exceeded() const { return m_exceeded; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once past the limit the device stays failed, so a further read cannot resume the part.
        if (m_exceeded)
            return -1;
        const qint64 n = m_source.read(data, maxSize);
        if (n > 0) {
            m_read += n;
            // Exactly m_limit bytes still pass; the first one beyond makes this whole read fail.
            if (m_read > m_limit) {
                m_exceeded = true;
                return -1;
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_source;
    qint64 m_limit;
    qint64 m_read = 0;
    bool m_exceeded = false;
};

// One part of the package, streamed.
class Part {
public:
    // False when the part is absent and not required.
    bool open(const ZipArchive::Reader &zip, const QString &name, bool required, qint64 limit)
    {
        m_name = name;
        m_limit = limit;
        const auto found = zip.find(name, Qt::CaseInsensitive);
        if (!found) {
            if (required)
                throw AppError(unreadable(name + QStringLiteral(" is missing")));
            return false;
        }
        // Turns away early what declares itself too big. The declared size is only the archive's
        // word, so LimitedDevice counts the real bytes as well.
        if (found->declaredSize > limit)
            throw AppError(partTooLarge(name, limit));
        m_file = zip.open(*found);
        if (!m_file)
            throw AppError(unreadable(QStringLiteral("cannot read ") + name));
        m_device = std::make_unique<LimitedDevice>(*m_file, limit);
        return true;
    }
    QIODevice *device() const { return m_device.get(); }
    // After the read: the limit's message, or the reader's own error.
    void check(const QXmlStreamReader &xml, bool toleratePrematureEnd = false) const
    {
        // The limit and the entry's failure are checked before the XML error: both cut the input
        // short and could otherwise pass as a premature end, which toleratePrematureEnd lets
        // through.
        if (m_device && m_device->exceeded())
            throw AppError(partTooLarge(m_name, m_limit));
        // A damaged entry (a bad checksum, broken deflate data) ends the read early.
        if (m_file && m_file->failed())
            throw AppError(unreadable(QStringLiteral("cannot read ") + m_name + QStringLiteral(": ")
                                      + m_file->errorString()));
        if (xml.hasError() && !(toleratePrematureEnd && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError))
            throw AppError(unreadable(xml.errorString()));
    }

private:
    QString m_name;
    qint64 m_limit = 0;
    // Declared before m_device, which refers to it, so that it is destroyed after it.
    std::unique_ptr<ZipArchive::EntryDevice> m_file;
    std::unique_ptr<LimitedDevice> m_device;
};

// Counts the text the read holds, refusing before it grows past the limits.
class TextBudget {
public:
    void take(qsizetype chars)
    {
        // The text is already held when it is counted, but a single one has at most 32,767
        // characters, so the total overshoots by no more than that.
        m_total += chars;
        if (m_total > kMaxTextChars)
            throw AppError(textTooLarge());
    }

private:
    qint64 m_total = 0;
};

// The text of the element the reader stands on, piece by piece, so a huge
// one is refused before it is held whole.
void appendElementText(QXmlStreamReader &xml, QString &text)
{
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters() || xml.isEntityReference()) {
            // The string may already hold earlier runs of the same cell, so the limit applies to
            // their sum: 30,000 characters held and a piece of 3,000 are refused.
            if (text.size() + xml.text().size() > kMaxStringChars)
                throw AppError(textTooLarge());
            text += xml.text();
        } else if (xml.isEndElement()) {
            return;
        } else if (xml.isStartElement()) {
            // A nested element is passed over together with its end tag, so the first end tag seen
            // here closes the element itself.
            xml.skipCurrentElement();
        }
    }
}

// Text of an <si> or <is> element: all <t> inside it, skipping phonetic runs.
QString richText(QXmlStreamReader &xml)
{
    // Copied, as the reader's name changes with each readNext().
    const QString endName = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // appendElementText() also consumes the end tag of t, so the branch for end tags sees only
        // the others. Two runs holding "ab" and "cd" give "abcd".
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                appendElementText(xml, text);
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
    // A leading slash means a path from the package root, and ZIP names carry none:
    // /xl/worksheets/a.xml becomes xl/worksheets/a.xml. Other targets start from the workbook's
    // folder: worksheets/sheet2.xml becomes xl/worksheets/sheet2.xml.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}
} // namespace

// Reads the letters first and takes the rest as the row number. Both results are set only on
// success, so the caller's values survive a false.
bool XlsxReader::parseCellReference(QStringView ref, int &row, int &column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return false;
        // Base 26 with A as 1, not 0: AB gives 1 * 26 + 2 = 28, thus index 27. Checking the bound
        // at each letter keeps col from overflowing on a long run of letters.
        col = col * 26 + (c - u'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    // Both halves are needed: neither B nor 12 alone is a reference.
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
    const ZipArchive::Reader zip = ZipArchive::Reader::fromFile(path);
    if (!zip.isOpen())
        throw AppError(unreadable(QStringLiteral("it is not a ZIP package")));

    // The first sheet in workbook order, and where its part lives.
    Sheet sheet;
    QString relId;
    {
        Part part;
        part.open(zip, QStringLiteral("xl/workbook.xml"), true, kMaxSmallPartBytes);
        QXmlStreamReader xml(part.device());
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                sheet.name = xml.attributes().value(QLatin1String("name")).toString();
                // The relationship id carries a namespace prefix that the file may choose, so it
                // is matched by its local name; sheetId is a different local name and is not
                // caught.
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == QLatin1String("id"))
                        relId = a.value().toString();
                }
                break;
            }
        }
        part.check(xml);
    }
    if (relId.isEmpty())
        throw AppError(QStringLiteral("Excel file is empty"));

    // Stands when the relationships part is absent or does not hold the id.
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    {
        Part part;
        QXmlStreamReader xml;
        if (part.open(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), false, kMaxSmallPartBytes))
            xml.setDevice(part.device());
        while (part.device() && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Id")) == relId) {
                sheetPart = resolveTarget(xml.attributes().value(QLatin1String("Target")).toString());
                break;
            }
        }
        // A relationships part that breaks off is tolerated: the target found so far, or the
        // default, is used.
        part.check(xml, true);
    }

    TextBudget budget;
    QStringList shared;
    {
        Part part;
        QXmlStreamReader xml;
        if (part.open(zip, QStringLiteral("xl/sharedStrings.xml"), false, kMaxSharedPartBytes))
            xml.setDevice(part.device());
        while (part.device() && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                if (shared.size() >= kMaxSharedStrings)
                    throw AppError(textTooLarge());
                // An empty string is added as well, since cells refer to the strings by position.
                shared << richText(xml);
                budget.take(shared.constLast().size());
            }
        }
        // Breaking off early is tolerated here, since a cell that needs a string beyond those read
        // is refused below.
        part.check(xml, true);
    }

    Part part;
    part.open(zip, sheetPart, true, kMaxSheetPartBytes);
    QXmlStreamReader xml(part.device());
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
            // A row without a usable number follows the one before it: after row 5 (index 4) it
            // gets index 5.
            rowIndex = ok && r >= 1 && r <= kMaxRows ? r - 1 : rowIndex + 1;
            nextColumn = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;

        const QXmlStreamAttributes attrs = xml.attributes();
        // Defaults for a cell without a reference: the current row, or the first if no row element
        // came yet, and the column after the previous cell. A reference wins over both.
        int row = qMax(rowIndex, 0), column = nextColumn;
        const QStringView ref = attrs.value(QLatin1String("r"));
        if (!ref.isEmpty() && !parseCellReference(ref, row, column))
            throw AppError(unreadable(QStringLiteral("bad cell reference ") + ref.toString()));
        nextColumn = column + 1;
        const QStringView type = attrs.value(QLatin1String("t"));

        QVariant value;
        QString raw;
        bool haveRaw = false;
        // Runs to the end tag of c. Children other than v and is are ignored, the formula among
        // them, so a formula cell gives its stored result.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                raw.clear();
                appendElementText(xml, raw);
                haveRaw = true;
            } else if (xml.name() == QLatin1String("is")) {
                const QString text = richText(xml);
                budget.take(text.size());
                value = text;
            }
        }
        // Decided after the loop, once the cell is read whole. If a cell holds both v and is, v
        // wins.
        if (haveRaw) {
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = raw.toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    throw AppError(unreadable(QStringLiteral("a cell points at a missing shared string")));
                // Not charged to the budget: the string shares its data with the table, where it
                // was counted once.
                value = shared.at(index);
            } else if (type == QLatin1String("b")) {
                value = raw.trimmed() == QLatin1String("1");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")
                       || type == QLatin1String("inlineStr") || type == QLatin1String("d")) {
                budget.take(raw.size());
                value = raw;
            } else {
                // Numbers, and cells of a type not listed above. Styles are not read, so a date
                // kept as a serial number comes back as that number; what does not parse stays
                // text.
                bool ok = false;
                const double number = raw.toDouble(&ok);
                value = ok ? QVariant(number) : QVariant(raw);
            }
        }
        // A cell with formatting only ends here, so it neither counts nor lengthens the sheet,
        // wherever it stands.
        if (!value.isValid())
            continue;
        // Checked before the rows and cells are made.
        if (row >= kMaxReadRows)
            throw AppError(tooLarge());
        // Only growth counts: a row holding 3 cells that gets one at column index 9 adds 10 - 3 =
        // 7. Rows skipped over become empty lists and add nothing.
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
        // A position that comes twice keeps its last value.
        cells[column] = value;
    }
    // No early end is tolerated for the sheet itself: a part that breaks off gives an error, not a
    // shorter sheet.
    part.check(xml);
    return sheet;
}
