// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs trelvano-script, the build's own (the test program depends on it).

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

// Starts the built program as a child process, waits for it to end and gathers what it left behind
// for a test to compare. A program that is missing, or still running after 60 seconds, is recorded
// as a test failure here, and the caller still gets a result with exitCode -1.
struct ToolResult {
    int exitCode = -1;
    QStringList out;  // standard output, line by line
    QString err;      // standard error
    qint64 elapsedMs = 0;
};

inline ToolResult runTool(const QStringList &args,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    const QString program = QStringLiteral(TRELVANO_SCRIPT_PATH);
    ToolResult result;
    if (!QFileInfo::exists(program)) {
        ADD_FAILURE() << "trelvano-script is not built: " << program.toStdString();
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(program, args);
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "trelvano-script did not end";
        process.kill();
        process.waitForFinished();
    }
    result.elapsedMs = elapsed.elapsed();
    // A process that crashed or was killed has no usable exit code, so it counts as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    // Text ending in a newline splits into a last empty piece: "a\nb\n" gives a, b and "". No
    // output at all gives an empty list.
    if (result.out.last().isEmpty())
        result.out.removeLast();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
