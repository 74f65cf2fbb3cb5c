// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editormainunit.h"

#include "editor/compileoutput.h"
#include "editor/editorarguments.h"
#include "editor/editortab.h"
#include "editor/finddialogunit.h"
#include "editor/settingsdialogunit.h"
#include "editor/messageposition.h"
#include "editor/scriptfile.h"
#include "editor/textsearch.h"
#include "main/aboutunit.h"
#include "main/applicationunit.h"
#include "main/imagelistunit.h"
#include "main/manualfolder.h"
#include "main/titlepanelunit.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "scripting/scriptengine.h"

#include "editor/qscintilla.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace Quillotra {

namespace {

// Runs the main window of a script editor: tabbed pages, an output pane, search, compiling and the
// watch on files that other programs change. Commands arrive as actions or events and work on the
// page ActivePage returns; scheduleUpdate and UpdateActions then bring captions, enabled states
// and status panels in line with that page. OpenFile creates the pages, and savePage decides
// whether a save, a close or a compile may go on. Output passes through m_outputLines, whose
// observer calls fill the pane.
const QString ProgramName = QStringLiteral("Quillotra");
const QString ScriptFilter = QStringLiteral("Trelvano Script (*.pas)");
const QString HelpKeyword = QStringLiteral("HTML/Scripting.html");
constexpr int ToolBarHeight = 26;   // pixels
constexpr int OutputHeight = 91;    // pixels
constexpr int CaretPanelWidth = 200;
constexpr int LinesPanelWidth = 100;

// A picture of the desktop's icon theme, or the image list's entry without one.
QIcon picture(const char *themeName, int imageIndex)
{
    const QIcon fallback = imageListIcon(imageIndex); // also picks the icon theme
    return QIcon::fromTheme(QString::fromLatin1(themeName), fallback);
}

// Desktop themes have no "save all" picture: two of the save picture, one behind the other.
QIcon saveAllPicture(const QIcon &save)
{
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // Both copies take three quarters of the square and sit in opposite corners: at size 16
        // part is 12, so one is drawn at (4, 0) and the second, on top of it, at (0, 4).
        const int part = size * 3 / 4;
        painter.drawPixmap(size - part, 0, save.pixmap(part, part));
        painter.drawPixmap(0, size - part, save.pixmap(part, part));
        // The painter must let go of the pixmap before the icon takes a copy of it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Scintilla counts positions in bytes of UTF-8; searches run over characters.
qsizetype characterIndex(const QByteArray &utf8, qsizetype bytePosition)
{
    // Decodes the bytes before the position and counts the UTF-16 units they give: in "äb" byte
    // position 2 is index 1. The qMin keeps a position past the end from reading beyond the
    // buffer.
    return QString::fromUtf8(utf8.constData(), qMin(bytePosition, utf8.size())).size();
}

qsizetype bytePosition(const QString &text, qsizetype characterIndex)
{
    // The way back from characterIndex: encodes the text before the index and counts its bytes, so
    // index 1 in "äb" is byte 2. The cost grows with the index, which is why ReplaceAll adds up
    // its positions instead of calling this for each match.
    return QStringView(text).left(characterIndex).toUtf8().size();
}

// Copies the whole text out of Scintilla. The pointer it hands out is good only until the document
// changes, so callers that edit afterwards, as ReplaceAll does, need this copy.
QByteArray editorBytes(QsciScintilla &editor)
{
    const auto length = qsizetype(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    const auto *data = reinterpret_cast<const char *>(
        editor.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArray(data, length);
}

} // namespace

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(QWidget *parent, const TEditorSettingsStore &settingsStore)
    : QMainWindow(parent), m_settingsStore(settingsStore)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ProgramName);
    setProperty("helpKeyword", HelpKeyword);
    setAcceptDrops(true);
    resize(855, 755);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    // Must exist before createPanels, whose tab signal calls scheduleUpdate. With an interval of 0
    // it fires when control is back in the event loop, so a run of editor signals costs one
    // UpdateActions.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(0);
    connect(m_idleTimer, &QTimer::timeout, this, &TMainForm::UpdateActions);
    // Loaded before the menus are built and before a page can open: rebuildRecentMenu reads the
    // list, and OpenFile applies the settings to its new page.
    m_settings = m_settingsStore.load();
    m_recentFiles = m_settingsStore.loadRecentFiles();

    // Changes come in bursts (a save by another editor is several events).
    m_outsideCheckTimer = new QTimer(this);
    // Starting a running timer begins its 200 ms again, so the check comes after the events have
    // paused, not after the first of them.
    m_outsideCheckTimer->setSingleShot(true);
    m_outsideCheckTimer->setInterval(200);
    // No question pops up while another window is in front; event() runs the same check when this
    // window is activated.
    connect(m_outsideCheckTimer, &QTimer::timeout, this, [this] {
        if (isActiveWindow())
            CheckOutsideChanges();
    });
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_outsideCheckTimer, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_outsideCheckTimer, qOverload<>(&QTimer::start));

    // The order matters: menus and tool bar take the actions, the handlers set up in createPanels
    // use the output menu's entries, and UpdateActions at the end writes to the status panels.
    createActions();
    createMenus();
    createToolBar();
    createPanels();
    createStatusBar();
    FindDialog = new TFindDialog(this);
    // The searches read LastSearch, not the dialog, so the text is stored first. That also lets
    // Find Next repeat the search after the dialog is closed.
    connect(FindDialog, &TFindDialog::findRequested, this, [this] {
        LastSearch = FindDialog->findText();
        SearchNext();
    });
    connect(FindDialog, &TFindDialog::replaceRequested, this, [this] {
        LastSearch = FindDialog->findText();
        ReplaceNext(FindDialog->replaceText());
    });
    connect(FindDialog, &TFindDialog::replaceAllRequested, this, [this] {
        LastSearch = FindDialog->findText();
        ReplaceAll(FindDialog->replaceText());
    });
    rebuildRecentMenu();

    // Set after createPanels because the observer calls write to mmoOutput.
    m_outputLines.setObserver(this);
    // An empty pane has sent no textChanged yet, so the flag and the output menu's entries get
    // their first state here.
    SetOutputEmpty(true);
    LastSearch.clear();
    UpdateActions();
}

TMainForm::~TMainForm()
{
    // Cuts the link first, so that no line added or cleared during destruction calls back into a
    // window that is going away.
    m_outputLines.setObserver(nullptr);
}

