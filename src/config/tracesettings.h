// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trace window's persisted state without the window: its column widths,
// sort order and time display. (Its scrolling mode is kept in the main
// window's layout.)

#include <array>

class ConfigStore;

struct TraceWindowSettings {
    static constexpr int ColumnCount = 9; // Time, ID, Dir, DLC, Data, Cycle Time, Count, Message, Channel
    static constexpr int FirstOptionalColumn = 7; // Message, Channel: written only when not at their defaults
    static constexpr std::array<int, ColumnCount> DefaultColumnWidths{125, 85, 45, 45, 210, 80, 75, 160, 80};

    std::array<int, ColumnCount> ColumnWidths = DefaultColumnWidths; // pixels
    int SortColumn = 1;       // ID
    bool SortAscending = true;
    int TimeDisplay = 0;      // 0 since the start, 1 since the previous frame, 2 date and time of day

    bool operator==(const TraceWindowSettings &) const = default;
};

// The section TraceWindow (top level, not the main window's nested one). The
// Message and Channel columns' widths and the time display are written only when they
// differ from their defaults, so a file that does not use them keeps the form
// it always had.
void saveTraceWindowSection(ConfigStore &store, const TraceWindowSettings &trace);
TraceWindowSettings loadTraceWindowSection(ConfigStore &store);
