// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of Trelvano: menu, tool bar, status bar and the four docked
// windows (configuration explorer, generator, trace, output) in panels with
// splitters; the action list behind menu and tool bar; the flows that create,
// open and save configuration files. It owns the objects that live for the whole
// run and the measurement control, and is the measurement's view.

#include "trace/logformats.h"
#include "config/usersettings.h"
#include "main/measurementview.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class ConfigFile;
class TBusloadEstimator;
class TConfigForm;
class TGenerator;
class TMeasurement;
class TMessageFilterManager;
class TMessageList;
class TOutputForm;
class TRunningIndicator;
class TScriptHandler;
class TStatusBar;
class TgeneratorForm;
class TtraceForm;
class TSignalDatabases;
class TDatabaseTraceDecoder;
class TSignalWatchModel;
class TSignalWatch;
class TPlotWindows;
class TSignalsForm;
struct MainWindowLayout;

class TMainForm : public QMainWindow, public TMeasurementView {
    Q_OBJECT
public:
    // userSettings: where the most recent configuration and CAN interface are kept.
    explicit TMainForm(const UserSettingsFile &userSettings = UserSettingsFile(), QWidget *parent = nullptr);
    ~TMainForm() override;

    // State the other windows share.
    bool MeasurementRunning() const;
    bool ConfigModified() const;
    void SetConfigModified(bool value);
    QString ConfigFileName() const;
    TMessageList &MessageList() { return *m_messageList; }
    TMessageFilterManager &FilterManager() { return *m_filterManager; }
    TGenerator &Generator() { return *m_generator; }
    TMeasurement &Measurement() { return *m_measurement; }
    ConfigFile &Configuration() { return *m_config; }
    int GetBusload() const;

    bool OutputVisible() const { return m_outputVisible; }
    bool GeneratorVisible() const { return m_generatorVisible; }
    bool ConfigExplorerVisible() const { return m_configExplorerVisible; }
    void SetOutputVisible(bool visible);
    void SetGeneratorVisible(bool visible);
    void SetSignalsVisible(bool visible);
    bool SignalsVisible() const { return m_signalsVisible; }
    TSignalDatabases &Databases() { return *m_databases; }
    void SetConfigExplorerVisible(bool visible);

    // Action handlers.
    void actConfigNewExecute();
    void actConfigOpenExecute();
    void actConfigSaveExecute();
    void actConfigSaveAsExecute();
    void actMeasureStartExecute();
    void actMeasureStopExecute();
    void actTraceScrollExecute();
    void actTracePauseExecute();
    void actTraceClearExecute();
    void actTraceCopyExecute();
    void actTraceFindExecute();
    void actTraceFindNextExecute();
    void actTraceLoadLogExecute();
    void actTraceSaveLogExecute();
    void actViewToolbarExecute();
    void actHelpContentsExecute();
    void actHelpAboutExecute();

    // Configuration files.
    void SaveConfiguration(const QString &fileName);
    bool LoadConfiguration(const QString &fileName);
    void NewConfiguration();
    void SaveMostRecentConfiguration();
    void LoadMostRecentConfiguration();
    // The configuration named on the command line, opened at the first showing
    // instead of the most recent one.
    void SetCommandLineConfiguration(const QString &fileName) { m_commandLineConfiguration = fileName; }
    void LoadCommandLineConfiguration();
    // Files dropped on the window: the first one counts.
    void FormDropFiles(const QStringList &files);

    // The window's layout as the configuration file keeps it, and back.
    MainWindowLayout CurrentLayout() const;
    void ApplyLayout(const MainWindowLayout &layout);

    // Opens the help page of a keyword ("HTML/UserManual.html") from the manual
    // (ManualFolder); a missing page is reported in a message box.
    bool ShowHelp(const QString &keyword);
    QString HelpFilePath(const QString &keyword) const;

    // FormKeyPress: the typed character, seen before the controls.
    void FormKeyPress(char key);

    // TMeasurementView
    void setMeasurementActions(bool running) override;
    void uncheckTracePause() override;
    void traceMeasurementStarted() override;
    void traceMeasurementStopped() override;
    void traceRebuild() override;
    void traceResetView() override;
    bool tracePaused() const override;
    void setStatusPanelText(int panel, const QString &text) override;
    void setRunningIndicator(QChar indicator) override;
    void showConnectionError(const QString &text) override;
    void reportError(const QString &message) override;
    void scriptListChanged() override;
    void replayPositionsChanged() override;
    QString configFileName() const override;

    // Controls.
    QToolBar *toolBar = nullptr;
    TStatusBar *statusBar = nullptr;
    QWidget *pnlMainFormBackground = nullptr;
    QWidget *pnlOutputWindow = nullptr;
    QSplitter *spltOutputMain = nullptr;
    QWidget *pnlTopPlaceholder = nullptr;
    QWidget *pnlConfigExplorer = nullptr;
    QSplitter *spltConfigExplMain = nullptr;
    QWidget *pnlMainBackground = nullptr;
    QWidget *pnlGeneratorWindow = nullptr;
    QSplitter *spltGeneratorTrace = nullptr;
    QWidget *pnlTraceWindow = nullptr;
    QSplitter *spltTraceSignals = nullptr;
    QWidget *pnlSignalsWindow = nullptr;

