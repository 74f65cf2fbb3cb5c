// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The generator's message list: the entries the user set up for transmission,
// their order, and the list's column widths and sort order as the configuration
// keeps them. The generator window shows this list; the transmission logic
// (generator.h) walks it.

#include "can/canmsg.h"
#include "generator/transmitstamps.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One message of the generator list.
struct TTreeData {
    TCanMsg msg;           // the frame to send; timestamp is not used by the generator
    uint32_t count = 0;    // transmissions since the current measurement started
    uint32_t period = 100; // cycle time in milliseconds; 0 sends at every timer tick
    bool running = false;  // cyclic transmission is switched on
    uint64_t nextDue = 0;  // measurement milliseconds at which the next cyclic transmission is due
    char key = 0;          // trigger key: 0 for none, otherwise 'a'..'z' or '0'..'9'
    QString comment;
    bool editing = false;  // open in the edit dialog: never transmitted while set
    TTransmitStamps stamps; // when it went out lately, for the real period; not copied with the entry
    uint8_t fdData[64] = {}; // a CAN FD message's (msg.fd, msg.dlc its DLC code) payload; msg.data its first 8 bytes

    // A new message: id 0, standard, 8 zero data bytes, period 100, cyclic off, no key.
    TTreeData() { msg.dlc = 8; }
};

class TGeneratorList : public QObject {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 7;
    enum Column { ColId = 0, ColDlc, ColData, ColCycleTime, ColKey, ColCount, ColComment };
    static constexpr std::array<int, ColumnCount> DefaultColumnWidths{85, 45, 210, 100, 45, 75, 110};

    explicit TGeneratorList(QObject *parent = nullptr);
    ~TGeneratorList() override;

    int Count() const { return int(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // Entries keep their address until they are deleted or the list is cleared,
    // also across sorting, so a dialog may hold one while timer ticks run.
    TTreeData &Get(int index) { return *m_entries[size_t(index)]; }
    const TTreeData &Get(int index) const { return *m_entries[size_t(index)]; }
    // Index of the entry at this address, -1 when it is not in the list.
    int IndexOf(const TTreeData *entry) const;

    // Appends a copy of the entry at the end; returns its index.
    int Append(const TTreeData &entry = TTreeData());
    // Removes the entry at index; out of range does nothing.
    void Delete(int index);
    // Removes every entry.
    void Clear();

    // Sorting: column -1 means no sort column (all entries equal, order kept).
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }
    // Sets column and direction and sorts the list.
    void SetSorting(int column, bool ascending);
    // Sorts by the current column and direction; equal entries keep their order.
    void Sort();
    // A header click (not with the right button): the clicked column becomes the
    // sort column and the direction toggles on every click, then the list sorts.
    void HeaderClick(int column);
    // 1 when a is greater than b by the column, -1 when smaller, 0 when equal.
    // Columns 2 (Data), 6 (Comment) and -1 make all entries equal.
    static int CompareEntries(const TTreeData &a, const TTreeData &b, int column);

    // Column widths in pixels, as the configuration stores them.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    // The state of a new configuration: no entries, default widths, no sort
    // column, ascending.
    void ResetSettings();

Q_SIGNALS:
    // Structural changes, for a table model over the list.
    void aboutToInsert(int index);
    void inserted(int index);
    void aboutToRemove(int index);
    void removed(int index);
    void aboutToReset();     // every entry goes (clear)
    void reset();
    void aboutToReorder();   // the same entries change places (sort)
    void reordered();

private:
    std::vector<std::unique_ptr<TTreeData>> m_entries;
    std::array<int, ColumnCount> m_columnWidths = DefaultColumnWidths; // pixels
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};
