// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configstore.h"
#include "config/configlimits.h"
#include "configtestutil.h"

namespace {

// Builds one generator entry for the tests. Bytes not given in the list keep what a fresh
// TTreeData holds, and the length is passed separately from the bytes. The copy loop does not
// check the list's size, so it must fit into msg.data.
TTreeData message(uint32_t id, bool ext, uint8_t dlc, std::initializer_list<uint8_t> data, const char *comment,
                  char key, uint32_t period, bool running, bool editing = false)
{
    TTreeData e;
    e.msg.id = id;
    e.msg.ext = ext;
    e.msg.dlc = dlc;
    int i = 0;
    for (uint8_t b : data)
        e.msg.data[i++] = b;
    // The text arrives as UTF-8 bytes from the source, so it is decoded explicitly; "Ümlaut ✓"
    // would turn into other characters if it were read as Latin-1.
    e.comment = QString::fromUtf8(comment);
    e.key = key;
    e.period = period;
    e.running = running;
    e.editing = editing;
    return e;
}

// A state in which every key differs from its default.
void fillEverything(ConfigUnderTest &t, const QStringList &scripts)
{
    ConfigFile &c = t.config;
    // The values are positional, so a field added in the middle of the struct shifts the rest. The
    // first one, Maximized, has to stay false: a maximized window is saved with the default size,
    // and 1024 x 700 would not survive a round trip.
    c.MainWindow = {false, 1024, 700, false, 250, false, false, 150, false, 120, 400, true};
    c.TraceWindow.ColumnWidths = {100, 90, 40, 41, 200, 81, 76, 160, 80}; // Message, Channel at their defaults: not written
    c.TraceWindow.SortColumn = 6;
    c.TraceWindow.SortAscending = false;

    // The comment holds <, >, & and quotes, the characters that must be escaped inside an XML
    // attribute.
    t.list.Append(message(0x123, false, 3, {1, 2, 3}, "engine <rpm> & \"speed\"", 'a', 50, true));
    // This is the only entry with an empty comment. It gives the file the Comment="" attribute
    // that the test for malformed files replaces with its faults.
    t.list.Append(message(0x18FEF100, true, 8, {0xFF, 0x80, 7, 6, 5, 4, 3, 0xAB}, "", 0, 0, false, true));
    // An entry at the limits: the largest 11-bit identifier, no data bytes, a comment outside
    // ASCII, and the largest 32-bit period, which would come back wrong if it passed through a
    // signed int.
    t.list.Append(message(0x7FF, false, 0, {}, "Ümlaut ✓", '9', 0xFFFFFFFFu, false));
    // Each column gets a width of its own (60, 61, 62 and so on), so two columns swapped while
    // saving or loading would be noticed.
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        t.list.SetColumnWidth(i, 60 + i);
    // Column 0 sorts by identifier. Only the column differs from the defaults here, which are
    // column -1 and ascending.
    t.list.SetSorting(0, true);

    c.ConfigExplorer.CanHardware = hwPeakUsb;
    c.ConfigExplorer.CanChannel = 2;
    c.ConfigExplorer.CanBaudrate = 4;
    c.ConfigExplorer.CanName = QStringLiteral("Peak CAN USB");
    c.ConfigExplorer.Scripts = scripts;

    t.filters.Add(QStringLiteral("Pass engine"), ftPass);
    // The same number is added as an extended and as a standard identifier; these are two
    // different ids, so the Ext flag must be stored with each. 0xFFFFFFFF lies beyond the 29 bits
    // of an extended identifier and shows whether the full 32-bit value gets through.
    t.filters.Get(0)->AddId(0x100, true);
    t.filters.Get(0)->AddId(0x100, false);
    t.filters.Get(0)->AddId(0xFFFFFFFFu, false);
    t.filters.Add(QStringLiteral("Stop \"noise\""), ftStop);
    // 7 is neither ftPass nor ftStop. The round trip only asks that the loaded filter reports the
    // same type as the one that was saved.
    t.filters.Add(QStringLiteral("odd type"), 7);
    t.filters.Get(2)->AddId(0x1FFFFFFF, true);
    // Raised last, so that a test can see whether a save or load clears the flag and whether a
    // refused load leaves it alone.
    c.ConfigModified = true;
}

// Compares the stored fields of two classic entries. The run-time fields count and nextDue and the
// fd, brs and remote flags are not looked at; tests that care about those check them on their own.
void expectSameEntry(const TTreeData &a, const TTreeData &b, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(a.msg.id, b.msg.id);
    EXPECT_EQ(a.msg.ext, b.msg.ext);
    EXPECT_EQ(a.msg.dlc, b.msg.dlc);
    // Compares all eight bytes whatever the length is, so bytes beyond dlc must survive as well.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.msg.data[i], b.msg.data[i]) << "byte " << i;
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.period, b.period);
    EXPECT_EQ(a.running, b.running);
    EXPECT_EQ(a.editing, b.editing);
}

// The counts use ASSERT because the loops index both sides by the count of a; going on after a
// mismatch could read past the end of b. A failing ASSERT leaves only this helper, and the calling
// test continues.
void expectSameFilters(const TMessageFilterManager &a, const TMessageFilterManager &b)
{
    ASSERT_EQ(a.Count(), b.Count());
    for (int n = 0; n < a.Count(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(a.Get(n)->Name(), b.Get(n)->Name());
        EXPECT_EQ(a.Get(n)->FilterType(), b.Get(n)->FilterType());
        ASSERT_EQ(a.Get(n)->IdCount(), b.Get(n)->IdCount());
        for (int m = 0; m < a.Get(n)->IdCount(); ++m) {
            // The two sides start from different values on purpose. If GetId left its outputs
            // untouched on both sides, the comparison would fail instead of passing on equal
            // leftovers.
            uint32_t ida = 0, idb = 1;
            bool exta = false, extb = true;
            a.Get(n)->GetId(m, ida, exta);
            b.Get(n)->GetId(m, idb, extb);
            EXPECT_EQ(ida, idb);
            EXPECT_EQ(exta, extb);
        }
    }
}

} // namespace

// Adds nothing to ConfigTest. TEST_F takes the suite name from the fixture class, so the empty
// subclass gives these tests a suite of their own.
class ConfigFileTest : public ConfigTest {};

