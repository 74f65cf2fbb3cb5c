// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/explorersettings.h"

#include "config/configlimits.h"
#include "config/configstore.h"
#include "filters/messagefilter.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Saves and loads the explorer section of a configuration store: the CAN keys, scripts, message
// filters, databases and replays. Saving and loading walk the same key layout, with list entries
// numbered from 1, so a key renamed on one side must be renamed on the other. File paths are
// written relative to the folder of the configuration file, or to the current directory while the
// store has no file name, and are expanded against that folder on loading. The filter and replay
// helpers work below the section key their caller has opened, so every OpenKey needs its CloseKey.
QString storeFolder(const ConfigStore &store)
{
    return store.fileName().isEmpty() ? QDir::currentPath() : QFileInfo(store.fileName()).absolutePath();
}

// Keys nest as Filters, FilterN, EntryM. The numbers in the names start at 1 while the manager and
// the filter index from 0, so Filter1/Entry2 holds GetId(1) of Get(0).
void saveFilters(ConfigStore &store, const TMessageFilterManager &filters)
{
    store.OpenKey(QStringLiteral("Filters"));
    store.SetValue(QStringLiteral("Total"), int(filters.Count()));
    for (int n = 1; n <= filters.Count(); ++n) {
        const TMessageFilter *filter = filters.Get(n - 1);
        store.OpenKey(QStringLiteral("Filter%1").arg(n));
        store.SetValue(QStringLiteral("Caption"), filter->Name());
        store.SetValue(QStringLiteral("Type"), int(filter->FilterType()));
        store.SetValue(QStringLiteral("Entries"), int(filter->IdCount()));
        for (int m = 1; m <= filter->IdCount(); ++m) {
            uint32_t id = 0;
            bool ext = false;
            filter->GetId(m - 1, id, ext);
            store.OpenKey(QStringLiteral("Entry%1").arg(m));
            store.SetValue(QStringLiteral("Id"), int(id)); // identifiers fit 29 bits
            store.SetValue(QStringLiteral("Ext"), ext);
            store.CloseKey();
        }
        store.CloseKey();
    }
    store.CloseKey();
}

// Replaces whatever the manager holds. A key that is absent falls back to a default: no entries, a
// numbered caption, or the pass type.
void loadFilters(ConfigStore &store, TMessageFilterManager &filters, StoredListBounds &bounds)
{
    filters.Clear();
    store.OpenKey(QStringLiteral("Filters"));
    // Total is only a claim made by the stored data, so it goes through bounds together with the
    // number of elements found instead of driving the loop directly.
    const int total = bounds.count(store.GetValue(QStringLiteral("Total"), 0), store.ElementCount(QString()));
    for (int n = 1; n <= total; ++n) {
        store.OpenKey(QStringLiteral("Filter%1").arg(n));
        const QString caption = store.GetValue(QStringLiteral("Caption"), QStringLiteral("Message filter %1").arg(n));
        const int type = store.GetValue(QStringLiteral("Type"), int(ftPass));
        const int index = filters.Add(caption, type);
        // A negative index means the manager took no filter. Its entries are skipped, but the key
        // is still closed below, so the next FilterN opens at the right level.
        if (index >= 0) {
            TMessageFilter *filter = filters.Get(index);
            const int entries = bounds.count(store.GetValue(QStringLiteral("Entries"), 0), store.ElementCount(QString()));
            for (int m = 1; m <= entries; ++m) {
                store.OpenKey(QStringLiteral("Entry%1").arg(m));
                const int id = store.GetValue(QStringLiteral("Id"), 0);
                const bool ext = store.GetValue(QStringLiteral("Ext"), false);
                filter->AddId(uint32_t(id), ext);
                store.CloseKey();
            }
        }
        store.CloseKey();
    }
    store.CloseKey();
}

