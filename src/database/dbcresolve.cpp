// SPDX-License-Identifier: GPL-3.0-or-later
// What a DBC file decides once it is read whole: references to messages and signals (comments,
// attributes, value descriptions, value types, multiplexor ranges, transmitters), multiplexors,
// FD lengths and names that clash.
#include "database/canfdlength.h"
#include "database/dbcparser.h"

#include <algorithm>

// Applies what the parse could only queue, then settles what depends on the whole file. run()
// calls applyReferences() first and finish() second: references may still write to m_independent,
// which finish() moves into the database, and a multiplexor set by SG_MUL_VAL_ must be in place
// before resolveMultiplexing() fills in the others. messageFor() and signalFor() find the target
// of a reference and give its index as well, where -2 stands for m_independent. A target that is
// not found brings a warning, and only that reference is dropped.
TDbMessage* TDbcParser::messageFor(const TDbcReference& r, int* index)
{
    auto it = m_messageByKey.find(r.messageKey);
    if (it == m_messageByKey.end()) {
        warning(r.where, "there is no message with the identifier " + std::string(r.where.text));
        return nullptr;
    }
    *index = it->second;
    return it->second == -2 ? &m_independent : &m_db.messages[size_t(it->second)];
}

// The index arguments are written only as far as the search gets: messageIndex is set even when
// the message turns out to lack the signal, signalIndex only on success.
TDbSignal* TDbcParser::signalFor(const TDbcReference& r, int* messageIndex, int* signalIndex)
{
    TDbMessage* m = messageFor(r, messageIndex);
    if (!m)
        return nullptr;
    const int i = m->signalIndex(r.signal);
    if (i < 0) {
        warning(r.where, "message " + std::string(m->name) + " has no signal " + std::string(r.signal));
        return nullptr;
    }
    *signalIndex = i;
    return &m->signals[size_t(i)];
}

void TDbcParser::applyReferences()
{
    // File order matters: of two comments for the same message the later one overwrites the
    // earlier.
    for (const TDbcReference& r : m_references)
        applyReference(r);
    // Runs after the loop so that it sees all the defaults and assignments the loop has passed to
    // m_attributes.
    m_attributes.applyMeanings(m_db, [this](const TDbcToken& at, std::string message) { warning(at, std::move(message)); });
}

