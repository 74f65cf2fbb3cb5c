// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals/signalwatch.h"

#include "signals/signaldatabases.h"
#include "signals/signalwatchmodel.h"
#include "trace/messagelist.h"

#include <algorithm>

namespace {

// Carries messages from the list into the watch model: Update goes on at m_nextIndex, finds the
// decoder by identifier, decodes into a reused buffer and passes on the signals present, all
// between BeginUpdate and EndUpdate. Row keys are addresses of database signals and labels are
// views, so the model must be emptied when the database set is replaced.
QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

} // namespace

TSignalWatch::TSignalWatch(const TMessageList &list, const TSignalDatabases &databases, TSignalWatchModel &model)
    : m_list(list), m_databases(databases), m_model(model)
{
}

void TSignalWatch::Restart()
{
    m_model.Clear();
    m_nextIndex = 0;
}

void TSignalWatch::ClearFromHere()
{
    m_model.Clear();
    m_nextIndex = m_list.Count();
}

void TSignalWatch::Update()
{
    // With 500 messages read and only 20 in the list, reading starts over at 0.
    if (m_list.Count() < m_nextIndex) // the list was emptied (a new measurement)
        Restart();
    const TDatabaseSet &set = m_databases.Set();
    // The buffer only grows, and does so before the loop, so no frame resizes it.
    if (m_signals.size() < set.maxSignalCount())
        m_signals.resize(set.maxSignalCount());
    m_model.BeginUpdate();
    for (const int32_t end = m_list.Count(); m_nextIndex < end; ++m_nextIndex) {
        const TMsgListEntry &entry = *m_list.Get(m_nextIndex);
        const TCanMsg &msg = entry.msg;
        // Remote and error frames hold no signals (an error frame's identifier bits are its classes).
        const TDbFrameMatch *match = msg.remote || msg.error ? nullptr : set.find(msg.id, msg.ext);
        if (!match)
            continue;
        const size_t count = match->decoder.signalCount();
        // A CAN FD payload lies in the message list's side store.
        match->decoder.decode(EntryData(entry), size_t(EntryLength(entry)), std::span(m_signals.data(), count));
        for (size_t i = 0; i < count; ++i) {
            const TDecodedSignal &decoded = m_signals[i];
            if (!decoded.present)
                continue;
            const TDbSignal &signal = *decoded.signal;
            // The address tells apart signals of the same name in different messages.
            const int row = m_model.RowFor(uint64_t(reinterpret_cast<uintptr_t>(&signal)), [&] {
                return TSignalWatchModel::Names{text(match->message->name), text(signal.name), text(signal.unit),
                                                int(signal.length)};
            });
            // A full model gives no row, so the value is only counted.
            if (row < 0)
                m_model.CountDropped();
            else
                m_model.Sample(row, decoded.value, decoded.rawUnsigned(), decoded.label());
        }
    }
    m_model.EndUpdate();
}
