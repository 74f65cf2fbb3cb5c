// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/tracemodel.h"

#include "can/canerrortext.h"
#include "timing/roundhalfaway.h"
#include "trace/tracedecoder.h"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// Shows a message list as a Qt tree of frame rows with decoded signal rows below them. m_rows
// holds one number per frame row: a list index in scrolling mode, a key number in per-identifier
// mode, where m_keyEntries gives the key's current entry. UpdateView takes the messages from
// m_nextIndex up to limit() and hands them to updateScrolling or updatePerIdentifier, which add,
// replace and place rows. A signal row's index carries its frame's number plus one as internal id,
// so it stays with the frame when rows move. Rebuild starts again from m_startIndex, with
// m_inReset holding back the finer signals.
const QString ColumnTitles[TTraceModel::ColumnCount] = {
    QStringLiteral("Time"), QStringLiteral("ID"),         QStringLiteral("Dir"),   QStringLiteral("DLC"),
    QStringLiteral("Data"), QStringLiteral("Cycle Time"), QStringLiteral("Count"), QStringLiteral("Message"),
    QStringLiteral("Channel"),
};

// Packs what tells two rows apart in per-identifier mode into one number: the id from bit 0, the
// key flags from bit 32, the direction from bit 48. Id 0x100 with flags 0 and direction 1 gives
// 0x0001000000000100.
uint64_t keyOf(const TMsgListEntry &entry)
{
    return uint64_t(entry.msg.id) | (uint64_t(EntryKeyFlags(entry)) << 32) | (uint64_t(entry.direction) << 48);
}

// The index masks off all but the low bits, so the shifts fold the high bits, where flags and
// direction sit, down into them.
uint64_t hashOf(uint64_t key)
{
    key *= 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
    key *= 0xBF58476D1CE4E5B9ull;
    return key ^ (key >> 32);
}

// Names as people read them: digits compare as numbers, so can2 comes before can10.
bool namesInOrder(const std::string &a, const std::string &b)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Leading zeros do not count, so can02 and can2 are still equal after this step.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && digit(a[endA]))
                ++endA;
            while (endB < b.size() && digit(b[endB]))
                ++endB;
            // Without leading zeros the longer run of digits is the larger number: 2 has one
            // digit, 10 has two. Nothing is converted, so a long run cannot overflow.
            if (endA - i != endB - j)
                return endA - i < endB - j;
            const int c = a.compare(i, endA - i, b, j, endB - j);
            if (c != 0)
                return c < 0;
            i = endA;
            j = endB;
        } else if (a[i] != b[j]) {
            // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
            // signed.
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        } else {
            ++i;
            ++j;
        }
    }
    // The name with less left over comes first. Names that differ only in leading zeros fall back
    // to plain comparison, can02 before can2, so that only identical names count as equal.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

} // namespace

// Message key -> key number in per-identifier mode, where every key has
// exactly one row: open addressing over key numbers, the key read from the
// entry the number stands for.
class TTraceModel::KeyIndex {
public:
    // Keeps references only: the list and the vector of key entries must outlive the index, and
    // the lookups see their current contents.
    KeyIndex(const TMessageList &list, const std::vector<int32_t> &keyEntries) : m_list(list), m_keyEntries(keyEntries)
    {
    }

    // Linear probing from the hashed slot. At most half of the slots are taken, so a search for an
    // unknown key ends at an empty slot, whose -1 is also the answer for not found.
    int32_t find(const TMsgListEntry &entry) const
    {
        if (m_slots.empty())
            return -1;
        const uint64_t key = keyOf(entry);
        for (size_t i = hashOf(key) & m_mask;; i = (i + 1) & m_mask) {
            const int32_t number = m_slots[i];
            if (number < 0 || keyAt(size_t(number)) == key)
                return number;
        }
    }

    // The number must stand for a key not in the index yet.
    void insert(int32_t number)
    {
        // The table grows before it is more than half full: 64 slots hold 32 numbers, and the 33rd
        // makes 66 > 64 and doubles them. The first insert finds no slots and allocates 64. The
        // caller must have added the number to m_keyEntries already, because the key is read from
        // there.
        if ((m_used + 1) * 2 > m_slots.size()) {
            rebuild(std::max<size_t>(64, m_slots.size() * 2));
            return; // rebuild took every number, this one included
        }
        place(number);
    }

    void clear()
    {
        std::vector<int32_t>().swap(m_slots);
        m_used = 0;
        m_mask = 0;
    }

private:
    // The slots stay right when a key's entry is replaced by a newer one, since the newer one has
    // the same key.
    uint64_t keyAt(size_t number) const { return keyOf(*m_list.Get(m_keyEntries[number])); }

