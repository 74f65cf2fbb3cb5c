// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration explorer window: the tree it shows, which pop-up menu a
// right click or the menu key opens (and when none does), the double click
// and keys on each kind of node, the flows that add and remove scripts and
// filters, the CAN interface dialog around a running measurement and the
// start of the script editor.

#include "can/canmsg.h"
#include "config/canconfigunit.h"
#include "config/configunit.h"
#include "config/explorersettings.h"
#include "config/scripteditorlauncher.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "filters/filterconfigunit.h"
#include "main/outputlines.h"
#include "trace/messagelist.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// An explorer whose dialogs, questions, menus and editor start are answered by the test.
class TestConfigForm final : public TConfigForm {
public:
    using TConfigForm::TConfigForm;

    // Kept in the order asked, so a test can check the wording and also that nothing was asked.
    QStringList questions;
    // Applies to all questions until a test changes it, so removals are confirmed by default.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList errors;
    // An empty name stands for a cancelled dialog.
    QString scriptFile;                                   // what the open dialog returns
    QStringList databaseFiles;                            // what the database dialog returns
    // Receives the real dialog, may fill it in as a user would, and returns true for OK or false
    // for Cancel. The default cancels, so a test that expects a change has to set its own
    // function.
    std::function<bool(TFilterConfigDialog &)> onFilterDialog = [](TFilterConfigDialog &) { return false; };
    // Works like the function above, for the CAN interface dialog. Before returning true it should
    // call btnOKClick(), which fills the dialog's result.
    std::function<bool(TCanConfigDialog &)> onCanDialog = [](TCanConfigDialog &) { return false; };
    // Tests that expect a start point this at an existing file, and the test of the error box
    // points it at a path without one.
    QString editor;                                       // the editor's executable
    QStringList started;                                  // "editor|script" of every start
    QList<QMenu *> menus;                                 // menus opened, in order

protected:
    // This and the following overrides replace the steps that would wait for a user or start a
    // program, which would block an unattended run.
    QMessageBox::StandardButton askQuestion(const QString &text) override
    {
        questions.append(text);
        return answer;
    }
    void showError(const QString &text) override { errors.append(text); }
    QString chooseScriptFile() override { return scriptFile; }
    QStringList chooseDatabaseFiles() override { return databaseFiles; }
    bool execFilterDialog(TFilterConfigDialog &dialog) override { return onFilterDialog(dialog); }
    bool execCanDialog(TCanConfigDialog &dialog) override { return onCanDialog(dialog); }
    QString scriptEditorExecutable() const override { return editor; }
    // Records the call and reports success without starting a process.
    bool startEditor(const QString &program, const QString &script) override
    {
        started.append(program + QLatin1Char('|') + script);
        return true;
    }
    // The menu is only noted, not opened, and its position is ignored.
    void popupMenu(QMenu *menu, const QPoint &) override { menus.append(menu); }
};

