// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration explorer without widgets: the tree of the configuration
// (a ConfigTreeModel) and every command on its nodes - which item a node
// stands for, which pop-up menu it gets, adding and removing scripts and
// filters, compiling scripts into the output window's lines and applying the
// CAN interface. The window (TConfigForm) asks the questions and runs the
// dialogs; everything it changes goes through here.

#include "config/configtreemodel.h"
#include "filters/messagefilter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

class TOutputLines;
struct CanSettings;
struct TReplayEntry;
struct ExplorerSettings;

// A new script file that cannot be created or written.
class ScriptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the loaded signal database of a path has to say, for its node.
struct DatabaseStatus {
    bool loaded = false;  // the file was read (with or without problems)
    int problems = 0;     // problems the reader found
    QString firstProblem; // the first of them, or why the file could not be read
};

// What the filter dialog hands back: the whole new state of one filter.
struct FilterEdit {
    QString name;
    int32_t filterType = ftPass;
    std::vector<TFilterId> ids; // the ticked identifiers
};

class TDatabaseSet;

class TConfigExplorer final : public QObject {
    Q_OBJECT
public:
    // The pop-up menus of the tree.
    enum class Menu { None, Hardware, FilterFolder, Filter, ScriptFolder, Script, DatabaseFolder, Database,
                      ReplayFolder, Replay };
    enum class AddScriptResult { AlreadyListed, Added };
    using DatabaseStatusSource = std::function<DatabaseStatus(const QString &path)>;
    // The loaded databases that compiling a script checks its signal names against.
    using DatabaseSetSource = std::function<const TDatabaseSet *()>;

    static inline const QString NewFilterName = QStringLiteral("New filter");

    TConfigExplorer(ExplorerSettings &settings, TMessageFilterManager &filters, QObject *parent = nullptr);

    ConfigTreeModel &model() { return m_model; }
    const ConfigTreeModel &model() const { return m_model; }
    ExplorerSettings &settings() { return m_settings; }
    TMessageFilterManager &filters() { return m_filters; }

    // Builds every node from the configuration.
    void RebuildTree();
    QModelIndex FindRootNode(const QString &text) const { return m_model.findRootNode(text); }
    // The item a child of "Scripts" or "Message filters" stands for: the
    // position of the first child with the same text; -1 for any other node.
    int ScriptIndexOfNode(const QModelIndex &node) const;
    int FilterIndexOfNode(const QModelIndex &node) const;
    // The CAN interface node (the first child of "CAN hardware").
    QModelIndex CanInterfaceNode() const;

    // The menu a right click on node opens (none while a measurement runs,
    // except the CAN interface's).
    Menu ContextMenuFor(const QModelIndex &node, bool measurementRunning) const;
    // The menu the context-menu key opens for the selected node; the menus
    // themselves refuse to open while a measurement runs.
    Menu MenuForSelection(const QModelIndex &node) const;
    // "Compile All" is offered only when there is something to compile.
    bool CanCompileAll() const { return m_model.childCount(ConfigTreeModel::ScriptsFolder) > 0; }

    // Adds a chosen script file: a path already listed (exact text) adds
    // nothing; a file that does not exist yet is created with the template.
    // Throws ScriptFileError when it cannot be created or written; the list is
    // unchanged then.
    AddScriptResult AddScript(const QString &path);
    // Drops scripts whose file is gone; returns how many.
    int RemoveMissingScripts();
    // The question asked before removing; empty when node stands for no script.
    QString RemoveScriptQuestion(const QModelIndex &node) const;
    // Removes the script from the list (the file stays) and its node.
    bool RemoveScript(const QModelIndex &node);
    QString RemoveFilterQuestion(const QModelIndex &node) const;
    bool RemoveFilter(const QModelIndex &node);

    // A new pass filter "New filter", shown in the tree; returns its index.
    int AddNewFilter();
    // Drops a filter again (a new filter whose dialog was cancelled).
    void DeleteFilter(int index);
    // The filter's current state, as the dialog starts from it.
    FilterEdit FilterState(int index) const;
    // Replaces the filter's name, type and identifiers; false for no such filter.
    bool ApplyFilterEdit(int index, const FilterEdit &edit);

    // A database file: a path already listed (exact text) adds nothing.
    bool AddDatabase(const QString &path);
    // The database a child of "Databases" stands for (its row); -1 otherwise.
    int DatabaseIndexOfNode(const QModelIndex &node) const;
    QString RemoveDatabaseQuestion(const QModelIndex &node) const;
    bool RemoveDatabase(const QModelIndex &node);
    // Where the database nodes learn their problem counts; without it they show the file names only.
    void SetDatabaseStatusSource(DatabaseStatusSource source) { m_databaseStatus = std::move(source); }
    void SetDatabaseSetSource(DatabaseSetSource source) { m_databaseSet = std::move(source); }
    // The databases were (re)loaded: their nodes show the new counts.
    void UpdateDatabaseNodes();
    // True for a file name the explorer takes as a database when dropped.
    static bool IsDatabaseFile(const QString &path);

    // A log replay, shown last in "Replays"; returns its index.
    int AddReplay(const TReplayEntry &replay);
    // The replay a child of "Replays" stands for (its row); -1 otherwise.
    int ReplayIndexOfNode(const QModelIndex &node) const;
    // Replaces the replay's settings (the edit dialog's OK); false for no such replay.
    bool ChangeReplay(int index, const TReplayEntry &replay);
    QString RemoveReplayQuestion(const QModelIndex &node) const;
    bool RemoveReplay(const QModelIndex &node);
    // During a measurement a replay's node shows how far it got
    // ("drive.asc: 1200 frames, 1.2 s"); an empty position shows its settings again.
    void SetReplayPosition(int index, const QString &position);
    // "drive.asc", "drive.asc (x2, loop)", "drive.asc (off)".
    static QString ReplayText(const TReplayEntry &replay);

    // The script's full path; empty when node stands for no script.
    QString ScriptPathOfNode(const QModelIndex &node) const;
    // Compiles the script at index into output. A file that cannot be read
    // gives an error line; the compile of other scripts goes on.
    void CompileScript(int index, TOutputLines &output) const;
    // Empties output and compiles one script, or all in list order.
    void CompileSelected(const QModelIndex &node, TOutputLines &output) const;
    void CompileAll(TOutputLines &output) const;

    // Takes the CAN interface chosen in the dialog and shows its name.
    void ApplyCanSettings(const CanSettings &can);
    void UpdateCanNodeText();

Q_SIGNALS:
    void configModified();

private:
    int indexOfNode(const QModelIndex &node, ConfigTreeModel::Folder folder) const;
    ConfigTreeModel::Node scriptNode(const QString &path) const;
    ConfigTreeModel::Node filterNode(const TMessageFilter &filter) const;
    ConfigTreeModel::Node databaseNode(const QString &path) const;
    ConfigTreeModel::Node replayNode(const TReplayEntry &replay) const;

    ExplorerSettings &m_settings;
    TMessageFilterManager &m_filters;
    ConfigTreeModel m_model;
    DatabaseStatusSource m_databaseStatus;
    DatabaseSetSource m_databaseSet;
};
