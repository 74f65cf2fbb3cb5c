// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration explorer: the tree of the configuration's CAN interface,
// message filters and scripts, docked in the main window's left panel, with
// the pop-up menus, keys and double clicks that change them. The commands
// themselves live in TConfigExplorer; this window asks the questions, runs
// the dialogs and starts the script editor.

#include "config/configexplorer.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTreeView;
class TCanConfigDialog;
class TFilterConfigDialog;
class TReplayDialog;
class TMessageList;
class TOutputLines;
class TTitlePanel;
struct CanSettings;
struct ExplorerSettings;

// What the explorer needs of the main window. Unset members are skipped.
struct ExplorerHost {
    std::function<bool()> measurementRunning;
    std::function<void()> startMeasurement; // actMeasureStartExecute
    std::function<void()> stopMeasurement;  // actMeasureStopExecute
    TOutputLines *output = nullptr;         // the output window's lines
    const TMessageList *traceMessages = nullptr;
    std::function<void(const CanSettings &)> saveMostRecentCan;
};

class TConfigForm : public QWidget {
    Q_OBJECT
public:
    TConfigForm(ExplorerSettings &explorer, TMessageFilterManager &filters, QWidget *parent = nullptr);

    void setHost(ExplorerHost host) { m_host = std::move(host); }
    TConfigExplorer &Explorer() { return *m_explorer; }

    // The three folders with their children, fully expanded; the CAN interface selected.
    void RebuildTree();
    QModelIndex FindRootNode(const QString &text) const { return m_explorer->FindRootNode(text); }
    // Drops scripts whose file is gone; rebuilds the tree and reports a change when any left.
    void RemoveMissingScripts();
    // The selected node; invalid when none is selected.
    QModelIndex selectedNode() const;
    void selectNode(const QModelIndex &node);

    void ConfigureCanInterface();
    bool EditFilter(int index);
    void AddFilter();
    void AddScript();
    void EditScript(const QModelIndex &node);
    void RemoveSelectedScript();
    void RemoveSelectedFilter();
    void AddDatabase();
    // Adds database files (dropped or chosen); false while a measurement runs.
    bool AddDatabaseFiles(const QStringList &paths);
    void RemoveSelectedDatabase();
    // The replay dialog for a new replay, and for the replay at index.
    void AddReplay();
    bool EditReplay(int index);
    void RemoveSelectedReplay();
    void ShowPopupForSelection();

    void btnCloseClick();
    void ttvConfigContextPopup(const QPoint &position); // viewport co-ordinates
    void ttvConfigDblClick();
    // Whether the menus may open now (they refuse while a measurement runs).
    bool PopupMenuScriptFolderPopup();
    bool PopupMenuScriptPopup();
    bool PopupMenuFilterFolderPopup();
    bool PopupMenuFilterPopup();
    bool PopupMenuDatabasePopup();
    bool PopupMenuReplayPopup();

    TTitlePanel *pnlTitle = nullptr;
    QTreeView *ttvConfig = nullptr;
    QMenu *PopupMenuHardware = nullptr;
    QMenu *PopupMenuFilterFolder = nullptr;
    QMenu *PopupMenuFilter = nullptr;
    QMenu *PopupMenuScriptFolder = nullptr;
    QMenu *PopupMenuScript = nullptr;
    QMenu *PopupMenuDatabaseFolder = nullptr;
    QMenu *PopupMenuDatabase = nullptr;
    QMenu *PopupMenuReplayFolder = nullptr;
    QMenu *PopupMenuReplay = nullptr;
    QAction *mnuConfigure = nullptr;
    QAction *MnuAddFilter = nullptr;
    QAction *MnuFilterEdit = nullptr;
    QAction *MnuFilterRemove = nullptr;
    QAction *MnuAddScript = nullptr;
    QAction *MnuCompileAll = nullptr;
    QAction *MnuScriptEdit = nullptr;
    QAction *MnuScriptCompile = nullptr;
    QAction *MnuScriptRemove = nullptr;
    QAction *MnuAddDatabase = nullptr;
    QAction *MnuDatabaseRemove = nullptr;
    QAction *MnuAddReplay = nullptr;
    QAction *MnuReplayEdit = nullptr;
    QAction *MnuReplayRemove = nullptr;

Q_SIGNALS:
    void closeRequested();
    void configModified();
    // The list of databases changed: the owner loads them again.
    void databasesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Seams for the dialogs, questions and the editor start, so tests can answer them.
    virtual QMessageBox::StandardButton askQuestion(const QString &text);
    virtual void showError(const QString &text);
    // The script chosen in the open dialog; empty when cancelled.
    virtual QString chooseScriptFile();
    // The databases chosen in the open dialog; empty when cancelled.
    virtual QStringList chooseDatabaseFiles();
    virtual bool execFilterDialog(TFilterConfigDialog &dialog);
    virtual bool execCanDialog(TCanConfigDialog &dialog);
    virtual bool execReplayDialog(TReplayDialog &dialog);
    virtual QString scriptEditorExecutable() const;
    virtual bool startEditor(const QString &editor, const QString &script);
    virtual void popupMenu(QMenu *menu, const QPoint &globalPosition);

private:
    void createMenus();
    void openMenu(TConfigExplorer::Menu menu, const QPoint &globalPosition);
    bool measurementRunning() const { return m_host.measurementRunning && m_host.measurementRunning(); }
    QWidget *dialogOwner() const;
    void compileSelected();
    void compileAll();

    TConfigExplorer *m_explorer = nullptr;
    ExplorerHost m_host;
};
