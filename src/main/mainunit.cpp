// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/mainunit.h"

#include "generator/generatormodel.h"
#include "plots/plotwindowsunit.h"
#include "signals/databasetracedecoder.h"
#include "signals/signaldatabases.h"
#include "signals/signalsunit.h"
#include "signals/signalwatch.h"
#include "signals/signalwatchmodel.h"

#include "config/configfile.h"
#include "config/configstore.h"
#include "config/configunit.h"
#include "filters/messagefilter.h"
#include "generator/generator.h"
#include "generator/generatorunit.h"
#include "main/aboutunit.h"
#include "main/applicationunit.h"
#include "main/busloadestimator.h"
#include "main/decimalseparator.h"
#include "main/filedialogfolder.h"
#include "main/imagelistunit.h"
#include "main/manualfolder.h"
#include "main/measurement.h"
#include "main/outputunit.h"
#include "main/runningindicator.h"
#include "main/statusbarunit.h"
#include "main/version.h"
#include "scripting/scripthandler.h"
#include "trace/messagelist.h"
#include "trace/tracelogformat.h"
#include "trace/traceunit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds the main window and ties its docked windows, actions and long-lived objects together. The
// constructor creates the objects first, then actions, menus, tool bar and panels, then the forms
// inside the panels, and last the measurement that refers to them. User actions arrive through
// guarded handlers, and the measurement reports back through small methods of this window. Loading
// a configuration fills the shared ConfigFile and is then applied to the windows; saving gathers
// the windows' state into it first. Changes of layout mark the configuration modified, so
// program-made changes clear that mark afterwards.
const QString ProgramName = QStringLiteral("Trelvano");
const QString ConfigFilter = QStringLiteral("Trelvano Configuration (*.trx)");
const QString SaveChangedQuestion = QStringLiteral("Save changed configuration?");
const QString ExitQuestion = QStringLiteral("Program will exit. Save configuration?");
constexpr int SplitterWidth = 5; // pixels

// The panel gets a layout without margins or spacing, which dock relies on: it adds the form
// through panel->layout().
QWidget *makePanel(const char *name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

// Children cannot be dragged down to nothing, so a docked window disappears only through its View
// action or close request. The handle width is the same SplitterWidth that the layout arithmetic
// subtracts, so the two must change together.
QSplitter *makeSplitter(const char *name, Qt::Orientation orientation, QWidget *parent)
{
    auto *splitter = new QSplitter(orientation, parent);
    splitter->setObjectName(QString::fromLatin1(name));
    splitter->setHandleWidth(SplitterWidth);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

// Docks a form into its panel: a child without border that fills it.
void dock(QWidget *form, QWidget *panel)
{
    // setParent hides a widget that is given a new parent, so the form has to be shown again
    // explicitly once it is in the layout.
    form->setParent(panel);
    panel->layout()->addWidget(form);
    form->show();
}

} // namespace

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(const UserSettingsFile &userSettings, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProgramName);
    // eventFilter looks for this property when F1 is pressed, walking from the focused control up
    // through its parents. The window's page is therefore the answer for any control that has no
    // nearer page of its own.
    setProperty("helpKeyword", QStringLiteral("HTML/UserManual.html"));
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::NoContextMenu); // the tool bar is switched by its View action only
    // CurrentLayout stores the same 900 by 600 as the normal size of a maximized window.
    resize(900, 600);

    // 1. Numbers use "." as the decimal separator, whatever the regional settings.
    SetProcessDecimalSeparator();

    // 4, 5, 7: the long-lived objects.
    m_runningIndicator = std::make_unique<TRunningIndicator>();
    m_busloadEstimator = std::make_unique<TBusloadEstimator>();
    m_scriptHandler = std::make_unique<TScriptHandler>();
    m_filterManager = std::make_unique<TMessageFilterManager>();
    m_messageList = std::make_unique<TMessageList>();
    // The list is given a plain pointer to the filter manager, which stays owned by this window.
    m_messageList->SetFilterManager(m_filterManager.get());
    m_generator = std::make_unique<TGenerator>();
    // The configuration is built on the generator's list and the filter manager, so both must
    // exist before it. Loading a configuration therefore works on the same objects that the
    // windows show.
    m_config = std::make_unique<ConfigFile>(m_generator->List(), *m_filterManager, userSettings);
    m_databases = std::make_unique<TSignalDatabases>();
    // The decoder and the signal watch take references to the databases, the message list and the
    // signal model. They are created after these for that reason.
    m_traceDecoder = std::make_unique<TDatabaseTraceDecoder>(*m_databases);
    m_signalModel = std::make_unique<TSignalWatchModel>();
    m_signalWatch = std::make_unique<TSignalWatch>(*m_messageList, *m_databases, *m_signalModel);

    // The order matters from here on: menus and tool bar insert the actions made first, and the
    // forms below need the panels as parents.
    createActions();
    createMenus();
    createToolBar();
    statusBar = new TStatusBar(this);
    setStatusBar(statusBar);
    createPanels();

    // The docked windows, in the order of creation: output, explorer, trace, generator.
    OutputForm = new TOutputForm(pnlOutputWindow);
    ConfigForm = new TConfigForm(m_config->ConfigExplorer, *m_filterManager, pnlConfigExplorer);
    traceForm = new TtraceForm(*m_messageList, pnlTraceWindow);
    generatorForm = new TgeneratorForm(*m_generator, pnlGeneratorWindow);
    dock(OutputForm, pnlOutputWindow);
    dock(ConfigForm, pnlConfigExplorer);
    dock(traceForm, pnlTraceWindow);
    dock(generatorForm, pnlGeneratorWindow);
    signalsForm = new TSignalsForm(*m_signalModel, pnlSignalsWindow);
    dock(signalsForm, pnlSignalsWindow);
    // The form only asks to be closed; hiding the panel, the menu's check mark and the modified
    // flag are all handled in one place by the setter.
    connect(signalsForm, &TSignalsForm::closeRequested, this, [this] { SetSignalsVisible(false); });
    // The Signals window follows the trace's tick.
    connect(traceForm->tmrUpdate, &QTimer::timeout, this, [this] { m_signalWatch->Update(); });
    traceForm->SetDecoder(m_traceDecoder.get());
    // The last argument is how plot windows report text: each line is added to the output window,
    // which has to exist by now.
    m_plots = new TPlotWindows(*this, *m_messageList, *m_databases,
                               [this](const QString &line) { OutputForm->OutputLines().Add(line); });
    signalsForm->SetPlotAvailable(true);
    // The Signals window names its rows by key, the plots by signal name. A key that no longer
    // resolves gives an empty name and is left out, while the remaining ones are still plotted.
    connect(signalsForm, &TSignalsForm::plotRequested, this, [this](const QList<quint64> &keys) {
        QStringList names;
        for (quint64 key : keys)
            if (const QString name = m_plots->NameOfSignal(key); !name.isEmpty())
                names << name;
        m_plots->AddSignals(names);
    });
    connect(m_plots, &TPlotWindows::layoutChanged, this, [this] { SetConfigModified(true); });
    // The generator asks for a name by identifier and frame format. Without a matching database
    // message it gets an empty string; the name's bytes are read as UTF-8 with their explicit
    // length, so no terminating zero is needed.
    generatorForm->Model()->SetMessageNameSource([this](uint32_t id, bool ext) {
        const TDbFrameMatch *match = m_databases->Set().find(id, ext);
        return match ? QString::fromUtf8(match->message->name.data(), qsizetype(match->message->name.size()))
                     : QString();
    });
    // The source is a function, so the current set is looked up whenever it is called and a reload
    // needs no new connection.
    generatorForm->SetDatabaseSource([this] { return &m_databases->Set(); });
    connect(m_databases.get(), &TSignalDatabases::reloaded, this, &TMainForm::databasesReloaded);
    ConfigForm->Explorer().SetDatabaseStatusSource([this](const QString &path) {
        const TSignalDatabases::FileStatus status = m_databases->Status(path);
        return DatabaseStatus{status.loaded, status.problems, status.firstProblem};
    });
    ConfigForm->Explorer().SetDatabaseSetSource([this] { return &m_databases->Set(); });
    // A changed list of databases leads to loadDatabases, and the reloaded signal connected above
    // then brings the windows up to date through databasesReloaded.
    connect(ConfigForm, &TConfigForm::databasesChanged, this, [this] { loadDatabases(); });
    connect(OutputForm, &TOutputForm::closeRequested, this, [this] { SetOutputVisible(false); });
    connect(ConfigForm, &TConfigForm::closeRequested, this, [this] { SetConfigExplorerVisible(false); });
    connect(generatorForm, &TgeneratorForm::closeRequested, this, [this] { SetGeneratorVisible(false); });
    connect(ConfigForm, &TConfigForm::configModified, this, [this] { SetConfigModified(true); });
    connect(traceForm, &TtraceForm::configModified, this, [this] { SetConfigModified(true); });
    traceForm->SetActions({actTraceScroll, actTracePause, actTraceClear, actTraceCopy, actTraceFind, actTraceFindNext,
                           actTraceLoadLog, actTraceSaveLog});
    traceForm->SetBusloadSource([this] { return GetBusload(); });
    traceForm->SetGenerator(m_generator.get());
    // Ctrl+C copies a trace message wherever the focus is, except in the
    // generator's list, which copies its own messages with it.
    actTraceCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // makeAction attached the action to the whole window. With a shortcut context that covers
    // child widgets, that attachment would reach the generator's list too, so it is replaced by
    // one on each of the three panels.
    removeAction(actTraceCopy);
    for (QWidget *panel : {pnlTraceWindow, pnlConfigExplorer, pnlOutputWindow})
        panel->addAction(actTraceCopy);
    connect(generatorForm, &TgeneratorForm::configModified, this, [this] { SetConfigModified(true); });

    // The measurement comes after the forms because it takes the output lines from OutputForm.
    // This window is its first argument, through which it reaches the status bar, the trace and
    // the message boxes. Until this line m_measurement is null, which MeasurementRunning allows
    // for.
    m_measurement = std::make_unique<TMeasurement>(
        *this, TMeasurementParts{OutputForm->OutputLines(), *m_messageList, *m_filterManager,
                                 *m_busloadEstimator, *m_runningIndicator, *m_scriptHandler,
                                 *m_generator, m_config->ConfigExplorer, m_databases.get()});
    // The explorer starts and stops the measurement through the same methods as the menu, so both
    // ways behave alike. Bus settings it passes on are stored in the user settings at once, apart
    // from the configuration file.
    ConfigForm->setHost({[this] { return MeasurementRunning(); }, [this] { actMeasureStartExecute(); },
                         [this] { actMeasureStopExecute(); }, &OutputForm->OutputLines(), m_messageList.get(),
                         [this](const CanSettings &can) { m_config->UserSettings().SaveMostRecentCan(can); }});

    // 3. Stopped: the actions keep their initial state.
    // 6. Every docked window shown.
    SetOutputVisible(true);
    // Each of these calls also lays out the splitters and marks the configuration modified; the
    // mark is cleared again at the end of the constructor.
    SetGeneratorVisible(true);
    SetConfigExplorerVisible(true);
    // 8. Untitled.
    UpdateCaption();
    // 9. Zeros in the status bar.
    m_measurement->ResetStatusBar();
    statusBar->fitToWindowWidth(width());
    // 11.
    SetConfigModified(false);

    // Key presses reach FormKeyPress before the controls.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm()
{
    // The filter is on the application, so it would go on receiving events while the objects it
    // uses are being destroyed below.
    qApp->removeEventFilter(this);
    // The measurement first (it may still hold a driver), then the windows that
    // refer to the long-lived objects, then those objects.
    m_measurement.reset();
    // As child widgets these would be deleted by the base class destructor, which runs after the
    // unique_ptr members are gone. Their references to the message list, the generator and the
    // configuration would then dangle, so they are deleted here.
    delete signalsForm;
    delete generatorForm;
    delete traceForm;
    delete ConfigForm;
    delete OutputForm;
}

