// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: actions, menus and tool bar, measurements started and stopped
// through the actions, the configuration flows with their questions, the layout
// keys, the status bar and the general error report.

#include "can/candriver.h"
#include "config/canconfigunit.h"
#include "config/configfile.h"
#include "config/configunit.h"
#include "filters/filterconfigunit.h"
#include "generator/editmessageunit.h"
#include "config/mainwindowlayout.h"
#include "generator/generator.h"
#include "main/applicationunit.h"
#include "main/measurement.h"
#include "main/mainunit.h"
#include "main/outputlistunit.h"
#include "main/outputunit.h"
#include "main/statusbarunit.h"
#include "main/statuspanels.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptwatchdog.h"
#include "main/titlepanelunit.h"
#include "trace/traceunit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include "config/canconfigunit.h"
#include "filters/filterconfigunit.h"
#include "generator/editmessageunit.h"
#include "support/accessiblenames.h"
#include "trace/findmsgunit.h"
#include <QAccessible>
#include <QToolBar>
#include <QToolButton>
#include <QSplitter>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// A main window whose questions, messages and file dialogs are answered by the test.
class TestMainForm final : public TMainForm {
public:
    using TMainForm::TMainForm;

    QStringList questions;                        // texts asked, in order
    QList<QMessageBox::StandardButton> answers;   // given in order; No when none is left
    QStringList messages;                         // "caption|text" of every message box
    QString openFileName;                         // "" cancels the open dialog
    QString saveFileName;                         // "" cancels the save dialog
    // Counts the calls of the save dialog, cancelled ones included, so a test can tell "not asked
    // for a name" from "asked and cancelled".
    int saveDialogs = 0;
    QList<QUrl> openedUrls;
    QList<bool> runningWhenAsked;                 // MeasurementRunning at each question

protected:
    // The state of the measurement is noted together with the text, so that a test can prove what
    // happened before a question and not only that it was asked. Both lists grow by one entry per
    // question and stay in step unless a test clears one of them.
    QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons) override
    {
        questions.append(text);
        runningWhenAsked.append(MeasurementRunning());
        // No is the default, so a test that sets no answers goes through the flow without saving.
        // Given answers are used up one by one, and one that was never asked for simply stays in
        // the list.
        return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
    }
    void showMessage(QMessageBox::Icon, const QString &caption, const QString &text) override
    {
        messages.append(caption + QLatin1Char('|') + text);
    }
    QString chooseOpenFileName() override { return openFileName; }
    QString chooseSaveFileName() override
    {
        ++saveDialogs;
        return saveFileName;
    }
    // Reports success without starting a browser; the test looks at openedUrls instead.
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return true;
    }
};

// The portable form spells keys the same on each platform and in each language, so the result can
// be compared with fixed texts such as "Ctrl+Alt+S".
QString shortcutText(const QAction *action)
{
    return action->shortcut().toString(QKeySequence::PortableText);
}

} // namespace

