// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user settings file: Trelvano.cfg in the folder Trelvano of the user's
// configuration folder. It remembers the configuration open when the program
// last closed and the CAN interface last used. Nothing here reports an error:
// a folder that cannot be created or written means the settings are not kept.

#include "config/cansettings.h"

#include <QString>

#include <memory>

class ConfigStore;

// The user settings file for an update that keeps its other sections. A
// damaged file would refuse every later write, so it is replaced by a fresh
// one. Trelvano's sections and Quillotra's share the file.
std::unique_ptr<ConfigStore> OpenSettingsForUpdate(const QString &path);
// Writes it; a failure only means the settings are not kept.
void FlushSettingsSilently(ConfigStore &store);

class UserSettingsFile {
public:
    // The file in folder; an empty folder means the per-user default.
    explicit UserSettingsFile(const QString &folder = QString());
    // A settings file that is never read or written (tools that must leave the
    // user's settings alone).
    static UserSettingsFile disabled();

    static QString defaultFolder();
    bool enabled() const { return m_enabled; }
    QString folder() const { return m_folder; }
    QString filePath() const;
    bool exists() const;

    // Section MostRecentConfig: the configuration file name, "Untitled" when
    // it names no existing file.
    void SaveMostRecentConfiguration(const QString &configFileName) const;
    // The stored name ("Untitled" when the key is missing); an empty result
    // when the settings file does not exist or cannot be read.
    QString LoadMostRecentConfigurationName() const;

    // Section MostRecentCan. Unchanged values leave the file untouched.
    void SaveMostRecentCan(const CanSettings &can) const;
    // The loopback defaults, overridden by what the file holds.
    CanSettings LoadMostRecentCan() const;

private:
    bool prepareFolder() const;

    QString m_folder;
    bool m_enabled = true;
};
