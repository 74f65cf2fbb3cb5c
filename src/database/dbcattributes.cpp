// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/dbcattributes.h"

#include "database/dbcnumbers.h"

#include <cmath>

// Converts DBC attribute literals to typed values and derives message and signal properties from
// them. Defaults and assignments both find their definition by name and pass through the same
// conversion, which warns and stores nothing when a value doesn't fit. The results collect in the
// database's definitions and its assignment list. applyMeanings then reads both, so it has to run
// after the messages, defaults and assignments are in place. There an assignment beats a default,
// and a later assignment beats an earlier one.
static const char* objectText(TDbObjectKind k)
{
    switch (k) {
    case TDbObjectKind::Network: return "the network";
    case TDbObjectKind::Node: return "nodes (BU_)";
    case TDbObjectKind::Message: return "messages (BO_)";
    case TDbObjectKind::Signal: return "signals (SG_)";
    case TDbObjectKind::EnvironmentVariable: return "environment variables (EV_)";
    }
    return "";
}

// The result is a view, of the text that value refers to or of a label in def, and copies nothing.
// An enum index outside the label list gives empty text, as a plain number does.
std::string_view attributeText(const TDbAttributeDefinition& def, const TDbAttributeValue& value)
{
    if (const auto* s = std::get_if<std::string_view>(&value))
        return *s;
    if (def.type == TDbAttributeType::Enum)
        if (const auto* i = std::get_if<int64_t>(&value))
            if (*i >= 0 && size_t(*i) < def.enumValues.size())
                return def.enumValues[size_t(*i)];
    return {};
}

// Text goes through the number parser, so a string attribute holding "100" counts as 100.
std::optional<double> attributeNumber(const TDbAttributeValue& value)
{
    if (const auto* i = std::get_if<int64_t>(&value))
        return double(*i);
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    return parseDbcDouble(std::get<std::string_view>(value));
}

// value is written only when the result is true, so callers can drop it on false without cleaning
// up.
bool TDbcAttributes::convert(const TDbAttributeDefinition& def, const TDbcAttributeLiteral& literal,
                             TDbAttributeValue& value, const Warn& warn)
{
    const std::string name(def.name);
    switch (def.type) {
    case TDbAttributeType::Int:
    case TDbAttributeType::Hex:
    case TDbAttributeType::Float: {
        const std::optional<double> d = parseDbcDouble(literal.text);
        if (!d) {
            warn("attribute " + name + ": '" + std::string(literal.text) + "' is not a number; ignored");
            return false;
        }
        // Int and Hex accept fractions and round them, halves away from zero: "2.5" is stored as
        // 3.
        if (def.type == TDbAttributeType::Float)
            value = *d;
        else
            value = int64_t(std::llround(*d));
        return true;
    }
    case TDbAttributeType::String:
        // A quoted text is in the database's storage already. An unquoted one still points into
        // the source, so it is stored first and the value doesn't depend on the source text.
        value = literal.isText ? literal.text : m_db.storeString(literal.text);
        return true;
    case TDbAttributeType::Enum:
        // An unquoted number is an index first. If it is out of range it may still equal a label:
        // with the labels "0" and "5", a bare 5 is no index but matches the second label and gives
        // 1.
        if (!literal.isText) {
            const std::optional<uint64_t> index = parseDbcUnsigned(literal.text);
            if (index && *index < def.enumValues.size()) {
                value = int64_t(*index);
                return true;
            }
        }
        // Labels go before the index reading of a quoted text: with the labels "1" and "0", the
        // string "1" gives index 0. Of two equal labels the first is taken.
        for (size_t i = 0; i < def.enumValues.size(); ++i)
            if (def.enumValues[i] == literal.text) {
                value = int64_t(i);
                return true;
            }
        // An index written as a string ("1") is read too.
        if (literal.isText)
            if (const std::optional<uint64_t> index = parseDbcUnsigned(literal.text))
                if (*index < def.enumValues.size()) {
                    value = int64_t(*index);
                    return true;
                }
        warn("attribute " + name + ": '" + std::string(literal.text) + "' is none of its " +
             std::to_string(def.enumValues.size()) + " enum values; ignored");
        return false;
    }
    return false;
}

void TDbcAttributes::setDefault(std::string_view name, const TDbcAttributeLiteral& literal, const Warn& warn)
{
    const int index = m_db.findAttributeDefinition(name);
    if (index < 0) {
        warn("BA_DEF_DEF_ for attribute " + std::string(name) + ", which no BA_DEF_ defines; ignored");
        return;
    }
    TDbAttributeDefinition& def = m_db.attributeDefinitions[size_t(index)];
    TDbAttributeValue value;
    // A rejected literal leaves an earlier default in place, while an accepted one replaces it.
    if (convert(def, literal, value, warn))
        def.defaultValue = value;
}

