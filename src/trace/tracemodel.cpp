#include "trace/tracemodel.h"

#include "timing/roundhalfaway.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

const QString ColumnTitles[TTraceModel::ColumnCount] = {
    QStringLiteral("Time"), QStringLiteral("ID"),         QStringLiteral("Dir"),   QStringLiteral("DLC"),
    QStringLiteral("Data"), QStringLiteral("Cycle Time"), QStringLiteral("Count"), QStringLiteral("Message"),
};

uint64_t keyOf(const TMsgListEntry &entry)
{
    return uint64_t(entry.msg.id) | (uint64_t(entry.msg.ext) << 32) | (uint64_t(uint32_t(entry.direction)) << 33);
}

uint64_t hashOf(uint64_t key)
{
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9ull;
    return key ^ (key >> 32);
}

// -1, 0 or 1: the rows' order by the sort key of a column, ascending.
int compareBy(int column, const TMsgListEntry &a, const TMsgListEntry &b)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case TTraceModel::ColTime:
        return cmp(int64_t(a.msg.timestamp), int64_t(b.msg.timestamp));
    case TTraceModel::ColId:
        return cmp(uint32_t(a.msg.id), uint32_t(b.msg.id));
    case TTraceModel::ColDir: // received before transmitted
        return cmp(a.direction == dirReceived ? 0 : 1, b.direction == dirReceived ? 0 : 1);
    case TTraceModel::ColDlc:
    case TTraceModel::ColData: // by length, not by the bytes
        return cmp(a.msg.dlc, b.msg.dlc);
    case TTraceModel::ColCycleTime:
        return cmp(a.cycleTime, b.cycleTime);
    case TTraceModel::ColCount:
        return cmp(a.count, b.count);
    default:
        return 0;
    }
}

} // namespace

// Message key -> row in per-identifier mode, where every key has exactly one
// row: open addressing over row numbers, the key read from the row's entry.
class TTraceModel::KeyIndex {
public:
    KeyIndex(const TMessageList &list, const std::vector<int32_t> &rows) : m_list(list), m_rows(rows) {}

    int find(const TMsgListEntry &entry) const
    {
        if (m_slots.empty())
            return -1;
        const uint64_t key = keyOf(entry);
        for (size_t i = hashOf(key) & m_mask;; i = (i + 1) & m_mask) {
            const int32_t row = m_slots[i];
            if (row < 0 || rowKey(size_t(row)) == key)
                return row;
        }
    }

    // The row must hold a key not in the index yet.
    void insert(int32_t row)
    {
        if ((m_used + 1) * 2 > m_slots.size()) {
            rebuild(std::max<size_t>(64, m_slots.size() * 2));
            return; // rebuild took every row, this one included
        }
        place(row);
    }

    void rebuild() { rebuild(m_slots.size()); }
    void clear()
    {
        std::vector<int32_t>().swap(m_slots);
        m_used = 0;
        m_mask = 0;
    }

private:
    uint64_t rowKey(size_t row) const { return keyOf(*m_list.Get(m_rows[row])); }

