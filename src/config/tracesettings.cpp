// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/tracesettings.h"

#include "config/configstore.h"

namespace {
// The number is the column's position, C0 to C8. Reordering columns would hand stored widths to
// the wrong ones.
QString widthKey(int column)
{
    return QStringLiteral("Columns/Width/C%1").arg(column);
}
} // namespace

void saveTraceWindowSection(ConfigStore &store, const TraceWindowSettings &trace)
{
    store.OpenKey(QStringLiteral("TraceWindow"));
    for (int i = 0; i < TraceWindowSettings::ColumnCount; ++i) {
        // Columns 0 to 6 are written unconditionally; 7 and 8 only when they differ from 160 and
        // 80.
        if (i < TraceWindowSettings::FirstOptionalColumn ||
            trace.ColumnWidths[size_t(i)] != TraceWindowSettings::DefaultColumnWidths[size_t(i)])
            store.SetValue(widthKey(i), trace.ColumnWidths[size_t(i)]);
    }
    store.SetValue(QStringLiteral("Sorting/Column"), trace.SortColumn);
    store.SetValue(QStringLiteral("Sorting/Ascending"), trace.SortAscending);
    // Comparing with a fresh object uses the same default the loader falls back to, so leaving the
    // key out loses nothing.
    if (trace.TimeDisplay != TraceWindowSettings().TimeDisplay)
        store.SetValue(QStringLiteral("Display/Time"), trace.TimeDisplay);
    store.CloseKey();
}

TraceWindowSettings loadTraceWindowSection(ConfigStore &store)
{
    const TraceWindowSettings d;
    TraceWindowSettings trace;
    store.OpenKey(QStringLiteral("TraceWindow"));
    // A missing width takes that column's default, which is what lets saving omit the optional
    // columns.
    for (int i = 0; i < TraceWindowSettings::ColumnCount; ++i)
        trace.ColumnWidths[size_t(i)] = store.GetValue(widthKey(i), d.ColumnWidths[size_t(i)]);
    trace.SortColumn = store.GetValue(QStringLiteral("Sorting/Column"), d.SortColumn);
    trace.SortAscending = store.GetValue(QStringLiteral("Sorting/Ascending"), d.SortAscending);
    trace.TimeDisplay = store.GetValue(QStringLiteral("Display/Time"), d.TimeDisplay);
    // A stored value outside the three known displays, such as 3, becomes 0, the time since the
    // start.
    if (trace.TimeDisplay < 0 || trace.TimeDisplay > 2)
        trace.TimeDisplay = d.TimeDisplay;
    store.CloseKey();
    return trace;
}
