// SPDX-License-Identifier: GPL-3.0-or-later
// The plot windows over a message list: docks titled Plot 1, Plot 2, ...,
// signals added by name drawn in their colour, live following and the whole
// log after the stop, wheel zoom and Undo Zoom, a missing signal kept, and
// the exports.

#include "plots/plotframe.h"
#include "plots/plotrenderer.h"
#include "plots/plotsunit.h"
#include "plots/plotwindowsunit.h"
#include "database/dbcreader.h"
#include "signals/signaldatabases.h"
#include "trace/messagelist.h"

#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QContextMenuEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

// Drives real plot windows in a QMainWindow and reads back layout, view range, samples, exported
// files and drawn pixels. Each of the window tests loads the same DBC file, builds a TPlotWindows
// over a message list, adds signals by MESSAGE.SIGNAL name and then acts through the QActions,
// events or calls a user's input would lead to. Settings() of one TPlotWindows is fed to Apply()
// of a second one to prove that a layout survives being stored. The last test leaves the windows
// out and puts TPlotSampleStore and TPlotRenderer together directly. The objects handed to
// TPlotWindows are declared before it, so they outlive it.
class PlotWindowTest : public QObject {
    Q_OBJECT

    static TCanMsg frame(uint32_t id, int64_t time, std::initializer_list<uint8_t> bytes) { return plotFrame(id, time, bytes); }
    // A ramp of the engine speed over 20 s, 100 frames a second, gear steps every 5 s.
    static void fillDrive(TMessageList &list)
    {
        for (int i = 0; i < 2000; ++i) {
            // The signal counts in quarters, so the value is multiplied by 4: frame 0 has raw 4000
            // (bytes A0 0F) and reads 1000, frame 1999 has raw 19992 and reads 4998. Both fit the
            // two low bytes that are sent.
            const int raw = (1000 + i * 2) * 4;
            // Times are microseconds: 10000 apart, so the last frame is at 19990000, the 19.99e6
            // the tests look for. Byte 3 is the gear, i / 500, and runs from 0 to 3.
            list.Add(frame(0x100, int64_t(i) * 10000, {uint8_t(raw), uint8_t(raw >> 8), 0, uint8_t(i / 500), 0, 0, 0, 0}), 1);
        }
    }
    // Pixels of roughly this colour in the image.
    static int pixelsOf(const QImage &image, QRgb color)
    {
        // A pixel counts when red, green and blue are each less than 40 away, so slightly blended
        // line pixels count too. Alpha is not looked at, which lets callers pass a plain 0x123456.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += std::abs(qRed(p) - qRed(color)) < 40 && std::abs(qGreen(p) - qGreen(color)) < 40
                    && std::abs(qBlue(p) - qBlue(color)) < 40;
            }
        return n;
    }

