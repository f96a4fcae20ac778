#pragma once

#include <cstdint>
#include <cstring>

#include <QString>
#include <QStringDecoder>

// The texts of one row that no shared string covers (names, ids, times),
// converted into one block that their strings share: a row of a full read
// costs one allocation and one free instead of one per text. Each string
// holds a reference to the block, so it stays valid after the row and the
// read are gone; changing one copies it first, as with any shared string.
// Not thread-safe.
class RowTexts {
public:
    RowTexts() = default;
    // A copy would give back the same unused references twice.
    RowTexts(const RowTexts &) = delete;
    RowTexts &operator=(const RowTexts &) = delete;

    // Room for texts of `utf8Bytes` UTF-8 bytes in all, `count` of them:
    // each UTF-8 byte gives at most one UTF-16 unit.
    void start(qsizetype utf8Bytes, qsizetype count)
    {
        finish();
        auto [header, data] = QTypedArrayData<char16_t>::allocate(utf8Bytes + count);
        if (!header)
            qBadAlloc();
        // The references of all `count` strings taken at once: nothing else
        // holds the block yet, so no atomic step per string.
        header->ref_.storeRelaxed(int(1 + count));
        m_unused = count;
        m_block = QArrayDataPointer<char16_t>(header, data, 0);
        m_next = data;
    }

    // The text of data, as QString::fromUtf8 gives it.
    QString add(const char *data, qsizetype size)
    {
        if (size == 0 || m_unused == 0)
            return QString::fromUtf8(data, size);
        char16_t *begin = m_next;
        char16_t *end = begin + size;
        // Most stored texts are ASCII, which widens byte by byte; the
        // decoder's set-up per text costs more than that.
        if (isAscii(data, size)) {
            for (qsizetype i = 0; i < size; ++i)
                begin[i] = static_cast<unsigned char>(data[i]);
        } else {
            end = reinterpret_cast<char16_t *>(
                m_decoder.appendToBuffer(reinterpret_cast<QChar *>(begin), QByteArrayView(data, size)));
        }
        *end = u'\0';
        m_next = end + 1;
        --m_unused;
        return QString(QArrayDataPointer<char16_t>(m_block.d_ptr(), begin, end - begin));
    }

    // Lets go of the block: the strings made from it keep it.
    void finish()
    {
        if (m_unused > 0)
            m_block.d_ptr()->ref_.fetchAndSubRelaxed(int(m_unused));
        m_unused = 0;
        m_block = {};
    }

    ~RowTexts() { finish(); }

private:
    static bool isAscii(const char *data, qsizetype size)
    {
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            if (word & 0x8080808080808080ull)
                return false;
        }
        for (; i < size; ++i) {
            if (static_cast<unsigned char>(data[i]) >= 0x80)
                return false;
        }
        return true;
    }

    QArrayDataPointer<char16_t> m_block;
    char16_t *m_next = nullptr;
    // References taken at start() that no string holds yet.
    qsizetype m_unused = 0;
    // Each text on its own (a leading byte-order mark dropped, a cut-off
    // sequence replaced): what fromUtf8 gives.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};
