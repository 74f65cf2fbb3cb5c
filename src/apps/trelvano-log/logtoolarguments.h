// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of trelvano-log:
//   trelvano-log decode --db FILE [--db FILE ...] IN [-o OUT.csv]
//   trelvano-log info FILE...
//   trelvano-log convert IN OUT [--format NAME]

#include "trace/logformats.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class TLogToolAction { Decode, Info, Convert };

struct TLogToolCommand {
    TLogToolAction action = TLogToolAction::Info;
    QStringList databases;              // decode: --db files in the order given
    QStringList inputs;                 // decode and convert: one log; info: logs and databases
    QString output;                     // decode: -o file (empty: standard output); convert: OUT
    std::optional<TLogFormat> format;   // convert: --format NAME
};

// The usage lines of --help and of usage errors.
QString logToolUsage();

// Parses the arguments after the program name. Options take their value as
// the next argument or after "="; "--" ends the options. False with a
// one-line reason in error.
bool parseLogToolArguments(const QStringList &args, TLogToolCommand &command, QString &error);