// Saves a filled configuration, loads it into a second, fresh object and compares section by
// section. Using two objects means that a key the file lacks cannot be hidden by a value still
// held in memory.
TEST_F(ConfigFileTest, RoundTripKeepsEveryKey)
{
    // The script files have to exist, if only empty, because scripts that are not on disk are left
    // out when saving.
    writeFile(path("project/scripts/a.pas"), "");
    writeFile(path("shared/b.pas"), "");
    ConfigUnderTest saved(settingsFolder());
    // One script lies below the folder of the configuration file and one beside it, so both a
    // plain relative path and one starting with ".." are exercised.
    const QStringList scripts{path("project/scripts/a.pas"), path("shared/b.pas"), path("project/scripts/a.pas")};
    fillEverything(saved, scripts);
    const QString file = path("project/full.trx");
    saved.config.SaveConfiguration(file);
    EXPECT_FALSE(saved.config.ConfigModified);

    ConfigUnderTest loaded(settingsFolder());
    // Set by hand, so that the check after loading proves that LoadConfiguration clears the flag
    // and does not merely find it clear.
    loaded.config.ConfigModified = true;
    ASSERT_TRUE(loaded.config.LoadConfiguration(file));
    EXPECT_FALSE(loaded.config.ConfigModified);

    EXPECT_EQ(loaded.config.MainWindow, saved.config.MainWindow);
    EXPECT_EQ(loaded.config.TraceWindow, saved.config.TraceWindow);
    EXPECT_EQ(loaded.config.ConfigExplorer, saved.config.ConfigExplorer); // duplicates kept
    ASSERT_EQ(loaded.list.Count(), saved.list.Count());
    for (int i = 0; i < saved.list.Count(); ++i) {
        expectSameEntry(loaded.list.Get(i), saved.list.Get(i), i);
        // expectSameEntry skips these two; an entry that was just loaded has sent nothing and has
        // no due time yet.
        EXPECT_EQ(loaded.list.Get(i).count, 0u);
        EXPECT_EQ(loaded.list.Get(i).nextDue, 0u);
    }
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        EXPECT_EQ(loaded.list.ColumnWidth(i), 60 + i);
    EXPECT_EQ(loaded.list.SortColumn(), 0);
    EXPECT_TRUE(loaded.list.SortAscending());
    expectSameFilters(loaded.filters, saved.filters);

    // Saving what was loaded gives back the same bytes.
    const QString again = path("project/again.trx");
    // The second file must lie in the same folder as the first: script paths are stored relative
    // to the file, so another folder would give different bytes.
    loaded.config.SaveConfiguration(again);
    EXPECT_EQ(readFile(again), readFile(file));
}

// Pins the file format byte for byte against a stored fixture. A deliberate change of the format,
// or of the values in fillEverything, needs full.trx updated too, and the test for malformed files
// builds its cases from that same fixture.
TEST_F(ConfigFileTest, WritesTheSectionsKeysAndOrderOfTheFileFormat)
{
    writeFile(path("project/scripts/a.pas"), "");
    writeFile(path("shared/b.pas"), "");
    ConfigUnderTest t(settingsFolder());
    fillEverything(t, {path("project/scripts/a.pas"), path("shared/b.pas")});
    const QString file = path("project/full.trx");
    t.config.SaveConfiguration(file);
    // Compared as std::string, which GoogleTest prints as readable text with the differing lines
    // when the comparison fails.
    EXPECT_EQ(readFile(file).toStdString(), readFile(fixturePath("full.trx")).toStdString());
}

// Starts from a filled state, so the sections missing in the file must be actively put back to
// their defaults; merely leaving them alone would fail.
TEST_F(ConfigFileTest, AFileWithOnlyMainWindowGivesDefaultsEverywhereElse)
{
    ConfigUnderTest t(settingsFolder());
    writeFile(path("other.pas"), "");
    fillEverything(t, {path("other.pas")});
    t.config.MainWindow = MainWindowLayout();
    ASSERT_TRUE(t.config.LoadConfiguration(fixturePath("mainwindow_only.trx")));

    const MainWindowLayout &m = t.config.MainWindow;
    // Booleans are matched without regard to case, so "tRUE" and "FALSE" both count, while any
    // other word falls back to the default of its key.
    EXPECT_TRUE(m.Maximized); // "tRUE"
    EXPECT_EQ(m.Width, 900);
    EXPECT_EQ(m.Height, 600);
    EXPECT_FALSE(m.ToolbarVisible); // "FALSE"
    EXPECT_EQ(m.ConfigExplorerWidth, 300);
    EXPECT_TRUE(m.ConfigExplorerVisible); // "yes" is no boolean: default
    EXPECT_FALSE(m.GeneratorVisible);
    EXPECT_EQ(m.GeneratorHeight, 104); // "big" is no integer: default
    EXPECT_TRUE(m.OutputVisible);      // missing: default
    EXPECT_EQ(m.OutputHeight, 100);
    EXPECT_EQ(m.TraceHeight, 222);
    EXPECT_TRUE(m.TraceScrolling);

    EXPECT_EQ(t.config.TraceWindow, TraceWindowSettings());
    EXPECT_EQ(t.list.Count(), 0);
    for (int i = 0; i < TGeneratorList::ColumnCount; ++i)
        EXPECT_EQ(t.list.ColumnWidth(i), TGeneratorList::DefaultColumnWidths[size_t(i)]);
    EXPECT_EQ(t.list.SortColumn(), -1);
    EXPECT_TRUE(t.list.SortAscending());
    EXPECT_TRUE(t.config.ConfigExplorer.Scripts.isEmpty());
    EXPECT_EQ(t.filters.Count(), 0);
    // The cast limits the comparison to the CAN settings, leaving out the scripts and other lists
    // that ExplorerSettings adds. The literals below pin the defaults themselves, since this line
    // would still pass if a default in CanSettings were changed.
    EXPECT_EQ(static_cast<const CanSettings &>(t.config.ConfigExplorer), CanSettings());
    EXPECT_EQ(t.config.ConfigExplorer.CanName, QStringLiteral("Loopback CAN"));
    EXPECT_EQ(t.config.ConfigExplorer.CanHardware, hwLoopback);
    EXPECT_EQ(t.config.ConfigExplorer.CanChannel, 1);
    EXPECT_EQ(t.config.ConfigExplorer.CanBaudrate, 2);
}

