// SPDX-License-Identifier: GPL-3.0-or-later
// The scripts' signal routines over the configuration's databases.

#include "scripting/scriptsignals.h"

#include "can/canmsg.h"
#include "database/databaseset.h"
#include "database/messagedecoder.h"
#include "database/signalencoder.h"
#include "engine/engine.h"
#include "scripting/scriptengine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Connects a script's signal routines and "OnMessage_" events to the signal databases. During a
// compile, the hooks set by registerOn check names written as literals and hand each call site a
// token, and note the names of the message events. At run time a routine views the packed record,
// finds the frame's message in the databases, and reads or encodes the signal the token or the
// name argument points to. Reads share one cached decode of the last frame. The expected order is
// setDatabases, beginCompile, the compile with its hooks, then bindMessageEvents, after which
// messageEvent can find a frame's handler.
constexpr std::string_view kEventPrefix = "OnMessage_";

// Compares without regard to case, as Pascal names do. A text shorter than the prefix never
// matches, so callers may cut the prefix off with substr once this returned true.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string inQuotes(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// "EngineData.EngineSpeed" names the message too; "EngineSpeed" does not.
struct SignalName {
    std::string_view message;
    std::string_view signal;
};

// Splits at the first dot, so "A.B.C" gives message "A" and signal "B.C". Without a dot the
// message part is empty, which callers take as "any message". Both parts are views into name and
// must not outlive it.
SignalName splitSignalName(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return {{}, name};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// The first message of that name in the databases, in the order they were added.
const TDbMessage *messageByName(const TDatabaseSet *set, std::string_view name)
{
    if (!set)
        return nullptr;
    // The first hit wins, so with the same message name in two databases the order of adding
    // decides; checkMessageLiteral warns about that case.
    for (const auto &database : set->databases())
        if (const TDbMessage *message = database->findMessage(name))
            return message;
    return nullptr;
}

// Whether any message of the databases has a signal of that name.
bool anyMessageHasSignal(const TDatabaseSet *set, std::string_view name)
{
    // Unlike messageByName this does not accept a null set: callers test databasesKnown() first.
    for (const auto &database : set->databases())
        for (const TDbMessage &message : database->messages)
            if (message.signalIndex(name) >= 0)
                return true;
    return false;
}

std::string fileNameOf(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

std::string bytesText(size_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Fifteen significant digits hide the rounding noise of binary fractions: 0.1 is written as "0.1",
// not with a tail of digits. The longest result, with sign and exponent, fits well within the 32
// characters.
std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The raw integers a signal can hold.
void rawRange(const TDbSignal &signal, double &low, double &high)
{
    // For 8 bits, a signed signal holds -128 to 127 and an unsigned one 0 to 255. The ends are
    // computed as doubles because rangeText scales and prints them as such.
    const int bits = signal.length;
    if (signal.isSigned) {
        low = -std::ldexp(1.0, bits - 1);
        high = std::ldexp(1.0, bits - 1) - 1;
    } else {
        low = 0;
        high = std::ldexp(1.0, bits) - 1;
    }
}

// Why a value was refused: the range it must lie in, physical or raw.
std::string rangeText(const TDbSignal &signal, bool raw)
{
    double low, high;
    rawRange(signal, low, high);
    // An unsigned 16-bit signal with factor 0.25 and offset 0 gives 0 to 65535 raw and 0 to
    // 16383.75 physical. A negative factor turns the ends around: signed 8 bits with factor -1
    // gives 128 and -127, hence the swap.
    if (!raw) {
        low = low * signal.factor + signal.offset;
        high = high * signal.factor + signal.offset;
        if (low > high)
            std::swap(low, high);
    }
    std::string text = numberText(low) + " to " + numberText(high);
    // The unit belongs to the physical value only; a raw range is printed as bare integers.
    if (!raw && !signal.unit.empty())
        text += " " + std::string(signal.unit);
    return text;
}

// What the signal routines read of a script's frame record, TScriptMsg or TScriptFdMsg.
struct RecordView {
    uint32_t id = 0;
    bool ext = false;
    size_t length = 0;     // the bytes the frame holds
    size_t dataOffset = 0; // where its data bytes lie in the record
    size_t capacity = 0;   // how many data bytes the record has
    size_t size = 0;       // the record's size
};

// Reads the fields through offsets and memcpy, since the id in a packed image need not be aligned
// for a direct load. The image must hold the whole record of the kind that fd names. The length is
// clamped here, so callers can rely on it never exceeding the capacity, whatever a script wrote
// into dlc.
RecordView viewOf(const uint8_t *image, bool fd)
{
    RecordView v;
    if (fd) {
        std::memcpy(&v.id, image + offsetof(TScriptFdMsg, id), sizeof v.id);
        // Any byte but 0 is True, as in Pascal.
        v.ext = image[offsetof(TScriptFdMsg, ext)] != 0;
        // For CAN FD, dlc is a code and not a count: code 13 means 32 bytes. The record's len
        // field is not consulted, so a script that changes only len changes nothing here.
        v.length = CanFdLength(std::min<uint8_t>(image[offsetof(TScriptFdMsg, dlc)], 15));
        v.dataOffset = offsetof(TScriptFdMsg, data);
        v.capacity = sizeof(TScriptFdMsg::data);
        v.size = sizeof(TScriptFdMsg);
    } else {
        std::memcpy(&v.id, image + offsetof(TScriptMsg, id), sizeof v.id);
        v.ext = image[offsetof(TScriptMsg, ext)] != 0;
        // In the classic record dlc counts bytes directly, and a value such as 12 is taken as 8.
        v.length = std::min<size_t>(image[offsetof(TScriptMsg, dlc)], sizeof(TScriptMsg::data));
        v.dataOffset = offsetof(TScriptMsg, data);
        v.capacity = sizeof(TScriptMsg::data);
        v.size = sizeof(TScriptMsg);
    }
    return v;
}

// The names of the signal routines of one record kind.
struct RecordRoutines {
    // The two tables below are filled by position, so a new member needs its name at the same
    // place in both. A new routine that takes a signal name also belongs, in lower case, in the
    // list in checkLiterals; otherwise its literals get neither a check nor a token.
    const char *messageName, *getSignal, *getSignalRaw, *signalLabel, *hasSignal, *setSignal, *setSignalRaw;
};
constexpr RecordRoutines kClassicRoutines{"MessageName", "GetSignal", "GetSignalRaw", "SignalLabel",
                                          "HasSignal",   "SetSignal", "SetSignalRaw"};
constexpr RecordRoutines kFdRoutines{"FdMessageName", "GetFdSignal", "GetFdSignalRaw", "FdSignalLabel",
                                     "HasFdSignal",   "SetFdSignal", "SetFdSignalRaw"};

} // namespace

// The state behind the bound routines. The functions and hooks registered on the engine program
// keep a plain pointer to it, so it has to outlive every use of that program.
struct TScriptSignals::Impl {
    const TDatabaseSet *databases = nullptr;

    // What a literal name resolved to; a call site's token is its index + 1.
    struct Resolved {
        std::string signal;                  // empty for a message name
        // Points into the databases the script was compiled against; null also when no database
        // was known at compile time.
        const TDbMessage *message = nullptr; // named in the literal (or NewMessage's)
        // The signal's index in the last message a frame of this site belonged to.
        const TDbMessage *cachedMessage = nullptr;
        int cachedSignal = -1;
    };
    // Filled during a compile and addressed by token afterwards. Entries may only be appended
    // while a compiled program is in use, because removing or reordering one would make tokens
    // point at another name.
    std::vector<Resolved> resolved;

    struct EventName {
        std::string name;  // as written, without the prefix
        std::string routine;
    };
    // Collected by the routine warning hook during the compile and read by bindMessageEvents after
    // it.
    std::vector<EventName> eventNames;

    // The frame decoded last: its packed record (TScriptFdMsg when lastFd) and its signals.
    std::array<uint8_t, sizeof(TScriptFdMsg)> lastImage{};
    const TDbFrameMatch *lastMatch = nullptr;
    // False whenever decoded may not belong to lastImage; frame() then decodes again even if the
    // bytes are equal.
    bool lastValid = false;
    bool lastFd = false;
    std::vector<TDecodedSignal> decoded;

    // A set without a single database counts as none, so names are then left unchecked instead of
    // being reported as unknown.
    bool databasesKnown() const { return databases && !databases->databases().empty(); }

    engine::LiteralVerdict checkLiterals(const engine::LiteralCall &call);
    engine::LiteralVerdict checkSignalLiteral(std::string_view name, std::string_view routine);
    engine::LiteralVerdict checkMessageLiteral(std::string_view name);

    // The database's view of a frame record; raises with the routine's name when none knows it.
    const TDbFrameMatch &frame(engine::HostCall &call, const char *routine, const uint8_t *image, bool fd = false);
    // The index of the call's signal in the frame's message; raises when it has none of that name.
    int signalIndex(engine::HostCall &call, const char *routine, const TDbMessage &message, int nameArg);
    // The reference points into decoded, so it holds only until another frame is decoded or the
    // databases are set.
    const TDecodedSignal &presentSignal(engine::HostCall &call, const char *routine, int nameArg, bool fd = false);
    const TDbMessage &namedMessage(engine::HostCall &call, const char *routine, int nameArg);
    void setSignal(engine::HostCall &call, const char *routine, bool raw, bool fd = false);
    // The message's frame with the signals' initial values, into data of capacity bytes.
    void initialValues(engine::HostCall &call, const char *routine, const TDbMessage &message, uint8_t *data,
                       size_t capacity);
};

// Chooses the check by function and parameter position: parameter 0 of NewMessage and NewFdMessage
// is a message name, parameter 1 of the signal routines a signal name. The first literal in such a
// place settles the verdict and the rest are skipped. Other functions get the default verdict.
engine::LiteralVerdict TScriptSignals::Impl::checkLiterals(const engine::LiteralCall &call)
{
    static constexpr std::string_view signalRoutines[] = {
        "getsignal",   "getsignalraw",   "signallabel",   "hassignal",   "setsignal",   "setsignalraw",
        "getfdsignal", "getfdsignalraw", "fdsignallabel", "hasfdsignal", "setfdsignal", "setfdsignalraw"};
    // Pascal names ignore case, so the function name is lowered once and compared with the
    // lower-case list.
    std::string function(call.function);
    std::transform(function.begin(), function.end(), function.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (size_t i = 0; i < call.literals.size(); ++i) {
        const auto &[param, value] = call.literals[i];
        engine::LiteralVerdict verdict;
        if ((function == "newmessage" || function == "newfdmessage") && param == 0)
            verdict = checkMessageLiteral(value);
        else if (param == 1 && std::find(std::begin(signalRoutines), std::end(signalRoutines), function)
                     != std::end(signalRoutines))
            verdict = checkSignalLiteral(value, call.routine);
        else
            continue;
        // Tells the engine which of the call's literals the verdict is about; it is the position
        // in call.literals, not the parameter number.
        verdict.at = i;
        return verdict;
    }
    return {};
}

// Resolves a signal name at compile time. A qualified name must exist in that very message; a
// plain one passes if any message has such a signal, since the frame's message is known only at
// run time. Without databases everything passes, still gets a token, and is looked up when the
// call runs.
engine::LiteralVerdict TScriptSignals::Impl::checkSignalLiteral(std::string_view name, std::string_view routine)
{
    engine::LiteralVerdict verdict;
    const SignalName parts = splitSignalName(name);
    Resolved entry;
    entry.signal = std::string(parts.signal);
    if (databasesKnown()) {
        if (!parts.message.empty()) {
            entry.message = messageByName(databases, parts.message);
            if (!entry.message) {
                verdict.error = "unknown message " + inQuotes(parts.message);
                return verdict;
            }
            if (entry.message->signalIndex(parts.signal) < 0) {
                verdict.error = "unknown signal " + inQuotes(parts.signal) + " in message " + inQuotes(entry.message->name);
                return verdict;
            }
        } else if (!anyMessageHasSignal(databases, parts.signal)) {
            // In a message's own event the name is most likely meant for that message.
            const TDbMessage *own = startsWithNoCase(routine, kEventPrefix)
                ? messageByName(databases, routine.substr(kEventPrefix.size()))
                : nullptr;
            verdict.error = "unknown signal " + inQuotes(parts.signal);
            if (own)
                verdict.error += " in message " + inQuotes(own->name);
            return verdict;
        }
    }
    resolved.push_back(std::move(entry));
    // Taken after the push, so the first entry gets token 1. The run-time side treats only tokens
    // above 0 as resolved.
    verdict.token = int32_t(resolved.size());
    return verdict;
}

engine::LiteralVerdict TScriptSignals::Impl::checkMessageLiteral(std::string_view name)
{
    engine::LiteralVerdict verdict;
    Resolved entry;
    if (databasesKnown()) {
        entry.message = messageByName(databases, name);
        if (!entry.message) {
            verdict.error = "unknown message " + inQuotes(name);
            return verdict;
        }
        // Looks through all databases again, because messageByName stops at the first hit. A
        // duplicate is a warning and not an error: the first one is used, and the text names the
        // first two files.
        std::vector<const TSignalDatabase *> holders;
        for (const auto &database : databases->databases())
            if (database->findMessage(name))
                holders.push_back(database.get());
        if (holders.size() > 1)
            verdict.warning = "message " + inQuotes(name) + " is in both '" + fileNameOf(holders[0]->fileName)
                + "' and '" + fileNameOf(holders[1]->fileName) + "': the first is used";
    }
    resolved.push_back(std::move(entry));
    verdict.token = int32_t(resolved.size());
    return verdict;
}

// Returns the frame's match and leaves its signals in decoded. Reading several signals of one
// frame therefore decodes it once: the second call finds the same packed bytes and returns at
// once. The code after each raise counts on raise not returning, as match would be null there.
const TDbFrameMatch &TScriptSignals::Impl::frame(engine::HostCall &call, const char *routine, const uint8_t *image,
                                                 bool fd)
{
    const RecordView view = viewOf(image, fd);
    // Compares the whole record, not only id and data, so a changed dlc also forces a new decode:
    // it can make signals absent. The record kind is compared too, as the two images have
    // different layouts.
    if (lastValid && lastFd == fd && std::memcmp(image, lastImage.data(), view.size) == 0 && lastMatch)
        return *lastMatch;
    const TDbFrameMatch *match = databases ? databases->find(view.id, view.ext) : nullptr;
    if (!match) {
        lastValid = false;
        if (!databasesKnown())
            call.raise(std::string(routine) + ": no signal database is loaded");
        // Eight hex digits for an extended id and three for a standard one: 0x123 gives "123",
        // while extended 0x1ABCDE gives "001ABCDE (extended)".
        char id[16];
        std::snprintf(id, sizeof id, view.ext ? "%08X" : "%03X", unsigned(view.id));
        call.raise(std::string(routine) + ": no database knows the frame " + id + (view.ext ? " (extended)" : ""));
    }
    // Grows to the largest message of the set and not just to this one, so at most one resize is
    // needed for a given set.
    if (decoded.size() < match->decoder.signalCount())
        decoded.resize(databases->maxSignalCount());
    match->decoder.decode(image + view.dataOffset, view.length, decoded);
    // The image is kept because presentSignal reads the frame's length from it when it explains a
    // missing signal.
    std::memcpy(lastImage.data(), image, view.size);
    lastMatch = match;
    lastValid = true;
    lastFd = fd;
    return *match;
}

// Finds the signal by the call site's token when there is one, else by splitting and looking up
// the name argument. Both ways raise when the name is qualified with another message than the
// frame's or when the message lacks the signal, so the result is always a valid index into
// message.signals.
int TScriptSignals::Impl::signalIndex(engine::HostCall &call, const char *routine, const TDbMessage &message,
                                      int nameArg)
{
    const int32_t token = call.siteToken();
    if (token > 0 && size_t(token) <= resolved.size()) {
        Resolved &site = resolved[size_t(token - 1)];
        if (site.message && site.message != &message)
            call.raise(std::string(routine) + ": the frame is message " + inQuotes(message.name) + ", not "
                       + inQuotes(site.message->name));
        // One call site can see frames of different messages, for instance in a general OnMessage.
        // The lookup by name runs only when the message differs from the one seen last; a miss is
        // cached too, as -1.
        if (site.cachedMessage != &message) {
            site.cachedMessage = &message;
            site.cachedSignal = message.signalIndex(site.signal);
        }
        if (site.cachedSignal < 0)
            call.raise(std::string(routine) + ": unknown signal " + inQuotes(site.signal) + " in message "
                       + inQuotes(message.name));
        return site.cachedSignal;
    }
    const SignalName parts = splitSignalName(call.string(nameArg));
    if (!parts.message.empty() && parts.message != message.name)
        call.raise(std::string(routine) + ": the frame is message " + inQuotes(message.name) + ", not "
                   + inQuotes(parts.message));
    const int index = message.signalIndex(parts.signal);
    if (index < 0)
        call.raise(std::string(routine) + ": unknown signal " + inQuotes(parts.signal) + " in message "
                   + inQuotes(message.name));
    return index;
}

const TDecodedSignal &TScriptSignals::Impl::presentSignal(engine::HostCall &call, const char *routine, int nameArg,
                                                          bool fd)
{
    // The frame comes first: it fills decoded for this very message, and only then does the index
    // fit that array.
    const TDbFrameMatch &match = frame(call, routine, call.record(0), fd);
    const int index = signalIndex(call, routine, *match.message, nameArg);
    const TDecodedSignal &signal = decoded[size_t(index)];
    if (!signal.present) {
        const TDbSignal &wanted = match.message->signals[size_t(index)];
        // A signal can be absent for two reasons. If the frame is too short for it, the error
        // gives both sizes, as in "the frame has 2 bytes, the signal needs 4"; otherwise the
        // multiplexor value selects another group.
        const size_t needed = signalLayout(wanted).bytesNeeded;
        const size_t length = viewOf(lastImage.data(), lastFd).length;
        const std::string why = length < needed ? "the frame has " + bytesText(length) + ", the signal needs " + std::to_string(needed)
                                             : std::string("its multiplexor selects other signals");
        call.raise(std::string(routine) + ": signal " + inQuotes(wanted.name) + " is not in this frame of message "
                   + inQuotes(match.message->name) + " (" + why + ")");
    }
    return signal;
}

// A literal checked against databases already carries its message in the token. A computed name,
// or a literal compiled without databases, is looked up at each call.
const TDbMessage &TScriptSignals::Impl::namedMessage(engine::HostCall &call, const char *routine, int nameArg)
{
    const int32_t token = call.siteToken();
    if (token > 0 && size_t(token) <= resolved.size() && resolved[size_t(token - 1)].message)
        return *resolved[size_t(token - 1)].message;
    if (!databasesKnown())
        call.raise(std::string(routine) + ": no signal database is loaded");
    const std::string_view name = call.string(nameArg);
    const TDbMessage *message = messageByName(databases, name);
    if (!message)
        call.raise(std::string(routine) + ": unknown message " + inQuotes(name));
    return *message;
}

// Works on a copy of the script's record and writes it back in the last line, so a value that is
// refused raises before the script's variable has changed. The decode cache needs no reset: the
// next read compares the bytes and decodes again if they differ.
void TScriptSignals::Impl::setSignal(engine::HostCall &call, const char *routine, bool raw, bool fd)
{
    std::array<uint8_t, sizeof(TScriptFdMsg)> image{};
    const RecordView view = viewOf(call.record(0), fd);
    std::memcpy(image.data(), call.record(0), view.size);
    const TDbFrameMatch *match = databases ? databases->find(view.id, view.ext) : nullptr;
    if (!match) {
        // frame() raises the right error for an unknown frame
        frame(call, routine, image.data(), fd);
        return;
    }
    const TDbMessage &message = *match->message;
    const TDbSignal &signal = message.signals[size_t(signalIndex(call, routine, message, 1))];
    uint8_t *const data = image.data() + view.dataOffset;
    // The encoder gets the record's full capacity and not the frame's current length, so a signal
    // beyond the present dlc can be set; the length is adjusted further down.
    const TEncodeResult result = raw ? encodeRawSignal(message, signal, call.integer(2), data, view.capacity)
                                     : encodeSignal(message, signal, call.real(2), data, view.capacity);
    if (!result.ok) {
        // Only integer signals have a range that can be printed. For a physical value the
        // conversion is tried again on its own, to tell a value out of range from other refusals,
        // which keep the encoder's message.
        const bool outOfRange = signal.valueType == TDbValueType::Integer
            && (raw || !physicalToRaw(signal, call.real(2)).ok);
        if (outOfRange)
            call.raise(std::string(routine) + ": " + (raw ? "raw value " + std::to_string(call.integer(2))
                                                          : "value " + numberText(call.real(2)))
                       + " is outside the range of signal " + inQuotes(signal.name) + ": " + rangeText(signal, raw));
        call.raise(std::string(routine) + ": " + result.message);
    }
    // A frame shorter than the signal grows to the message's length.
    const size_t needed = signalLayout(signal).bytesNeeded;
    // A classic frame with dlc 2, a signal needing 4 bytes and a message of 8 bytes ends with dlc
    // 8. If the signal reaches past the message's stated length, the signal's need wins. A frame
    // that is long enough keeps its dlc, even when the message is longer.
    if (view.length < needed) {
        const size_t length = std::max<size_t>(needed, std::min<size_t>(message.length, view.capacity));
        if (fd) {
            const uint8_t dlc = CanFdDlcOf(unsigned(length));
            // The record stores the DLC code, and len is set from that code so that both fields
            // agree.
            image[offsetof(TScriptFdMsg, dlc)] = dlc;
            image[offsetof(TScriptFdMsg, len)] = CanFdLength(dlc);
        } else {
            image[offsetof(TScriptMsg, dlc)] = uint8_t(length);
        }
    }
    call.setRecord(0, image.data(), view.size);
}

// Expects data to be zeroed: signals without an initial value, and the multiplexed ones, are left
// as they are. Initial values are raw integers, so factor and offset are not applied.
void TScriptSignals::Impl::initialValues(engine::HostCall &call, const char *routine, const TDbMessage &message,
                                         uint8_t *data, size_t capacity)
{
    for (const TDbSignal &signal : message.signals) {
        // multiplexed signals would also set their multiplexor: only the others start with a value
        if (signal.isMultiplexed() || !signal.initialValue)
            continue;
        const TEncodeResult r = encodeRawSignal(message, signal, int64_t(*signal.initialValue), data,
                                                std::min<size_t>(message.length, capacity));
        if (!r.ok)
            call.raise(std::string(routine) + ": the initial value of " + inQuotes(signal.name) + ": " + r.message);
    }
}

TScriptSignals::TScriptSignals() : m_impl(std::make_unique<Impl>()) {}
TScriptSignals::~TScriptSignals() = default;

// The tokens and the bound events keep pointers into the set they were resolved against and are
// not touched here, so a script has to be compiled again after the set changes. Only the decode
// cache is reset.
void TScriptSignals::setDatabases(const TDatabaseSet *databases)
{
    m_databases = databases;
    m_impl->databases = databases;
    m_impl->lastValid = false;
    m_impl->lastMatch = nullptr;
    // sized once here, so decoding a frame never allocates
    m_impl->decoded.assign(databases ? databases->maxSignalCount() : 0, TDecodedSignal{});
}

// Has to run before the engine compiles: the hooks append to these lists, and entries left from an
// earlier compile would shift the tokens and bind events that no longer exist.
void TScriptSignals::beginCompile()
{
    m_impl->resolved.clear();
    m_impl->eventNames.clear();
    m_impl->lastValid = false;
    m_events.clear();
}

// An empty result means the header is fine or the routine is no message event. A message event is
// a procedure with one record parameter, by value or const; which of the two records it takes is
// found out later, in bindMessageEvents.
std::string TScriptSignals::checkMessageEventHeader(const engine::RoutineInfo &routine)
{
    if (!startsWithNoCase(routine.name, kEventPrefix))
        return {};
    const auto &params = routine.params;
    const bool byValue = params.size() == 1
        && (params[0].mode == engine::ParamMode::Value || params[0].mode == engine::ParamMode::Const);
    return !routine.hasResult && byValue && params[0].type == engine::TypeKind::Record
        ? ""
        : "Header for '" + routine.name + "' does not match.";
}

void TScriptSignals::registerOn(engine::Script &program)
{
    Impl *impl = m_impl.get();

    program.setLiteralHook([impl](const engine::LiteralCall &call) { return impl->checkLiterals(call); });
    // Besides giving warnings, this hook records the message events. The name is stored before the
    // checks, so an event with an unknown message is still listed, and bindMessageEvents leaves it
    // out.
    program.setRoutineWarningHook([impl](const engine::RoutineInfo &routine) -> std::string {
        if (!startsWithNoCase(routine.name, kEventPrefix))
            return {};
        const std::string name = routine.name.substr(kEventPrefix.size());
        impl->eventNames.push_back({name, routine.name});
        if (!impl->databasesKnown())
            return "no signal database is loaded for " + inQuotes(routine.name);
        if (!messageByName(impl->databases, name))
            return "unknown message " + inQuotes(name) + " for " + inQuotes(routine.name);
        return {};
    });

    // The same routines for both records: TScriptMsg and, named with "Fd", TScriptFdMsg.
    for (const RecordRoutines *routines : {&kClassicRoutines, &kFdRoutines}) {
        // Copied so that the lambdas below can capture the names by value; they run long after
        // this loop has ended.
        const RecordRoutines names = *routines;
        const bool fd = routines == &kFdRoutines;
        const std::string record = fd ? "TScriptFdMsg" : "TScriptMsg";
        program.addFunction(std::string("function ") + names.messageName + "(const msg: " + record + "): string;",
                            [impl, fd](engine::HostCall &call) {
            const RecordView msg = viewOf(call.record(0), fd);
            const TDbFrameMatch *match = impl->databases ? impl->databases->find(msg.id, msg.ext) : nullptr;
            // An unknown frame gives an empty name and no error, so a script can test for it
            // before it asks for signals.
            call.returnString(match ? match->message->name : std::string_view());
        });
        const std::string signalArgs = "(const msg: " + record + "; const Name: string)";
        program.addFunction(std::string("function ") + names.getSignal + signalArgs + ": Double;",
                            [impl, fd, names](engine::HostCall &call) {
            call.returnReal(impl->presentSignal(call, names.getSignal, 1, fd).value);
        });
        program.addFunction(std::string("function ") + names.getSignalRaw + signalArgs + ": Int64;",
                            [impl, fd, names](engine::HostCall &call) {
            call.returnInteger(impl->presentSignal(call, names.getSignalRaw, 1, fd).raw);
        });
        program.addFunction(std::string("function ") + names.signalLabel + signalArgs + ": string;",
                            [impl, fd, names](engine::HostCall &call) {
            call.returnString(impl->presentSignal(call, names.signalLabel, 1, fd).label());
        });
        program.addFunction(std::string("function ") + names.hasSignal + signalArgs + ": Boolean;",
                            [impl, fd, names](engine::HostCall &call) {
            const uint8_t *image = call.record(0);
            const RecordView msg = viewOf(image, fd);
            // Looked up before frame() is called, because frame() raises for an unknown frame
            // while this routine has to answer False.
            const TDbFrameMatch *match = impl->databases ? impl->databases->find(msg.id, msg.ext) : nullptr;
            if (!match)
                return call.returnBoolean(false);
            impl->frame(call, names.hasSignal, image, fd);
            const std::string_view signal = splitSignalName(call.string(1)).signal;
            // A call site with a token goes through signalIndex, which raises if the frame's
            // message has no such signal. For a computed name the plain lookup gives -1, and the
            // answer is False.
            const int index = call.siteToken() > 0 ? impl->signalIndex(call, names.hasSignal, *match->message, 1)
                                                   : match->message->signalIndex(signal);
            call.returnBoolean(index >= 0 && impl->decoded[size_t(index)].present);
        });
        // The record is a var parameter here, as setSignal writes the changed image back into the
        // script's variable.
        const std::string setArgs = "(var msg: " + record + "; const Name: string; Value: ";
        program.addFunction(std::string("procedure ") + names.setSignal + setArgs + "Double);",
                            [impl, fd, names](engine::HostCall &call) { impl->setSignal(call, names.setSignal, false, fd); });
        program.addFunction(std::string("procedure ") + names.setSignalRaw + setArgs + "Int64);",
                            [impl, fd, names](engine::HostCall &call) {
            impl->setSignal(call, names.setSignalRaw, true, fd);
        });
    }
    program.addFunction("function NewMessage(const Name: string): TScriptMsg;", [impl](engine::HostCall &call) {
        const TDbMessage &message = impl->namedMessage(call, "NewMessage", 0);
        TScriptMsg msg;
        // Tested before the length goes into the one-byte dlc. A message of 12 bytes is refused
        // here and needs NewFdMessage.
        if (message.length > sizeof msg.data)
            call.raise("NewMessage: message " + inQuotes(message.name) + " has " + std::to_string(message.length)
                       + " bytes; TScriptMsg carries at most 8 (NewFdMessage builds its CAN FD record)");
        msg.id = message.id;
        msg.ext = message.extended;
        msg.dlc = message.length;
        impl->initialValues(call, "NewMessage", message, msg.data, sizeof msg.data);
        call.returnRecord(&msg, sizeof msg);
    });
    // CAN FD records: the DLC code of the message's length, its bit-rate switch.
    program.addFunction("function NewFdMessage(const Name: string): TScriptFdMsg;", [impl](engine::HostCall &call) {
        const TDbMessage &message = impl->namedMessage(call, "NewFdMessage", 0);
        TScriptFdMsg msg;
        msg.id = message.id;
        msg.ext = message.extended;
        msg.dlc = std::min<uint8_t>(CanFdDlcOf(message.length), 15);
        msg.len = CanFdLength(msg.dlc);
        msg.brs = message.bitRateSwitch;
        impl->initialValues(call, "NewFdMessage", message, msg.data, sizeof msg.data);
        call.returnRecord(&msg, sizeof msg);
    });
}

// Runs after a successful compile, when the routines have handles. Events whose message is unknown
// or whose procedure is not found are skipped, so each entry kept has a valid message and handle.
void TScriptSignals::bindMessageEvents(const engine::Script &program)
{
    m_events.clear();
    for (const Impl::EventName &event : m_impl->eventNames) {
        const TDbMessage *message = messageByName(m_databases, event.name);
        const int handle = message ? program.findProc(event.routine) : -1;
        if (handle < 0)
            continue;
        const engine::RoutineInfo routine = program.routineInfo(handle);
        // Equal length plus a matching prefix amounts to a comparison of the whole type name
        // without regard to case.
        const bool fd = !routine.params.empty() && routine.params[0].typeName.size() == 12
                        && startsWithNoCase(routine.params[0].typeName, "TScriptFdMsg");
        m_events.push_back({message, handle, fd});
    }
    // Sorted by the message's address only so that messageEvent can use a binary search; the order
    // has no other meaning.
    std::sort(m_events.begin(), m_events.end(),
              [](const Event &a, const Event &b) { return a.message < b.message; });
}

// Gives the handle of the event for this frame, or -1 when there is none, which the host's
// runCaptured takes as nothing to call.
int TScriptSignals::messageEvent(uint32_t id, bool extended, bool fd) const
{
    // Leaves before the database lookup for scripts without message events, since this is asked
    // for each frame.
    if (m_events.empty() || !m_databases)
        return -1;
    const TDbFrameMatch *match = m_databases->find(id, extended);
    if (!match)
        return -1;
    const auto at = std::lower_bound(m_events.begin(), m_events.end(), match->message,
                                     [](const Event &e, const TDbMessage *m) { return e.message < m; });
    // lower_bound may stop at the next larger message, so equality is checked. The record kind
    // must match as well: an event written for TScriptFdMsg is not called with a classic frame,
    // whose record is smaller.
    return at != m_events.end() && at->message == match->message && at->fd == fd ? at->handle : -1;
}
