// SPDX-License-Identifier: GPL-3.0-or-later
// Quillotra's main window: pages and their files, the save questions and the
// close query, New from the template, Compile with its output pane and the jump
// to a message's line, Find Next, dropped and handed-over files, the action
// state and status panels, and files that are no text or cannot be written.

#include "editor/editormainunit.h"
#include "editor/editortab.h"
#include "editor/finddialogunit.h"
#include "editor/pascalhighlighter.h"
#include "editor/testform.h"
#include "main/applicationunit.h"
#include "scripting/scriptengine.h"

#include "editor/qscintilla.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

namespace {

} // namespace

// Drives a real window, without a person at it, and compares what the pages, the output pane and
// the files on disk hold afterwards. Qt calls init before a test function or data row and cleanup
// after it, so a test starts with an empty folder and an empty error list. A test typically writes
// its files with script, opens them in its own TestForm and triggers actions. Replies to dialogs
// are put into the form's lists, such as answers or saveNames, before the action that needs them,
// and questions or confirmations then show what was asked. Captions, status panels and enabled
// states are refreshed by an explicit UpdateActions call where a test depends on it.
class EditorWindowTest : public QObject {
    Q_OBJECT

private:
    // A pointer, because the test object lives for the whole run while the folder must be new for
    // each test: init creates it, cleanup deletes it.
    QTemporaryDir *m_dir = nullptr;
    // Filled by the reporter that init installs. Its size tells a failure that was reported once
    // from one that passed silently.
    QStringList m_errors;

