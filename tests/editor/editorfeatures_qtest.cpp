// SPDX-License-Identifier: GPL-3.0-or-later
// What Quillotra's window and pages do beyond opening and saving: commands act
// on the active page and keys on the focused widget, read-only files stay
// unchanged, no hidden key edits the text, the dialect's reserved words and
// no others are keywords, a compile lists at most 1000 messages, hard links
// survive a save; Replace, Go to line, the recent scripts, the settings,
// smart tabs, indentation after block openers and the partner of a block word.

#include "editor/blockwords.h"
#include "editor/compileoutput.h"
#include "editor/editortab.h"
#include "editor/finddialogunit.h"
#include "editor/pascalhighlighter.h"
#include "editor/qscintilla.h"
#include "editor/testform.h"
#include "config/configstore.h"
#include "main/applicationunit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using Sci = QsciScintillaBase;

// Runs the editor's window and its single pages as Qt Test cases, where a private slot is a test
// and a slot of the same name ending in _data supplies its rows. Tests of the window build a
// TestForm, put the answers its dialogs would give into fields such as saveNames or
// confirmAnswers, trigger an action, then read back the text, the files and the collected
// warnings. Tests of the editor alone use a bare TEditorTabsheet and send it keys or Scintilla
// messages. The tests share no form or page: init and cleanup give each run a fresh folder and
// error reporter.
class EditorFeaturesTest : public QObject {
    Q_OBJECT

private:
    // Set by init and deleted by cleanup, so it is valid only while a test runs. Anything that
    // calls path or script depends on it.
    QTemporaryDir *m_dir = nullptr;
    QStringList m_errors;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Writes a script into the test's folder and returns its full path, ready for OpenFile. A
    // failed write ends the whole run through qFatal, because a test that went on without its file
    // would report a misleading failure.
    QString script(const QString &name, const QByteArray &text)
    {
        if (!writeFile(path(name), text))
            qFatal("cannot write %s", qPrintable(name));
        return path(name);
    }

private Q_SLOTS:
    // Runs once, before the first test. Test mode points the QStandardPaths locations at separate
    // test folders, so a form built without a store of its own does not touch the settings of the
    // user who runs the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // Qt Test calls init before each test and again before each data row, so rows cannot see
        // files that an earlier row wrote.
        m_dir = new QTemporaryDir;
        m_errors.clear();
        // The reporter captures this object and is installed for the whole program, which is why
        // cleanup has to take it out again.
        SetErrorReporter([this](const QString &message) { m_errors.append(message); });
    }
    void cleanup()
    {
        SetErrorReporter({});
        // Deleting the QTemporaryDir also removes the folder and the files in it. The forms and
        // pages are locals of the tests, so they are already destroyed when this happens.
        delete m_dir;
    }

    // The script opened last, b.pas, is the active page, and Save As is answered with the name of
    // the other one. The refusal must leave everything as it was: both page names, the file on
    // disk and the unsaved line in b.pas, which the ordinary Save then writes to its own file.
    void saveAsOntoAFileOpenInAnotherPageIsRefused()
    {
        TestForm form;
        const QString a = script(QStringLiteral("a.pas"), "// a\n");
        const QString b = script(QStringLiteral("b.pas"), "// b\n");
        form.OpenFile(a);
        form.OpenFile(b);
        form.ActivePage()->Editor->append(QStringLiteral("// b2\n"));
        // The name the form's save dialog will return. It must be queued before the action is
        // triggered, since the action asks for it while it runs.
        form.saveNames = {a};
        form.actFileSaveAs->trigger();
        QCOMPARE(form.warnings.size(), 1);
        QVERIFY(form.warnings.first().contains(QStringLiteral("open in another page")));
        QCOMPARE(form.FileNameOfPage(0), a);
        QCOMPARE(form.FileNameOfPage(1), b);
        QCOMPARE(readAll(a), QByteArray("// a\n"));
        // Save and Close act on the active page.
        form.actFileSave->trigger();
        QCOMPARE(readAll(b), QByteArray("// b\n// b2\n"));
        // The page was saved just above, so closing it needs no answer about unsaved changes. The
        // remaining page is a.pas, which shows that Close took the active page and not the first.
        form.actFileClose->trigger();
        QCOMPARE(form.PageCount(), 1);
        QCOMPARE(form.FileNameOfPage(0), a);
    }

    // The same shortcuts mean something in the editor and in the output pane. The test gives the
    // editor a selection that a misdirected key would cut or overwrite, sends the keys to the
    // pane, and then checks both sides: the pane reacted, the script is unchanged and unmodified.
    void editKeysInTheOutputPaneActOnThePane()
    {
        TestForm form;
        form.show();
        // Keyboard focus needs a window that is really on screen, so the test waits for it before
        // it moves the focus about.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenFile(script(QStringLiteral("k.pas"), "procedure OnStart;\nbegin\nend;\n"));
        QsciScintilla *editor = form.ActivePage()->Editor;
        form.actBuildCompile->trigger();
        const QString output = form.OutputText();
        QVERIFY(!output.isEmpty());
        editor->setSelection(0, 0, 1, 0); // a selected script line that Ctrl+X must not cut
        form.mmoOutput->setFocus();
        // Emptied first so that the text compared below can only have come from the Ctrl+C.
        // Nothing is selected in the pane, and the copy then takes the whole output with a line
        // end added.
        QApplication::clipboard()->clear();
        QTest::keyClick(form.mmoOutput, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), output + QLatin1Char('\n'));
        QTest::keyClick(form.mmoOutput, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(form.mmoOutput, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(form.mmoOutput, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(form.OutputText().isEmpty());
        // Covers paste, undo and cut together: had one of them reached the editor, the text or the
        // modified flag would differ.
        QCOMPARE(editor->text(), QStringLiteral("procedure OnStart;\nbegin\nend;\n"));
        QVERIFY(!editor->isModified());
    }

    // Takes one page through three states: opened from a file with mode 0444, reloaded after an
    // outside change while still read-only, and released once the mode is 0644. The page has to
    // follow the file in each step without being reopened.
    void readOnlyFileOpensReadOnlyAndMarked()
    {
        TestForm form;
        const QString file = script(QStringLiteral("ro.pas"), "// ro\n");
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
        QVERIFY(form.OpenFile(file));
        TEditorTabsheet *page = form.ActivePage();
        QVERIFY(page->ReadOnly);
        QVERIFY(page->Editor->isReadOnly());
        // Brings the tab text and the window title up to date; the tests call it directly instead
        // of waiting for the form to do it.
        form.UpdateActions();
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("ro.pas [read-only]"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillotra - ") + file + QStringLiteral(" (read-only)"));
        page->Editor->setFocus();
        QTest::keyClicks(page->Editor, QStringLiteral("typed"));
        QCOMPARE(page->Editor->text(), QStringLiteral("// ro\n"));
        // Changed outside while read-only: the reload shows the new text, still read-only.
        QTest::qWait(20);
        // Write permission is granted just long enough to replace the text. The short wait before
        // it lets the clock move on, so that the new modification time differs from that of the
        // first write.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        QVERIFY(writeFile(file, "// new\n"));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
        // Agrees to the question CheckOutsideChanges asks before it reloads the text.
        form.confirmAnswers = {true};
        form.CheckOutsideChanges();
        QCOMPARE(page->Editor->text(), QStringLiteral("// new\n"));
        QVERIFY(page->Editor->isReadOnly());
        // Made writable outside: the page follows.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        // This time the mode alone has changed, not the text, so the check must look at the
        // permissions as well as at the content.
        form.CheckOutsideChanges();
        QVERIFY(!page->ReadOnly);
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("ro.pas"));
    }

    // A row's name tells what the key would do if the editor's own key binding were still active.
    // Key and modifiers travel as int, since the columns are declared with that type, and are cast
    // back when the key is sent.
    void hiddenKeysDoNotEditTheText_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = int(Qt::ControlModifier), ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+L cuts a line") << int(Qt::Key_L) << ctrl;
        QTest::newRow("Ctrl+Shift+L deletes a line") << int(Qt::Key_L) << ctrlShift;
        QTest::newRow("Ctrl+D duplicates") << int(Qt::Key_D) << ctrl;
        QTest::newRow("Ctrl+U lower-cases") << int(Qt::Key_U) << ctrl;
        QTest::newRow("Ctrl+Shift+U upper-cases") << int(Qt::Key_U) << ctrlShift;
        QTest::newRow("Ctrl+T swaps lines") << int(Qt::Key_T) << ctrl;
        QTest::newRow("Ctrl+Shift+T copies a line") << int(Qt::Key_T) << ctrlShift;
        QTest::newRow("Ctrl+Shift+Backspace") << int(Qt::Key_Backspace) << ctrlShift;
        QTest::newRow("Ctrl+Shift+Del") << int(Qt::Key_Delete) << ctrlShift;
    }
    void hiddenKeysDoNotEditTheText()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TEditorTabsheet page;
        page.show();
        QsciScintilla *editor = page.Editor;
        editor->setText(QStringLiteral("First Line\nSecond Line\n"));
        // Selects "cond" in the second line. Without a selection the two case-changing keys would
        // have nothing to work on and their rows would pass for the wrong reason.
        editor->setSelection(1, 2, 1, 6);
        editor->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(editor->text(), QStringLiteral("First Line\nSecond Line\n"));
        // Copying a line with Ctrl+Shift+T leaves the text alone, so comparing the text would not
        // notice it. The clipboard, emptied before the key, gives it away.
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }

    // The first loop lists words that must be keywords, the second those that must not: directives
    // such as message or virtual, which are also legal as identifiers, and names such as Integer
    // or WriteLn that are merely predeclared.
    void keywordsAreTheReservedWordsOfTheDialect_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("keyword");
        for (const char *word : {"xor", "begin", "end", "shl", "try", "finally", "goto", "is", "as", "out", "class"})
            QTest::newRow(word) << QString::fromLatin1(word) << true;
        for (const char *word : {"message", "helper", "strict", "absolute", "register", "on", "property",
                                 "read", "write", "virtual", "Integer", "WriteLn"})
            QTest::newRow(word) << QString::fromLatin1(word) << false;
    }
    void keywordsAreTheReservedWordsOfTheDialect()
    {
        QFETCH(QString, word);
        QFETCH(bool, keyword);
        TEditorTabsheet page;
        QsciScintilla *editor = page.Editor;
        editor->setText(QStringLiteral("x := ") + word + QStringLiteral(";"));
        // Scintilla styles text lazily, as it comes to be drawn. The range 0 to -1 makes it style
        // the whole document now, because this page is never shown.
        editor->SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);
        // The word follows "x := ", which is five characters long, so position 5 is its first
        // letter.
        const bool styledAsKeyword = editor->SendScintilla(Sci::SCI_GETSTYLEAT, 5L) == QsciLexerPascal::Keyword;
        QCOMPARE(styledAsKeyword, keyword);
        // The word list is checked besides the style, so that the highlighter's colours and the
        // published list cannot drift apart. It is split at single blanks, and contains compares
        // whole words with their case.
        const QList<QByteArray> list = TPascalHighlighter::reservedWordList().split(' ');
        QCOMPARE(list.contains(word.toLatin1()), keyword);
    }

    // Rows sit on both sides of the limit. At 1000 nothing is cut and no extra line appears; at
    // 1001 one message is left out and the line uses the singular; 118769 leaves out 118769 - 1000
    // = 117769.
    void compileListsAtMostAThousandMessages_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("cut");
        QTest::newRow("none") << 0 << 0 << QString();
        QTest::newRow("below") << 999 << 999 << QString();
        QTest::newRow("at the limit") << 1000 << 1000 << QString();
        QTest::newRow("one more") << 1001 << 1000 << "... 1 more message not listed";
        QTest::newRow("far more") << 118769 << 1000 << "... 117769 more messages not listed";
    }
    // The first and last lines frame the messages and must survive the cut. With 1001 messages the
    // result has 2 + 1000 + 1 = 1003 lines: the heading at index 0, messages at 1 to 1000, the
    // line about the rest at 1001 and the verdict at 1002.
    void compileListsAtMostAThousandMessages()
    {
        QFETCH(int, messages);
        QFETCH(int, listed);
        QFETCH(QString, cut);
        QStringList lines{QStringLiteral("Compiling 'x.pas'")};
        for (int i = 0; i < messages; ++i)
            lines.append(QStringLiteral("[Error] (%1:1): x").arg(i + 1));
        lines.append(QStringLiteral("Compile failed"));
        const QStringList shown = listedCompileLines(lines);
        QCOMPARE(shown.first(), lines.first());
        QCOMPARE(shown.last(), lines.last());
        QCOMPARE(shown.size(), 2 + listed + (cut.isEmpty() ? 0 : 1));
        if (!cut.isEmpty())
            QCOMPARE(shown.at(shown.size() - 2), cut);
        // The heading takes index 0, so message n stands at index n, and index listed is the last
        // one shown. Comparing it with the input proves that the earliest messages are kept, in
        // order.
        if (listed > 0)
            QCOMPARE(shown.at(listed), lines.at(listed));
    }

    void aCompileWithManyErrorsIsListedWithTheirCount()
    {
        TestForm form;
        QByteArray text = "procedure OnStart;\nbegin\n";
        // Each assignment names a different undeclared identifier, so that the compiler has a
        // separate error to report for each of the 1500 lines.
        for (int i = 0; i < 1500; ++i)
            text += "  unknown" + QByteArray::number(i) + " := 1;\n";
        text += "end;\n";
        form.OpenFile(script(QStringLiteral("many.pas"), text));
        form.actBuildCompile->trigger();
        QVERIFY(!form.Compiling());
        // The action may still be disabled from the compile until the form refreshes its actions.
        // The comma expression does that refresh only if needed and then looks again.
        QVERIFY(form.actBuildCompile->isEnabled() || (form.UpdateActions(), form.actBuildCompile->isEnabled()));
        const QStringList lines = form.OutputText().split(QLatin1Char('\n'));
        // One heading, 1000 messages, the line about the rest and the verdict. The exact number
        // left out is not compared, as it depends on how many messages the compiler gives for this
        // text.
        QCOMPARE(lines.size(), 1003);
        QVERIFY2(lines.at(1001).endsWith(QStringLiteral("more messages not listed")), qPrintable(lines.at(1001)));
        QVERIFY(lines.last().startsWith(QStringLiteral("Compile failed")));
    }

    // The window goes on serving events while a compile runs; closing it waits for the end.
    void windowStaysResponsiveWhileCompiling()
    {
        TestForm form;
        form.show();
        QByteArray text;
        // 4000 small procedures keep the compiler busy long enough for the timer below to fire
        // while it is still at work.
        for (int n = 0; n < 4000; ++n)
            text += "procedure Work" + QByteArray::number(n) + "(a: Integer);\nvar\n  s: Integer;\nbegin\n"
                    "  s := a * 2;\n  Write(Format('%d', [s]));\nend;\n";
        form.OpenFile(script(QStringLiteral("big.pas"), text));
        bool sawCompiling = false;
        // A timer of zero fires as soon as events are served. As trigger returns only after the
        // compile has ended, the lambda can see Compiling as true only if events are served during
        // the compile; otherwise sawCompiling stays false and the test fails.
        QTimer::singleShot(0, &form, [&] {
            sawCompiling = form.Compiling();
            QVERIFY(!form.actBuildCompile->isEnabled());
            // The close request must not be lost: it is turned down here, yet the window has to be
            // gone at the end of the test without a second request.
            QVERIFY(form.close() == false); // refused for now
        });
        form.actBuildCompile->trigger();
        QVERIFY(sawCompiling);
        QVERIFY(!form.Compiling());
        QVERIFY(form.OutputText().contains(QStringLiteral("Compile successful")));
        QVERIFY(!form.isVisible()); // closed once the compile had ended
    }

    // A wrong name on the command line must give one warning that names the file, and must not
    // create an empty file under that name.
    void missingCommandLineScriptIsNamed()
    {
        TestForm form;
        form.OpenCommandLineFile({path(QStringLiteral("nowhere.pas"))});
        QCOMPARE(form.warnings.size(), 1);
        QVERIFY(form.warnings.first().contains(QStringLiteral("nowhere.pas")));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("nowhere.pas"))));
    }

    // Two directory entries share one file here. Saving through a new file renamed over the old
    // name would separate them and leave other-name.pas with the old text, so the text is read
    // back through both names.
    void saveKeepsHardLinks()
    {
        TestForm form;
        const QString file = script(QStringLiteral("linked.pas"), "// one\n");
        const QString other = path(QStringLiteral("other-name.pas"));
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()) == 0);
        form.OpenFile(file);
        form.ActivePage()->Editor->append(QStringLiteral("// two\n"));
        form.actFileSave->trigger();
        QCOMPARE(readAll(file), QByteArray("// one\n// two\n"));
        QCOMPARE(readAll(other), QByteArray("// one\n// two\n"));
        // A file with one name is still replaced as a whole.
        form.ActivePage()->Editor->append(QStringLiteral("// three\n"));
        // Takes the number of names back to one, so the next save runs under the ordinary
        // condition.
        QVERIFY(QFile::remove(other));
        form.actFileSave->trigger();
        QCOMPARE(readAll(file), QByteArray("// one\n// two\n// three\n"));
    }

    // The page a.pas is changed and marked first, then b.pas becomes active. The star on a.pas
    // must go although its page is not the active one when everything is saved.
    void saveAllClearsTheMarkOfEveryPage()
    {
        TestForm form;
        form.OpenFile(script(QStringLiteral("a.pas"), "// a\n"));
        form.ActivePage()->Editor->append(QStringLiteral("// 1\n"));
        form.UpdateActions();
        form.OpenFile(script(QStringLiteral("b.pas"), "// b\n"));
        form.ActivePage()->Editor->append(QStringLiteral("// 2\n"));
        form.UpdateActions();
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("a.pas *"));
        form.actFileSaveAll->trigger();
        form.UpdateActions();
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("a.pas"));
        QCOMPARE(form.PageCtrlEditor->tabText(1), QStringLiteral("b.pas"));
    }

    // openFolder holds the folder last handed to a file dialog. With no script open that is the
    // program's current folder; afterwards it is the folder of the active script, checked through
    // New so that both commands are covered.
    void dialogsStartInTheActiveScriptsFolder()
    {
        TestForm form;
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
        form.actFileOpen->trigger();
        QCOMPARE(form.openFolder, QDir::currentPath());
        form.OpenFile(script(QStringLiteral("sub/s.pas"), "// s\n"));
        form.actFileNew->trigger();
        QCOMPARE(form.openFolder, path(QStringLiteral("sub")));
    }

    void saveAndSaveAllHaveTheirOwnPictures()
    {
        TestForm form;
        // Compares the pixels at size 16, since two QIcon objects can be distinct and still look
        // the same to the user.
        QVERIFY(form.actFileSave->icon().pixmap(16).toImage() != form.actFileSaveAll->icon().pixmap(16).toImage());
    }

    // The hint depends on whether there are any pages at all: closing the first of two must not
    // bring it back, closing the last must. The form is shown because isVisible is false for a
    // child of a hidden window.
    void emptyMainAreaGivesAHint()
    {
        TestForm form;
        form.show();
        QVERIFY(form.lblNoScript->isVisible());
        QVERIFY(form.lblNoScript->text().contains(QStringLiteral("Ctrl+O")));
        form.OpenFile(script(QStringLiteral("a.pas"), "// a\n"));
        form.OpenFile(script(QStringLiteral("b.pas"), "// b\n"));
        QVERIFY(!form.lblNoScript->isVisible());
        form.ClosePage(path(QStringLiteral("a.pas")));
        QVERIFY(!form.lblNoScript->isVisible());
        form.ClosePage(path(QStringLiteral("b.pas")));
        QVERIFY(form.lblNoScript->isVisible());
    }

    // The search is case-sensitive at first, so the second match lies inside "xabc" and "ABC" is
    // passed over. Once the box is cleared, Replace All takes both of them, while "äbc" matches
    // neither way.
    void replaceOneByOneAndAll()
    {
        TestForm form;
        form.OpenFile(script(QStringLiteral("r.pas"), "abc ABC xabc äbc\n"));
        QsciScintilla *editor = form.ActivePage()->Editor;
        form.LastSearch = QStringLiteral("abc");
        // Nothing is selected yet, so this call only searches. A replacement happens when the
        // selection is already a match, which lets the user see each one before it changes.
        form.ReplaceNext(QStringLiteral("Z")); // finds the first
        QCOMPARE(editor->selectedText(), QStringLiteral("abc"));
        form.ReplaceNext(QStringLiteral("Z")); // replaces it, finds the next
        QCOMPARE(editor->text(), QStringLiteral("Z ABC xabc äbc\n"));
        QCOMPARE(editor->selectedText(), QStringLiteral("abc"));
        form.FindDialog->chbMatchCase->setChecked(false);
        // In UTF-8 "€€" takes six bytes and "abc" three, so the text grows with each replacement.
        // Going on from an old position, or counting characters as bytes, would miss or damage the
        // later match.
        QCOMPARE(form.ReplaceAll(QStringLiteral("€€")), 2);
        QCOMPARE(editor->text(), QStringLiteral("Z €€ x€€ äbc\n"));
        QCOMPARE(form.informations.last(), QStringLiteral("2 occurrences replaced."));
        // One step undoes them all.
        editor->undo();
        QCOMPARE(editor->text(), QStringLiteral("Z ABC xabc äbc\n"));
        form.LastSearch = QStringLiteral("nowhere");
        // Without a match the count is 0 and the user gets a message that names the text instead
        // of a count.
        QCOMPARE(form.ReplaceAll(QStringLiteral("x")), 0);
        QCOMPARE(form.informations.last(), QStringLiteral("Cannot find the text: \"nowhere\""));
    }

    // Find and Replace share one dialog object. Each action has to set the mode anew, so Find,
    // opened after Replace, must hide the replacement field again.
    void replaceDialogIsTheFindDialogWithMore()
    {
        TestForm form;
        form.show();
        form.OpenFile(script(QStringLiteral("r.pas"), "one two one\n"));
        form.actSearchReplace->trigger();
        QVERIFY(form.FindDialog->replaceMode());
        QVERIFY(form.FindDialog->edtReplaceText->isVisible());
        form.FindDialog->edtFindText->setText(QStringLiteral("one"));
        form.FindDialog->edtReplaceText->setText(QStringLiteral("1"));
        form.FindDialog->btnReplaceAll->click();
        QCOMPARE(form.ActivePage()->Editor->text(), QStringLiteral("1 two 1\n"));
        form.actSearchFind->trigger();
        QVERIFY(!form.FindDialog->replaceMode());
        QVERIFY(!form.FindDialog->edtReplaceText->isVisible());
        QCOMPARE(form.actSearchReplace->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
        QCOMPARE(form.actSearchGotoLine->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    }

    void goToLine()
    {
        TestForm form;
        QByteArray text;
        for (int i = 1; i <= 30; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        form.OpenFile(script(QStringLiteral("g.pas"), text));
        QsciScintilla *editor = form.ActivePage()->Editor;
        form.lineNumber = 17;
        form.actSearchGotoLine->trigger();
        int line = -1, index = -1;
        editor->getCursorPosition(&line, &index);
        QCOMPARE(line, 16);
        form.lineNumber = 0; // cancelled
        form.actSearchGotoLine->trigger();
        editor->getCursorPosition(&line, &index);
        QCOMPARE(line, 16);
    }

    // The first form lives in an inner block and is destroyed before the second is built on the
    // same store, so the second list can only come from the settings file.
    void recentScriptsAreKeptInTheUserSettings()
    {
        const TEditorSettingsStore store(m_dir->filePath(QStringLiteral("settings")));
        const QString a = script(QStringLiteral("a.pas"), "// a\n");
        const QString b = script(QStringLiteral("b.pas"), "// b\n");
        {
            TestForm form(store);
            form.OpenFile(b);
            form.OpenFile(a);
            form.OpenFile(b); // only activates its page
            // Newest first. b.pas was opened before a.pas, and asking for it again while its page
            // is open does not move it to the front.
            QCOMPARE(form.RecentFiles(), (QStringList{a, b}));
        }
        TestForm form(store);
        QCOMPARE(form.RecentFiles(), (QStringList{a, b}));
        QVERIFY(form.mnuRecent->actions().first()->text().endsWith(a));
        QFile::remove(b);
        // The entries are found by object name, numbered from 0, so mnuRecent1 is b.pas. Its file
        // was just deleted: choosing it must warn and drop it from the list.
        form.findChild<QAction *>(QStringLiteral("mnuRecent1"))->trigger();
        QCOMPARE(form.warnings.size(), 1);
        QCOMPARE(form.RecentFiles(), QStringList{a});
        form.findChild<QAction *>(QStringLiteral("mnuRecent0"))->trigger();
        QCOMPARE(form.FileNameOfPage(0), a);
        QCOMPARE(withRecentFile({}, a).size(), 1);
        QStringList many;
        // Pushes /f0.pas to /f14.pas in turn. The newest goes to the front and the oldest fall off
        // the end, so the list stays at MaxRecentFiles with /f14.pas first.
        for (int i = 0; i < 15; ++i)
            many = withRecentFile(many, QStringLiteral("/f%1.pas").arg(i));
        QCOMPARE(many.size(), TEditorSettingsStore::MaxRecentFiles);
        QCOMPARE(many.first(), QStringLiteral("/f14.pas"));
    }

    // The chosen values are checked in three places: on a page that was already open, in a second
    // form that reads them from the store, and on a page opened after that. All three differ from
    // each other, so mixed-up fields would show.
    void settingsApplyToEveryPageAndAreKept()
    {
        const TEditorSettingsStore store(m_dir->filePath(QStringLiteral("settings")));
        TEditorSettings chosen;
        chosen.tabWidth = 4;
        chosen.indentWidth = 3;
        chosen.fontSize = 14;
        {
            TestForm form(store);
            form.OpenFile(script(QStringLiteral("a.pas"), "// a\n"));
            QCOMPARE(form.ActivePage()->Editor->tabWidth(), TEditorSettings::DefaultTabWidth);
            form.settingsAnswer = chosen;
            form.actEditSettings->trigger();
            QCOMPARE(form.ActivePage()->Editor->tabWidth(), 4);
            QCOMPARE(form.ActivePage()->Editor->indentationWidth(), 3);
            QCOMPARE(form.ActivePage()->Highlighter->font(QsciLexerPascal::Keyword).pointSize(), 14);
        }
        TestForm form(store);
        QCOMPARE(form.EditorSettings(), chosen);
        form.OpenFile(script(QStringLiteral("b.pas"), "// b\n"));
        QCOMPARE(form.ActivePage()->Editor->indentationWidth(), 3);
        // Values out of range in the file read as the defaults.
        ConfigStore file(store.filePath(), ConfigStore::Mode::Existing);
        // Written straight into the file, past the settings dialog. Flush has to come before load,
        // which reads the file again.
        file.SetValue(QStringLiteral("Quillotra/TabWidth"), 99);
        file.Flush();
        QCOMPARE(store.load().tabWidth, TEditorSettings::DefaultTabWidth);
    }

    // In "procedure Foo(a, b: Integer);" the words after a blank start at columns 10, 17 and 20;
    // "a" at 14 follows a bracket and is no stop. Past the last word the caret goes to the next
    // multiple of 8, which is 24.
    void smartTabGoesToTheWordsOfTheLineAbove()
    {
        TEditorTabsheet page;
        page.show();
        QsciScintilla *editor = page.Editor;
        editor->setText(QStringLiteral("procedure Foo(a, b: Integer);\n"));
        editor->setCursorPosition(1, 0);
        editor->setFocus();
        QList<int> columns;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(editor, Qt::Key_Tab);
            // CaretColumn counts from 1, the expected columns from 0.
            columns.append(page.CaretColumn() - 1);
        }
        // The word starts of the line above, then the next tab stop (8).
        QCOMPARE(columns, (QList<int>{10, 17, 20, 24}));
        QVERIFY(!editor->text().contains(QLatin1Char('\t')));
    }

    // Types a procedure without a single leading blank, so the indentation in the result comes
    // from the editor. Return after begin or try adds two columns.
    void blockOpenersIndentAndClosingWordsOutdent()
    {
        TEditorTabsheet page;
        page.show();
        QsciScintilla *editor = page.Editor;
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("procedure P;"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("begin"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("try"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("x := 1;"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Typed at column 4, under "x := 1;", and pulled back to column 2, level with its try. The
        // line after it is indented again.
        QTest::keyClicks(editor, QStringLiteral("finally"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("y := 2;"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("end;"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("endValue := 3;")); // an identifier, no closing word
        QTest::keyClick(editor, Qt::Key_Return);
        // The line starts at column 2, and this end closes the begin at column 0, so it moves
        // there. The line before stays at 2 although its identifier begins with the same three
        // letters.
        QTest::keyClicks(editor, QStringLiteral("end;"));
        QCOMPARE(editor->text(), QStringLiteral("procedure P;\n"
                                                "begin\n"
                                                "  try\n"
                                                "    x := 1;\n"
                                                "  finally\n"
                                                "    y := 2;\n"
                                                "  end;\n"
                                                "  endValue := 3;\n"
                                                "end;"));
    }

    void blockWordPartners_data()
    {
        QTest::addColumn<QString>("text"); // "|" before the word under the caret, "^" before its partner
        QTest::newRow("begin to end") << "|begin x; ^end;";
        QTest::newRow("end to begin") << "^begin x; |end;";
        // A case has its own end without a begin. A count that knew only begin would pair the last
        // end with the wrong word.
        QTest::newRow("nested") << "^begin begin end; case x of 1: ; end; |end;";
        QTest::newRow("outer begin") << "|begin begin end; case x of 1: ; end; ^end;";
        QTest::newRow("repeat") << "|repeat begin end; ^until x;";
        QTest::newRow("until") << "^repeat begin end; |until x;";
        QTest::newRow("try") << "|try x; except y; ^end;";
        // The case of a variant record has no end of its own; the one end closes the record.
        // Counting this case as an opener would leave the record without a partner.
        QTest::newRow("variant record") << "type R = |record a: Integer; case b: Integer of 0: (c: Byte); ^end;";
        QTest::newRow("comments and strings") << "{ begin } s := 'end'; |begin // end\n (* end *) ^end;";
        // Here object belongs to a procedural type and opens no block.
        QTest::newRow("procedure of object") << "type P = procedure of object; |begin ^end;";
        // The second class only introduces a method, so the end belongs to the first one.
        QTest::newRow("class") << "type C = |class x: Integer; class procedure P; ^end;";
        // Without a "^" the partner index is -1, and the test expects that no match is found.
        QTest::newRow("unmatched") << "|begin x;";
    }
    void blockWordPartners()
    {
        QFETCH(QString, text);
        qsizetype caret = text.indexOf(QLatin1Char('|'));
        qsizetype partner = text.indexOf(QLatin1Char('^'));
        // Both indexes were taken with the marks still in the text, so the later one is too high
        // by the earlier mark. In "|begin x; ^end;" they are 0 and 10, and the partner moves to 9,
        // where "end" starts once the marks are gone.
        if (partner >= 0 && partner < caret)
            --caret;
        else if (partner > caret)
            --partner;
        text.remove(QLatin1Char('|')).remove(QLatin1Char('^'));
        TEditorTabsheet page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QsciScintilla *editor = page.Editor;
        editor->setText(text);
        // Scintilla positions count bytes. The rows are plain ASCII, so an index into the QString
        // is the same number.
        const std::optional<TBlockWord> word = blockWordAt(*editor, long(caret));
        QVERIFY(word);
        QCOMPARE(word->start, long(caret));
        const std::optional<TBlockWord> match = matchingBlockWord(*editor, *word);
        QCOMPARE(match.has_value(), partner >= 0);
        if (match)
            QCOMPARE(match->start, long(partner));
        // Both are shown while the caret is at the word.
        editor->SendScintilla(Sci::SCI_GOTOPOS, long(caret));
        // The page marks the words with indicator 9 a moment after the caret has moved, so the
        // check is repeated until it holds or times out.
        QTRY_COMPARE(editor->SendScintilla(Sci::SCI_INDICATORVALUEAT, 9L, long(caret)) != 0, partner >= 0);
        if (partner >= 0)
            QCOMPARE(editor->SendScintilla(Sci::SCI_INDICATORVALUEAT, 9L, long(partner)), 1L);
    }

    // Only lines the user changed lose their trailing blanks; an edit undone changes nothing.
    void undoneEditLeavesTheTrailingBlanks()
    {
        TestForm form;
        form.show();
        const QString file = script(QStringLiteral("t.pas"), "x := 1;   \ny := 2;\n");
        form.OpenFile(file);
        QsciScintilla *editor = form.ActivePage()->Editor;
        editor->setCursorPosition(0, 2);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("z"));
        // The undo brings the line back to its saved state before the caret leaves it, so it must
        // no longer count as changed and its three blanks stay.
        editor->undo();
        QVERIFY(!editor->isModified());
        QTest::keyClick(editor, Qt::Key_Down);
        // Trimming may happen after the key has been handled. Without the wait the comparison
        // could pass simply because it came too early.
        QTest::qWait(50);
        QCOMPARE(editor->text(), QStringLiteral("x := 1;   \ny := 2;\n"));
        QVERIFY(!editor->isModified());
        // A real edit of the line: its blanks go when the caret leaves it.
        editor->setCursorPosition(0, 2);
        QTest::keyClicks(editor, QStringLiteral("z"));
        QTest::keyClick(editor, Qt::Key_Down);
        QTRY_COMPARE(editor->text(), QStringLiteral("x z:= 1;\ny := 2;\n")); // once the view has caught up
    }

    // Both are defaults of a new page, so they are read from one that has no text and was never
    // shown.
    void editorShowsTheCaretLineAndFoldsBlocks()
    {
        TEditorTabsheet page;
        QVERIFY(page.Editor->SendScintilla(Sci::SCI_GETCARETLINEVISIBLE));
        QCOMPARE(page.Editor->folding(), QsciScintilla::BoxedTreeFoldStyle);
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots. The .moc file has
// to be included after it because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(EditorFeaturesTest)
#include "editorfeatures_qtest.moc"