    // Needs a free slot and does not look for duplicates; insert and rebuild see to the room.
    void place(int32_t number)
    {
        size_t i = hashOf(keyAt(size_t(number))) & m_mask;
        while (m_slots[i] >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = number;
        ++m_used;
    }
    void rebuild(size_t capacity)
    {
        // Only doubling is used, so a capacity that starts as a power of two remains one and
        // capacity - 1 works as the mask.
        while (capacity < m_keyEntries.size() * 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
        m_mask = capacity - 1;
        m_used = 0;
        for (size_t number = 0; number < m_keyEntries.size(); ++number)
            place(int32_t(number));
    }

    const TMessageList &m_list;
    const std::vector<int32_t> &m_keyEntries;
    std::vector<int32_t> m_slots; // key numbers, -1 empty; size a power of two
    size_t m_mask = 0;
    size_t m_used = 0;
};

TTraceModel::TTraceModel(const TMessageList &list, QObject *parent)
    : QAbstractItemModel(parent), m_list(list), m_keyIndex(std::make_unique<KeyIndex>(list, m_keyEntries))
{
}

// Defined here because the unique pointer needs the complete KeyIndex to delete it.
TTraceModel::~TTraceModel() = default;

// The sort key of a column as one number (received before transmitted; Data
// by length, not by the bytes; Channel by name; 0 for a column without one).
int64_t TTraceModel::sortKey(int column, const TMsgListEntry &entry) const
{
    switch (column) {
    case ColTime:
        return entry.msg.timestamp;
    case ColId:
        // Through uint32_t, so an id with its top bit set does not sort as a negative number.
        return int64_t(uint32_t(entry.msg.id));
    case ColDir:
        return entry.direction == dirReceived ? 0 : 1;
    case ColDlc:
    case ColData:
        return ShownLength(entry);
    case ColCycleTime:
        return entry.cycleTime;
    case ColCount:
        return entry.count;
    case ColChannel:
        // The rank comes from updateChannels, which therefore runs before rows are sorted; a
        // channel not ranked has 0 and comes before the named ones.
        return m_channelRank[entry.channel];
    // Equal keys leave the rows where they are, as both ways of sorting keep the order of equal
    // rows.
    default:
        return 0;
    }
}

// -1, 0 or 1: the rows' order by the sort key of a column, ascending.
int TTraceModel::compare(int column, const TMsgListEntry &a, const TMsgListEntry &b) const
{
    const int64_t x = sortKey(column, a);
    const int64_t y = sortKey(column, b);
    // Compared rather than subtracted, since the difference of two 64-bit keys could overflow.
    return x < y ? -1 : (y < x ? 1 : 0);
}

void TTraceModel::updateChannels()
{
    const int count = m_list.ChannelCount();
    // The names are sorted again only when the number of channels changes; clearRows sets
    // m_rankedChannels to -1 to force it.
    if (count != m_rankedChannels) {
        std::vector<int> order(static_cast<size_t>(count));
        // Channel numbers start at 1.
        std::iota(order.begin(), order.end(), 1);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return namesInOrder(m_list.ChannelName(uint8_t(a)), m_list.ChannelName(uint8_t(b)));
        });
        m_channelRank.fill(0);
        // With channel 1 named can10 and channel 2 named can2, order is {2, 1}, so channel 2 gets
        // rank 1 and channel 1 rank 2.
        for (size_t place = 0; place < order.size(); ++place)
            m_channelRank[size_t(order[place])] = uint8_t(place + 1);
        m_rankedChannels = count;
    }
    const bool shows = count > 1;
    if (shows != m_showsChannels) {
        m_showsChannels = shows;
        Q_EMIT channelsShownChanged(shows);
    }
}

QString TTraceModel::ChannelText(const TMsgListEntry &entry) const
{
    return QString::fromStdString(m_list.ChannelName(entry.channel));
}

// ---------------------------------------------------------------- cursor and modes

int32_t TTraceModel::limit() const
{
    // The end, exclusive, of the messages the display may take. During a pause it stays at the
    // count noted when the pause began, while the list may go on growing.
    return m_paused ? m_frozenCount : m_list.Count();
}

int32_t TTraceModel::PendingCount() const
{
    // Not below 0 even when m_nextIndex stands past the limit, so callers can use it as a loop
    // count.
    return std::max<int32_t>(0, limit() - m_nextIndex);
}

void TTraceModel::clearRows()
{
    // Rebuild already has a reset open, and a second one must not be nested in it.
    if (!m_inReset)
        beginResetModel();
    // Cleared rows give their memory back: a display of millions of rows
    // must not stay reserved for the hundred that follow.
    std::vector<int32_t>().swap(m_rows);
    std::vector<int32_t>().swap(m_keyEntries);
    // The index reads its keys through m_keyEntries, so its numbers mean nothing once that vector
    // is empty; the two are emptied together.
    m_keyIndex->clear();
    std::vector<int32_t>().swap(m_rowOfKey);
    m_rowOfKeyValid = false;
    std::vector<uint8_t>().swap(m_unsorted);
    std::vector<int32_t>().swap(m_unsortedKeys);
    std::vector<int32_t>().swap(m_atLastAppend);
    std::vector<int64_t>().swap(m_sortKeys);
    m_spare = {};
    std::vector<int32_t>().swap(m_toldChildren);
    std::vector<int32_t>().swap(m_toldKeys);
    std::vector<int32_t>().swap(m_rowOfEntry);
    m_rankedChannels = -1; // the list may have been cleared and numbered its channels anew
    updateChannels();
    if (!m_inReset)
        endResetModel();
}

void TTraceModel::MeasurementStarted()
{
    // Reading starts at entry 0 again. ResetView takes its new start from these cursors and from
    // m_paused, so they are set before the call.
    m_nextIndex = m_startIndex = m_frozenCount = 0;
    m_paused = false;
    m_running = true;
    ResetView();
}