void TDbcParser::applyReference(const TDbcReference& r)
{
    // Both stay -1 unless a lookup fills them; the attribute case copies them into the assignment.
    int mi = -1, si = -1;
    switch (r.kind) {
    case TDbcReference::MessageComment:
        if (TDbMessage* m = messageFor(r, &mi))
            m->comment = r.text;
        break;
    case TDbcReference::SignalComment:
        if (TDbSignal* s = signalFor(r, &mi, &si))
            s->comment = r.text;
        break;
    case TDbcReference::NodeComment:
        for (TDbNode& n : m_db.nodes)
            if (n.name == r.name) {
                n.comment = r.text;
                return;
            }
        warning(r.where, "there is no node " + std::string(r.name) + " in BU_");
        break;
    case TDbcReference::Transmitters:
        if (TDbMessage* m = messageFor(r, &mi)) {
            // One stored list for the whole statement, not one for every name it adds.
            std::vector<std::string_view> all(m->transmitters.begin(), m->transmitters.end());
            // first and count mark this statement's slice of m_names. With A from the BO_ line and
            // "A,B" here, the list becomes A, B.
            for (size_t i = 0; i < r.count; ++i) {
                const std::string_view n = m_names[r.first + i];
                if (n != NoNode && std::find(all.begin(), all.end(), n) == all.end())
                    all.push_back(intern(n));
            }
            // Names are only ever added, so an equal size means an unchanged list and nothing new
            // has to be stored.
            if (all.size() != m->transmitters.size())
                m->transmitters = storeNames(all);
        }
        break;
    case TDbcReference::ValueDescriptions:
        if (TDbSignal* s = signalFor(r, &mi, &si)) {
            std::vector<TDbValueDescription> values;
            // A name means the statement pointed to a VAL_TABLE_; without one the pairs stand in
            // m_descriptions.
            if (!r.name.empty()) {
                const TDbValueTable* table = m_db.findValueTable(r.name);
                if (!table) {
                    warning(r.where, "signal " + std::string(s->name) + ": there is no value table "
                                         + std::string(r.name));
                    break;
                }
                // A copy, since the raw values may be changed below for this signal while other
                // signals use the same table.
                values.assign(table->values.begin(), table->values.end());
            } else {
                values.assign(m_descriptions.begin() + long(r.first), m_descriptions.begin() + long(r.first + r.count));
            }
            // A signed signal's raw value may be written as its bit pattern (255 for -1).
            if (s->isSigned && s->length < 64)
                for (TDbValueDescription& d : values) {
                    // For 8 bits span is 256: 128 to 255 move down to -128 to -1, so 254 becomes
                    // -2, while 127 and 256 stay as written. 64 bits are left out above because a
                    // shift by 64 is undefined.
                    const int64_t span = int64_t(1) << s->length;
                    if (d.raw >= span / 2 && d.raw < span)
                        d.raw -= span;
                }
            // Earlier descriptions go in front, because sortedUnique() lets the last one of a raw
            // value win. With 1 "On" stored and 1 "Active" added, "Active" remains.
            if (!s->valueDescriptions.empty()) {
                std::vector<TDbValueDescription> merged(s->valueDescriptions.begin(), s->valueDescriptions.end());
                merged.insert(merged.end(), values.begin(), values.end());
                values.swap(merged);
            }
            s->valueDescriptions = m_db.storeValueDescriptions(sortedUnique(values));
        }
        break;
    case TDbcReference::ValueType:
        if (TDbSignal* s = signalFor(r, &mi, &si)) {
            // A type that does not fit the length leaves valueType untouched. These warnings point
            // at the type's number, which parseValueType() put into literal.where.
            if (r.number == 1 && s->length != 32)
                warning(r.literal.where, "signal " + std::string(s->name) + " is " + std::to_string(s->length)
                                             + " bits long, a float needs 32; read as an integer");
            else if (r.number == 2 && s->length != 64)
                warning(r.literal.where, "signal " + std::string(s->name) + " is " + std::to_string(s->length)
                                             + " bits long, a double needs 64; read as an integer");
            else
                s->valueType = r.number == 1 ? TDbValueType::Float
                               : r.number == 2 ? TDbValueType::Double
                                               : TDbValueType::Integer;
        }
        break;
    case TDbcReference::MuxValues:
        if (TDbSignal* s = signalFor(r, &mi, &si)) {
            // An index of -2 must not reach m_db.messages; it selects the separate independent
            // message.
            TDbMessage& m = mi == -2 ? m_independent : m_db.messages[size_t(mi)];
            const int mux = m.signalIndex(r.name);
            if (mux < 0) {
                warning(r.where, "signal " + std::string(s->name) + ": its multiplexor " + std::string(r.name)
                                     + " is not in message " + std::string(m.name));
                break;
            }
            if (mux == si) {
                warning(r.where, "signal " + std::string(s->name) + " cannot multiplex itself");
                break;
            }
            if (!m.signals[size_t(mux)].isMultiplexor())
                warning(r.where, "signal " + std::string(r.name) + " selects " + std::string(s->name)
                                     + " but is not marked as a multiplexor (M)");
            if (!s->isMultiplexed()) {
                warning(r.where, "signal " + std::string(s->name) + " is not marked as multiplexed (m<k>); "
                                     "its SG_MUL_VAL_ makes it one");
                s->muxRole = TDbMuxRole::Multiplexed;
            }
            // Several statements for the same signal and multiplexor add up: "3-3" and later "5-7"
            // leave both ranges. If the multiplexor differs from the one set before, the old
            // ranges are dropped, as they were meant for another selector.
            std::vector<TDbMuxRange> ranges;
            if (s->multiplexor == mux)
                ranges.assign(s->muxRanges.begin(), s->muxRanges.end());
            ranges.insert(ranges.end(), m_ranges.begin() + long(r.first), m_ranges.begin() + long(r.first + r.count));
            // From here on the index is not negative, which makes resolveMultiplexing() leave this
            // signal alone.
            s->multiplexor = int16_t(mux);
            s->muxRanges = m_db.storeMuxRanges(ranges);
        }
        break;
    case TDbcReference::AttributeDefault:
        m_attributes.setDefault(r.name, r.literal, [&](std::string message) { warning(r.where, std::move(message)); });
        break;
    case TDbcReference::Attribute: {
        TDbAttributeAssignment a;
        a.object = r.object;
        if (a.object == TDbObjectKind::Message) {
            // r.where is the attribute's name here. messageFor() quotes the text of where as the
            // identifier it did not find, so the lookup gets a copy that points at the object.
            TDbcReference at = r;
            at.where = r.objectWhere;
            if (!messageFor(at, &mi))
                break;
            a.message = mi;
        } else if (a.object == TDbObjectKind::Signal) {
            TDbcReference at = r;
            at.where = r.objectWhere;
            if (!signalFor(at, &mi, &si))
                break;
            a.message = mi;
            a.signal = si;
        } else if (a.object == TDbObjectKind::Node) {
            // For nodes and environment variables the parser keeps the object's name in r.signal.
            if (!m_db.findNode(r.signal)) {
                warning(r.objectWhere, "attribute " + std::string(r.name) + ": there is no node "
                                                   + std::string(r.signal) + " in BU_");
                break;
            }
            a.objectName = intern(r.signal);
        } else if (a.object == TDbObjectKind::EnvironmentVariable) {
            // The model holds no environment variables, so there is nothing to check the name
            // against.
            a.objectName = intern(r.signal);
        }
        // Two ways to report: the first callback points at the attribute's name, the second at its
        // value.
        m_attributes.assign(
            r.name, r.literal, a, [&](std::string message) { warning(r.where, std::move(message)); },
            [&](std::string message) { warning(r.literal.where, std::move(message)); });
        break;
    }
    }
}