void TMainForm::createActions()
{
    // Builds an action and makes it the window's own. An action without a hint shows its caption
    // as the tool tip, without the access key mark: "&Contents..." becomes "Contents...".
    auto make = [this](const char *name, const QString &caption, const QString &hint,
                       const QKeySequence &shortcut, const QIcon &icon) {
        auto *action = new QAction(icon, caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        action->setStatusTip(hint);
        action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        addAction(action); // shortcuts work whatever has the focus
        return action;
    };
    using namespace ImageIndex;
    actFileNew = make("actFileNew", QStringLiteral("&New Script"), QStringLiteral("Create a new script"),
                      QKeySequence(QStringLiteral("Ctrl+N")), picture("document-new", ConfigNew));
    actFileOpen = make("actFileOpen", QStringLiteral("&Open script..."), QStringLiteral("Open an existing script"),
                       QKeySequence(QStringLiteral("Ctrl+O")), picture("document-open", ConfigOpen));
    actFileSave = make("actFileSave", QStringLiteral("&Save Script"), QStringLiteral("Save the active script"),
                       QKeySequence(QStringLiteral("Ctrl+S")), picture("document-save", ConfigSave));
    actFileSaveAs = make("actFileSaveAs", QStringLiteral("Save Script &As..."),
                         QStringLiteral("Save the active script to a specific file"),
                         QKeySequence(QStringLiteral("Ctrl+Alt+S")), picture("document-save-as", ConfigSaveAs));
    // Draws its picture from the icon of actFileSave, which therefore has to be created before it.
    actFileSaveAll = make("actFileSaveAll", QStringLiteral("Sav&e All Scripts"),
                          QStringLiteral("Save all opened scripts"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                          saveAllPicture(actFileSave->icon()));
    actFileClose = make("actFileClose", QStringLiteral("&Close Script"), QStringLiteral("Close the active script"),
                        QKeySequence(QStringLiteral("Ctrl+W")), picture("document-close", ClosePanel));
    actFileExit = make("actFileExit", QStringLiteral("E&xit Program"), QStringLiteral("Exit the program"),
                       QKeySequence(QStringLiteral("Alt+F4")), picture("application-exit", ProgramExit));
    actBuildCompile = make("actBuildCompile", QStringLiteral("&Compile Script"),
                           QStringLiteral("Perform syntax check on the active script"),
                           QKeySequence(Qt::Key_F9), imageListIcon(Compile));
    actEditUndo = make("actEditUndo", QStringLiteral("&Undo"), QStringLiteral("Undo the previous action"),
                       QKeySequence(QStringLiteral("Ctrl+Z")), picture("edit-undo", ClearRemove));
    actEditRedo = make("actEditRedo", QStringLiteral("&Redo"), QStringLiteral("Redo the previous action"),
                       QKeySequence(QStringLiteral("Ctrl+Y")), picture("edit-redo", ClearRemove));
    actEditCut = make("actEditCut", QStringLiteral("Cu&t"), QStringLiteral("Cut the selected text to the clipboard"),
                      QKeySequence(QStringLiteral("Ctrl+X")), imageListIcon(Cut));
    actEditCopy = make("actEditCopy", QStringLiteral("&Copy"),
                       QStringLiteral("Copy the selected text to the clipboard"),
                       QKeySequence(QStringLiteral("Ctrl+C")), imageListIcon(ImageIndex::Copy));
    actEditPaste = make("actEditPaste", QStringLiteral("&Paste"), QStringLiteral("Paste text from the clipboard"),
                        QKeySequence(QStringLiteral("Ctrl+V")), imageListIcon(Paste));
    actEditSelectAll = make("actEditSelectAll", QStringLiteral("Select A&ll"), QStringLiteral("Select all text"),
                            QKeySequence(QStringLiteral("Ctrl+A")), picture("edit-select-all", ClearAll));
    actSearchFind = make("actSearchFind", QStringLiteral("&Find..."), QStringLiteral("Search for text"),
                         QKeySequence(QStringLiteral("Ctrl+F")), imageListIcon(Find));
    actSearchFindNext = make("actSearchFindNext", QStringLiteral("Find &Next"),
                             QStringLiteral("Search again for the same text"), QKeySequence(Qt::Key_F3),
                             imageListIcon(FindNext));
    actSearchReplace = make("actSearchReplace", QStringLiteral("&Replace..."),
                            QStringLiteral("Replace text with other text"), QKeySequence(QStringLiteral("Ctrl+H")),
                            picture("edit-find-replace", Find));
    actSearchGotoLine = make("actSearchGotoLine", QStringLiteral("&Go to Line..."),
                             QStringLiteral("Move the caret to a line of the active script"),
                             QKeySequence(QStringLiteral("Ctrl+G")), picture("go-jump", FindNext));
    actEditSettings = make("actEditSettings", QStringLiteral("Editor &Settings..."),
                           QStringLiteral("Set the tab width, the indentation and the font size"), {},
                           picture("preferences-system", Configure));
    actHelpContents = make("actHelpContents", QStringLiteral("&Contents..."), {}, {}, imageListIcon(HelpContents));
    const QIcon reference = picture("text-html", HelpContents);
    actHelpRefDatatypes = make("actHelpRefDatatypes", QStringLiteral("Data types..."), {}, {}, reference);
    actHelpRefFuncsProcs = make("actHelpRefFuncsProcs", QStringLiteral("Functions and procedures..."), {}, {},
                                reference);
    actHelpRefClasses = make("actHelpRefClasses", QStringLiteral("Classes..."), {}, {}, reference);
    actHelpRefRecordsEnums = make("actHelpRefRecordsEnums", QStringLiteral("Records and enumerations..."), {}, {},
                                  reference);
    actHelpAbout = make("actHelpAbout", QStringLiteral("A&bout..."), QStringLiteral("Display program's about information"),
                        {}, imageListIcon(HelpAbout));

    // The actions that need an open page. UpdateActions switches them together, so a new command
    // that works on a page belongs in this list; without it the command stays enabled when no
    // script is open.
    m_pageActions = {actFileSave, actFileSaveAs, actFileSaveAll, actFileClose, actBuildCompile,
                     actEditUndo, actEditRedo, actEditCut, actEditCopy, actEditPaste,
                     actEditSelectAll, actSearchFind, actSearchFindNext, actSearchReplace, actSearchGotoLine};

    connect(actFileNew, &QAction::triggered, this, &TMainForm::actFileNewExecute);
    connect(actFileOpen, &QAction::triggered, this, &TMainForm::actFileOpenExecute);
    connect(actFileSave, &QAction::triggered, this, &TMainForm::actFileSaveExecute);
    connect(actFileSaveAs, &QAction::triggered, this, &TMainForm::actFileSaveAsExecute);
    connect(actFileSaveAll, &QAction::triggered, this, &TMainForm::actFileSaveAllExecute);
    connect(actFileClose, &QAction::triggered, this, &TMainForm::actFileCloseExecute);
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);
    connect(actBuildCompile, &QAction::triggered, this, &TMainForm::actBuildCompileExecute);
    // runOnEditor takes a plain function pointer, so the inner lambdas must not capture anything;
    // they get the page as their argument.
    connect(actEditUndo, &QAction::triggered, this, [this] { runOnEditor([](TEditorTabsheet &p) { p.Editor->undo(); }); });
    connect(actEditRedo, &QAction::triggered, this, [this] { runOnEditor([](TEditorTabsheet &p) { p.Editor->redo(); }); });
    connect(actEditCut, &QAction::triggered, this, [this] { runOnEditor([](TEditorTabsheet &p) { p.Editor->cut(); }); });
    connect(actEditCopy, &QAction::triggered, this, [this] { runOnEditor([](TEditorTabsheet &p) { p.Editor->copy(); }); });
    connect(actEditPaste, &QAction::triggered, this, [this] { runOnEditor([](TEditorTabsheet &p) { p.Editor->paste(); }); });
    connect(actEditSelectAll, &QAction::triggered, this,
            [this] { runOnEditor([](TEditorTabsheet &p) { p.Editor->selectAll(true); }); });
    // Find and replace share one dialog and actSearchFindExecute, so the mode has to be set before
    // the dialog is shown.
    connect(actSearchFind, &QAction::triggered, this, [this] {
        FindDialog->setReplaceMode(false);
        actSearchFindExecute();
    });
    connect(actSearchFindNext, &QAction::triggered, this, &TMainForm::actSearchFindNextExecute);
    connect(actSearchReplace, &QAction::triggered, this, &TMainForm::actSearchReplaceExecute);
    connect(actSearchGotoLine, &QAction::triggered, this, &TMainForm::actSearchGotoLineExecute);
    connect(actEditSettings, &QAction::triggered, this, &TMainForm::actEditSettingsExecute);
    connect(actHelpContents, &QAction::triggered, this, [this] { ShowHelp(HelpKeyword); });
    connect(actHelpRefDatatypes, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("HTML/Datatypes.html")); });
    connect(actHelpRefFuncsProcs, &QAction::triggered, this,
            [this] { ShowHelp(QStringLiteral("HTML/Functionsandprocedures.html")); });
    connect(actHelpRefClasses, &QAction::triggered, this, [this] { ShowHelp(QStringLiteral("HTML/Classes.html")); });
    connect(actHelpRefRecordsEnums, &QAction::triggered, this,
            [this] { ShowHelp(QStringLiteral("HTML/Recordsandenumerations.html")); });
    connect(actHelpAbout, &QAction::triggered, this, &TMainForm::actHelpAboutExecute);

    // F1: the window's help page.
    auto *contextHelp = new QAction(this);
    contextHelp->setObjectName(QStringLiteral("actHelpContext"));
    contextHelp->setShortcut(QKeySequence::HelpContents);
    addAction(contextHelp);
    // The page name comes from the property set in the constructor and is read at each key press,
    // so changing the property later changes what the key opens.
    connect(contextHelp, &QAction::triggered, this, [this] { ShowHelp(property("helpKeyword").toString()); });
}

