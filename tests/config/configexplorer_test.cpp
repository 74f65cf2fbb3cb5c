// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration explorer without widgets: the tree it builds, which item
// and menu a node stands for, adding and removing scripts and filters,
// compiling into the output lines and applying the CAN interface.

#include "config/configexplorer.h"
#include "config/explorersettings.h"
#include "main/imageindex.h"
#include "main/outputlines.h"
#include "scripting/scriptengine.h"
#include "configtestutil.h"

#include <QCoreApplication>

namespace {

using Menu = TConfigExplorer::Menu;
using Folder = ConfigTreeModel::Folder;

// These tests drive TConfigExplorer without any widgets: they fill the settings and the filter
// manager, call the explorer, then read the result back from its tree model, the settings and the
// files on disk. The explorer works on the fixture's own settings and filters, so a test can
// change them directly and then call RebuildTree to bring the tree up to date. Both are declared
// before the explorer and therefore outlive it. The modified counter goes up with each
// configModified signal, which lets a test check that an operation reports a change once, or not
// at all.
struct ConfigExplorerTest : ::testing::Test {
    QTemporaryDir dir;
    ExplorerSettings settings;
    TMessageFilterManager filters;
    std::unique_ptr<TConfigExplorer> explorer;
    int modified = 0;

    // A fatal assertion in SetUp makes Google Test skip the test body, so no test runs without a
    // usable temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rebuild();
    }

    // Replaces the explorer but keeps settings, filters and the modified count. The connection
    // belongs to the old object and goes away with it, so the new explorer has to be connected
    // again.
    void rebuild()
    {
        explorer = std::make_unique<TConfigExplorer>(settings, filters);
        QObject::connect(explorer.get(), &TConfigExplorer::configModified, [this] { ++modified; });
    }

    // Writes a script file under the temporary folder and returns its full path; listing it in the
    // settings is left to the caller. The default text compiles without warnings, so a test that
    // needs a failure passes its own text.
    QString script(const QString &name, const QByteArray &text = "procedure OnStart;\r\nbegin\r\nend;\r\n")
    {
        const QString path = dir.filePath(name);
        writeFile(path, text);
        return path;
    }

    ConfigTreeModel &model() { return explorer->model(); }
    // Looks the node up afresh on each call. Prefer this to keeping an index, because a
    // QModelIndex must not be used after the model has changed.
    QModelIndex child(Folder folder, int row) { return model().childIndex(folder, row); }
    // Collects the display texts in row order, so comparing with a list checks count, order and
    // labels together.
    QStringList texts(Folder folder)
    {
        QStringList result;
        for (int row = 0; row < model().childCount(folder); ++row)
            result.append(child(folder, row).data().toString());
        return result;
    }
};