TEST_F(ConfigFileTest, MaximizedWindowIsSavedWithTheDefaultSize)
{
    ConfigUnderTest t(settingsFolder());
    // With Maximized set, the 1920 x 1080 given below is not what reaches the file. After loading,
    // the window is still maximized but has the default 900 x 600 as its size.
    t.config.MainWindow.Maximized = true;
    t.config.MainWindow.Width = 1920;
    t.config.MainWindow.Height = 1080;
    t.config.SaveConfiguration(path("max.trx"));
    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("max.trx")));
    EXPECT_TRUE(loaded.config.MainWindow.Maximized);
    EXPECT_EQ(loaded.config.MainWindow.Width, 900);
    EXPECT_EQ(loaded.config.MainWindow.Height, 600);
}

TEST_F(ConfigFileTest, ScriptsAreStoredRelativeAndMissingOnesLeftOut)
{
    writeFile(path("project/scripts/a.pas"), "");
    writeFile(path("shared/b.pas"), "");
    ConfigUnderTest t(settingsFolder());
    t.config.ConfigExplorer.Scripts = {path("project/scripts/a.pas"), path("project/gone.pas"),
                                       path("shared/b.pas")};
    t.config.SaveConfiguration(path("project/s.trx"));

    // Opens the saved file as a plain key store, so the checks see what was written and not what
    // LoadConfiguration makes of it.
    ConfigStore store(path("project/s.trx"), ConfigStore::Mode::Existing);
    store.OpenKey(QStringLiteral("ConfigExplorer"));
    EXPECT_EQ(store.GetValue(QStringLiteral("Scripts/Total"), 0), 3); // the missing one still counts
    EXPECT_EQ(store.GetValue(QStringLiteral("Scripts/File1"), ""), QStringLiteral("scripts/a.pas"));
    // The existing files are numbered without a gap: gone.pas was second in the list, yet b.pas
    // becomes File2 and no File3 is written. As Total still says 3, the reader has to accept fewer
    // files than Total announces.
    EXPECT_EQ(store.GetValue(QStringLiteral("Scripts/File2"), ""), QStringLiteral("../shared/b.pas"));
    // The fallback is "none" and not an empty text, so that an absent key can be told from one
    // stored empty.
    EXPECT_EQ(store.GetValue(QStringLiteral("Scripts/File3"), "none"), QStringLiteral("none"));

    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("project/s.trx")));
    EXPECT_EQ(loaded.config.ConfigExplorer.Scripts,
              (QStringList{path("project/scripts/a.pas"), path("shared/b.pas")}));
}

TEST_F(ConfigFileTest, DatabasesMessageWidthAndTimeDisplayAreStoredOnlyWhenUsed)
{
    writeFile(path("project/dbc/body.dbc"), "VERSION \"\"\n");
    ConfigUnderTest saved(settingsFolder());
    // Only body.dbc exists on disk. Missing scripts are dropped on saving, but a missing database
    // keeps its place and its number.
    saved.config.ConfigExplorer.Databases = {path("project/dbc/body.dbc"), path("shared/gone.dbc")};
    // Index 7 is the Message column, whose default width is 160. Only a different width puts the
    // key C7 into the file.
    saved.config.TraceWindow.ColumnWidths[7] = 230;
    saved.config.TraceWindow.TimeDisplay = 2;
    saved.config.SaveConfiguration(path("project/db.trx"));

    ConfigStore store(path("project/db.trx"), ConfigStore::Mode::Existing);
    store.OpenKey(QStringLiteral("ConfigExplorer"));
    EXPECT_EQ(store.GetValue(QStringLiteral("Databases/Total"), 0), 2);
    EXPECT_EQ(store.GetValue(QStringLiteral("Databases/File1"), ""), QStringLiteral("dbc/body.dbc"));
    // A missing database is kept, so that loading it can report it.
    EXPECT_EQ(store.GetValue(QStringLiteral("Databases/File2"), ""), QStringLiteral("../shared/gone.dbc"));
    store.CloseKey();
    store.OpenKey(QStringLiteral("TraceWindow"));
    EXPECT_EQ(store.GetValue(QStringLiteral("Columns/Width/C7"), 0), 230);
    EXPECT_EQ(store.GetValue(QStringLiteral("Display/Time"), 0), 2);
    store.CloseKey();

    // The configuration moves with its database folder.
    ASSERT_TRUE(QDir().rename(path("project"), path("moved")));
    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("moved/db.trx")));
    // Both stored paths are resolved against the new folder. "dbc/body.dbc" follows the move,
    // while "../shared/gone.dbc" still leads to the same place, because moved and project have the
    // same parent.
    EXPECT_EQ(loaded.config.ConfigExplorer.Databases,
              (QStringList{path("moved/dbc/body.dbc"), path("shared/gone.dbc")}));
    EXPECT_EQ(loaded.config.TraceWindow, saved.config.TraceWindow);

    // Without databases, at the default Message width and time display, none of the three is written.
    loaded.config.ConfigExplorer.Databases.clear();
    loaded.config.TraceWindow = TraceWindowSettings();
    loaded.config.SaveConfiguration(path("plain.trx"));
    // Searches the raw bytes, because reading through the store could not tell an absent key from
    // one written with its default value.
    const QByteArray plain = readFile(path("plain.trx"));
    EXPECT_FALSE(plain.contains("Databases"));
    EXPECT_FALSE(plain.contains("C7="));
    EXPECT_FALSE(plain.contains("Display"));
}

TEST_F(ConfigFileTest, TheSignalsWindowIsKeptOnlyWhileShown)
{
    ConfigUnderTest saved(settingsFolder());
    saved.config.MainWindow.SignalsVisible = true;
    saved.config.MainWindow.SignalsWidth = 380;
    saved.config.SaveConfiguration(path("shown.trx"));
    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("shown.trx")));
    EXPECT_EQ(loaded.config.MainWindow, saved.config.MainWindow);

    // The width of 380 is still held in memory at this point, but with the window hidden the whole
    // SignalsWindow element is left out of the file.
    loaded.config.MainWindow.SignalsVisible = false;
    loaded.config.SaveConfiguration(path("hidden.trx"));
    EXPECT_FALSE(readFile(path("hidden.trx")).contains("SignalsWindow"));
}

