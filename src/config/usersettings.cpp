// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/usersettings.h"

#include "config/configstore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

const QString ProgramName = QStringLiteral("Trelvano");
const QString UntitledName = QStringLiteral("Untitled");

// The settings file for an update that keeps its other section. A damaged
// file would refuse every later write, so it is replaced by a fresh one.
std::unique_ptr<ConfigStore> openForWriting(const QString &path)
{
    try {
        return std::make_unique<ConfigStore>(path, ConfigStore::Mode::Existing);
    } catch (const ConfigError &) {
        return std::make_unique<ConfigStore>(path, ConfigStore::Mode::Fresh);
    }
}

void flushSilently(ConfigStore &store)
{
    try {
        store.Flush();
    } catch (const ConfigError &) {
        // The user settings are simply not kept.
    }
}

} // namespace

UserSettingsFile::UserSettingsFile(const QString &folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

UserSettingsFile UserSettingsFile::disabled()
{
    UserSettingsFile settings;
    settings.m_enabled = false;
    return settings;
}

QString UserSettingsFile::defaultFolder()
{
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
    QDir().mkpath(m_folder);
    const QFileInfo info(m_folder);
    return info.isDir() && info.isWritable();
}

void UserSettingsFile::SaveMostRecentConfiguration(const QString &configFileName) const
{
    if (!prepareFolder())
        return;
    auto store = openForWriting(filePath());
    store->OpenKey(QStringLiteral("MostRecentConfig"));
    const QFileInfo file(configFileName);
    const bool exists = !configFileName.isEmpty() && file.exists() && !file.isDir();
    store->SetValue(QStringLiteral("Filename"), exists ? configFileName : UntitledName);
    store->CloseKey();
    flushSilently(*store);
}

QString UserSettingsFile::LoadMostRecentConfigurationName() const
{
    if (!exists())
        return QString();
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
    auto store = openForWriting(filePath());
    store->OpenKey(QStringLiteral("MostRecentCan"));
    saveCanKeys(*store, can);
    store->CloseKey();
    flushSilently(*store);
}

CanSettings UserSettingsFile::LoadMostRecentCan() const
{
    if (!exists())
        return CanSettings();
    try {
        ConfigStore store(filePath(), ConfigStore::Mode::Existing);
        store.OpenKey(QStringLiteral("MostRecentCan"));
        return loadCanKeys(store);
    } catch (const ConfigError &) {
        return CanSettings();
    }
}