// Multiplexors, overruns, case clashes: what the whole file decides.
void TDbcParser::finish()
{
    // Only now, because comments, value types and ranges were applied to m_independent until here.
    if (m_hasIndependent)
        m_db.independentSignals = std::move(m_independent.signals);
    for (TDbMessage& m : m_db.messages) {
        resolveMultiplexing(m);
        // Must come before the length check: a length of 10 first makes the message an FD one and
        // is then reported, as no FD frame has 10 bytes.
        if (m.length > 8 && !m.fd)
            m.fd = true;   // only an FD frame carries more than 8 bytes
        if (m.fd && !isFdLength(m.length)) {
            // The BO_ line's tokens are gone by now; the stored line number is all the position
            // there is.
            TDbcToken at;
            at.line = m.line;
            warning(at, "message " + std::string(m.name) + ": a CAN FD frame is not " + std::to_string(m.length)
                            + " bytes long (0 to 8, 12, 16, 20, 24, 32, 48 or 64)");
        }
        // May move the signals to new memory, so no pointer to a signal may be kept across this
        // call.
        m.signals.shrink_to_fit();
    }
    checkNames();
    // The database stays loaded for the whole session: no spare capacity.
    m_db.messages.shrink_to_fit();
    m_db.nodes.shrink_to_fit();
    m_db.valueTables.shrink_to_fit();
    m_db.attributeDefinitions.shrink_to_fit();
    m_db.attributes.shrink_to_fit();
    m_db.independentSignals.shrink_to_fit();
}