private Q_SLOTS:
    void aConfiguredNameThatIsNoSignalIsReported()
    {
        QMainWindow main;
        TMessageList list;
        TSignalDatabases databases;
        // The callback of Load is left empty here; only the lines of the plot windows are of
        // interest.
        databases.Load({QStringLiteral(TEST_DATA_DIR "/plots.dbc")}, [](const QString &) {});
        QStringList lines;
        TPlotWindows plots(main, list, databases, [&](const QString &line) { lines << line; });
        PlotWindowSettings window;
        PlotPaneSettings pane;
        // One good name and one without a dot: the bad one must cost neither the window nor the
        // signal beside it.
        pane.Signals = {QStringLiteral("Engine.EngineSpeed"), QStringLiteral("NoDot")};
        window.Panes.push_back(pane);
        plots.Apply({window});
        QCOMPARE(plots.Windows()[0]->Layout().panes[0].traces.size(), size_t(1));
        // The whole list is compared, so a second line, or one about the good signal, fails as
        // well.
        QCOMPARE(lines, QStringList{QStringLiteral("Plot: \"NoDot\" names no signal as MESSAGE.SIGNAL; it is left out")});
    }

    void windowsAreDocksNumberedAndDrawTheirSignals()
    {
        QMainWindow main;
        TMessageList list;
        TSignalDatabases databases;
        databases.Load({QStringLiteral(TEST_DATA_DIR "/plots.dbc")}, [](const QString &) {});
        QStringList lines;
        TPlotWindows plots(main, list, databases, [&](const QString &line) { lines << line; });
        main.resize(1000, 700);
        main.show();

        // Both windows are made before there are any samples. Only the first is filled; the second
        // shows that an empty window is numbered and kept in the settings too.
        TPlotsForm *first = plots.NewWindow();
        TPlotsForm *second = plots.NewWindow();
        QCOMPARE(qobject_cast<QDockWidget *>(first->parentWidget())->windowTitle(), QStringLiteral("Plot 1"));
        QCOMPARE(qobject_cast<QDockWidget *>(second->parentWidget())->windowTitle(), QStringLiteral("Plot 2"));
        QVERIFY(plots.AvailableSignals().contains(QStringLiteral("Engine.EngineSpeed")));

        fillDrive(list);
        // The stop comes before the signals are added, so no later tick of a running measurement
        // can be what fills them.
        plots.MeasurementStopped();
        // Added after the fact: filled from the list.
        first->AddSignals({QStringLiteral("Engine.EngineSpeed"), QStringLiteral("Engine.Gear"), QStringLiteral("Engine.Nope")});
        // Without a pane index every name gets a pane of its own, so three names make three panes,
        // the unknown one included.
        QCOMPARE(first->Layout().panes.size(), size_t(3));
        QCOMPARE(plots.Store().At(first->Layout().panes[0].traces[0].entry).series.Count(), size_t(2000));
        QVERIFY(!plots.Store().At(first->Layout().panes[2].traces[0].entry).match);   // kept as missing
        first->resize(900, 500);
        const QImage image = first->Canvas()->grab().toImage();
        // Colours are given out in the order of adding, so the ramp has default colour 0 and the
        // gear colour 1. The threshold asks for a line across the window and not just a few stray
        // pixels.
        QVERIFY2(pixelsOf(image, TPlotLayout::defaultColor(0)) > 300, "the speed ramp is drawn in its colour");
        QVERIFY2(pixelsOf(image, TPlotLayout::defaultColor(1)) > 300, "the gear steps are drawn in theirs");
        // Kept for the zoom check below: this is the exact range that Undo Zoom must restore.
        const TPlotTimeRange all = first->View().Range();
        // Compared by bounds and not for equality, so the view may leave a margin around the
        // samples, which run from 0 to 19.99e6.
        QVERIFY(all.from <= 0.0 && all.to >= 19.99e6);

        // The wheel zooms in around the mouse; Undo Zoom goes back.
        const QPointF at(first->Canvas()->width() / 2.0, 80);
        // An angle delta of 240 is two notches of a usual wheel, as Qt counts 120 for each. The
        // pixel delta stays empty, as with a plain mouse.
        QWheelEvent wheel(at, first->Canvas()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(first->Canvas(), &wheel);
        // Only a clear zoom is asked for, less than 70 % of the former width, so the exact step
        // per notch can change without breaking the test.
        QVERIFY(first->View().Range().width() < all.width() * 0.7);
        // The action is found by its object name, so renaming it in the form means changing it
        // here too.
        first->findChild<QAction *>(QStringLiteral("actPlotUndoZoom"))->trigger();
        QCOMPARE(first->View().Range(), all);

        // Two cursors: their times and the difference above the panes, each signal's values in the legend.
        TPlotRenderOptions cursors;
        // Cursor times are in microseconds and are shown in seconds: 1.5e6 and 2.25e6 give 1.5 s
        // and 2.25 s, and their difference 0.75 s.
        cursors.cursorA = 1.5e6;
        cursors.cursorB = 2.25e6;
        QCOMPARE(TPlotRenderer::CursorText(cursors), QString::fromUtf8("A: 1.500000 s  B: 2.250000 s  \u0394t: 0.750000 s"));

        // Exports: CSV of the visible samples, PNG and SVG of the window.
        QTemporaryDir dir;
        // Only visible samples are written, so this has to come after Undo Zoom: from the zoomed
        // view there would be fewer rows.
        QVERIFY(first->ExportCsv(dir.filePath(QStringLiteral("plot.csv"))));
        QFile csv(dir.filePath(QStringLiteral("plot.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QCOMPARE(rows.value(0), QByteArray("time,signal,value"));
        // Rows go by time, and samples of the same frame follow in the order of the signals, so
        // speed and gear of time 0 come first. The missing signal adds no rows.
        QCOMPARE(rows.value(1), QByteArray("0.000000,Engine.EngineSpeed,1000"));
        QCOMPARE(rows.value(2), QByteArray("0.000000,Engine.Gear,0"));
        QCOMPARE(rows.size(), 4002);   // header, two signals of 2000 frames, the last line's end
        // The file name's ending chooses the format; the size given is that of the picture and not
        // that of the window on screen.
        first->ExportImage(dir.filePath(QStringLiteral("plot.png")), QSize(800, 450));
        first->ExportImage(dir.filePath(QStringLiteral("plot.svg")), QSize(800, 450));
        QCOMPARE(QImage(dir.filePath(QStringLiteral("plot.png"))).size(), QSize(800, 450));
        QVERIFY(QFile(dir.filePath(QStringLiteral("plot.svg"))).size() > 1000);
        // Engine.Nope is well formed and merely absent from the database, so unlike a name without
        // a dot it is not reported.
        QVERIFY(lines.isEmpty());
        // The layout as the configuration keeps it comes back in another main window.
        const std::vector<PlotWindowSettings> settings = plots.Settings();
        QCOMPARE(settings.size(), size_t(2));
        QCOMPARE(settings[0].Panes.size(), size_t(3));
        // A signal the database lacks must stay in the settings, otherwise saving the
        // configuration once would lose it for good.
        QCOMPARE(settings[0].Panes[2].Signals, QStringList{QStringLiteral("Engine.Nope")});
        QMainWindow other;
        TPlotWindows restored(other, list, databases, [](const QString &) {});
        restored.Apply(settings);
        QCOMPARE(restored.Windows().size(), size_t(2));
        QCOMPARE(restored.Windows()[1]->windowTitle(), QStringLiteral("Plot 2"));
        QCOMPARE(restored.Settings(), settings);
        // Retried while events are handled, since the restored window need not have its samples as
        // soon as Apply returns.
        QTRY_COMPARE(restored.Store().At(restored.Windows()[0]->Layout().panes[0].traces[0].entry).series.Count(), size_t(2000));
        // Numbering goes on after the restored windows and does not start again at 1.
        QCOMPARE(restored.NewWindow()->windowTitle(), QStringLiteral("Plot 3"));
        // With this variable set to a file name the drawn canvas is saved there, to be looked at;
        // it has no part in the result.
        if (qEnvironmentVariableIsSet("TRELVANO_PLOT_SHOT"))
            first->Canvas()->grab().save(qEnvironmentVariable("TRELVANO_PLOT_SHOT"));
    }

    void liveFollowsTheNewestSpanAndPauseKeepsTheView()
    {
        QMainWindow main;
        TMessageList list;
        TSignalDatabases databases;
        databases.Load({QStringLiteral(TEST_DATA_DIR "/plots.dbc")}, [](const QString &) {});
        TPlotWindows plots(main, list, databases, [](const QString &) {});
        TPlotsForm *form = plots.NewWindow();
        // Here the signal is added before the start, so its samples have to arrive while the
        // measurement runs.
        form->AddSignals({QStringLiteral("Engine.EngineSpeed")});
        plots.MeasurementStarted();
        fillDrive(list);
        QTRY_VERIFY(form->View().Range().to >= 19.99e6);   // the window's own tick
        // While following, the view is 10 s wide however much there is: with 20 s of frames it
        // leaves out about the first half.
        QCOMPARE(form->View().Range().width(), 10e6);
        form->findChild<QAction *>(QStringLiteral("actPlotPause"))->trigger();
        const TPlotTimeRange kept = form->View().Range();
        // A frame at 30 s lies far beyond the paused view, so a view that still followed would
        // have to move.
        list.Add(frame(0x100, 30000000, {0, 0, 0, 0, 0, 0, 0, 0}), 1);
        // Leaves time for the window's tick; without the wait the comparison below would pass
        // before anything could have moved the view.
        QTest::qWait(120);
        QCOMPARE(form->View().Range(), kept);
        // Pause holds only the view: the new frame is still taken in, 2000 and 1 more.
        QCOMPARE(plots.Store().At(form->Layout().panes[0].traces[0].entry).series.Count(), size_t(2001));
        plots.MeasurementStopped();
        QVERIFY(form->View().Range().to >= 30e6);   // the whole log after the stop
    }

    // A pane's context menu: its own log scale, a colour per signal, removing a
    // signal; all kept with the window's settings.
    void aPaneMenuSetsItsLogScaleAndItsSignalsColours()
    {
        QMainWindow main;
        TMessageList list;
        TSignalDatabases databases;
        databases.Load({QStringLiteral(TEST_DATA_DIR "/plots.dbc")}, [](const QString &) {});
        TPlotWindows plots(main, list, databases, [](const QString &) {});
        main.resize(1000, 700);
        main.show();
        TPlotsForm *form = plots.NewWindow();
        fillDrive(list);
        plots.MeasurementStopped();
        // These three calls make two panes: the speed opens pane 0, the gear joins it through the
        // index 0, and the second speed, without an index, opens pane 1.
        form->AddSignals({QStringLiteral("Engine.EngineSpeed")});
        form->AddSignals({QStringLiteral("Engine.Gear")}, 0);
        form->AddSignals({QStringLiteral("Engine.EngineSpeed")});
        form->resize(900, 500);
        QVERIFY(QTest::qWaitForWindowExposed(form->Canvas()));
        // Draws at once and at the new size, so that the pane rectangles read from the renderer
        // below are those on screen.
        form->Canvas()->repaint();
        QAction *allLog = form->findChild<QAction *>(QStringLiteral("actPlotLogScale"));

        // A right click on the second pane opens that pane's menu.
        const QRectF second = form->Canvas()->Renderer().PaneRects().at(1);
        QContextMenuEvent click(QContextMenuEvent::Mouse, second.center().toPoint(), form->Canvas()->mapToGlobal(second.center().toPoint()));
        QApplication::sendEvent(form->Canvas(), &click);
        // The menu is still open when sendEvent returns, so opening it must not block; otherwise
        // the test would hang here.
        QMenu *menu = form->findChild<QMenu *>(QStringLiteral("mnuPlotPane"));
        QVERIFY(menu);
        // The accessible name counts from 1, the layout from 0: "Pane 2" is panes[1].
        QCOMPARE(menu->accessibleName(), QStringLiteral("Pane 2"));
        menu->findChild<QAction *>(QStringLiteral("actPaneLogScale"))->trigger();
        menu->close();
        QVERIFY(form->Layout().panes[1].logScale);
        QVERIFY(!form->Layout().panes[0].logScale);
        QVERIFY2(!allLog->isChecked(), "the tool bar's Log Scale stands for every pane");

        // Colour... of the pane's second signal; a cancelled dialog changes nothing.
        QString asked;
        QColor answer(0x12, 0x34, 0x56);
        // Stands in for the colour dialog. It captures answer by reference, so changing that
        // variable later changes what the next call returns.
        form->ChooseColor = [&](QColor, const QString &title) {
            asked = title;
            return answer;
        };
        // PaneMenu hands the menu to the caller. It is also a child of the form, so it has to be
        // deleted before the form is, which the order of these locals ensures.
        std::unique_ptr<QMenu> first(form->PaneMenu(0, form));
        // Each signal of the pane has an action of the same object name, in the order of the
        // traces, so index 1 belongs to the gear.
        const QList<QAction *> colours = first->findChildren<QAction *>(QStringLiteral("actPlotColour"));
        QCOMPARE(colours.size(), 2);
        colours[1]->trigger();
        QCOMPARE(asked, QStringLiteral("Colour of Engine.Gear"));
        QCOMPARE(form->Layout().panes[0].traces[1].color, 0x123456u);
        // An invalid QColor is what a cancelled dialog gives; the first signal must then keep its
        // default colour.
        answer = QColor();
        colours[0]->trigger();
        QCOMPARE(form->Layout().panes[0].traces[0].color, TPlotLayout::defaultColor(0));
        QVERIFY2(pixelsOf(form->Canvas()->grab().toImage(), 0x123456) > 100, "the gear is drawn in its new colour");

        // Kept by the configuration, as it is, in another main window.
        const std::vector<PlotWindowSettings> settings = plots.Settings();
        QMainWindow other;
        TPlotWindows restored(other, list, databases, [](const QString &) {});
        restored.Apply(settings);
        const TPlotLayout &again = restored.Windows()[0]->Layout();
        // Both panes are checked, because a scale stored once for the whole window would give them
        // the same value.
        QVERIFY(again.panes[1].logScale && !again.panes[0].logScale);
        QCOMPARE(again.panes[0].traces[1].color, 0x123456u);
        QVERIFY(!restored.Windows()[0]->findChild<QAction *>(QStringLiteral("actPlotLogScale"))->isChecked());

        // The tool bar's Log Scale sets every pane; Remove Signal empties a pane and removes it.
        allLog->trigger();
        QVERIFY(form->Layout().panes[0].logScale && form->Layout().panes[1].logScale);
        // Index 0 is the speed, so the gear moves up to be the pane's only trace.
        first->findChildren<QAction *>(QStringLiteral("actPlotRemoveSignal"))[0]->trigger();
        QCOMPARE(form->Layout().panes[0].traces.size(), size_t(1));
        QCOMPARE(form->Layout().panes[0].traces[0].key.signal, std::string("Gear"));
        // A new menu is built because the old one still lists two signals. The temporary lives
        // until the end of the statement, so the action exists while it is triggered. Removing the
        // last trace removes pane 0 and leaves the second speed pane.
        std::unique_ptr<QMenu>(form->PaneMenu(0, form))->findChild<QAction *>(QStringLiteral("actPlotRemoveSignal"))->trigger();
        QCOMPARE(form->Layout().panes.size(), size_t(1));
    }

    // Among 300000 samples one spike per data run, drawn at 800 pixels; samples
    // added later show in the next drawing of the same view.
    void theDrawingKeepsEverySpikeAndShowsNewSamples()
    {
        QFile file(QStringLiteral(TEST_DATA_DIR "/plots.dbc"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        TDatabaseSet set;
        // The store is built on this set, which is why the set is filled first and declared before
        // it.
        set.add(readDbcText(file.readAll().toStdString(), "plots.dbc").database);
        TPlotSampleStore store(set);
        TPlotLayout layout;
        layout.panes.resize(1);
        layout.panes[0].traces.push_back({{"Engine", "EngineSpeed"}, 0x0000ff, store.Add({"Engine", "EngineSpeed"})});
        // A fixed scale up to 5000 lets the test work out a value's row itself; with an automatic
        // one the rows would move with the data.
        layout.panes[0].autoRange = false;
        layout.panes[0].maximum = 5000;
        // Feeds samples 10 us apart at a steady 1000, except for a single one at index spikeAt.
        auto feed = [&](int from, int to, int spikeAt, int spikeRpm) {
            for (int i = from; i < to; ++i) {
                const int raw = (i == spikeAt ? spikeRpm : 1000) * 4;
                store.Feed(frame(0x100, int64_t(i) * 10, {uint8_t(raw), uint8_t(raw >> 8), 0, 0, 0, 0, 0, 0}));
            }
        };
        feed(0, 200000, 123457, 4000);
        // One renderer serves all the drawings, so whatever it keeps from one to the next must
        // take notice of samples added in between.
        TPlotRenderer renderer;
        QImage image(800, 300, QImage::Format_RGB32);
        TPlotRenderOptions options;
        // 4 s on at most 800 columns is 5000 us or more for each, about 500 samples. A drawing
        // that took one sample per column would most likely miss the spike.
        options.time = {0.0, 4e6};
        // Whether the column of time t is drawn up to the value rpm.
        auto reaches = [&](double t, double rpm) {
            image.fill(Qt::white);
            QPainter painter(&image);
            renderer.Render(painter, image.rect(), layout, store, options);
            // The painter has to be finished before the pixels of its image are read.
            painter.end();
            const int x = int(renderer.XAtTime(t));
            // Rows count downwards, so the value is taken off the bottom: 4000 of 5000 lies 80 %
            // up the pane.
            const int y = int(std::lround(renderer.PaneRects()[0].bottom()
                                          - rpm / 5000.0 * renderer.PaneRects()[0].height()));
            // One pixel of tolerance each way allows for rounding of the column and the row.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (image.pixel(x + dx, y + dy) == qRgb(0, 0, 0xff))
                        return true;
            return false;
        };
        // Sample 123457 at 10 us each is at 1234570 us.
        QVERIFY2(reaches(1234570, 4000), "the spike is drawn");
        // The first feed ends just before 2.0e6 us, so this also proves that the check can fail.
        QVERIFY2(!reaches(2.5e6, 3000), "nothing yet where the later spike comes");
        // Goes on where the first feed ended; its spike at index 250000 is at 2.5e6 us. The range
        // drawn stays the same on purpose.
        feed(200000, 300000, 250000, 3000);
        QVERIFY2(reaches(2.5e6, 3000), "the later spike shows in the same view");
        QVERIFY(reaches(1234570, 4000));
    }
};

// Supplies main and the QApplication that widgets need. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(PlotWindowTest)
#include "plotwindow_qtest.moc"
