// SPDX-License-Identifier: GPL-3.0-or-later
// The plot windows' section of the configuration: a round trip of every
// setting, nothing written without a window, and counts that claim more than
// the file holds.

#include "config/configstore.h"
#include "config/plotwindowssection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Writes plot window settings through a ConfigStore and reads them back, comparing whole vectors,
// then tries the two ends of the input: an empty list and a damaged file. The cases that use a
// file work in a temporary folder.
TEST(PlotWindowsSection, EverySettingSurvivesASaveAndALoad)
{
    PlotPaneSettings speed;
    speed.Signals = QStringList{QStringLiteral("Engine.EngineSpeed"), QStringLiteral("Engine.Gear")};
    speed.Colors = QStringList{QStringLiteral("#1f77b4"), QStringLiteral("#d62728")};
    PlotPaneSettings missing;
    missing.LogScale = true;
    missing.AutoRange = false;
    missing.Minimum = -0.125;
    missing.Maximum = 1e6;
    missing.Signals = QStringList{QStringLiteral("NoSuch.Signal")};   // kept though no database has it
    missing.Colors = QStringList{QStringLiteral("#2ca02c")};
    // The second window has no panes and its title skips a number, so neither an empty pane list
    // nor a title that differs from the window's position may be lost.
    const std::vector<PlotWindowSettings> windows = {{QStringLiteral("Plot 1"), 2.5, {speed, missing}},
                                                     {QStringLiteral("Plot 3"), 10.0, {}}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.trx"));
    {
        ConfigStore store(path, ConfigStore::Mode::Fresh);
        savePlotWindowsSection(store, windows);
        // The store opened below reads from disk, so everything must have reached the file by the
        // end of this block.
        store.Flush();
    }
    ConfigStore store(path, ConfigStore::Mode::Existing);
    EXPECT_EQ(loadPlotWindowsSection(store), windows);
}

TEST(PlotWindowsSection, NoWindowWritesNothing)
{
    ConfigStore store;
    // An unrelated value gives the document some content, so a change of any kind would show in
    // the comparison.
    store.SetValue(QStringLiteral("MainWindow/Dimensions/Width"), 900);
    const QByteArray before = store.toXml();
    savePlotWindowsSection(store, {});
    EXPECT_EQ(store.toXml(), before);
    EXPECT_TRUE(loadPlotWindowsSection(store).empty());
}

TEST(PlotWindowsSection, CountsBeyondTheFileAndBadNumbersReadAsWhatIsThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.trx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The totals claim 999999999 windows, 50 panes and 77 signals, yet there is one of each. No
    // title is given, so it falls back to "Plot 1".
    file.write("<?xml version=\"1.0\"?>\n<CONFIG><PlotWindows Total=\"999999999\">"
               "<Plot1 Span=\"nan\" Total=\"50\"><Pane1 Total=\"77\" Minimum=\"x\" Signal1=\"A.B\" Color1=\"zz\"/></Plot1>"
               "</PlotWindows></CONFIG>\n");
    file.close();
    ConfigStore store(path, ConfigStore::Mode::Existing);
    const std::vector<PlotWindowSettings> windows = loadPlotWindowsSection(store);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].Title, QStringLiteral("Plot 1"));
    // QString's own number parsing accepts "nan", so the loader must turn it down separately to
    // arrive at 10.0.
    EXPECT_EQ(windows[0].SpanSeconds, 10.0);
    ASSERT_EQ(windows[0].Panes.size(), 1u);
    EXPECT_EQ(windows[0].Panes[0].Signals, QStringList{QStringLiteral("A.B")});
    EXPECT_EQ(windows[0].Panes[0].Minimum, 0.0);
}