void saveReplays(ConfigStore &store, const QList<TReplayEntry> &replays, const QString &folder)
{
    store.OpenKey(QStringLiteral("Replays"));
    store.SetValue(QStringLiteral("Total"), int(replays.size()));
    for (int n = 1; n <= replays.size(); ++n) {
        const TReplayEntry &replay = replays.at(n - 1);
        store.OpenKey(QStringLiteral("Replay%1").arg(n));
        store.SetValue(QStringLiteral("File"), storedScriptPath(replay.file, folder));
        store.SetValue(QStringLiteral("Enabled"), replay.enabled);
        store.SetValue(QStringLiteral("Speed"), replaySpeedText(replay.speed));
        store.SetValue(QStringLiteral("Loop"), replay.loop);
        store.SetValue(QStringLiteral("FilterType"), int(replay.filterType));
        store.SetValue(QStringLiteral("Ids"), replayIdsText(replay.ids));
        store.SetValue(QStringLiteral("Frames"), replayFramesText(replay.frames));
        store.CloseKey();
    }
    store.CloseKey();
}

void loadReplays(ConfigStore &store, QList<TReplayEntry> &replays, const QString &folder, StoredListBounds &bounds)
{
    replays.clear();
    store.OpenKey(QStringLiteral("Replays"));
    const int total = bounds.count(store.GetValue(QStringLiteral("Total"), 0), store.ElementCount(QString()));
    for (int n = 1; n <= total; ++n) {
        store.OpenKey(QStringLiteral("Replay%1").arg(n));
        const QString stored = store.GetValue(QStringLiteral("File"), QString());
        // An entry without a file is dropped, so later replays move up: if Replay2 has none,
        // Replay3 lands at index 1.
        if (!stored.isEmpty()) {
            TReplayEntry replay;
            replay.file = expandedScriptPath(stored, folder);
            replay.enabled = store.GetValue(QStringLiteral("Enabled"), true);
            bool number = false;
            const double speed = store.GetValue(QStringLiteral("Speed"), QStringLiteral("1")).toDouble(&number);
            // Text that is no number, such as "fast", gives speed 1.0, as does a missing value. A
            // parsed number still passes through the bounds.
            replay.speed = number ? boundedReplaySpeed(speed) : 1.0;
            replay.loop = store.GetValue(QStringLiteral("Loop"), false);
            // A missing type means pass; any stored number other than ftPass becomes ftStop, so no
            // other value reaches the entry.
            replay.filterType = store.GetValue(QStringLiteral("FilterType"), int(ftPass)) == ftPass ? ftPass : ftStop;
            // A word that is no identifier is dropped; the others stay.
            parseReplayIds(store.GetValue(QStringLiteral("Ids"), QString()), replay.ids);
            replay.frames = replayFramesFromText(store.GetValue(QStringLiteral("Frames"), QString()));
            replays.append(replay);
        }
        store.CloseKey();
    }
    store.CloseKey();
}

} // namespace

bool scriptFileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A folder of that name does not count as a script file.
    return info.exists() && !info.isDir();
}

int ExplorerSettings::RemoveMissingScripts()
{
    // The predicate also records each script it drops, so MissingScripts grows in list order and
    // keeps what it already held. The result is the number removed by this call.
    return int(Scripts.removeIf([this](const QString &script) {
        if (scriptFileExists(script))
            return false;
        MissingScripts.append(script);
        return true;
    }));
}

// With the folder /home/u/cfg, /home/u/cfg/Scripts/a.pas becomes Scripts/a.pas and
// /home/u/lib/b.pas becomes ../lib/b.pas. A relative script is first resolved against the current
// directory, not against configFolder.
QString storedScriptPath(const QString &script, const QString &configFolder)
{
    return QDir(configFolder).relativeFilePath(QFileInfo(script).absoluteFilePath());
}

