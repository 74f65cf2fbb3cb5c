// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's layout as the configuration file keeps it, without the
// window: size and state, tool bar, and the size and visibility of the docked
// panels. The main window fills this before a save and applies it after a load.

class ConfigStore;

struct MainWindowLayout {
    bool Maximized = false;
    int Width = 900;                   // pixels; written as 900 while maximized
    int Height = 600;                  // pixels; written as 600 while maximized
    bool ToolbarVisible = true;
    int ConfigExplorerWidth = 191;     // pixels
    bool ConfigExplorerVisible = true;
    bool GeneratorVisible = true;
    int GeneratorHeight = 104;         // pixels
    bool OutputVisible = true;
    int OutputHeight = 100;            // pixels
    int TraceHeight = 309;             // pixels
    bool TraceScrolling = false;       // the trace window's scrolling mode
    bool SignalsVisible = false;       // the Signals window beside the trace
    int SignalsWidth = 430;            // pixels

    bool operator==(const MainWindowLayout &) const = default;
};

// The section MainWindow with its nested sections Toolbar, ConfigExplorer,
// GeneratorWindow, OutputWindow and TraceWindow, and SignalsWindow only while
// the Signals window is shown (a file without it reads as hidden).
void saveMainWindowSection(ConfigStore &store, const MainWindowLayout &layout);
// Missing or malformed keys read as the defaults above.
MainWindowLayout loadMainWindowSection(ConfigStore &store);