// Creates one action with everything that menus, tool bar and shortcuts need, and records it in
// actionList. It connects nothing; createActions does that once all actions exist. An empty key
// sequence means no shortcut.
QAction *TMainForm::makeAction(const char *name, const QString &category, const QString &caption,
                               const QKeySequence &shortcut, const QString &hint, int image)
{
    auto *action = new QAction(imageListIcon(image), caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", category);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    // Qt sends the status tip to the window as an event when the mouse is over the item, and
    // event() puts it into status panel 0.
    action->setStatusTip(hint);
    action->setToolTip(hint);
    addAction(action); // shortcuts work while the tool bar is hidden as well
    actionList.append(action);
    return action;
}

// Creates every action, then sets the initial check marks and enabled states, and connects the
// handlers last. The initial states therefore run no handler and mark nothing as modified.
void TMainForm::createActions()
{
    const QString configuration = QStringLiteral("Configuration");
    const QString program = QStringLiteral("Program");
    const QString measurement = QStringLiteral("Measurement");
    const QString trace = QStringLiteral("Trace");
    const QString view = QStringLiteral("View");
    const QString help = QStringLiteral("Help");
    using IX = QKeySequence;

    actConfigNew = makeAction("actConfigNew", configuration, QStringLiteral("&New Configuration"),
                              IX(Qt::CTRL | Qt::Key_N), QStringLiteral("Create a new project configuration"),
                              ImageIndex::ConfigNew);
    actConfigOpen = makeAction("actConfigOpen", configuration, QStringLiteral("&Open Configuration..."),
                               IX(Qt::CTRL | Qt::Key_O), QStringLiteral("Open an existing project configuration"),
                               ImageIndex::ConfigOpen);
    actConfigSave = makeAction("actConfigSave", configuration, QStringLiteral("&Save Configuration"),
                               IX(Qt::CTRL | Qt::Key_S), QStringLiteral("Save the current project configuration"),
                               ImageIndex::ConfigSave);
    actConfigSaveAs = makeAction("actConfigSaveAs", configuration, QStringLiteral("Save Configuration &As..."),
                                 IX(Qt::CTRL | Qt::ALT | Qt::Key_S),
                                 QStringLiteral("Save the current project configuration to a specfic file"),
                                 ImageIndex::ConfigSaveAs);
    actProgramExit = makeAction("actProgramExit", program, QStringLiteral("E&xit Program"),
                                IX(Qt::ALT | Qt::Key_F4), QStringLiteral("Exit the program"),
                                ImageIndex::ProgramExit);
    actMeasureStart = makeAction("actMeasureStart", measurement, QStringLiteral("Sta&rt Measurement"),
                                 IX(Qt::Key_F9), QStringLiteral("Start a new measurement"),
                                 ImageIndex::MeasureStart);
    // Escape is also the key that closes menus, which is why createMenus takes care to give the
    // keys back to the window afterwards.
    actMeasureStop = makeAction("actMeasureStop", measurement, QStringLiteral("Sto&p Measurement"),
                                IX(Qt::Key_Escape), QStringLiteral("Stop the current measurement"),
                                ImageIndex::MeasureStop);
    actTraceScroll = makeAction("actTraceScroll", trace, QStringLiteral("Scro&lling"), IX(Qt::Key_F10),
                                QStringLiteral("Toggle scrolling mode on/off"), ImageIndex::TraceScroll);
    actTracePause = makeAction("actTracePause", trace, QStringLiteral("Paus&e"), IX(Qt::Key_F8),
                               QStringLiteral("Pause/resume message tracing"), ImageIndex::TracePause);
    actTraceClear = makeAction("actTraceClear", trace, QStringLiteral("&Clear"), IX(),
                               QStringLiteral("Clear all messages from the trace window"), ImageIndex::ClearRemove);
    actTraceCopy = makeAction("actTraceCopy", trace, QStringLiteral("C&opy"), IX(Qt::CTRL | Qt::Key_C),
                              QStringLiteral("Copy the currently selected message in the trace window to the clipboard"),
                              ImageIndex::Copy);
    actTraceFind = makeAction("actTraceFind", trace, QStringLiteral("&Find..."), IX(Qt::CTRL | Qt::Key_F),
                              QStringLiteral("Search for a CAN message in the trace window"), ImageIndex::Find);
    actTraceFindNext = makeAction("actTraceFindNext", trace, QStringLiteral("Find &Next"), IX(Qt::Key_F3),
                                  QStringLiteral("Search again for the CAN message in the trace window"),
                                  ImageIndex::FindNext);
    actTraceLoadLog = makeAction("actTraceLoadLog", trace, QStringLiteral("Load Lo&g File..."), IX(),
                                 QStringLiteral("Load messages from a log file into the trace window"),
                                 ImageIndex::LoadLog);
    actTraceSaveLog = makeAction("actTraceSaveLog", trace, QStringLiteral("&Save Log File..."), IX(),
                                 QStringLiteral("Save all trace messages to a log file"), ImageIndex::SaveLog);
    actViewToolbar = makeAction("actViewToolbar", view, QStringLiteral("&Toolbar"), IX(),
                                QStringLiteral("Toggle the toolbar on/off"), ImageIndex::ViewToolbar);
    actViewConfig = makeAction("actViewConfig", view, QStringLiteral("Con&figuration Explorer"), IX(),
                               QStringLiteral("Toggle the configuration explorer on/off"),
                               ImageIndex::ViewConfigExplorer);
    actViewGenerator = makeAction("actViewGenerator", view, QStringLiteral("Message &Generator"), IX(),
                                  QStringLiteral("Toggle the message generator window on/off"),
                                  ImageIndex::ViewGenerator);
    actViewOutput = makeAction("actViewOutput", view, QStringLiteral("O&utput Window"), IX(),
                               QStringLiteral("Toggle the output window on/off"), ImageIndex::ViewOutput);
    actViewSignals = makeAction("actViewSignals", view, QStringLiteral("&Signals"), IX(),
                                QStringLiteral("Toggle the signals window on/off"), ImageIndex::SignalsWindow);
    actViewNewPlot = makeAction("actViewNewPlot", view, QStringLiteral("New &Plot Window"), IX(),
                                QStringLiteral("Open a window that plots signals over time"), ImageIndex::SignalsWindow);
    actHelpContents = makeAction("actHelpContents", help, QStringLiteral("&Contents..."), IX(),
                                 QStringLiteral("Open the program's user manual"), ImageIndex::HelpContents);
    actHelpAbout = makeAction("actHelpAbout", help, QStringLiteral("A&bout..."), IX(),
                              QStringLiteral("Display program's about information"), ImageIndex::HelpAbout);

    // Auto check: executing toggles the check mark first.
    // In the menus a checkable item shows a check box instead of its icon: beside an
    // icon the check is only a faint frame. The tool bar keeps the icons.
    for (QAction *action : {actTraceScroll, actTracePause, actViewToolbar, actViewConfig, actViewGenerator,
                            actViewOutput, actViewSignals}) {
        action->setCheckable(true);
        action->setIconVisibleInMenu(false);
    }
    // Signals is left out because createPanels hides its panel at the start.
    for (QAction *action : {actViewToolbar, actViewConfig, actViewGenerator, actViewOutput})
        setCheckedQuietly(action, true);
    // At the start nothing is measured and the trace is empty, so there is nothing to stop, clear,
    // search or save.
    actMeasureStop->setEnabled(false);
    actTraceClear->setEnabled(false);
    actTraceFind->setEnabled(false);
    actTraceFindNext->setEnabled(false);
    actTraceSaveLog->setEnabled(false);

    // Each handler runs guarded: what it throws goes to the general error report.
    auto bind = [this](QAction *action, void (TMainForm::*handler)()) {
        // The member pointer is copied into the connected function, so one helper serves all
        // handlers without parameters.
        connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    bind(actConfigNew, &TMainForm::actConfigNewExecute);
    bind(actConfigOpen, &TMainForm::actConfigOpenExecute);
    bind(actConfigSave, &TMainForm::actConfigSaveExecute);
    bind(actConfigSaveAs, &TMainForm::actConfigSaveAsExecute);
    // Exit goes through close() and so through closeEvent, with the same question about unsaved
    // changes as the window's own close button.
    connect(actProgramExit, &QAction::triggered, this, &QWidget::close);
    bind(actMeasureStart, &TMainForm::actMeasureStartExecute);
    bind(actMeasureStop, &TMainForm::actMeasureStopExecute);
    // The check-type actions act on toggled: a check mark changed through the
    // accessibility interface or a tool button changes the state too, not only
    // a trigger. The window's own changes of a mark go through setCheckedQuietly.
    auto bindToggle = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::toggled, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    };
    // A handler bound this way reads the new state from isChecked(), because the mark has already
    // changed when toggled is sent.
    bindToggle(actTraceScroll, &TMainForm::actTraceScrollExecute);
    bindToggle(actTracePause, &TMainForm::actTracePauseExecute);
    bind(actTraceClear, &TMainForm::actTraceClearExecute);
    bind(actTraceCopy, &TMainForm::actTraceCopyExecute);
    bind(actTraceFind, &TMainForm::actTraceFindExecute);
    bind(actTraceFindNext, &TMainForm::actTraceFindNextExecute);
    bind(actTraceLoadLog, &TMainForm::actTraceLoadLogExecute);
    bind(actTraceSaveLog, &TMainForm::actTraceSaveLogExecute);
    bindToggle(actViewToolbar, &TMainForm::actViewToolbarExecute);
    // The setter writes the mark back through setCheckedQuietly, so the action sends no second
    // toggled signal and the call does not repeat itself.
    connect(actViewConfig, &QAction::toggled, this, [this](bool checked) { SetConfigExplorerVisible(checked); });
    connect(actViewGenerator, &QAction::toggled, this, [this](bool checked) { SetGeneratorVisible(checked); });
    connect(actViewOutput, &QAction::toggled, this, [this](bool checked) { SetOutputVisible(checked); });
    connect(actViewSignals, &QAction::toggled, this, [this](bool checked) { SetSignalsVisible(checked); });
    // Plot windows are saved with the configuration, so opening one counts as a change.
    connect(actViewNewPlot, &QAction::triggered, this, [this] {
        m_plots->NewWindow();
        SetConfigModified(true);
    });
    bind(actHelpContents, &TMainForm::actHelpContentsExecute);
    bind(actHelpAbout, &TMainForm::actHelpAboutExecute);
}

void TMainForm::createMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addActions({actConfigNew, actConfigOpen, actConfigSave, actConfigSaveAs});
    mnuFile->addSeparator();
    mnuFile->addAction(actProgramExit);

    mnuMeasurement = menuBar()->addMenu(QStringLiteral("&Measurement"));
    mnuMeasurement->setObjectName(QStringLiteral("mnuMeasurement"));
    mnuMeasurement->addActions({actMeasureStart, actMeasureStop});

    mnuTrace = menuBar()->addMenu(QStringLiteral("&Trace"));
    mnuTrace->setObjectName(QStringLiteral("mnuTrace"));
    mnuTrace->addActions({actTraceScroll, actTracePause, actTraceClear});
    mnuTrace->addSeparator();
    mnuTrace->addAction(actTraceCopy);
    mnuTrace->addSeparator();
    mnuTrace->addActions({actTraceFind, actTraceFindNext});
    mnuTrace->addSeparator();
    mnuTrace->addActions({actTraceLoadLog, actTraceSaveLog});
    // The Copy item offers itself only while a trace row has the focus; the
    // shortcut works again once the menu is closed.
    connect(mnuTrace, &QMenu::aboutToShow, this, [this] { actTraceCopy->setEnabled(traceForm->HasFocusedMsg()); });
    // A disabled action has no working shortcut, so without this Ctrl+C would stay dead after the
    // menu was opened with no row focused.
    connect(mnuTrace, &QMenu::aboutToHide, this, [this] { actTraceCopy->setEnabled(true); });

    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuView->addAction(actViewToolbar);
    mnuView->addSeparator();
    mnuView->addActions({actViewConfig, actViewGenerator, actViewOutput, actViewSignals});
    mnuView->addSeparator();
    mnuView->addAction(actViewNewPlot);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&?"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addAction(actHelpContents);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actHelpAbout);

    for (QMenu *menu : {mnuFile, mnuMeasurement, mnuTrace, mnuView, mnuHelp}) {
        menu->setToolTipsVisible(false);
        // A menu opened with the keyboard and closed with Escape leaves the menu
        // bar holding the keys, so the next Escape would not stop the
        // measurement: the keys go back to where they were.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            // The check waits for the next turn of the event loop. By then a move from one menu to
            // its neighbour has opened the next popup, and that case can be told from a menu bar
            // that is really finished.
            QTimer::singleShot(0, this, [this] {
                if (QApplication::activePopupWidget() || !menuBar()->hasFocus())
                    return; // another menu opened, or the keys are elsewhere already
                // The menu bar's own way out of its keyboard mode (it lets go
                // of the keyboard); once the closed menu has settled the focus,
                // the control that had it before gets it back.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(menuBar(), &escape);
                // A second turn is needed because sending Escape may itself move the focus. Only
                // when the focus is then nowhere, or still on the menu bar, is the remembered
                // control given the keys.
                QTimer::singleShot(0, this, [this] {
                    QWidget *focus = QApplication::focusWidget();
                    if (QApplication::activePopupWidget() || (focus && focus != menuBar()))
                        return;
                    if (m_focusBeforeMenus && m_focusBeforeMenus->window() == this)
                        m_focusBeforeMenus->setFocus(Qt::MenuBarFocusReason);
                    else
                        setFocus(Qt::MenuBarFocusReason);
                });
            });
        });
    }
    // Remembers the last focused control of this window that is not the menu bar. Losing the focus
    // altogether, or to a dialog, leaves the remembered one as it is, so it is still there when a
    // menu closes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != menuBar() && now->window() == this)
            m_focusBeforeMenus = now;
    });
}

