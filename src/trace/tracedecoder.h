// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the trace needs of the signal databases, as a small interface, so the
// trace knows frames and texts only: the message name of a frame, and the
// signals the frame holds with their texts. The signal layer implements it
// over the loaded databases; without one the trace shows no names.

#include "can/canmsg.h"

#include <QString>

class TTraceDecoder {
public:
    virtual ~TTraceDecoder() = default;

    // The database's name of the frame's message; empty for an unknown id.
    virtual QString MessageName(const TCanMsg &msg) const = 0;
    // Signals present in the frame (those whose bits it holds, of the
    // multiplexed ones those its multiplexor selects); 0 for an unknown id.
    virtual int SignalCount(const TCanMsg &msg) const = 0;
    // Whether the frame's row can open: a cheap guess that SignalCount
    // confirms when the row is opened (a frame too short for every signal opens to nothing).
    virtual bool MayHaveSignals(const TCanMsg &msg) const { return SignalCount(msg) > 0; }

    struct SignalCells {
        QString name;  // "EngineSpeed"
        QString value; // physical value with unit, "2450 rpm"
        QString raw;   // raw value in hexadecimal, "0x992"
        QString label; // value description, or empty
    };
    // The index-th present signal, in the database's order; empty cells for an index out of range.
    virtual SignalCells Signal(const TCanMsg &msg, int index) const = 0;
};