TEST_F(ConfigFileTest, ADamagedTimeDisplayReadsAsTheDefault)
{
    // Time 7 is no valid display and must read as 0. Of the three databases announced, File1 is
    // empty and File3 is absent, so only a.dbc remains; it is kept although no such file exists.
    writeFile(path("t.trx"), "<CONFIG><TraceWindow><Display Time=\"7\"/></TraceWindow>"
                             "<ConfigExplorer><Databases Total=\"3\" File1=\"\" File2=\"a.dbc\"/></ConfigExplorer></CONFIG>");
    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("t.trx")));
    EXPECT_EQ(loaded.config.TraceWindow.TimeDisplay, 0);
    EXPECT_EQ(loaded.config.ConfigExplorer.Databases, QStringList{path("a.dbc")});
}

TEST_F(ConfigFileTest, MovingTheFileWithItsScriptFolderKeepsTheScript)
{
    writeFile(path("project/scripts/a.pas"), "");
    ConfigUnderTest t(settingsFolder());
    t.config.ConfigExplorer.Scripts = {path("project/scripts/a.pas")};
    t.config.SaveConfiguration(path("project/m.trx"));
    // The move happens between saving and loading. It works because the file holds
    // "scripts/a.pas", which is resolved against the folder the file is loaded from.
    ASSERT_TRUE(QDir().rename(path("project"), path("moved")));

    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("moved/m.trx")));
    EXPECT_EQ(loaded.config.ConfigExplorer.Scripts, QStringList{path("moved/scripts/a.pas")});
    // The current folder belongs to the whole process, so after a load every relative path used
    // elsewhere is resolved against the folder of the loaded file.
    EXPECT_EQ(QDir::currentPath(), QDir(path("moved")).absolutePath()); // the file's folder stays current
}

TEST_F(ConfigFileTest, ReadsScriptListsWithFewerFilesThanTotalAndSkipsMissingOrEmptyEntries)
{
    // Total 6: relative, empty, missing on disk, absolute, relative with ".."
    // steps (cleaned), absent.
    writeFile(path("cfg/a.pas"), "");
    writeFile(path("lib/b.pas"), "");
    // The fixture cannot contain an absolute path, because the test folder is known only at run
    // time; the marker in it is replaced here before the file is written to its place in cfg.
    QByteArray xml = readFile(fixturePath("scripts_partial.trx"));
    xml.replace("@ABSOLUTE@", path("lib/b.pas").toUtf8());
    writeFile(path("cfg/p.trx"), xml);

    ConfigUnderTest t(settingsFolder());
    ASSERT_TRUE(t.config.LoadConfiguration(path("cfg/p.trx")));
    // Three of the six entries remain. b.pas appears twice, once from the absolute path and once
    // from the relative one, which gives the same text after its ".." steps are resolved;
    // duplicates are not merged.
    EXPECT_EQ(t.config.ConfigExplorer.Scripts,
              (QStringList{path("cfg/a.pas"), path("lib/b.pas"), path("lib/b.pas")}));
}

TEST_F(ConfigFileTest, ScriptPathsWrittenOnWindowsLoadAndMissingOnesAreKeptForTheReport)
{
    writeFile(path("cfg/Scripts/a.pas"), "");
    writeFile(path("lib/b.pas"), "");
    // This relies on a file system where a backslash is an ordinary character in a file name.
    writeFile(path("cfg/odd\\name.pas"), ""); // a name that really holds a backslash
    writeFile(path("cfg/p.trx"),
              "<CONFIG><ConfigExplorer><Scripts Total=\"5\" File1=\"Scripts\\a.pas\" File2=\"..\\lib\\b.pas\" "
              "File3=\"odd\\name.pas\" File4=\"Scripts\\gone.pas\" File5=\"gone.pas\"/></ConfigExplorer></CONFIG>");
    ConfigUnderTest t(settingsFolder());
    ASSERT_TRUE(t.config.LoadConfiguration(path("cfg/p.trx")));
    // "Scripts\a.pas" is found as Scripts/a.pas, but "odd\name.pas" exists under exactly that name
    // and keeps its backslash. Replacing every backslash without looking at the disk would lose
    // this file.
    EXPECT_EQ(t.config.ConfigExplorer.Scripts,
              (QStringList{path("cfg/Scripts/a.pas"), path("lib/b.pas"), path("cfg/odd\\name.pas")}));
    // Missing scripts are reported as they stand in the file, with their own separators and
    // without a folder in front, while the entries in Scripts are full paths.
    EXPECT_EQ(t.config.ConfigExplorer.MissingScripts, (QStringList{"Scripts\\gone.pas", "gone.pas"}));
    // Saved again, the paths take this system's separator.
    t.config.SaveConfiguration(path("cfg/q.trx"));
    EXPECT_TRUE(readFile(path("cfg/q.trx")).contains("File1=\"Scripts/a.pas\" File2=\"../lib/b.pas\""));
    t.config.NewConfiguration();
    EXPECT_TRUE(t.config.ConfigExplorer.MissingScripts.isEmpty());
}

TEST_F(ConfigFileTest, RemoveMissingScriptsDropsEveryGoneFile)
{
    writeFile(path("keep1.pas"), "");
    writeFile(path("keep2.pas"), "");
    ExplorerSettings explorer;
    // Three missing files in a row catch a loop that removes an entry and then steps over its
    // neighbour. path("") is a folder and not a file, so it counts as the fourth one to go.
    explorer.Scripts = {path("keep1.pas"), path("gone1.pas"), path("gone2.pas"), path("gone3.pas"),
                        path("keep2.pas"), path("")};
    EXPECT_EQ(explorer.RemoveMissingScripts(), 4);
    EXPECT_EQ(explorer.Scripts, (QStringList{path("keep1.pas"), path("keep2.pas")}));
    // The return value is the number of entries removed, so a second call with nothing left to
    // remove gives 0.
    EXPECT_EQ(explorer.RemoveMissingScripts(), 0);
}