// Needs the actions from createActions. The buttons are inserted group by group, in an order of
// their own that differs from the menus.
void TMainForm::createToolBar()
{
    toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setFixedHeight(26);
    toolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 1px; padding: 0px 3px; border: none; }"
                                          "QToolButton { min-width: 20px; min-height: 20px; }"));
    addToolBar(Qt::TopToolBarArea, toolBar);

    const QList<QList<QAction *>> groups = {
        {actConfigNew, actConfigOpen, actConfigSave},
        {actMeasureStart, actMeasureStop},
        {actViewConfig, actViewGenerator, actViewOutput},
        {actTraceFind, actTraceFindNext},
        {actTraceScroll, actTracePause, actTraceClear},
        {actTraceLoadLog, actTraceSaveLog},
        {actHelpContents},
    };
    // A separator goes before each group but the first, so the seven groups are divided by six
    // separators and none stands at either end.
    for (int group = 0; group < groups.size(); ++group) {
        if (group > 0)
            toolBar->addSeparator();
        for (QAction *action : groups[group])
            toolBar->addAction(action);
    }
    // Contents, Find and Find Next show no tool tip on their buttons.
    for (QAction *action : {actHelpContents, actTraceFind, actTraceFindNext}) {
        // widgetForAction finds a button only for an action already added, so this follows the
        // loop above. The list filled here is what eventFilter compares against when a tool tip is
        // due.
        if (QWidget *button = toolBar->widgetForAction(action)) {
            button->installEventFilter(this);
            m_noToolTipButtons.append(button);
        }
    }
}

