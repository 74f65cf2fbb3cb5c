// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/mainwindowlayout.h"

#include "config/configstore.h"

namespace {
// A key is taken relative to the section open at that moment, so the same few names serve several
// panels: Visible is stored once under Toolbar and again under ConfigExplorer without a clash.
// Saving and loading share these constants; changing a string here would make values in existing
// files read as their defaults.
const QString Maximized = QStringLiteral("State/Maximized");
const QString Visible = QStringLiteral("State/Visible");
const QString Width = QStringLiteral("Dimensions/Width");
const QString Height = QStringLiteral("Dimensions/Height");
const QString Scrolling = QStringLiteral("Mode/Scrolling");
} // namespace

void saveMainWindowSection(ConfigStore &store, const MainWindowLayout &layout)
{
    // Supplies the size stored for a maximized window, so a change to the defaults in the header
    // carries over to the saved file.
    const MainWindowLayout defaults;
    store.OpenKey(QStringLiteral("MainWindow"));
    store.SetValue(Maximized, layout.Maximized);
    // A maximized window keeps the default size as its normal size.
    store.SetValue(Width, layout.Maximized ? defaults.Width : layout.Width);
    store.SetValue(Height, layout.Maximized ? defaults.Height : layout.Height);

    // The panels' sections are nested, opened while MainWindow is still open. Each must be closed
    // before the next one opens, or the next panel would land inside the previous one and not be
    // found on loading.
    store.OpenKey(QStringLiteral("Toolbar"));
    store.SetValue(Visible, layout.ToolbarVisible);
    store.CloseKey();

    store.OpenKey(QStringLiteral("ConfigExplorer"));
    store.SetValue(Width, layout.ConfigExplorerWidth);
    store.SetValue(Visible, layout.ConfigExplorerVisible);
    store.CloseKey();

    store.OpenKey(QStringLiteral("GeneratorWindow"));
    store.SetValue(Visible, layout.GeneratorVisible);
    store.SetValue(Height, layout.GeneratorHeight);
    store.CloseKey();

    store.OpenKey(QStringLiteral("OutputWindow"));
    store.SetValue(Visible, layout.OutputVisible);
    store.SetValue(Height, layout.OutputHeight);
    store.CloseKey();

    // The trace has no visibility key. Its column widths, sort order and time display go to a
    // separate top-level section of the same name.
    store.OpenKey(QStringLiteral("TraceWindow"));
    store.SetValue(Height, layout.TraceHeight);
    store.SetValue(Scrolling, layout.TraceScrolling);
    store.CloseKey();

    // The width is left out together with the flag: a hidden window last set to 500 pixels reads
    // back as 430 from a file without this section.
    if (layout.SignalsVisible) {
        store.OpenKey(QStringLiteral("SignalsWindow"));
        store.SetValue(Visible, layout.SignalsVisible);
        store.SetValue(Width, layout.SignalsWidth);
        store.CloseKey();
    }
    store.CloseKey();
}

MainWindowLayout loadMainWindowSection(ConfigStore &store)
{
    const MainWindowLayout d;
    MainWindowLayout layout;
    store.OpenKey(QStringLiteral("MainWindow"));
    // A window saved maximized at 1200 pixels wide comes back with Maximized set and Width 900, so
    // such a layout does not compare equal after a round trip.
    layout.Width = store.GetValue(Width, d.Width);
    layout.Height = store.GetValue(Height, d.Height);
    layout.Maximized = store.GetValue(Maximized, d.Maximized);

    store.OpenKey(QStringLiteral("Toolbar"));
    layout.ToolbarVisible = store.GetValue(Visible, d.ToolbarVisible);
    store.CloseKey();

    store.OpenKey(QStringLiteral("ConfigExplorer"));
    layout.ConfigExplorerWidth = store.GetValue(Width, d.ConfigExplorerWidth);
    layout.ConfigExplorerVisible = store.GetValue(Visible, d.ConfigExplorerVisible);
    store.CloseKey();

    store.OpenKey(QStringLiteral("GeneratorWindow"));
    layout.GeneratorVisible = store.GetValue(Visible, d.GeneratorVisible);
    layout.GeneratorHeight = store.GetValue(Height, d.GeneratorHeight);
    store.CloseKey();

    store.OpenKey(QStringLiteral("OutputWindow"));
    layout.OutputVisible = store.GetValue(Visible, d.OutputVisible);
    layout.OutputHeight = store.GetValue(Height, d.OutputHeight);
    store.CloseKey();

    store.OpenKey(QStringLiteral("TraceWindow"));
    layout.TraceHeight = store.GetValue(Height, d.TraceHeight);
    layout.TraceScrolling = store.GetValue(Scrolling, d.TraceScrolling);
    store.CloseKey();

    // No test for the section is needed: where its keys are missing, the fallbacks give a hidden
    // window 430 pixels wide.
    store.OpenKey(QStringLiteral("SignalsWindow"));
    layout.SignalsVisible = store.GetValue(Visible, d.SignalsVisible);
    layout.SignalsWidth = store.GetValue(Width, d.SignalsWidth);
    store.CloseKey();
    // This second close leaves MainWindow itself, so the caller gets the store back at the level
    // where it was.
    store.CloseKey();
    return layout;
}
