// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of trelvano-log:
//   trelvano-log decode --db FILE [--db FILE ...] IN [-o OUT.csv]
//   trelvano-log info FILE...
//   trelvano-log convert IN OUT [--format NAME]
//   trelvano-log plot --db FILE [--db FILE ...] IN --signal MESSAGE.SIGNAL [...] -o OUT.png|OUT.svg [--size WxH]

#include "trace/logformats.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

enum class TLogToolAction { Decode, Info, Convert, Plot };

struct TLogToolCommand {
    TLogToolAction action = TLogToolAction::Info;
    QStringList databases;              // decode and plot: --db files in the order given
    QStringList inputs;                 // decode and convert: one log; info: logs and databases
    QString output;                     // decode: -o file (empty: standard output); convert: OUT; plot: -o image
    std::optional<TLogFormat> format;   // convert: --format NAME
    QStringList signalNames;            // plot: --signal MESSAGE.SIGNAL in the order given
    QSize size{1600, 900};              // plot: --size WxH in pixels
};

// The usage lines of --help and of usage errors.
QString logToolUsage();

// Parses the arguments after the program name. Options take their value as
// the next argument or after "="; "--" ends the options. False with a
// one-line reason in error.
bool parseLogToolArguments(const QStringList &args, TLogToolCommand &command, QString &error);