void TMainForm::createMenus()
{
    auto menu = [this](const char *name, const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        m->setToolTipsVisible(true);
        return m;
    };
    mnuFile = menu("mnuFile", QStringLiteral("&File"));
    mnuFile->addActions({actFileNew, actFileOpen});
    mnuRecent = mnuFile->addMenu(QStringLiteral("&Recent Scripts"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    mnuFile->addActions({actFileSave, actFileSaveAs, actFileSaveAll, actFileClose});
    mnuFile->addSeparator();
    mnuFile->addAction(actFileExit);

    mnuEdit = menu("mnuEdit", QStringLiteral("&Edit"));
    mnuEdit->addActions({actEditUndo, actEditRedo});
    mnuEdit->addSeparator();
    mnuEdit->addActions({actEditCut, actEditCopy, actEditPaste, actEditSelectAll});
    mnuEdit->addSeparator();
    mnuEdit->addAction(actEditSettings);

    mnuSearch = menu("mnuSearch", QStringLiteral("&Search"));
    mnuSearch->addActions({actSearchFind, actSearchFindNext, actSearchReplace});
    mnuSearch->addSeparator();
    mnuSearch->addAction(actSearchGotoLine);

    mnuBuild = menu("mnuBuild", QStringLiteral("&Build"));
    mnuBuild->addAction(actBuildCompile);

    mnuHelp = menu("mnuHelp", QStringLiteral("?"));
    mnuHelp->addAction(actHelpContents);
    mnuReferences = mnuHelp->addMenu(QStringLiteral("&References"));
    mnuReferences->setObjectName(QStringLiteral("mnuReferences"));
    mnuReferences->addActions({actHelpRefDatatypes, actHelpRefFuncsProcs, actHelpRefClasses, actHelpRefRecordsEnums});
    mnuHelp->addSeparator();
    mnuHelp->addAction(actHelpAbout);

    // "X" at the right end of the menu bar closes the active script.
    mnuClose = new QToolButton(menuBar());
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    mnuClose->setText(QStringLiteral("X"));
    mnuClose->setAutoRaise(true);
    mnuClose->setToolTip(actFileClose->statusTip());
    mnuClose->setAccessibleName(QStringLiteral("Close script"));
    connect(mnuClose, &QToolButton::clicked, actFileClose, &QAction::trigger);
    // The button is not an action's own widget, so it has to follow the enabled state by itself.
    // Changes of actFileClose reach it through this signal.
    connect(actFileClose, &QAction::changed, mnuClose, [this] { mnuClose->setEnabled(actFileClose->isEnabled()); });
    menuBar()->setCornerWidget(mnuClose, Qt::TopRightCorner);

    PpmEditor = new QMenu(this);
    PpmEditor->setObjectName(QStringLiteral("PpmEditor"));
    PpmEditor->addActions({actEditCut, actEditCopy, actEditPaste, actEditSelectAll});
    PpmEditor->addSeparator();
    // The same submenu object hangs in the help menu and in the editor's context menu, so an entry
    // added to it shows up in both.
    PpmEditor->addMenu(mnuReferences);

    // The output menu shows the usual keys; they act on the whole pane.
    PpmOutput = new QMenu(this);
    PpmOutput->setObjectName(QStringLiteral("PpmOutput"));
    // The text after the tab is only displayed as a key; it assigns no shortcut. The keys
    // themselves are handled in outputKey while the pane has the focus.
    mnuOutputCut = PpmOutput->addAction(imageListIcon(ImageIndex::Cut), QStringLiteral("Cut\tCtrl+X"));
    mnuOutputCut->setObjectName(QStringLiteral("mnuOutputCut"));
    mnuOutputCopy = PpmOutput->addAction(imageListIcon(ImageIndex::Copy), QStringLiteral("Copy\tCtrl+C"));
    mnuOutputCopy->setObjectName(QStringLiteral("mnuOutputCopy"));
    PpmOutput->addSeparator();
    mnuOutputClear = PpmOutput->addAction(imageListIcon(ImageIndex::ClearRemove), QStringLiteral("Clear"));
    mnuOutputClear->setObjectName(QStringLiteral("mnuOutputClear"));
    connect(mnuOutputCut, &QAction::triggered, this, &TMainForm::OutputCut);
    connect(mnuOutputCopy, &QAction::triggered, this, &TMainForm::OutputCopy);
    connect(mnuOutputClear, &QAction::triggered, this, &TMainForm::OutputClear);
}

void TMainForm::createToolBar()
{
    ToolBar = addToolBar(QStringLiteral("Tool bar"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setAccessibleName(QStringLiteral("Tool bar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setFixedHeight(ToolBarHeight);
    ToolBar->setIconSize(QSize(16, 16));
    // The tool bar's entry in the window's own context menu stays visible but disabled, so the bar
    // cannot be hidden there.
    ToolBar->toggleViewAction()->setEnabled(false);
    ToolBar->addActions({actFileNew, actFileOpen, actFileSave, actFileSaveAll});
    ToolBar->addSeparator();
    ToolBar->addActions({actEditUndo, actEditRedo});
    ToolBar->addSeparator();
    ToolBar->addActions({actSearchFind, actSearchFindNext});
    ToolBar->addSeparator();
    ToolBar->addActions({actEditCut, actEditCopy, actEditPaste});
    ToolBar->addSeparator();
    ToolBar->addAction(actBuildCompile);
}

void TMainForm::createPanels()
{
    splitterEditOutput = new QSplitter(Qt::Vertical, this);
    splitterEditOutput->setObjectName(QStringLiteral("splitterEditOutput"));
    splitterEditOutput->setChildrenCollapsible(false);

    // A stack of two: index 0 shows the tabs, index 1 the hint that no script is open. The
    // addWidget calls below fix these numbers, which UpdateActions and the tab signal rely on.
    m_mainArea = new QStackedWidget(splitterEditOutput);
    m_mainArea->setObjectName(QStringLiteral("MainArea"));
    PageCtrlEditor = new QTabWidget(m_mainArea);
    PageCtrlEditor->setObjectName(QStringLiteral("PageCtrlEditor"));
    PageCtrlEditor->setAccessibleName(QStringLiteral("Open scripts"));
    PageCtrlEditor->setDocumentMode(true);
    PageCtrlEditor->setMovable(false);
    // Comes when another tab gets current and also when the last one goes. The title and the stack
    // change at once; the costlier rest waits for the idle timer.
    connect(PageCtrlEditor, &QTabWidget::currentChanged, this, [this] {
        updateCaption();
        scheduleUpdate();
        m_mainArea->setCurrentIndex(PageCount() > 0 ? 0 : 1);
    });
    lblNoScript = new QLabel(QStringLiteral("No script is open.\n\n"
                                            "Open one with File > Open script (Ctrl+O), create one with "
                                            "File > New Script (Ctrl+N),\nor drop .pas files here."),
                             m_mainArea);
    lblNoScript->setObjectName(QStringLiteral("lblNoScript"));
    lblNoScript->setAlignment(Qt::AlignCenter);
    lblNoScript->setWordWrap(true);
    lblNoScript->setForegroundRole(QPalette::PlaceholderText); // the grey of a hint, still readable
    m_mainArea->addWidget(PageCtrlEditor);
    m_mainArea->addWidget(lblNoScript);
    m_mainArea->setCurrentIndex(1);

    pnlOutput = new QWidget(splitterEditOutput);
    pnlOutput->setObjectName(QStringLiteral("pnlOutput"));
    auto *outputLayout = new QHBoxLayout(pnlOutput);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->setSpacing(0);
    pnlTitle = new TTitlePanel(Qt::Vertical, QStringLiteral("Output"),
                               imageListIcon(ImageIndex::TitleOutput), {}, pnlOutput);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    mmoOutput = new QPlainTextEdit(pnlOutput);
    mmoOutput->setObjectName(QStringLiteral("mmoOutput"));
    mmoOutput->setAccessibleName(QStringLiteral("Compiler output"));
    mmoOutput->setReadOnly(true);
    mmoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Lines are appended by code and the user cannot edit them, so an undo history would only take
    // memory for every line.
    mmoOutput->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    mmoOutput->setFont(font);
    mmoOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pane gets the focus before its menu opens, so that keys pressed afterwards go through
    // outputKey and not to the editor.
    connect(mmoOutput, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        mmoOutput->setFocus();
        PpmOutput->exec(mmoOutput->mapToGlobal(pos));
    });
    // OutputEmpty follows the pane's document itself, so lines added, cleared or cut need no extra
    // call to keep the menu entries right.
    connect(mmoOutput, &QPlainTextEdit::textChanged, this,
            [this] { SetOutputEmpty(mmoOutput->document()->isEmpty()); });
    // Two filters for two kinds of event: double clicks arrive at the viewport, keys at the text
    // widget. eventFilter tells them apart by the watched object.
    mmoOutput->viewport()->installEventFilter(this);
    mmoOutput->installEventFilter(this);
    outputLayout->addWidget(pnlTitle);
    outputLayout->addWidget(mmoOutput, 1);

    splitterEditOutput->addWidget(m_mainArea);
    splitterEditOutput->addWidget(pnlOutput);
    // Growing the window gives the added height to the pages; the output pane keeps its own.
    splitterEditOutput->setStretchFactor(0, 1);
    splitterEditOutput->setStretchFactor(1, 0);
    // height() is still the 755 set in the constructor, so the pages ask for 664 pixels and the
    // output pane for 91.
    splitterEditOutput->setSizes({height() - OutputHeight, OutputHeight});
    setCentralWidget(splitterEditOutput);
}

void TMainForm::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(true);
    const char *names[5] = {"pnlHint", "pnlCaret", "pnlLines", "pnlEncoding", "pnlLineEnd"};
    // A screen reader reads a panel's name: its text, with what it is about as the description.
    const char *described[5] = {"Hint", "Caret position", "Line count", "Encoding of the file",
                                "Line ends of the file"};
    for (int i = 0; i < 5; ++i) {
        statusPanels[i] = new QLabel(bar);
        statusPanels[i]->setObjectName(QString::fromLatin1(names[i]));
        statusPanels[i]->setAccessibleDescription(QString::fromLatin1(described[i]));
    }
    // Panel 0 takes what the others leave.
    statusPanels[1]->setFixedWidth(CaretPanelWidth);
    statusPanels[2]->setFixedWidth(LinesPanelWidth);
    bar->addWidget(statusPanels[0], 1);
    // Permanent widgets stand at the right end and stay visible when the status bar shows a
    // temporary message.
    for (int i = 1; i < 5; ++i)
        bar->addPermanentWidget(statusPanels[i]);
}

// ---------------------------------------------------------------- pages

int TMainForm::PageCount() const
{
    return PageCtrlEditor->count();
}

// Gives null for an index outside the tabs, since QTabWidget then returns no widget and the cast
// passes null on.
TEditorTabsheet *TMainForm::Page(int index) const
{
    return qobject_cast<TEditorTabsheet *>(PageCtrlEditor->widget(index));
}

// Null when no script is open; the commands test for this even though their actions are disabled
// then, because keys, signals and other methods can reach them too.
TEditorTabsheet *TMainForm::ActivePage() const
{
    return qobject_cast<TEditorTabsheet *>(PageCtrlEditor->currentWidget());
}

// Compares the paths as text and normalises nothing: two spellings of one file count as two files.
// Pass the path in the absolute form in which OpenFile got it.
int TMainForm::PageIndexOfFile(const QString &path) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i)->FileName == path)
            return i;
    return -1;
}

QString TMainForm::FileNameOfPage(int index) const
{
    if (index < 0 || index >= PageCount())
        return {};
    return Page(index)->FileName;
}

// Opens a file as a page or brings its page to the front if it has one. A path that does not exist
// is created from the script template first, which is how New Script works; callers that must not
// create files test for the file beforehand. Failures are reported to the user here and give
// false.
bool TMainForm::OpenFile(const QString &path)
{
    const int existing = PageIndexOfFile(path);
    if (existing >= 0) {
        PageCtrlEditor->setCurrentIndex(existing);
        return true;
    }
    try {
        if (!QFileInfo::exists(path))
            writeScriptFile(path, GetScriptTemplate() + QStringLiteral("\r\n"), TScriptEncoding::Utf8);
        // The page has no parent until addTab takes it, so a failed load has to delete it by hand
        // before the error goes on to the outer handler.
        auto *page = new TEditorTabsheet;
        try {
            page->SetFileName(path);
            // The settings and the name are in place before the text is read; the signals are
            // connected only after it, so loading does not trigger the window's handlers.
            page->ApplySettings(m_settings);
            page->LoadFromFile(path);
        } catch (...) {
            delete page;
            throw;
        }
        QsciScintilla *editor = page->Editor;
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this,
                [this, editor](const QPoint &pos) { PpmEditor->exec(editor->mapToGlobal(pos)); });
        // Keys reach the editor and drags its viewport; eventFilter needs to see both.
        editor->viewport()->installEventFilter(this);
        editor->installEventFilter(this);
        connect(editor, &QsciScintilla::cursorPositionChanged, this, &TMainForm::scheduleUpdate);
        connect(editor, &QsciScintilla::selectionChanged, this, &TMainForm::scheduleUpdate);
        connect(editor, &QsciScintilla::modificationChanged, this, &TMainForm::scheduleUpdate);
        connect(editor, &QsciScintilla::linesChanged, this, &TMainForm::scheduleUpdate);
        // The page is captured as a raw pointer. With the page as sender the connection ends when
        // closePage deletes it, so the lambda cannot run afterwards.
        connect(page, &QWidget::windowTitleChanged, this, [this, page] { refreshCaption(page); });
        connect(page, &TEditorTabsheet::unencodableTextAdded, this,
                [this, page](const QString &character) { askForUtf8(page, character); });
        const int index = PageCtrlEditor->addTab(page, PageCaption(page));
        PageCtrlEditor->setTabToolTip(index, path);
        PageCtrlEditor->setCurrentIndex(index);
        updateCaption();
        // Watching and the recent list come after the load has succeeded, so a file that could not
        // be read enters neither.
        watchFile(path);
        addRecentFile(path);
        editor->setFocus();
        UpdateActions();
        return true;
    } catch (const std::exception &error) {
        ShowErrorReport(QString::fromUtf8(error.what()));
    }
    return false;
}

