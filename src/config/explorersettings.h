// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the configuration explorer keeps of a configuration: the CAN interface
// and the list of script files. The message filters it shows belong to the
// main window's filter manager; its section of the configuration file holds
// all three.

#include "config/cansettings.h"
#include "replay/replayentry.h"

#include <QList>

#include <QString>
#include <QStringList>

class ConfigStore;
class StoredListBounds;
class TMessageFilterManager;

struct ExplorerSettings : CanSettings {
    // Full paths of the configuration's script files, in order. A loaded
    // configuration may bring duplicates.
    QStringList Scripts;
    // Full paths of the configuration's signal databases (DBC files), in
    // loading order: the first one loaded wins a clash of identifiers. A
    // missing file stays listed, so loading it can say what is wrong.
    QStringList Databases;
    // Scripts named but not found: those the loaded file names (as it stores
    // them) and those RemoveMissingScripts dropped. The next start of a
    // measurement names them in the output window and empties the list.
    QStringList MissingScripts;
    // The log replays, in the order the explorer shows them.
    QList<TReplayEntry> Replays;

    // Drops every script whose file no longer exists; returns how many were
    // dropped (the explorer then marks the configuration modified and rebuilds
    // its tree). The measurement calls this before it loads the scripts.
    int RemoveMissingScripts();

    // A new configuration: the remembered CAN interface and no scripts.
    void ResetSettings(const CanSettings &mostRecentCan)
    {
        static_cast<CanSettings &>(*this) = mostRecentCan;
        Scripts.clear();
        Databases.clear();
        MissingScripts.clear();
        Replays.clear();
    }

    bool operator==(const ExplorerSettings &) const = default;
};

// True for an existing file (not a folder).
bool scriptFileExists(const QString &path);

// A script path as the configuration file stores it: relative to the folder
// of that file (with ".." steps where needed).
QString storedScriptPath(const QString &script, const QString &configFolder);
// A stored script path expanded against the configuration file's folder; '\\'
// separates folders too, as in files written on Windows.
QString expandedScriptPath(const QString &stored, const QString &configFolder);

// The section ConfigExplorer: the CAN keys, the script list (only scripts whose
// file exists are written, relative to the folder of the store's file, yet
// Scripts/Total counts them all) and the nested section Filters.
void saveConfigExplorerSection(ConfigStore &store, const ExplorerSettings &explorer,
                               const TMessageFilterManager &filters);
// Databases follow the filters as one element Databases with Total and File1
// to FileN, relative like the scripts, and only when there are any: a
// configuration without databases is written as it always was. Replays
// follow as one element Replays with Total and child elements Replay1 to
// ReplayN (File relative like the scripts, Enabled, Speed, Loop, FilterType,
// Ids as the filter dialog writes identifiers, Frames), again only when there
// are any.
// Reads the section into explorer and filters (both replaced). Relative script
// paths are expanded against the folder of the store's file (the current
// directory when the store has none); scripts whose file is missing are skipped,
// databases are kept whether their file exists or not. The lists' counts are
// bounded by what the file holds (bounds, one per file).
void loadConfigExplorerSection(ConfigStore &store, ExplorerSettings &explorer,
                               TMessageFilterManager &filters, StoredListBounds &bounds);
