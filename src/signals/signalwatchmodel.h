// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of the Signals window without the window: one row per signal of
// every decoded message seen in the measurement, with its latest value, the
// smallest and largest value and how many frames carried it. Whoever decodes
// the frames feeds it between BeginUpdate and EndUpdate (one update per trace
// tick); the model tells the view once per update. It filters by message and
// signal name and sorts by any column on its own, so a tick over thousands of
// rows costs one sort of row numbers and one change notice.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class TSignalWatchModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColMessage, ColSignal, ColValue, ColUnit, ColRaw, ColLabel, ColMin, ColMax, ColCount, ColumnCount };
    static constexpr int KeyRole = Qt::UserRole + 1; // quint64: the row's key, as fed

    // What a new row shows beside its values; asked once per row.
    struct Names {
        QString message;
        QString signal;
        QString unit;
        int rawBits = 64; // the signal's length: raw values show in that many bits
    };

    explicit TSignalWatchModel(QObject *parent = nullptr);

    // Forgets every row (a new measurement, Clear, databases loaded anew).
    void Clear();

    void BeginUpdate();
    // The row of key, made (with names()) when the key is new; -1 when the
    // model is full. Keys are the feeder's: one per message and signal.
    template <typename NamesFn>
    int RowFor(uint64_t key, NamesFn &&names)
    {
        const auto found = m_rowOfKey.find(key);
        if (found != m_rowOfKey.end())
            return found->second;
        return addRow(key, names());
    }
    // A frame carried the signal of row with this value. label points into the
    // database (or is empty) and must live until the next Clear.
    void Sample(int row, double value, uint64_t raw, std::string_view label)
    {
        Entry &entry = m_entries[size_t(row)];
        entry.value = value;
        entry.raw = raw;
        entry.label = label;
        if (entry.count == 0 || value < entry.min)
            entry.min = value;
        if (entry.count == 0 || value > entry.max)
            entry.max = value;
        ++entry.count;
        m_changed = true;
    }
    // Tells the view: new rows, a new order, new values.
    void EndUpdate();

    // Only rows whose message or signal name contains text (any case) are shown.
    void SetFilterText(const QString &text);
    QString FilterText() const { return m_filter; }

    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Rows fed so far (shown or filtered out); the view's rows are rowCount().
    int EntryCount() const { return int(m_entries.size()); }
    // The key of a shown row; 0 for a row out of range.
    uint64_t KeyOfRow(int row) const;
    QString CellText(int row, int column) const;

    // Signals kept at most; values of further signals are counted, and the window says so.
    static constexpr int MaxEntries = 1000000;
    int Capacity() const { return m_capacity; }
    void SetCapacity(int capacity) { m_capacity = capacity; }
    uint64_t DroppedSamples() const { return m_dropped; }
    void CountDropped() { ++m_dropped; m_changed = true; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Rows drag out as text, one "MESSAGE.SIGNAL" line each (the plot windows take them).
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    struct Entry {
        uint64_t key = 0;
        Names names;
        QString searchText; // message and signal name in lower case, for the filter
        double value = 0;
        double min = 0;
        double max = 0;
        uint64_t raw = 0;
        std::string_view label;
        uint32_t count = 0;
    };

    int addRow(uint64_t key, Names names);
    bool matches(const Entry &entry) const;
    bool sortsByValues() const;
    // Whether entry x stands above entry y in the current sort order.
    bool shownBefore(int x, int y) const;
    // The shown rows in sort order; true when the order changed.
    bool sortShown();
    void rebuildShown();

    std::vector<Entry> m_entries;                  // in order of arrival
    std::unordered_map<uint64_t, int> m_rowOfKey;  // key -> entry
    std::vector<int> m_shown;                      // entries shown, top to bottom
    std::vector<int> m_newEntries;                 // made since BeginUpdate
    QString m_filter;
    QString m_filterLower;
    int m_sortColumn = -1; // arrival order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_changed = false;
    uint64_t m_dropped = 0;
    int m_capacity = MaxEntries;
};
