#pragma once
// The trace window's persisted state without the window: its column widths
// and sort order. (Its scrolling mode is kept in the main window's layout.)

#include <array>

class ConfigStore;

struct TraceWindowSettings {
    static constexpr int ColumnCount = 7; // Time, ID, Dir, DLC, Data, Cycle Time, Count
    static constexpr std::array<int, ColumnCount> DefaultColumnWidths{125, 85, 45, 45, 210, 80, 75};

    std::array<int, ColumnCount> ColumnWidths = DefaultColumnWidths; // pixels
    int SortColumn = 1;       // ID
    bool SortAscending = true;

    bool operator==(const TraceWindowSettings &) const = default;
};

// The section TraceWindow (top level, not the main window's nested one).
void saveTraceWindowSection(ConfigStore &store, const TraceWindowSettings &trace);
TraceWindowSettings loadTraceWindowSection(ConfigStore &store);