// Builds nested splitters from the outside in. The outer one has the output window below; above it
// the explorer is on the left. To the right of that the generator sits on top, with the trace and
// the Signals window side by side beneath it. The panels are still empty, and the constructor
// docks the forms into them.
void TMainForm::createPanels()
{
    pnlMainFormBackground = new QWidget(this);
    pnlMainFormBackground->setObjectName(QStringLiteral("pnlMainFormBackground"));
    auto *background = new QVBoxLayout(pnlMainFormBackground);
    background->setContentsMargins(0, 0, 0, 0);

    // Outermost: the output window below the rest.
    spltOutputMain = makeSplitter("spltOutputMain", Qt::Vertical, pnlMainFormBackground);
    pnlTopPlaceholder = makePanel("pnlTopPlaceholder", spltOutputMain);
    pnlOutputWindow = makePanel("pnlOutputWindow", spltOutputMain);
    spltOutputMain->addWidget(pnlTopPlaceholder);
    spltOutputMain->addWidget(pnlOutputWindow);
    // With stretch 1 for the upper part and 0 for the output window, extra height goes to the
    // upper part. The other splitters likewise stretch the side that holds the trace.
    spltOutputMain->setStretchFactor(0, 1);
    spltOutputMain->setStretchFactor(1, 0);
    background->addWidget(spltOutputMain);

    // Above it: the explorer on the left, the rest on the right.
    spltConfigExplMain = makeSplitter("spltConfigExplMain", Qt::Horizontal, pnlTopPlaceholder);
    pnlConfigExplorer = makePanel("pnlConfigExplorer", spltConfigExplMain);
    pnlMainBackground = makePanel("pnlMainBackground", spltConfigExplMain);
    spltConfigExplMain->addWidget(pnlConfigExplorer);
    spltConfigExplMain->addWidget(pnlMainBackground);
    spltConfigExplMain->setStretchFactor(0, 0);
    spltConfigExplMain->setStretchFactor(1, 1);
    pnlTopPlaceholder->layout()->addWidget(spltConfigExplMain);

    // On the right: the generator on top of the trace.
    spltGeneratorTrace = makeSplitter("spltGeneratorTrace", Qt::Vertical, pnlMainBackground);
    pnlGeneratorWindow = makePanel("pnlGeneratorWindow", spltGeneratorTrace);
    // The trace with the Signals window beside it.
    spltTraceSignals = makeSplitter("spltTraceSignals", Qt::Horizontal, spltGeneratorTrace);
    pnlTraceWindow = makePanel("pnlTraceWindow", spltTraceSignals);
    pnlSignalsWindow = makePanel("pnlSignalsWindow", spltTraceSignals);
    spltTraceSignals->addWidget(pnlTraceWindow);
    spltTraceSignals->addWidget(pnlSignalsWindow);
    spltTraceSignals->setStretchFactor(0, 1);
    spltTraceSignals->setStretchFactor(1, 0);
    // The initial state has to agree with the unchecked Signals action; SetSignalsVisible changes
    // both together later.
    pnlSignalsWindow->hide();
    // This splitter is handled apart from the other three: its width is stored here directly, and
    // layoutSignalsSplitter applies it. The width is taken over only while the window is shown, so
    // a hidden panel cannot overwrite the remembered value.
    connect(spltTraceSignals, &QSplitter::splitterMoved, this, [this] {
        if (m_signalsVisible)
            m_signalsWidth = pnlSignalsWindow->width();
        SetConfigModified(true);
    });
    spltGeneratorTrace->addWidget(pnlGeneratorWindow);
    spltGeneratorTrace->addWidget(spltTraceSignals);
    spltGeneratorTrace->setStretchFactor(0, 0);
    spltGeneratorTrace->setStretchFactor(1, 1);
    pnlMainBackground->layout()->addWidget(spltGeneratorTrace);

    setCentralWidget(pnlMainFormBackground);

    for (QSplitter *splitter : {spltOutputMain, spltConfigExplMain, spltGeneratorTrace}) {
        // The docked panels keep their extent when the window is resized; the trace takes the rest.
        splitter->installEventFilter(this);
        // A drag first stores the new extent and then marks the change, so that a later layout,
        // for instance on a window resize, starts from what the user chose.
        connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
            rememberPanelExtent(splitter);
            SetConfigModified(true);
        });
    }
}

// ---------------------------------------------------------------- shared state

bool TMainForm::MeasurementRunning() const
{
    // The pointer is null while the constructor is still running and once the destructor has
    // released the measurement, and callbacks may ask during either; the answer is then no.
    return m_measurement && m_measurement->MeasurementRunning();
}

bool TMainForm::ConfigModified() const
{
    return m_config->ConfigModified;
}

// Sets or clears the one flag, kept in the ConfigFile, that decides whether closing, opening or
// creating a configuration asks about saving. Showing a window or moving a splitter sets it, so
// code that applies a loaded state must clear it afterwards.
void TMainForm::SetConfigModified(bool value)
{
    m_config->ConfigModified = value;
}

QString TMainForm::ConfigFileName() const
{
    return m_config->ConfigFileName;
}

// The estimate is cut to whole units, not rounded: 12.9 is given as 12.
int TMainForm::GetBusload() const
{
    return m_busloadEstimator ? int(m_busloadEstimator->Load) : 0;
}