void TTraceModel::MeasurementStopped()
{
    // Ends a pause as well: limit() is the full count again, so messages held back by the pause
    // become pending for the next UpdateView. The rows themselves are not touched here.
    m_paused = false;
    m_running = false;
}

void TTraceModel::ResetView()
{
    clearRows();
    // Messages before this point do not come back, since Rebuild also begins at m_startIndex. In a
    // pause the start is the frozen count, which leaves nothing pending; otherwise messages not
    // yet taken still appear at the next update.
    m_startIndex = m_paused ? m_frozenCount : m_nextIndex;
    m_nextIndex = m_startIndex;
}

void TTraceModel::ClearAll()
{
    // Unlike MeasurementStarted this leaves m_running as it is.
    m_nextIndex = m_startIndex = m_frozenCount = 0;
    m_paused = false;
    ResetView();
}

void TTraceModel::Rebuild()
{
    // One reset for emptying and refilling: the view lays out its rows once.
    beginResetModel();
    // While this is set, the methods called below change the rows without their own insert, layout
    // and data signals, which must not be sent inside a reset.
    m_inReset = true;
    clearRows();
    // All messages since the start become pending again, so UpdateView fills the empty rows
    // through the same path as a normal tick.
    m_nextIndex = m_startIndex;
    // A running display shows the newest messages only: a row for every
    // message of a long measurement would be built and dropped at the next tick.
    if (m_scrolling && m_running && !m_paused)
        m_nextIndex = std::max(m_startIndex, limit() - RunningScrollRows);
    UpdateView();
    m_inReset = false;
    endResetModel();
    // updateScrolling keeps this signal back during the reset, so it goes out here, when the view
    // has its rows again.
    if (m_scrolling)
        Q_EMIT rowsScrolled();
}

void TTraceModel::UpdateView()
{
    // Done first, so that messages of a new channel have a rank before anything is sorted by
    // channel.
    updateChannels();
    const int32_t pending = PendingCount();
    if (!m_scrolling) {
        updatePerIdentifier(pending);
        // A replaced frame may have a different number of signals. In a reset this is not needed,
        // because the view asks for the counts again and clearRows has forgotten the old ones.
        if (!m_inReset)
            refreshChildren();
    } else if (pending > 0)
        updateScrolling(pending);
}

void TTraceModel::SetPaused(bool value)
{
    m_paused = value;
    // m_paused is already false here. The messages that came during the pause are not added now
    // but by the next UpdateView.
    if (!m_paused && m_running && m_scrolling)
        sortRows(-1, Qt::AscendingOrder); // back in time order after sorting during the pause
    if (m_paused) {
        // Noted before Rebuild, which reads it through limit(). As the display is now paused,
        // Rebuild does not cut it to RunningScrollRows: the rows reach back to m_startIndex, in
        // scrolling mode up to MaxRows of them.
        m_frozenCount = m_list.Count();
        Rebuild();
    }
}

void TTraceModel::SetScrolling(bool value)
{
    if (value == m_scrolling)
        return;
    m_scrolling = value;
    // The numbers in m_rows mean list indexes in one mode and key numbers in the other, so they
    // cannot be carried over.
    Rebuild();
}

int TTraceModel::UpdateInterval(int busloadPercent) const
{
    if (!m_scrolling)
        return 100;
    // Two and a half times the bus load, in whole numbers: 80 percent gives 200, and up to 40
    // percent the result stays at the lower bound of 100.
    const int interval = busloadPercent * 25 / 10;
    return interval > 100 ? interval : 100;
}

// ---------------------------------------------------------------- the two updates

void TTraceModel::markUnsorted(int32_t key)
{
    if (m_unsorted.size() < m_keyEntries.size())
        m_unsorted.resize(m_keyEntries.size(), 0);
    // The flag keeps a key from being listed twice; the list lets placeRows and sort clear the
    // flags without walking over all keys.
    if (!m_unsorted[size_t(key)]) {
        m_unsorted[size_t(key)] = 1;
        m_unsortedKeys.push_back(key);
    }
}

// Tells whether a newer entry can change its row's sort key, as a new time, length, cycle time or
// count does. Also false without a valid sort column, which spares updatePerIdentifier the
// marking.
bool TTraceModel::replacingMovesRows() const
{
    // A row keeps its key, so the key's columns never move it.
    return m_sortColumn != ColId && m_sortColumn != ColDir && m_sortColumn != ColChannel && m_sortColumn >= 0 &&
           m_sortColumn < ColumnCount;
}

// The inverse of m_rows in per-identifier mode, worked out when first asked for after
// m_rowOfKeyValid was cleared. Each key has exactly one row, so every element is written: rows {2,
// 0, 1} give {1, 2, 0}.
const std::vector<int32_t> &TTraceModel::rowOfKey() const
{
    if (!m_rowOfKeyValid) {
        m_rowOfKey.resize(m_keyEntries.size());
        for (size_t row = 0; row < m_rows.size(); ++row)
            m_rowOfKey[size_t(m_rows[row])] = int32_t(row);
        m_rowOfKeyValid = true;
    }
    return m_rowOfKey;
}