// Gives each multiplexed signal without a multiplexor of its own the message's first M signal,
// then looks for signals whose chain of multiplexors never ends.
void TDbcParser::resolveMultiplexing(TDbMessage& m)
{
    int root = -1;
    int roots = 0;
    for (size_t i = 0; i < m.signals.size(); ++i)
        if (m.signals[i].muxRole == TDbMuxRole::Multiplexor) {
            if (root < 0)
                root = int(i);
            ++roots;
        }
    TDbcToken at;
    at.line = m.line;
    bool warnedAmbiguous = false;
    for (TDbSignal& s : m.signals) {
        // A multiplexor that is already set came from SG_MUL_VAL_ and takes precedence over the
        // default.
        if (!s.isMultiplexed() || s.multiplexor >= 0)
            continue;
        if (root < 0) {
            warning(at, "signal " + std::string(s.name) + " of message " + std::string(m.name)
                            + " is multiplexed, but the message has no multiplexor (M); it is never decoded");
            continue;
        }
        // Told once for the message, however many signals need the default, and not at all when
        // each of them has its own multiplexor.
        if (roots > 1 && !warnedAmbiguous) {
            warning(at, "message " + std::string(m.name) + " has several multiplexors (M) and no SG_MUL_VAL_; "
                            "its multiplexed signals follow " + std::string(m.signals[size_t(root)].name));
            warnedAmbiguous = true;
        }
        // The index fits in 16 bits because parseSignal() stops at 32767 signals for one message.
        s.multiplexor = int16_t(root);
    }
    // Loops of multiplexors that select each other never decode.
    const size_t n = m.signals.size();
    // Follows the multiplexors upwards from each signal. A chain without a loop takes fewer than n
    // steps, so more than n proves a loop. With two signals that select each other, n is 2 and the
    // walk stops at step 3. A signal that merely hangs below a loop is reported as well.
    for (size_t i = 0; i < n; ++i) {
        size_t steps = 0;
        int atIndex = m.signals[i].isMultiplexed() ? m.signals[i].multiplexor : -1;
        while (atIndex >= 0 && steps <= n) {
            ++steps;
            const TDbSignal& up = m.signals[size_t(atIndex)];
            atIndex = up.isMultiplexed() ? up.multiplexor : -1;
        }
        if (steps > n)
            warning(at, "signal " + std::string(m.signals[i].name) + " of message " + std::string(m.name)
                            + " is selected by a loop of multiplexors; it is never decoded");
    }
}

// Changes only A to Z, whatever the locale is, and leaves the bytes of longer UTF-8 characters as
// they are.
static std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

void TDbcParser::checkNames()
{
    std::unordered_map<std::string, std::string_view> messages;
    for (const TDbMessage& m : m_db.messages) {
        TDbcToken at;
        at.line = m.line;
        // emplace() keeps the first name under the lowered key, so each later one is compared with
        // the first. "Speed" then "SPEED" differ only in case; "Speed" then "Speed" is a repeated
        // name.
        auto [it, inserted] = messages.emplace(lowered(m.name), m.name);
        if (!inserted && it->second != m.name)
            warning(at, "message names " + std::string(it->second) + " and " + std::string(m.name)
                            + " differ only in case");
        else if (!inserted)
            warning(at, "message name " + std::string(m.name) + " is used twice");
        // One signal cannot clash, so the map is not built.
        if (m.signals.size() < 2)
            continue;
        std::unordered_map<std::string, std::string_view> signals;
        for (const TDbSignal& s : m.signals) {
            auto [sit, sinserted] = signals.emplace(lowered(s.name), s.name);
            if (!sinserted && sit->second != s.name)
                warning(at, "message " + std::string(m.name) + ": signal names " + std::string(sit->second) + " and "
                                + std::string(s.name) + " differ only in case");
            else if (!sinserted)
                warning(at, "message " + std::string(m.name) + " has two signals named " + std::string(s.name)
                                + "; references go to the first");
        }
    }
}