    void place(int32_t row)
    {
        size_t i = hashOf(rowKey(size_t(row))) & m_mask;
        while (m_slots[i] >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = row;
        ++m_used;
    }
    void rebuild(size_t capacity)
    {
        while (capacity < m_rows.size() * 2)
            capacity *= 2;
        if (capacity == 0)
            return;
        m_slots.assign(capacity, -1);
        m_mask = capacity - 1;
        m_used = 0;
        for (size_t row = 0; row < m_rows.size(); ++row)
            place(int32_t(row));
    }

    const TMessageList &m_list;
    const std::vector<int32_t> &m_rows;
    std::vector<int32_t> m_slots; // row numbers, -1 empty; size a power of two
    size_t m_mask = 0;
    size_t m_used = 0;
};

TTraceModel::TTraceModel(const TMessageList &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_keyIndex(std::make_unique<KeyIndex>(list, m_rows))
{
}

TTraceModel::~TTraceModel() = default;

// ---------------------------------------------------------------- cursor and modes

int32_t TTraceModel::limit() const
{
    return m_paused ? m_frozenCount : m_list.Count();
}

int32_t TTraceModel::PendingCount() const
{
    return std::max<int32_t>(0, limit() - m_nextIndex);
}

void TTraceModel::clearRows()
{
    if (!m_inReset)
        beginResetModel();
    m_rows.clear();
    m_keyIndex->clear();
    if (!m_inReset)
        endResetModel();
}

void TTraceModel::MeasurementStarted()
{
    m_nextIndex = m_startIndex = m_frozenCount = 0;
    m_paused = false;
    m_running = true;
    ResetView();
}

void TTraceModel::MeasurementStopped()
{
    m_paused = false;
    m_running = false;
}

void TTraceModel::ResetView()
{
    clearRows();
    m_startIndex = m_paused ? m_frozenCount : m_nextIndex;
    m_nextIndex = m_startIndex;
}

void TTraceModel::ClearAll()
{
    m_nextIndex = m_startIndex = m_frozenCount = 0;
    m_paused = false;
    ResetView();
}

void TTraceModel::Rebuild()
{
    // One reset for emptying and refilling: the view lays out its rows once.
    beginResetModel();
    m_inReset = true;
    clearRows();
    m_nextIndex = m_startIndex;
    UpdateView();
    m_inReset = false;
    endResetModel();
    if (m_scrolling)
        emit rowsScrolled();
}

void TTraceModel::UpdateView()
{
    const int32_t pending = PendingCount();
    if (!m_scrolling)
        updatePerIdentifier(pending);
    else if (pending > 0)
        updateScrolling(pending);
}

void TTraceModel::SetPaused(bool value)
{
    m_paused = value;
    if (!m_paused && m_running && m_scrolling)
        sortRows(ColTime, Qt::AscendingOrder); // back in time order after sorting during the pause
    if (m_paused) {
        m_frozenCount = m_list.Count();
        Rebuild();
    }
}

void TTraceModel::SetScrolling(bool value)
{
    if (value == m_scrolling)
        return;
    m_scrolling = value;
    Rebuild();
}

int TTraceModel::UpdateInterval(int busloadPercent) const
{
    if (!m_scrolling)
        return 100;
    const int interval = busloadPercent * 25 / 10;
    return interval > 100 ? interval : 100;
}

// ---------------------------------------------------------------- the two updates

void TTraceModel::updatePerIdentifier(int32_t pending)
{
    if (pending <= 0)
        return;
    // A new row makes the rows sort themselves; rows replaced after the last
    // new one keep their place until the next sort. So the sort runs once, on
    // the entries the replaced rows showed when the last new row came.
    const size_t oldRows = m_rows.size();
    std::vector<int32_t> atLastAppend; // per row; -1: not replaced since
    std::vector<int32_t> replacedSinceAppend;
    bool appended = false;
    int minChanged = INT_MAX;
    int maxChanged = -1;

    for (int32_t i = 0; i < pending; ++i) {
        const TMsgListEntry *entry = m_list.Get(m_nextIndex);
        const int row = m_keyIndex->find(*entry);
        if (row >= 0) {
            if (appended) {
                if (atLastAppend.size() < m_rows.size())
                    atLastAppend.resize(m_rows.size(), -1);
                if (atLastAppend[size_t(row)] < 0) {
                    atLastAppend[size_t(row)] = m_rows[size_t(row)];
                    replacedSinceAppend.push_back(row);
                }
            }
            m_rows[size_t(row)] = m_nextIndex;
            minChanged = std::min(minChanged, row);
            maxChanged = std::max(maxChanged, row);
        } else {
            for (int32_t replaced : replacedSinceAppend)
                atLastAppend[size_t(replaced)] = -1;
            replacedSinceAppend.clear();
            m_rows.push_back(m_nextIndex);
            m_keyIndex->insert(int32_t(m_rows.size() - 1));
            appended = true;
        }
        ++m_nextIndex;
    }

    if (!appended) {
        if (maxChanged >= 0 && !m_inReset)
            emit dataChanged(index(minChanged, 0), index(maxChanged, ColumnCount - 1));
        return;
    }

    if (!m_inReset) {
        // The view learns of the new rows now; the vector already holds them.
        const size_t newRows = m_rows.size();
        std::vector<int32_t> added(m_rows.begin() + ptrdiff_t(oldRows), m_rows.end());
        m_rows.resize(oldRows);
        beginInsertRows(QModelIndex(), int(oldRows), int(newRows - 1));
        m_rows.insert(m_rows.end(), added.begin(), added.end());
        endInsertRows();
    }
    // Sort on the entries of the moment of the last new row, then show the newest.
    std::vector<int32_t> newest;
    newest.reserve(replacedSinceAppend.size());
    for (int32_t row : replacedSinceAppend) {
        newest.push_back(m_rows[size_t(row)]);
        m_rows[size_t(row)] = atLastAppend[size_t(row)];
    }
    sortRowsIfAllowed(m_sortColumn, m_sortOrder);
    m_keyIndex->rebuild();
    for (size_t i = 0; i < replacedSinceAppend.size(); ++i) {
        // The row's earlier entry is unique to it: find where it went.
        const int row = m_keyIndex->find(*m_list.Get(newest[i]));
        m_rows[size_t(row)] = newest[i];
    }
    if (!m_inReset && !m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void TTraceModel::updateScrolling(int32_t pending)
{
    bool empty = false;
    if (m_running && !m_paused) {
        if (m_nextIndex - m_startIndex >= RunningScrollRows) {
            empty = true;
            m_nextIndex += pending - RunningScrollRows;
            pending = RunningScrollRows;
        }
    } else if (int64_t(m_nextIndex) - m_startIndex + pending > MaxRows) {
        empty = true;
        m_startIndex = m_nextIndex = m_nextIndex + pending - MaxRows;
        pending = MaxRows;
    }

    const bool reset = empty && !m_inReset;
    if (reset)
        beginResetModel();
    else if (!m_inReset)
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()) + pending - 1);
    if (empty)
        m_rows.clear();
    if (m_rows.empty())
        m_rows.reserve(size_t(pending)); // a rebuilt display costs no more than its rows
    for (int32_t i = 0; i < pending; ++i)
        m_rows.push_back(m_nextIndex++);
    if (reset)
        endResetModel();
    else if (!m_inReset)
        endInsertRows();

    // Sorted by the header's column, then by time: one stable sort on both.
    if (SortsRows())
        sortRows(-1, Qt::AscendingOrder);
    if (!m_inReset)
        emit rowsScrolled();
}

// ---------------------------------------------------------------- sorting

void TTraceModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    sortRowsIfAllowed(column, order);
    if (!m_scrolling)
        m_keyIndex->rebuild();
}

void TTraceModel::sortRowsIfAllowed(int column, Qt::SortOrder order)
{
    if (SortsRows())
        sortRows(column, order);
}

// column -1: by time, ascending, and rows of the same time by the header's column.
void TTraceModel::sortRows(int column, Qt::SortOrder order)
{
    if (m_rows.size() < 2)
        return;
    const bool timeFirst = column < 0;
    const int byColumn = timeFirst ? m_sortColumn : column;
    const bool descending = (timeFirst ? m_sortOrder : order) == Qt::DescendingOrder;
    auto less = [&](int32_t rowA, int32_t rowB) {
        const TMsgListEntry &a = *m_list.Get(rowA);
        const TMsgListEntry &b = *m_list.Get(rowB);
        if (timeFirst) {
            if (const int c = compareBy(ColTime, a, b))
                return c < 0;
        }
        const int c = compareBy(byColumn, a, b);
        return descending ? c > 0 : c < 0;
    };
    if (std::is_sorted(m_rows.begin(), m_rows.end(), less))
        return;

    QModelIndexList persistent;
    if (!m_inReset) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        persistent = persistentIndexList();
    }
    if (persistent.isEmpty()) {
        std::stable_sort(m_rows.begin(), m_rows.end(), less);
    } else {
        // Sort row numbers, so the selected and current rows can follow their messages.
        std::vector<int32_t> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return less(m_rows[size_t(a)], m_rows[size_t(b)]); });
        std::vector<int32_t> newRow(m_rows.size());
        std::vector<int32_t> sorted(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted[i] = m_rows[size_t(order[i])];
            newRow[size_t(order[i])] = int32_t(i);
        }
        m_rows.swap(sorted);
        QModelIndexList to;
        to.reserve(persistent.size());
        for (const QModelIndex &from : persistent)
            to.append(index(newRow[size_t(from.row())], from.column()));
        changePersistentIndexList(persistent, to);
    }
    if (!m_inReset)
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- search

