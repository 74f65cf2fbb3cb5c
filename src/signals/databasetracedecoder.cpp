// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals/databasetracedecoder.h"

#include "signals/signaldatabases.h"
#include "signals/signaltext.h"

#include "trace/messagelist.h"

#include <cstring>

namespace {

bool sameFrame(const TCanMsg &a, const TCanMsg &b)
{
    // A stored CAN FD frame's data is the address of its payload, which is as good.
    return a.id == b.id && KeyFlags(a) == KeyFlags(b) && a.fd == b.fd && a.dlc == b.dlc &&
           std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

} // namespace

TDatabaseTraceDecoder::TDatabaseTraceDecoder(const TSignalDatabases &databases) : m_databases(databases) {}

const TDbFrameMatch *TDatabaseTraceDecoder::decode(const TCanMsg &msg) const
{
    if (m_cachedValid && sameFrame(msg, m_cached))
        return m_cachedMatch;
    const TDatabaseSet &set = m_databases.Set();
    m_cached = msg;
    m_cachedValid = true;
    // Remote and error frames hold no signals.
    m_cachedMatch = msg.remote || msg.error ? nullptr : set.find(msg.id, msg.ext);
    m_present.clear();
    if (!m_cachedMatch)
        return nullptr;
    const size_t count = m_cachedMatch->decoder.signalCount();
    if (m_signals.size() < count)
        m_signals.resize(count);
    // A frame shorter than the message leaves out the signals it does not hold.
    m_cachedMatch->decoder.decode(StoredPayload(msg), size_t(StoredLength(msg)), std::span(m_signals.data(), count));
    for (size_t i = 0; i < count; ++i) {
        if (m_signals[i].present)
            m_present.push_back(int(i));
    }
    return m_cachedMatch;
}

QString TDatabaseTraceDecoder::MessageName(const TCanMsg &msg) const
{
    // An error frame's identifier bits are its error classes.
    const TDbFrameMatch *match = msg.error ? nullptr : m_databases.Set().find(msg.id, msg.ext);
    return match ? text(match->message->name) : QString();
}

int TDatabaseTraceDecoder::SignalCount(const TCanMsg &msg) const
{
    if (!m_databases.Set().find(msg.id, msg.ext))
        return 0;
    decode(msg);
    return int(m_present.size());
}

bool TDatabaseTraceDecoder::MayHaveSignals(const TCanMsg &msg) const
{
    // No decode: rows are asked whether they open on every paint.
    const bool holdsData = !msg.remote && !msg.error && StoredLength(msg) > 0;
    const TDbFrameMatch *match = holdsData ? m_databases.Set().find(msg.id, msg.ext) : nullptr;
    return match && match->decoder.signalCount() > 0;
}

TTraceDecoder::SignalCells TDatabaseTraceDecoder::Signal(const TCanMsg &msg, int index) const
{
    SignalCells cells;
    if (!decode(msg) || index < 0 || size_t(index) >= m_present.size())
        return cells;
    const TDecodedSignal &decoded = m_signals[size_t(m_present[size_t(index)])];
    const TDbSignal &signal = *decoded.signal;
    cells.name = text(signal.name);
    cells.value = ValueWithUnitText(decoded.value, text(signal.unit));
    cells.raw = RawValueText(decoded.rawUnsigned(), signal.length);
    cells.label = text(decoded.label());
    return cells;
}