// A path without a page counts as saved, because there is no text that could be lost.
bool TMainForm::SaveIfModified(const QString &path, bool noPrompt, bool saveAs)
{
    const int index = PageIndexOfFile(path);
    return index < 0 || savePage(Page(index), noPrompt, saveAs);
}

// Saves one page and returns whether the caller may go on, not whether a file was written: an
// unchanged page and the answer No both give true. False means that the user cancelled or a write
// failed, so closing and compiling stop. noPrompt skips only the first question; the ones about
// outside changes, encoding and a missing file are asked in any case.
bool TMainForm::savePage(TEditorTabsheet *page, bool noPrompt, bool saveAs)
{
    const QString path = page->FileName;
    const bool fileExists = QFileInfo::exists(path);
    // An unmodified page is still saved when its file is gone from the disk, since the editor then
    // holds the only text.
    if (!saveAs && !page->Editor->isModified() && fileExists)
        return true;

    if (!noPrompt) {
        switch (askQuestion(QStringLiteral("Save file \"") + path + QStringLiteral("\"?"))) {
        // No gives up the changes: the caller continues, and on closing the page goes with its
        // unsaved text.
        case QMessageBox::No:
            return true;
        case QMessageBox::Yes:
            break;
        default:
            return false;
        }
    }
    QString target = path;
    // A file that was deleted outside gets a name from the dialog instead of being quietly created
    // again under its old one.
    if (saveAs || !fileExists) {
        target = chooseSaveFileName(path);
        if (target.isEmpty())
            return false;
        // Two pages for one file would overwrite each other's saves.
        const int other = PageIndexOfFile(target);
        if (other >= 0 && Page(other) != page) {
            showWarning(QStringLiteral("The file \"%1\" is open in another page. Close that page first or "
                                       "choose another name.").arg(QDir::toNativeSeparators(target)));
            return false;
        }
    } else if (fileStamp(path) != page->DiskStamp
               && !confirm(QStringLiteral("The file \"%1\" was changed outside the editor since it was read.\n"
                                          "Save the text of the editor over it?")
                               .arg(QDir::toNativeSeparators(path)))) {
        return false;
    }
    // The check runs before anything is written, so answering No leaves both the file and the page
    // as they were.
    const QString text = page->Editor->text();
    const qsizetype unencodable = firstUnencodable(text, page->Encoding);
    if (unencodable >= 0) {
        int line = 0, index = 0;
        // firstUnencodable gives a character index while Scintilla wants bytes: with "ä" before
        // it, index 1 is byte 2. The line that comes back counts from 0, hence the + 1 in the
        // message.
        page->Editor->lineIndexFromPosition(int(bytePosition(text, unencodable)), &line, &index);
        if (!confirm(QStringLiteral("The file \"%1\" is written in %2, which cannot store the character "
                                    "\"%3\" in line %4 (nor others typed since).\n"
                                    "Save the file as UTF-8? The bytes of its other special characters "
                                    "change with it.")
                         .arg(QDir::toNativeSeparators(target), encodingName(page->Encoding),
                              text.mid(unencodable, text.at(unencodable).isHighSurrogate() ? 2 : 1))
                         .arg(line + 1)))
            return false;
        page->Encoding = TScriptEncoding::Utf8;
    }
    try {
        page->SaveToFile(target);
    } catch (const std::exception &error) {
        // The text stays in the page, still marked modified; the command stops.
        ShowErrorReport(QString::fromUtf8(error.what()));
        return false;
    }
    // After a save under a new name the watch, the tab and the title move to that file. The old
    // path is dropped from the watcher so that its later changes no longer start a check.
    if (target != path) {
        m_watcher->removePath(path);
        page->SetFileName(target);
        PageCtrlEditor->setTabToolTip(PageCtrlEditor->indexOf(page), target);
        watchFile(target);
        addRecentFile(target);
        updateCaption();
    }
    refreshCaption(page);
    scheduleUpdate();
    return true;
}

