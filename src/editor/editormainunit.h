// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Quillotra's main window: a page control with one editor page per open script,
// the compile output pane below it and a status bar with the caret position,
// the file's encoding and line ends. New, Open, the recent scripts, Save (As,
// All), Close, Compile, the edit commands, Find, Find Next, Replace, Go to
// line, the editor settings, the help pages and the about box; files dropped
// on the window and files handed over by a second start are opened in pages.
// Open files are watched: a change made outside the editor is offered for
// reloading and a save over it asks first.

#include "editor/editorsettings.h"
#include "main/outputlines.h"

#include <QMainWindow>

#include <memory>
#include <QMessageBox>
#include <QStringList>

class QAction;
class QFileSystemWatcher;
class QStackedWidget;
class QKeyEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QUrl;
class TEditorTabsheet;
class TFindDialog;
class TTitlePanel;

class TDatabaseSet;

namespace Quillotra {

class TMainForm : public QMainWindow, private TOutputLinesObserver {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr, const TEditorSettingsStore &settingsStore = TEditorSettingsStore());
    ~TMainForm() override;

    // Shows the file in a page: activates its page when it is open already,
    // creates it with the script template when it does not exist, else loads
    // it into a new page. False (after the error box) when it cannot.
    bool OpenFile(const QString &path);
    // False when the user cancelled or the file could not be written.
    bool SaveIfModified(const QString &path, bool noPrompt, bool saveAs);
    void ClosePage(const QString &path);
    int PageIndexOfFile(const QString &path) const;
    QString FileNameOfPage(int index) const;
    void JumpToMessagePosition(const QString &line);
    // The first argument, when a file exists there; else a warning.
    void OpenCommandLineFile(const QStringList &arguments);
    void UpdateCaretStatus();
    void SearchNext();
    void SetOutputEmpty(bool empty);
    // What the window does when idle: caret status, action state, the active
    // page's caption. Runs soon after every change; tests call it directly.
    void UpdateActions();

    // A second start handed over its arguments: restore the window, open the
    // file, take the databases it names ("--db FILE") when it names any.
    void HandOver(int argumentCount, const QStringList &arguments);
    // The signal databases compiles check names against (Trelvano passes its
    // configuration's); a file that cannot be read is named in the message list.
    void SetDatabaseFiles(const QStringList &files);
    QStringList DatabaseFiles() const { return m_databaseFiles; }

    // Compares every open file with what its page last read or wrote and
    // offers to reload changed ones; marks deleted and read-only files.
    void CheckOutsideChanges();
    // The page settings, applied to every page and kept in the user settings.
    void SetEditorSettings(const TEditorSettings &settings);
    const TEditorSettings &EditorSettings() const { return m_settings; }
    QStringList RecentFiles() const { return m_recentFiles; }
    bool Compiling() const { return m_compiling; }
    // The page's tab caption: its file name with the marks of its state.
    QString PageCaption(const TEditorTabsheet *page) const;

    int PageCount() const;
    TEditorTabsheet *Page(int index) const;
    TEditorTabsheet *ActivePage() const;
    QString OutputText() const;

    QString LastSearch;
    bool OutputEmpty = true;

    // Components by their names.
    QToolBar *ToolBar = nullptr;
    QTabWidget *PageCtrlEditor = nullptr;
    QSplitter *splitterEditOutput = nullptr;
    QWidget *pnlOutput = nullptr;
    TTitlePanel *pnlTitle = nullptr;
    QPlainTextEdit *mmoOutput = nullptr;
    QLabel *statusPanels[5] = {}; // hint, caret, lines, encoding, line ends
    QLabel *lblNoScript = nullptr;  // the hint of an empty main area
    TFindDialog *FindDialog = nullptr;

