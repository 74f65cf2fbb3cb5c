// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the trace window, without the window: a model whose rows
// refer to message-list entries (by index, four bytes a row), the cursor that brings new messages
// into the rows, the two display modes and the stable sort. Cell texts are made
// when a row is painted.
//
// With a decoder, the row of a message that a database knows has one child
// row per signal the frame holds (name in Time, value with unit in Data, raw
// value in Cycle Time, value description in Message); a child refers to its row's key (per
// identifier) or message (scrolling), so it stays under its row when rows move.
//
// Display modes:
//  - scrolling: one row per message in arrival order; while a measurement runs
//    (not paused) only the newest 100 messages are shown, otherwise at most
//    250000 (the oldest drop out);
//  - per identifier (scrolling off): one row per message key (direction, id,
//    kind, channel) showing the key's newest message.
//
// The Channel column (a log's interface, channel or bus) means something only
// when the list holds frames of more than one channel; ShowsChannels tells.

#include "trace/messagelist.h"

#include <QAbstractItemModel>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TTraceDecoder;

class TTraceModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        ColTime, ColId, ColDir, ColDlc, ColData, ColCycleTime, ColCount, ColMessage, ColChannel, ColumnCount
    };

    static constexpr int32_t RunningScrollRows = 100; // rows of a running measurement in scrolling mode
    static constexpr int32_t MaxRows = 250000;        // rows of a stopped or paused display in scrolling mode

    explicit TTraceModel(const TMessageList &list, QObject *parent = nullptr);
    ~TTraceModel() override;

    // The cursor: the next message of the list not brought into the rows yet,
    // the first message the display covers, and the list's count when paused.
    int32_t NextIndex() const { return m_nextIndex; }
    int32_t StartIndex() const { return m_startIndex; }
    int32_t FrozenCount() const { return m_frozenCount; }
    bool Paused() const { return m_paused; }
    bool Scrolling() const { return m_scrolling; }
    bool Running() const { return m_running; }

    // Counters to 0, rows emptied, not paused, running.
    void MeasurementStarted();
    // Not paused, not running.
    void MeasurementStopped();
    // Empties the rows and brings in everything from StartIndex again.
    void Rebuild();
    // Empties the rows; the display goes on from the cursor (or the frozen count).
    void ResetView();
    // Counters to 0, rows emptied, not paused (a log file is about to be loaded).
    void ClearAll();
    // Brings the pending messages into the rows.
    void UpdateView();
    // Pausing freezes the display at the list's current count and rebuilds it;
    // resuming lets the updates go on (in time order in a running scrolling display).
    void SetPaused(bool value);
    // A changed mode rebuilds the display.
    void SetScrolling(bool value);

    // Milliseconds between two updates at this bus load (percent).
    int UpdateInterval(int busloadPercent) const;
    // Messages the display has not brought in yet.
    int32_t PendingCount() const;

    // The header's sort column and direction; changing them sorts the rows.
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // False while a measurement runs in unpaused scrolling mode: then rows stay
    // in arrival order whatever the sort column says.
    bool SortsRows() const { return !(m_running && m_scrolling && !m_paused); }

    // The row's entry; nullptr for a row out of range (or an entry the list no longer holds).
    const TMsgListEntry *Entry(int row) const
    {
        return row >= 0 && size_t(row) < m_rows.size() ? m_list.Get(entryIndex(m_rows[size_t(row)])) : nullptr;
    }
    int RowCount() const { return int(m_rows.size()); }
    // The first row (display order) showing a message of this entry's key; -1 when none.
    int FindRow(const TMsgListEntry &entry) const;
    // The first row from startRow on, wrapping around once, whose message has
    // this id and ext (any direction) and, unless AnyChannel, this channel; -1 when none.
    static constexpr int AnyChannel = -1;
    int FindMatchingRow(uint32_t id, bool ext, int startRow, int channel = AnyChannel) const;

    // The list holds frames of more than one channel: the Channel column has a meaning.
    bool ShowsChannels() const { return m_showsChannels; }
    // The Channel cell of an entry.
    QString ChannelText(const TMsgListEntry &entry) const;

    // Cell text of an entry as the grid shows it, without a database (the
    // Message column is then empty) and without its list (so is Channel); empty
    // for a column outside the columns.
    static QString CellText(const TMsgListEntry &entry, int column);
    // The DLC column's number: a CAN FD frame's length, a remote frame's requested length, else the DLC.
    static int ShownLength(const TMsgListEntry &entry) { return entry.msg.fd ? EntryLength(entry) : entry.msg.dlc; }

    // What the Time column shows: seconds since the measurement start, seconds
    // since the trace's previous frame, or the wall-clock date and time.
    enum class TimeDisplay { Relative = 0, Delta = 1, Absolute = 2 };
    TimeDisplay GetTimeDisplay() const { return m_timeDisplay; }
    void SetTimeDisplay(TimeDisplay display);
    // The Time cell of the message at listIndex in the current display.
    QString TimeText(int32_t listIndex) const;

    // What the Time cells show in front of their text (an icon, set by the window).
    void SetTimeDecoration(const QVariant &decoration) { m_timeDecoration = decoration; }

    // The databases' view of the frames (not owned; nullptr: none). Setting it
    // lays out the rows anew, children included.
    void SetDecoder(const TTraceDecoder *decoder);
    const TTraceDecoder *Decoder() const { return m_decoder; }
    // The row's message key as a number (direction, ext, id), for keeping
    // what the view expanded across a rebuild.
    uint64_t KeyOfRow(int row) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // Rows were brought in by an update in scrolling mode: the view shows the last one.
    void rowsScrolled();
    // ShowsChannels changed.
    void channelsShownChanged(bool shown);