    // Only joins the name to the folder and creates nothing, so tests also use it for files that
    // must not exist. It needs the m_dir made by init.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Writes the bytes just as given, line ends included, and returns the full path. A failed
    // write ends the whole run through qFatal: QVERIFY returns without a value, which a function
    // returning a QString cannot do.
    QString script(const QString &name, const QByteArray &text)
    {
        if (!writeFile(path(name), text))
            qFatal("cannot write %s", qPrintable(name));
        return path(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The recent files and settings go to a test folder, not the user's.
        QStandardPaths::setTestModeEnabled(true);
    }
    void init()
    {
        // The new folder comes with a new error list and reporter; a message left from the test
        // before would upset the tests that count m_errors.
        m_dir = new QTemporaryDir;
        m_errors.clear();
        SetErrorReporter([this](const QString &message) { m_errors.append(message); });
    }
    void cleanup()
    {
        // The empty reporter takes the place of the lambda, so nothing reported between two tests
        // ends up in m_errors.
        SetErrorReporter({});
        // The destructor removes the folder with what the test wrote. The pointer is not used
        // again until init has assigned the next one.
        delete m_dir;
    }

    void openFileShowsItInANewPage()
    {
        TestForm form;
        const QString file = script(QStringLiteral("test.pas"), "procedure OnStart;\nbegin\nend;\n");
        QVERIFY(form.OpenFile(file));
        QCOMPARE(form.PageCount(), 1);
        QCOMPARE(form.FileNameOfPage(0), file);
        // An index past the last page and one below zero both give an empty name, so callers can
        // ask without checking the range first.
        QCOMPARE(form.FileNameOfPage(1), QString());
        QCOMPARE(form.FileNameOfPage(-1), QString());
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("test.pas"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillotra - ") + file);
        QCOMPARE(form.ActivePage()->Editor->text(), QStringLiteral("procedure OnStart;\nbegin\nend;\n"));
        QVERIFY(!form.ActivePage()->Editor->isModified());
    }

    void openingAnOpenFileOnlyActivatesItsPage_data()
    {
        // Three entry points must agree on finding a page that is already open; the row name picks
        // the call made below.
        QTest::addColumn<QString>("way");
        QTest::newRow("open") << "open";
        QTest::newRow("drop") << "drop";
        QTest::newRow("hand-over") << "handover";
    }
    void openingAnOpenFileOnlyActivatesItsPage()
    {
        QFETCH(QString, way);
        TestForm form;
        const QString a = script(QStringLiteral("a.pas"), "// a\n");
        const QString b = script(QStringLiteral("b.pas"), "// b\n");
        QVERIFY(form.OpenFile(a));
        QVERIFY(form.OpenFile(b));
        // The second file has to be in front here, otherwise the index 0 checked at the end would
        // not prove that the page was switched.
        QCOMPARE(form.PageCtrlEditor->currentIndex(), 1);
        if (way == QLatin1String("open"))
            form.OpenFile(a);
        else if (way == QLatin1String("drop"))
            form.DropFiles({a});
        else
            form.HandOver(1, {a});
        // Still two pages: the file was recognised by its path and not loaded a second time.
        QCOMPARE(form.PageCount(), 2);
        QCOMPARE(form.PageCtrlEditor->currentIndex(), 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillotra - ") + a);
    }

    void pathsDifferingInCaseAreDifferentPages()
    {
        TestForm form;
        // Needs a file system that tells upper from lower case; on another one the second write
        // would replace the first file. UNIT.pas differs from both names and so finds no page.
        form.OpenFile(script(QStringLiteral("Unit.pas"), "// upper\n"));
        form.OpenFile(script(QStringLiteral("unit.pas"), "// lower\n"));
        QCOMPARE(form.PageCount(), 2);
        QCOMPARE(form.PageIndexOfFile(path(QStringLiteral("UNIT.pas"))), -1);
        QCOMPARE(form.PageIndexOfFile(path(QStringLiteral("unit.pas"))), 1);
    }

    void newFileIsCreatedFromTheTemplateAndCompiles()
    {
        TestForm form;
        // Names the file the New action is to create, and so must be set before the trigger.
        form.openName = path(QStringLiteral("fresh.pas"));
        form.actFileNew->trigger();
        QCOMPARE(form.PageCount(), 1);
        // The template is followed by one CR LF. Disk and editor are both compared with these
        // bytes, so a line end converted on the way in or out fails the test.
        const QByteArray expected = (GetScriptTemplate() + QStringLiteral("\r\n")).toUtf8();
        QCOMPARE(readAll(form.openName), expected);
        QCOMPARE(form.ActivePage()->Editor->text().toUtf8(), expected);
        // The template must compile as it stands, before the user has typed anything.
        form.actBuildCompile->trigger();
        QVERIFY2(form.OutputText().contains(QStringLiteral("Compile successful")), qPrintable(form.OutputText()));
    }

    // Trelvano hands over its configuration's databases: compiles check the
    // script's signal names against them; a later hand-over without any keeps them.
    void handedOverDatabasesCheckSignalNames()
    {
        TestForm form;
        const QString dbc = script(QStringLiteral("e.dbc"), "BU_: E\nBO_ 256 Engine: 2 E\n SG_ Speed : 0|16@1+ (1,0) [0|0] \"\" E\n");
        const QString a = script(QStringLiteral("a.pas"),
                                 "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write(FloatToStr(GetSignal(msg, 'Sped')));\nend;\n");
        // The first argument of HandOver is the number of entries in the list, here one. No
        // database is known yet, so the misspelt 'Sped' passes the compiler.
        form.HandOver(1, {a});
        form.actBuildCompile->trigger();
        QVERIFY2(form.OutputText().contains(QStringLiteral("Compile successful")), qPrintable(form.OutputText()));

        // Three entries: the script, the switch and the database. The script is already open, so
        // what matters here is the database list.
        form.HandOver(3, {a, QStringLiteral("--db"), dbc});
        QCOMPARE(form.DatabaseFiles(), QStringList{dbc});
        // A list without the switch means "nothing new", not "no databases", so the earlier list
        // has to survive.
        form.HandOver(1, {a});
        QCOMPARE(form.DatabaseFiles(), QStringList{dbc});
        form.UpdateActions(); // Compile is enabled again once the window is idle
        form.actBuildCompile->trigger();
        // Line and column count from 1. In the third line, two blanks, Write(, FloatToStr(,
        // GetSignal( and "msg, " fill columns 1 to 34, so 35 is the opening quote of 'Sped'.
        QVERIFY2(form.OutputText().contains(QStringLiteral("[Error] (3:35): unknown signal 'Sped'")),
                 qPrintable(form.OutputText()));

        // A database that cannot be read is reported in the output pane as soon as it is set; no
        // compile is needed to see the message.
        form.SetDatabaseFiles({path(QStringLiteral("missing.dbc"))});
        QVERIFY2(form.OutputText().contains(QStringLiteral("Signal database \"") + path(QStringLiteral("missing.dbc"))),
                 qPrintable(form.OutputText()));
    }

    void newFileThatCannotBeCreatedAddsNoPage()
    {
        TestForm form;
        // The parent folders do not exist, so the file cannot be created. The failure must show
        // three ways: a false result, no page and exactly one report.
        QVERIFY(!form.OpenFile(path(QStringLiteral("no/such/folder/x.pas"))));
        QCOMPARE(form.PageCount(), 0);
        QCOMPARE(m_errors.size(), 1);
    }

    void commandLineFileThatDoesNotExistIsNotCreated()
    {
        TestForm form;
        const QString missing = path(QStringLiteral("missing.pas"));
        // A missing file, an empty list and a folder are all passed over quietly: no page, no new
        // file and no error report.
        form.OpenCommandLineFile({missing});
        form.OpenCommandLineFile({});
        form.OpenCommandLineFile({m_dir->path()}); // a folder is no file
        QCOMPARE(form.PageCount(), 0);
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(m_errors.isEmpty());
    }

    void commandLineFileIsOpenedWithItsFullPath()
    {
        TestForm form;
        const QString file = script(QStringLiteral("cmd.pas"), "// x\n");
        // The relative name is resolved against the current folder of the process, so that has to
        // be the test folder before the call.
        QDir::setCurrent(m_dir->path());
        form.OpenCommandLineFile({QStringLiteral("cmd.pas"), QStringLiteral("ignored.pas")});
        QCOMPARE(form.PageCount(), 1);
        // The page keeps the absolute path, so a later change of the current folder cannot make it
        // point to another file.
        QCOMPARE(form.FileNameOfPage(0), QFileInfo(file).absoluteFilePath());
    }

    void tabCaptionShowsTheMarkAfterTheRefreshOnlyForTheActivePage()
    {
        TestForm form;
        form.OpenFile(script(QStringLiteral("one.pas"), "// one\n"));
        form.OpenFile(script(QStringLiteral("two.pas"), "// two\n"));
        // Brings the captions up to date before the edits, so that a later difference comes from
        // the edits alone.
        form.UpdateActions();
        form.Page(0)->Editor->append(QStringLiteral("// changed\n"));
        form.Page(1)->Editor->append(QStringLiteral("// changed\n"));
        // Page 1 is modified by now, but its caption is only rewritten by UpdateActions and still
        // lacks the mark.
        QCOMPARE(form.PageCtrlEditor->tabText(1), QStringLiteral("two.pas"));
        form.UpdateActions();
        QCOMPARE(form.PageCtrlEditor->tabText(1), QStringLiteral("two.pas *"));
        // Page 0 is modified as well. It stays unmarked because the refresh looks at the active
        // page only.
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("one.pas"));
        form.actFileSave->trigger();
        form.UpdateActions();
        QCOMPARE(form.PageCtrlEditor->tabText(1), QStringLiteral("two.pas"));
        QCOMPARE(readAll(form.FileNameOfPage(1)), QByteArray("// two\n// changed\n"));
    }

    void closeAsksAboutAModifiedFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("pageClosed");
        // The content on disk after the close, which tells "closed and saved" from "closed and
        // dropped"; the page count alone could not.
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::newRow("yes saves and closes") << int(QMessageBox::Yes) << true << QByteArray("// old\n// new\n");
        QTest::newRow("no closes without saving") << int(QMessageBox::No) << true << QByteArray("// old\n");
        QTest::newRow("cancel keeps the page") << int(QMessageBox::Cancel) << false << QByteArray("// old\n");
    }
    void closeAsksAboutAModifiedFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, pageClosed);
        QFETCH(QByteArray, fileAfter);
        TestForm form;
        const QString keep = script(QStringLiteral("keep.pas"), "// keep\n");
        const QString file = script(QStringLiteral("edit.pas"), "// old\n");
        // The second page keeps the window alive: closing the only page would close the whole
        // program, a case with its own test below.
        form.OpenFile(keep);
        form.OpenFile(file);
        form.ActivePage()->Editor->append(QStringLiteral("// new\n"));
        form.answers = {QMessageBox::StandardButton(answer)};
        form.actFileClose->trigger();
        // Comparing the whole list also proves that the question came once and that the unmodified
        // keep.pas was not asked about.
        QCOMPARE(form.questions, QStringList{QStringLiteral("Save file \"") + file + QStringLiteral("\"?")});
        QCOMPARE(form.PageCount(), pageClosed ? 1 : 2);
        QCOMPARE(readAll(file), fileAfter);
    }

    void closingAnUnmodifiedPageAsksNothing()
    {
        TestForm form;
        form.OpenFile(script(QStringLiteral("a.pas"), "// a\n"));
        form.OpenFile(script(QStringLiteral("b.pas"), "// b\n"));
        form.actFileClose->trigger();
        QVERIFY(form.questions.isEmpty());
        QCOMPARE(form.PageCount(), 1);
        // The page left over becomes the active one, and the window title has to follow it.
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillotra - ") + path(QStringLiteral("a.pas")));
    }

    void closingTheLastPageClosesTheProgramAfterTheQuestion()
    {
        TestForm form;
        // The window must be shown first, or its being invisible at the end would prove nothing.
        form.show();
        form.OpenFile(script(QStringLiteral("only.pas"), "// only\n"));
        form.ActivePage()->Editor->append(QStringLiteral("x"));
        form.answers = {QMessageBox::No};
        form.actFileClose->trigger();
        QCOMPARE(form.questions.size(), 1);
        QCOMPARE(form.PageCount(), 0);
        QVERIFY(!form.isVisible());
    }

    void closeQueryStopsAtTheFirstCancel()
    {
        TestForm form;
        form.show();
        const QString a = script(QStringLiteral("a.pas"), "// a\n");
        const QString b = script(QStringLiteral("b.pas"), "// b\n");
        const QString c = script(QStringLiteral("c.pas"), "// c\n");
        for (const QString &file : {a, b, c}) {
            form.OpenFile(file);
            form.ActivePage()->Editor->append(QStringLiteral("// more\n"));
        }
        // Answers are used in order: a.pas gets Yes and is saved, b.pas gets Cancel and ends the
        // query.
        form.answers = {QMessageBox::Yes, QMessageBox::Cancel};
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(form.questions.size(), 2); // c is not asked about
        // Cancel does not take back what was done before it: a.pas stays saved while b.pas keeps
        // its old content.
        QCOMPARE(readAll(a), QByteArray("// a\n// more\n"));
        QCOMPARE(readAll(b), QByteArray("// b\n"));
        // Three answers are enough even if all three pages ask; No lets the window close without
        // writing the changes.
        form.answers = {QMessageBox::No, QMessageBox::No, QMessageBox::No};
        QVERIFY(form.close());
    }

    void saveAsWritesTheChosenFileAndRenamesThePage()
    {
        TestForm form;
        const QString file = script(QStringLiteral("orig.pas"), "// orig\n");
        const QString copy = path(QStringLiteral("copy.pas"));
        form.OpenFile(file);
        // The reply to the save dialog, set before the action that opens it.
        form.saveNames = {copy};
        form.actFileSaveAs->trigger();
        QCOMPARE(form.FileNameOfPage(0), copy);
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("copy.pas"));
        QCOMPARE(readAll(copy), QByteArray("// orig\n"));
        // The caption names the file the page shows now.
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillotra - ") + copy);

        // An empty name is what Qt's file dialogs return when cancelled. SaveIfModified must then
        // return false, and the page keeps the name it had.
        form.saveNames = {QString()};
        QVERIFY(!form.SaveIfModified(copy, true, true));
        QCOMPARE(form.FileNameOfPage(0), copy);
    }

    void saveAllSavesEveryModifiedPage()
    {
        TestForm form;
        const QString a = script(QStringLiteral("a.pas"), "// a\n");
        const QString b = script(QStringLiteral("b.pas"), "// b\n");
        form.OpenFile(a);
        form.OpenFile(b);
        // Page 0 is not the active page, so this edit shows that Save All goes beyond the page in
        // front.
        form.Page(0)->Editor->append(QStringLiteral("// 1\n"));
        form.Page(1)->Editor->append(QStringLiteral("// 2\n"));
        form.actFileSaveAll->trigger();
        QVERIFY(form.questions.isEmpty());
        QCOMPARE(readAll(a), QByteArray("// a\n// 1\n"));
        QCOMPARE(readAll(b), QByteArray("// b\n// 2\n"));
        QVERIFY(!form.Page(0)->Editor->isModified());
    }

    void compileOfADeletedFileAsksForANameFirst()
    {
        TestForm form;
        const QString file = script(QStringLiteral("gone.pas"), "procedure OnStop;\nbegin\nend;\n");
        form.OpenFile(file);
        QFile::remove(file);
        // The file is gone and no name has been supplied, so the save dialog comes up once and
        // yields nothing. The compile is given up before it writes even its heading to the output.
        form.actBuildCompile->trigger();
        QCOMPARE(form.saveDialogs, 1);
        QVERIFY(form.OutputEmpty);
        QVERIFY(form.OutputText().isEmpty());

        // With a name to save under, the same command writes the page's text back to disk and then
        // compiles it.
        form.saveNames = {file};
        form.actBuildCompile->trigger();
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(form.OutputText().startsWith(QStringLiteral("Compiling 'gone.pas'")));
    }

    void compileSavesFirstAndListsTheMessages()
    {
        TestForm form;
        const QString file = script(QStringLiteral("bad.pas"), "procedure OnStart;\nbegin\nend;\n");
        form.OpenFile(file);
        form.ActivePage()->Editor->setText(QStringLiteral("procedure OnStart;\nbegin\n  x := 1;\nend;\n"));
        form.actBuildCompile->trigger();
        QVERIFY(!form.ActivePage()->Editor->isModified());
        const QStringList lines = form.OutputText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("Compiling 'bad.pas'"));
        // At least the heading, one message and the summary. The check comes before lines.at(1),
        // which needs a second entry.
        QVERIFY2(lines.size() >= 3, qPrintable(form.OutputText()));
        QVERIFY(lines.last().startsWith(QStringLiteral("Compile failed")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("[Error] (3:")));
        QVERIFY(!form.OutputEmpty);
        QVERIFY(form.mnuOutputCopy->isEnabled());
        // A second compile replaces the output.
        form.actBuildCompile->trigger();
        // Output that was appended instead of replaced would give these lines twice.
        QCOMPARE(form.OutputText().split(QLatin1Char('\n')), lines);
    }

    void doubleClickOnACompilerMessageJumpsToItsLine()
    {
        TestForm form;
        // Gives the window a real size, so that the view can scroll and the message line can be
        // hit with the mouse.
        form.resize(855, 755);
        form.show();
        QByteArray text;
        for (int i = 1; i <= 40; ++i)
            text += "// filler line\n";
        text += "procedure OnKey(var key: Char);\nbegin\nend;\n"; // line 41 is wrong
        for (int i = 1; i <= 100; ++i)
            text += "// more\n";
        form.OpenFile(script(QStringLiteral("jump.pas"), text));
        form.actBuildCompile->trigger();
        QTextBlock block = form.mmoOutput->document()->firstBlock();
        // The heading comes first, so the blocks are walked until one begins with the error mark.
        // An invalid block means that there is none, which the next check reports with the whole
        // output.
        while (block.isValid() && !block.text().startsWith(QStringLiteral("[Error]")))
            block = block.next();
        QVERIFY2(block.isValid(), qPrintable(form.OutputText()));
        // The first twelve characters end with the colon after 41, which leaves the column open.
        QCOMPARE(block.text().mid(0, 12), QStringLiteral("[Error] (41:"));

        // Put the caret elsewhere, then double-click the message line.
        form.mmoOutput->moveCursor(QTextCursor::End);
        QTextCursor cursor(block);
        // cursorRect gives the left edge of the line in viewport coordinates; 20 pixels to the
        // right the click lands inside the text. The event goes to the viewport because that is
        // the widget which receives the mouse in a scroll area.
        const QPoint at = form.mmoOutput->cursorRect(cursor).center() + QPoint(20, 0);
        QTest::mouseDClick(form.mmoOutput->viewport(), Qt::LeftButton, {}, at);

        // The double-click selects the whole message, not just the word under the mouse.
        QCOMPARE(form.mmoOutput->textCursor().selectedText(), block.text());
        QsciScintilla *editor = form.ActivePage()->Editor;
        int line = -1, index = -1;
        editor->getCursorPosition(&line, &index);
        QCOMPARE(line, 40);
        QCOMPARE(index, 0);
        QCOMPARE(editor->firstVisibleLine(), 40);
        QCOMPARE(editor->selectedText(), QStringLiteral("procedure OnKey(var key: Char);"));
    }

    void jumpToMessagePosition_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("expectedLine"); // 1-based; 0 = the caret does not move
        QTest::newRow("error") << "[Error] (12:5): Unknown identifier 'x'" << 12;
        QTest::newRow("warning") << "[Warning] (3:1): Variable 'y' declared but never used" << 3;
        QTest::newRow("hint with module") << "[Hint] Unit(7:2): text" << 7;
        // The test text has 20 lines, so 999 is held to 20; likewise 0 in the next row is raised
        // to 1.
        QTest::newRow("line past the end goes to the last") << "[Error] (999:1): x" << 20;
        QTest::newRow("line 0 goes to the first") << "[Error] (0:1): x" << 1;
        // The position 12:5 is well formed, yet no jump is expected: here a colon already comes
        // before the parenthesis, unlike in the Unit(7:2) row.
        QTest::newRow("drive letter before the parenthesis") << "[Error] C:\\lib\\unit(12:5): x" << 0;
        QTest::newRow("no kind") << "Compiling 'x.pas' (12:5)" << 0;
        QTest::newRow("not a number") << "[Error] (ab:5): x" << 0;
        QTest::newRow("negative") << "[Error] (-4:5): x" << 0;
        QTest::newRow("no parenthesis") << "[Error] 12:5 : something" << 0;
        QTest::newRow("too short") << "[Hint](1:1)" << 0;
        QTest::newRow("summary") << "Compile failed (1 error)" << 0;
    }
    void jumpToMessagePosition()
    {
        QFETCH(QString, line);
        QFETCH(int, expectedLine);
        TestForm form;
        QByteArray text;
        for (int i = 1; i <= 20; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        text.chop(1);
        form.OpenFile(script(QStringLiteral("j.pas"), text));
        QsciScintilla *editor = form.ActivePage()->Editor;
        // A jump ends at index 0, so index 2 is a place only a caret that did not move can have.
        editor->setCursorPosition(9, 2);
        form.JumpToMessagePosition(line);
        int row = -1, index = -1;
        editor->getCursorPosition(&row, &index);
        if (expectedLine == 0) {
            QCOMPARE(row, 9);
            QCOMPARE(index, 2);
            return;
        }
        QCOMPARE(row, expectedLine - 1);
        QCOMPARE(index, 0);
        QCOMPARE(editor->selectedText(), QStringLiteral("line %1").arg(expectedLine));
    }

    void jumpWithoutAPageDoesNothing()
    {
        TestForm form;
        // The line is a valid message, so only the absence of a page keeps the jump from
        // happening; there is no editor to move in.
        form.JumpToMessagePosition(QStringLiteral("[Error] (12:5): x"));
        QCOMPARE(form.PageCount(), 0);
    }

    void outputPaneCopyCutAndClear()
    {
        TestForm form;
        QVERIFY(!form.mnuOutputCut->isEnabled());
        QVERIFY(!form.mnuOutputCopy->isEnabled());
        QVERIFY(!form.mnuOutputClear->isEnabled());
        form.OpenFile(script(QStringLiteral("ok.pas"), "procedure OnStart;\nbegin\nend;\n"));
        form.actBuildCompile->trigger();
        const QString text = form.OutputText();
        QVERIFY(form.mnuOutputClear->isEnabled());
        // Cleared before Copy and again before Cut, so that the text found afterwards can only
        // come from the action just triggered.
        QApplication::clipboard()->clear();
        form.mnuOutputCopy->trigger();
        // The clipboard text ends with a line break that OutputText leaves out.
        QCOMPARE(QApplication::clipboard()->text(), text + QLatin1Char('\n'));
        QCOMPARE(form.OutputText(), text);
        QApplication::clipboard()->clear();
        form.mnuOutputCut->trigger();
        QCOMPARE(QApplication::clipboard()->text(), text + QLatin1Char('\n'));
        QVERIFY(form.OutputText().isEmpty());
        QVERIFY(form.OutputEmpty);
        // Emptying the pane must switch the menu entries off again at once, without a call to
        // UpdateActions.
        QVERIFY(!form.mnuOutputCut->isEnabled());
        form.actBuildCompile->trigger();
        form.mnuOutputClear->trigger();
        QVERIFY(form.OutputEmpty);
    }

    void findNextWalksThroughEveryOccurrenceAndWraps()
    {
        TestForm form;
        form.OpenFile(script(QStringLiteral("f.pas"), "abc ABC xabc\nabc\n"));
        QsciScintilla *editor = form.ActivePage()->Editor;
        // Set directly, because Find Next with no text to look for opens the dialog instead of
        // searching.
        form.LastSearch = QStringLiteral("abc");
        QList<int> starts;
        for (int i = 0; i < 4; ++i) {
            form.actSearchFindNext->trigger();
            int lineFrom, indexFrom, lineTo, indexTo;
            editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
            starts.append(int(editor->positionFromLineIndex(lineFrom, indexFrom)));
            QCOMPARE(editor->selectedText(), QStringLiteral("abc"));
        }
        // Matches begin at 0, at 9 inside xabc, so whole words are not required, and at 13 on the
        // second line. The fourth search wraps back to 0, and ABC at 4 is passed over because case
        // matters.
        QCOMPARE(starts, (QList<int>{0, 9, 13, 0}));
        // Without the case choice the upper-case one is found too.
        form.FindDialog->chbMatchCase->setChecked(false);
        // The search goes on from the match at 0, so with case ignored the next hit is ABC at 4.
        form.actSearchFindNext->trigger();
        QCOMPARE(editor->selectedText(), QStringLiteral("ABC"));
        QVERIFY(form.informations.isEmpty());
    }

    // Case matters at first; a choice the user made stays while the program runs.
    void findDialogKeepsTheCaseChoice()
    {
        TestForm form;
        form.show();
        form.OpenFile(script(QStringLiteral("f.pas"), "begin end;\n"));
        form.actSearchFind->trigger();
        QVERIFY(form.FindDialog->isVisible());
        QVERIFY(form.FindDialog->matchCase());
        form.FindDialog->chbMatchCase->setChecked(false);
        // Cancel closes the dialog but does not undo the case choice, which is read again after
        // the dialog is reopened.
        form.FindDialog->btnCancel->click();
        QVERIFY(!form.FindDialog->isVisible());
        form.actSearchFind->trigger();
        QVERIFY(form.FindDialog->isVisible());
        QVERIFY(!form.FindDialog->matchCase());
    }

    void findNextReportsAMissingText()
    {
        TestForm form;
        form.OpenFile(script(QStringLiteral("f.pas"), "begin end;\n"));
        QsciScintilla *editor = form.ActivePage()->Editor;
        // Something is selected beforehand so that the failed search can be seen to leave the
        // selection alone.
        editor->setSelection(0, 0, 0, 5);
        form.LastSearch = QStringLiteral("nowhere");
        form.SearchNext();
        QCOMPARE(form.informations, QStringList{QStringLiteral("Cannot find the text: \"nowhere\"")});
        QCOMPARE(editor->selectedText(), QStringLiteral("begin"));
    }

    void findNextWithoutATextOpensTheFindDialog()
    {
        TestForm form;
        form.show();
        form.OpenFile(script(QStringLiteral("f.pas"), "x äöü x\n"));
        form.actSearchFindNext->trigger();
        QVERIFY(form.FindDialog->isVisible());
        form.FindDialog->edtFindText->setText(QStringLiteral("x"));
        form.FindDialog->btnFind->click();
        QCOMPARE(form.LastSearch, QStringLiteral("x"));
        // The first click finds the x at index 0; the second goes on from there to the other one.
        form.FindDialog->btnFind->click();
        QsciScintilla *editor = form.ActivePage()->Editor;
        int lineFrom, indexFrom, lineTo, indexTo;
        editor->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        // The second x comes after letters of two bytes each.
        QCOMPARE(editor->selectedText(), QStringLiteral("x"));
        // Indexes count characters: x, blank, three umlauts and blank make 6. As a UTF-8 byte
        // offset the same place would be 9, so a search mixing up the two units fails here.
        QCOMPARE(indexFrom, 6);
        QCOMPARE(indexTo, 7);
    }

    void actionsNeedAPageAndStatusPanelsFollowTheCaret()
    {
        TestForm form;
        form.UpdateActions();
        for (QAction *action : {form.actFileSave, form.actFileClose, form.actBuildCompile, form.actEditCut,
                                form.actSearchFind, form.actSearchFindNext})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        // These actions do not depend on a page and must be usable in an empty window.
        for (QAction *action : {form.actFileNew, form.actFileOpen, form.actFileExit, form.actHelpAbout,
                                form.actHelpContents, form.actHelpRefClasses})
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        // With no page the panels show zeros rather than staying blank.
        QCOMPARE(form.statusPanels[1]->text(), QStringLiteral("Ln: 0   Col: 0   Sel: 0"));
        QCOMPARE(form.statusPanels[2]->text(), QStringLiteral("Lines: 0"));

        form.OpenFile(script(QStringLiteral("s.pas"), "first line\nsecond line\nthird\n"));
        form.ActivePage()->Editor->setSelection(1, 2, 1, 8);
        form.UpdateActions();
        QVERIFY(form.actBuildCompile->isEnabled());
        QCOMPARE(form.statusPanels[1]->text(), QStringLiteral("Ln: 2   Col: 9   Sel: 6"));
        // The empty line after the last line break is no line of text.
        QCOMPARE(form.statusPanels[2]->text(), QStringLiteral("Lines: 3"));
        QCOMPARE(form.statusPanels[3]->text(), QStringLiteral("UTF-8"));
        QCOMPARE(form.statusPanels[4]->text(), QStringLiteral("LF"));
        // Screen readers read the panels' text.
        QCOMPARE(form.statusPanels[1]->accessibleName(), form.statusPanels[1]->text());
    }

    void shortcutsReachTheWindowFromTheEditor()
    {
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(script(QStringLiteral("k.pas"), "procedure OnStart;\nbegin\nend;\n"));
        QsciScintilla *editor = form.ActivePage()->Editor;
        editor->setFocus();
        // The key goes to the editor, which has the focus, and not to the form. The output shows
        // that the editor did not swallow F9.
        QTest::keyClick(editor, Qt::Key_F9);
        QVERIFY2(form.OutputText().startsWith(QStringLiteral("Compiling 'k.pas'")), qPrintable(form.OutputText()));
    }

    void droppedFilesOpenOnlyScripts()
    {
        TestForm form;
        const QString a = script(QStringLiteral("a.PAS"), "// a\n");
        const QString t = script(QStringLiteral("notes.txt"), "text\n");
        const QString b = script(QStringLiteral("b.pas"), "// b\n");
        // The suffix is compared without regard to case, so a.PAS counts as a script; notes.txt is
        // passed over and the order of the others is kept.
        form.DropFiles({a, t, b});
        QCOMPARE(form.PageCount(), 2);
        QCOMPARE(form.FileNameOfPage(0), a);
        QCOMPARE(form.FileNameOfPage(1), b);
    }

    void handOverRestoresTheWindowAndOpensTheFile()
    {
        TestForm form;
        // Starts minimised, so that the hand-over has a window to restore.
        form.showMinimized();
        const QString file = script(QStringLiteral("h.pas"), "// h\n");
        form.HandOver(1, {file});
        QVERIFY(!form.isMinimized());
        QCOMPARE(form.FileNameOfPage(0), file);

        // A missing file is neither opened nor created here, and the empty list below is accepted
        // as well. The page count stays at 1 throughout.
        form.HandOver(1, {path(QStringLiteral("missing.pas"))});
        form.HandOver(1, {QStringLiteral("h.pas")}); // relative: not this process's business
        form.HandOver(0, {});
        QCOMPARE(form.PageCount(), 1);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing.pas"))));
    }

    void helpPagesOpenBesideTheProgram_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("page");
        QTest::newRow("contents") << "actHelpContents" << "Scripting.html";
        QTest::newRow("data types") << "actHelpRefDatatypes" << "Datatypes.html";
        QTest::newRow("functions") << "actHelpRefFuncsProcs" << "Functionsandprocedures.html";
        QTest::newRow("classes") << "actHelpRefClasses" << "Classes.html";
        QTest::newRow("records") << "actHelpRefRecordsEnums" << "Recordsandenumerations.html";
    }
    void helpPagesOpenBesideTheProgram()
    {
        QFETCH(QString, action);
        QFETCH(QString, page);
        TestForm form;
        // The action is looked up by its object name, which is why the rows hold strings; renaming
        // an action breaks this lookup.
        form.findChild<QAction *>(action)->trigger();
        const QString expected = QCoreApplication::applicationDirPath() + QStringLiteral("/help/html/") + page;
        // Without the page on disk the program must warn once instead of opening a dead address.
        // The rest is then skipped, since there is nothing to open.
        if (!QFileInfo::exists(expected)) {
            QCOMPARE(form.warnings.size(), 1);
            QSKIP("the help pages are not copied beside the test program");
        }
        QCOMPARE(form.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
    }

    void binaryFileIsRefused()
    {
        TestForm form;
        // The length is given because the data holds zero bytes: without it QByteArray would stop
        // at the first one and keep 4 of the 7 bytes, none of them zero.
        const QString file = script(QStringLiteral("image.pas"), QByteArray("PK\x03\x04\0\0\x14", 7));
        QVERIFY(!form.OpenFile(file));
        QCOMPARE(form.PageCount(), 0);
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.first().contains(QStringLiteral("not a text file")));
        // The refusal must leave the file on disk at its full length.
        QCOMPARE(readAll(file).size(), 7);
    }

    void fileThatIsNotUtf8KeepsItsBytes()
    {
        TestForm form;
        // The literal is split after \xDF because the following e is a hexadecimal digit and would
        // be taken into the escape. The byte FC cannot occur in UTF-8, so the file has to be read
        // as something else.
        const QByteArray latin1("// Gr\xFC\xDF" "e\nprocedure OnStart;\nbegin\nend;\n");
        const QString file = script(QStringLiteral("old.pas"), latin1);
        QVERIFY(form.OpenFile(file));
        QsciScintilla *editor = form.ActivePage()->Editor;
        QVERIFY(editor->text().startsWith(QStringLiteral("// Grüße")));
        editor->append(QStringLiteral("// end €\n"));
        form.actFileSave->trigger();
        // The euro sign goes out as the single byte 80 of Windows-1252, and the bytes read at the
        // start are unchanged.
        QCOMPARE(readAll(file), latin1 + "// end \x80\n");
        // A character the code page cannot hold: the file becomes UTF-8 only when the user says so.
        editor->append(QStringLiteral("// →\n"));
        form.confirmAnswers = {false};
        form.actFileSave->trigger();
        QCOMPARE(form.confirmations.size(), 1);
        QVERIFY(form.confirmations.first().contains(QStringLiteral("Windows-1252")));
        QVERIFY(form.confirmations.first().contains(QStringLiteral("line 6")));
        QCOMPARE(readAll(file), latin1 + "// end \x80\n");
        // After No the page still counts as modified, so the next save offers the choice again.
        QVERIFY(editor->isModified());
        form.confirmAnswers = {true};
        form.actFileSave->trigger();
        // After Yes the whole file is UTF-8, the older umlauts included, not just the new line.
        QCOMPARE(QString::fromUtf8(readAll(file)), editor->text());
        QCOMPARE(form.ActivePage()->Encoding, TScriptEncoding::Utf8);
    }

    void readOnlyFileIsNotOverwrittenAndNothingIsLost()
    {
        TestForm form;
        form.show();
        const QString file = script(QStringLiteral("ro.pas"), "// ro\n");
        form.OpenFile(file);
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        form.ActivePage()->Editor->append(QStringLiteral("// mine\n"));
        form.actFileSave->trigger();
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.first().contains(QStringLiteral("read-only")));
        // A failed save must not clear the modified mark, or the text could later be closed
        // without a question.
        QVERIFY(form.ActivePage()->Editor->isModified());
        QCOMPARE(readAll(file), QByteArray("// ro\n"));

        // Yes in the close query: the save fails, the window stays open.
        form.answers = {QMessageBox::Yes};
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        // Compile does not compile what it could not save.
        form.actBuildCompile->trigger();
        QVERIFY(form.OutputText().isEmpty());
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // No gives up the change, so the window can close without another save.
        form.answers = {QMessageBox::No};
        QVERIFY(form.close());
    }

    void editorPageSettings()
    {
        TEditorTabsheet page;
        // The folder sub is never created: naming a page does not touch the disk, and the title is
        // the name without its folders.
        page.SetFileName(path(QStringLiteral("sub/test.pas")));
        QCOMPARE(page.windowTitle(), QStringLiteral("test.pas"));
        QsciScintilla *editor = page.Editor;
        QCOMPARE(editor->edgeColumn(), 89);
        QCOMPARE(editor->edgeMode(), QsciScintilla::EdgeLine);
        QVERIFY(editor->autoIndent());
        QCOMPARE(editor->braceMatching(), QsciScintilla::SloppyBraceMatch);
        QVERIFY(!editor->indentationsUseTabs());
        QCOMPARE(editor->tabWidth(), 8);
        QsciLexerPascal *lexer = page.Highlighter;
        // The editor must use the very lexer that the page exposes, or the colours checked below
        // would say nothing about what is shown.
        QCOMPARE(editor->lexer(), lexer);
        QCOMPARE(lexer->color(QsciLexerPascal::Keyword), QColor(0, 0, 255));
        QVERIFY(lexer->font(QsciLexerPascal::Keyword).bold());
        QCOMPARE(lexer->color(QsciLexerPascal::Comment), QColor(0, 128, 0));
        QCOMPARE(lexer->color(QsciLexerPascal::CommentLine), QColor(0, 128, 0));
        QVERIFY(!lexer->font(QsciLexerPascal::CommentLine).italic());
        QCOMPARE(lexer->color(QsciLexerPascal::PreProcessor), QColor(0, 128, 128));
        QVERIFY(lexer->font(QsciLexerPascal::PreProcessor).italic());
        QCOMPARE(lexer->color(QsciLexerPascal::Number), QColor(255, 127, 0));
        QCOMPARE(lexer->color(QsciLexerPascal::SingleQuotedString), QColor(0, 0, 255));
    }

    void tabIndentsASelectedBlockAndShiftTabUnindentsIt()
    {
        TEditorTabsheet page;
        page.show();
        QsciScintilla *editor = page.Editor;
        editor->setText(QStringLiteral("a := 1;\nb := 2;\nc := 3;\nd := 4;\n"));
        editor->setSelection(0, 0, 2, 3);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Tab);
        // One indentation step (2 columns unless set otherwise).
        QCOMPARE(editor->text(), QStringLiteral("  a := 1;\n  b := 2;\n  c := 3;\nd := 4;\n"));
        // Qt reports Shift+Tab as Key_Backtab. The step relies on Tab having kept the three lines
        // selected.
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(editor->text(), QStringLiteral("a := 1;\nb := 2;\nc := 3;\nd := 4;\n"));
    }
};

// Supplies main with a QApplication, which widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(EditorWindowTest)
#include "editorwindow_qtest.moc"