int TTraceModel::FindRow(const TMsgListEntry &entry) const
{
    if (!m_scrolling)
        return m_keyIndex->find(entry);
    const uint64_t key = keyOf(entry);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (keyOf(*m_list.Get(m_rows[row])) == key)
            return int(row);
    }
    return -1;
}

int TTraceModel::FindMatchingRow(uint32_t id, bool ext, int startRow) const
{
    const int rows = RowCount();
    if (rows == 0)
        return -1;
    if (startRow < 0 || startRow >= rows)
        startRow = 0;
    for (int i = 0; i < rows; ++i) {
        const int row = (startRow + i) % rows;
        const TCanMsg &msg = m_list.Get(m_rows[size_t(row)])->msg;
        if (msg.id == id && msg.ext == ext)
            return row;
    }
    return -1;
}

// ---------------------------------------------------------------- cells

QString TTraceModel::CellText(const TMsgListEntry &entry, int column)
{
    const TCanMsg &msg = entry.msg;
    switch (column) {
    case ColTime:
        return QString::asprintf("%.3f", double(msg.timestamp) / 1000000.0);
    case ColId: {
        QString text = QString::number(uint32_t(msg.id), 16).toUpper();
        if (msg.ext)
            text += QLatin1Char('x');
        return text;
    }
    case ColDir:
        return entry.direction == dirReceived ? QStringLiteral("Rx") : QStringLiteral("Tx");
    case ColDlc:
        return QString::number(msg.dlc);
    case ColData: {
        static constexpr char Hex[] = "0123456789ABCDEF";
        const int bytes = std::min<int>(msg.dlc, 8);
        QString text(bytes * 3, Qt::Uninitialized);
        QChar *out = text.data();
        for (int i = 0; i < bytes; ++i) {
            *out++ = QLatin1Char(Hex[msg.data[i] >> 4]);
            *out++ = QLatin1Char(Hex[msg.data[i] & 0xF]);
            *out++ = QLatin1Char(' ');
        }
        return text;
    }
    case ColCycleTime:
        return QString::number(RoundHalfAway(double(entry.cycleTime) / 1000.0));
    case ColCount:
        return QString::number(entry.count);
    default:
        return QString();
    }
}

