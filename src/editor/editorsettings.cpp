// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editorsettings.h"

#include "config/configstore.h"
#include "config/usersettings.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Loads and saves the editor's page settings and its recent script list through ConfigStore.
// Loading starts from default values and keeps them where the file is missing, a number is out of
// range or a ConfigError is thrown. Saving opens the file through one shared helper, writes the
// keys and then flushes. An empty path switches both directions off, so each load and save tests
// it first. Loads and saves have to agree on the key names and on the RecentFiles subkey.
const QString Section = QStringLiteral("Quillotra");

// The other sections stay; the folder may not exist yet.
std::unique_ptr<ConfigStore> openForWriting(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return OpenSettingsForUpdate(path);
}

int bounded(int value, int low, int high, int fallback)
{
    return value < low || value > high ? fallback : value;
}

} // namespace

TEditorSettingsStore::TEditorSettingsStore(const QString &folder)
    : m_path(UserSettingsFile(folder).filePath())
{
}

TEditorSettingsStore TEditorSettingsStore::disabled()
{
    // The default constructor fills in the real path; clearing it afterwards is what makes load
    // and save return at once.
    TEditorSettingsStore store;
    store.m_path.clear();
    return store;
}

TEditorSettings TEditorSettingsStore::load() const
{
    TEditorSettings settings;
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return settings;
    try {
        ConfigStore store(m_path, ConfigStore::Mode::Existing);
        store.OpenKey(Section);
        // A value out of range is replaced, not clamped: a stored 40 lies above MaxWidth 16 and
        // yields the default 8.
        settings.tabWidth = bounded(store.GetValue(QStringLiteral("TabWidth"), settings.tabWidth),
                                    TEditorSettings::MinWidth, TEditorSettings::MaxWidth, settings.tabWidth);
        settings.indentWidth = bounded(store.GetValue(QStringLiteral("IndentWidth"), settings.indentWidth),
                                       TEditorSettings::MinWidth, TEditorSettings::MaxWidth, settings.indentWidth);
        // 0 is below MinFontSize but legal, so it skips the range test; a stored 5 or 60 ends as 0
        // too.
        const int fontSize = store.GetValue(QStringLiteral("FontSize"), 0);
        settings.fontSize = fontSize == 0 ? 0
                                          : bounded(fontSize, TEditorSettings::MinFontSize,
                                                    TEditorSettings::MaxFontSize, 0);
    } catch (const ConfigError &) {
    }
    // After a ConfigError the values read before it stay and the rest keep their defaults.
    return settings;
}

void TEditorSettingsStore::save(const TEditorSettings &settings) const
{
    if (m_path.isEmpty())
        return;
    auto store = openForWriting(m_path);
    store->OpenKey(Section);
    store->SetValue(QStringLiteral("TabWidth"), settings.tabWidth);
    store->SetValue(QStringLiteral("IndentWidth"), settings.indentWidth);
    store->SetValue(QStringLiteral("FontSize"), settings.fontSize);
    store->CloseKey();
    FlushSettingsSilently(*store);
}

QStringList TEditorSettingsStore::loadRecentFiles() const
{
    QStringList files;
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return files;
    try {
        ConfigStore store(m_path, ConfigStore::Mode::Existing);
        store.OpenKey(Section + QStringLiteral("/RecentFiles"));
        // A damaged count cannot stretch the loop: 500 becomes 10, -3 becomes 0.
        const int count = qBound(0, store.GetValue(QStringLiteral("Count"), 0), MaxRecentFiles);
        for (int i = 0; i < count; ++i) {
            const QString file = store.GetValue(QStringLiteral("File%1").arg(i), QString());
            if (!file.isEmpty() && !files.contains(file))
                files.append(file);
        }
    } catch (const ConfigError &) {
    }
    return files;
}

void TEditorSettingsStore::saveRecentFiles(const QStringList &files) const
{
    if (m_path.isEmpty())
        return;
    auto store = openForWriting(m_path);
    store->OpenKey(Section + QStringLiteral("/RecentFiles"));
    const int count = int(qMin<qsizetype>(files.size(), MaxRecentFiles));
    store->SetValue(QStringLiteral("Count"), count);
    // Every slot is written: with 3 files, File3 to File9 become empty, so no path of a longer
    // earlier list lingers.
    for (int i = 0; i < MaxRecentFiles; ++i)
        store->SetValue(QStringLiteral("File%1").arg(i), i < count ? files.at(i) : QString());
    store->CloseKey();
    FlushSettingsSilently(*store);
}

QStringList withRecentFile(QStringList files, const QString &path)
{
    // Removing before prepending keeps the path unique: A, B, C with C opened gives C, A, B.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > TEditorSettingsStore::MaxRecentFiles)
        files.removeLast();
    return files;
}
