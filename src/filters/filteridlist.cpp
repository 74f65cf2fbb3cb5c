// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/filteridlist.h"

#include "can/identifiertext.h"

#include <algorithm>
#include <numeric>

// Keeps the identifier rows in one sorted vector and reports each change to the attached views in
// the order Qt's model protocol demands. AddId and rowOf find their place by binary search with
// before(), so they depend on the rows being sorted. A user's tick goes through setData to
// setChecked, which leaves the row where it is, and then out as tickChanged. Until resort() has
// run after setChecked, searches can miss rows.
TFilterIdListModel::TFilterIdListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool TFilterIdListModel::before(const Row &a, const Row &b) const
{
    // The tick is compared before the direction applies: descending, a ticked 0x10 still precedes
    // an unticked 0x700.
    if (a.checked != b.checked)
        return a.checked;
    // The extended flag is not compared, so two rows that differ only in it tie, and rowOf must
    // check the flag itself.
    return m_descending ? a.id > b.id : a.id < b.id;
}

int TFilterIdListModel::insertPosition(const Row &row) const
{
    // Ascending with ticked 100, 200 and unticked 50, a ticked 150 goes to position 1.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                     [this](const Row &a, const Row &b) { return before(a, b); });
    return int(at - m_rows.begin());
}

int TFilterIdListModel::rowOf(uint32_t id, bool ext) const
{
    // The rows are sorted, so a pair is found among the rows of its id in
    // either tick group.
    for (bool checked : {true, false}) {
        const Row key{id, ext, checked};
        const auto less = [this](const Row &a, const Row &b) { return before(a, b); };
        const auto range = std::equal_range(m_rows.begin(), m_rows.end(), key, less);
        // At most two rows tie here, the standard and the extended one of the same identifier.
        for (auto it = range.first; it != range.second; ++it) {
            if (it->ext == ext)
                return int(it - m_rows.begin());
        }
    }
    return -1;
}

int TFilterIdListModel::AddId(uint32_t id, bool ext, bool checked)
{
    const int existing = rowOf(id, ext);
    if (existing >= 0) {
        if (m_rows[size_t(existing)].checked)
            return existing;
        // A candidate becomes one of the filter's identifiers: it moves into the ticked group.
        beginRemoveRows({}, existing, existing);
        m_rows.erase(m_rows.begin() + existing);
        // Ending the removal before the insertion starts keeps the two changes separate for the
        // views; persistent indexes of the removed row become invalid.
        endRemoveRows();
        checked = true;
    }
    const Row row{id, ext, checked};
    // Searched after the removal, so the position fits the shortened list: with ticked 100 and
    // unticked 200, 300, adding 300 removes row 2 and returns 1.
    const int position = insertPosition(row);
    beginInsertRows({}, position, position);
    m_rows.insert(m_rows.begin() + position, row);
    endInsertRows();
    return position;
}

void TFilterIdListModel::setChecked(const QList<int> &rows, bool checked)
{
    for (int index : rows) {
        // Positions out of range and rows that already have this tick are skipped without a
        // signal.
        if (index < 0 || index >= count() || m_rows[size_t(index)].checked == checked)
            continue;
        m_rows[size_t(index)].checked = checked;
        const QModelIndex changed = this->index(index, 0);
        Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
    }
}

void TFilterIdListModel::resort()
{
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // order[new] is the old position; the stable sort keeps tied rows as they were.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return before(m_rows[size_t(a)], m_rows[size_t(b)]); });
    if (std::is_sorted(order.begin(), order.end()))
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order: for 300, 100, 200 ascending, order is 1, 2, 0 and newPosition is 2, 0,
    // 1.
    std::vector<int> newPosition(order.size());
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (size_t position = 0; position < order.size(); ++position) {
        newPosition[size_t(order[position])] = int(position);
        sorted.push_back(m_rows[size_t(order[position])]);
    }
    m_rows.swap(sorted);
    // Fetched after layoutAboutToBeChanged, because views may create persistent indexes in
    // response to that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(index.isValid() ? this->index(newPosition[size_t(index.row())], index.column()) : index);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFilterIdListModel::removeRowsAt(QList<int> rows)
{
    // From the highest position down, so a removal does not shift the positions still to come.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // A repeated position would delete the row that moved up into it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int index : rows) {
        if (index < 0 || index >= count())
            continue;
        beginRemoveRows({}, index, index);
        m_rows.erase(m_rows.begin() + index);
        endRemoveRows();
    }
}

void TFilterIdListModel::setDescending(bool descending)
{
    m_descending = descending;
    resort();
}

int TFilterIdListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int TFilterIdListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TFilterIdListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return identifierText(r.id, r.ext);
    case Qt::CheckStateRole:
        return r.checked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

QVariant TFilterIdListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("ID");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TFilterIdListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool TFilterIdListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= count())
        return false;
    // A partially checked value counts as unticked.
    const bool checked = value.toInt() == Qt::Checked;
    setChecked({index.row()}, checked);
    // Sent even when the tick was already the same; the row number is the position before any
    // resort.
    Q_EMIT tickChanged(index.row(), checked);
    return true;
}
