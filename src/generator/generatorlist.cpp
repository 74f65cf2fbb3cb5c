// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generatorlist.h"

#include <algorithm>

TGeneratorList::TGeneratorList(QObject *parent) : QObject(parent) {}

TGeneratorList::~TGeneratorList() = default;

int TGeneratorList::IndexOf(const TTreeData *entry) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].get() == entry)
            return int(i);
    return -1;
}

int TGeneratorList::Append(const TTreeData &entry)
{
    const int index = Count();
    Q_EMIT aboutToInsert(index);
    m_entries.push_back(std::make_unique<TTreeData>(entry));
    Q_EMIT inserted(index);
    return index;
}

void TGeneratorList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    Q_EMIT aboutToRemove(index);
    m_entries.erase(m_entries.begin() + index);
    Q_EMIT removed(index);
}

void TGeneratorList::Clear()
{
    Q_EMIT aboutToReset();
    m_entries.clear();
    Q_EMIT reset();
}

void TGeneratorList::SetSorting(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    Sort();
}

void TGeneratorList::Sort()
{
    if (m_sortColumn < 0 || m_entries.size() < 2)
        return;
    const int column = m_sortColumn;
    const bool ascending = m_sortAscending;
    Q_EMIT aboutToReorder();
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [column, ascending](const auto &a, const auto &b) {
                         const int c = CompareEntries(*a, *b, column);
                         return ascending ? c < 0 : c > 0;
                     });
    Q_EMIT reordered();
}

void TGeneratorList::HeaderClick(int column)
{
    // The direction flips even when the column changes: after ascending by ID, a click on DLC
    // sorts by DLC descending.
    SetSorting(column, !m_sortAscending);
}

namespace {
// Compares instead of subtracting, since 1 - 2 in uint32_t would wrap to a large positive value.
template <typename T>
int compareValues(T a, T b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
} // namespace

int TGeneratorList::CompareEntries(const TTreeData &a, const TTreeData &b, int column)
{
    switch (column) {
    case ColId:
        return compareValues(a.msg.id, b.msg.id);
    case ColDlc:
        return compareValues(a.msg.dlc, b.msg.dlc);
    case ColCycleTime:
        return compareValues(a.period, b.period);
    case ColKey:
        return compareValues(uint8_t(a.key), uint8_t(b.key));
    case ColCount:
        return compareValues(a.count, b.count);
    default:
        return 0;
    }
}

int TGeneratorList::ColumnWidth(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return 0;
    return m_columnWidths[size_t(column)];
}

void TGeneratorList::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_columnWidths[size_t(column)] = width;
}

void TGeneratorList::ResetSettings()
{
    Clear();
    m_columnWidths = DefaultColumnWidths;
    // Set directly rather than through SetSorting, as the list is already empty and has nothing to
    // reorder.
    m_sortColumn = -1;
    m_sortAscending = true;
}