    TOutputForm *OutputForm = nullptr;
    TConfigForm *ConfigForm = nullptr;
    TtraceForm *traceForm = nullptr;
    TgeneratorForm *generatorForm = nullptr;
    TSignalsForm *signalsForm = nullptr;

    QAction *actConfigNew = nullptr;
    QAction *actConfigOpen = nullptr;
    QAction *actConfigSave = nullptr;
    QAction *actConfigSaveAs = nullptr;
    QAction *actProgramExit = nullptr;
    QAction *actMeasureStart = nullptr;
    QAction *actMeasureStop = nullptr;
    QAction *actTraceScroll = nullptr;
    QAction *actTracePause = nullptr;
    QAction *actTraceClear = nullptr;
    QAction *actTraceCopy = nullptr;
    QAction *actTraceFind = nullptr;
    QAction *actTraceFindNext = nullptr;
    QAction *actTraceLoadLog = nullptr;
    QAction *actTraceSaveLog = nullptr;
    QAction *actViewToolbar = nullptr;
    QAction *actViewConfig = nullptr;
    QAction *actViewGenerator = nullptr;
    QAction *actViewOutput = nullptr;
    QAction *actViewSignals = nullptr;
    QAction *actViewNewPlot = nullptr;
    QAction *actHelpContents = nullptr;
    QAction *actHelpAbout = nullptr;
    QList<QAction *> actionList; // every action, in the order of the list

    QMenu *mnuFile = nullptr;
    QMenu *mnuMeasurement = nullptr;
    QMenu *mnuTrace = nullptr;
    QMenu *mnuView = nullptr;
    QMenu *mnuHelp = nullptr;

protected:
    // Seams for the questions and messages, so tests can answer them.
    virtual QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons buttons);
    virtual void showMessage(QMessageBox::Icon icon, const QString &caption, const QString &text);
    // File dialogs; an empty result means cancelled.
    virtual QString chooseOpenFileName();
    virtual QString chooseSaveFileName();
    // The log file dialogs: open (an existing file) or save (asks before overwriting).
    // format: the log format of the filter chosen in the save dialog.
    virtual QString chooseLogFileName(bool save, TLogFormat &format);
    // Hands a page to the desktop's browser.
    virtual bool openUrl(const QUrl &url);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // This window or a window it owns (a dialog, at any depth).
    bool ownsWindow(const QWidget *window) const;
    void createActions();
    void createMenus();
    // Sets a check-type action's mark without running its handler.
    static void setCheckedQuietly(QAction *action, bool checked);
    void createToolBar();
    void createPanels();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void ShowWelcome();
    void UpdateCaption();
    void ApplyConfigurationToWindows();
    // A save question answered Yes runs the Save flow.
    void AskSaveChangedConfiguration();
    void StopForNewConfiguration();
    void layoutSplitter(QSplitter *splitter);
    void layoutSplitters();
    void setDockedWindowVisible(bool &shown, QAction *action, QWidget *panel, bool visible);
    // The configuration's databases read anew; their problems go to the output window.
    void loadDatabases();
    // Every window lets go of the old databases and shows the new ones.
    void databasesReloaded();
    void layoutSignalsSplitter();
    void rememberPanelExtent(QSplitter *splitter);
    QAction *makeAction(const char *name, const QString &category, const QString &caption,
                        const QKeySequence &shortcut, const QString &hint, int image);

    std::unique_ptr<TMessageFilterManager> m_filterManager;
    std::unique_ptr<TMessageList> m_messageList;
    std::unique_ptr<TGenerator> m_generator;
    std::unique_ptr<TBusloadEstimator> m_busloadEstimator;
    std::unique_ptr<TRunningIndicator> m_runningIndicator;
    std::unique_ptr<TScriptHandler> m_scriptHandler;
    std::unique_ptr<ConfigFile> m_config;
    std::unique_ptr<TMeasurement> m_measurement;
    std::unique_ptr<TSignalDatabases> m_databases;
    std::unique_ptr<TDatabaseTraceDecoder> m_traceDecoder;
    std::unique_ptr<TSignalWatchModel> m_signalModel;
    std::unique_ptr<TSignalWatch> m_signalWatch;
    TPlotWindows *m_plots = nullptr;   // a child of the window
    bool m_signalsVisible = false;
    int m_signalsWidth = 430; // pixels of the Signals window beside the trace

    bool m_outputVisible = false;
    bool m_generatorVisible = false;
    bool m_configExplorerVisible = false;
    // Extents of the docked panels in pixels; the trace panel takes the rest.
    int m_outputHeight = 100;
    int m_configExplorerWidth = 191;
    int m_generatorHeight = 104;
    bool m_shown = false;          // FormShow has run
    QString m_commandLineConfiguration; // empty: reopen the most recent one
    bool m_layoutReady = false;    // resizes from now on are the user's
    QSize m_lastSize;              // window size of the last resize event
    QDeadlineTimer m_programResize; // until then resizes come from the program (a layout applied), not the user
    QList<QWidget *> m_noToolTipButtons; // tool buttons that show no tool tip
    QPointer<QWidget> m_focusBeforeMenus; // the last focus widget of this window other than the menu bar
};
