// SPDX-License-Identifier: GPL-3.0-or-later
// An editor page's file handling, byte for byte: each fixture is opened,
// edited with the keyboard as a user would and saved, and the file must equal
// its "-edited" fixture exactly: the encoding it was read in (Windows-1252,
// UTF-8 with a byte-order mark), the line ends of most of its lines (CR only
// included, a stray line end of the other kind kept as it is), the trailing
// blanks of edited lines trimmed and those of other lines kept; a file changed
// outside the editor is reloaded on request and saved as it came.

#include "editor/editormainunit.h"
#include "editor/editortab.h"
#include "editor/scriptfile.h"
#include "editor/windows1252.h"
#include "editor/testform.h"
#include "main/applicationunit.h"

#include "editor/qscintilla.h"

#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The caret at the end of a line (0-based), as a click there would put it.
void caretToLineEnd(QsciScintilla *editor, int line)
{
    editor->setCursorPosition(line, editor->text(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).size());
}

} // namespace

class EditorFilesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        SetErrorReporter([](const QString &message) { qWarning("error report: %s", qPrintable(message)); });
    }

    void codePageCoversEveryByte()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString text = decodeWindows1252(all);
        QCOMPARE(firstUnencodableWindows1252(text), qsizetype(-1));
        QCOMPARE(encodeWindows1252(text), all);
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x93), QChar(0x201C));
        QCOMPARE(text.at(0x94), QChar(0x201D));
        QCOMPARE(firstUnencodableWindows1252(QStringLiteral("ab\u2192")), qsizetype(2));
    }

    void majorityLineEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << "abc" << int(TLineEnd::Lf);
        QTest::newRow("lf") << "a\nb\n" << int(TLineEnd::Lf);
        QTest::newRow("crlf") << "a\r\nb\r\n" << int(TLineEnd::CrLf);
        QTest::newRow("cr only") << "a\rb\rc" << int(TLineEnd::Cr);
        QTest::newRow("lf with a stray crlf") << "a\nb\r\nc\nd\n" << int(TLineEnd::Lf);
        QTest::newRow("crlf with a stray lf") << "a\r\nb\nc\r\n" << int(TLineEnd::CrLf);
        QTest::newRow("cr with a stray lf") << "a\rb\rc\nd\r" << int(TLineEnd::Cr);
        QTest::newRow("tie goes to crlf") << "a\r\nb\n" << int(TLineEnd::CrLf);
    }
    void majorityLineEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(::majorityLineEnd(text, TLineEnd::Lf)), expected);
    }

    // Open, type, save: the bytes must be the edited fixture's.
    void editedFileIsWrittenByteForByte_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("line");     // where the caret goes (end of that line)
        QTest::addColumn<QString>("keys"); // "\n" is Enter, "\b" Backspace, "\v" Down
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("windows-1252") << "cp1252" << 1 << QStringLiteral("\nWriteLn('\u2019ok');") << "Windows-1252"
                                      << "CRLF";
        QTest::newRow("cr only") << "cr-only" << 2 << "\ny := 2;" << "UTF-8" << "CR";
        QTest::newRow("lf with a stray crlf") << "lf-stray-crlf" << 2 << "\ny := 2;" << "UTF-8" << "LF";
        QTest::newRow("crlf with a stray lf") << "crlf-stray-lf" << 2 << "\ny := 2;" << "UTF-8" << "CRLF";
        QTest::newRow("trailing blanks") << "trailing" << 2 << "\b2;   \v" << "UTF-8" << "LF";
        QTest::newRow("utf-8 with bom") << "utf8-bom" << 1 << "\nx := 1;" << "UTF-8 BOM" << "LF";
    }
    void editedFileIsWrittenByteForByte()
    {
        QFETCH(QString, name);
        QFETCH(int, line);
        QFETCH(QString, keys);
        QFETCH(QString, encoding);
        QFETCH(QString, lineEnd);
        const QString path = m_dir.filePath(name + QStringLiteral(".pas"));
        QVERIFY(writeFile(path, fixture(name + QStringLiteral(".pas"))));
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.OpenFile(path));
        form.UpdateActions();
        QCOMPARE(form.statusPanels[3]->text(), encoding);
        QCOMPARE(form.statusPanels[4]->text(), lineEnd);
        QsciScintilla *editor = form.ActivePage()->Editor;
        caretToLineEnd(editor, line);
        for (const QChar key : keys) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(editor, Qt::Key_Return);
            else if (key == QLatin1Char('\b'))
                QTest::keyClick(editor, Qt::Key_Backspace);
            else if (key == QLatin1Char('\v'))
                QTest::keyClick(editor, Qt::Key_Down);
            else if (key.unicode() > 0x7F)
                QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QString(key), Qt::NoModifier);
            else
                QTest::keyClicks(editor, QString(key));
        }
        form.actFileSave->trigger();
        QVERIFY(form.confirmations.isEmpty());
        const QByteArray expected = fixture(name + QStringLiteral("-edited.pas"));
        QCOMPARE(readAll(path), expected);
    }

    // Asked when typed: No keeps Windows-1252 (and the save asks again), Yes makes it UTF-8.
    void typingWhatTheCodePageCannotStoreAsks()
    {
        const QString path = m_dir.filePath(QStringLiteral("typed.pas"));
        QVERIFY(writeFile(path, fixture(QStringLiteral("cp1252.pas"))));
        for (const bool convert : {false, true}) {
            TestForm form;
            form.show();
            QVERIFY(form.OpenFile(path));
            QsciScintilla *editor = form.ActivePage()->Editor;
            editor->setFocus();
            form.confirmAnswers = {convert};
            QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QStringLiteral("\u2192"),
                                Qt::NoModifier);
            QTRY_COMPARE(form.confirmations.size(), 1);
            QVERIFY(form.confirmations.first().contains(QStringLiteral("\u2192")));
            QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QStringLiteral("\u2190"),
                                Qt::NoModifier);
            QTest::qWait(20);
            QCOMPARE(form.confirmations.size(), 1); // once per page
            form.UpdateActions();
            QCOMPARE(form.statusPanels[3]->text(), convert ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252"));
            form.confirmAnswers = {false};
            form.actFileSave->trigger();
            QCOMPARE(form.confirmations.size(), convert ? 1 : 2);
            QCOMPARE(readAll(path) == fixture(QStringLiteral("cp1252.pas")), !convert);
            form.ActivePage()->Editor->setModified(false);
        }
    }

    void unmodifiedFileIsSavedUnchanged()
    {
        for (const char *name : {"cp1252.pas", "cr-only.pas", "lf-stray-crlf.pas", "trailing.pas", "utf8-bom.pas"}) {
            const QString path = m_dir.filePath(QStringLiteral("same-") + QLatin1String(name));
            QVERIFY(writeFile(path, fixture(QLatin1String(name))));
            TestForm form;
            QVERIFY(form.OpenFile(path));
            form.ActivePage()->SaveToFile(path);
            QCOMPARE(readAll(path), fixture(QLatin1String(name)));
        }
    }

    // Changed outside: an unmodified page offers to reload; the reloaded text
    // is saved as it came; a save over a later outside change asks first.
    void fileChangedOutsideIsReloadedOnRequest()
    {
        const QString path = m_dir.filePath(QStringLiteral("outside.pas"));
        QVERIFY(writeFile(path, fixture(QStringLiteral("cp1252.pas"))));
        TestForm form;
        QVERIFY(form.OpenFile(path));
        QsciScintilla *editor = form.ActivePage()->Editor;

        QTest::qWait(20); // a new modification time
        QVERIFY(writeFile(path, fixture(QStringLiteral("reloaded.pas"))));
        form.confirmAnswers = {false};
        form.CheckOutsideChanges();
        QCOMPARE(form.confirmations.size(), 1);
        QVERIFY(form.confirmations.first().contains(QStringLiteral("Reload it?")));
        QVERIFY(editor->text().contains(QStringLiteral("Gr\u00fc\u00dfe")));
        form.CheckOutsideChanges(); // told once per change
        QCOMPARE(form.confirmations.size(), 1);

        QTest::qWait(20);
        QVERIFY(writeFile(path, fixture(QStringLiteral("reloaded.pas")) + "\r\n"));
        form.confirmAnswers = {true};
        form.CheckOutsideChanges();
        QCOMPARE(form.confirmations.size(), 2);
        QCOMPARE(editor->text(), decodeWindows1252(fixture(QStringLiteral("reloaded.pas")) + "\r\n"));
        QVERIFY(!editor->isModified());
        editor->append(QStringLiteral("// more\r\n"));
        form.actFileSave->trigger();
        QCOMPARE(form.confirmations.size(), 2);
        QCOMPARE(readAll(path), fixture(QStringLiteral("reloaded.pas")) + "\r\n// more\r\n");

        // A change outside after the user's own edit: the save asks, No keeps the file.
        QTest::qWait(20);
        QVERIFY(writeFile(path, "// theirs\r\n"));
        editor->append(QStringLiteral("// mine\r\n"));
        form.confirmAnswers = {false, false};
        form.CheckOutsideChanges(); // offers a reload that would lose the edit: No
        QVERIFY(form.confirmations.last().contains(QStringLiteral("lose the changes")));
        form.actFileSave->trigger();
        QVERIFY(form.confirmations.last().contains(QStringLiteral("changed outside")));
        QCOMPARE(readAll(path), QByteArray("// theirs\r\n"));
        QVERIFY(editor->isModified());
        form.confirmAnswers = {true};
        form.actFileSave->trigger();
        QVERIFY(readAll(path).endsWith("// mine\r\n"));
    }

    // The watch notices the change by itself while the window is active.
    void changeOutsideIsNoticedWithoutACommand()
    {
        const QString path = m_dir.filePath(QStringLiteral("watched.pas"));
        QVERIFY(writeFile(path, "// one\n"));
        TestForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.OpenFile(path));
        form.confirmAnswers = {true};
        QTest::qWait(20);
        // Replaced by a rename, as many editors save.
        QVERIFY(writeFile(path + QStringLiteral(".new"), "// two\n"));
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                         QFile::encodeName(path).constData()) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(form.confirmations.size(), 1, 3000);
        QCOMPARE(form.ActivePage()->Editor->text(), QStringLiteral("// two\n"));
        // Still watched after the rename.
        QTest::qWait(20);
        form.confirmAnswers = {true};
        QVERIFY(writeFile(path, "// three\n"));
        QTRY_COMPARE_WITH_TIMEOUT(form.confirmations.size(), 2, 3000);
        QCOMPARE(form.ActivePage()->Editor->text(), QStringLiteral("// three\n"));
    }

    void deletedFileIsMarked()
    {
        const QString path = m_dir.filePath(QStringLiteral("deleted.pas"));
        QVERIFY(writeFile(path, "// x\n"));
        TestForm form;
        QVERIFY(form.OpenFile(path));
        QFile::remove(path);
        form.CheckOutsideChanges();
        QVERIFY(form.confirmations.isEmpty());
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("deleted.pas [deleted]"));
        QVERIFY(writeFile(path, "// x\n"));
        form.CheckOutsideChanges();
        QCOMPARE(form.PageCtrlEditor->tabText(0), QStringLiteral("deleted.pas"));
    }
};

QTEST_MAIN(EditorFilesTest)
#include "editorfiles_qtest.moc"