void TTraceModel::updatePerIdentifier(int32_t pending)
{
    if (pending <= 0)
        return;
    // A new row makes the rows sort themselves; rows replaced after the last
    // new one keep their place until the next sort. So the rows are placed
    // once, with the entries the replaced keys had when the last new row came.
    const size_t oldRows = m_rows.size();
    const bool moves = replacingMovesRows();
    std::vector<int32_t> replacedSinceAppend; // key numbers
    bool appended = false;
    bool replaced = false;

    for (int32_t i = 0; i < pending; ++i) {
        const TMsgListEntry *entry = m_list.Get(m_nextIndex);
        const int32_t key = m_keyIndex->find(*entry);
        if (key >= 0) {
            if (moves) {
                // Only the first replacement after the last new row saves the key's entry; -1
                // means nothing saved. A later one would otherwise overwrite the entry the row has
                // to be placed by.
                if (appended) {
                    if (m_atLastAppend.size() < m_keyEntries.size())
                        m_atLastAppend.resize(m_keyEntries.size(), -1);
                    if (m_atLastAppend[size_t(key)] < 0) {
                        m_atLastAppend[size_t(key)] = m_keyEntries[size_t(key)];
                        replacedSinceAppend.push_back(key);
                    }
                }
                markUnsorted(key);
            }
            m_keyEntries[size_t(key)] = m_nextIndex;
            replaced = true;
        } else {
            // Another new row moves that moment forward: what m_keyEntries holds now is what
            // counts, and the saved entries are dropped.
            for (int32_t k : replacedSinceAppend)
                m_atLastAppend[size_t(k)] = -1;
            replacedSinceAppend.clear();
            // A key's number is its position in m_keyEntries and stays the same until the rows are
            // cleared. The entry is pushed before the index insert, which reads it.
            const int32_t number = int32_t(m_keyEntries.size());
            m_keyEntries.push_back(m_nextIndex);
            m_rows.push_back(number);
            m_keyIndex->insert(number);
            m_rowOfKeyValid = false;
            appended = true;
        }
        ++m_nextIndex;
    }

    // Replacing alone moves no row. The marked keys wait until a new row comes or the user sorts.
    if (!appended) {
        if (replaced && !m_inReset)
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
        return;
    }

    if (!m_inReset) {
        // The view learns of the new rows now; the vector already holds them.
        const size_t newRows = m_rows.size();
        // Qt expects the row count to grow between beginInsertRows and endInsertRows, so the new
        // rows are taken off, announced at the end and put back.
        std::vector<int32_t> added(m_rows.begin() + ptrdiff_t(oldRows), m_rows.end());
        m_rows.resize(oldRows);
        beginInsertRows(QModelIndex(), int(oldRows), int(newRows - 1));
        m_rows.insert(m_rows.end(), added.begin(), added.end());
        endInsertRows();
    }
    // Place on the entries of the moment of the last new row, then show the newest.
    std::vector<int32_t> newest;
    // From an empty display, entries A B A C A become keys 0, 1 and 2, with C at entry 3 the last
    // new row. Key 0 is placed by entry 2, the one it had when C came, and then shows entry 4.
    newest.reserve(replacedSinceAppend.size());
    for (int32_t key : replacedSinceAppend) {
        newest.push_back(m_keyEntries[size_t(key)]);
        m_keyEntries[size_t(key)] = m_atLastAppend[size_t(key)];
        m_atLastAppend[size_t(key)] = -1;
    }
    placeRows(oldRows);
    for (size_t i = 0; i < replacedSinceAppend.size(); ++i) {
        m_keyEntries[size_t(replacedSinceAppend[i])] = newest[i];
        // placeRows has cleared the marks, but these rows stand where an older entry put them, so
        // they are marked again for the next placement.
        markUnsorted(replacedSinceAppend[i]);
    }
    // Replaced rows can stand anywhere, so the whole range is reported.
    if (!m_inReset && !m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

// The rows not placed are in the order of a stable sort, so the result is that
// of a stable sort of all rows: the placed ones are sorted by (key, old row)
// and each goes before the first row that stays whose (key, old row) is larger.
// A tick costs what its new and replaced rows cost, not a sort of every row:
// the rows' sort keys are kept beside them, so the search reads no entries.
void TTraceModel::placeRows(size_t firstNew)
{
    const size_t total = m_rows.size();
    auto keyOfRow = [&](size_t row) {
        return sortKey(m_sortColumn, *m_list.Get(m_keyEntries[size_t(m_rows[row])]));
    };
    // The sizes differ after the rows were cleared or sorted by the user, both of which drop the
    // kept keys; they are then read once from the entries.
    if (m_sortKeys.size() != firstNew) {
        m_sortKeys.resize(firstNew);
        for (size_t row = 0; row < firstNew; ++row)
            m_sortKeys[row] = keyOfRow(row);
    }

    struct Placed {
        int64_t key;
        int32_t row; // old row
    };
    std::vector<Placed> moving;
    // Old rows that keep their order among themselves; together with moving they cover each row
    // once.
    std::vector<int32_t> &staying = m_spare.staying;
    staying.clear();
    const bool anyUnsorted = !m_unsortedKeys.empty();
    if (anyUnsorted) {
        const std::vector<int32_t> &rowOf = rowOfKey();
        for (int32_t key : m_unsortedKeys) {
            // Keys that came in this update are among the new rows already.
            const int32_t row = rowOf[size_t(key)];
            if (size_t(row) < firstNew)
                moving.push_back({keyOfRow(size_t(row)), row});
        }
    }
    for (size_t row = firstNew; row < total; ++row)
        moving.push_back({keyOfRow(row), int32_t(row)});
    staying.reserve(total - moving.size());
    if (!anyUnsorted) {
        for (size_t row = 0; row < firstNew; ++row)
            staying.push_back(int32_t(row));
    } else {
        // The flags may be shorter than the keys, as keys can have been added since the last mark.
        m_unsorted.resize(m_keyEntries.size(), 0);
        for (size_t row = 0; row < firstNew; ++row) {
            if (!m_unsorted[size_t(m_rows[row])])
                staying.push_back(int32_t(row));
        }
        for (int32_t key : m_unsortedKeys)
            m_unsorted[size_t(key)] = 0;
        m_unsortedKeys.clear();
    }
    if (moving.empty())
        return;

    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Equal keys go by old row in both directions. No two rows are equal this way, so the plain
    // std::sort below gives the result of a stable one.
    auto before = [descending](int64_t keyA, int32_t rowA, int64_t keyB, int32_t rowB) {
        if (keyA != keyB)
            return descending ? keyA > keyB : keyA < keyB;
        return rowA < rowB;
    };
    std::sort(moving.begin(), moving.end(),
              [&](const Placed &a, const Placed &b) { return before(a.key, a.row, b.key, b.row); });

    // Buffers kept from the last update: no fresh pages to touch in every tick.
    std::vector<int32_t> &newRowOf = m_spare.newRowOf;
    std::vector<int32_t> &rows = m_spare.rows;
    std::vector<int64_t> &keys = m_spare.keys;
    newRowOf.resize(total);
    rows.resize(total);
    keys.resize(total);
    size_t out = 0;
    bool moved = false;
    // Appends one old row to the new order, notes where it went for the persistent indexes, and
    // notes whether any row changed its place.
    auto take = [&](int32_t row, int64_t key) {
        moved |= size_t(row) != out;
        newRowOf[size_t(row)] = int32_t(out);
        keys[out] = key;
        rows[out++] = m_rows[size_t(row)];
    };
    auto from = staying.begin();
    for (const Placed &item : moving) {
        // Both sequences are sorted, so the search can go on from where the last one ended. With
        // kept keys 10, 20, 30 and a new row 3 of key 25, it stops at row 2: the new order is 0,
        // 1, 3, 2 and the keys are 10, 20, 25, 30.
        const auto at = std::lower_bound(from, staying.end(), item, [&](int32_t row, const Placed &p) {
            return before(m_sortKeys[size_t(row)], row, p.key, p.row);
        });
        for (; from != at; ++from)
            take(*from, m_sortKeys[size_t(*from)]);
        take(item.row, item.key);
    }
    for (; from != staying.end(); ++from)
        take(*from, m_sortKeys[size_t(*from)]);
    // Swapped even when no row moved: the keys must cover the added rows, or the size check above
    // would read them all again next time.
    m_sortKeys.swap(keys);
    if (!moved)
        return;

    QModelIndexList persistent;
    if (!m_inReset) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Asked for after the signal, since views may create persistent indexes in answer to it.
        persistent = persistentIndexList();
    }
    // The old vector goes to m_spare and serves as the buffer of the next update.
    m_rows.swap(rows);
    m_rowOfKeyValid = false;
    if (!m_inReset) {
        QModelIndexList to;
        to.reserve(persistent.size());
        for (const QModelIndex &index : persistent) // children follow their key by themselves
            to.append(index.internalId() ? index : this->index(newRowOf[size_t(index.row())], index.column()));
        changePersistentIndexList(persistent, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

void TTraceModel::updateScrolling(int32_t pending)
{
    bool empty = false;
    if (m_running && !m_paused) {
        // A running display that is full is emptied and filled with the newest RunningScrollRows
        // messages. If that were 100, with m_nextIndex 5000 and 30 pending, it would go back to
        // 4930 and read up to 5029. The condition keeps it from going back before m_startIndex,
        // which stays so that a pause can show the older messages.
        if (m_nextIndex - m_startIndex >= RunningScrollRows) {
            empty = true;
            m_nextIndex += pending - RunningScrollRows;
            pending = RunningScrollRows;
        }
    } else if (int64_t(m_nextIndex) - m_startIndex + pending > MaxRows) {
        empty = true;
        // Here the start moves too: what no longer fits into MaxRows is left out of later rebuilds
        // as well.
        m_startIndex = m_nextIndex = m_nextIndex + pending - MaxRows;
        pending = MaxRows;
    }

    const bool reset = empty && !m_inReset;
    // An emptied display is told to the view as a reset, one that only grows as rows inserted at
    // the end.
    if (reset)
        beginResetModel();
    else if (!m_inReset)
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()) + pending - 1);
    // Capacity is released only when it is more than four times what is needed; otherwise clear()
    // keeps it for the next tick.
    if (empty && m_rows.capacity() > size_t(pending) * 4)
        std::vector<int32_t>().swap(m_rows); // give back what a larger display held
    else if (empty)
        m_rows.clear();
    if (m_rows.empty())
        m_rows.reserve(size_t(pending)); // a rebuilt display costs no more than its rows
    for (int32_t i = 0; i < pending; ++i)
        m_rows.push_back(m_nextIndex++);
    if (reset)
        endResetModel();
    else if (!m_inReset)
        endInsertRows();

    // In time order; messages of the same time in arrival order.
    if (SortsRows())
        sortRows(-1, Qt::AscendingOrder);
    if (!m_inReset)
        Q_EMIT rowsScrolled();
}

// ---------------------------------------------------------------- sorting

void TTraceModel::sort(int column, Qt::SortOrder order)
{
    // Remembered even if the rows may not be sorted now, because placeRows puts later rows in
    // place by this column and order.
    m_sortColumn = column;
    m_sortOrder = order;
    sortRowsIfAllowed(column, order);
    if (!m_scrolling) {
        // The row map, the kept sort keys and the marks belong to the order before this call.
        // Emptying m_sortKeys makes placeRows read the keys of the new column.
        m_rowOfKeyValid = false;
        std::vector<int64_t>().swap(m_sortKeys);
        for (int32_t key : m_unsortedKeys)
            m_unsorted[size_t(key)] = 0;
        m_unsortedKeys.clear();
    }
}

void TTraceModel::sortRowsIfAllowed(int column, Qt::SortOrder order)
{
    if (SortsRows())
        sortRows(column, order);
}

// column -1: by time, ascending, and rows of the same time in arrival order.
void TTraceModel::sortRows(int column, Qt::SortOrder order)
{
    if (m_rows.size() < 2)
        return;
    const bool chronological = column < 0;
    const bool descending = order == Qt::DescendingOrder;
    // Compares the numbers held in m_rows, not row positions; entryIndex turns them into list
    // indexes in either mode.
    auto less = [&](int32_t valueA, int32_t valueB) {
        const int32_t indexA = entryIndex(valueA);
        const int32_t indexB = entryIndex(valueB);
        const TMsgListEntry &a = *m_list.Get(indexA);
        const TMsgListEntry &b = *m_list.Get(indexB);
        if (chronological) {
            // An answer never shows above the request that came before it.
            const int c = compare(ColTime, a, b);
            return c != 0 ? c < 0 : indexA < indexB;
        }
        const int c = compare(column, a, b);
        // Descending turns the comparison around instead of reversing the result, so equal rows
        // keep their order under the stable sort.
        return descending ? c > 0 : c < 0;
    };
    // Nothing to move means no layout signals, so the view has no work either.
    if (std::is_sorted(m_rows.begin(), m_rows.end(), less))
        return;

    QModelIndexList persistent;
    if (!m_inReset) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        persistent = persistentIndexList();
    }
    // Without indexes to follow, the numbers are sorted in place and no map from old to new rows
    // is needed.
    if (persistent.isEmpty()) {
        std::stable_sort(m_rows.begin(), m_rows.end(), less);
    } else {
        // Sort row numbers, so the selected and current rows can follow their messages.
        std::vector<int32_t> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return less(m_rows[size_t(a)], m_rows[size_t(b)]); });
        // Times 30, 10, 20 give order {1, 2, 0} and newRow {2, 0, 1}: an index on row 0 moves to
        // row 2.
        std::vector<int32_t> newRow(m_rows.size());
        std::vector<int32_t> sorted(m_rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted[i] = m_rows[size_t(order[i])];
            newRow[size_t(order[i])] = int32_t(i);
        }
        m_rows.swap(sorted);
        QModelIndexList to;
        to.reserve(persistent.size());
        for (const QModelIndex &from : persistent) // children follow their message by themselves
            to.append(from.internalId() ? from : index(newRow[size_t(from.row())], from.column()));
        changePersistentIndexList(persistent, to);
    }
    if (!m_inReset)
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- search

