#pragma once

#include <array>
#include <cstdint>
#include <cstring>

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
        if (const QString *shared = find(data, size))
            return *shared;
        QString text = QString::fromUtf8(data, size);
        keep(text);
        return text;
    }

    // The shared string for these bytes, or null: then the caller makes the
    // string and hands it to keep() before the next find().
    const QString *find(const char *data, qsizetype size)
    {
        m_missed = nullptr;
        if (!data || m_off || size > kLongest)
            return nullptr;
        Slot &slot = m_slots[hash(data, size) % kSlots];
        if (slot.size == size && std::memcmp(slot.bytes, data, size_t(size)) == 0) {
            ++m_hits;
            return &slot.text;
        }
        if (++m_misses > kTrial && m_hits < m_misses) {
            m_off = true;
            return nullptr;
        }
        m_missed = &slot;
        m_missedData = data;
        m_missedSize = size;
        return nullptr;
    }

    // The string made for the bytes the last find() missed (still where
    // they were): it takes that slot.
    void keep(const QString &text)
    {
        if (!m_missed)
            return;
        m_missed->size = m_missedSize;
        std::memcpy(m_missed->bytes, m_missedData, size_t(m_missedSize));
        m_missed->text = text;
        m_missed = nullptr;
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

    // Eight bytes a step: these texts are short and only pick a slot, so a
    // seeded hash (several times the work per cell) buys nothing here.
    static size_t hash(const char *data, qsizetype size)
    {
        constexpr std::uint64_t kMix = 0xff51afd7ed558ccdull;
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ std::uint64_t(size);
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            h = (h ^ word) * kMix;
            h ^= h >> 32;
        }
        if (i < size) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + i, size_t(size - i));
            h = (h ^ word) * kMix;
            h ^= h >> 32;
        }
        return size_t(h ^ (h >> 29));
    }

    std::array<Slot, kSlots> m_slots;
    Slot *m_missed = nullptr;
    const char *m_missedData = nullptr;
    qsizetype m_missedSize = 0;
    int m_hits = 0;
    int m_misses = 0;
    bool m_off = false;
};
