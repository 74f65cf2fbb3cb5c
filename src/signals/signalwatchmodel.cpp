// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals/signalwatchmodel.h"

#include "signals/signaltext.h"

#include <QMimeData>

#include <algorithm>

namespace {

// Stores one entry per signal in order of arrival, while m_shown lists the entry numbers that make
// up the view's rows. Filtering and sorting rearrange m_shown alone, so a number handed out by
// RowFor stays valid until Clear. During an update the view hears nothing; EndUpdate then inserts
// the new matching rows, sorts if the order can have changed and announces the new values. These
// titles follow the order of the Column enum.
const char *const ColumnTitles[TSignalWatchModel::ColumnCount] = {"Message", "Signal", "Value", "Unit", "Raw",
                                                                  "Label",   "Min",    "Max",   "Count"};

template <typename T>
int compare(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

TSignalWatchModel::TSignalWatchModel(QObject *parent) : QAbstractTableModel(parent) {}

// m_shown and m_rowOfKey hold entry numbers, so they must be emptied together with m_entries. The
// filter and the sort column survive and apply to the rows that come next.
void TSignalWatchModel::Clear()
{
    beginResetModel();
    m_entries.clear();
    m_rowOfKey.clear();
    m_shown.clear();
    m_newEntries.clear();
    m_changed = false;
    m_dropped = 0;
    endResetModel();
}

void TSignalWatchModel::BeginUpdate()
{
    m_newEntries.clear();
    m_changed = false;
}

// Returns an entry number, not a view row; the view learns of the entry in EndUpdate.
int TSignalWatchModel::addRow(uint64_t key, Names names)
{
    if (m_entries.size() >= size_t(m_capacity))
        return -1;
    Entry entry;
    entry.key = key;
    // The line break keeps a filter from matching across both names: "Engine" and "Speed" are not
    // found by "enginesp". This has to run before names is moved from.
    entry.searchText = (names.message + QLatin1Char('\n') + names.signal).toLower();
    entry.names = std::move(names);
    const int row = int(m_entries.size());
    m_entries.push_back(std::move(entry));
    m_rowOfKey.emplace(key, row);
    m_newEntries.push_back(row);
    return row;
}

void TSignalWatchModel::EndUpdate()
{
    std::vector<int> added;
    for (int entry : m_newEntries) {
        if (matches(m_entries[size_t(entry)]))
            added.push_back(entry);
    }
    m_newEntries.clear();
    if (!added.empty()) {
        const int first = int(m_shown.size());
        // Qt wants the insertion announced before the data changes. New rows go to the end first:
        // with 10 shown and 3 added, these are rows 10 to 12.
        beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
        m_shown.insert(m_shown.end(), added.begin(), added.end());
        endInsertRows();
    }
    // New rows always need sorting in. Changed values matter only when the sort column shows them,
    // so a grid sorted by name skips this on most ticks.
    if ((!added.empty() || (m_changed && sortsByValues())) && m_sortColumn >= 0)
        sortShown();
    // Message and Signal lie left of ColValue and never change for an entry, so they are left out
    // of the notice.
    if ((m_changed || !added.empty()) && !m_shown.empty())
        Q_EMIT dataChanged(index(0, ColValue), index(int(m_shown.size()) - 1, ColumnCount - 1), {Qt::DisplayRole});
    m_changed = false;
}

bool TSignalWatchModel::matches(const Entry &entry) const
{
    return m_filterLower.isEmpty() || entry.searchText.contains(m_filterLower);
}

void TSignalWatchModel::SetFilterText(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    // " RPM " filters as "rpm", matching the lower-case searchText; m_filter keeps the text as
    // typed.
    m_filterLower = text.trimmed().toLower();
    beginResetModel();
    rebuildShown();
    endResetModel();
}

// Sends no signals itself, so callers wrap it in a model reset. Without a sort column the entries
// stay in order of arrival.
void TSignalWatchModel::rebuildShown()
{
    m_shown.clear();
    for (size_t entry = 0; entry < m_entries.size(); ++entry) {
        if (matches(m_entries[entry]))
            m_shown.push_back(int(entry));
    }
    if (m_sortColumn >= 0)
        std::sort(m_shown.begin(), m_shown.end(), [this](int x, int y) { return shownBefore(x, y); });
}

// Names and units are fixed when the entry is made; the columns listed here can change with a
// sample.
bool TSignalWatchModel::sortsByValues() const
{
    return m_sortColumn == ColValue || m_sortColumn == ColRaw || m_sortColumn == ColLabel || m_sortColumn == ColMin ||
           m_sortColumn == ColMax || m_sortColumn == ColCount;
}

void TSignalWatchModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column >= 0 && column < ColumnCount ? column : -1;
    m_sortOrder = order;
    // Going back to order of arrival resets the model, so the selection is lost here, whereas
    // sortShown carries it along.
    if (m_sortColumn < 0) {
        beginResetModel();
        rebuildShown();
        endResetModel();
        return;
    }
    sortShown();
}

bool TSignalWatchModel::shownBefore(int x, int y) const
{
    const Entry &a = m_entries[size_t(x)];
    const Entry &b = m_entries[size_t(y)];
    int c = 0;
    switch (m_sortColumn) {
    case ColMessage:
        c = a.names.message.compare(b.names.message, Qt::CaseInsensitive);
        if (c == 0)
            c = a.names.signal.compare(b.names.signal, Qt::CaseInsensitive);
        break;
    case ColSignal:
        c = a.names.signal.compare(b.names.signal, Qt::CaseInsensitive);
        break;
    case ColUnit:
        c = a.names.unit.compare(b.names.unit, Qt::CaseInsensitive);
        break;
    case ColValue:
        c = compare(a.value, b.value);
        break;
    case ColRaw:
        c = compare(a.raw, b.raw);
        break;
    case ColLabel:
        c = a.label.compare(b.label);
        break;
    case ColMin:
        c = compare(a.min, b.min);
        break;
    case ColMax:
        c = compare(a.max, b.max);
        break;
    case ColCount:
        c = compare(a.count, b.count);
        break;
    default:
        break;
    }
    // Descending flips only the comparison and not the tie-break below, so equal rows keep the
    // same order in both directions.
    if (c != 0)
        return m_sortOrder == Qt::DescendingOrder ? c > 0 : c < 0;
    return x < y; // equal rows keep their order of arrival
}

bool TSignalWatchModel::sortShown()
{
    auto less = [this](int x, int y) { return shownBefore(x, y); };
    // A linear check that spares the sort, the remapping and the layout signals when new values
    // left the order as it was.
    if (std::is_sorted(m_shown.begin(), m_shown.end(), less))
        return false;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, because selection models create persistent indexes in answer to
    // it.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> entryOfPersistent;
    entryOfPersistent.reserve(size_t(persistent.size()));
    // Notes the entry behind each index while m_shown still has the old order.
    for (const QModelIndex &from : persistent)
        entryOfPersistent.push_back(m_shown[size_t(from.row())]);
    std::sort(m_shown.begin(), m_shown.end(), less);
    if (!persistent.isEmpty()) {
        // Selected and current rows follow their signals.
        std::vector<int> rowOfEntry(m_entries.size(), -1);
        // Inverts m_shown: {4, 0, 2} puts entry 4 in row 0, entry 0 in row 1 and entry 2 in row 2.
        // Hidden entries keep -1.
        for (size_t row = 0; row < m_shown.size(); ++row)
            rowOfEntry[size_t(m_shown[row])] = int(row);
        QModelIndexList to;
        to.reserve(persistent.size());
        for (qsizetype i = 0; i < persistent.size(); ++i)
            to.append(index(rowOfEntry[size_t(entryOfPersistent[size_t(i)])], persistent[i].column()));
        changePersistentIndexList(persistent, to);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

uint64_t TSignalWatchModel::KeyOfRow(int row) const
{
    return row >= 0 && size_t(row) < m_shown.size() ? m_entries[size_t(m_shown[size_t(row)])].key : 0;
}

QString TSignalWatchModel::CellText(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_shown.size())
        return {};
    const Entry &entry = m_entries[size_t(m_shown[size_t(row)])];
    switch (column) {
    case ColMessage:
        return entry.names.message;
    case ColSignal:
        return entry.names.signal;
    case ColValue:
        // An entry without a sample yet shows blank cells instead of a misleading 0; only Count
        // reads 0.
        return entry.count ? PhysicalValueText(entry.value) : QString();
    case ColUnit:
        return entry.names.unit;
    case ColRaw:
        return entry.count ? RawValueText(entry.raw, entry.names.rawBits) : QString();
    case ColLabel:
        // The label is a view with no promise of a terminating null, so its length is passed
        // along.
        return QString::fromUtf8(entry.label.data(), qsizetype(entry.label.size()));
    case ColMin:
        return entry.count ? PhysicalValueText(entry.min) : QString();
    case ColMax:
        return entry.count ? PhysicalValueText(entry.max) : QString();
    case ColCount:
        return QString::number(entry.count);
    default:
        return {};
    }
}

int TSignalWatchModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TSignalWatchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TSignalWatchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const int c = index.column();
        const bool numeric = c == ColValue || c == ColRaw || c == ColMin || c == ColMax || c == ColCount;
        return int((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case KeyRole:
        // The explicit type makes the variant hold a quint64 even where uint64_t is a different
        // type of the same size.
        return QVariant::fromValue<quint64>(KeyOfRow(index.row()));
    default:
        return {};
    }
}

QVariant TSignalWatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(ColumnTitles[section]);
    // The base class answers the rest, such as row numbers for the vertical header.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TSignalWatchModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Without this flag the view starts no drag from a row.
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TSignalWatchModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData *TSignalWatchModel::mimeData(const QModelIndexList &indexes) const
{
    // Every cell of a selected row comes in: one row per line, in row order.
    QList<int> rows;
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        if (index.isValid())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    // unique removes only neighbouring duplicates, hence the sort before it. Two full rows of nine
    // columns come in as 18 indexes and leave as two lines.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (int row : rows)
        lines << CellText(row, ColMessage) + QLatin1Char('.') + CellText(row, ColSignal);
    // Ownership passes to the caller, as Qt expects of mimeData.
    auto *mime = new QMimeData;
    mime->setText(lines.join(QLatin1Char('\n')));
    return mime;
}
