// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Feeds the Signals window: on each trace tick, the messages the message list
// gained since the last tick are decoded through the loaded databases and
// every signal present goes to the watch model (value, raw, label, min, max,
// count). Frames of identifiers no database knows cost one lookup. Nothing is
// allocated per frame but the model's row for a signal seen the first time.

#include "signals/databaseheaders.h"

#include <cstdint>
#include <vector>

class TMessageList;
class TSignalDatabases;
class TSignalWatchModel;

class TSignalWatch final {
public:
    TSignalWatch(const TMessageList &list, const TSignalDatabases &databases, TSignalWatchModel &model);

    // Decodes the messages added since the last call (all of them after a
    // Restart or when the list was emptied) into the model.
    void Update();
    // Empties the model; the next Update reads the list from its start (a new
    // measurement, a loaded log, databases loaded anew).
    void Restart();
    // Empties the model and goes on with the messages that come from now on (Clear).
    void ClearFromHere();

    int32_t NextIndex() const { return m_nextIndex; }

private:
    const TMessageList &m_list;
    const TSignalDatabases &m_databases;
    TSignalWatchModel &m_model;
    std::vector<TDecodedSignal> m_signals;
    int32_t m_nextIndex = 0;
};