void TTraceModel::SetTimeDisplay(TimeDisplay display)
{
    if (display == m_timeDisplay)
        return;
    m_timeDisplay = display;
    if (!m_rows.empty())
        emit dataChanged(index(0, ColTime), index(int(m_rows.size()) - 1, ColTime), {Qt::DisplayRole});
}

QString TTraceModel::TimeText(int32_t listIndex) const
{
    const TMsgListEntry *entry = m_list.Get(listIndex);
    if (!entry)
        return {};
    switch (m_timeDisplay) {
    case TimeDisplay::Relative:
        break;
    case TimeDisplay::Delta: {
        // The first message of the list counts from the start.
        const TMsgListEntry *previous = m_list.Get(listIndex - 1);
        const int64_t delta = entry->msg.timestamp - (previous ? previous->msg.timestamp : 0);
        return QString::asprintf("%.6f", double(delta) / 1000000.0);
    }
    case TimeDisplay::Absolute: {
        // Without a known start (a log without dates) the clock starts at the epoch.
        const int64_t micros = m_list.StartTime() + entry->msg.timestamp;
        const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
        return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    }
    return CellText(*entry, ColTime);
}

int TTraceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int TTraceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTraceModel::data(const QModelIndex &index, int role) const
{
    const TMsgListEntry *entry = Entry(index.row());
    if (!entry || index.column() < 0 || index.column() >= ColumnCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColTime && m_timeDisplay != TimeDisplay::Relative)
            return TimeText(m_rows[size_t(index.row())]);
        return CellText(*entry, index.column());
    case Qt::DecorationRole:
        return index.column() == ColTime ? m_timeDecoration : QVariant();
    case Qt::TextAlignmentRole: {
        const bool centred = index.column() == ColDir || index.column() == ColDlc || index.column() == ColCycleTime;
        return int((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant TTraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return ColumnTitles[section];
    if (role == Qt::TextAlignmentRole) {
        const bool centred = section == ColDir || section == ColDlc || section == ColCycleTime;
        return int((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return QVariant();
}