void TMainForm::UpdateCaption()
{
    // The configuration's folder is where the user works: file dialogs start there.
    if (ConfigFileName() != ConfigFile::Untitled && QFileInfo(ConfigFileName()).isAbsolute())
        RememberFileDialogFolder(ConfigFileName());
    // The caption reads "Trelvano - " followed by the file name, so callers must set
    // ConfigFileName before they call this.
    setWindowTitle(ProgramName + QStringLiteral(" - ") + ConfigFileName());
}

// ---------------------------------------------------------------- docked windows

void TMainForm::SetOutputVisible(bool visible)
{
    setDockedWindowVisible(m_outputVisible, actViewOutput, pnlOutputWindow, visible);
}

void TMainForm::SetGeneratorVisible(bool visible)
{
    setDockedWindowVisible(m_generatorVisible, actViewGenerator, pnlGeneratorWindow, visible);
}

// Works like the other docked windows, but has only its own inner splitter to lay out, because
// showing or hiding it takes width from the trace alone. The flag is set before the layout, which
// does nothing while the window counts as hidden.
void TMainForm::SetSignalsVisible(bool visible)
{
    m_signalsVisible = visible;
    setCheckedQuietly(actViewSignals, visible);
    pnlSignalsWindow->setVisible(visible);
    layoutSignalsSplitter();
    SetConfigModified(true);
}

void TMainForm::layoutSignalsSplitter()
{
    if (!m_signalsVisible)
        return;
    const int total = spltTraceSignals->width();
    // At least 100 pixels are kept for the trace where the width allows it. With a total of 600
    // and a remembered width of 260, the Signals window gets 260 and the trace 335. With a total
    // of 300 at most 195 is allowed, and the trace gets 100. The remembered width itself stays, so
    // it returns when there is room again.
    const int signalsWidth = qMin(m_signalsWidth, qMax(0, total - SplitterWidth - 100));
    // Blocked signals keep this call from reaching the splitterMoved handler, which takes a new
    // width as the user's and marks the configuration modified.
    const QSignalBlocker blocker(spltTraceSignals);
    spltTraceSignals->setSizes({qMax(0, total - SplitterWidth - signalsWidth), signalsWidth});
}

// Hands the configuration's list of databases to the loader, which reports its lines to the output
// window. The windows are not refreshed here but in databasesReloaded, when the loader sends its
// reloaded signal.
void TMainForm::loadDatabases()
{
    m_databases->Load(m_config->ConfigExplorer.Databases,
                      [this](const QString &line) { OutputForm->OutputLines().Add(line); });
}

void TMainForm::databasesReloaded()
{
    // Nothing of the old set may stay in a window: rows are laid out anew.
    m_traceDecoder->Forget();
    traceForm->SetDecoder(m_traceDecoder.get());
    // The watch is restarted before its update, so that the values shown are worked out with the
    // new definitions from the start and not continued from the old ones.
    m_signalWatch->Restart();
    m_signalWatch->Update();
    generatorForm->Model()->RefreshMessageNames();
    ConfigForm->Explorer().UpdateDatabaseNodes();
}

void TMainForm::SetConfigExplorerVisible(bool visible)
{
    setDockedWindowVisible(m_configExplorerVisible, actViewConfig, pnlConfigExplorer, visible);
}

// The flag is set before the panel appears and cleared only after it has gone.
void TMainForm::setDockedWindowVisible(bool &shown, QAction *action, QWidget *panel, bool visible)
{
    // layoutSplitter reads this flag and is also called by eventFilter when a splitter changes
    // size. Setting it early means that a resize caused by the appearing panel already counts the
    // panel as visible.
    if (visible)
        shown = true;
    setCheckedQuietly(action, visible);
    panel->setVisible(visible);
    shown = visible;
    // All splitters are laid out, not just the one concerned, because they are nested: hiding the
    // output window, for example, changes the height that the generator and the trace share.
    layoutSplitters();
    SetConfigModified(true);
}

// Each splitter gives its docked panel the remembered extent and the other side the rest.
void TMainForm::layoutSplitter(QSplitter *splitter)
{
    int fixedIndex = 0;
    int extent = 0;
    bool fixedVisible = false;
    if (splitter == spltOutputMain) {
        // The output window is the second child of its splitter; the explorer and the generator
        // are the first of theirs, so index 0 stays for them.
        fixedIndex = 1;
        extent = m_outputHeight;
        fixedVisible = m_outputVisible;
    } else if (splitter == spltConfigExplMain) {
        extent = m_configExplorerWidth;
        fixedVisible = m_configExplorerVisible;
    } else {
        extent = m_generatorHeight;
        fixedVisible = m_generatorVisible;
    }
    const int total = splitter->orientation() == Qt::Vertical ? splitter->height() : splitter->width();
    QList<int> sizes{0, 0};
    // The docked panel gets its extent first, limited to what is there, and the other side the
    // remainder. With a height of 600 and an extent of 120 the sizes are 120 and 475, the handle
    // taking 5. With a height of 100 they are 95 and 0. The stored extent is not reduced, so a
    // window made small and large again regains its division.
    if (fixedVisible) {
        const int fixed = qMin(extent, qMax(0, total - SplitterWidth));
        sizes[fixedIndex] = fixed;
        sizes[1 - fixedIndex] = qMax(0, total - SplitterWidth - fixed);
    } else {
        // A hidden panel takes no room, so the other side is given the whole length while the
        // panel's own entry keeps its remembered extent.
        sizes[fixedIndex] = extent;
        sizes[1 - fixedIndex] = total;
    }
    // Without the block this layout could be mistaken for a drag, and the splitterMoved handler
    // would store the limited size as the user's choice.
    const QSignalBlocker blocker(splitter);
    splitter->setSizes(sizes);
}

void TMainForm::layoutSplitters()
{
    for (QSplitter *splitter : {spltOutputMain, spltConfigExplMain, spltGeneratorTrace})
        layoutSplitter(splitter);
    layoutSignalsSplitter();
}

// The user dragged a splitter: its docked panel keeps the new extent.
void TMainForm::rememberPanelExtent(QSplitter *splitter)
{
    // A hidden panel's size says nothing about what the user wants, so the extent is stored only
    // while the panel's flag is set.
    if (splitter == spltOutputMain && m_outputVisible)
        m_outputHeight = pnlOutputWindow->height();
    else if (splitter == spltConfigExplMain && m_configExplorerVisible)
        m_configExplorerWidth = pnlConfigExplorer->width();
    else if (splitter == spltGeneratorTrace && m_generatorVisible)
        m_generatorHeight = pnlGeneratorWindow->height();
}

// Collects what the configuration stores about this window. Panel extents come from the remembered
// values and not from the widgets, so a hidden panel, or one squeezed by a small window, is saved
// with the size the user gave it.
MainWindowLayout TMainForm::CurrentLayout() const
{
    MainWindowLayout layout;
    layout.Maximized = isMaximized();
    // The measured size of a maximized window is that of the screen; stored as the normal size it
    // would leave nothing to restore to, so a fixed 900 by 600 stands in for it.
    layout.Width = layout.Maximized ? 900 : width();
    layout.Height = layout.Maximized ? 600 : height();
    layout.ToolbarVisible = actViewToolbar->isChecked();
    layout.ConfigExplorerWidth = m_configExplorerWidth;
    layout.ConfigExplorerVisible = m_configExplorerVisible;
    layout.GeneratorVisible = m_generatorVisible;
    layout.GeneratorHeight = m_generatorHeight;
    layout.OutputVisible = m_outputVisible;
    layout.OutputHeight = m_outputHeight;
    // isVisible() is also false while the whole window is hidden; the default height is stored
    // then, not a meaningless one.
    layout.TraceHeight = pnlTraceWindow->isVisible() ? pnlTraceWindow->height()
                                                     : MainWindowLayout().TraceHeight;
    layout.TraceScrolling = actTraceScroll->isChecked();
    layout.SignalsVisible = m_signalsVisible;
    layout.SignalsWidth = m_signalsWidth;
    return layout;
}