// The inverse of storedScriptPath: ../lib/b.pas in /home/u/cfg gives /home/u/lib/b.pas. An
// absolute stored path ignores the folder. The result need not exist; callers that care check it.
QString expandedScriptPath(const QString &stored, const QString &configFolder)
{
    const QString path = QDir::cleanPath(QDir(configFolder).absoluteFilePath(stored));
    // A file written on Windows separates folders by '\' ("Scripts\a.pas"); a
    // name that really holds one is taken as it stands.
    if (QDir::separator() == QLatin1Char('\\') || !stored.contains(QLatin1Char('\\')) || scriptFileExists(path))
        return path;
    return QDir::cleanPath(QDir(configFolder).absoluteFilePath(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

void saveConfigExplorerSection(ConfigStore &store, const ExplorerSettings &explorer,
                               const TMessageFilterManager &filters)
{
    const QString folder = storeFolder(store);
    store.OpenKey(QStringLiteral("ConfigExplorer"));
    saveCanKeys(store, explorer);
    // Total counts every script; only those whose file exists are written,
    // numbered without gaps, so a reader finds fewer files than Total.
    store.SetValue(QStringLiteral("Scripts/Total"), int(explorer.Scripts.size()));
    // With scripts a, b and c where b is gone, Total is 3, File1 is a and File2 is c.
    int n = 0;
    for (const QString &script : explorer.Scripts) {
        if (scriptFileExists(script))
            store.SetValue(QStringLiteral("Scripts/File%1").arg(++n), storedScriptPath(script, folder));
    }
    saveFilters(store, filters);
    // Empty database and replay lists write no keys, which loads as a count of 0. Unlike scripts,
    // databases are written whether or not their file exists.
    if (!explorer.Databases.isEmpty()) {
        store.SetValue(QStringLiteral("Databases/Total"), int(explorer.Databases.size()));
        for (int n = 1; n <= explorer.Databases.size(); ++n)
            store.SetValue(QStringLiteral("Databases/File%1").arg(n), storedScriptPath(explorer.Databases.at(n - 1), folder));
    }
    if (!explorer.Replays.isEmpty())
        saveReplays(store, explorer.Replays, folder);
    store.CloseKey();
}

void loadConfigExplorerSection(ConfigStore &store, ExplorerSettings &explorer,
                               TMessageFilterManager &filters, StoredListBounds &bounds)
{
    const QString folder = storeFolder(store);
    store.OpenKey(QStringLiteral("ConfigExplorer"));
    // Assigns only the CanSettings base part; the lists of the explorer are replaced one by one
    // below.
    static_cast<CanSettings &>(explorer) = loadCanKeys(store);
    // Script entries are values directly under Scripts rather than nested keys, hence
    // AttributeCount here and ElementCount for filters and replays.
    const int total = bounds.count(store.GetValue(QStringLiteral("Scripts/Total"), 0),
                                   store.AttributeCount(QStringLiteral("Scripts")));
    explorer.Scripts.clear();
    explorer.MissingScripts.clear();
    for (int n = 1; n <= total; ++n) {
        const QString stored = store.GetValue(QStringLiteral("Scripts/File%1").arg(n), QString());
        // Total may exceed the files written, so an absent number is passed over without ending
        // the loop.
        if (stored.isEmpty())
            continue;
        const QString path = expandedScriptPath(stored, folder);
        // A missing script is remembered by its stored text, not by the expanded path.
        if (scriptFileExists(path))
            explorer.Scripts.append(path);
        else
            explorer.MissingScripts.append(stored);
    }
    loadFilters(store, filters, bounds);
    explorer.Databases.clear();
    const int databases = bounds.count(store.GetValue(QStringLiteral("Databases/Total"), 0),
                                       store.AttributeCount(QStringLiteral("Databases")));
    for (int n = 1; n <= databases; ++n) {
        const QString stored = store.GetValue(QStringLiteral("Databases/File%1").arg(n), QString());
        if (stored.isEmpty())
            continue;
        const QString path = expandedScriptPath(stored, folder);
        // Duplicates are compared after expansion, so a.dbc and ./a.dbc count as one database and
        // the first keeps its place.
        if (!explorer.Databases.contains(path))
            explorer.Databases.append(path);
    }
    loadReplays(store, explorer.Replays, folder, bounds);
    store.CloseKey();
}