TEST_F(ConfigFileTest, FiltersWithoutCaptionOrTypeGetTheirDefaults)
{
    ConfigUnderTest t(settingsFolder());
    ASSERT_TRUE(t.config.LoadConfiguration(fixturePath("filter_defaults.trx")));
    ASSERT_EQ(t.filters.Count(), 3);
    // The default name counts from 1, like the element names: the filter at index 0 comes from
    // Filter1 and is called "Message filter 1".
    EXPECT_EQ(t.filters.Get(0)->Name(), QStringLiteral("Message filter 1"));
    EXPECT_EQ(t.filters.Get(0)->FilterType(), ftPass);
    EXPECT_EQ(t.filters.Get(1)->Name(), QStringLiteral("Only stop"));
    EXPECT_EQ(t.filters.Get(1)->FilterType(), ftStop);
    // Filter3 is absent altogether: named by its number, a pass filter without ids.
    EXPECT_EQ(t.filters.Get(2)->Name(), QStringLiteral("Message filter 3"));
    EXPECT_EQ(t.filters.Get(2)->IdCount(), 0);

    // Filter1 lists Entries="3": Entry1, Entry2 (missing Ext) and a missing Entry3 (id 0, standard).
    const TMessageFilter *f = t.filters.Get(0);
    ASSERT_EQ(f->IdCount(), 3);
    // Both start values differ from the first expected pair, 0 and false, so a GetId that wrote
    // nothing would be noticed.
    uint32_t id = 99;
    bool ext = true;
    // The ids come back smallest first and not in file order: the 0 made up for the missing Entry3
    // is at index 0, ahead of 0x100 and 0x200 from Entry1 and Entry2.
    ASSERT_TRUE(f->GetId(0, id, ext));
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(ext);
    ASSERT_TRUE(f->GetId(1, id, ext));
    EXPECT_EQ(id, 0x100u);
    EXPECT_TRUE(ext);
    ASSERT_TRUE(f->GetId(2, id, ext));
    EXPECT_EQ(id, 0x200u);
    EXPECT_FALSE(ext);
}

TEST_F(ConfigFileTest, GeneratorMessagesReadWithDefaultsAndSortedByTheStoredOrder)
{
    ConfigUnderTest t(settingsFolder());
    ASSERT_TRUE(t.config.LoadConfiguration(fixturePath("generator.trx")));
    ASSERT_EQ(t.list.Count(), 3);
    // Sorting/Column 0 descending: by identifier, largest first.
    EXPECT_EQ(t.list.Get(0).msg.id, 0x300u);
    EXPECT_EQ(t.list.Get(1).msg.id, 0x200u);
    EXPECT_EQ(t.list.Get(2).msg.id, 0x100u);
    EXPECT_EQ(t.list.SortColumn(), 0);
    EXPECT_FALSE(t.list.SortAscending());

    // Message1 (0x100) holds only its identifier: every other field is the default.
    const TTreeData &bare = t.list.Get(2);
    EXPECT_EQ(bare.msg.dlc, 8);
    EXPECT_FALSE(bare.msg.ext);
    EXPECT_EQ(bare.period, 100u);
    EXPECT_FALSE(bare.running);
    EXPECT_EQ(bare.key, 0);
    EXPECT_TRUE(bare.comment.isEmpty());
    EXPECT_FALSE(bare.editing);

    // Message0 (0x300) is fully given.
    const TTreeData &full = t.list.Get(0);
    EXPECT_TRUE(full.msg.ext);
    EXPECT_EQ(full.msg.dlc, 2);
    EXPECT_EQ(full.msg.data[0], 0x11);
    // The length is only 2, yet byte 7 holds its 0x88: for a classic message the bytes beyond the
    // length are read as well.
    EXPECT_EQ(full.msg.data[7], 0x88);
    EXPECT_EQ(full.period, 0u);
    EXPECT_TRUE(full.running);
    EXPECT_EQ(full.key, 'z');
    EXPECT_EQ(full.comment, QStringLiteral("all keys"));
    EXPECT_TRUE(full.editing);

    // Message2 (0x200) claims 12 data bytes: a frame holds at most 8.
    EXPECT_EQ(t.list.Get(1).msg.dlc, 8);
    EXPECT_EQ(t.list.ColumnWidth(0), 99);
    EXPECT_EQ(t.list.ColumnWidth(6), 110);
}

TEST_F(ConfigFileTest, MalformedFileOrWrongRootIsRefusedAndNothingChanges)
{
    // A complete configuration with one fault each: without a strict parser most
    // of them would load and replace the current one.
    const QByteArray full = readFile(fixturePath("full.trx"));
    // Guards the replacements below. Without an empty comment in the fixture they would change
    // nothing, and the cases built from them would be valid files.
    ASSERT_TRUE(full.contains("Comment=\"\""));
    // Works on a copy, so each case carries just its own fault and full stays intact for the next
    // one.
    auto faulty = [&](const char *from, const char *to) {
        QByteArray content = full;
        return content.replace(from, to);
    };
    // The name serves as the trace text and also selects the expected message further down, so
    // renaming "wrong root element" here means changing it there too. The control character is the
    // byte 2, which XML 1.0 does not allow even inside an attribute.
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"wrong root element", readFile(fixturePath("wrong_root.trx"))},
        {"unclosed element", readFile(fixturePath("not_well_formed.trx"))},
        {"second root element", full + "<CONFIG/>\n"},
        {"text after the root", full + "more\n"},
        {"undefined entity", faulty("Comment=\"\"", "Comment=\"&euro;\"")},
        {"raw < in an attribute", faulty("Comment=\"\"", "Comment=\"a<b\"")},
        {"raw & in an attribute", faulty("Comment=\"\"", "Comment=\"a&b\"")},
        {"duplicate attribute", faulty("Comment=\"\"", "Comment=\"\" Comment=\"x\"")},
        {"control character", faulty("Comment=\"\"", "Comment=\"\x02\"")},
    };
    for (const auto &[name, content] : cases) {
        SCOPED_TRACE(name);
        const QString file = path("faulty.trx");
        writeFile(file, content);
        writeFile(path("s.pas"), "");
        ConfigUnderTest t(settingsFolder());
        fillEverything(t, {path("s.pas")});
        const ConfigFile before = t.config; // the plain values
        // Caught by hand and not with EXPECT_THROW, because the text of the error is checked too.
        // ADD_FAILURE does not end the test, so the state is still compared when a file is wrongly
        // accepted.
        try {
            t.config.LoadConfiguration(file);
            ADD_FAILURE() << "the file was accepted";
        } catch (const ConfigError &e) {
            // The string_view compares the characters; comparing the two const char pointers would
            // compare addresses. A file with the wrong root is well-formed XML, so its message
            // names no position, while the parser's errors carry a line number.
            if (std::string_view(name) == "wrong root element")
                EXPECT_EQ(e.message(), QStringLiteral("XML file has wrong root element name"));
            else
                EXPECT_TRUE(e.message().contains(QStringLiteral("(line "))) << e.message().toStdString();
        }
        EXPECT_EQ(t.config.MainWindow, before.MainWindow);
        EXPECT_EQ(t.config.TraceWindow, before.TraceWindow);
        EXPECT_EQ(t.config.ConfigExplorer, before.ConfigExplorer);
        EXPECT_TRUE(t.config.ConfigModified);
        EXPECT_EQ(t.list.Count(), 3);
        EXPECT_EQ(t.filters.Count(), 3);
        // A refused load must stop before it touches the user settings as well, since
        // NewConfiguration takes its CAN interface from there.
        EXPECT_FALSE(UserSettingsFile(settingsFolder()).exists()) << "no CAN interface remembered";
    }
}