private:
    class KeyIndex;

    // The message-list index a value of m_rows stands for.
    int32_t entryIndex(int32_t rowValue) const { return m_scrolling ? rowValue : m_keyEntries[size_t(rowValue)]; }
    // The row of each key number, rebuilt when asked for after rows moved.
    const std::vector<int32_t> &rowOfKey() const;
    int32_t limit() const;
    void clearRows();
    // Follows the list's channels: ShowsChannels and the Channel column's sort order.
    void updateChannels();
    int64_t sortKey(int column, const TMsgListEntry &entry) const;
    int compare(int column, const TMsgListEntry &a, const TMsgListEntry &b) const;
    void updatePerIdentifier(int32_t pending);
    void updateScrolling(int32_t pending);
    // Stable sort of the rows by a column; keeps selection and current row on their messages.
    // Column -1: chronological, rows of the same time in arrival order.
    void sortRows(int column, Qt::SortOrder order);
    void sortRowsIfAllowed(int column, Qt::SortOrder order);
    // A key whose entry was replaced since the last sort may stand out of order.
    void markUnsorted(int32_t key);
    // Puts the rows from firstNew on and the unsorted ones where a stable sort
    // of all rows would put them; the others are in order already.
    void placeRows(size_t firstNew);
    // Whether replacing a row's entry can change its place under the sort column.
    bool replacingMovesRows() const;
    // The top-level row whose m_rows value is rowValue; -1 when none.
    int rowOfValue(int32_t rowValue) const;
    int childCount(int row) const;
    // Per identifier: rows whose children the view has seen and whose frame
    // now holds another number of signals tell it; their children repaint.
    void refreshChildren();
    QVariant childData(const QModelIndex &index, int role) const;

    const TMessageList &m_list;
    // Each row, top to bottom: in scrolling mode its message-list index; per
    // identifier its key number (keys are numbered as they first come), so
    // that moving rows leaves the key index alone.
    std::vector<int32_t> m_rows;
    std::vector<int32_t> m_keyEntries;          // per key number: message-list index of the entry shown
    std::unique_ptr<KeyIndex> m_keyIndex;       // message key -> key number, per-identifier mode
    mutable std::vector<int32_t> m_rowOfKey;    // per key number: its row, when m_rowOfKeyValid
    mutable bool m_rowOfKeyValid = false;
    // Per-identifier mode under a sort column that replacing an entry changes
    // (time, length, cycle time, count): the keys replaced since the last sort.
    std::vector<uint8_t> m_unsorted;            // per key number: 1 when in m_unsortedKeys
    std::vector<int32_t> m_unsortedKeys;
    std::vector<int64_t> m_sortKeys;            // per row, per identifier: its key under the sort column, as last placed
    struct PlaceBuffers {
        std::vector<int32_t> staying, newRowOf, rows;
        std::vector<int64_t> keys;
    } m_spare;                                  // placeRows' work space, kept between updates
    std::vector<int32_t> m_atLastAppend;        // per key number, during an update: its entry when the last new row came; -1 none
    int32_t m_nextIndex = 0;
    int32_t m_startIndex = 0;
    int32_t m_frozenCount = 0;
    bool m_paused = false;
    bool m_scrolling = false;
    bool m_running = false;
    bool m_inReset = false; // rows change inside a model reset: no row signals
    int m_sortColumn = ColId;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QVariant m_timeDecoration;
    TimeDisplay m_timeDisplay = TimeDisplay::Relative;
    const TTraceDecoder *m_decoder = nullptr;
    bool m_showsChannels = false;
    int m_rankedChannels = 0;                   // channel names m_channelRank covers
    std::array<uint8_t, 256> m_channelRank{};   // per channel number: its place by name
    // Per identifier: the child count the view was told, per key number (-1: never asked).
    mutable std::vector<int32_t> m_toldChildren;
    mutable std::vector<int32_t> m_toldKeys;     // key numbers with a told count
    // Scrolling: row of each message-list index from m_entryRowBase on, checked on use.
    mutable std::vector<int32_t> m_rowOfEntry;
    mutable int32_t m_entryRowBase = 0;
};
