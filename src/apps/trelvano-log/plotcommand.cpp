// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotcommand.h"

#include "databaseload.h"
#include "loginput.h"
#include "textoutput.h"

#include "main/commandline.h"
#include "main/decimalseparator.h"

#ifdef TRELVANO_LOG_PLOT
#include "plots/plotrenderfile.h"

#include <QGuiApplication>

#include <memory>

// Draws the chosen signals of one log into an image file. The names are checked before anything is
// loaded; then the databases fill the set that the sample store is built on, each signal gets an
// entry in the store and a pane in the layout, and one pass over the log feeds the store. Only
// after sorting is the time axis fitted and the image written. Damaged input or an unknown signal
// does not stop the drawing but makes the exit code 1.
int runPlot(const QStringList &databaseFiles, const QString &input, const QStringList &signalNames, const QString &output,
            QSize size)
{
    TPlotImageFormat format;
    if (!plotImageFormatOf(output, format)) {
        return UsageError(ProgramHelp(), QStringLiteral("%1: the plot is written as .png or .svg").arg(output));
    }
    const QStringList inputs = QStringList(databaseFiles) << input;
    for (const QString &file : inputs)
        if (isSameFile(file, output)) {
            return UsageError(ProgramHelp(), QStringLiteral("%1 and %2 are the same file.").arg(file, output));
        }
    bool clean = true;
    TDatabaseSet set;
    if (!loadDatabaseSet(databaseFiles, set, clean))
        return 1;

    TPlotSampleStore store(set);
    TPlotLayout layout;
    for (const QString &name : signalNames) {
        TPlotSignalKey key;
        TPlotSignalKey::parse(name.toStdString(), key);
        // The number of panes so far picks the color: the first signal gets color 0, the second
        // color 1.
        TPlotTrace trace{key, TPlotLayout::defaultColor(layout.panes.size())};
        trace.entry = store.Add(key);
        if (!store.At(trace.entry).match) {
            printError(QStringLiteral("%1: no database has this signal").arg(name));
            clean = false;
        }
        layout.panes.push_back({{trace}});
    }

    TLogInput log;
    if (!log.open(input))
        return 1;
    const bool read = log.forEachFrame([&](const TLogFrame &frame) {
        // An FD frame carries its data apart from msg, and its DLC is a code rather than a byte
        // count: 15 means 64 bytes.
        if (frame.msg.fd)
            store.Feed(frame.msg, frame.fdData, CanFdLength(frame.msg.dlc));
        else
            store.Feed(frame.msg);
        return true;
    });
    for (int entry : store.SortAll())
        printError(QStringLiteral("%1: the times of %2 go backwards in places; its samples are drawn in time order")
                       .arg(input, QString::fromStdString(store.At(entry).key.text())));

    // Fonts and painting need a GUI application; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        // QGuiApplication keeps references to argc and argv, so they must outlive it; hence
        // static.
        static int argc = 1;
        static char name[] = "trelvano-log";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        SetProcessDecimalSeparator();
    }
    TPlotRenderOptions options;
    options.time = fitAll(layout, store);
    QString error;
    if (!writePlotImage(output, format, size, layout, store, options, error)) {
        printError(QStringLiteral("%1: cannot be written: %2").arg(output, error));
        return 1;
    }
    // A read that broke off still gave an image of the frames before it, but the caller learns of
    // it here.
    return read && clean && log.clean() ? 0 : 1;
}
#else
int runPlot(const QStringList &, const QString &, const QStringList &, const QString &, QSize)
{
    printError(QStringLiteral("plot: this build of trelvano-log draws no plots (built without Qt Gui)"));
    return 1;
}
#endif