// Returns void because QVERIFY leaves the function with a plain return, which would not compile in
// script(), as that returns a path. The file is closed, and so written out, when the QFile goes
// out of scope.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Runs the explorer form on settings, filters, a trace and an output that belong to the test
// object. The form works on the same settings and filters, so a test can change them and call
// RebuildTree(), or act on the form and read the outcome from them. init() builds a new form
// before every test and every data row, and cleanup() destroys it. What the form asks of the main
// window goes through the functions given to setHost().
class ConfigExplorerFormTest : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run, so files left by one test are still there for the next;
    // init() rewrites the two scripts it lists.
    QTemporaryDir m_dir;
    ExplorerSettings m_settings;
    TMessageFilterManager m_filters;
    TMessageList m_trace;
    TOutputLines m_output;
    // Declared after the objects it works on, so it is also destroyed before them.
    std::unique_ptr<TestConfigForm> m_form;
    // Stands for the measurement: the form asks for it through the host functions, and the start
    // and stop functions change it.
    bool m_running = false;
    QStringList m_log;     // measurement starts and stops, most recent CAN saved
    // Counts the configModified signals since init(), so tests can tell one change from two and
    // from none.
    int m_modified = 0;

    // Writes a minimal script that compiles without warnings and returns its path. An existing
    // file of that name is overwritten, which restores scripts that an earlier test deleted or
    // changed.
    QString script(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, "procedure OnStart;\r\nbegin\r\nend;\r\n");
        return path;
    }

    QModelIndex folder(ConfigTreeModel::Folder f) { return m_form->Explorer().model().folderIndex(f); }
    QModelIndex child(ConfigTreeModel::Folder f, int row) { return m_form->Explorer().model().childIndex(f, row); }
    // Reads the texts from the model each time, so the list is current even while a dialog
    // function is running.
    QStringList children(ConfigTreeModel::Folder f)
    {
        QStringList texts;
        for (int row = 0; row < m_form->Explorer().model().childCount(f); ++row)
            texts.append(child(f, row).data().toString());
        return texts;
    }

    // Calls the form's handler at the middle of the node's row. An invalid node stands for empty
    // space: the point (5, 1000) lies far below a window 400 pixels high. The node's folder has to
    // be expanded, since visualRect() is empty for a row that is not laid out.
    void rightClick(const QModelIndex &node)
    {
        m_form->ttvConfigContextPopup(node.isValid() ? m_form->ttvConfig->visualRect(node).center() : QPoint(5, 1000));
    }

    // Selects the node first, because the keys act on the selection. The release flag picks the
    // event to send: these tests use the release for Menu and Delete and the press for Return, and
    // sending the other one would not test the handler meant.
    void key(const QModelIndex &node, Qt::Key key, bool release)
    {
        m_form->selectNode(node);
        if (release)
            QTest::keyRelease(m_form->ttvConfig, key);
        else
            QTest::keyPress(m_form->ttvConfig, key);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The members outlive a single test, so everything that one could have changed is reset
        // here before the form is built on it.
        m_settings = ExplorerSettings();
        m_settings.Scripts = {script(QStringLiteral("first.pas")), script(QStringLiteral("second.pas"))};
        m_filters.Clear();
        m_filters.Add(QStringLiteral("Engine"), ftPass);
        // Gives the filter "Engine" one standard identifier, 0x100; the test that edits the filter
        // expects to find it checked.
        m_filters.Get(0)->AddId(0x100, false);
        m_trace.Clear();
        m_output.Clear();
        m_running = false;
        m_log.clear();
        m_modified = 0;
        m_form = std::make_unique<TestConfigForm>(m_settings, m_filters);
        // The order of the entries counts: is it running, start, stop, the output, the trace, and
        // remember the CAN interface. Start and stop also change m_running, so the form sees its
        // own request take effect, and both are logged so that tests can check the order.
        m_form->setHost({[this] { return m_running; },
                         [this] { m_running = true, m_log.append(QStringLiteral("start")); },
                         [this] { m_running = false, m_log.append(QStringLiteral("stop")); },
                         &m_output,
                         &m_trace,
                         [this](const CanSettings &can) { m_log.append(QStringLiteral("remember ") + can.CanName); }});
        // Connected after the form is built, so signals sent during construction are not counted.
        connect(m_form.get(), &TConfigForm::configModified, this, [this] { ++m_modified; });
        m_form->resize(250, 400);
        m_form->show();
        // The node positions used by rightClick() need a tree that has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Destroys the form before the next init() changes the settings and filters it works on.
    void cleanup() { m_form.reset(); }

    void treeIsExpandedWithTheCanInterfaceSelected()
    {
        QTreeView *tree = m_form->ttvConfig;
        // Goes through all folders by number up to FolderCount, so a new folder in the enumeration
        // is covered without a change here.
        for (int f = 0; f < ConfigTreeModel::FolderCount; ++f)
            QVERIFY(tree->isExpanded(folder(ConfigTreeModel::Folder(f))));
        QCOMPARE(m_form->selectedNode(), child(ConfigTreeModel::HardwareFolder, 0));
        QCOMPARE(m_form->selectedNode().data().toString(), QStringLiteral("Loopback CAN"));
        QCOMPARE(children(ConfigTreeModel::ScriptsFolder), (QStringList{"first.pas", "second.pas"}));
        QCOMPARE(tree->accessibleName(), QStringLiteral("Configuration tree"));
        QCOMPARE(m_form->property("helpKeyword").toString(), QStringLiteral("HTML/ConfigurationExplorer.html"));
    }

    void menuItemsCaptionsAndHints()
    {
        // Ties each action to its caption and status text. An empty hint demands that the status
        // text is empty too.
        const struct {
            QAction *item;
            const char *caption;
            const char *hint;
        } items[] = {
            {m_form->mnuConfigure, "Configure...", "Configure the CAN hardware interface"},
            {m_form->MnuAddFilter, "Add Message filter...", "Add a message filter to the configuration"},
            {m_form->MnuFilterEdit, "Edit...", ""},
            {m_form->MnuFilterRemove, "Remove", ""},
            {m_form->MnuAddScript, "Add Script...", "Add a script to the configuration"},
            {m_form->MnuCompileAll, "Compile All", "Compile all script in the configuration"},
            {m_form->MnuScriptEdit, "Edit...", "Edit the script"},
            {m_form->MnuScriptCompile, "Compile", "Compile the script"},
            {m_form->MnuScriptRemove, "Remove", "Remove the script form the configuration"},
        };
        for (const auto &item : items) {
            QCOMPARE(item.item->text(), QString::fromLatin1(item.caption));
            QCOMPARE(item.item->statusTip(), QString::fromLatin1(item.hint));
            QVERIFY(!item.item->icon().isNull());
        }
        QCOMPARE(m_form->PopupMenuFilter->actions().size(), 3);       // with the separator
        // Counts the separator as well, as in the line above: Add Script, Compile All and one
        // separator make 3. The script menu has three items and a separator, which makes 4.
        QCOMPARE(m_form->PopupMenuScriptFolder->actions().size(), 3);
        QCOMPARE(m_form->PopupMenuScript->actions().size(), 4);
    }

    // A folder of -1 turns the row into a folder number: -1 and 1 mean the filter folder itself,
    // while 1 and 0 mean the first filter in it. During a measurement the CAN interface still has
    // its menu, and the filter folder, filters and scripts have none.
    void rightClickOpensTheNodesMenu_data()
    {
        QTest::addColumn<int>("folder");  // -1: a top-level node
        QTest::addColumn<int>("row");     // the folder itself when folder is -1; -1: no node
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("menu"); // empty: none opens
        QTest::newRow("CAN hardware folder") << -1 << 0 << false << "";
        QTest::newRow("CAN interface") << 0 << 0 << false << "PopupMenuHardware";
        QTest::newRow("CAN interface while running") << 0 << 0 << true << "PopupMenuHardware";
        QTest::newRow("filter folder") << -1 << 1 << false << "PopupMenuFilterFolder";
        QTest::newRow("filter folder while running") << -1 << 1 << true << "";
        QTest::newRow("filter") << 1 << 0 << false << "PopupMenuFilter";
        QTest::newRow("filter while running") << 1 << 0 << true << "";
        QTest::newRow("script folder") << -1 << 2 << false << "PopupMenuScriptFolder";
        QTest::newRow("script") << 2 << 1 << false << "PopupMenuScript";
        QTest::newRow("script while running") << 2 << 1 << true << "";
        QTest::newRow("no node") << -1 << -1 << false << "";
    }

    void rightClickOpensTheNodesMenu()
    {
        QFETCH(int, folder);
        QFETCH(int, row);
        QFETCH(bool, running);
        QFETCH(QString, menu);
        m_running = running;
        // The local variable folder hides the method of the same name, hence the this->.
        const QModelIndex node = folder < 0 ? (row < 0 ? QModelIndex() : this->folder(ConfigTreeModel::Folder(row)))
                                            : child(ConfigTreeModel::Folder(folder), row);
        rightClick(node);
        if (menu.isEmpty()) {
            QVERIFY(m_form->menus.isEmpty());
        } else {
            QCOMPARE(m_form->menus.size(), 1);
            QCOMPARE(m_form->menus.first()->objectName(), menu);
        }
        // The right click selects the node even where no menu opens, so the selection is checked
        // for the rows with a running measurement too.
        if (node.isValid())
            QCOMPARE(m_form->selectedNode(), node);
    }

    void theMenuKeyOpensTheSelectionsMenuUnlessAMeasurementRuns()
    {
        key(child(ConfigTreeModel::FiltersFolder, 0), Qt::Key_Menu, true);
        QCOMPARE(m_form->menus.size(), 1);
        QCOMPARE(m_form->menus.last(), m_form->PopupMenuFilter);
        m_running = true;
        key(child(ConfigTreeModel::ScriptsFolder, 0), Qt::Key_Menu, true);
        // Still 1 from the first key: the script's menu was withheld. The CAN interface's menu
        // opens in the same state, so the rule depends on the kind of node.
        QCOMPARE(m_form->menus.size(), 1);
        key(child(ConfigTreeModel::HardwareFolder, 0), Qt::Key_Menu, true);
        QCOMPARE(m_form->menus.last(), m_form->PopupMenuHardware);
    }

    void compileAllIsOfferedOnlyWithScripts()
    {
        rightClick(folder(ConfigTreeModel::ScriptsFolder));
        QVERIFY(m_form->MnuCompileAll->isEnabled());
        m_settings.Scripts.clear();
        // The script list was changed behind the form's back, so the tree has to be rebuilt. The
        // second right click is needed because the item's state is checked as the menu opens.
        m_form->RebuildTree();
        rightClick(folder(ConfigTreeModel::ScriptsFolder));
        QVERIFY(!m_form->MnuCompileAll->isEnabled());
    }

    void compileAndCompileAllWriteIntoTheOutput()
    {
        // This line must be gone after compiling: the next check compares the whole output, so a
        // compile run has to start by clearing it.
        m_output.Add(QStringLiteral("old line"));
        m_form->selectNode(child(ConfigTreeModel::ScriptsFolder, 1));
        m_form->MnuScriptCompile->trigger();
        QCOMPARE(m_output.lines(), (QStringList{"Compiling 'second.pas'", "Compile successful (0 warnings)"}));
        m_form->MnuCompileAll->trigger();
        // Keeps just the heading lines. Two of them show that both scripts were compiled in list
        // order and that the output of the single compile was cleared.
        QCOMPARE(m_output.lines().filter(QStringLiteral("Compiling")),
                 (QStringList{"Compiling 'first.pas'", "Compiling 'second.pas'"}));
    }

    // Compiling from the explorer checks signal names against the loaded databases.
    void compileChecksSignalNamesAgainstTheDatabases()
    {
        // Replaces second.pas on disk with a script that asks for the signal 'Sped', while the
        // database below calls it 'Speed'. The compiler has to read the file anew to see it.
        QFile file(m_settings.Scripts[1]);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write(FloatToStr(GetSignal(msg, 'Sped')));\nend;\n");
        file.close();
        TDatabaseSet databases;
        databases.add(readDbcText("BU_: E\nBO_ 256 Engine: 2 E\n SG_ Speed : 0|16@1+ (1,0) [0|0] \"\" E\n", "e.dbc")
                          .database);
        m_form->selectNode(child(ConfigTreeModel::ScriptsFolder, 1));
        m_form->MnuScriptCompile->trigger();
        // Without a source of databases the name cannot be checked, so the misspelled signal
        // passes without even a warning.
        QCOMPARE(m_output.lines().last(), QStringLiteral("Compile successful (0 warnings)"));
        m_form->Explorer().SetDatabaseSetSource([&databases] { return &databases; });
        m_form->MnuScriptCompile->trigger();
        QCOMPARE(m_output.lines(), (QStringList{"Compiling 'second.pas'", "[Error] (3:35): unknown signal 'Sped'",
                                                "Compile failed (1 error)"}));
        // The function given above refers to the local variable databases, while the form lives on
        // until cleanup(). Taking it back here keeps the form from reaching a set that no longer
        // exists.
        m_form->Explorer().SetDatabaseSetSource({});
    }

    void addScriptCreatesANewFileAndMarksTheConfigurationModified()
    {
        m_form->scriptFile = m_dir.filePath(QStringLiteral("added.pas"));
        // Collapsed first, so that the later check can tell that adding a script opens the folder
        // again.
        m_form->ttvConfig->collapse(folder(ConfigTreeModel::ScriptsFolder));
        m_form->MnuAddScript->trigger();
        QCOMPARE(children(ConfigTreeModel::ScriptsFolder), (QStringList{"first.pas", "second.pas", "added.pas"}));
        // The file did not exist when its name was chosen, so adding the script must have created
        // it.
        QVERIFY(QFileInfo::exists(m_form->scriptFile));
        QVERIFY(m_form->ttvConfig->isExpanded(folder(ConfigTreeModel::ScriptsFolder)));
        QCOMPARE(m_modified, 1);
        QVERIFY(m_form->started.isEmpty()); // no editor opens
    }

    void addScriptCancelledStillDropsMissingScripts()
    {
        // Deletes the file but leaves its entry in the list. Cancelling the dialog adds nothing,
        // yet the entry without a file is dropped, and that alone counts as a change.
        QFile::remove(m_settings.Scripts[0]);
        m_form->scriptFile.clear();
        m_form->AddScript();
        QCOMPARE(children(ConfigTreeModel::ScriptsFolder), QStringList{"second.pas"});
        QCOMPARE(m_modified, 1);
    }

    void addScriptThatIsListedOnlyExpandsTheFolder()
    {
        // first.pas is missing here as well, to show the order of the steps: a chosen script that
        // is already listed ends the flow before missing entries are dropped.
        QFile::remove(m_settings.Scripts[0]);
        m_form->scriptFile = m_settings.Scripts[1];
        m_form->ttvConfig->collapse(folder(ConfigTreeModel::ScriptsFolder));
        m_form->AddScript();
        QVERIFY(m_form->ttvConfig->isExpanded(folder(ConfigTreeModel::ScriptsFolder)));
        QCOMPARE(children(ConfigTreeModel::ScriptsFolder).size(), 2); // the missing one is not dropped here
        QCOMPARE(m_modified, 0);
    }

    void deleteRemovesTheSelectedScriptOrFilterAfterAYes()
    {
        key(child(ConfigTreeModel::ScriptsFolder, 0), Qt::Key_Delete, true);
        QCOMPARE(m_form->questions, QStringList{"Are you sure you want to remove first.pas?"});
        QCOMPARE(children(ConfigTreeModel::ScriptsFolder), QStringList{"second.pas"});
        // Removing a script takes it out of the configuration and leaves the file on disk.
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("first.pas"))));

        m_form->answer = QMessageBox::No;
        key(child(ConfigTreeModel::FiltersFolder, 0), Qt::Key_Delete, true);
        QCOMPARE(m_form->questions.last(), QStringLiteral("Are you sure you want to remove filter \"Engine\" ?"));
        QCOMPARE(m_filters.Count(), 1);
        m_form->answer = QMessageBox::Yes;
        key(child(ConfigTreeModel::FiltersFolder, 0), Qt::Key_Delete, true);
        QCOMPARE(m_filters.Count(), 0);
        // One for the script and one for the filter. The removal answered with No leaves the count
        // alone.
        QCOMPARE(m_modified, 2);
        // Folders ask nothing.
        key(folder(ConfigTreeModel::ScriptsFolder), Qt::Key_Delete, true);
        QCOMPARE(m_form->questions.size(), 3);
    }

    void deleteWhileAMeasurementRunsRemovesNothing()
    {
        m_running = true;
        key(child(ConfigTreeModel::ScriptsFolder, 0), Qt::Key_Delete, true);
        key(child(ConfigTreeModel::FiltersFolder, 0), Qt::Key_Delete, true);
        // The running measurement is checked before the user is asked, so no question appears
        // whose answer would have no effect.
        QVERIFY(m_form->questions.isEmpty());
        QCOMPARE(m_settings.Scripts.size(), 2);
        QCOMPARE(m_filters.Count(), 1);
    }

    void enterOnAScriptStartsTheEditorWithItsPath()
    {
        // Creates an ordinary file under the editor's name, because the form looks for an existing
        // file. Its content does not matter, as startEditor() does not run it.
        m_form->editor = script(QStringLiteral("Quillotra"));
        m_running = true; // also during a measurement
        key(child(ConfigTreeModel::ScriptsFolder, 1), Qt::Key_Return, false);
        QCOMPARE(m_form->started, QStringList{m_form->editor + QLatin1Char('|') + m_settings.Scripts[1]});
    }

    void aMissingEditorShowsTheErrorBox()
    {
        m_form->editor = m_dir.filePath(QStringLiteral("nothing-here"));
        m_form->EditScript(child(ConfigTreeModel::ScriptsFolder, 0));
        QCOMPARE(m_form->errors, QStringList{scriptEditorMissingText()});
        // The check for the editor comes before the start, so a missing one leads to the message
        // and to no attempt to start it.
        QVERIFY(m_form->started.isEmpty());
#ifdef Q_OS_WIN
        QCOMPARE(scriptEditorMissingText(),
                 QStringLiteral("Cannot find Quillotra.exe.\r\nMake sure it in the same directory as Trelvano.exe."));
#else
        QCOMPARE(scriptEditorMissingText(),
                 QStringLiteral("Cannot find Quillotra.\nMake sure it in the same directory as Trelvano."));
#endif
        // A folder opens nothing.
        m_form->EditScript(folder(ConfigTreeModel::ScriptsFolder));
        // Still the one error from before: a folder is left alone without looking for the editor,
        // which is still missing.
        QCOMPARE(m_form->errors.size(), 1);
    }

    void editingAFilterOffersTheTracesIdentifiers()
    {
        TCanMsg msg{};
        for (uint32_t id : {0x200u, 0x300u}) {
            msg.id = id;
            m_trace.Add(msg, dirReceived);
        }
        // The identifier is still 0x300 from the last turn of the loop, so the trace now holds
        // 0x300 as a standard and as an extended frame. The dialog must list the two separately.
        msg.ext = true;
        m_trace.Add(msg, dirTransmitted);
        QStringList shown;
        // Runs while the key press further down is handled, so the local variables it captures by
        // reference still exist.
        m_form->onFilterDialog = [&](TFilterConfigDialog &dialog) {
            for (int row = 0; row < dialog.GetIdCount(); ++row) {
                uint32_t id = 0;
                bool checked = false, ext = false;
                dialog.GetId(row, id, checked, ext);
                // Packs a row into a short text: "+" for checked, the identifier in hexadecimal
                // and "x" for extended. The filter's own 0x100 gives "+100", and the extended one
                // from the trace "300x".
                shown.append(QStringLiteral("%1%2%3").arg(checked ? "+" : "").arg(id, 0, 16).arg(ext ? "x" : ""));
            }
            dialog.SetFilterName(QStringLiteral("Renamed"));
            dialog.SetFilterType(ftStop);
            dialog.AddId(0x300, true, true);
            return true;
        };
        key(child(ConfigTreeModel::FiltersFolder, 0), Qt::Key_Return, false);
        // The filter's own identifier comes first and is checked. Those found in the trace are
        // offered unchecked, so opening the dialog does not widen the filter.
        QCOMPARE(shown, (QStringList{"+100", "200", "300", "300x"}));
        QCOMPARE(m_filters.Get(0)->Name(), QStringLiteral("Renamed"));
        QCOMPARE(m_filters.Get(0)->FilterType(), ftStop);
        // 0x100 and the extended 0x300 are stored. The identifiers that were offered but left
        // unchecked do not become part of the filter.
        QCOMPARE(m_filters.Get(0)->IdCount(), 2);
        QCOMPARE(children(ConfigTreeModel::FiltersFolder), QStringList{"Renamed"});
        // No node is selected after the edit, so code that runs afterwards must not rely on the
        // old selection.
        QVERIFY(!m_form->selectedNode().isValid());
        QCOMPARE(m_modified, 1);
    }

    void aCancelledFilterEditChangesNothing()
    {
        // Changes the name in the dialog and then cancels. The filter has to keep "Engine", so the
        // dialog may not write to it before OK.
        m_form->onFilterDialog = [](TFilterConfigDialog &dialog) {
            dialog.SetFilterName(QStringLiteral("Changed"));
            return false;
        };
        m_form->selectNode(child(ConfigTreeModel::FiltersFolder, 0));
        m_form->MnuFilterEdit->trigger();
        QCOMPARE(m_filters.Get(0)->Name(), QStringLiteral("Engine"));
        QCOMPARE(m_modified, 0);
    }

    void doubleClickOnAFilterWhileRunningOpensNoDialog()
    {
        m_running = true;
        int dialogs = 0;
        // Counts the calls and would accept the dialog, so one opened by mistake would be noticed.
        // The event sent below is the Return key.
        m_form->onFilterDialog = [&](TFilterConfigDialog &) { return ++dialogs, true; };
        key(child(ConfigTreeModel::FiltersFolder, 0), Qt::Key_Return, false);
        QCOMPARE(dialogs, 0);
    }

    void addFilterShowsTheNewFilterWhileItsDialogIsOpen()
    {
        QStringList whileOpen;
        m_form->onFilterDialog = [&](TFilterConfigDialog &dialog) {
            // Read while the dialog is open: the filter is added to the list and the tree first
            // and edited afterwards.
            whileOpen = children(ConfigTreeModel::FiltersFolder);
            // The checks sit in small functions of their own because QCOMPARE and QVERIFY leave
            // with a plain return, which does not fit a function that returns bool. A failed check
            // is still recorded, and the outer function goes on.
            [&] { QCOMPARE(dialog.GetFilterName(), QStringLiteral("New filter")); }();
            [&] { QVERIFY(dialog.rdbTypePass->isChecked()); }();
            dialog.SetFilterName(QStringLiteral("Body"));
            dialog.AddId(0x7FF, false, true);
            return true;
        };
        m_form->MnuAddFilter->trigger();
        QCOMPARE(whileOpen, (QStringList{"Engine", "New filter"}));
        QCOMPARE(children(ConfigTreeModel::FiltersFolder), (QStringList{"Engine", "Body"}));
        QCOMPARE(m_filters.Get(1)->IdCount(), 1);
        // Adding and then editing the new filter is reported as one change.
        QCOMPARE(m_modified, 1);
    }

    void aCancelledNewFilterIsRemovedAgain()
    {
        // The default dialog function cancels. The filter that was added before the dialog opened
        // has to go again, and the configuration counts as unchanged.
        m_form->MnuAddFilter->trigger();
        QCOMPARE(m_filters.Count(), 1);
        QCOMPARE(children(ConfigTreeModel::FiltersFolder), QStringList{"Engine"});
        QCOMPARE(m_modified, 0);
    }

    // Both ways to the dialog have to behave alike, so the same test runs once for each of them.
    void configuringTheCanInterfaceWhileRunningRestartsTheMeasurement_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::newRow("double-click") << false;
        QTest::newRow("Configure... of the menu") << true;
    }

    void configuringTheCanInterfaceWhileRunningRestartsTheMeasurement()
    {
        QFETCH(bool, fromTheMenu);
        m_running = true;
        // Starts as true, so the later check also fails if the dialog function is never called.
        bool runningInDialog = true;
        m_form->onCanDialog = [&](TCanConfigDialog &dialog) {
            runningInDialog = m_running;
            dialog.cbbHardware->setCurrentIndex(1);
            dialog.cbbHardwareChange();
            // Row 3 is channel 4, since rows count from 0 and channels from 1. The channel is set
            // after the hardware, because the loopback's list has just one row.
            dialog.cbbChannel->setCurrentIndex(3);
            dialog.btnOKClick();
            return true;
        };
        rightClick(child(ConfigTreeModel::HardwareFolder, 0));
        QCOMPARE(m_form->menus.size(), 1);
        m_form->selectNode(child(ConfigTreeModel::HardwareFolder, 0));
        if (fromTheMenu)
            m_form->mnuConfigure->trigger();
        else
            m_form->ttvConfigDblClick();
        // The measurement was already stopped when the dialog opened, so the interface is not
        // changed under a running one.
        QVERIFY(!runningInDialog);
        // The new interface is remembered before the restart. The measurement starts again because
        // it was running before.
        QCOMPARE(m_log, (QStringList{"stop", "remember Peak CAN USB", "start"}));
        QCOMPARE(m_settings.CanHardware, hwPeakUsb);
        QCOMPARE(m_settings.CanChannel, uint8_t(4));
        QCOMPARE(children(ConfigTreeModel::HardwareFolder), QStringList{"Peak CAN USB"});
        QCOMPARE(m_modified, 1);
    }

    void aCancelledCanDialogStillRemembersTheInterface()
    {
        m_form->selectNode(folder(ConfigTreeModel::FiltersFolder)); // Configure... acts whatever is selected
        m_form->mnuConfigure->trigger();
        // The interface is remembered although the dialog was cancelled, and since no measurement
        // was running the log shows neither a stop nor a start.
        QCOMPARE(m_log, QStringList{"remember Loopback CAN"});
        QCOMPARE(m_modified, 0);
    }

    void confirmingWithoutChangesStillMarksTheConfigurationModified()
    {
        m_form->onCanDialog = [](TCanConfigDialog &dialog) {
            dialog.btnOKClick();
            return true;
        };
        m_form->ConfigureCanInterface();
        // The form does not compare old and new settings: OK alone marks the configuration as
        // modified.
        QCOMPARE(m_modified, 1);
        QCOMPARE(m_settings.CanName, QStringLiteral("Loopback CAN"));
    }

    // Dropped .dbc files join the databases; other files go on to the main window.
    void droppedDatabaseFilesAreAddedOthersPassOn()
    {
        // Counts the databasesChanged signals apart from m_modified, to see that a drop of several
        // files is announced once.
        int changes = 0;
        connect(m_form.get(), &TConfigForm::databasesChanged, this, [&changes] { ++changes; });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Plays a whole drop: first the drag's entry and, if that is accepted, the drop itself. It
        // returns whether the tree took the files; false means that the event is left to others.
        // The events go to the viewport, because that is the widget of a tree view that receives
        // mouse and drag events.
        auto drop = [this](const QStringList &names) {
            QMimeData data;
            QList<QUrl> urls;
            for (const QString &name : names)
                urls.append(QUrl::fromLocalFile(m_dir.filePath(name)));
            data.setUrls(urls);
            // A drop reaches the widget that accepted the drag's entry.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_form->ttvConfig->viewport(), &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_form->ttvConfig->viewport(), &event);
            return event.isAccepted();
        };
        QVERIFY(!drop({QStringLiteral("setup.trx")}));
        // One database is enough for the drop to be accepted. The text file is left out, and the
        // extension is compared without regard to case, so POWER.DBC is taken. None of these files
        // exists on disk, and the entries are added all the same.
        QVERIFY(drop({QStringLiteral("body.dbc"), QStringLiteral("notes.txt"), QStringLiteral("POWER.DBC")}));
        QCOMPARE(children(ConfigTreeModel::DatabasesFolder), (QStringList{QStringLiteral("body.dbc"), QStringLiteral("POWER.DBC")}));
        QCOMPARE(changes, 1);
        QVERIFY(m_modified > 0);
        m_running = true;
        // During a measurement even a .dbc file is refused, and the list keeps its two entries.
        QVERIFY(!drop({QStringLiteral("chassis.dbc")}));
        QCOMPARE(m_settings.Databases.size(), 2);
        m_running = false;

        // The menu's Add Database... and Delete on a database node.
        m_form->databaseFiles = {m_dir.filePath(QStringLiteral("body.dbc")), m_dir.filePath(QStringLiteral("chassis.dbc"))};
        // body.dbc is already listed, so just chassis.dbc is added: two databases become three,
        // announced by one more signal.
        m_form->MnuAddDatabase->trigger();
        QCOMPARE(children(ConfigTreeModel::DatabasesFolder).size(), 3);
        QCOMPARE(changes, 2);
        key(child(ConfigTreeModel::DatabasesFolder, 0), Qt::Key_Delete, true);
        QCOMPARE(m_form->questions.constLast(), QStringLiteral("Are you sure you want to remove body.dbc?"));
        // The remaining databases keep their order, and chassis.dbc moves up to row 1, which the
        // right click below uses.
        QCOMPARE(children(ConfigTreeModel::DatabasesFolder), (QStringList{QStringLiteral("POWER.DBC"), QStringLiteral("chassis.dbc")}));
        QCOMPARE(changes, 3);
        rightClick(folder(ConfigTreeModel::DatabasesFolder));
        QCOMPARE(m_form->menus.constLast(), m_form->PopupMenuDatabaseFolder);
        rightClick(child(ConfigTreeModel::DatabasesFolder, 1));
        QCOMPARE(m_form->menus.constLast(), m_form->PopupMenuDatabase);
    }

    void treeStaysUsableWithManyScriptsAndFilters()
    {
        m_settings.Scripts.clear();
        // These files are not created. Rebuilding the tree keeps entries without a file; dropping
        // them belongs to the flow that adds a script.
        for (int n = 0; n < 1000; ++n)
            m_settings.Scripts.append(m_dir.filePath(QStringLiteral("s%1.pas").arg(n)));
        m_filters.Clear();
        // n % 2 gives the filters two types in turn.
        for (int n = 0; n < 500; ++n)
            m_filters.Add(QStringLiteral("filter %1").arg(n), n % 2);
        m_form->RebuildTree();
        QCOMPARE(m_form->Explorer().model().childCount(ConfigTreeModel::ScriptsFolder), 1000);
        QCOMPARE(m_form->Explorer().model().childCount(ConfigTreeModel::FiltersFolder), 500);
        const QModelIndex last = child(ConfigTreeModel::ScriptsFolder, 999);
        // The way back from a node to its place in the script list has to hold for the last of
        // many rows too.
        QCOMPARE(m_form->Explorer().ScriptIndexOfNode(last), 999);
        // The last script lies far below the visible part of the tree, so it is scrolled into view
        // before its position is read.
        m_form->ttvConfig->scrollTo(last);
        QVERIFY(m_form->ttvConfig->visualRect(last).isValid());
    }
};

// Supplies main() and runs the private slots as tests, with init() and cleanup() around each one.
QTEST_MAIN(ConfigExplorerFormTest)
#include "configexplorer_qtest.moc"