// Asked when the character is typed; No keeps the encoding, and a save asks again.
void TMainForm::askForUtf8(TEditorTabsheet *page, const QString &character)
{
    // Only a page that is a tab and is still written in Windows-1252 gets the question. Once the
    // user has agreed, the encoding is UTF-8 and further characters pass without one.
    if (PageCtrlEditor->indexOf(page) < 0 || page->Encoding != TScriptEncoding::Windows1252)
        return;
    if (confirm(QStringLiteral("The file \"%1\" is written in %2, which cannot store the character \"%3\".\n"
                               "Save the file as UTF-8 from now on? The bytes of its other special characters "
                               "change with it.\n(No keeps %2; saving asks again while such characters remain.)")
                    .arg(QDir::toNativeSeparators(page->FileName), encodingName(page->Encoding), character))) {
        // Changes only the encoding of the next save; nothing is written now. The update shows the
        // new name in the status bar.
        page->Encoding = TScriptEncoding::Utf8;
        scheduleUpdate();
    }
}

// Closes without saving or asking; a caller that wants to keep the text calls SaveIfModified
// first. A path without a page is ignored.
void TMainForm::ClosePage(const QString &path)
{
    const int index = PageIndexOfFile(path);
    if (index >= 0)
        closePage(Page(index));
}

void TMainForm::closePage(TEditorTabsheet *page)
{
    const int index = PageCtrlEditor->indexOf(page);
    if (index < 0)
        return;
    // The path is read from the page, so this has to come before the delete.
    m_watcher->removePath(page->FileName);
    // removeTab takes the page out of the tab widget but does not destroy it, so the delete stays
    // with this method. The order also ensures that no tab shows a deleted page.
    PageCtrlEditor->removeTab(index);
    delete page;
    // Called directly, not through the idle timer, so that title and actions are right when the
    // method returns.
    updateCaption();
    UpdateActions();
}

// May be called again for a path that is already watched. CheckOutsideChanges does so because Qt
// stops watching a file that was removed or replaced.
void TMainForm::watchFile(const QString &path)
{
    if (QFileInfo::exists(path))
        m_watcher->addPath(path);
    // The folder tells when a deleted or replaced file comes back.
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
}

// Only the first argument is opened. The test for an existing file keeps a mistyped name from
// being created by OpenFile.
void TMainForm::OpenCommandLineFile(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    const QFileInfo file(arguments.first());
    if (file.isFile())
        OpenFile(file.absoluteFilePath());
    else
        showWarning(QStringLiteral("The script \"%1\" does not exist.")
                        .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
}

// Replaces the whole set of databases. A file that cannot be read is named in the output pane and
// left out, while the others still count: of three files with one broken, two are used. An empty
// list gives a null set, not an empty one.
void TMainForm::SetDatabaseFiles(const QStringList &files)
{
    auto set = std::make_shared<TDatabaseSet>();
    for (const QString &file : files) {
        TDbReadResult read = readDbcFile(file.toStdString());
        if (!read.database)
            m_outputLines.Add(QStringLiteral("[Warning] Signal database \"%1\" not loaded: %2")
                                  .arg(QDir::toNativeSeparators(file),
                                       read.problems.empty() ? QStringLiteral("it cannot be read")
                                                             : QString::fromStdString(read.problems.front().toString())));
        else
            set->add(read.database);
    }
    // Keeps the names of all files asked for, those that failed to load included.
    m_databaseFiles = files;
    // The new set is built completely before it takes the old one's place. A compile that is
    // running holds its own reference, so the old set lives until that compile ends.
    m_databases = files.isEmpty() ? nullptr : std::move(set);
}

// Takes over the arguments of a second start: databases first, then the window comes to the front,
// then the script opens. Without database arguments the present ones stay in use, so a hand-over
// of a script alone does not drop them.
void TMainForm::HandOver(int argumentCount, const QStringList &arguments)
{
    QStringList rest = arguments, databases;
    if (takeDatabaseArguments(rest, databases) && !databases.isEmpty())
        SetDatabaseFiles(databases);
    // raise and activateWindow do not restore a minimised window, so that is done first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (argumentCount < 1 || rest.isEmpty())
        return;
    // The sender makes its path absolute; a relative one would name a file of
    // some other folder here.
    const QFileInfo file(rest.first());
    if (file.isAbsolute() && file.isFile())
        OpenFile(rest.first());
    else
        showWarning(QStringLiteral("The script \"%1\" does not exist.")
                        .arg(QDir::toNativeSeparators(rest.first())));
}

// ---------------------------------------------------------------- outside changes

void TMainForm::CheckOutsideChanges()
{
    // The questions below run an event loop of their own, and closing one activates the window
    // again, which asks for another check. The flag keeps that check from starting inside this
    // one.
    if (m_checkingOutside)
        return;
    // Two stamps work together. DiskStamp belongs to the text the page holds, NotifiedStamp to the
    // state the user has last been told about. If the file goes from state A to B, the question
    // comes once; after No, B is the notified state and later checks stay silent until the file
    // becomes C.
    m_checkingOutside = true;
    for (int i = 0; i < PageCount(); ++i) {
        TEditorTabsheet *page = Page(i);
        const TFileStamp stamp = fileStamp(page->FileName);
        if (stamp.exists) {
            watchFile(page->FileName); // a file replaced by a rename is a new file to watch
            // Write permission given or taken outside.
            const bool readOnly = isReadOnlyFile(page->FileName);
            // A page with unsaved changes keeps its state, so that a permission taken away outside
            // does not lock the text in the middle of an edit. It is looked at again at the next
            // check.
            if (readOnly != page->ReadOnly && !page->Editor->isModified())
                page->SetReadOnly(readOnly);
        }
        // When the file is back in the state of the page's text, there is nothing to ask, even if
        // the change in between was reported.
        if (stamp == page->DiskStamp)
            page->NotifiedStamp = stamp; // back as it was
        if (stamp == page->NotifiedStamp) {
            refreshCaption(page);
            continue;
        }
        // Recorded before the question, so that the same state is not asked about again whatever
        // the answer is, also when the reload fails.
        page->NotifiedStamp = stamp;
        refreshCaption(page);
        if (!stamp.exists)
            continue; // marked in its caption; a save asks for a name
        const QString name = QDir::toNativeSeparators(page->FileName);
        const QString question = page->Editor->isModified()
            ? QStringLiteral("The file \"%1\" was changed outside the editor.\n"
                             "Reload it and lose the changes made here?").arg(name)
            : QStringLiteral("The file \"%1\" was changed outside the editor.\nReload it?").arg(name);
        if (!confirm(question))
            continue;
        try {
            page->ReloadFromFile();
        } catch (const std::exception &error) {
            ShowErrorReport(QString::fromUtf8(error.what()));
        }
        refreshCaption(page);
    }
    m_checkingOutside = false;
    // A reload can change line count, encoding and line ends, which the status panels show.
    scheduleUpdate();
}

// Builds the tab text from the file name and its marks in a fixed order: a deleted file with
// unsaved text reads "a.pas [deleted] *". The deleted mark depends on NotifiedStamp, so it appears
// after CheckOutsideChanges has seen the loss, not at the moment of it.
QString TMainForm::PageCaption(const TEditorTabsheet *page) const
{
    QString caption = QFileInfo(page->FileName).fileName();
    if (!page->NotifiedStamp.exists && page->DiskStamp.exists)
        caption += QStringLiteral(" [deleted]");
    if (page->ReadOnly)
        caption += QStringLiteral(" [read-only]");
    if (page->Editor->isModified())
        caption += QStringLiteral(" *");
    return caption;
}

// Leaves a page without a tab alone. The window title is touched only for the page in front,
// because it names that one.
void TMainForm::refreshCaption(TEditorTabsheet *page)
{
    const int index = PageCtrlEditor->indexOf(page);
    if (index >= 0)
        PageCtrlEditor->setTabText(index, PageCaption(page));
    if (page == ActivePage())
        updateCaption();
}

// ---------------------------------------------------------------- recent files

void TMainForm::addRecentFile(const QString &path)
{
    // An unchanged list ends the method here, so reopening the newest file neither writes the
    // settings nor rebuilds the menu.
    const QStringList files = withRecentFile(m_recentFiles, path);
    if (files == m_recentFiles)
        return;
    m_recentFiles = files;
    m_settingsStore.saveRecentFiles(m_recentFiles);
    rebuildRecentMenu();
}

// Builds the menu anew from m_recentFiles, so call it after every change of that list; the entries
// hold no link to it.
void TMainForm::rebuildRecentMenu()
{
    mnuRecent->clear();
    for (int i = 0; i < m_recentFiles.size(); ++i) {
        const QString file = m_recentFiles.at(i);
        // "&" in a path would be taken for an access key.
        QString shown = QDir::toNativeSeparators(file);
        // Done on the displayed text only. The handler below captures the untouched path, which
        // has to name the real file.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The access keys run 1 to 9 and then 0: index 0 gives "&1", index 9 gives "&0". The path
        // is filled in last, so a "%1" inside it is not taken for a place to fill.
        QAction *action = mnuRecent->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
        action->setObjectName(QStringLiteral("mnuRecent%1").arg(i));
        connect(action, &QAction::triggered, this, [this, file] {
            // Tested here because OpenFile would create a missing file from the template instead
            // of reporting it.
            if (QFileInfo(file).isFile()) {
                OpenFile(file);
                return;
            }
            showWarning(QStringLiteral("The script \"%1\" does not exist any more; it leaves the list.")
                            .arg(QDir::toNativeSeparators(file)));
            m_recentFiles.removeAll(file);
            m_settingsStore.saveRecentFiles(m_recentFiles);
            rebuildRecentMenu();
        });
    }
    if (!m_recentFiles.isEmpty())
        mnuRecent->addSeparator();
    QAction *clear = mnuRecent->addAction(QStringLiteral("&Clear List"));
    clear->setObjectName(QStringLiteral("mnuRecentClear"));
    // With an empty list the menu still has this entry, disabled, so it does not open as an empty
    // box.
    clear->setEnabled(!m_recentFiles.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        m_recentFiles.clear();
        m_settingsStore.saveRecentFiles(m_recentFiles);
        rebuildRecentMenu();
    });
}