int TTraceModel::FindRow(const TMsgListEntry &entry) const
{
    // One lookup in the key index per identifier. A scrolling display can hold many rows of one
    // key, so it is searched from the top and the first match counts.
    if (!m_scrolling) {
        const int32_t number = m_keyIndex->find(entry);
        return number < 0 ? -1 : rowOfKey()[size_t(number)];
    }
    const uint64_t key = keyOf(entry);
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (keyOf(*m_list.Get(m_rows[row])) == key)
            return int(row);
    }
    return -1;
}

int TTraceModel::FindMatchingRow(uint32_t id, bool ext, int startRow, int channel) const
{
    const int rows = RowCount();
    if (rows == 0)
        return -1;
    // A start past the last row goes back to the top, so a caller can pass the row after its last
    // hit without checking.
    if (startRow < 0 || startRow >= rows)
        startRow = 0;
    for (int i = 0; i < rows; ++i) {
        // Wraps around once: 5 rows from start 3 are tried as 3, 4, 0, 1, 2. The start row itself
        // is tried first.
        const int row = (startRow + i) % rows;
        const TMsgListEntry &entry = *m_list.Get(entryIndex(m_rows[size_t(row)]));
        if (entry.msg.id == id && entry.msg.ext == ext && (channel == AnyChannel || entry.channel == channel))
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
        // Timestamps count microseconds: 1234567 shows as 1.235.
        return QString::asprintf("%.3f", double(msg.timestamp) / 1000000.0);
    case ColId: {
        QString text = QString::number(uint32_t(msg.id), 16).toUpper();
        // Added after toUpper, so the mark of an extended id stays a small x, as in 18FFx.
        if (msg.ext)
            text += QLatin1Char('x');
        return text;
    }
    case ColDir: {
        QString text = entry.direction == dirReceived ? QStringLiteral("Rx") : QStringLiteral("Tx");
        if (msg.fd)
            text += msg.brs ? QStringLiteral(" FD BRS") : QStringLiteral(" FD");
        if (msg.esi)
            text += QStringLiteral(" ESI");
        return text;
    }
    case ColDlc:
        return QString::number(ShownLength(entry));
    case ColData: {
        // Remote and error frames show a text in place of bytes; for an error frame the id holds
        // what CanErrorText describes.
        if (msg.remote)
            return QStringLiteral("Remote");
        if (msg.error)
            return QString::fromStdString(CanErrorText(msg.id));
        static constexpr char Hex[] = "0123456789ABCDEF";
        const int bytes = EntryLength(entry);
        const uint8_t *data = EntryData(entry);
        // Three characters per byte, left uninitialized because the loop writes each of them.
        // Bytes 0A and FF become "0A FF " with a space at the end, which the tooltip trims.
        QString text(bytes * 3, Qt::Uninitialized);
        QChar *out = text.data();
        for (int i = 0; i < bytes; ++i) {
            *out++ = QLatin1Char(Hex[data[i] >> 4]);
            *out++ = QLatin1Char(Hex[data[i] & 0xF]);
            *out++ = QLatin1Char(' ');
        }
        return text;
    }
    case ColCycleTime:
        return QString::number(RoundHalfAway(double(entry.cycleTime) / 1000.0));
    case ColCount:
        return QString::number(entry.count);
    // Message and Channel need the decoder and the channel names, so data() answers them before it
    // calls this.
    default:
        return QString();
    }
}

