// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configexplorer.h"

#include "config/explorersettings.h"
#include "main/imageindex.h"
#include "main/outputlines.h"
#include "scripting/scriptengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <exception>

namespace {

using Folder = ConfigTreeModel::Folder;

// Creates a new script file holding the script template, encoded as UTF-8. Any failing step, be it
// opening, writing or committing, ends in a ScriptFileError that carries the path and the system's
// reason, so a normal return means the file is in place.
void writeScriptTemplate(const QString &path)
{
    // Written as a whole or not at all: a failed write leaves no half file behind.
    QSaveFile file(path);
    // Converted before writing so that the size compared below is in bytes: a character beyond
    // ASCII takes more than one, and a count of characters would not match what write() returns.
    const QByteArray text = (GetScriptTemplate() + QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw ScriptFileError(QStringLiteral("Cannot create file \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString())
                                  .toStdString());
}

} // namespace

// Both settings and filters are kept as references and edited in place, so they must outlive this
// object. Code that changes them elsewhere has to call RebuildTree afterwards, as nothing here
// watches them.
TConfigExplorer::TConfigExplorer(ExplorerSettings &settings, TMessageFilterManager &filters, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_filters(filters)
{
    // No status source can be set at this point, so database nodes start with bare file names
    // until UpdateDatabaseNodes or another RebuildTree runs after SetDatabaseStatusSource.
    RebuildTree();
}

ConfigTreeModel::Node TConfigExplorer::scriptNode(const QString &path) const
{
    return {QFileInfo(path).fileName(), ImageIndex::Script, QDir::toNativeSeparators(path)};
}

// Any type other than ftPass gets the stop image. Filters have no file, hence the empty tooltip.
ConfigTreeModel::Node TConfigExplorer::filterNode(const TMessageFilter &filter) const
{
    return {filter.Name(), filter.FilterType() == ftPass ? ImageIndex::PassFilter : ImageIndex::StopFilter, {}};
}

ConfigTreeModel::Node TConfigExplorer::databaseNode(const QString &path) const
{
    ConfigTreeModel::Node node{QFileInfo(path).fileName(), ImageIndex::Database, QDir::toNativeSeparators(path)};
    if (!m_databaseStatus)
        return node;
    const DatabaseStatus status = m_databaseStatus(path);
    // The failed load is tested first, so its mark wins over a problem count. A loaded file with 3
    // problems reads "x.dbc (3 problems)", one with none keeps the bare name. So does a status
    // left at its defaults, since it gives no reason for not being loaded.
    if (!status.loaded && !status.firstProblem.isEmpty())
        node.text += QStringLiteral(" (not loaded)");
    else if (status.problems == 1)
        node.text += QStringLiteral(" (1 problem)");
    else if (status.problems > 1)
        node.text += QStringLiteral(" (%1 problems)").arg(status.problems);
    if (!status.firstProblem.isEmpty())
        node.toolTip += QLatin1Char('\n') + status.firstProblem;
    return node;
}

// Collects a mark for each setting that differs from plain playback, in a fixed order: off, speed,
// loop, identifiers, frames. A disabled, looping replay at speed 1.0 without identifiers or a
// frame choice gives "drive.asc (off, loop)"; with no marks the brackets are dropped too.
QString TConfigExplorer::ReplayText(const TReplayEntry &replay)
{
    QStringList marks;
    if (!replay.enabled)
        marks << QStringLiteral("off");
    if (replay.speed != 1.0)
        marks << QStringLiteral("x") + replaySpeedText(replay.speed);
    if (replay.loop)
        marks << QStringLiteral("loop");
    // Without identifiers the filter type is not shown, whichever it is.
    if (!replay.ids.empty())
        marks << (replay.filterType == ftPass ? QStringLiteral("pass ") : QStringLiteral("stop ")) +
                     replayIdsText(replay.ids);
    if (replay.frames != TReplayFrames::All)
        marks << replayFramesText(replay.frames).toLower();
    const QString name = QFileInfo(replay.file).fileName();
    return marks.isEmpty() ? name : name + QStringLiteral(" (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

ConfigTreeModel::Node TConfigExplorer::replayNode(const TReplayEntry &replay) const
{
    return {ReplayText(replay), ImageIndex::TraceMessage, QDir::toNativeSeparators(replay.file)};
}

// The list and the folder grow together at the end, which keeps a replay's row equal to its list
// index. ReplayIndexOfNode depends on that. The signal comes last, so a directly connected slot
// sees both already changed.
int TConfigExplorer::AddReplay(const TReplayEntry &replay)
{
    m_settings.Replays.append(replay);
    m_model.appendChild(Folder::ReplaysFolder, replayNode(replay));
    Q_EMIT configModified();
    return int(m_settings.Replays.size()) - 1;
}

int TConfigExplorer::ReplayIndexOfNode(const QModelIndex &node) const
{
    // The row is checked against the list as well, because the list can be changed through
    // settings() while the tree still shows the former entries.
    if (m_model.parentFolder(node) != Folder::ReplaysFolder || node.row() >= m_settings.Replays.size())
        return -1;
    return node.row();
}

bool TConfigExplorer::ChangeReplay(int index, const TReplayEntry &replay)
{
    if (index < 0 || index >= m_settings.Replays.size())
        return false;
    // Unchanged settings count as success but do not mark the configuration as modified.
    if (m_settings.Replays.at(index) == replay)
        return true;
    m_settings.Replays[index] = replay;
    m_model.setChild(Folder::ReplaysFolder, index, replayNode(replay));
    Q_EMIT configModified();
    return true;
}

QString TConfigExplorer::RemoveReplayQuestion(const QModelIndex &node) const
{
    const int index = ReplayIndexOfNode(node);
    if (index < 0)
        return {};
    return QStringLiteral("Are you sure you want to remove the replay of ") +
           QFileInfo(m_settings.Replays.at(index).file).fileName() + QStringLiteral("?");
}

bool TConfigExplorer::RemoveReplay(const QModelIndex &node)
{
    const int index = ReplayIndexOfNode(node);
    if (index < 0)
        return false;
    m_settings.Replays.removeAt(index);
    m_model.removeChild(Folder::ReplaysFolder, node.row());
    Q_EMIT configModified();
    return true;
}

// Changes the node only: the settings stay as they are and configModified is not emitted, so
// progress during a measurement never makes the configuration look edited.
void TConfigExplorer::SetReplayPosition(int index, const QString &position)
{
    if (index < 0 || index >= m_settings.Replays.size() || index >= m_model.childCount(Folder::ReplaysFolder))
        return;
    // Starts from the regular node, so image and tooltip survive and an empty position brings the
    // settings text back.
    ConfigTreeModel::Node node = replayNode(m_settings.Replays.at(index));
    if (!position.isEmpty())
        node.text = position;
    m_model.setChild(Folder::ReplaysFolder, index, node);
}

// Collects the nodes of each folder in list order and hands them to the model in one call. Row n
// of the database and replay folders must stand for entry n, as their index lookups return the row
// itself.
void TConfigExplorer::RebuildTree()
{
    std::vector<ConfigTreeModel::Node> filters;
    filters.reserve(size_t(m_filters.Count()));
    for (int index = 0; index < m_filters.Count(); ++index)
        filters.push_back(filterNode(*m_filters.Get(index)));
    std::vector<ConfigTreeModel::Node> scripts;
    scripts.reserve(size_t(m_settings.Scripts.size()));
    // as_const keeps the loop from detaching, and so copying, a list that shares its data.
    for (const QString &script : std::as_const(m_settings.Scripts))
        scripts.push_back(scriptNode(script));
    std::vector<ConfigTreeModel::Node> databases;
    databases.reserve(size_t(m_settings.Databases.size()));
    for (const QString &database : std::as_const(m_settings.Databases))
        databases.push_back(databaseNode(database));
    std::vector<ConfigTreeModel::Node> replays;
    replays.reserve(size_t(m_settings.Replays.size()));
    for (const TReplayEntry &replay : std::as_const(m_settings.Replays))
        replays.push_back(replayNode(replay));
    m_model.rebuild({m_settings.CanName, ImageIndex::CanInterface, {}}, std::move(filters), std::move(scripts),
                    std::move(databases), std::move(replays));
}

void TConfigExplorer::UpdateDatabaseNodes()
{
    // Bounded by both list and folder, since the two may differ until the next RebuildTree. Each
    // node is built afresh, which asks the status source again.
    for (int row = 0; row < m_settings.Databases.size() && row < m_model.childCount(Folder::DatabasesFolder); ++row)
        m_model.setChild(Folder::DatabasesFolder, row, databaseNode(m_settings.Databases.at(row)));
}

bool TConfigExplorer::IsDatabaseFile(const QString &path)
{
    // Only the ending counts, in any case: "drive.DBC" passes. The file is not opened.
    return path.endsWith(QStringLiteral(".dbc"), Qt::CaseInsensitive);
}

bool TConfigExplorer::AddDatabase(const QString &path)
{
    // Compared case-sensitively, so "A.dbc" and "a.dbc" are two entries.
    if (path.isEmpty() || m_settings.Databases.contains(path, Qt::CaseSensitive))
        return false;
    m_settings.Databases.append(path);
    m_model.appendChild(Folder::DatabasesFolder, databaseNode(path));
    Q_EMIT configModified();
    return true;
}

// Goes by row and not by text, because the text changes with the problem count and two folders may
// hold files of the same name.
int TConfigExplorer::DatabaseIndexOfNode(const QModelIndex &node) const
{
    if (m_model.parentFolder(node) != Folder::DatabasesFolder || node.row() >= m_settings.Databases.size())
        return -1;
    return node.row();
}

QString TConfigExplorer::RemoveDatabaseQuestion(const QModelIndex &node) const
{
    const int index = DatabaseIndexOfNode(node);
    if (index < 0)
        return {};
    return QStringLiteral("Are you sure you want to remove ") + QFileInfo(m_settings.Databases.at(index)).fileName() +
           QStringLiteral("?");
}

bool TConfigExplorer::RemoveDatabase(const QModelIndex &node)
{
    const int index = DatabaseIndexOfNode(node);
    if (index < 0)
        return false;
    m_settings.Databases.removeAt(index);
    m_model.removeChild(Folder::DatabasesFolder, node.row());
    Q_EMIT configModified();
    return true;
}

// Looks the node up by its displayed text among the children of folder; a node from elsewhere
// gives -1.
int TConfigExplorer::indexOfNode(const QModelIndex &node, Folder folder) const
{
    if (m_model.parentFolder(node) != folder)
        return -1;
    return m_model.firstChildWithText(folder, node.data().toString());
}

int TConfigExplorer::ScriptIndexOfNode(const QModelIndex &node) const
{
    const int index = indexOfNode(node, ConfigTreeModel::ScriptsFolder);
    // A -1 from the lookup passes this test unchanged.
    return index < m_settings.Scripts.size() ? index : -1;
}

int TConfigExplorer::FilterIndexOfNode(const QModelIndex &node) const
{
    return indexOfNode(node, ConfigTreeModel::FiltersFolder);
}

QModelIndex TConfigExplorer::CanInterfaceNode() const
{
    return m_model.childIndex(ConfigTreeModel::HardwareFolder, 0);
}

TConfigExplorer::Menu TConfigExplorer::ContextMenuFor(const QModelIndex &node, bool measurementRunning) const
{
    // Tested before the measurement state, so the interface's menu stays available while one runs.
    if (m_model.parentFolder(node) == ConfigTreeModel::HardwareFolder)
        return Menu::Hardware;
    return measurementRunning ? Menu::None : MenuForSelection(node);
}

// Asks first whether the node is itself a folder, then which folder it lies in. The hardware
// folder has no case in the first switch, so it goes on to the second like an item.
TConfigExplorer::Menu TConfigExplorer::MenuForSelection(const QModelIndex &node) const
{
    switch (m_model.folderOf(node)) {
    case ConfigTreeModel::FiltersFolder:
        return Menu::FilterFolder;
    case ConfigTreeModel::ScriptsFolder:
        return Menu::ScriptFolder;
    case ConfigTreeModel::DatabasesFolder:
        return Menu::DatabaseFolder;
    case ConfigTreeModel::ReplaysFolder:
        return Menu::ReplayFolder;
    default:
        break;
    }
    switch (m_model.parentFolder(node)) {
    case ConfigTreeModel::HardwareFolder:
        return Menu::Hardware;
    case ConfigTreeModel::FiltersFolder:
        return Menu::Filter;
    case ConfigTreeModel::ScriptsFolder:
        return Menu::Script;
    case ConfigTreeModel::DatabasesFolder:
        return Menu::Database;
    case ConfigTreeModel::ReplaysFolder:
        return Menu::Replay;
    default:
        return Menu::None;
    }
}

TConfigExplorer::AddScriptResult TConfigExplorer::AddScript(const QString &path)
{
    if (m_settings.Scripts.contains(path, Qt::CaseSensitive))
        return AddScriptResult::AlreadyListed;
    // An existing file is taken as it is; the template never overwrites it. This step can throw,
    // so it has to stay ahead of the changes to list and tree.
    if (!QFileInfo::exists(path))
        writeScriptTemplate(path);
    m_settings.Scripts.append(path);
    m_model.appendChild(ConfigTreeModel::ScriptsFolder, scriptNode(path));
    Q_EMIT configModified();
    return AddScriptResult::Added;
}

int TConfigExplorer::RemoveMissingScripts()
{
    const int removed = m_settings.RemoveMissingScripts();
    // Scripts may vanish from several places in the list, so the whole tree is rebuilt instead of
    // single nodes being removed.
    if (removed > 0) {
        Q_EMIT configModified();
        RebuildTree();
    }
    return removed;
}

QString TConfigExplorer::RemoveScriptQuestion(const QModelIndex &node) const
{
    if (ScriptIndexOfNode(node) < 0)
        return {};
    return QStringLiteral("Are you sure you want to remove ") + node.data().toString() + QStringLiteral("?");
}

bool TConfigExplorer::RemoveScript(const QModelIndex &node)
{
    const int index = ScriptIndexOfNode(node);
    if (index < 0)
        return false;
    m_settings.Scripts.removeAt(index);
    m_model.removeChild(ConfigTreeModel::ScriptsFolder, node.row());
    Q_EMIT configModified();
    return true;
}

QString TConfigExplorer::RemoveFilterQuestion(const QModelIndex &node) const
{
    // A node that stands for no filter passes -1 to Get, and the null check below turns that into
    // an empty question.
    const TMessageFilter *filter = m_filters.Get(FilterIndexOfNode(node));
    if (!filter)
        return {};
    return QStringLiteral("Are you sure you want to remove filter \"") + filter->Name() + QStringLiteral("\" ?");
}

bool TConfigExplorer::RemoveFilter(const QModelIndex &node)
{
    const int index = FilterIndexOfNode(node);
    if (!m_filters.Get(index))
        return false;
    m_filters.Delete(index);
    m_model.removeChild(ConfigTreeModel::FiltersFolder, node.row());
    Q_EMIT configModified();
    return true;
}

// Does not emit configModified: the filter is provisional until ApplyFilterEdit confirms it or
// DeleteFilter drops it.
int TConfigExplorer::AddNewFilter()
{
    const int index = m_filters.Add(NewFilterName, ftPass);
    RebuildTree();
    return index;
}

// Touches the manager alone. The node stays in the tree until RebuildTree runs.
void TConfigExplorer::DeleteFilter(int index)
{
    m_filters.Delete(index);
}

// An index without a filter gives the default state: empty name, pass type, no identifiers.
FilterEdit TConfigExplorer::FilterState(int index) const
{
    FilterEdit state;
    const TMessageFilter *filter = m_filters.Get(index);
    if (!filter)
        return state;
    state.name = filter->Name();
    state.filterType = filter->FilterType();
    state.ids.reserve(size_t(filter->IdCount()));
    for (int n = 0; n < filter->IdCount(); ++n) {
        TFilterId id;
        filter->GetId(n, id.id, id.ext);
        state.ids.push_back(id);
    }
    return state;
}

// The node keeps its former text and image until the caller runs RebuildTree.
bool TConfigExplorer::ApplyFilterEdit(int index, const FilterEdit &edit)
{
    TMessageFilter *filter = m_filters.Get(index);
    if (!filter)
        return false;
    filter->SetName(edit.name);
    filter->SetFilterType(edit.filterType);
    // Without this the new identifiers would be added to the old ones instead of replacing them.
    filter->ClearIds();
    for (const TFilterId &id : edit.ids)
        filter->AddId(id.id, id.ext);
    Q_EMIT configModified();
    return true;
}

QString TConfigExplorer::ScriptPathOfNode(const QModelIndex &node) const
{
    const int index = ScriptIndexOfNode(node);
    return index < 0 ? QString() : m_settings.Scripts.at(index);
}

// Appends to output without clearing it, so that CompileAll can gather the lines of several
// scripts. An index outside the list adds nothing.
void TConfigExplorer::CompileScript(int index, TOutputLines &output) const
{
    if (index < 0 || index >= m_settings.Scripts.size())
        return;
    try {
        // Without a database source the compiler receives a null set.
        CompileScriptFile(m_settings.Scripts.at(index), &output, m_databaseSet ? m_databaseSet() : nullptr);
    } catch (const std::exception &error) {
        // A deleted or unreadable file: say so and let the other scripts compile.
        output.Add(QStringLiteral("[ERROR] ") + QString::fromStdString(error.what()));
    }
}

void TConfigExplorer::CompileSelected(const QModelIndex &node, TOutputLines &output) const
{
    // Resolved before the clearing, so a node that is no script leaves the earlier output in
    // place.
    const int index = ScriptIndexOfNode(node);
    if (index < 0)
        return;
    output.Clear();
    CompileScript(index, output);
}

void TConfigExplorer::CompileAll(TOutputLines &output) const
{
    // Cleared once, ahead of the loop; with no scripts listed the output ends up empty.
    output.Clear();
    for (int index = 0; index < m_settings.Scripts.size(); ++index)
        CompileScript(index, output);
}

void TConfigExplorer::ApplyCanSettings(const CanSettings &can)
{
    // Assigns just the CanSettings base part of the settings; scripts, databases and replays are
    // left alone.
    static_cast<CanSettings &>(m_settings) = can;
    UpdateCanNodeText();
    Q_EMIT configModified();
}

// Sets the text of the node CanInterfaceNode returns, which RebuildTree has created from the same
// CanName.
void TConfigExplorer::UpdateCanNodeText()
{
    m_model.setChildText(ConfigTreeModel::HardwareFolder, 0, m_settings.CanName);
}
