#pragma once
// The main window's image list: the pictures of actions, menu items, tree nodes
// and grid cells, addressed by index. Each index maps to an icon of the desktop's
// icon theme, with one of the style's standard icons as a fallback so that every
// entry shows a picture even without a theme.

#include <QIcon>

namespace ImageIndex {
enum : int {
    ConfigNew = 0,
    ConfigOpen = 1,
    ConfigSave = 2,
    ConfigSaveAs = 3,
    ProgramExit = 4,
    Copy = 5,
    ClearRemove = 6,
    MeasureStart = 7,
    MeasureStop = 8,
    TraceMessage = 9,
    ViewToolbar = 10,
    ViewConfigExplorer = 11,
    ViewGenerator = 12,
    ViewOutput = 13,
    HelpContents = 14,
    HelpAbout = 15,
    LoadLog = 16,
    SaveLog = 17,
    ClosePanel = 18,
    Cut = 19,
    Paste = 20,
    NewMessage = 21,
    EditMessage = 22,
    DeleteMessage = 23,
    TracePause = 24,
    TraceScroll = 25,
    CanHardwareFolder = 26,
    CanInterface = 27,
    ScriptsFolder = 28,
    Script = 29,
    SaveText = 30,
    TitleOutput = 31,
    TitleGenerator = 32,
    TitleTrace = 33,
    AddScript = 34,
    EditScript = 35,
    Compile = 36,
    Configure = 37,
    TitleConfigExplorer = 38,
    Program = 39,
    Warning = 40,
    FiltersFolder = 41,
    AddFilter = 42,
    EditFilter = 43,
    PassFilter = 44,
    StopFilter = 45,
    ClearAll = 46,
    Find = 47,
    FindNext = 48,
    Count = 49
};
}

// The picture of an image-list index; an empty icon for an index out of range.
QIcon imageListIcon(int index);

// Number of entries of the image list.
int imageListCount();