void TMainForm::ApplyLayout(const MainWindowLayout &layout)
{
    // The window system answers a resize or maximize later; those answers are no user's change.
    m_programResize = QDeadlineTimer(1000);
    // Size first, then the state: a maximized window keeps this as its normal size.
    if (isMaximized())
        setWindowState(windowState() & ~Qt::WindowMaximized);
    // The window must have left the maximized state before this, or the new size would not become
    // its normal size.
    resize(layout.Width, layout.Height);
    if (layout.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    setCheckedQuietly(actViewToolbar, layout.ToolbarVisible);
    toolBar->setVisible(layout.ToolbarVisible);

    // Every setter below lays out the splitters at once with the extents known at that moment. The
    // generator's and output window's heights are assigned after their panels are switched, so the
    // layout is only final with the call to layoutSplitters that follows.
    m_configExplorerWidth = layout.ConfigExplorerWidth;
    SetConfigExplorerVisible(layout.ConfigExplorerVisible);
    SetGeneratorVisible(layout.GeneratorVisible);
    m_generatorHeight = layout.GeneratorHeight;
    SetOutputVisible(layout.OutputVisible);
    m_outputHeight = layout.OutputHeight;
    // The trace panel takes what the others leave; its stored height follows from them.
    layoutSplitters();

    // The quiet change runs no handler, so the trace is told about the scrolling mode directly in
    // the next step.
    setCheckedQuietly(actTraceScroll, layout.TraceScrolling);
    traceForm->SetScrolling(layout.TraceScrolling);
    // Has to precede SetSignalsVisible, which applies the remembered width immediately.
    m_signalsWidth = layout.SignalsWidth;
    SetSignalsVisible(layout.SignalsVisible);
}

// ---------------------------------------------------------------- first showing, closing

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window is also shown again after being minimized or hidden; placing it and loading the
    // configuration must happen just once.
    if (m_shown)
        return;
    m_shown = true;
    // Centred on the screen.
    if (QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // The middle of the free area less half the window gives its corner. On a free area of
        // 1920 by 1040 the centre is (959, 519), so a window of 900 by 600 goes to (509, 219). A
        // maximized window is not moved.
        if (!isMaximized())
            move(available.center() - QPoint(width() / 2, height() / 2));
    }
    // Loading can throw, and an exception must not travel through Qt's event handling, so the
    // start-up steps run guarded like the actions.
    RunGuarded([this] { FormShow(); });
}

// Runs once, at the first showing. A configuration named on the command line takes precedence over
// the remembered one. The welcome text comes after loading, so it follows any lines that loading
// has put into the output window.
void TMainForm::FormShow()
{
    // 1. The windows were docked at creation.
    // 2.
    ConfigForm->setFocus();
    // 3.
    if (m_commandLineConfiguration.isEmpty())
        LoadMostRecentConfiguration();
    else
        LoadCommandLineConfiguration();
    // 4.
    ShowWelcome();
    // Until now resizeEvent ignored every size change, because they came from start-up and
    // loading. From here on a resize may count as the user's, compared with the size recorded
    // next.
    m_layoutReady = true;
    m_lastSize = size();
    m_programResize = QDeadlineTimer(1000); // the window manager may still place and size the window
}

void TMainForm::ShowWelcome()
{
    OutputForm->OutputLines().Add(GetWelcomeText(ProgramName));
}

// Asks first and cleans up second; the window stays open if the user cancels or if saving fails.
// An error in FormClose is reported but no longer stops the closing.
void TMainForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // RunGuarded answers false when the call threw, and canClose would then still hold its initial
    // true, so it is cleared here.
    if (!RunGuarded([&] { canClose = FormCloseQuery(); }))
        canClose = false; // a failed save keeps the program and its changes
    if (!canClose) {
        event->ignore();
        return;
    }
    RunGuarded([this] { FormClose(); });
    event->accept();
}

