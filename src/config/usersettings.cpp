// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/usersettings.h"

#include "config/configstore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

// Names both the folder and the file in it, so the path ends in Trelvano/Trelvano.cfg.
const QString ProgramName = QStringLiteral("Trelvano");
const QString UntitledName = QStringLiteral("Untitled");

} // namespace

std::unique_ptr<ConfigStore> OpenSettingsForUpdate(const QString &path)
{
    // Opening the existing content first is what preserves the sections the caller does not touch.
    // Only when that fails with a ConfigError does the update start from an empty store.
    try {
        return std::make_unique<ConfigStore>(path, ConfigStore::Mode::Existing);
    } catch (const ConfigError &) {
        return std::make_unique<ConfigStore>(path, ConfigStore::Mode::Fresh);
    }
}

void FlushSettingsSilently(ConfigStore &store)
{
    try {
        store.Flush();
    } catch (const ConfigError &) {
        // The settings are simply not kept.
    }
}

// The folder can still be empty afterwards, when the platform reports no configuration folder.
// Then filePath() is empty, exists() is false and prepareFolder() refuses, so nothing is read or
// written.
UserSettingsFile::UserSettingsFile(const QString &folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

UserSettingsFile UserSettingsFile::disabled()
{
    UserSettingsFile settings;
    // The flag works through exists() and prepareFolder(): loads begin with the first and saves
    // with the second. folder() and filePath() still give the usual paths.
    settings.m_enabled = false;
    return settings;
}

QString UserSettingsFile::defaultFolder()
{
    // The generic location does not contain the application's name, so the program's folder is
    // added by hand.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + ProgramName;
}

QString UserSettingsFile::filePath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + ProgramName + QStringLiteral(".cfg");
}

bool UserSettingsFile::exists() const
{
    return m_enabled && !m_folder.isEmpty() && QFileInfo(filePath()).isFile();
}

bool UserSettingsFile::prepareFolder() const
{
    if (!m_enabled || m_folder.isEmpty())
        return false;
    // The result of mkpath is not used; the check below decides, and it also covers a folder that
    // was there before but cannot be written.
    QDir().mkpath(m_folder);
    const QFileInfo info(m_folder);
    return info.isDir() && info.isWritable();
}

void UserSettingsFile::SaveMostRecentConfiguration(const QString &configFileName) const
{
    if (!prepareFolder())
        return;
    auto store = OpenSettingsForUpdate(filePath());
    store->OpenKey(QStringLiteral("MostRecentConfig"));
    const QFileInfo file(configFileName);
    // An empty name, a vanished file or a folder is stored as "Untitled", so the next start is not
    // pointed at something it cannot open.
    const bool exists = !configFileName.isEmpty() && file.exists() && !file.isDir();
    store->SetValue(QStringLiteral("Filename"), exists ? configFileName : UntitledName);
    store->CloseKey();
    FlushSettingsSilently(*store);
}

QString UserSettingsFile::LoadMostRecentConfigurationName() const
{
    if (!exists())
        return QString();
    // The file may exist and still be unreadable or damaged; the exception then becomes an empty
    // name, which callers can tell from "Untitled".
    try {
        ConfigStore store(filePath(), ConfigStore::Mode::Existing);
        store.OpenKey(QStringLiteral("MostRecentConfig"));
        return store.GetValue(QStringLiteral("Filename"), UntitledName);
    } catch (const ConfigError &) {
        return QString();
    }
}

void UserSettingsFile::SaveMostRecentCan(const CanSettings &can) const
{
    if (!prepareFolder())
        return;
    auto store = OpenSettingsForUpdate(filePath());
    store->OpenKey(QStringLiteral("MostRecentCan"));
    // The CAN keys are written into whichever section is open, so MostRecentCan must be opened
    // first.
    saveCanKeys(*store, can);
    store->CloseKey();
    FlushSettingsSilently(*store);
}

CanSettings UserSettingsFile::LoadMostRecentCan() const
{
    if (!exists())
        return CanSettings();
    // A file that cannot be read gives the same defaults as a missing one, so the caller gets
    // usable settings either way.
    try {
        ConfigStore store(filePath(), ConfigStore::Mode::Existing);
        store.OpenKey(QStringLiteral("MostRecentCan"));
        return loadCanKeys(store);
    } catch (const ConfigError &) {
        return CanSettings();
    }
}