    QAction *actFileNew = nullptr, *actFileOpen = nullptr, *actFileSave = nullptr,
            *actFileSaveAs = nullptr, *actFileSaveAll = nullptr, *actFileClose = nullptr,
            *actFileExit = nullptr, *actBuildCompile = nullptr, *actEditUndo = nullptr,
            *actEditRedo = nullptr, *actEditCut = nullptr, *actEditCopy = nullptr,
            *actEditPaste = nullptr, *actEditSelectAll = nullptr, *actSearchFind = nullptr,
            *actSearchFindNext = nullptr, *actHelpContents = nullptr, *actHelpRefDatatypes = nullptr,
            *actHelpRefFuncsProcs = nullptr, *actHelpRefClasses = nullptr,
            *actHelpRefRecordsEnums = nullptr, *actHelpAbout = nullptr, *actSearchReplace = nullptr,
            *actSearchGotoLine = nullptr, *actEditSettings = nullptr;
    QAction *mnuOutputCut = nullptr, *mnuOutputCopy = nullptr, *mnuOutputClear = nullptr;
    QMenu *mnuFile = nullptr, *mnuEdit = nullptr, *mnuSearch = nullptr, *mnuBuild = nullptr,
          *mnuHelp = nullptr, *mnuReferences = nullptr, *PpmEditor = nullptr, *PpmOutput = nullptr,
          *mnuRecent = nullptr;
    QToolButton *mnuClose = nullptr;

    // The page "HTML/Name.html" of the manual (ManualFolder).
    static QString HelpFilePath(const QString &keyword);
    bool ShowHelp(const QString &keyword);

    // The action handlers.
    void actFileNewExecute();
    void actFileOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actFileSaveAllExecute();
    void actFileCloseExecute();
    void actBuildCompileExecute();
    void actSearchFindExecute();
    void actSearchFindNextExecute();
    void actSearchReplaceExecute();
    void actSearchGotoLineExecute();
    void actEditSettingsExecute();
    // The replace dialog's buttons: the selected match replaced, then the next
    // one found; every match replaced as one undo step.
    void ReplaceNext(const QString &replacement);
    int ReplaceAll(const QString &replacement);
    void actHelpAboutExecute();
    void OutputCopy();
    void OutputCut();
    void OutputClear();
    // Opens the .pas files among dropped files, in order.
    void DropFiles(const QStringList &paths);

protected:
    // Questions, boxes, dialogs and the browser: tests replace them.
    virtual QMessageBox::StandardButton askQuestion(const QString &text);
    // A Yes/No question; true for Yes.
    virtual bool confirm(const QString &text);
    // 0 when cancelled.
    virtual int chooseLineNumber(int current, int last);
    // False when cancelled.
    virtual bool chooseSettings(TEditorSettings &settings);
    virtual void showInformation(const QString &text);
    virtual void showWarning(const QString &text);
    // Empty when cancelled. New accepts a name that does not exist yet.
    virtual QString chooseOpenFileName(bool newFile, const QString &folder);
    virtual QString chooseSaveFileName(const QString &path);
    virtual bool openUrl(const QUrl &url);

    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createPanels();
    void createStatusBar();
    void scheduleUpdate();
    void updateCaption();
    void runOnEditor(void (*command)(TEditorTabsheet &));
    bool savePage(TEditorTabsheet *page, bool noPrompt, bool saveAs);
    void askForUtf8(TEditorTabsheet *page, const QString &character);
    void closePage(TEditorTabsheet *page);
    void refreshCaption(TEditorTabsheet *page);
    void watchFile(const QString &path);
    void addRecentFile(const QString &path);
    void rebuildRecentMenu();
    QString dialogFolder() const;
    bool outputKey(QKeyEvent *key);
    bool localPasFiles(const QMimeData *mime, QStringList *paths) const;

    void outputLineAdded(const QString &line) override;
    void outputLinesCleared() override;

    TOutputLines m_outputLines;   // the message list a compile writes into
    QStringList ClipLines;        // scratch list for the output's clipboard text
    QTimer *m_idleTimer = nullptr;
    QList<QAction *> m_pageActions; // enabled only while a page is open
    QStackedWidget *m_mainArea = nullptr; // the pages, or the hint without one
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_outsideCheckTimer = nullptr;
    bool m_checkingOutside = false;
    bool m_compiling = false;
    QStringList m_databaseFiles;
    // shared with a compile running beside the window while a hand-over replaces it
    std::shared_ptr<const TDatabaseSet> m_databases;
    bool m_closeAfterCompile = false;
    TEditorSettingsStore m_settingsStore;
    TEditorSettings m_settings;
    QStringList m_recentFiles; // newest first
};

} // namespace Quillotra