void TTraceModel::SetTimeDisplay(TimeDisplay display)
{
    if (display == m_timeDisplay)
        return;
    m_timeDisplay = display;
    // The other columns do not depend on the time display. Without rows there is no last row to
    // name.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, ColTime), index(int(m_rows.size()) - 1, ColTime), {Qt::DisplayRole});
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
        // The message before it in the list counts, not the row above, so sorting does not change
        // the value. 1500000 after 1250000 shows as 0.250000.
        const int64_t delta = entry->msg.timestamp - (previous ? previous->msg.timestamp : 0);
        return QString::asprintf("%.6f", double(delta) / 1000000.0);
    }
    case TimeDisplay::Absolute: {
        // Without a known start (a log without dates) the clock starts at the epoch.
        const int64_t micros = m_list.StartTime() + entry->msg.timestamp;
        // Division cuts towards zero, so times before the epoch are shifted to round down: -1
        // microsecond gives -1 millisecond, and -1000 gives -1 as well.
        const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
        return QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    }
    return CellText(*entry, ColTime);
}

// ---------------------------------------------------------------- tree

void TTraceModel::SetDecoder(const TTraceDecoder *decoder)
{
    // Another decoder can change the names and the signals of any row, so the view starts over,
    // and the child counts it was told before are forgotten. The decoder is not owned and must
    // stay alive while it is set.
    beginResetModel();
    m_decoder = decoder;
    std::vector<int32_t>().swap(m_toldChildren);
    std::vector<int32_t>().swap(m_toldKeys);
    endResetModel();
}