TEST_F(ConfigFileTest, AMissingFileLoadsNothing)
{
    ConfigUnderTest t(settingsFolder());
    writeFile(path("s.pas"), "");
    fillEverything(t, {path("s.pas")});
    const QString cwd = QDir::currentPath();
    // A missing file is answered with false, whereas a file that exists but cannot be parsed
    // throws ConfigError. Callers have to handle both.
    EXPECT_FALSE(t.config.LoadConfiguration(path("nowhere/none.trx")));
    EXPECT_FALSE(t.config.LoadConfiguration(path(""))); // a folder is no file
    // A successful load makes the file's folder the current one; a load that finds no file must
    // not do so.
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_TRUE(t.config.ConfigModified);
    EXPECT_EQ(t.list.Count(), 3);
    EXPECT_EQ(t.config.MainWindow.Width, 1024);
}

TEST_F(ConfigFileTest, SavingTwiceGivesTheSameDocument)
{
    writeFile(path("s.pas"), "");
    ConfigUnderTest t(settingsFolder());
    fillEverything(t, {path("s.pas")});
    const QString file = path("twice.trx");
    t.config.SaveConfiguration(file);

    // A smaller configuration saved over it leaves nothing of the larger one.
    t.list.Delete(2);
    t.list.Delete(1);
    t.filters.Clear();
    t.config.ConfigExplorer.Scripts.clear();
    t.config.SaveConfiguration(file);
    t.config.SaveConfiguration(path("fresh.trx"));
    EXPECT_EQ(readFile(file), readFile(path("fresh.trx")));
    // Messages are numbered from 0 and filters from 1. The single message left is Message0, so
    // Message1 must be gone, and with no filters left there must be no Filter1 either.
    EXPECT_FALSE(readFile(file).contains("Message1"));
    EXPECT_FALSE(readFile(file).contains("Filter1"));
}

TEST_F(ConfigFileTest, AFailedSaveKeepsTheConfigurationModified)
{
    ConfigUnderTest t(settingsFolder());
    t.config.ConfigModified = true;
    // Saving does not create missing folders. The error has to arrive before the flag is cleared,
    // or the unsaved changes would be taken for saved.
    EXPECT_THROW(t.config.SaveConfiguration(path("missing/folder/x.trx")), ConfigError);
    EXPECT_TRUE(t.config.ConfigModified);
}

TEST_F(ConfigFileTest, NewConfigurationResetsEverySectionToTheUntitledState)
{
    // Stored before NewConfiguration runs, which reads it back. The values differ both from the
    // loopback default and from the interface set by fillEverything, so the check below can tell
    // the three apart.
    UserSettingsFile(settingsFolder()).SaveMostRecentCan({QStringLiteral("Peak CAN PCI"), hwPeakPci, 2, 5});
    writeFile(path("s.pas"), "");
    ConfigUnderTest t(settingsFolder());
    fillEverything(t, {path("s.pas")});
    t.config.ConfigFileName = path("somewhere.trx");
    t.config.NewConfiguration();

    EXPECT_EQ(t.config.MainWindow, MainWindowLayout());
    EXPECT_EQ(t.config.TraceWindow, TraceWindowSettings());
    EXPECT_EQ(t.list.Count(), 0);
    // The literal pins the default width itself, where a comparison with DefaultColumnWidths would
    // follow any change to that table.
    EXPECT_EQ(t.list.ColumnWidth(0), 85);
    EXPECT_EQ(t.list.SortColumn(), -1);
    EXPECT_EQ(t.filters.Count(), 0);
    EXPECT_TRUE(t.config.ConfigExplorer.Scripts.isEmpty());
    // The CAN interface is the remembered one, not the loopback default.
    EXPECT_EQ(static_cast<const CanSettings &>(t.config.ConfigExplorer),
              (CanSettings{QStringLiteral("Peak CAN PCI"), hwPeakPci, 2, 5}));
    EXPECT_FALSE(t.config.ConfigModified);
    EXPECT_EQ(t.config.ConfigFileName, QStringLiteral("Untitled"));
}

TEST_F(ConfigFileTest, HugeCountsInADamagedFileAreBounded)
{
    // A few hundred bytes must not make the reader allocate or loop for ever:
    // counts beyond what the file holds make up default entries, a bounded
    // number for the whole file.
    writeFile(path("huge.trx"),
              "<CONFIG><GeneratorWindow><Messages Total=\"2147483647\"/></GeneratorWindow>"
              "<ConfigExplorer><Scripts Total=\"2147483647\"/><Filters Total=\"2147483647\">"
              "<Filter1 Entries=\"2147483647\"/><Filter2 Entries=\"2147483647\"><Entry7 Id=\"7\"/></Filter2>"
              "</Filters></ConfigExplorer></CONFIG>");
    ConfigUnderTest t(settingsFolder());
    ASSERT_TRUE(t.config.LoadConfiguration(path("huge.trx")));
    // The generator list, read first, uses up what may be made up (its one
    // element, Messages, bounds nothing).
    EXPECT_EQ(t.list.Count(), StoredListBounds::MaxMadeUpEntries + 1);
    EXPECT_TRUE(t.config.ConfigExplorer.Scripts.isEmpty());
    // With nothing left to make up, each list is only as long as the elements its node holds: two
    // filters, no ids in Filter1 and one in Filter2. That single id is read as Entry1, so Entry7
    // is never reached.
    ASSERT_EQ(t.filters.Count(), 2);
    EXPECT_EQ(t.filters.Get(0)->IdCount(), 0);
    EXPECT_EQ(t.filters.Get(1)->IdCount(), 1); // its one element: Entry1 is missing, id 0, standard
}