TEST_F(ConfigExplorerTest, TreeShowsTheFoldersWithTheirItemsAndPictures)
{
    // These values are set behind the explorer's back, so the tree shows them only after
    // RebuildTree.
    settings.CanName = QStringLiteral("Peak CAN USB");
    settings.Scripts = {script(QStringLiteral("a/one.pas")), script(QStringLiteral("two.pas"))};
    filters.Add(QStringLiteral("pass"), ftPass);
    filters.Add(QStringLiteral("stop"), ftStop);
    explorer->RebuildTree();

    // Fatal because the loop below reads a row for each of the five folders.
    ASSERT_EQ(model().rowCount(), 5);
    const struct {
        Folder folder;
        const char *text;
        int image;
    } folders[] = {{ConfigTreeModel::HardwareFolder, "CAN hardware", ImageIndex::CanHardwareFolder},
                   {ConfigTreeModel::FiltersFolder, "Message filters", ImageIndex::FiltersFolder},
                   {ConfigTreeModel::ScriptsFolder, "Scripts", ImageIndex::ScriptsFolder},
                   {ConfigTreeModel::DatabasesFolder, "Databases", ImageIndex::DatabasesFolder},
                   {ConfigTreeModel::ReplaysFolder, "Replays", ImageIndex::LoadLog}};
    for (const auto &f : folders) {
        // The enum value doubles as the top-level row, so the order of the Folder values is also
        // the order on screen.
        const QModelIndex node = model().index(int(f.folder), 0);
        EXPECT_EQ(node.data().toString(), QString::fromLatin1(f.text));
        EXPECT_EQ(node.data(ConfigTreeModel::ImageIndexRole).toInt(), f.image);
        EXPECT_EQ(explorer->FindRootNode(QString::fromLatin1(f.text)), node);
    }
    // The lookup is case-sensitive: "Scripts" was found in the loop, "scripts" is not.
    EXPECT_FALSE(explorer->FindRootNode(QStringLiteral("scripts")).isValid());

    EXPECT_EQ(texts(ConfigTreeModel::HardwareFolder), QStringList{QStringLiteral("Peak CAN USB")});
    EXPECT_EQ(explorer->CanInterfaceNode().data(ConfigTreeModel::ImageIndexRole).toInt(), ImageIndex::CanInterface);
    EXPECT_EQ(texts(ConfigTreeModel::FiltersFolder), (QStringList{QStringLiteral("pass"), QStringLiteral("stop")}));
    EXPECT_EQ(child(ConfigTreeModel::FiltersFolder, 0).data(ConfigTreeModel::ImageIndexRole).toInt(),
              ImageIndex::PassFilter);
    EXPECT_EQ(child(ConfigTreeModel::FiltersFolder, 1).data(ConfigTreeModel::ImageIndexRole).toInt(),
              ImageIndex::StopFilter);
    // A script node shows the file name only, so a/one.pas appears as one.pas; the folder is
    // visible just in the tool tip.
    EXPECT_EQ(texts(ConfigTreeModel::ScriptsFolder), (QStringList{QStringLiteral("one.pas"), QStringLiteral("two.pas")}));
    EXPECT_EQ(child(ConfigTreeModel::ScriptsFolder, 1).data(ConfigTreeModel::ImageIndexRole).toInt(),
              ImageIndex::Script);
    // The full path shows as the script node's tool tip.
    EXPECT_EQ(child(ConfigTreeModel::ScriptsFolder, 0).data(Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators(settings.Scripts[0]));
}

TEST_F(ConfigExplorerTest, NodesWithTheSameTextStandForTheFirstItemOfThatText)
{
    // Rows 0 and 2 will both read same.pas although their files lie in different folders.
    settings.Scripts = {script(QStringLiteral("x/same.pas")), script(QStringLiteral("other.pas")),
                        script(QStringLiteral("y/same.pas"))};
    filters.Add(QStringLiteral("twin"), ftPass);
    filters.Add(QStringLiteral("twin"), ftStop);
    explorer->RebuildTree();

    EXPECT_EQ(explorer->ScriptIndexOfNode(child(ConfigTreeModel::ScriptsFolder, 0)), 0);
    EXPECT_EQ(explorer->ScriptIndexOfNode(child(ConfigTreeModel::ScriptsFolder, 1)), 1);
    // A node is matched by its text, and the first hit wins: row 2 reads same.pas, which is found
    // at index 0, so the answer is 0 and not 2.
    EXPECT_EQ(explorer->ScriptIndexOfNode(child(ConfigTreeModel::ScriptsFolder, 2)), 0);
    // The same rule for filters: the second twin is a stop filter in row 1, yet it resolves to the
    // pass filter at index 0.
    EXPECT_EQ(explorer->FilterIndexOfNode(child(ConfigTreeModel::FiltersFolder, 1)), 0);
    // A node of another folder, a folder and no node stand for nothing.
    EXPECT_EQ(explorer->ScriptIndexOfNode(child(ConfigTreeModel::FiltersFolder, 0)), -1);
    EXPECT_EQ(explorer->FilterIndexOfNode(child(ConfigTreeModel::ScriptsFolder, 1)), -1);
    EXPECT_EQ(explorer->ScriptIndexOfNode(model().folderIndex(ConfigTreeModel::ScriptsFolder)), -1);
    EXPECT_EQ(explorer->FilterIndexOfNode(QModelIndex()), -1);
    // The path follows from the index, so the node made for y/same.pas gives the path of
    // x/same.pas.
    EXPECT_EQ(explorer->ScriptPathOfNode(child(ConfigTreeModel::ScriptsFolder, 2)), settings.Scripts[0]);
}

TEST_F(ConfigExplorerTest, EachNodeGetsItsMenu)
{
    settings.Scripts = {script(QStringLiteral("s.pas"))};
    // No such file is written; a database is listed in the tree whether or not its file exists.
    settings.Databases = {dir.filePath(QStringLiteral("d.dbc"))};
    filters.Add(QStringLiteral("f"), ftPass);
    explorer->RebuildTree();
    const QModelIndex databaseFolder = model().folderIndex(ConfigTreeModel::DatabasesFolder);
    const QModelIndex hardware = model().folderIndex(ConfigTreeModel::HardwareFolder);
    const QModelIndex filterFolder = model().folderIndex(ConfigTreeModel::FiltersFolder);
    const QModelIndex scriptFolder = model().folderIndex(ConfigTreeModel::ScriptsFolder);
    // One row per kind of node, with the menu expected in each of three situations. While a
    // measurement runs, only the CAN interface keeps its menu; the other nodes give None.
    const struct {
        const char *name;
        QModelIndex node;
        Menu stopped;   // right click without a measurement
        Menu running;   // right click while one runs
        Menu selection; // the menu key
    } rows[] = {
        {"no node", {}, Menu::None, Menu::None, Menu::None},
        {"CAN hardware folder", hardware, Menu::None, Menu::None, Menu::None},
        {"CAN interface", explorer->CanInterfaceNode(), Menu::Hardware, Menu::Hardware, Menu::Hardware},
        {"filter folder", filterFolder, Menu::FilterFolder, Menu::None, Menu::FilterFolder},
        {"filter", child(ConfigTreeModel::FiltersFolder, 0), Menu::Filter, Menu::None, Menu::Filter},
        {"script folder", scriptFolder, Menu::ScriptFolder, Menu::None, Menu::ScriptFolder},
        {"script", child(ConfigTreeModel::ScriptsFolder, 0), Menu::Script, Menu::None, Menu::Script},
        {"database folder", databaseFolder, Menu::DatabaseFolder, Menu::None, Menu::DatabaseFolder},
        {"database", child(ConfigTreeModel::DatabasesFolder, 0), Menu::Database, Menu::None, Menu::Database},
    };
    for (const auto &row : rows) {
        // Adds the row's name to a failure message, since all rows share the same three checks.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(explorer->ContextMenuFor(row.node, false), row.stopped);
        EXPECT_EQ(explorer->ContextMenuFor(row.node, true), row.running);
        // MenuForSelection takes no running flag; in each row here it gives the same menu as a
        // right click without a measurement.
        EXPECT_EQ(explorer->MenuForSelection(row.node), row.selection);
    }
}

TEST_F(ConfigExplorerTest, AddingAMissingScriptCreatesItFromTheTemplate)
{
    const QString path = dir.filePath(QStringLiteral("new.pas"));
    EXPECT_EQ(explorer->AddScript(path), TConfigExplorer::AddScriptResult::Added);

    // The file holds the template plus one closing CRLF, encoded as UTF-8.
    EXPECT_EQ(readFile(path), (GetScriptTemplate() + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(settings.Scripts, QStringList{path});
    EXPECT_EQ(texts(ConfigTreeModel::ScriptsFolder), QStringList{QStringLiteral("new.pas")});
    // Creating the file and listing it count as one change.
    EXPECT_EQ(modified, 1);
    // The new script compiles.
    TOutputLines output;
    explorer->CompileAll(output);
    // With a single script listed, the last output line is that script's verdict.
    EXPECT_EQ(output.lines().constLast(), QStringLiteral("Compile successful (0 warnings)"));
}

TEST_F(ConfigExplorerTest, AddingAnExistingScriptLeavesItsFileAlone)
{
    // The text differs from the template, so overwriting the file would show up in the check
    // below.
    const QString path = script(QStringLiteral("mine.pas"), "// mine\r\n");
    EXPECT_EQ(explorer->AddScript(path), TConfigExplorer::AddScriptResult::Added);
    EXPECT_EQ(readFile(path), QByteArray("// mine\r\n"));
}

TEST_F(ConfigExplorerTest, AScriptAlreadyListedIsNotAddedAgain)
{
    const QString path = script(QStringLiteral("twice.pas"));
    explorer->AddScript(path);
    // The first AddScript has already raised the counter. Resetting it makes the final check
    // measure the second call alone.
    modified = 0;
    EXPECT_EQ(explorer->AddScript(path), TConfigExplorer::AddScriptResult::AlreadyListed);
    EXPECT_EQ(settings.Scripts.size(), 1);
    EXPECT_EQ(model().childCount(ConfigTreeModel::ScriptsFolder), 1);
    EXPECT_EQ(modified, 0);
}

TEST_F(ConfigExplorerTest, AScriptThatCannotBeCreatedIsNotAdded)
{
    // The parent folders do not exist, so the file cannot be created and AddScript throws.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/new.pas"));
    EXPECT_THROW(explorer->AddScript(path), ScriptFileError);
    // A failed creation must leave no trace: no entry in the settings, no node and no signal.
    EXPECT_TRUE(settings.Scripts.isEmpty());
    EXPECT_EQ(model().childCount(ConfigTreeModel::ScriptsFolder), 0);
    EXPECT_EQ(modified, 0);
}

TEST_F(ConfigExplorerTest, RemoveMissingScriptsDropsConsecutiveGoneFilesAtOnce)
{
    // The three files to be deleted sit next to each other on purpose. A forward loop that removes
    // index 1 and then steps to 2 would pass over gone2.pas, which has just moved into index 1.
    for (const char *name : {"keep1.pas", "gone1.pas", "gone2.pas", "gone3.pas", "keep2.pas"})
        settings.Scripts.append(script(QString::fromLatin1(name)));
    explorer->RebuildTree();
    // Only the files are deleted here. The list keeps its five entries, so indexes 1 to 3 stay
    // correct throughout the loop.
    for (int n = 1; n <= 3; ++n)
        QFile::remove(settings.Scripts[n]);

    EXPECT_EQ(explorer->RemoveMissingScripts(), 3);
    EXPECT_EQ(texts(ConfigTreeModel::ScriptsFolder), (QStringList{QStringLiteral("keep1.pas"), QStringLiteral("keep2.pas")}));
    // Three removals in one call give one signal; the second call finds nothing to remove and
    // gives none.
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(explorer->RemoveMissingScripts(), 0);
    EXPECT_EQ(modified, 1);
}

TEST_F(ConfigExplorerTest, RemovingAScriptKeepsItsFile)
{
    settings.Scripts = {script(QStringLiteral("a.pas")), script(QStringLiteral("b.pas"))};
    explorer->RebuildTree();
    const QModelIndex node = child(ConfigTreeModel::ScriptsFolder, 1);
    // The question has to be asked before the removal, because the node is gone afterwards.
    EXPECT_EQ(explorer->RemoveScriptQuestion(node), QStringLiteral("Are you sure you want to remove b.pas?"));
    EXPECT_TRUE(explorer->RemoveScript(node));
    EXPECT_EQ(settings.Scripts, QStringList{dir.filePath(QStringLiteral("a.pas"))});
    EXPECT_EQ(texts(ConfigTreeModel::ScriptsFolder), QStringList{QStringLiteral("a.pas")});
    // Removing takes the script out of the configuration only; the file stays on disk.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("b.pas"))));
    EXPECT_EQ(modified, 1);
    // Folders and other nodes remove nothing.
    EXPECT_TRUE(explorer->RemoveScriptQuestion(model().folderIndex(ConfigTreeModel::ScriptsFolder)).isEmpty());
    EXPECT_FALSE(explorer->RemoveScript(explorer->CanInterfaceNode()));
    EXPECT_EQ(settings.Scripts.size(), 1);
}

TEST_F(ConfigExplorerTest, DatabasesAreAddedOnceRemovedByNodeAndShowTheirProblems)
{
    // Neither database is written to disk. The status source below decides what the tree says
    // about them.
    const QString body = dir.filePath(QStringLiteral("body.dbc"));
    const QString gone = dir.filePath(QStringLiteral("sub/gone.dbc"));
    // The lambda captures the local variable gone by reference, so it can be called only while
    // this test body runs. It reports gone.dbc as not loaded with a reason, and any other path as
    // loaded with two problems.
    explorer->SetDatabaseStatusSource([&](const QString &path) {
        if (path == gone)
            return DatabaseStatus{false, 0, QStringLiteral("No such file")};
        return DatabaseStatus{true, 2, QStringLiteral("body.dbc:4:1: unknown statement")};
    });
    EXPECT_TRUE(explorer->AddDatabase(body));
    EXPECT_FALSE(explorer->AddDatabase(body)); // listed already
    EXPECT_TRUE(explorer->AddDatabase(gone));
    // Two signals for three calls: the duplicate is refused without counting as a change.
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(settings.Databases, (QStringList{body, gone}));
    // The label is the file name plus a suffix from the status: loaded with 2 problems gives "(2
    // problems)", while a file that is not loaded gives "(not loaded)" whatever its count.
    EXPECT_EQ(texts(ConfigTreeModel::DatabasesFolder),
              (QStringList{QStringLiteral("body.dbc (2 problems)"), QStringLiteral("gone.dbc (not loaded)")}));
    // The tool tip is the native path followed by the status text on a new line.
    EXPECT_EQ(child(ConfigTreeModel::DatabasesFolder, 1).data(Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators(gone) + QStringLiteral("\nNo such file"));
    EXPECT_EQ(child(ConfigTreeModel::DatabasesFolder, 0).data(ConfigTreeModel::ImageIndexRole).toInt(),
              ImageIndex::Database);
    // The index is found although the label carries a suffix after the file name.
    EXPECT_EQ(explorer->DatabaseIndexOfNode(child(ConfigTreeModel::DatabasesFolder, 1)), 1);
    // No scripts are listed in this test, so this asks about a row that does not exist.
    EXPECT_EQ(explorer->DatabaseIndexOfNode(child(ConfigTreeModel::ScriptsFolder, 0)), -1);

    // The question names the plain file, without the "(2 problems)" suffix of the label.
    EXPECT_EQ(explorer->RemoveDatabaseQuestion(child(ConfigTreeModel::DatabasesFolder, 0)),
              QStringLiteral("Are you sure you want to remove body.dbc?"));
    EXPECT_TRUE(explorer->RemoveDatabase(child(ConfigTreeModel::DatabasesFolder, 0)));
    EXPECT_EQ(settings.Databases, QStringList{gone});
    EXPECT_EQ(texts(ConfigTreeModel::DatabasesFolder), QStringList{QStringLiteral("gone.dbc (not loaded)")});
    // The extension is compared without regard to case.
    EXPECT_TRUE(TConfigExplorer::IsDatabaseFile(QStringLiteral("/x/CAR.DBC")));
    EXPECT_FALSE(TConfigExplorer::IsDatabaseFile(QStringLiteral("/x/car.trx")));
}

TEST_F(ConfigExplorerTest, RemovingAFilterAsksWithItsNameInQuotes)
{
    filters.Add(QStringLiteral("Engine"), ftPass);
    filters.Add(QStringLiteral("Body"), ftStop);
    explorer->RebuildTree();
    const QModelIndex node = child(ConfigTreeModel::FiltersFolder, 1);
    // The expected text has a space between the closing quote and the question mark.
    EXPECT_EQ(explorer->RemoveFilterQuestion(node), QStringLiteral("Are you sure you want to remove filter \"Body\" ?"));
    EXPECT_TRUE(explorer->RemoveFilter(node));
    // Fatal because Get(0) is dereferenced next.
    ASSERT_EQ(filters.Count(), 1);
    EXPECT_EQ(filters.Get(0)->Name(), QStringLiteral("Engine"));
    EXPECT_EQ(texts(ConfigTreeModel::FiltersFolder), QStringList{QStringLiteral("Engine")});
    EXPECT_EQ(modified, 1);
}

TEST_F(ConfigExplorerTest, AFilterEditReplacesNameTypeAndIdentifiers)
{
    const int index = explorer->AddNewFilter();
    ASSERT_EQ(index, 0);
    EXPECT_EQ(filters.Get(0)->Name(), QStringLiteral("New filter"));
    EXPECT_EQ(filters.Get(0)->FilterType(), ftPass);
    // The new node appears without a call to RebuildTree.
    EXPECT_EQ(texts(ConfigTreeModel::FiltersFolder), QStringList{QStringLiteral("New filter")});
    // An identifier that the edit does not contain. If the edit merged instead of replacing, three
    // identifiers would come back below.
    filters.Get(0)->AddId(0x999, false);

    // The identifiers are given in descending order, while FilterState returns them ascending:
    // 0x300, 0x100 becomes 0x100, 0x300, and the extended flag moves along with its identifier.
    FilterEdit edit{QStringLiteral("Body"), ftStop, {{0x300, true}, {0x100, false}}};
    EXPECT_TRUE(explorer->ApplyFilterEdit(0, edit));
    const FilterEdit state = explorer->FilterState(0);
    EXPECT_EQ(state.name, QStringLiteral("Body"));
    EXPECT_EQ(state.filterType, ftStop);
    ASSERT_EQ(state.ids.size(), 2u);
    EXPECT_EQ(state.ids[0].id, 0x100u);
    EXPECT_EQ(state.ids[1].id, 0x300u);
    EXPECT_TRUE(state.ids[1].ext);
    // Adding the filter and applying the edit raise one signal between them.
    EXPECT_EQ(modified, 1);
    // Only index 0 exists, so index 1 is refused.
    EXPECT_FALSE(explorer->ApplyFilterEdit(1, edit));
}

TEST_F(ConfigExplorerTest, CompileAllGoesOnAfterAScriptThatCannotBeRead)
{
    // One script for each outcome: compiles, cannot be opened, is not text, and has an error. The
    // binary text starts with a zero byte, so its length of 11 (5 raw bytes plus the 6 characters
    // of " begin") is passed explicitly; otherwise the array would end at that byte and be empty.
    settings.Scripts = {script(QStringLiteral("good.pas")), script(QStringLiteral("deleted.pas")),
                        script(QStringLiteral("binary.pas"), QByteArray("\x00\x01\xff\xfe\x7f begin", 11)),
                        script(QStringLiteral("bad.pas"), "procedure OnStart;\r\nbegin\r\n  x := 1;\r\nend;\r\n")};
    // The file goes but its entry stays in the settings, so CompileAll still tries it.
    QFile::remove(settings.Scripts[1]);
    explorer->RebuildTree();
    TOutputLines output;
    // Shows later whether CompileAll clears the output before it starts.
    output.Add(QStringLiteral("earlier line"));

    explorer->CompileAll(output);

    const QStringList lines = output.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Compiling 'good.pas'"));
    EXPECT_FALSE(lines.contains(QStringLiteral("earlier line")));
    // Every script gets its heading, including the one that cannot be opened.
    EXPECT_EQ(lines.filter(QStringLiteral("Compiling '")).size(), 4);
    const int deleted = int(lines.indexOf(QStringLiteral("Compiling 'deleted.pas'")));
    ASSERT_GE(deleted, 0);
    EXPECT_TRUE(lines[deleted + 1].startsWith(QStringLiteral("[ERROR] Cannot open file"))) << lines[deleted + 1].toStdString();
    // The unreadable script gets an error line but no verdict, so the four scripts add up as two
    // failed, one successful and one not opened.
    EXPECT_EQ(lines.filter(QStringLiteral("Compile failed")).size(), 2); // the binary one and the bad one
    EXPECT_EQ(lines.filter(QStringLiteral("Compile successful")).size(), 1);
    // Nothing was dropped from the configuration.
    EXPECT_EQ(settings.Scripts.size(), 4);
}

TEST_F(ConfigExplorerTest, CompileAllCompilesScriptsWithTheSameNameFromBothFolders)
{
    // Only the second script fails, because y is not declared. If CompileAll picked scripts by
    // node text, it would compile x/same.pas twice and report two successes; one of each shows
    // that it goes through the list itself.
    settings.Scripts = {script(QStringLiteral("x/same.pas")),
                        script(QStringLiteral("y/same.pas"), "procedure OnStart;\r\nbegin\r\n  y := 1;\r\nend;\r\n")};
    explorer->RebuildTree();
    TOutputLines output;
    explorer->CompileAll(output);
    EXPECT_EQ(output.lines().filter(QStringLiteral("Compile successful")).size(), 1);
    EXPECT_EQ(output.lines().filter(QStringLiteral("Compile failed")).size(), 1);
}

TEST_F(ConfigExplorerTest, CompileSelectedClearsTheOutputAndCompilesOneScript)
{
    settings.Scripts = {script(QStringLiteral("a.pas")), script(QStringLiteral("b.pas"))};
    explorer->RebuildTree();
    TOutputLines output;
    output.Add(QStringLiteral("earlier line"));
    explorer->CompileSelected(child(ConfigTreeModel::ScriptsFolder, 1), output);
    // Comparing the whole list shows that the earlier line is gone and that a.pas was not
    // compiled.
    EXPECT_EQ(output.lines(), (QStringList{QStringLiteral("Compiling 'b.pas'"), QStringLiteral("Compile successful (0 warnings)")}));
    // A folder compiles nothing and leaves the output alone.
    explorer->CompileSelected(model().folderIndex(ConfigTreeModel::ScriptsFolder), output);
    // Still the two lines from b.pas: the output is cleared only when there is a script to
    // compile.
    EXPECT_EQ(output.Count(), 2);
}

TEST_F(ConfigExplorerTest, TheCanInterfaceTakesTheDialogsChoiceAndShowsItsName)
{
    CanSettings can;
    can.CanName = QStringLiteral("Peak CAN PCI");
    can.CanHardware = hwPeakPci;
    can.CanChannel = 2;
    can.CanBaudrate = 4;
    explorer->ApplyCanSettings(can);
    // The cast limits the comparison to the CAN part of the settings; the lists of scripts,
    // databases and replays stay out of it.
    EXPECT_EQ(static_cast<const CanSettings &>(settings), can);
    // The node shows the new name without a call to RebuildTree.
    EXPECT_EQ(explorer->CanInterfaceNode().data().toString(), QStringLiteral("Peak CAN PCI"));
    EXPECT_EQ(modified, 1);
    // The same choice again still counts as a change.
    explorer->ApplyCanSettings(can);
    EXPECT_EQ(modified, 2);
}

} // namespace

TEST_F(ConfigExplorerTest, ReplaysAreAddedChangedRemovedAndShowTheirPosition)
{
    // Only the file is set, so this entry shows how the defaults look: the label is the bare file
    // name.
    TReplayEntry drive;
    drive.file = dir.filePath(QStringLiteral("logs/drive.asc"));
    TReplayEntry bench;
    bench.file = dir.filePath(QStringLiteral("bench.log"));
    // From here on bench departs from the defaults, so that each option shows up in its label.
    bench.enabled = false;
    bench.speed = 2;
    bench.loop = true;
    bench.ids = {{0x100, false}, {0x18FEF100, true}};
    bench.frames = TReplayFrames::Received;
    EXPECT_EQ(explorer->AddReplay(drive), 0);
    EXPECT_EQ(explorer->AddReplay(bench), 1);
    EXPECT_EQ(modified, 2);
    // The settings keep the entries in the order they were added, which is also the index
    // AddReplay returned.
    EXPECT_EQ(settings.Replays, (QList<TReplayEntry>{drive, bench}));
    // The options follow the file name in brackets. Identifiers are written in hexadecimal, and an
    // extended one gets a trailing x: 0x18FEF100 becomes 18FEF100x.
    EXPECT_EQ(texts(ConfigTreeModel::ReplaysFolder),
              (QStringList{QStringLiteral("drive.asc"),
                           QStringLiteral("bench.log (off, x2, loop, pass 100 18FEF100x, received)")}));
    EXPECT_EQ(child(ConfigTreeModel::ReplaysFolder, 0).data(Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators(drive.file));
    EXPECT_EQ(explorer->MenuForSelection(model().folderIndex(ConfigTreeModel::ReplaysFolder)),
              TConfigExplorer::Menu::ReplayFolder);
    EXPECT_EQ(explorer->MenuForSelection(child(ConfigTreeModel::ReplaysFolder, 1)), TConfigExplorer::Menu::Replay);
    // As with scripts and filters, a replay has no context menu while a measurement runs.
    EXPECT_EQ(explorer->ContextMenuFor(child(ConfigTreeModel::ReplaysFolder, 1), true), TConfigExplorer::Menu::None);
    EXPECT_EQ(explorer->ReplayIndexOfNode(child(ConfigTreeModel::ReplaysFolder, 1)), 1);
    EXPECT_EQ(explorer->ReplayIndexOfNode(child(ConfigTreeModel::ScriptsFolder, 0)), -1);

    // The local copy is changed as well, so it still equals the stored entry when the list is
    // compared at the end.
    bench.filterType = ftStop;
    EXPECT_TRUE(explorer->ChangeReplay(1, bench));
    EXPECT_TRUE(explorer->ChangeReplay(1, bench)); // unchanged: not modified again
    // Two replays exist, so index 2 is just past the end and is refused.
    EXPECT_FALSE(explorer->ChangeReplay(2, bench));
    // Two additions and one real change make three; repeating the same change adds nothing, unlike
    // ApplyCanSettings, which signals each time.
    EXPECT_EQ(modified, 3);
    EXPECT_EQ(settings.Replays[1].filterType, ftStop);

    // A position replaces the whole label of the node, not just its suffix. Setting a null string
    // brings back the label made from the entry.
    explorer->SetReplayPosition(0, QStringLiteral("drive.asc: 12 frames, 0.1 s"));
    EXPECT_EQ(texts(ConfigTreeModel::ReplaysFolder)[0], QStringLiteral("drive.asc: 12 frames, 0.1 s"));
    explorer->SetReplayPosition(0, QString());
    EXPECT_EQ(texts(ConfigTreeModel::ReplaysFolder)[0], QStringLiteral("drive.asc"));
    explorer->RebuildTree();
    EXPECT_EQ(texts(ConfigTreeModel::ReplaysFolder).size(), 2);

    // The question uses the file name alone, without its folder.
    EXPECT_EQ(explorer->RemoveReplayQuestion(child(ConfigTreeModel::ReplaysFolder, 0)),
              QStringLiteral("Are you sure you want to remove the replay of drive.asc?"));
    EXPECT_TRUE(explorer->RemoveReplay(child(ConfigTreeModel::ReplaysFolder, 0)));
    // The remaining entry is bench with the stop type set above, now at index 0.
    EXPECT_EQ(settings.Replays, QList<TReplayEntry>{bench});
    EXPECT_EQ(texts(ConfigTreeModel::ReplaysFolder).size(), 1);
}