// Each test function, and each row of a test with data, gets a window and a temporary folder of
// its own from init() and loses both in cleanup(). Settings, configurations and scripts live in
// that folder, so no test finds what another one left there.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window, so that even without cleanup() the window would be destroyed
    // first, while the folder with its settings file still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestMainForm> m_form;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray readFile(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString panel(int index) const { return m_form->statusBar->panelText(index); }
    QString indicator() const { return m_form->statusBar->pnlRunningIndicator->text(); }

    // Builds and shows a window on the settings file of the current test's folder. A second window
    // made in the same test therefore finds what the first one remembered, which is how the tests
    // imitate a restart of the program. The configuration name, if there is one, is handed over
    // before the window is shown.
    std::unique_ptr<TestMainForm> makeForm(const QString &commandLineConfiguration = {})
    {
        auto form = std::make_unique<TestMainForm>(UserSettingsFile(path(QStringLiteral("settings"))));
        if (!commandLineConfiguration.isEmpty())
            form->SetCommandLineConfiguration(commandLineConfiguration);
        form->show();
        // Only a warning, because a helper that returns a value cannot use QVERIFY, which leaves
        // its function with a plain return.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("window not exposed");
        return form;
    }

    // A configuration file saved by the window itself.
    QString savedConfiguration(const QString &name)
    {
        // Writes the file without making it the open configuration: the window keeps its name, as
        // the test of the cancelled open dialog shows when it still finds "Untitled" after this
        // call. A test that needs the file open has to load, open or drop it afterwards.
        const QString file = path(name);
        m_form->SaveConfiguration(file);
        return file;
    }

    // Needs a running measurement, since the driver is taken from it. A failed QVERIFY here leaves
    // only this helper; the calling test goes on to its next line.
    void sendLoopbackFrame()
    {
        TCanMsg msg;
        msg.id = 0x123;
        msg.dlc = 2;
        QVERIFY(m_form->Measurement().Driver());
        m_form->Measurement().Driver()->Transmit(msg);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, but after the
    // matching _data function. Code in a _data function must therefore not keep a pointer to the
    // window.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_form = makeForm();
    }

    // Runs after failed tests too, so it takes nothing for granted: the window may be missing and
    // a measurement may still be running. The order matters: the measurement stops while its
    // window lives, the window goes before the folder it works in, and the folder goes last.
    void cleanup()
    {
        if (m_form && m_form->MeasurementRunning())
            m_form->actMeasureStopExecute();
        m_form.reset();
        // Some tests install a reporter that holds a reference to a list on their stack. It has to
        // go before the next test, or a later error would write to a list that no longer exists.
        SetErrorReporter({});
        // Has to come before the folder is removed, so that the process does not stand in a folder
        // that is gone.
        QDir::setCurrent(QDir::tempPath()); // loading moved it into the temporary folder
        m_dir.reset();
    }

    void startsUntitledWithWelcomeLine()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Trelvano - Untitled"));
        QCOMPARE(m_form->size(), QSize(900, 600));
        QVERIFY(!m_form->ConfigModified());
        const TOutputLines &lines = m_form->OutputForm->OutputLines();
        QCOMPARE(lines.Count(), 1);
        // The welcome line is the only one, so starting without a remembered configuration adds no
        // message of its own.
        QCOMPARE(lines.Get(0), QStringLiteral("Welcome to Trelvano version 1.00."));
        QCOMPARE(panel(1), QStringLiteral("Tx: 0"));
        QCOMPARE(panel(2), QStringLiteral("Rx: 0"));
        QCOMPARE(panel(4), QStringLiteral("00:00:00"));
        QCOMPARE(panel(5), QStringLiteral("Busload 0%"));
        QCOMPARE(indicator(), QStringLiteral("-"));
        // Numbers use "." whatever the regional settings.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
        // QLocale covers Qt's own conversions and strtod those of the C library. The two are set
        // separately, so each needs its own check.
        QCOMPARE(std::strtod("1.5", nullptr), 1.5);
    }

    // One row per action, with the state it has in a fresh window: stopped, with an empty trace
    // and nothing to search for. That is why stopping, clearing, finding and saving a log start
    // disabled. The first column is both the row's name and the object name by which actions()
    // finds the action.
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        auto row = [](const char *name, const char *caption, const char *shortcut, const char *hint,
                      bool checkable, bool checked, bool enabled) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption)
                                << QString::fromLatin1(shortcut) << QString::fromLatin1(hint) << checkable
                                << checked << enabled;
        };
        row("actConfigNew", "&New Configuration", "Ctrl+N", "Create a new project configuration", false, false, true);
        row("actConfigOpen", "&Open Configuration...", "Ctrl+O", "Open an existing project configuration", false, false, true);
        row("actConfigSave", "&Save Configuration", "Ctrl+S", "Save the current project configuration", false, false, true);
        row("actConfigSaveAs", "Save Configuration &As...", "Ctrl+Alt+S",
            "Save the current project configuration to a specfic file", false, false, true);
        row("actProgramExit", "E&xit Program", "Alt+F4", "Exit the program", false, false, true);
        row("actMeasureStart", "Sta&rt Measurement", "F9", "Start a new measurement", false, false, true);
        row("actMeasureStop", "Sto&p Measurement", "Esc", "Stop the current measurement", false, false, false);
        row("actTraceScroll", "Scro&lling", "F10", "Toggle scrolling mode on/off", true, false, true);
        row("actTracePause", "Paus&e", "F8", "Pause/resume message tracing", true, false, true);
        row("actTraceClear", "&Clear", "", "Clear all messages from the trace window", false, false, false);
        row("actTraceCopy", "C&opy", "Ctrl+C",
            "Copy the currently selected message in the trace window to the clipboard", false, false, true);
        row("actTraceFind", "&Find...", "Ctrl+F", "Search for a CAN message in the trace window", false, false, false);
        row("actTraceFindNext", "Find &Next", "F3", "Search again for the CAN message in the trace window", false,
            false, false);
        row("actTraceLoadLog", "Load Lo&g File...", "", "Load messages from a log file into the trace window", false,
            false, true);
        row("actTraceSaveLog", "&Save Log File...", "", "Save all trace messages to a log file", false, false, false);
        row("actViewToolbar", "&Toolbar", "", "Toggle the toolbar on/off", true, true, true);
        row("actViewConfig", "Con&figuration Explorer", "", "Toggle the configuration explorer on/off", true, true, true);
        row("actViewGenerator", "Message &Generator", "", "Toggle the message generator window on/off", true, true, true);
        row("actViewOutput", "O&utput Window", "", "Toggle the output window on/off", true, true, true);
        row("actHelpContents", "&Contents...", "", "Open the program's user manual", false, false, true);
        row("actHelpAbout", "A&bout...", "", "Display program's about information", false, false, true);
    }

    // Looks the action up by its object name, so renaming the object breaks this test even when
    // the menus look the same. Each QTEST compares with the column of that name in the current
    // row.
    void actions()
    {
        QFETCH(QString, name);
        auto *action = m_form->findChild<QAction *>(name);
        QVERIFY(action);
        QTEST(action->text(), "caption");
        QTEST(shortcutText(action), "shortcut");
        QTEST(action->statusTip(), "hint");
        QTEST(action->isCheckable(), "checkable");
        QTEST(action->isChecked(), "checked");
        QTEST(action->isEnabled(), "enabled");
    }

    void menusAndToolBarInOrder()
    {
        // Turns a menu or tool bar into one line, with "|" for a separator, so a single comparison
        // covers content, order and grouping. A new action has to be added to the expected text at
        // its exact place.
        auto describe = [](const QList<QAction *> &actions) {
            QStringList names;
            for (const QAction *action : actions)
                names.append(action->isSeparator() ? QStringLiteral("|") : action->objectName());
            return names.join(QLatin1Char(' '));
        };
        QCOMPARE(m_form->mnuFile->title(), QStringLiteral("&File"));
        QCOMPARE(describe(m_form->mnuFile->actions()),
                 QStringLiteral("actConfigNew actConfigOpen actConfigSave actConfigSaveAs | actProgramExit"));
        QCOMPARE(describe(m_form->mnuMeasurement->actions()), QStringLiteral("actMeasureStart actMeasureStop"));
        QCOMPARE(describe(m_form->mnuTrace->actions()),
                 QStringLiteral("actTraceScroll actTracePause actTraceClear | actTraceCopy | actTraceFind "
                                "actTraceFindNext | actTraceLoadLog actTraceSaveLog"));
        QCOMPARE(describe(m_form->mnuView->actions()),
                 QStringLiteral("actViewToolbar | actViewConfig actViewGenerator actViewOutput actViewSignals | "
                                "actViewNewPlot"));
        QCOMPARE(m_form->mnuHelp->title(), QStringLiteral("&?"));
        QCOMPARE(describe(m_form->mnuHelp->actions()), QStringLiteral("actHelpContents | actHelpAbout"));
        QCOMPARE(describe(m_form->toolBar->actions()),
                 QStringLiteral("actConfigNew actConfigOpen actConfigSave | actMeasureStart actMeasureStop | "
                                "actViewConfig actViewGenerator actViewOutput | actTraceFind actTraceFindNext | "
                                "actTraceScroll actTracePause actTraceClear | actTraceLoadLog actTraceSaveLog | "
                                "actHelpContents"));
        // Every action has a picture.
        for (const QAction *action : std::as_const(m_form->actionList))
            QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
    }

    // A checked menu item shows a check box, not a faint frame around its icon.
    void checkableItemsShowACheckBoxInTheMenus()
    {
        for (const QAction *action : std::as_const(m_form->actionList))
            QCOMPARE(action->isIconVisibleInMenu(), !action->isCheckable());
    }

    // An enabled tool button's picture is clearly stronger than a disabled one's.
    void enabledAndDisabledPicturesDiffer()
    {
        // Adds up how much ink a picture has: alpha times darkness, scaled back to 0 to 255 for
        // each pixel. An opaque black pixel gives 255 * 255 / 255 = 255, a black one with alpha
        // 128 gives 128, and a white or fully transparent one gives 0. Both fading and lightening
        // therefore lower the sum.
        auto opacity = [](const QIcon &icon, QIcon::Mode mode) {
            const QImage image = icon.pixmap(16, 16, mode).toImage().convertToFormat(QImage::Format_ARGB32);
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y)) * (255 - qGray(image.pixel(x, y))) / 255;
            return sum;
        };
        for (const QAction *action : {m_form->actTraceClear, m_form->actTraceLoadLog, m_form->actConfigSave}) {
            const qint64 normal = opacity(action->icon(), QIcon::Normal);
            const qint64 disabled = opacity(action->icon(), QIcon::Disabled);
            // The factor of two demands a clear difference. As the comparison is strict, an empty
            // picture fails as well, since 0 is not greater than 0.
            QVERIFY2(normal > 2 * disabled, qPrintable(action->objectName()));
        }
    }

    // Follows one measurement from start to stop and checks at each stage what the user sees:
    // which actions are enabled, the output lines, the turning indicator and the counters.
    // Loading, clearing and saving the trace are locked while it runs.
    void startAndStopThroughTheActions()
    {
        m_form->actMeasureStart->trigger();
        QVERIFY(m_form->MeasurementRunning());
        QVERIFY(!m_form->actMeasureStart->isEnabled());
        QVERIFY(m_form->actMeasureStop->isEnabled());
        QVERIFY(!m_form->actTraceLoadLog->isEnabled());
        QVERIFY(!m_form->actTraceClear->isEnabled());
        QVERIFY(!m_form->actTraceSaveLog->isEnabled());
        // No timer tick has been handled yet, so the indicator still shows its resting sign.
        QCOMPARE(indicator(), QStringLiteral("-"));
        const TOutputLines &lines = m_form->OutputForm->OutputLines();
        QCOMPARE(lines.Count(), 2); // the welcome line went with the start
        QVERIFY(lines.Get(0).startsWith(QStringLiteral("Start of measurement at ")));
        QCOMPARE(lines.Get(1), QStringLiteral("Using Loopback CAN on channel 1 (500000 bits/sec)."));

        sendLoopbackFrame();
        // Every timer tick turns the indicator one step further and refreshes the counters.
        const QStringList turns{QStringLiteral("\\"), QStringLiteral("|"), QStringLiteral("/"), QStringLiteral("-")};
        // The ticks are called by hand, so the test does not have to wait for a real timer. Four
        // of them make one full turn, and the last sign is the resting one again.
        for (const QString &expected : turns) {
            m_form->Measurement().TimerTick();
            QCOMPARE(indicator(), expected);
        }
        // The loopback driver hands the sent frame back, so one frame counts once as sent and once
        // as received.
        QCOMPARE(panel(1), QStringLiteral("Tx: 1"));
        QCOMPARE(panel(2), QStringLiteral("Rx: 1"));

        m_form->actMeasureStop->trigger();
        QVERIFY(!m_form->MeasurementRunning());
        QVERIFY(m_form->actMeasureStart->isEnabled());
        QVERIFY(!m_form->actMeasureStop->isEnabled());
        QVERIFY(m_form->actTraceLoadLog->isEnabled());
        QCOMPARE(indicator(), QStringLiteral("-"));
        // The message counters keep their totals after the stop, to be read at leisure, while the
        // bus load falls back to 0.
        QCOMPARE(panel(1), QStringLiteral("Tx: 1"));
        QCOMPARE(panel(2), QStringLiteral("Rx: 1"));
        QCOMPARE(panel(5), QStringLiteral("Busload 0%"));
        QVERIFY(lines.Get(lines.Count() - 1).startsWith(QStringLiteral("End of measurement at ")));
    }

    void f9AndEscapeStartAndStop()
    {
        // Shortcuts work only in the active window, and becoming active takes a while, so the keys
        // must wait for it.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keyClick(m_form.get(), Qt::Key_F9);
        QVERIFY(m_form->MeasurementRunning());
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
        QVERIFY(!m_form->MeasurementRunning());
    }

    // Every control of the window and of its dialogs has a name a screen reader can read.
    void everyControlHasAnAccessibleName()
    {
        // Gives the output list a second line next to the welcome line, and the flush brings it
        // into the list before the names are gathered.
        m_form->OutputForm->OutputLines().Add(QStringLiteral("a line"));
        m_form->OutputForm->FlushLines();
        QVERIFY2(unnamedControls(m_form.get()).isEmpty(), qPrintable(unnamedControls(m_form.get()).join(u' ')));
        TFindMsgDialog find;
        TFilterConfigDialog filter;
        TEditMessageDialog message;
        // The braces are needed: with round brackets, TCanConfigDialog can(CanSettings()) would
        // declare a function and not create a dialog.
        TCanConfigDialog can{CanSettings()};
        // The type is spelled out because the four pointers have different types, from which no
        // common one can be deduced. Each dialog is shown before the check and hidden after it, so
        // only one is open at a time.
        for (QDialog *dialog : std::initializer_list<QDialog *>{&find, &filter, &message, &can}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QVERIFY2(unnamedControls(dialog).isEmpty(),
                     qPrintable(dialog->windowTitle() + QStringLiteral(": ") + unnamedControls(dialog).join(u' ')));
            dialog->hide();
        }
    }

    // A check-type action changed without a trigger (a tool button toggled
    // through the accessibility interface, a mark set) changes the state too.
    void checkActionsActOnToggled()
    {
        // The tool bar makes a button of its own for each action, and the accessibility interface
        // belongs to that button and not to the action.
        auto *button = qobject_cast<QToolButton *>(m_form->toolBar->widgetForAction(m_form->actTracePause));
        QVERIFY(button);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(m_form->actTracePause->isChecked());
        QVERIFY(m_form->traceForm->Paused());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!m_form->traceForm->Paused());

        // setChecked() sends toggled but not triggered, so these lines fail if a view or trace
        // action is connected to triggered alone.
        m_form->actViewOutput->setChecked(false);
        QVERIFY(!m_form->pnlOutputWindow->isVisible());
        m_form->actViewOutput->setChecked(true);
        QVERIFY(m_form->pnlOutputWindow->isVisible());
        m_form->actTraceScroll->setChecked(true);
        QVERIFY(m_form->traceForm->Scrolling());
        QVERIFY(m_form->ConfigModified());
    }

    // Tab and Shift+Tab walk through every panel of the window: the
    // configuration tree, the trace, the generator and the output list.
    void tabReachesEveryPanelBothWays()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->OutputForm->OutputLines().Add(QStringLiteral("a line"));
        m_form->OutputForm->FlushLines();
        const QStringList panels{QStringLiteral("ttvConfig"), QStringLiteral("vstMessages"),
                                 QStringLiteral("vstGenerator"), QStringLiteral("mmoOutput")};
        // Going backwards needs both the Backtab key and the Shift modifier, as a real keyboard
        // sends them together.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Both walks start at the configuration tree, so the second does not depend on where
            // the first one ended.
            m_form->findChild<QWidget *>(QStringLiteral("ttvConfig"))->setFocus();
            QTRY_VERIFY(QApplication::focusWidget());
            QStringList reached;
            // The focus order is a ring, so the walk would never end by itself; 60 steps are the
            // limit. The name is noted before the key is pressed, which makes the starting panel
            // count as reached. Each key goes to the widget that has the focus at that moment.
            for (int i = 0; i < 60 && QApplication::focusWidget(); ++i) {
                reached.append(QApplication::focusWidget()->objectName());
                QTest::keyClick(QApplication::focusWidget(), key,
                                key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            }
            for (const QString &panel : panels)
                QVERIFY2(reached.contains(panel), qPrintable(panel + QStringLiteral(" not reached: ") + reached.join(u' ')));
        }
    }

    // Escape stops the measurement after a menu was opened and closed with the
    // keyboard: the menu bar gives the keys back when its menu closes.
    void escapeStopsAfterAKeyboardMenuVisit()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keyClick(m_form.get(), Qt::Key_F9);
        QVERIFY(m_form->MeasurementRunning());
        // Remembered before the menu opens, because the test has to prove that the focus comes
        // back to this very widget.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(m_form.get(), Qt::Key_M, Qt::AltModifier); // the Measurement menu
        // The menu opens and closes through events, so both states are waited for. Without the
        // second wait the next Escape could still go to the menu.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); // closes the menu
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(m_form->MeasurementRunning());
        // Asks the window for its own focus child, which it keeps even while it is not the active
        // window. QApplication::focusWidget(), used further down, gives a widget only once the
        // window is active again.
        QTRY_COMPARE(m_form->focusWidget(), focus);
        // Without a window manager the closed menu stays the active window.
        m_form->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!m_form->MeasurementRunning());
    }

    // An event that never returns is interrupted after the bound (5 s in the
    // program, 100 ms here): the window reports it and the measurement goes on.
    void endlessScriptIsInterruptedAndTheMeasurementGoesOn()
    {
        // OnKey never ends by itself. OnStop writes a line, which shows at the end of the test
        // that the script can still run after it was interrupted.
        QFile script(path(QStringLiteral("loop.pas")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("procedure OnKey(key: Char);\nbegin\n  while True do ;\nend;\n\n"
                     "procedure OnStop;\nbegin\n  Write('stopped');\nend;\n");
        script.close();
        QFile config(path(QStringLiteral("loop.trx")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The script is named without a folder and is found because it lies beside the
        // configuration file.
        config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n  <ConfigExplorer>\n"
                     "    <CAN Hardware=\"3\" Channel=\"1\" Baudrate=\"2\" Name=\"Loopback CAN\" />\n"
                     "    <Scripts Total=\"1\" File1=\"loop.pas\" />\n  </ConfigExplorer>\n</CONFIG>\n");
        config.close();
        QVERIFY(m_form->LoadConfiguration(config.fileName()));
        // Set before the start and well below the program's bound, so the test takes tenths of a
        // second. The same value comes back in the message: 100 ms are reported as 0.1 s.
        m_form->Measurement().Scripts().Watchdog().setBound(std::chrono::milliseconds(100));
        m_form->actMeasureStart->trigger();
        QVERIFY(m_form->MeasurementRunning());

        const TOutputLines &lines = m_form->OutputForm->OutputLines();
        // 3:9 is line and column in the script above: the third line is "  while True do ;", where
        // two spaces, "while" and one more space put True at column 9.
        const QString interrupted = QStringLiteral("Runtime error: Script interrupted after 0.1 s (in 'loop.pas' at 3:9)");
        m_form->Measurement().KeyPress('k'); // returns only through the interrupt
        QVERIFY(m_form->MeasurementRunning());
        QCOMPARE(lines.Get(lines.Count() - 1), interrupted);
        m_form->Measurement().KeyPress('k'); // the next event is timed afresh
        QCOMPARE(lines.Get(lines.Count() - 1), interrupted);

        m_form->actMeasureStop->trigger();
        QVERIFY(!m_form->MeasurementRunning());
        QVERIFY(lines.Get(lines.Count() - 1).startsWith(QStringLiteral("End of measurement at ")));
        // OnStop's line stands before the closing line, so the script's stop event is handled
        // before the end of the measurement is written.
        QCOMPARE(lines.Get(lines.Count() - 2), QStringLiteral("stopped"));
    }

    // Three keys are typed and exactly one frame may go out. "Tx: 0" would mean that the key did
    // not reach the generator, "Tx: 2" that it was sent twice or also while stopped.
    void typedKeysReachTheGeneratorOnceAndOnlyWhileRunning()
    {
        // Only the key is set; the other fields of the entry keep their defaults, which are enough
        // for a frame to be sent.
        TTreeData entry;
        entry.key = 'a';
        m_form->Generator().List().Append(entry);
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QWidget *target = m_form->OutputForm->mmoOutput;
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);

        QTest::keyClick(target, 'a'); // stopped: nothing is sent
        m_form->actMeasureStart->trigger();
        QTest::keyClick(target, 'a'); // seen by the window first, before the list
        QTest::keyClick(target, 'b'); // bound to nothing
        // Brings the counters into the panels at once; otherwise they would wait for the next
        // timer tick.
        m_form->Measurement().UpdateStatusBar();
        QCOMPARE(panel(1), QStringLiteral("Tx: 1"));
    }

    // The numbers are the expected calls of the question and of the save dialog. The first row
    // answers Yes on purpose: if the question were asked after all, the save dialog would follow
    // and both counts would be wrong.
    void newAsksToSaveAChangedConfiguration_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("saveDialogs");
        QTest::newRow("unchanged: no question") << false << QMessageBox::Yes << 0 << 0;
        QTest::newRow("changed, No") << true << QMessageBox::No << 1 << 0;
        QTest::newRow("changed, Yes: untitled saves as") << true << QMessageBox::Yes << 1 << 1;
    }

    void newAsksToSaveAChangedConfiguration()
    {
        QFETCH(bool, modified);
        QFETCH(QMessageBox::StandardButton, answer);
        // Hidden so that the last line can see the new configuration bring it back. The modified
        // mark is set after this, so the row alone decides its value, whatever hiding the window
        // did to it.
        m_form->SetGeneratorVisible(false);
        m_form->SetConfigModified(modified);
        m_form->answers = {answer};
        m_form->saveFileName = path(QStringLiteral("saved.trx"));
        m_form->actConfigNew->trigger();
        QTEST(int(m_form->questions.size()), "questions");
        if (!m_form->questions.isEmpty())
            QCOMPARE(m_form->questions.first(), QStringLiteral("Save changed configuration?"));
        QTEST(m_form->saveDialogs, "saveDialogs");
        // The file may exist only in the row whose save dialog was shown. It shows that the answer
        // Yes really saved and did not just open the dialog.
        QCOMPARE(QFile::exists(m_form->saveFileName), m_form->saveDialogs == 1);
        // A new configuration: untitled, unchanged, every window shown again.
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Trelvano - Untitled"));
        QVERIFY(!m_form->ConfigModified());
        QVERIFY(m_form->GeneratorVisible());
    }

    void newDuringAMeasurementStopsItBeforeTheQuestion()
    {
        m_form->actMeasureStart->trigger();
        m_form->SetConfigModified(true);
        m_form->actConfigNew->trigger();
        // A list with a single false proves two things: there was one question, and the
        // measurement had already stopped when it came. No answer is set, so the question is
        // answered with No.
        QCOMPARE(m_form->runningWhenAsked, QList<bool>{false});
        QVERIFY(!m_form->MeasurementRunning());
        QCOMPARE(m_form->OutputForm->OutputLines().Count(), 0); // cleared with the trace
    }

    // Opening differs from New: the measurement runs on through the question and the file dialog
    // and stops only once a file has been chosen. A user who cancels loses neither the measurement
    // nor the unsaved changes.
    void cancelledOpenDialogKeepsMeasurementAndConfiguration()
    {
        const QString file = savedConfiguration(QStringLiteral("a.trx"));
        m_form->actMeasureStart->trigger();
        m_form->SetConfigModified(true);
        m_form->openFileName.clear();
        m_form->actConfigOpen->trigger();
        QCOMPARE(m_form->questions, QStringList{QStringLiteral("Save changed configuration?")});
        QVERIFY(m_form->MeasurementRunning());
        QCOMPARE(m_form->ConfigFileName(), QStringLiteral("Untitled"));
        QVERIFY(m_form->ConfigModified());

        // The second try starts from the same state, still running and modified, so only the
        // chosen file makes the difference. The question comes again and is answered with No by
        // default.
        m_form->openFileName = file;
        m_form->actConfigOpen->trigger();
        QVERIFY(!m_form->MeasurementRunning());
        QCOMPARE(m_form->ConfigFileName(), file);
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Trelvano - ") + file);
        QVERIFY(!m_form->ConfigModified());
    }

    // The last column counts questions because an ignored drop must not even ask. The open
    // configuration is marked as changed, so each drop that opens a file asks once, and a drop
    // that asks nothing was turned away before the question.
    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("names");  // dropped, in the temporary folder
        QTest::addColumn<QString>("opened");     // expected ConfigFileName afterwards ("" = unchanged)
        QTest::addColumn<int>("questions");
        QTest::newRow("capital extension opens") << QStringList{QStringLiteral("B.TRX")} << QStringLiteral("B.TRX") << 1;
        QTest::newRow("only the first of two") << QStringList{QStringLiteral("b.trx"), QStringLiteral("c.trx")}
                                               << QStringLiteral("b.trx") << 1;
        QTest::newRow("other extension ignored") << QStringList{QStringLiteral("b.txt")} << QString() << 0;
        QTest::newRow("missing file ignored") << QStringList{QStringLiteral("missing.trx")} << QString() << 0;
        QTest::newRow("the open file: not even the question") << QStringList{QStringLiteral("a.trx")} << QString() << 0;
    }

    void droppedFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, opened);
        const QString current = savedConfiguration(QStringLiteral("a.trx"));
        // Opened through a drop as well. Nothing is marked as changed here, so this step needs no
        // answer.
        m_form->FormDropFiles({current}); // a.trx becomes the open configuration
        QCOMPARE(m_form->ConfigFileName(), current);
        // The copies have the same content as a.trx, so a row can differ only by what the name
        // says.
        for (const QString &name : {QStringLiteral("B.TRX"), QStringLiteral("b.trx"), QStringLiteral("c.trx"),
                                    QStringLiteral("b.txt")})
            QVERIFY(QFile::copy(current, path(name)));

        // Set after a.trx was opened, since opening clears the mark. The old questions are cleared
        // too, so that only those of the drop under test count.
        m_form->SetConfigModified(true);
        m_form->questions.clear();
        QStringList files;
        for (const QString &name : names)
            files.append(path(name));
        m_form->FormDropFiles(files);
        QTEST(int(m_form->questions.size()), "questions");
        // An empty name in the row stands for "nothing opened", and then a.trx must still be the
        // open file.
        QCOMPARE(m_form->ConfigFileName(), opened.isEmpty() ? current : path(opened));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Trelvano - ") + m_form->ConfigFileName());
    }

    // In the unchanged row the answer is Cancel, which would keep the window open. The row
    // therefore passes only if the question is not asked at all.
    void closeQuery_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unchanged: no question") << false << QMessageBox::Cancel << true << false;
        QTest::newRow("Cancel keeps the program") << true << QMessageBox::Cancel << false << false;
        QTest::newRow("No closes without saving") << true << QMessageBox::No << true << false;
        QTest::newRow("Yes saves and closes") << true << QMessageBox::Yes << true << true;
    }

    // Closes the window during a measurement and checks what each answer leaves behind: whether
    // the window closed, whether the measurement still runs and whether the file on disk changed.
    void closeQuery()
    {
        QFETCH(bool, modified);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        const QString file = savedConfiguration(QStringLiteral("a.trx"));
        m_form->openFileName = file;
        m_form->actConfigOpen->trigger();
        QCOMPARE(m_form->ConfigFileName(), file);
        // The bytes before the close are kept because a look at whether the file exists would
        // prove nothing: it exists in all rows.
        const QByteArray before = readFile(file);
        m_form->SetGeneratorVisible(false); // a change that a save writes
        m_form->actMeasureStart->trigger();
        // Set after the two changes above, so that the row decides the mark. In the unchanged row
        // the generator is hidden as well, yet the file must stay as it was.
        m_form->SetConfigModified(modified);
        m_form->questions.clear();
        m_form->answers = {answer};

        // close() returns false when the window refuses to close, which is the case for Cancel
        // alone.
        QCOMPARE(m_form->close(), closes);
        if (modified)
            QCOMPARE(m_form->questions, QStringList{QStringLiteral("Program will exit. Save configuration?")});
        else
            QVERIFY(m_form->questions.isEmpty());
        // The measurement ends only together with the window: after Cancel it goes on as if nobody
        // had asked.
        QCOMPARE(m_form->MeasurementRunning(), !closes);
        QCOMPARE(readFile(file) != before, saved);
    }

    // Imitates a restart: the first window opens a file and closes, and a second one on the same
    // settings file has to open it by itself.
    void mostRecentConfigurationIsReopened()
    {
        const QString file = savedConfiguration(QStringLiteral("recent.trx"));
        m_form->openFileName = file;
        m_form->actConfigOpen->trigger();
        QVERIFY(m_form->close());
        // The new window is built before the old one is destroyed by the assignment. What it reads
        // must therefore have been stored by close() at the latest and not only by the destructor.
        m_form = makeForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Trelvano - ") + file);
        QVERIFY(!m_form->ConfigModified());
        // The welcome line comes once, after the configuration was opened.
        QCOMPARE(m_form->OutputForm->OutputLines().Count(), 1);
    }

    // A file named on the command line opens instead of the remembered one; a
    // missing or broken one is reported and the window starts untitled.
    void commandLineConfigurationOpensInsteadOfTheMostRecent()
    {
        const QString recent = savedConfiguration(QStringLiteral("recent.trx"));
        const QString given = savedConfiguration(QStringLiteral("given.trx"));
        // Gives the settings a remembered file first. Otherwise the first case could not show that
        // the command line wins over it, nor the other two that the window does not fall back to
        // it.
        m_form->openFileName = recent;
        m_form->actConfigOpen->trigger();
        QVERIFY(m_form->close());

        QFile broken(path(QStringLiteral("broken.trx")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The elements are never closed, so the file exists but cannot be read as XML.
        broken.write("<CONFIG><MainWindow>");
        broken.close();
        // The message is the beginning of the expected text, and an empty one means that no box
        // may appear. For the broken file only the caption is fixed, because the rest describes
        // the reading error.
        const struct {
            QString file;
            QString title;
            QString message;
        } cases[] = {
            {given, QStringLiteral("Trelvano - ") + given, {}},
            {path(QStringLiteral("missing.trx")), QStringLiteral("Trelvano - Untitled"),
             QStringLiteral("Error|Configuration file not found: ") + QDir::toNativeSeparators(path(QStringLiteral("missing.trx")))},
            {path(QStringLiteral("broken.trx")), QStringLiteral("Trelvano - Untitled"), QStringLiteral("Error|")},
        };
        for (const auto &c : cases) {
            // Destroyed first, so that the old window is gone before the next one starts; the
            // assignment alone would have both alive for a moment.
            m_form.reset();
            m_form = makeForm(c.file);
            QCOMPARE(m_form->windowTitle(), c.title);
            QVERIFY(!m_form->ConfigModified());
            if (c.message.isEmpty()) {
                QVERIFY2(m_form->messages.isEmpty(), qPrintable(m_form->messages.join('\n')));
            } else {
                QCOMPARE(m_form->messages.size(), 1);
                QVERIFY2(m_form->messages.first().startsWith(c.message), qPrintable(m_form->messages.first()));
            }
        }
    }

    // Applies a layout with unusual values, saves it, resets the window and loads the file again.
    // The result has to equal the layout that was put in.
    void layoutKeysRoundTrip()
    {
        MainWindowLayout layout;
        layout.Width = 1000;
        layout.Height = 700;
        layout.ToolbarVisible = false;
        layout.ConfigExplorerWidth = 230;
        layout.GeneratorVisible = false;
        layout.GeneratorHeight = 90;
        layout.OutputHeight = 150;
        layout.TraceScrolling = true;
        m_form->ApplyLayout(layout);
        // The splitters take their sizes while events are handled, so the height is waited for;
        // the checks after it rely on that.
        QTRY_COMPARE(m_form->pnlOutputWindow->height(), 150);
        QCOMPARE(m_form->pnlConfigExplorer->width(), 230);
        QVERIFY(!m_form->toolBar->isVisible());
        QVERIFY(!m_form->pnlGeneratorWindow->isVisible());
        QVERIFY(m_form->actTraceScroll->isChecked());
        QVERIFY(m_form->traceForm->Scrolling());

        const QString file = savedConfiguration(QStringLiteral("layout.trx"));
        // The reset in between makes the test count: the output window goes back to 100 and the
        // generator is shown again, so the values found afterwards can only come from the file.
        m_form->NewConfiguration();
        QCOMPARE(m_form->CurrentLayout().OutputHeight, 100);
        QVERIFY(m_form->GeneratorVisible());
        QVERIFY(m_form->LoadConfiguration(file));
        MainWindowLayout loaded = m_form->CurrentLayout();
        // Copied from the result to take this one value out of the comparison below.
        layout.TraceHeight = loaded.TraceHeight; // the trace takes what the others leave
        QCOMPARE(loaded, layout);
        QVERIFY(!m_form->ConfigModified());
        QTRY_COMPARE(m_form->pnlOutputWindow->height(), 150);
        QCOMPARE(m_form->size(), QSize(1000, 700));
    }

    // A maximized window has two sizes: the one on the screen and the one it returns to. The test
    // checks that neither the screen's size nor the normal size of 700 by 500 gets into the
    // written layout, and that the normal size still comes back when the window is restored.
    void maximizedWindowKeepsItsNormalSize()
    {
        MainWindowLayout layout;
        layout.Maximized = true;
        layout.Width = 700;
        layout.Height = 500;
        m_form->ApplyLayout(layout);
        // Maximizing is up to the window system and may take a moment, so it is waited for; the
        // layout read after it depends on this state.
        QTRY_VERIFY(m_form->isMaximized());
        // Written as maximized with the default size, whatever the screen's.
        const MainWindowLayout written = m_form->CurrentLayout();
        QVERIFY(written.Maximized);
        QCOMPARE(written.Width, 900);
        QCOMPARE(written.Height, 600);
        m_form->showNormal();
        QTRY_COMPARE(m_form->size(), QSize(700, 500));
    }

    void panelZeroFollowsTheWindowWidth()
    {
        QTest::qWait(1200); // resizes right after the start are the window manager's, not the user's
        // The other panels take 400 of the width together and panel 0 gets the rest: 1000 - 400 =
        // 600 here, and 500 - 400 = 100 at the end of the test.
        m_form->resize(1000, 600);
        QTRY_COMPARE(m_form->statusBar->panelWidth(0), 600);
        // A resize by the user is a change of the configuration, which is why the test first waits
        // until resizes count as the user's.
        QVERIFY(m_form->ConfigModified());
        // The other panels keep their widths.
        QCOMPARE(m_form->statusBar->panelWidth(1), 100);
        QCOMPARE(m_form->statusBar->panelWidth(3), 25);
        // The turning indicator is a label of its own that has to cover panel 3 exactly.
        QCOMPARE(m_form->statusBar->pnlRunningIndicator->geometry().size(), m_form->statusBar->panel(3)->size());
        // The status bar never holds the window wide: it can be made narrow again.
        m_form->resize(500, 400);
        QTRY_COMPARE(m_form->size(), QSize(500, 400));
        QCOMPARE(m_form->statusBar->panelWidth(0), 100);
    }

    void busStatePanelShowsOnlyWhileItHasAState()
    {
        QTest::qWait(1200); // resizes right after the start are the window manager's, not the user's
        m_form->resize(1000, 600);
        QTRY_COMPARE(m_form->statusBar->panelWidth(0), 600);
        QLabel *state = m_form->statusBar->panel(StatusPanelBusState);
        // isHidden() asks whether the label itself was hidden. That is stricter than "not
        // visible", which would also hold while its window is not shown.
        QVERIFY(state->isHidden());
        QCOMPARE(state->accessibleName(), QStringLiteral("Bus state"));
        QCOMPARE(m_form->statusBar->panel(StatusPanelBusload)->accessibleName(), QStringLiteral("Bus load"));

        // A text makes the panel appear and an empty one hides it again. While it is there, it
        // costs panel 0 its own width and one pixel more, taken from the 600 that a window 1000
        // wide leaves; afterwards panel 0 is back at 600.
        m_form->setStatusPanelText(StatusPanelBusState, QStringLiteral("Bus: warning (Rx 97, Tx 3)"));
        QVERIFY(state->isVisible());
        // Panel 0 makes room for it; the others keep their widths.
        QTRY_COMPARE(m_form->statusBar->panelWidth(0), 600 - TStatusBar::PanelWidths[StatusPanelBusState] - 1);
        QCOMPARE(m_form->statusBar->panelWidth(StatusPanelBusState), TStatusBar::PanelWidths[StatusPanelBusState]);
        QCOMPARE(m_form->statusBar->panelWidth(1), 100);

        m_form->setStatusPanelText(StatusPanelBusState, QString());
        QVERIFY(state->isHidden());
        QTRY_COMPARE(m_form->statusBar->panelWidth(0), 600);
    }

    void draggedSplittersKeepTheirPlace()
    {
        QTest::qWait(50);
        const int before = m_form->pnlOutputWindow->height();
        // QSplitter counts a handle for each of its widgets and keeps number 0 hidden, so 1 is the
        // one between the first two.
        QSplitterHandle *handle = m_form->spltOutputMain->handle(1);
        const QPoint start = handle->rect().center();
        const QPoint origin = handle->mapToGlobal(QPoint(0, 0)); // the handle moves while dragged
        // Builds the mouse events by hand. Positions are relative to the place where the handle
        // stood at the beginning, and the global position is worked out from that fixed origin.
        // Asking the handle again during the drag would add its own movement.
        auto send = [handle, origin](QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(pos), QPointF(origin + pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Both moves are measured from the starting point and do not add up: 20 and then 40 pixels
        // up make 40 in all. The output window lies below the handle, so it grows by those 40.
        send(QEvent::MouseMove, start - QPoint(0, 20), Qt::LeftButton);
        send(QEvent::MouseMove, start - QPoint(0, 40), Qt::LeftButton);
        // A release names the left button as its cause, but no button is held any more, hence
        // NoButton.
        send(QEvent::MouseButtonRelease, start - QPoint(0, 40), Qt::NoButton);
        QCOMPARE(m_form->pnlOutputWindow->height(), before + 40);
        QVERIFY(m_form->ConfigModified());
        // The dragged extent stays when the window grows; the trace takes the rest.
        m_form->resize(900, 700);
        // Waits for the new height before the panel is measured; otherwise the old layout could
        // pass the check by chance.
        QTRY_COMPARE(m_form->height(), 700);
        QCOMPARE(m_form->pnlOutputWindow->height(), before + 40);
        QCOMPARE(m_form->CurrentLayout().OutputHeight, before + 40);
    }

    // The button in the title and the item in the View menu must lead to the same state: panel,
    // check mark and OutputVisible() change together, and the menu brings back what the button
    // closed.
    void closeButtonsHideTheirWindows()
    {
        QVERIFY(m_form->OutputForm->pnlTitle->closeButton());
        m_form->OutputForm->pnlTitle->closeButton()->click();
        QVERIFY(!m_form->actViewOutput->isChecked());
        QVERIFY(!m_form->pnlOutputWindow->isVisible());
        QVERIFY(!m_form->OutputVisible());
        QVERIFY(m_form->ConfigModified());
        m_form->actViewOutput->trigger();
        QVERIFY(m_form->pnlOutputWindow->isVisible());
        QVERIFY(m_form->OutputVisible());
    }

    void hintsGoToPanelZero()
    {
        // Qt sends this event when the mouse rests on a menu item or tool button; here it goes
        // straight to the window, so no mouse is needed.
        QStatusTipEvent tip(m_form->actMeasureStart->statusTip());
        QApplication::sendEvent(m_form.get(), &tip);
        QCOMPARE(panel(0), QStringLiteral("Start a new measurement"));
    }

    void helpOpensPageBesideTheProgram()
    {
        // A missing page is named in a message box.
        QVERIFY(!m_form->ShowHelp(QStringLiteral("HTML/NoSuchPage.html")));
        QCOMPARE(m_form->messages.size(), 1);
        // The page was asked for under "HTML" but is reported under "help/html": the folder is
        // written in small letters while the name of the page keeps its own.
        QVERIFY(m_form->messages.first().contains(QStringLiteral("help/html/NoSuchPage.html")));
        QVERIFY(m_form->openedUrls.isEmpty());

        // Asks the window where it would look, so the test creates the page in exactly that place,
        // whatever folder the program runs from.
        const QString page = m_form->HelpFilePath(QStringLiteral("HTML/QtestPage.html"));
        QVERIFY(QDir().mkpath(QFileInfo(page).path()));
        QFile file(page);
        // An empty file is enough, as only its existence decides whether the page is opened.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(m_form->ShowHelp(QStringLiteral("HTML/QtestPage.html")));
        // Removed before the comparison, so that a wrong address does not leave the page lying
        // beside the program.
        QFile::remove(page);
        QCOMPARE(m_form->openedUrls, QList<QUrl>{QUrl::fromLocalFile(page)});
    }

    void f1OpensTheHelpPageOfTheFocusedWindow()
    {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QWidget *target = m_form->OutputForm->mmoOutput;
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_F1);
        // The page may be missing beside the test program: then the message names it.
        const QString page = QStringLiteral("help/html/OutputWindow.html");
        // Either the page was opened or its absence was reported. A sum of 1 rules out no reaction
        // as well as a double one.
        QVERIFY(m_form->messages.size() + m_form->openedUrls.size() == 1);
        if (!m_form->openedUrls.isEmpty())
            QVERIFY(m_form->openedUrls.first().toLocalFile().endsWith(page));
        else
            QVERIFY(m_form->messages.first().contains(page));
    }

    // Each row carries a function that opens its dialog and returns only when the dialog is
    // closed, since exec() runs an event loop of its own. The second column is the help page that
    // belongs to that dialog.
    void f1InADialogOpensTheDialogsPage_data()
    {
        QTest::addColumn<std::function<void(QWidget *)>>("open");
        QTest::addColumn<QString>("page");
        QTest::newRow("filter dialog") << std::function<void(QWidget *)>([](QWidget *owner) {
            TFilterConfigDialog(owner).exec();
        }) << "Messagefilters.html";
        QTest::newRow("message edit dialog") << std::function<void(QWidget *)>([](QWidget *owner) {
            TEditMessageDialog(owner).exec();
        }) << "MessageEditor.html";
        QTest::newRow("CAN interface dialog") << std::function<void(QWidget *)>([](QWidget *owner) {
            TCanConfigDialog(CanSettings(), owner, {}).exec();
        }) << "CANinterface.html";
        // Captures this and reads m_form only when the row runs. A pointer taken here would be
        // wrong, because init() makes a new window for each row after this table was built.
        QTest::newRow("explorer's script file dialog") << std::function<void(QWidget *)>([this](QWidget *) {
            m_form->ConfigForm->AddScript();
        }) << "ConfigurationExplorer.html";
    }
    void f1InADialogOpensTheDialogsPage()
    {
        QFETCH(std::function<void(QWidget *)>, open);
        QFETCH(QString, page);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        bool pressed = false;
        // F1 on the focused control of the modal dialog, then the dialog goes.
        QTimer::singleShot(0, m_form.get(), [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->activateWindow();
            // A dialog may not have chosen a focus widget yet. In that case the loop takes the
            // first child that is visible, enabled and reachable with Tab; once one is found, the
            // others are passed over.
            QWidget *focus = dialog->focusWidget();
            for (QWidget *child : dialog->findChildren<QWidget *>()) {
                if (!focus && (child->focusPolicy() & Qt::TabFocus) && child->isVisible() && child->isEnabled())
                    focus = child;
            }
            if (focus) {
                focus->setFocus();
                // The key is sent only when the focus has really arrived; if it does not arrive in
                // time, pressed stays false and the test fails after open().
                if (QTest::qWaitFor([&] { return QApplication::focusWidget() == focus; })) {
                    QTest::keyClick(focus, Qt::Key_F1);
                    pressed = true;
                }
            }
            // Closes the dialog whether or not the key was sent. Without it open() would not
            // return and the test would hang.
            dialog->reject();
        });
        open(m_form.get());
        QVERIFY(pressed);
        // The page may be missing beside the test program: then the message names it.
        QCOMPARE(m_form->messages.size() + m_form->openedUrls.size(), 1);
        // Takes whichever of the two exists: the path that was opened or the message that names
        // the missing page. Both contain the folder and the name of the page.
        const QString shown = m_form->openedUrls.isEmpty() ? m_form->messages.first()
                                                           : m_form->openedUrls.first().toLocalFile();
        QVERIFY2(shown.contains(QStringLiteral("help/html/") + page), qPrintable(shown));
    }

    void failedSaveKeepsNameAndModifiedMark()
    {
        QStringList reports;
        // Takes the place of the normal report, so the error ends up in a list. The list belongs
        // to this function, and cleanup() removes the reporter afterwards.
        SetErrorReporter([&](const QString &message) { reports.append(message); });
        m_form->SetConfigModified(true);
        // The folders do not exist, so the file cannot be created and the save fails after the
        // name was chosen.
        m_form->saveFileName = path(QStringLiteral("no/such/folder/x.trx"));
        m_form->actConfigSaveAs->trigger();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(m_form->ConfigFileName(), QStringLiteral("Untitled"));
        QVERIFY(m_form->ConfigModified());
        // Closing with Yes and a failing save keeps the program open.
        m_form->answers = {QMessageBox::Yes};
        // The configuration is still untitled, so Yes leads to the save dialog again and with it
        // to the same impossible path. That gives the second report, and the window stays open so
        // that the changes are not lost.
        QVERIFY(!m_form->close());
        QCOMPARE(reports.size(), 2);
    }

    void uncaughtExceptionInAnEventHandlerIsReported()
    {
        // An object whose handler fails for one event type only; other events take the normal way.
        class Thrower : public QObject {
        public:
            bool event(QEvent *event) override
            {
                if (event->type() == QEvent::User)
                    throw std::runtime_error("the handler failed");
                return QObject::event(event);
            }
        } thrower;
        QStringList reports;
        SetErrorReporter([&](const QString &message) { reports.append(message); });
        QEvent event(QEvent::User);
        // sendEvent() delivers through the application object, where the exception has to be
        // caught. If it came through to this line, the test would end here and the comparison
        // would not be reached. The report holds the text of the exception and nothing else.
        QApplication::sendEvent(&thrower, &event);
        QCOMPARE(reports, QStringList{QStringLiteral("the handler failed")});
    }
};

// Written out instead of QTEST_MAIN because the tests need the program's own application class:
// the one on uncaught exceptions depends on how it delivers events. It is created before the test
// object and outlives it, so the windows are gone before the application ends.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_qtest.moc"
