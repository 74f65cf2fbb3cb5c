// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configfile.h"

#include "config/configlimits.h"
#include "config/configstore.h"
#include "config/generatorsection.h"
#include "filters/messagefilter.h"
#include "generator/generatorlist.h"

#include <QDir>
#include <QFileInfo>

ConfigFile::ConfigFile(TGeneratorList &generatorList, TMessageFilterManager &filters,
                       UserSettingsFile userSettings)
    : m_generatorList(generatorList), m_filters(filters), m_userSettings(std::move(userSettings))
{
    ConfigExplorer.ResetSettings(m_userSettings.LoadMostRecentCan());
}

void ConfigFile::SaveConfiguration(const QString &fileName)
{
    // Fresh: nothing of an older file of that name survives.
    ConfigStore store(fileName, ConfigStore::Mode::Fresh);
    saveMainWindowSection(store, MainWindow);
    saveTraceWindowSection(store, TraceWindow);
    saveGeneratorSection(store, m_generatorList);
    saveConfigExplorerSection(store, ConfigExplorer, m_filters);
    savePlotWindowsSection(store, PlotWindows);
    store.Flush();
    ConfigModified = false;
}

bool ConfigFile::LoadConfiguration(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return false;
    // Relative script paths resolve against the configuration's folder, which
    // stays the current directory afterwards.
    QDir::setCurrent(info.absolutePath());

    // Parsing happens here; a damaged file throws before anything is applied.
    ConfigStore store(info.absoluteFilePath(), ConfigStore::Mode::Existing);
    MainWindow = loadMainWindowSection(store);
    TraceWindow = loadTraceWindowSection(store);
    StoredListBounds bounds;
    loadGeneratorSection(store, m_generatorList, bounds);
    loadConfigExplorerSection(store, ConfigExplorer, m_filters, bounds);
    PlotWindows = loadPlotWindowsSection(store);
    // Opening a configuration makes its CAN interface the remembered one.
    m_userSettings.SaveMostRecentCan(ConfigExplorer);
    ConfigModified = false;
    return true;
}

void ConfigFile::NewConfiguration()
{
    MainWindow = MainWindowLayout();
    TraceWindow = TraceWindowSettings();
    PlotWindows.clear();
    m_generatorList.ResetSettings();
    ConfigExplorer.ResetSettings(m_userSettings.LoadMostRecentCan());
    m_filters.Clear();
    ConfigModified = false;
    ConfigFileName = Untitled;
}

void ConfigFile::SaveMostRecentConfiguration()
{
    m_userSettings.SaveMostRecentConfiguration(ConfigFileName);
}

void ConfigFile::LoadMostRecentConfiguration()
{
    ConfigModified = false;
    if (!m_userSettings.exists())
        return;
    const QString name = m_userSettings.LoadMostRecentConfigurationName();
    if (name.isNull())
        return; // a settings file that cannot be read counts as none
    // "Untitled" names no file, even if the current folder holds one of that name.
    if (name != Untitled && LoadConfiguration(name))
        ConfigFileName = name;
    else
        NewConfiguration();
}