void TDbcAttributes::assign(std::string_view name, const TDbcAttributeLiteral& literal,
                            TDbAttributeAssignment assignment, const Warn& warn, const Warn& warnValue)
{
    const int index = m_db.findAttributeDefinition(name);
    if (index < 0) {
        warn("attribute " + std::string(name) + " is not defined by a BA_DEF_; ignored");
        return;
    }
    const TDbAttributeDefinition& def = m_db.attributeDefinitions[size_t(index)];
    // The kind in the definition must equal the kind being assigned to, so a message attribute
    // never ends up on a signal.
    if (def.object != assignment.object) {
        warn("attribute " + std::string(name) + " is defined for " + objectText(def.object) + ", not for "
             + objectText(assignment.object) + "; ignored");
        return;
    }
    // The conversion runs before the test for -2 below, so a bad value is reported even where the
    // assignment is then dropped.
    if (!convert(def, literal, assignment.value, warnValue))
        return;
    assignment.definition = index;
    if (assignment.message == -2)
        return;   // signals of no frame keep no attributes
    // Appending keeps the order of the calls, which applyMeanings needs to let the last assignment
    // win.
    m_db.attributes.push_back(std::move(assignment));
}

namespace {
enum class FrameFormat { Unknown, Standard, Extended, J1939, StandardFd, ExtendedFd };

FrameFormat frameFormat(const TDbAttributeDefinition& def, const TDbAttributeValue& value)
{
    // Labels decide before numbers, because an enum's index depends on the order in which the file
    // lists its labels. With "J1939PG" as the first label, index 0 means J1939, not Standard.
    std::string_view text = attributeText(def, value);
    if (text.empty() && def.type != TDbAttributeType::String) {
        // Vector's numbering, for files that declare it as a number.
        if (const std::optional<double> n = attributeNumber(value)) {
            switch (int(*n)) {
            case 0: return FrameFormat::Standard;
            case 1: return FrameFormat::Extended;
            case 3: return FrameFormat::J1939;
            case 14: return FrameFormat::StandardFd;
            case 15: return FrameFormat::ExtendedFd;
            default: return FrameFormat::Unknown;
            }
        }
    }
    if (text == "StandardCAN") return FrameFormat::Standard;
    if (text == "ExtendedCAN") return FrameFormat::Extended;
    if (text == "J1939PG") return FrameFormat::J1939;
    if (text == "StandardCAN_FD") return FrameFormat::StandardFd;
    if (text == "ExtendedCAN_FD") return FrameFormat::ExtendedFd;
    return FrameFormat::Unknown;
}

// Enums and strings are on only for the spellings listed here, compared exactly; other text is
// off. An enum is judged by its label, so index 1 with the label "No" is off. Numeric types are on
// for any value but 0.
bool isOn(const TDbAttributeDefinition& def, const TDbAttributeValue& value)
{
    if (def.type == TDbAttributeType::Enum || def.type == TDbAttributeType::String) {
        const std::string_view t = attributeText(def, value);
        return t == "1" || t == "Yes" || t == "yes" || t == "true" || t == "TRUE" || t == "ON" || t == "on";
    }
    const std::optional<double> n = attributeNumber(value);
    return n && *n != 0.0;
}
} // namespace

