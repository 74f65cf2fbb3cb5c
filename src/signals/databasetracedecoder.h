// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trace's view of the loaded signal databases: message names and the
// signals a frame holds, as cell texts. A frame is decoded when its row is
// painted; the last frame decoded is kept, so the cells of one row cost one
// decode. Frames of identifiers no database knows cost one table lookup.

#include "signals/databaseheaders.h"
#include "trace/tracedecoder.h"

#include <vector>

class TSignalDatabases;
struct TDbFrameMatch;

class TDatabaseTraceDecoder final : public TTraceDecoder {
public:
    explicit TDatabaseTraceDecoder(const TSignalDatabases &databases);

    QString MessageName(const TCanMsg &msg) const override;
    int SignalCount(const TCanMsg &msg) const override;
    bool MayHaveSignals(const TCanMsg &msg) const override;
    SignalCells Signal(const TCanMsg &msg, int index) const override;

    // The databases were loaded anew: nothing decoded before is kept.
    void Forget() { m_cachedValid = false; }

private:
    // The frame decoded into m_signals; null when no database knows it.
    const TDbFrameMatch *decode(const TCanMsg &msg) const;

    const TSignalDatabases &m_databases;
    mutable std::vector<TDecodedSignal> m_signals;
    mutable std::vector<int> m_present;   // indexes into m_signals of the present signals
    mutable TCanMsg m_cached;
    mutable const TDbFrameMatch *m_cachedMatch = nullptr;
    mutable bool m_cachedValid = false;
};
