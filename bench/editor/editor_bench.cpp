// SPDX-License-Identifier: GPL-3.0-or-later
// Quillotra with a large script: opening a 50,000-line file in a page (read,
// decode, hand to the editor, first layout) and compiling it as Compile does;
// a key typed in the middle of it with everything the page does after a key
// (trailing blanks, indentation, the block partner, the status bar); and the
// partner of the file's last "end", found by a walk from the file's start.
// Figures: seconds per open, compile, key or lookup, and lines per second.

#include "editor/blockwords.h"
#include "editor/editormainunit.h"
#include "editor/editortab.h"
#include "editor/qscintilla.h"
#include "main/applicationunit.h"
#include "scripting/scriptengine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace {

// Writes one large generated script to a temporary directory, then times two uses of it: opening
// it in a shown main form and compiling it from its path. The script is written before the timed
// loops. Both rates multiply this constant by the passes completed, so it must match the number of
// lines really written, which means keeping it a multiple of ten.
constexpr int ScriptLines = 50000;

// A script of many small routines, ten lines each, that compiles cleanly.
QString writeLargeScript(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("large.pas"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // 50,000 / 10 gives 5,000 routines, Work0 to Work4999. arg() replaces each %1 in the template,
    // so n = 7 yields Work7 and i * 7, while the %d stays for the script's own Format.
    for (int n = 0; n < ScriptLines / 10; ++n) {
        file.write(QStringLiteral("// routine %1 of the large script\r\n"
                                  "procedure Work%1(a: Integer);\r\n"
                                  "var\r\n"
                                  "  i, s: Integer;\r\n"
                                  "begin\r\n"
                                  "  s := 0;\r\n"
                                  "  for i := 1 to a do\r\n"
                                  "    s := s + i * %1;\r\n"
                                  "  Write(Format('Work%1: %d', [s]));\r\n"
                                  "end;\r\n").arg(n).toUtf8());
    }
    // The QFile closes on return, so callers find the complete file. It lasts only as long as the
    // caller's QTemporaryDir.
    return path;
}

void BM_OpenLargeScript(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeLargeScript(dir);
    Quillotra::TMainForm form(nullptr, TEditorSettingsStore::disabled()); // the user's recent scripts stay as they are
    form.show();
    for (auto _ : state) {
        if (!form.OpenFile(path)) {
            state.SkipWithError("the script could not be opened");
            break;
        }
        QApplication::processEvents(); // the first paint of the page
        state.PauseTiming();
        form.ClosePage(path);
        state.ResumeTiming();
    }
    state.counters["lines_per_second"] = benchmark::Counter(double(ScriptLines) * double(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenLargeScript)->Unit(benchmark::kMillisecond)->UseRealTime();

// A letter and Backspace halfway down the script, with the paint that follows.
void typeKeys(benchmark::State &state, QsciScintilla *editor, Quillotra::TMainForm *form)
{
    editor->setCursorPosition(ScriptLines / 2 + 5, 8); // inside "s := 0;" of a routine
    editor->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &press);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(editor, &back);
        if (form)
            form->UpdateActions();
        QApplication::processEvents();
    }
    state.SetLabel("two keys per iteration");
    editor->setModified(false);
}

void BM_TypeKeyInLargeScript(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeLargeScript(dir);
    Quillotra::TMainForm form(nullptr, TEditorSettingsStore::disabled()); // the user's recent scripts stay as they are
    form.show();
    form.OpenFile(path);
    typeKeys(state, form.ActivePage()->Editor, &form);
}
BENCHMARK(BM_TypeKeyInLargeScript)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same keys in a QScintilla widget without the page's work: what the widget costs by itself.
void BM_TypeKeyInBareWidget(benchmark::State &state)
{
    QTemporaryDir dir;
    TEditorTabsheet page;
    page.LoadFromFile(writeLargeScript(dir));
    QsciScintilla bare;
    bare.resize(855, 600);
    bare.setText(page.Editor->text());
    bare.show();
    typeKeys(state, &bare, nullptr);
}
BENCHMARK(BM_TypeKeyInBareWidget)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BlockPartnerOfTheLastEnd(benchmark::State &state)
{
    QTemporaryDir dir;
    TEditorTabsheet page;
    page.LoadFromFile(writeLargeScript(dir));
    QsciScintilla *editor = page.Editor;
    const long last = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) - 6; // "end;\r\n"
    const std::optional<TBlockWord> word = blockWordAt(*editor, last);
    if (!word) {
        state.SkipWithError("no block word at the end");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(matchingBlockWord(*editor, *word));
    state.counters["lines_per_second"] = benchmark::Counter(double(ScriptLines) * double(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockPartnerOfTheLastEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompileLargeScript(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeLargeScript(dir);
    TOutputLines lines;
    for (auto _ : state) {
        // Cleared per pass, so an error report holds only the output of the failing compile.
        lines.Clear();
        if (!CompileScriptFile(path, &lines)) {
            state.SkipWithError(qPrintable(lines.lines().join(QLatin1Char('\n')).left(400)));
            break;
        }
    }
    state.counters["lines_per_second"] = benchmark::Counter(double(ScriptLines) * double(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileLargeScript)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Without an X11 or Wayland display the offscreen platform is used. This must come before the
    // application object, because Qt chooses its platform plugin while constructing it.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    // The "%s" keeps percent signs in a message from being read as format directives.
    SetErrorReporter([](const QString &message) { qWarning("%s", qPrintable(message)); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
