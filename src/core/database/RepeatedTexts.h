#pragma once

#include <array>
#include <cstring>

#include <QByteArrayView>
#include <QHash>
#include <QString>

// The texts one column of a read repeats (a class, a status, a category, the
// school's id) come out as one shared string, not a heap copy per row: a read
// of thousands of rows builds far fewer strings, and callers see the same
// values. A column whose texts are mostly unique (ids, times) stops being
// looked up after a few hundred rows. One per column; not thread-safe.
class RepeatedTexts {
public:
    QString take(const char *data, qsizetype size)
    {
        if (!data || m_off || size > kLongest)
            return QString::fromUtf8(data, size);
        Slot &slot = m_slots[qHash(QByteArrayView(data, size)) % kSlots];
        if (slot.size == size && std::memcmp(slot.bytes, data, size_t(size)) == 0) {
            ++m_hits;
            return slot.text;
        }
        if (++m_misses > kTrial && m_hits < m_misses)
            m_off = true;
        slot.size = size;
        std::memcpy(slot.bytes, data, size_t(size));
        slot.text = QString::fromUtf8(data, size);
        return slot.text;
    }

private:
    static constexpr qsizetype kLongest = 40;
    static constexpr size_t kSlots = 64;
    static constexpr int kTrial = 256;
    struct Slot {
        qsizetype size = -1;
        char bytes[kLongest];
        QString text;
    };
    std::array<Slot, kSlots> m_slots;
    int m_hits = 0;
    int m_misses = 0;
    bool m_off = false;
};