// ---------------------------------------------------------------- file actions

QString TMainForm::dialogFolder() const
{
    // Picks the folder a dialog starts in: that of the active script, else that of the first
    // recent one, else the current directory.
    if (const TEditorTabsheet *page = ActivePage())
        return QFileInfo(page->FileName).absolutePath();
    if (!m_recentFiles.isEmpty())
        return QFileInfo(m_recentFiles.first()).absolutePath();
    return QDir::currentPath();
}

void TMainForm::actFileNewExecute()
{
    // The dialog accepts names that do not exist yet, and OpenFile then creates the file. An
    // existing file chosen here is opened with its content and not overwritten.
    const QString path = chooseOpenFileName(true, dialogFolder());
    if (!path.isEmpty())
        OpenFile(path);
}

void TMainForm::actFileOpenExecute()
{
    const QString path = chooseOpenFileName(false, dialogFolder());
    if (!path.isEmpty())
        OpenFile(path);
}

void TMainForm::actFileSaveExecute()
{
    // The first flag skips the question, as the command itself is the answer; the second keeps the
    // present name.
    if (TEditorTabsheet *page = ActivePage())
        savePage(page, true, false);
}

void TMainForm::actFileSaveAsExecute()
{
    if (TEditorTabsheet *page = ActivePage())
        savePage(page, true, true);
}

void TMainForm::actFileSaveAllExecute()
{
    // The results are ignored on purpose of the loop: a page that cannot be saved or is cancelled
    // does not keep the following ones from being saved.
    for (int i = 0; i < PageCount(); ++i)
        savePage(Page(i), true, false);
}

void TMainForm::actFileCloseExecute()
{
    TEditorTabsheet *page = ActivePage();
    if (!page)
        return;
    // Here the user is asked, and Cancel keeps the page open. No returns true and lets the page
    // go.
    if (!savePage(page, false, false))
        return;
    closePage(page);
    // Closing the last script closes the program too. With no pages left, closeEvent has nothing
    // more to ask.
    if (PageCount() == 0)
        close();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The compile waits in an event loop on the stack of actBuildCompileExecute, with a thread
    // that writes to its local variables. The close is put off until that method has finished; it
    // calls close() again itself.
    if (m_compiling) {
        // The window goes once the compile has ended.
        m_closeAfterCompile = true;
        event->ignore();
        return;
    }
    // All pages are asked before the window goes, and the first Cancel or failed save stops the
    // closing. Pages saved up to then stay saved and open.
    for (int i = 0; i < PageCount(); ++i) {
        if (!savePage(Page(i), false, false)) {
            event->ignore();
            return;
        }
    }
    // The find dialog is a window of its own and would otherwise remain on the screen.
    FindDialog->close();
    event->accept();
}

void TMainForm::SetEditorSettings(const TEditorSettings &settings)
{
    // Stored first, so that pages opened later get the same settings as those changed here.
    m_settings = settings;
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->ApplySettings(settings);
    m_settingsStore.save(settings);
}

void TMainForm::actEditSettingsExecute()
{
    // The dialog works on a copy; after Cancel neither the pages nor the stored settings have
    // changed.
    TEditorSettings settings = m_settings;
    if (chooseSettings(settings))
        SetEditorSettings(settings);
}

// ---------------------------------------------------------------- compile and output