uint64_t TTraceModel::KeyOfRow(int row) const
{
    const TMsgListEntry *entry = Entry(row);
    return entry ? keyOf(*entry) : 0;
}

int TTraceModel::rowOfValue(int32_t rowValue) const
{
    if (!m_scrolling) {
        const std::vector<int32_t> &rows = rowOfKey();
        return rowValue >= 0 && size_t(rowValue) < rows.size() ? rows[size_t(rowValue)] : -1;
    }
    // Scrolling rows hold a run of list indexes; the map is rebuilt when it
    // no longer matches the rows (they were sorted, added or dropped).
    auto lookup = [&]() -> int {
        const int64_t at = int64_t(rowValue) - m_entryRowBase;
        if (at < 0 || size_t(at) >= m_rowOfEntry.size())
            return -1;
        const int32_t row = m_rowOfEntry[size_t(at)];
        // Checks that the row still holds the value, so an outdated map shows itself without a
        // flag to maintain.
        return row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)] == rowValue ? row : -1;
    };
    int row = lookup();
    // Stops before the search for the smallest and largest value, which an empty vector does not
    // have.
    if (row >= 0 || m_rows.empty())
        return row;
    const auto [low, high] = std::minmax_element(m_rows.begin(), m_rows.end());
    m_entryRowBase = *low;
    // Rows {12, 10, 11} give base 10 and the map {1, 2, 0}. Indexes within the range that have no
    // row stay -1.
    m_rowOfEntry.assign(size_t(*high - *low) + 1, -1);
    for (size_t r = 0; r < m_rows.size(); ++r)
        m_rowOfEntry[size_t(m_rows[r] - m_entryRowBase)] = int32_t(r);
    // Still -1 when the message is no longer among the rows.
    return lookup();
}

int TTraceModel::childCount(int row) const
{
    const TMsgListEntry *entry = Entry(row);
    return entry && m_decoder ? m_decoder->SignalCount(entry->msg) : 0;
}

