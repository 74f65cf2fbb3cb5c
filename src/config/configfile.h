// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration file (.trx) without windows: the state of every section,
// and save, load and new as the main window runs them. The windows take their
// state from here (or call the section functions with their own state, which
// writes the same document), so a file saved without windows loads into them
// unchanged and saves back the same.
//
// Sections, written and read in this order: MainWindow, TraceWindow,
// GeneratorWindow, ConfigExplorer.

#include "config/explorersettings.h"
#include "config/mainwindowlayout.h"
#include "config/plotwindowssection.h"
#include "config/tracesettings.h"
#include "config/usersettings.h"

#include <QString>

class TGeneratorList;
class TMessageFilterManager;

class ConfigFile {
public:
    static inline const QString Untitled = QStringLiteral("Untitled");

    // The generator list and the filter manager belong to their owners (the
    // generator and the main window); this object only reads and replaces
    // their contents. Starts untitled with the remembered CAN interface.
    ConfigFile(TGeneratorList &generatorList, TMessageFilterManager &filters,
               UserSettingsFile userSettings = UserSettingsFile());

    MainWindowLayout MainWindow;
    TraceWindowSettings TraceWindow;
    std::vector<PlotWindowSettings> PlotWindows;   // the open plot windows
    ExplorerSettings ConfigExplorer;
    TGeneratorList &GeneratorList() { return m_generatorList; }
    TMessageFilterManager &FilterManager() { return m_filters; }
    const UserSettingsFile &UserSettings() const { return m_userSettings; }

    QString ConfigFileName = Untitled; // path of the current file, "Untitled" without one
    bool ConfigModified = false;

    // Writes every section to fileName (the file is replaced as a whole, never
    // merged) and clears ConfigModified. Throws ConfigError when the file
    // cannot be written; the previous file then stays intact and ConfigModified
    // stays set. Does not change ConfigFileName (the caller does after success).
    void SaveConfiguration(const QString &fileName);

    // False when no such file exists (nothing changes). Otherwise the file's
    // folder becomes the current directory, the file is parsed and every
    // section read; ConfigModified is cleared and the file's CAN interface
    // becomes the remembered one. Throws ConfigError for a file that is not
    // well-formed or has another root element: nothing has been applied then
    // (only the current directory has moved). Give an absolute path: the
    // caller keeps it as ConfigFileName, which this does not change.
    bool LoadConfiguration(const QString &fileName);

    // The state of an untitled configuration: default layout and columns, an
    // empty generator list, the remembered CAN interface, no scripts, no
    // filters; ConfigFileName "Untitled", ConfigModified false.
    void NewConfiguration();

    // Remembers ConfigFileName in the user settings file ("Untitled" when no
    // such file exists). Silent when the settings cannot be written.
    void SaveMostRecentConfiguration();
    // Reopens the remembered configuration: when the settings file exists and
    // names a loadable file, that file is loaded and becomes ConfigFileName;
    // otherwise a new configuration is set up. Without a settings file nothing
    // changes. Clears ConfigModified. A remembered file that cannot be parsed
    // throws ConfigError; the state stays as it was.
    void LoadMostRecentConfiguration();

private:
    TGeneratorList &m_generatorList;
    TMessageFilterManager &m_filters;
    UserSettingsFile m_userSettings;
};