void TDbcAttributes::applyMeanings(TSignalDatabase& db, const WarnAt& warn)
{
    // An attribute the file doesn't define gives a negative index. It has to be tested before
    // def() uses it; assignments carry the index of a real definition, so comparing them with a
    // negative one simply fails.
    const int cycle = db.findAttributeDefinition("GenMsgCycleTime");
    const int start = db.findAttributeDefinition("GenSigStartValue");
    const int format = db.findAttributeDefinition("VFrameFormat");
    const int brs = db.findAttributeDefinition("CANFD_BRS");
    const int protocol = db.findAttributeDefinition("ProtocolType");
    const int bus = db.findAttributeDefinition("BusType");
    auto def = [&](int i) -> const TDbAttributeDefinition& { return db.attributeDefinitions[size_t(i)]; };

    // Network attributes, then defaults, then each assignment.
    auto networkText = [&](int i) -> std::string_view {
        // An undefined attribute reads as empty text, which equals neither network name tested
        // below.
        if (i < 0)
            return {};
        std::string_view text;
        if (def(i).defaultValue)
            text = attributeText(def(i), *def(i).defaultValue);
        // The loop doesn't stop at the first hit, so the last network assignment replaces the
        // default and the ones before it.
        for (const TDbAttributeAssignment& a : db.attributes)
            if (a.definition == i && a.object == TDbObjectKind::Network)
                text = attributeText(def(i), a.value);
        return text;
    };
    db.protocolType = networkText(protocol);
    db.busType = networkText(bus);
    const bool j1939Network = db.protocolType == "J1939";
    const bool fdNetwork = db.busType == "CAN FD";

    std::vector<FrameFormat> formats(db.messages.size(), FrameFormat::Unknown);
    std::vector<bool> formatAssigned(db.messages.size(), false);
    const bool hasDefaultFormat = format >= 0 && def(format).defaultValue;
    const FrameFormat defaultFormat = hasDefaultFormat ? frameFormat(def(format), *def(format).defaultValue)
                                                       : FrameFormat::Unknown;
    // Defaults reach all messages before any assignment is looked at; in the opposite order they
    // would overwrite the assigned values.
    for (TDbMessage& m : db.messages) {
        // Only a positive default counts as a cycle time; with 0 the message keeps what it had.
        if (cycle >= 0 && def(cycle).defaultValue)
            if (const std::optional<double> n = attributeNumber(*def(cycle).defaultValue); n && *n > 0)
                m.cycleTime = *n;
        if (brs >= 0 && def(brs).defaultValue)
            m.bitRateSwitch = isOn(def(brs), *def(brs).defaultValue);
        if (start >= 0 && def(start).defaultValue)
            if (const std::optional<double> n = attributeNumber(*def(start).defaultValue))
                for (TDbSignal& s : m.signals)
                    s.initialValue = *n;
    }
    // Messages start from the default format. formatAssigned records separately which ones got
    // their own, as that changes how the format weighs against the network below.
    std::fill(formats.begin(), formats.end(), defaultFormat);
    for (const TDbAttributeAssignment& a : db.attributes) {
        // Assignments that belong to no message, such as those of the network, are passed over;
        // the index is checked before it is used.
        if (a.message < 0 || size_t(a.message) >= db.messages.size())
            continue;
        TDbMessage& m = db.messages[size_t(a.message)];
        if (a.object == TDbObjectKind::Message) {
            if (a.definition == cycle) {
                const std::optional<double> n = attributeNumber(a.value);
                // An assigned 0 clears the default: with a default of 100 and an assignment of 0
                // the message ends up without a cycle time.
                m.cycleTime = n && *n > 0 ? n : std::nullopt;
            } else if (a.definition == brs) {
                m.bitRateSwitch = isOn(def(brs), a.value);
            } else if (a.definition == format) {
                formats[size_t(a.message)] = frameFormat(def(format), a.value);
                formatAssigned[size_t(a.message)] = true;
            }
        } else if (a.object == TDbObjectKind::Signal && a.definition == start && a.signal >= 0) {
            // A text that is no number leaves the default start value standing.
            if (const std::optional<double> n = attributeNumber(a.value))
                m.signals[size_t(a.signal)].initialValue = *n;
        }
    }
    for (size_t i = 0; i < db.messages.size(); ++i) {
        TDbMessage& m = db.messages[i];
        const FrameFormat f = formats[i];
        // A format assigned to the message overrules the network: StandardCAN in a CAN FD network
        // leaves fd off. A default format does so only outside J1939 networks, so there a default
        // of ExtendedCAN doesn't stop extended messages from being J1939.
        if (formatAssigned[i] || (f != FrameFormat::Unknown && !j1939Network)) {
            // J1939 needs a 29-bit identifier, so the flag stays off for an 11-bit message
            // whatever its format says.
            m.j1939 = f == FrameFormat::J1939 && m.extended;
            m.fd = f == FrameFormat::StandardFd || f == FrameFormat::ExtendedFd;
            const bool says29 = f == FrameFormat::Extended || f == FrameFormat::ExtendedFd || f == FrameFormat::J1939;
            const bool says11 = f == FrameFormat::Standard || f == FrameFormat::StandardFd;
            // Only an assigned format is reported; a default that doesn't suit would otherwise
            // warn for each message of the other identifier length.
            if (formatAssigned[i] && ((says29 && !m.extended) || (says11 && m.extended))) {
                TDbcToken at;
                // The message keeps just its line number, so the token made for the warning
                // carries nothing else.
                at.line = m.line;
                warn(at, "message " + std::string(m.name) + ": its VFrameFormat is a " + (says29 ? "29" : "11")
                             + "-bit format, its identifier is " + (m.extended ? "29" : "11")
                             + "-bit; the identifier decides");
            }
        } else {
            // Here the network decides, and a default FD format can still turn fd on.
            m.j1939 = j1939Network && m.extended;
            m.fd = fdNetwork || f == FrameFormat::StandardFd || f == FrameFormat::ExtendedFd;
        }
    }
}