QModelIndex TTraceModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return size_t(row) < m_rows.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only frame rows have children, so the tree is two levels deep.
    if (parent.internalId() != 0 || parent.model() != this || row >= childCount(parent.row()))
        return {};
    // The plus one keeps 0 free for frame rows, as the number itself can be 0. It is a key number
    // or list index, not a row, so the child index remains valid when its frame moves.
    return createIndex(row, column, quintptr(uint32_t(m_rows[size_t(parent.row())])) + 1);
}

QModelIndex TTraceModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the plus one of index() and looks up where the frame stands now. The result is
    // invalid when the frame has no row any more.
    const int row = rowOfValue(int32_t(child.internalId() - 1));
    return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr(0));
}

bool TTraceModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_rows.empty();
    if (parent.internalId() != 0 || !m_decoder)
        return false;
    // Asks the decoder directly rather than through rowCount(), which would note a count as told
    // to the view.
    const TMsgListEntry *entry = Entry(parent.row());
    return entry && m_decoder->MayHaveSignals(entry->msg);
}

Qt::ItemFlags TTraceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Signal rows, and frame rows without a decoder, can be skipped by views that look for
    // children.
    if (index.internalId() != 0 || !m_decoder)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

int TTraceModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return RowCount();
    if (parent.internalId() != 0 || parent.model() != this)
        return 0;
    const int count = childCount(parent.row());
    if (!m_scrolling && size_t(parent.row()) < m_rows.size()) {
        // Remember what the view was told, so a replaced frame can change it in order.
        const int32_t key = m_rows[size_t(parent.row())];
        if (m_toldChildren.size() <= size_t(key))
            m_toldChildren.resize(m_keyEntries.size(), -1);
        // -1 means the view never asked for this key, so each key enters m_toldKeys once, at its
        // first question.
        if (m_toldChildren[size_t(key)] < 0)
            m_toldKeys.push_back(key);
        m_toldChildren[size_t(key)] = count;
    }
    return count;
}

void TTraceModel::refreshChildren()
{
    for (int32_t key : m_toldKeys) {
        const int row = rowOfValue(key);
        const int told = m_toldChildren[size_t(key)];
        if (row < 0)
            continue;
        const int now = childCount(row);
        const QModelIndex parent = index(row, 0);
        // Told 4 and now 2 removes children 2 to 3; told 2 and now 4 inserts the same range. Equal
        // counts need no structural signal.
        if (now < told) {
            beginRemoveRows(parent, now, told - 1);
            m_toldChildren[size_t(key)] = now;
            endRemoveRows();
        } else if (now > told) {
            beginInsertRows(parent, told, now - 1);
            m_toldChildren[size_t(key)] = now;
            endInsertRows();
        }
        // The signals that remain have new values, since the frame behind them may be a newer one.
        if (now > 0)
            Q_EMIT dataChanged(index(0, 0, parent), index(now - 1, ColumnCount - 1, parent), {Qt::DisplayRole});
    }
}

int TTraceModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant TTraceModel::childData(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // The frame is found through the internal id, so the cell shows the right message wherever its
    // row stands.
    const QModelIndex parentIndex = parent(index);
    const TMsgListEntry *entry = Entry(parentIndex.row());
    if (!entry || !m_decoder)
        return {};
    const TTraceDecoder::SignalCells cells = m_decoder->Signal(entry->msg, index.row());
    if (role == Qt::ToolTipRole) {
        // Reads as: name = value (raw) "label", the last part only when the value has a label.
        QString tip = cells.name + QStringLiteral(" = ") + cells.value + QStringLiteral(" (") + cells.raw + QLatin1Char(')');
        if (!cells.label.isEmpty())
            tip += QStringLiteral(" \"") + cells.label + QLatin1Char('"');
        return tip;
    }
    switch (index.column()) {
    // Left to right: name, physical value, raw value, value description.
    case ColTime:
        return cells.name;
    case ColData:
        return cells.value;
    case ColCycleTime:
        return cells.raw;
    case ColMessage:
        return cells.label;
    default:
        return {};
    }
}

QVariant TTraceModel::data(const QModelIndex &index, int role) const
{
    // A nonzero internal id marks a signal row, whose row number counts within its frame and must
    // not be used on m_rows.
    if (index.internalId() != 0)
        return childData(index, role);
    const TMsgListEntry *entry = Entry(index.row());
    if (!entry || index.column() < 0 || index.column() >= ColumnCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ColMessage)
            return m_decoder ? m_decoder->MessageName(entry->msg) : QString();
        if (index.column() == ColChannel)
            return ChannelText(*entry);
        // Delta and absolute time need the list index, which CellText does not get; relative time
        // is left to CellText.
        if (index.column() == ColTime && m_timeDisplay != TimeDisplay::Relative)
            return TimeText(entryIndex(m_rows[size_t(index.row())]));
        return CellText(*entry, index.column());
    case Qt::DecorationRole:
        return index.column() == ColTime ? m_timeDecoration : QVariant();
    case Qt::ToolTipRole: // the bytes of a long frame that an elided cell cuts
        if (index.column() == ColData && EntryLength(*entry) > 8)
            return CellText(*entry, ColData).trimmed();
        return QVariant();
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
        return QAbstractItemModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return ColumnTitles[section];
    if (role == Qt::TextAlignmentRole) {
        // The same three columns are centred as in data(), so titles and cells line up.
        const bool centred = section == ColDir || section == ColDlc || section == ColCycleTime;
        return int((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return QVariant();
}
