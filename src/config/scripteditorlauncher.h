// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting the script editor Quillotra on a script: its executable lies beside
// our own, it gets the script's full path and the configuration's signal
// databases and runs on its own (a running editor takes them over from the
// new start).

#include <QString>
#include <QStringList>

// The editor's file name on this platform ("Quillotra", "Quillotra.exe").
QString scriptEditorFileName();
// The editor beside the running program's own executable.
QString scriptEditorPath();
// The error text shown when the editor's executable is missing.
QString scriptEditorMissingText();
// Starts editor with script as its first argument, then the signal databases
// compiles check names against as "--db FILE" (no shell involved), and does
// not wait for it. False when it could not be started.
bool startScriptEditor(const QString &editor, const QString &script, const QStringList &databases = {});