// A list longer than any fixed bound is read whole and saved back whole; a
// filter's identifiers do not count against another's.
TEST_F(ConfigFileTest, SeventyThousandFilterIdsRoundTrip)
{
    // More than 65535, so a count kept in 16 bits would show: 70000 would come back as 4464.
    constexpr int Count = 70000;
    ConfigUnderTest saved(settingsFolder());
    for (int n = 0; n < 2; ++n) {
        saved.filters.Add(QStringLiteral("Filter %1").arg(n), ftPass);
        // The ids are m + n with every second one extended: 0, 1 ext, 2, 3 ext in the first filter
        // and 1, 2 ext, 3 in the second. No id repeats within a filter, and the two filters cannot
        // be mistaken for each other.
        for (int m = 0; m < (n == 0 ? Count : 10); ++m)
            saved.filters.Get(n)->AddId(uint32_t(m + n), (m & 1) != 0);
    }
    saved.config.SaveConfiguration(path("big.trx"));

    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("big.trx")));
    expectSameFilters(saved.filters, loaded.filters);
    loaded.config.SaveConfiguration(path("again.trx"));
    EXPECT_EQ(readFile(path("again.trx")), readFile(path("big.trx")));
}

TEST_F(ConfigFileTest, GeneratorKeepsCanFdAndRemoteMessagesAndClassicElementsStayAsTheyWere)
{
    ConfigUnderTest saved(settingsFolder());
    TTreeData fd;
    fd.msg.id = 0x1A0;
    fd.msg.fd = true;
    fd.msg.brs = true;
    // For CAN FD the dlc is a code and no byte count above 8: 9 stands for 12 bytes, 10 for 16, 11
    // for 20, 12 for 24 and 13 for 32.
    fd.msg.dlc = 13; // 32 bytes
    for (int i = 0; i < 64; ++i)
        fd.fdData[i] = uint8_t(i < 32 ? 0xC0 + i : 0);
    // The first eight bytes are held twice, in msg.data and in fdData. Anything that fills an FD
    // entry by hand has to keep the two in step.
    std::memcpy(fd.msg.data, fd.fdData, 8);
    TTreeData remote;
    remote.msg.id = 0x7DF;
    remote.msg.remote = true;
    remote.msg.dlc = 3;
    TTreeData plain;
    plain.msg.id = 0x100;
    saved.list.Append(fd);
    saved.list.Append(remote);
    saved.list.Append(plain);
    const QString file = path("fd.trx");
    saved.config.SaveConfiguration(file);

    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.contains("Fd=\"True\""));
    EXPECT_TRUE(text.contains("Brs=\"True\""));
    // Bytes are stored in decimal: the last used one is 0xC0 + 31 = 0xDF = 223.
    EXPECT_TRUE(text.contains("Data31=\"223\""));
    EXPECT_FALSE(text.contains("Data32=")) << "only the bytes of the length";
    EXPECT_TRUE(text.contains("Remote=\"True\""));
    EXPECT_EQ(text.count("Remote="), 1);
    // The CAN interface element can carry an Fd attribute too. The interface here is the classic
    // default, so the single match belongs to the one FD message.
    EXPECT_EQ(text.count("Fd="), 1) << "written only for CAN FD messages";

    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(file));
    ASSERT_EQ(loaded.list.Count(), 3);
    // No sorting was set, so the entries keep the order in which they were appended.
    const TTreeData &a = loaded.list.Get(0);
    EXPECT_TRUE(a.msg.fd && a.msg.brs);
    EXPECT_EQ(a.msg.dlc, 13);
    // Compares all 64 bytes: the 32 that are not in the file must read back as zero.
    EXPECT_EQ(std::memcmp(a.fdData, fd.fdData, 64), 0);
    EXPECT_TRUE(loaded.list.Get(1).msg.remote);
    EXPECT_EQ(loaded.list.Get(1).msg.dlc, 3);
    EXPECT_FALSE(loaded.list.Get(2).msg.fd || loaded.list.Get(2).msg.remote);

    // Saved again, byte for byte the same file.
    const QString again = path("fd-again.trx");
    loaded.config.SaveConfiguration(again);
    EXPECT_EQ(readFile(again), text);
}

TEST_F(ConfigFileTest, ACanFdInterfaceKeepsItsSwitchAndDataBitRateInTheInterfaceElement)
{
    ConfigUnderTest saved(settingsFolder());
    // A reference to the settings inside saved, so the assignments below change the configuration
    // that is saved.
    CanSettings &can = saved.config.ConfigExplorer;
    can.CanName = QStringLiteral("Peak CAN USB");
    can.CanHardware = hwPeakUsb;
    can.CanChannel = 2;
    can.CanBaudrate = 4;
    can.CanFd = true;
    can.CanDataBitrate = 5000000;
    const QString file = path("fd-interface.trx");
    saved.config.SaveConfiguration(file);
    const QByteArray text = readFile(file);
    // Matches the whole element, so the order of the attributes and the space before the closing
    // slash are part of the format. The FD attributes come last, which leaves the start of the
    // element as it is for a classic interface.
    EXPECT_TRUE(text.contains(
        R"(<CAN Hardware="0" Channel="2" Baudrate="4" Name="Peak CAN USB" Fd="True" DataBitrate="5000000" />)"))
        << text.toStdString();

    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(file));
    EXPECT_EQ(static_cast<const CanSettings &>(loaded.config.ConfigExplorer), static_cast<const CanSettings &>(can));
    loaded.config.SaveConfiguration(path("fd-again.trx"));
    EXPECT_EQ(readFile(path("fd-again.trx")), text);

    // Switched off, the element is the classic one again.
    loaded.config.ConfigExplorer.CanFd = false;
    // The data bit rate is still 5000000 in memory, but with the switch off neither of the two FD
    // attributes is written.
    loaded.config.SaveConfiguration(path("classic.trx"));
    EXPECT_TRUE(readFile(path("classic.trx")).contains(R"(<CAN Hardware="0" Channel="2" Baudrate="4" Name="Peak CAN USB" />)"));
}

