// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One log replay of a configuration: which log file it plays back onto the
// bus during a measurement, and how (speed, loop, which identifiers, which
// frames). Plain settings; TReplayPlayer does the playing.

#include "filters/messagefilter.h"

#include <QString>

#include <vector>

// Which frames of the log a replay sends, by the direction the log gives them.
enum class TReplayFrames { All, Received, Transmitted };

struct TReplayEntry {
    static constexpr double MinSpeed = 0.01;
    static constexpr double MaxSpeed = 1000.0;

    QString file;                 // full path of the log file
    bool enabled = true;          // replayed at a measurement start
    double speed = 1.0;           // 2: twice as fast as recorded; MinSpeed to MaxSpeed
    bool loop = false;            // start again at the end of the file
    int32_t filterType = ftPass;  // pass: only the listed identifiers; stop: all but them
    std::vector<TFilterId> ids;   // empty: every identifier
    TReplayFrames frames = TReplayFrames::All;

    bool operator==(const TReplayEntry &other) const;
};

// Speed within MinSpeed and MaxSpeed; anything that is no number becomes 1.
double boundedReplaySpeed(double speed);

// The identifiers as the filter dialog writes them, separated by spaces:
// "100 7FF 18FEF100x" (hexadecimal, an extended identifier followed by "x";
// one above 7FF without it is extended too, as the dialog's field ticks it).
QString replayIdsText(const std::vector<TFilterId> &ids);
// Reads such a list; commas and semicolons separate too. False, with the
// first word that is no identifier in badWord, when one is not; ids then
// holds the others. Each pair is kept once, in the order given.
bool parseReplayIds(const QString &text, std::vector<TFilterId> &ids, QString *badWord = nullptr);

// "All", "Received", "Transmitted" as the configuration file stores them, and back
// (anything else reads as All).
QString replayFramesText(TReplayFrames frames);
TReplayFrames replayFramesFromText(const QString &text);
// A speed as written in files and shown: "1", "2.5", "0.25".
QString replaySpeedText(double speed);