void TMainForm::actBuildCompileExecute()
{
    TEditorTabsheet *page = ActivePage();
    // The script is saved first because the compiler reads the file and not the editor's text. The
    // m_compiling test stops a second start, which the running event loop would make possible.
    if (m_compiling || !page || !savePage(page, true, false))
        return;
    m_outputLines.Clear();
    // The compile runs beside the window, which stays responsive; the command
    // returns when it has ended.
    const QString fileName = page->FileName;
    // A hand-over can replace m_databases while the loop below runs. This copy of the pointer
    // keeps the set alive until the worker is done with it.
    const std::shared_ptr<const TDatabaseSet> databases = m_databases;
    // The worker fills this local list, which has no observer, so no widget is touched from the
    // other thread. The lines go to the pane after the join.
    TOutputLines lines;
    QString error;
    QEventLoop loop;
    m_compiling = true;
    actBuildCompile->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    statusPanels[0]->setText(QStringLiteral("Compiling..."));
    // Captures the locals by reference, which holds because the thread is joined before the method
    // returns. An exception must not leave the thread, so its text is carried over in error.
    std::thread worker([&] {
        try {
            CompileScriptFile(fileName, &lines, databases.get());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Queued, so that the quit is carried out by the window's thread inside exec(). If the
        // compile ends before exec() starts, the call waits in the queue and ends the loop then.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    // After the join the worker can no longer write, so lines and error may be read without a
    // lock.
    worker.join();
    QApplication::restoreOverrideCursor();
    statusPanels[0]->clear();
    // Reset before the update is scheduled, because UpdateActions enables the compile action again
    // only when the flag is off.
    m_compiling = false;
    scheduleUpdate();
    // The list is cut to its limit before it reaches the pane, as each added line costs an append
    // to the widget.
    for (const QString &line : listedCompileLines(lines.lines()))
        m_outputLines.Add(line);
    if (!error.isEmpty())
        ShowErrorReport(error);
    // Makes up for the close that closeEvent refused during the compile. The flag is cleared
    // first, so a Cancel in the questions that follow leaves the window open for good.
    if (m_closeAfterCompile) {
        m_closeAfterCompile = false;
        close();
    }
}

void TMainForm::outputLineAdded(const QString &line)
{
    mmoOutput->appendPlainText(line);
}

void TMainForm::outputLinesCleared()
{
    mmoOutput->clear();
}

QString TMainForm::OutputText() const
{
    return mmoOutput->toPlainText();
}

// Single place where OutputEmpty changes, so the flag and the three menu entries agree.
void TMainForm::SetOutputEmpty(bool empty)
{
    OutputEmpty = empty;
    mnuOutputCut->setEnabled(!empty);
    mnuOutputCopy->setEnabled(!empty);
    mnuOutputClear->setEnabled(!empty);
}

void TMainForm::OutputCopy()
{
    // Nothing to copy: the clipboard keeps what it holds instead of being emptied.
    if (OutputEmpty)
        return;
    ClipLines = mmoOutput->toPlainText().split(QLatin1Char('\n'));
    QString text;
    // Every line gets a line end, the last one too: a pane with "a" and "b" gives "a\nb\n".
    for (const QString &line : std::as_const(ClipLines))
        text += line + QLatin1Char('\n');
    ClipLines.clear();
    QApplication::clipboard()->setText(text);
}

void TMainForm::OutputCut()
{
    // The copy has to come first, as the clear empties the pane it reads from.
    OutputCopy();
    OutputClear();
}

void TMainForm::OutputClear()
{
    // Goes through the list and not the widget, so that both are emptied: the observer call clears
    // the pane, and its textChanged disables the menu entries.
    m_outputLines.Clear();
}

void TMainForm::JumpToMessagePosition(const QString &line)
{
    // A negative number means that the line names no position, as with the summary; a double click
    // on it then does nothing. The position is applied to the active page, whichever file the
    // message came from.
    const int number = messageLineNumber(line);
    TEditorTabsheet *page = ActivePage();
    if (number < 0 || !page)
        return;
    QsciScintilla *editor = page->Editor;
    const int row = qBound(0, number - 1, qMax(0, editor->lines() - 1));
    const long start = editor->positionFromLineIndex(row, 0);
    const long end = editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, row);
    // The whole line selected, the caret at its column 1.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, end, start);
    editor->setFirstVisibleLine(row);
    editor->setFocus();
}

// ---------------------------------------------------------------- search

void TMainForm::actSearchFindExecute()
{
    // Shows the dialog for both modes; the caller sets the mode before. The last text searched for
    // is offered again.
    FindDialog->setFindText(LastSearch);
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
}

void TMainForm::actSearchFindNextExecute()
{
    // Without an earlier search there is nothing to repeat, so the dialog opens instead.
    if (LastSearch.isEmpty())
        actSearchFindExecute();
    else
        SearchNext();
}

void TMainForm::SearchNext()
{
    TEditorTabsheet *page = ActivePage();
    if (!page)
        return;
    QsciScintilla *editor = page->Editor;
    // Scintilla gives byte positions and the search wants characters. The bytes are kept beside
    // the decoded text to turn the selection's end into a character index.
    const QByteArray bytes = editorBytes(*editor);
    const QString text = QString::fromUtf8(bytes);
    // The search goes on from the end of the selection, so a repeated call finds the next match
    // and not the selected one again.
    const auto selectionEnd = qsizetype(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    const std::optional<TTextMatch> match =
        findNextMatch(text, characterIndex(bytes, selectionEnd), LastSearch, FindDialog->matchCase());
    if (!match) {
        showInformation(QStringLiteral("Cannot find the text: \"") + LastSearch + QLatin1Char('"'));
        return;
    }
    const qsizetype start = bytePosition(text, match->start);
    // Measured from the matched text itself and not from LastSearch: without case matching the two
    // can differ in their number of bytes.
    const qsizetype end = start + QStringView(text).mid(match->start, match->length).toUtf8().size();
    // The first call puts the caret at the start of the match, which scrolls the start into view;
    // the second selects the same range with the caret at its end, where typing and the next
    // search go on.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, end, start);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
}

void TMainForm::actSearchReplaceExecute()
{
    FindDialog->setReplaceMode(true);
    actSearchFindExecute();
}

void TMainForm::ReplaceNext(const QString &replacement)
{
    TEditorTabsheet *page = ActivePage();
    if (!page || LastSearch.isEmpty() || page->Editor->isReadOnly())
        return;
    QsciScintilla *editor = page->Editor;
    const Qt::CaseSensitivity cs = FindDialog->matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only if the selection is the text searched for, compared with the dialog's own case
    // setting. The first press therefore usually just selects a match, and the next one replaces
    // it and moves on.
    if (editor->hasSelectedText() && editor->selectedText().compare(LastSearch, cs) == 0)
        editor->replaceSelectedText(replacement);
    // After the replacement the caret stands behind the new text, so the search does not look into
    // what was just inserted.
    SearchNext();
}

// Replaces every match in the active page and returns their number; 0 also stands for no page, no
// search text and a read-only page. The matches are all found before the first change, so a
// replacement that contains the search text is not replaced again.
int TMainForm::ReplaceAll(const QString &replacement)
{
    TEditorTabsheet *page = ActivePage();
    if (!page || LastSearch.isEmpty() || page->Editor->isReadOnly())
        return 0;
    QsciScintilla *editor = page->Editor;
    const QByteArray bytes = editorBytes(*editor);
    const QString text = QString::fromUtf8(bytes);
    const QList<TTextMatch> matches = findAllMatches(text, LastSearch, FindDialog->matchCase());
    if (matches.isEmpty()) {
        showInformation(QStringLiteral("Cannot find the text: \"") + LastSearch + QLatin1Char('"'));
        return 0;
    }
    // Byte positions front to back, replaced back to front so that none moves.
    QList<QPair<long, long>> ranges;
    ranges.reserve(matches.size());
    // Both counters stand at the start of the previous match, and only the stretch from there is
    // encoded, so the whole text is measured once. For "b" in "äb äb" the matches at characters 1
    // and 4 give the byte ranges 2 to 3 and 6 to 7.
    qsizetype character = 0, byte = 0;
    for (const TTextMatch &match : matches) {
        byte += QStringView(text).mid(character, match.start - character).toUtf8().size();
        const qsizetype length = QStringView(text).mid(match.start, match.length).toUtf8().size();
        ranges.append({long(byte), long(byte + length)});
        character = match.start;
    }
    const QByteArray with = replacement.toUtf8();
    // Groups the replacements, so that one Undo takes all of them back.
    editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    for (auto range = ranges.crbegin(); range != ranges.crend(); ++range) {
        editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, range->first, range->second);
        // The length is passed along, so an empty replacement deletes the match and the text needs
        // no closing zero.
        editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, uintptr_t(with.size()), with.constData());
    }
    editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    showInformation(QStringLiteral("%1 occurrence%2 replaced.").arg(matches.size()).arg(matches.size() == 1 ? "" : "s"));
    return int(matches.size());
}

void TMainForm::actSearchGotoLineExecute()
{
    TEditorTabsheet *page = ActivePage();
    if (!page)
        return;
    QsciScintilla *editor = page->Editor;
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    // The dialog counts from 1, the editor from 0. The qMax keeps the range valid for an empty
    // text.
    const int chosen = chooseLineNumber(line + 1, qMax(1, page->TextLineCount()));
    // 0 is the answer for Cancel; chooseLineNumber gives no such number for an accepted line.
    if (chosen <= 0)
        return;
    const int row = qBound(0, chosen - 1, editor->lines() - 1);
    editor->setCursorPosition(row, 0);
    // Unfolds the line if it is hidden in a folded block, where the caret would not be seen.
    editor->ensureLineVisible(row);
    editor->setFocus();
}

// ---------------------------------------------------------------- state

void TMainForm::scheduleUpdate()
{
    // A timer that is already running is left as it is, so a steady flow of signals cannot keep
    // pushing the update back.
    if (!m_idleTimer->isActive())
        m_idleTimer->start();
}

// Brings everything that depends on the active page up to date. It may run at any time after
// construction and with no page open.
void TMainForm::UpdateActions()
{
    UpdateCaretStatus();
    TEditorTabsheet *page = ActivePage();
    for (QAction *action : std::as_const(m_pageActions))
        action->setEnabled(page != nullptr);
    // After the loop on purpose: the compile action is in m_pageActions and was just enabled, but
    // a running compile has to switch it off again.
    actBuildCompile->setEnabled(page && !m_compiling);
    mnuClose->setEnabled(page != nullptr);
    m_mainArea->setCurrentIndex(page ? 0 : 1);
    if (page)
        PageCtrlEditor->setTabText(PageCtrlEditor->currentIndex(), PageCaption(page));
}

void TMainForm::UpdateCaretStatus()
{
    TEditorTabsheet *page = ActivePage();
    // Sets the accessible name along with the text, since a screen reader reads the name.
    auto show = [this](int panel, const QString &text) {
        statusPanels[panel]->setText(text);
        statusPanels[panel]->setAccessibleName(text);
    };
    if (!page) {
        show(1, QStringLiteral("Ln: 0   Col: 0   Sel: 0"));
        show(2, QStringLiteral("Lines: 0"));
        show(3, QString());
        show(4, QString());
        return;
    }
    QsciScintilla *editor = page->Editor;
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    // Counts characters between the two byte positions; a plain difference would give 3 for a
    // selected "äb" instead of 2.
    const long selection = editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS,
                                                 editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                                                 editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    // The column as the compiler's messages count it.
    show(1, QStringLiteral("Ln: %1   Col: %2   Sel: %3").arg(line + 1).arg(page->CaretColumn()).arg(selection));
    show(2, QStringLiteral("Lines: %1").arg(page->TextLineCount()));
    show(3, encodingName(page->Encoding));
    show(4, lineEndName(page->LineEnd));
}

void TMainForm::updateCaption()
{
    TEditorTabsheet *page = ActivePage();
    if (!page) {
        setWindowTitle(ProgramName);
        return;
    }
    QString title = ProgramName + QStringLiteral(" - ") + page->FileName;
    if (page->ReadOnly)
        title += QStringLiteral(" (read-only)");
    setWindowTitle(title);
}

void TMainForm::runOnEditor(void (*command)(TEditorTabsheet &))
{
    // The editor gets the focus before the command runs, so after a click on a menu or tool bar
    // button typing continues in the text.
    if (TEditorTabsheet *page = ActivePage()) {
        page->Editor->setFocus();
        command(*page);
    }
}

// ---------------------------------------------------------------- help and about

QString TMainForm::HelpFilePath(const QString &keyword)
{
    return ManualPagePath(keyword);
}

bool TMainForm::ShowHelp(const QString &keyword)
{
    const QString path = HelpFilePath(keyword);
    // Tested before opening, because a browser started with a missing file would show its own
    // error and openUrl could still report success.
    if (!QFileInfo(path).isFile()) {
        showWarning(QStringLiteral("The help page \"%1\" was not found.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (!openUrl(QUrl::fromLocalFile(path))) {
        showWarning(QStringLiteral("The help page \"%1\" could not be opened in the web browser.")
                        .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

void TMainForm::actHelpAboutExecute()
{
    ShowAboutBox(this, ProgramName, QStringLiteral("A Trelvano companion tool for"),
                 QStringLiteral("editing and compiling script files."));
}

// ---------------------------------------------------------------- events

bool TMainForm::localPasFiles(const QMimeData *mime, QStringList *paths) const
{
    // Returns whether there is any local file and collects only the .pas ones. The two differ by
    // intent of the callers: a dropped .txt file counts as handled, so it opens nothing and does
    // not land in the text either.
    if (!mime || !mime->hasUrls())
        return false;
    bool anyLocal = false;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        anyLocal = true;
        const QString path = url.toLocalFile();
        if (paths && QFileInfo(path).suffix().toLower() == QLatin1String("pas"))
            paths->append(path);
    }
    return anyLocal;
}

void TMainForm::DropFiles(const QStringList &paths)
{
    // Filters by the suffix again, so a caller may pass any list of paths. Upper case suffixes
    // such as ".PAS" count as well.
    for (const QString &path : paths)
        if (QFileInfo(path).suffix().toLower() == QLatin1String("pas"))
            OpenFile(QFileInfo(path).absoluteFilePath());
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (localPasFiles(event->mimeData(), nullptr))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    localPasFiles(event->mimeData(), &paths);
    event->acceptProposedAction();
    DropFiles(paths);
}

bool TMainForm::event(QEvent *event)
{
    // Put off until the activation has been handled, because the check may open a question box.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &TMainForm::CheckOutsideChanges);
    if (event->type() == QEvent::StatusTip) {
        // Hints of menus and actions go to panel 0 instead of the status bar's temporary message,
        // which would cover the panel. Leaving an entry sends an empty tip and so clears it.
        statusPanels[0]->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// The edit keys in the output pane act on the pane as its menu shows them:
// Ctrl+C copies the whole pane, Ctrl+X cuts it, Ctrl+A selects its text; the
// others change nothing there.
bool TMainForm::outputKey(QKeyEvent *key)
{
    // Returns whether the key belongs to the pane. Each key arrives twice, as ShortcutOverride and
    // as KeyPress; both are claimed, but the work is done at the KeyPress alone, so that it
    // happens once.
    const QKeySequence pressed(key->keyCombination());
    if (pressed == QKeySequence(QStringLiteral("Ctrl+C")) || pressed == QKeySequence(QStringLiteral("Ctrl+Ins"))) {
        if (key->type() == QEvent::KeyPress)
            OutputCopy();
        return true;
    }
    if (pressed == QKeySequence(QStringLiteral("Ctrl+X")) || pressed == QKeySequence(QStringLiteral("Shift+Del"))) {
        if (key->type() == QEvent::KeyPress)
            OutputCut();
        return true;
    }
    if (pressed == QKeySequence(QStringLiteral("Ctrl+A"))) {
        if (key->type() == QEvent::KeyPress)
            mmoOutput->selectAll();
        return true;
    }
    // Claimed without doing anything: left to the window, these keys would change the editor's
    // text while the focus is in the output pane.
    for (const QAction *action : {actEditUndo, actEditRedo, actEditPaste})
        if (action->shortcut() == pressed)
            return true;
    return false;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mmoOutput && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        if (outputKey(static_cast<QKeyEvent *>(event))) {
            // An accepted ShortcutOverride makes Qt send the key to the pane instead of firing the
            // window's shortcut. The KeyPress that follows is stopped here, as outputKey has
            // already acted on it.
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    // The editor claims every plain key (F3, F9, ...) for itself; the window's
    // short-cuts come first.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<QsciScintilla *>(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *action : actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // Ignored and stopped at the same time: the editor does not get to accept the
                // override, so Qt goes on to fire the shortcut.
                event->ignore();
                return true;
            }
        }
    }
    if (watched == mmoOutput->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Selects the clicked line in full and then passes its text on. The event ends here, since
        // the pane's own handling would select just a word.
        QTextCursor cursor = mmoOutput->cursorForPosition(mouse->position().toPoint());
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        mmoOutput->setTextCursor(cursor);
        JumpToMessagePosition(cursor.block().text());
        return true;
    }
    // Files dropped on an editor open as pages instead of landing in its text.
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    // A viewport's parent is its editor, and drags arrive at the viewport, so the parent is what
    // is tested. Drag enter and move events derive from QDropEvent, which makes the cast below fit
    // all three.
    if ((drag || event->type() == QEvent::Drop) && qobject_cast<QWidget *>(watched)
        && qobject_cast<QsciScintilla *>(watched->parent() ? watched->parent() : watched)) {
        auto *dropEvent = static_cast<QDropEvent *>(event);
        QStringList paths;
        // Without local files, as with dragged text, the event passes on and the editor handles it
        // itself.
        if (localPasFiles(dropEvent->mimeData(), &paths)) {
            dropEvent->acceptProposedAction();
            if (event->type() == QEvent::Drop)
                DropFiles(paths);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- questions and dialogs

QMessageBox::StandardButton TMainForm::askQuestion(const QString &text)
{
    // Yes is the default button. Closing the box counts as Cancel, which savePage turns into
    // false.
    return QMessageBox::question(this, ProgramName, text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

void TMainForm::showInformation(const QString &text)
{
    QMessageBox::information(this, ProgramName, text, QMessageBox::Ok);
}

void TMainForm::showWarning(const QString &text)
{
    QMessageBox::warning(this, ProgramName, text, QMessageBox::Ok);
}

bool TMainForm::confirm(const QString &text)
{
    // No is the default here, unlike in askQuestion: the questions asked this way overwrite,
    // reload or convert something, so a hasty Enter changes nothing.
    return QMessageBox::question(this, ProgramName, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

int TMainForm::chooseLineNumber(int current, int last)
{
    bool ok = false;
    const int line = QInputDialog::getInt(this, QStringLiteral("Go to Line"),
                                          QStringLiteral("&Line number (1 to %1):").arg(last), current, 1, last, 1,
                                          &ok);
    return ok ? line : 0;
}

bool TMainForm::chooseSettings(TEditorSettings &settings)
{
    // settings is written only after the dialog was accepted, so the caller's values survive a
    // Cancel.
    TEditorSettingsDialog dialog(this, settings);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.settings();
    return true;
}

QString TMainForm::chooseOpenFileName(bool newFile, const QString &folder)
{
    QFileDialog dialog(this, newFile ? QStringLiteral("New Script") : QStringLiteral("Open Script"), folder);
    dialog.setNameFilter(ScriptFilter);
    // Open mode also for a new script, so an existing file can be picked without a question about
    // overwriting it; OpenFile just opens it.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(newFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets this one: "test" becomes "test.pas".
    dialog.setDefaultSuffix(QStringLiteral("pas"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString TMainForm::chooseSaveFileName(const QString &path)
{
    QFileDialog dialog(this, QStringLiteral("Save Script As"), QFileInfo(path).absolutePath());
    dialog.setNameFilter(ScriptFilter);
    // In save mode the dialog itself asks before it returns an existing file, which is why
    // savePage does not compare stamps for a newly chosen name.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pas"));
    dialog.selectFile(path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool TMainForm::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace Quillotra