// True when the window may close. Without changes nothing is asked.
bool TMainForm::FormCloseQuery()
{
    if (!ConfigModified())
        return true;
    switch (askQuestion(ExitQuestion, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        actConfigSaveExecute();
        // A save the user cancelled in its file dialog leaves the changes unsaved: stay.
        return !ConfigModified();
    case QMessageBox::No:
        return true;
    // Cancel ends here, and the program goes on with its changes and any running measurement
    // untouched.
    default:
        return false;
    }
}

// A running measurement is stopped before the most recent configuration is recorded for the next
// start.
void TMainForm::FormClose()
{
    if (MeasurementRunning())
        actMeasureStopExecute();
    SaveMostRecentConfiguration();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    statusBar->fitToWindowWidth(width());
    // Three conditions must hold before a resize counts as a change by the user: start-up is over,
    // the size really differs, and the time allowed for answers to a program-made resize has run
    // out. That time is 1000 milliseconds from ApplyLayout or the first showing.
    if (m_layoutReady && size() != m_lastSize && m_programResize.hasExpired())
        SetConfigModified(true);
    // Updated on ignored resizes as well, so that a later event with the same size is not taken
    // for a new change.
    m_lastSize = size();
}

// ---------------------------------------------------------------- events

bool TMainForm::event(QEvent *event)
{
    // The hint of the control under the mouse goes to status panel 0.
    if (event->type() == QEvent::StatusTip) {
        // Taking the text here, and returning true, keeps QMainWindow from handling the tip in its
        // own way.
        statusBar->setPanelText(0, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// Installed on the application, this sees the events of all its widgets, so each case first checks
// that the event concerns this window. Returning true swallows an event; other events go on to
// their receiver.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Swallowing the event suppresses the tip on these buttons, while their actions keep the
        // tool tip text.
        if (m_noToolTipButtons.contains(watched))
            return true;
        break;
    case QEvent::Resize:
        // Only the resized splitter: the others keep what the user is dragging.
        if (watched == spltOutputMain || watched == spltConfigExplMain || watched == spltGeneratorTrace)
            layoutSplitter(static_cast<QSplitter *>(watched));
        break;
    case QEvent::KeyPress: {
        // Key preview: the first receiver of a key press in this window is the
        // focus widget (or the window itself); propagation to parents is not a new key.
        auto *widget = qobject_cast<QWidget *>(watched);
        // Dialogs opened by this window pass this test too, since F1 works in them. Windows that
        // do not belong to it get their keys without any preview.
        if (!widget || !ownsWindow(widget->window()))
            break;
        QWidget *focus = QApplication::focusWidget();
        if (watched != (focus ? focus : widget->window()))
            break;
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
            // Context help, here and in the dialogs this window owns: the page
            // of the nearest window that names one.
            for (QWidget *w = widget; w; w = w->parentWidget()) {
                const QString keyword = w->property("helpKeyword").toString();
                if (!keyword.isEmpty()) {
                    RunGuarded([&] { ShowHelp(keyword); });
                    return true;
                }
            }
            break;
        }
        if (widget->window() != this)
            break; // the key preview is this window's own
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only a single character from 1 to 255 is passed on: "a" (97) and "ü" (252) are, the euro
        // sign (8364) is not. The event is not swallowed, so the focused control receives the same
        // key afterwards. Characters above 127 become negative where char is signed.
        if (text.size() == 1 && text.at(0).unicode() > 0 && text.at(0).unicode() < 256)
            RunGuarded([&] { FormKeyPress(char(text.at(0).unicode())); });
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Climbs the chain of parents across window borders, so a dialog whose parent is another dialog of
// this window is recognised as well. A null window gives false.
bool TMainForm::ownsWindow(const QWidget *window) const
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void TMainForm::FormKeyPress(char key)
{
    m_measurement->KeyPress(key);
}

// Any dragged link or file is accepted at this point; whether it is a configuration file is
// decided in FormDropFiles after the drop.
void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Web addresses and other links that are not local files are dropped from the list, which
        // may leave it empty; FormDropFiles then returns at once.
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    RunGuarded([&] { FormDropFiles(files); });
}

// ---------------------------------------------------------------- seams

QMessageBox::StandardButton TMainForm::askQuestion(const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Question, ProgramName, text, buttons, this);
    return QMessageBox::StandardButton(box.exec());
}

void TMainForm::showMessage(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
}

// Returns an empty name when the dialog is cancelled, which callers take as a request to change
// nothing. A chosen file also sets the folder where the next dialog starts.
QString TMainForm::chooseOpenFileName()
{
    QFileDialog dialog(this, QString(), FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(ConfigFilter);
    dialog.setDefaultSuffix(QStringLiteral("trx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

QString TMainForm::chooseSaveFileName()
{
    // Asks before overwriting an existing file, for this run of the dialog only.
    QFileDialog dialog(this, QStringLiteral("Save configuration as"), FileDialogFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ConfigFilter);
    // A name typed without an extension is completed: "plant" becomes "plant.trx". FormDropFiles
    // accepts only this extension, so a file saved this way can be dropped on the window later.
    dialog.setDefaultSuffix(QStringLiteral("trx"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

// Serves loading and saving. An empty result means cancelled, and format then keeps the value the
// caller gave it. Otherwise format is derived from the chosen name and, failing that, from the
// selected file type.
QString TMainForm::chooseLogFileName(bool save, TLogFormat &format)
{
    QFileDialog dialog(this, QString(), FileDialogFolder());
    dialog.setNameFilters(LogFileFilters(!save));
    dialog.setDefaultSuffix(LogFormats().front().suffix);
    // The default suffix is a single setting of the dialog, so it has to follow whenever the user
    // picks another file type. Otherwise a name typed without an extension would get the suffix of
    // the first format.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(LogFormatInfo(LogFormatOfFilter(filter)).suffix);
    });
    if (save) {
        dialog.setWindowTitle(QStringLiteral("Save log file as"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // A typed extension that names a format wins over the file type left selected.
    const QString fileName = dialog.selectedFiles().constFirst();
    RememberFileDialogFolder(fileName);
    format = SaveLogFormatFor(fileName, LogFormatOfFilter(dialog.selectedNameFilter()));
    return fileName;
}

bool TMainForm::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------- measurement

void TMainForm::actMeasureStartExecute()
{
    m_measurement->Start();
}

// Does nothing when no measurement runs, so the explorer and FormClose can call it as freely as
// the menu.
void TMainForm::actMeasureStopExecute()
{
    if (MeasurementRunning())
        m_measurement->Stop();
}

// Switches the actions that depend on a running measurement. Loading and clearing would change the
// message list while it is being filled, so they wait until the measurement has stopped. Saving
// also needs at least one row in the trace.
void TMainForm::setMeasurementActions(bool running)
{
    actMeasureStart->setEnabled(!running);
    actMeasureStop->setEnabled(running);
    actTraceLoadLog->setEnabled(!running);
    actTraceClear->setEnabled(!running);
    // The pointer is tested because this method can be reached before the trace form exists.
    actTraceSaveLog->setEnabled(!running && traceForm && traceForm->RowCount() > 0);
}

// Changes the mark only. The trace's own pause state is not touched here, since the quiet change
// does not run actTracePauseExecute.
void TMainForm::uncheckTracePause()
{
    setCheckedQuietly(actTracePause, false);
}

void TMainForm::setCheckedQuietly(QAction *action, bool checked)
{
    // Menus and tool buttons follow the action through its change events, which
    // a signal blocker leaves alone.
    const QSignalBlocker blocker(action);
    action->setChecked(checked);
}

// Tells the trace, the signal values and the plots about a new run, so that none of them carries
// on from the previous one.
void TMainForm::traceMeasurementStarted()
{
    traceForm->MeasurementStarted();
    m_signalWatch->Restart();
    m_plots->MeasurementStarted();
}

void TMainForm::traceMeasurementStopped()
{
    traceForm->MeasurementStopped();
    // The Signals window is normally refreshed by the trace's timer, so the frames received after
    // its last tick would be missing without this call.
    m_signalWatch->Update(); // the frames since the last tick
    m_plots->MeasurementStopped();
}

void TMainForm::traceRebuild()
{
    traceForm->Rebuild();
}

void TMainForm::traceResetView()
{
    traceForm->ResetView();
}

bool TMainForm::tracePaused() const
{
    return traceForm->Paused();
}

void TMainForm::setStatusPanelText(int panel, const QString &text)
{
    statusBar->setPanelText(panel, text);
}

void TMainForm::setRunningIndicator(QChar indicator)
{
    statusBar->pnlRunningIndicator->setText(QString(indicator));
}

void TMainForm::showConnectionError(const QString &text)
{
    showMessage(QMessageBox::Warning, QStringLiteral("Connection Error"), text);
}

void TMainForm::reportError(const QString &message)
{
    showMessage(QMessageBox::Critical, QStringLiteral("Error"), message);
}

// Shows how far each replay has come beside its entry in the explorer.
void TMainForm::replayPositionsChanged()
{
    TConfigExplorer &explorer = ConfigForm->Explorer();
    const TReplayManager &replays = m_measurement->Replays();
    // Once nothing is replayed, every entry's position text is cleared, or the last one would stay
    // visible after the end.
    if (!replays.Running()) {
        for (int index = 0; index < explorer.settings().Replays.size(); ++index)
            explorer.SetReplayPosition(index, QString());
        return;
    }
    // The players are numbered on their own, so EntryIndex translates a player's number into its
    // entry in the explorer; the loop's counter would not do.
    for (int replay = 0; replay < replays.Count(); ++replay)
        explorer.SetReplayPosition(replays.EntryIndex(replay), replays.Player(replay).positionText());
}

// The tree is rebuilt because it shows the scripts, and the list is part of the configuration,
// hence the mark.
void TMainForm::scriptListChanged()
{
    SetConfigModified(true);
    ConfigForm->RebuildTree();
}

QString TMainForm::configFileName() const
{
    return ConfigFileName();
}

// ---------------------------------------------------------------- trace and view actions

void TMainForm::actTraceScrollExecute()
{
    traceForm->SetScrolling(actTraceScroll->isChecked());
    SetConfigModified(true);
}

// Unlike scrolling, a pause is not part of the saved layout, so the configuration is not marked
// modified.
void TMainForm::actTracePauseExecute()
{
    traceForm->SetPaused(actTracePause->isChecked());
}

// An empty trace offers nothing to clear or search, so those actions are switched off along with
// the rows.
void TMainForm::actTraceClearExecute()
{
    traceForm->ResetView();
    actTraceClear->setEnabled(false);
    actTraceFind->setEnabled(false);
    actTraceFindNext->setEnabled(false);
}

void TMainForm::actTraceCopyExecute()
{
    traceForm->mnuCopyClick();
}

void TMainForm::actTraceFindExecute()
{
    traceForm->Find();
}

void TMainForm::actTraceFindNextExecute()
{
    // Without an earlier search there is nothing to repeat, so F3 opens the search dialog instead.
    if (!traceForm->FindValid()) {
        actTraceFindExecute();
        return;
    }
    traceForm->vstMessages->setFocus();
    traceForm->FindNext(false);
}

// Replaces the trace with a log file's messages and brings everything that depends on the message
// list up to date. Cancelling the file dialog, or the loading itself, leaves the windows as they
// are.
void TMainForm::actTraceLoadLogExecute()
{
    TLogFormat format = TLogFormat::Trelvano; // loading recognises it by the content
    const QString fileName = chooseLogFileName(false, format);
    if (fileName.isEmpty())
        return;
    switch (traceForm->LoadLog(fileName)) {
    case TtraceForm::LogResult::Done:
        for (const QString &line : traceForm->LastLoadReport().texts())
            OutputForm->OutputLines().Add(line);
        // The trace rows are rebuilt first, then the signal values are started afresh and worked
        // out from the loaded messages, and the plots are read again. Each of these would
        // otherwise show data from before the loading.
        traceForm->Rebuild();
        m_signalWatch->Restart();
        m_signalWatch->Update();
        m_plots->Reload();
        // The quiet change leaves actTracePauseExecute out, as in uncheckTracePause.
        setCheckedQuietly(actTracePause, false);
        if (m_messageList->Count() > 0)
            actTraceSaveLog->setEnabled(true);
        m_measurement->ResetStatusBar();
        break;
    case TtraceForm::LogResult::Failed:
        // A file that is no log says so with the line that failed; one that
        // could not be read at all gets the general box.
        if (const QString &notALog = traceForm->LastLoadReport().errorText; !notALog.isEmpty())
            showMessage(QMessageBox::Critical, ProgramName, notALog);
        else
            showMessage(QMessageBox::Critical, ProgramName,
                        QStringLiteral("Could not read the log file. Make sure it is a Trelvano log file and try again."));
        break;
    case TtraceForm::LogResult::Cancelled:
        break;
    }
}

// The format comes from the file dialog. Messages that the chosen format cannot hold do not make
// the saving fail; a line in the output window says what was left out.
void TMainForm::actTraceSaveLogExecute()
{
    TLogFormat format = TLogFormat::Trelvano;
    const QString fileName = chooseLogFileName(true, format);
    if (fileName.isEmpty())
        return;
    const TtraceForm::LogResult result = traceForm->SaveLog(fileName, format);
    if (result == TtraceForm::LogResult::Failed)
        showMessage(QMessageBox::Critical, ProgramName,
                    QStringLiteral("Could not create the log file. Make sure its location is writable, and try again."));
    else if (const QString leftOut = traceForm->LastSaveReport().leftOutText(); !leftOut.isEmpty())
        OutputForm->OutputLines().Add(leftOut);
}

// The tool bar's visibility belongs to the saved layout, so switching it is a change. The actions'
// shortcuts go on working, since makeAction added them to the window itself.
void TMainForm::actViewToolbarExecute()
{
    toolBar->setVisible(actViewToolbar->isChecked());
    SetConfigModified(true);
}

// ---------------------------------------------------------------- help

QString TMainForm::HelpFilePath(const QString &keyword) const
{
    return ManualPagePath(keyword);
}

// Tells the two ways of failing apart, each with its own message: the page is missing, or it
// exists but no program opened it. True means that the desktop accepted the request.
bool TMainForm::ShowHelp(const QString &keyword)
{
    const QString path = HelpFilePath(keyword);
    if (!QFileInfo(path).isFile()) {
        showMessage(QMessageBox::Warning, QStringLiteral("Help"),
                    QStringLiteral("The help page \"%1\" was not found.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!openUrl(QUrl::fromLocalFile(path))) {
        showMessage(QMessageBox::Warning, QStringLiteral("Help"),
                    QStringLiteral("The help page \"%1\" could not be opened in the web browser.")
                        .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

void TMainForm::actHelpContentsExecute()
{
    ShowHelp(QStringLiteral("HTML/UserManual.html"));
}

void TMainForm::actHelpAboutExecute()
{
    ShowAboutBox(this, ProgramName);
}

// ---------------------------------------------------------------- configuration flows

void TMainForm::AskSaveChangedConfiguration()
{
    // The question comes only when there are changes. The answer decides about saving alone:
    // callers go on after either one, unless saving throws, in which case the guard around the
    // action ends it before anything is replaced.
    if (ConfigModified() && askQuestion(SaveChangedQuestion, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        actConfigSaveExecute();
}

// The measurement uses the generator, the filters and the explorer's settings, all of which a new
// configuration replaces, so it has to end before they change.
void TMainForm::StopForNewConfiguration()
{
    if (MeasurementRunning())
        m_measurement->StopAndClearForNewConfiguration();
}

// There is no file dialog to cancel here, so the measurement is stopped before the question is
// asked. The caption is updated last, when the configuration carries its untitled name again.
void TMainForm::actConfigNewExecute()
{
    StopForNewConfiguration();
    AskSaveChangedConfiguration();
    NewConfiguration();
    UpdateCaption();
}

void TMainForm::actConfigOpenExecute()
{
    AskSaveChangedConfiguration();
    const QString fileName = chooseOpenFileName();
    if (fileName.isEmpty())
        return;
    // Stopped only once a file is chosen, so a cancelled dialog leaves a running measurement
    // alone.
    StopForNewConfiguration();
    if (LoadConfiguration(fileName)) {
        // The name is taken over only after successful loading; if loading fails, the caption and
        // the next save still refer to the former file.
        m_config->ConfigFileName = fileName;
        UpdateCaption();
    }
}

// A configuration without a file of its own cannot be saved in place, so the user is asked for a
// name first.
void TMainForm::actConfigSaveExecute()
{
    if (ConfigFileName() != ConfigFile::Untitled)
        SaveConfiguration(ConfigFileName());
    else
        actConfigSaveAsExecute();
}

void TMainForm::actConfigSaveAsExecute()
{
    const QString fileName = chooseSaveFileName();
    if (fileName.isEmpty())
        return;
    SaveConfiguration(fileName);
    // Only after a successful save: a failed one has thrown and keeps the old name.
    m_config->ConfigFileName = fileName;
    UpdateCaption();
}

// Both failures, a missing file and an unreadable one, are reported and the program starts with
// the untitled configuration. The path is made absolute before it is stored, so a later save still
// finds the file if the working folder changes.
void TMainForm::LoadCommandLineConfiguration()
{
    SetConfigModified(false);
    const QFileInfo info(m_commandLineConfiguration);
    try {
        if (!info.isFile())
            reportError(QStringLiteral("Configuration file not found: %1")
                            .arg(QDir::toNativeSeparators(m_commandLineConfiguration)));
        else if (LoadConfiguration(info.absoluteFilePath()))
            m_config->ConfigFileName = info.absoluteFilePath();
    } catch (const ConfigError &error) {
        // As with the remembered file: go on with the untitled state.
        reportError(error.message());
    }
    // The end state counts as unchanged whatever happened above, so closing right after the start
    // asks nothing.
    SetConfigModified(false);
    UpdateCaption();
}

void TMainForm::FormDropFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    const QString fileName = files.constFirst();
    const QFileInfo info(fileName);
    // Of several dropped files just the first is looked at. "Plant.TRX" is accepted, since case is
    // ignored; "plant.trx.bak" is not, because its suffix is "bak". Dropping the file that is
    // already open has no effect.
    if (info.suffix().compare(QStringLiteral("trx"), Qt::CaseInsensitive) != 0 || !info.isFile()
        || fileName == ConfigFileName())
        return;
    AskSaveChangedConfiguration();
    StopForNewConfiguration();
    if (LoadConfiguration(fileName)) {
        m_config->ConfigFileName = fileName;
        UpdateCaption();
    }
}

void TMainForm::SaveConfiguration(const QString &fileName)
{
    // Layout, trace and plots keep their current state in the windows, so it is copied into the
    // configuration just before writing. Changing this step alone would save the values of the
    // last loading. A failed save throws, which callers rely on to keep the old file name.
    m_config->MainWindow = CurrentLayout();
    m_config->TraceWindow = traceForm->Settings();
    m_config->PlotWindows = m_plots->Settings();
    m_config->SaveConfiguration(fileName);
}

// The counterpart of SaveConfiguration: hands the loaded values to the windows. The explorer's
// tree is rebuilt before the databases are loaded, because databasesReloaded then updates the
// database nodes in it. The calls leave the configuration marked modified, so each caller clears
// the mark.
void TMainForm::ApplyConfigurationToWindows()
{
    ApplyLayout(m_config->MainWindow);
    traceForm->ApplySettings(m_config->TraceWindow);
    m_plots->Apply(m_config->PlotWindows);
    generatorForm->RefreshColumns();
    ConfigForm->RebuildTree();
    loadDatabases();
}

// False means that nothing was applied to the windows. The caller sets the file name and the
// caption, as the paths differ in where the name comes from.
bool TMainForm::LoadConfiguration(const QString &fileName)
{
    if (!m_config->LoadConfiguration(fileName))
        return false;
    ApplyConfigurationToWindows();
    // Showing and hiding the windows marked the configuration modified.
    SetConfigModified(false);
    return true;
}

// Applies the default values to the windows in the same way as a loaded file, then clears the mark
// that this leaves behind.
void TMainForm::NewConfiguration()
{
    m_config->NewConfiguration();
    ApplyConfigurationToWindows();
    SetConfigModified(false);
}

void TMainForm::SaveMostRecentConfiguration()
{
    m_config->SaveMostRecentConfiguration();
}

void TMainForm::LoadMostRecentConfiguration()
{
    SetConfigModified(false);
    // Kept to tell afterwards whether loading has given the configuration a file name.
    const QString before = ConfigFileName();
    try {
        m_config->LoadMostRecentConfiguration();
    } catch (const ConfigError &error) {
        // The remembered file cannot be read: go on with the untitled state.
        reportError(error.message());
    }
    // The windows are set up again if user settings exist or a file was loaded. On a first start,
    // with neither, they keep the state the constructor gave them. This also runs after a reported
    // error, since the settings may exist although the file could not be read.
    if (m_config->UserSettings().exists() || ConfigFileName() != before)
        ApplyConfigurationToWindows();
    SetConfigModified(false);
    UpdateCaption();
}
