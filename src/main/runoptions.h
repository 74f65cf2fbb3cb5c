// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of trelvano-run:
//   trelvano-run CONFIG [--duration SECONDS] [--log FILE [--log-format NAME]]
//                [--replay FILE [--speed X] [--loop]]...

#include "trace/logformats.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// A log replayed in addition to the configuration's replays.
struct TRunReplay {
    QString file;
    double speed = 1.0;
    bool loop = false;
    bool operator==(const TRunReplay &) const = default;
};

struct TRunOptions {
    QString configFile;
    int64_t durationMs = -1; // -1: run until SIGINT or SIGTERM
    QString logFile;         // empty: no log file
    TLogFormat logFormat = TLogFormat::Trelvano; // from --log-format, else from the log file's extension
    QList<TRunReplay> replays;                   // --replay, each with the --speed and --loop after it
};

// The usage line printed with an argument error.
QString runUsage();

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=". SECONDS is a decimal number, fractions
// allowed, not negative. The log's format is --log-format's NAME or else the
// one its extension names (.log, .asc, .trc, .blf); an unknown name or extension is
// refused. --speed X (a factor from 0.01 to 1000) and --loop belong to the
// --replay before them. False with a one-line reason in error.
bool parseRunArguments(const QStringList &args, TRunOptions &options, QString &error);

// The last line of a run: "Tx: 3  Rx: 3  Traced: 6".
QString runSummaryLine(uint32_t txCount, uint32_t rxCount, int32_t tracedCount);