TEST_F(ConfigFileTest, CanFdAttributesAreReadWithCare)
{
    // The switch decides first. With Fd on, a rate that is unknown, unreadable or missing becomes
    // 2000000 and Fd stays on. With Fd off, unreadable or set for SocketCAN, even a valid 8000000
    // is ignored in favour of 2000000.
    const struct {
        const char *name;
        const char *element;
        bool fd;
        int32_t dataBitrate;
    } cases[] = {
        {"a classic file", R"(<CAN Hardware="3" Channel="1" Baudrate="2" Name="Loopback CAN" />)", false, 2000000},
        {"CAN FD at 8 Mbit/s", R"(<CAN Hardware="3" Fd="True" DataBitrate="8000000" />)", true, 8000000},
        {"a data bit rate not offered", R"(<CAN Hardware="1" Fd="True" DataBitrate="3000000" />)", true, 2000000},
        {"a broken data bit rate", R"(<CAN Hardware="1" Fd="True" DataBitrate="fast" />)", true, 2000000},
        {"no data bit rate", R"(<CAN Hardware="1" Fd="true" />)", true, 2000000},
        {"a broken switch", R"(<CAN Hardware="1" Fd="yes" DataBitrate="8000000" />)", false, 2000000},
        {"SocketCAN takes the system's setting",
         R"(<CAN Hardware="4" Interface="can0" Fd="True" DataBitrate="8000000" />)", false, 2000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path("in.trx"), QByteArray("<CONFIG><ConfigExplorer>") + c.element + "</ConfigExplorer></CONFIG>");
        // A fresh object for each case, so a value left over from the previous one cannot make a
        // check pass.
        ConfigUnderTest t(settingsFolder());
        ASSERT_TRUE(t.config.LoadConfiguration(path("in.trx")));
        EXPECT_EQ(t.config.ConfigExplorer.CanFd, c.fd);
        EXPECT_EQ(t.config.ConfigExplorer.CanDataBitrate, c.dataBitrate);
    }
}

TEST_F(ConfigFileTest, ReplaysRoundTripAndAreWrittenOnlyWhenThereAreAny)
{
    ConfigUnderTest saved(settingsFolder());
    // The folder must be made first, because saving into a missing folder fails.
    QDir().mkpath(path("project"));
    const QString without = path("project/without.trx");
    // Saved before any replay exists, as the reference for the comparison at the end of the test.
    saved.config.SaveConfiguration(without);
    const QByteArray plain = readFile(without);

    TReplayEntry first;
    // Only the file is set, so the first element in the text shows the defaults of an entry.
    // Neither replay file exists on disk; both are stored all the same.
    first.file = path("project/logs/drive.asc");
    TReplayEntry second;
    second.file = path("elsewhere/bench.blf");
    second.enabled = false;
    second.speed = 2.5;
    second.loop = true;
    second.filterType = ftStop;
    // 0x7FF would fit a standard identifier but is marked extended, so the x written after an id
    // must come from its flag and not from its size: "100 18FEF100x 7FFx", in hexadecimal without
    // a prefix.
    second.ids = {{0x100, false}, {0x18FEF100, true}, {0x7FF, true}};
    second.frames = TReplayFrames::Transmitted;
    saved.config.ConfigExplorer.Replays = {first, second};
    const QString file = path("project/replay.trx");
    saved.config.SaveConfiguration(file);

    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.contains("<Replays Total=\"2\">")) << text.toStdString();
    EXPECT_TRUE(text.contains("<Replay1 File=\"logs/drive.asc\" Enabled=\"True\" Speed=\"1\" Loop=\"False\" "
                              "FilterType=\"1\" Ids=\"\" Frames=\"All\" />"))
        << text.toStdString();
    // FilterType is 0 for ftStop here, against 1 in the first element, which uses the default pass
    // type.
    EXPECT_TRUE(text.contains("<Replay2 File=\"../elsewhere/bench.blf\" Enabled=\"False\" Speed=\"2.5\" Loop=\"True\" "
                              "FilterType=\"0\" Ids=\"100 18FEF100x 7FFx\" Frames=\"Transmitted\" />"))
        << text.toStdString();

    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(file));
    EXPECT_EQ(loaded.config.ConfigExplorer.Replays, saved.config.ConfigExplorer.Replays);
    const QString again = path("project/again.trx");
    loaded.config.SaveConfiguration(again);
    EXPECT_EQ(readFile(again), text);

    // Without replays the file is what it always was.
    loaded.config.ConfigExplorer.Replays.clear();
    loaded.config.SaveConfiguration(without);
    EXPECT_EQ(readFile(without), plain);
}

TEST_F(ConfigFileTest, DamagedReplayEntriesReadWithCare)
{
    // Four replays are announced, but the first has an empty file name and the fourth is absent.
    // Two remain, so index 0 below is Replay2 and index 1 is Replay3.
    writeFile(path("r.trx"), "<?xml version=\"1.0\"?><CONFIG><ConfigExplorer><Replays Total=\"4\">"
                             "<Replay1 File=\"\"/>"
                             "<Replay2 File=\"a.log\" Speed=\"fast\" Ids=\"100 zz 200x\" Frames=\"Some\" FilterType=\"7\"/>"
                             "<Replay3 File=\"b.log\" Speed=\"1e9\" Enabled=\"maybe\"/>"
                             "</Replays></ConfigExplorer></CONFIG>");
    ConfigUnderTest loaded(settingsFolder());
    ASSERT_TRUE(loaded.config.LoadConfiguration(path("r.trx")));
    const QList<TReplayEntry> &replays = loaded.config.ConfigExplorer.Replays;
    ASSERT_EQ(replays.size(), 2);
    EXPECT_EQ(replays[0].file, path("a.log"));
    EXPECT_EQ(replays[0].speed, 1.0);
    // An unreadable id is dropped by itself; "zz" goes while its neighbours 100 and 200x stay.
    EXPECT_EQ(replayIdsText(replays[0].ids), QStringLiteral("100 200x"));
    EXPECT_EQ(replays[0].frames, TReplayFrames::All);
    // The unknown type 7 reads as stop, not as the pass type that a new entry has.
    EXPECT_EQ(replays[0].filterType, ftStop);
    // 1e9 is a valid number and is cut to the upper limit, whereas "fast" above is no number at
    // all and gives the normal speed of 1.
    EXPECT_EQ(replays[1].speed, TReplayEntry::MaxSpeed);
    EXPECT_TRUE(replays[1].enabled);
}
