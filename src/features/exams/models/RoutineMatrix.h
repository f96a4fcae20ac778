#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "features/exams/models/ExamSlot.h"

// The designer's routine: cell key (class "_" day) → the cell's papers in
// order, the cells kept in the order they were first made. Safe on any
// thread as a value.
class RoutineMatrix {
public:
    // The cell, made empty when missing.
    QList<ExamSlot> &cell(const QString &key)
    {
        if (!m_cells.contains(key))
            m_order << key;
        return m_cells[key];
    }
    QList<ExamSlot> value(const QString &key) const { return m_cells.value(key); }
    bool contains(const QString &key) const { return m_cells.contains(key); }
    const QStringList &keys() const { return m_order; }
    bool isEmpty() const { return m_order.isEmpty(); }
    qsizetype slotCount() const
    {
        qsizetype n = 0;
        for (const auto &c : m_cells)
            n += c.size();
        return n;
    }

private:
    QStringList m_order;
    QHash<QString, QList<ExamSlot>> m_cells;
};
