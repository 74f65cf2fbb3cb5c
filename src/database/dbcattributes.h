// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Attribute defaults and assignments of a DBC file, and the attributes that change what a message or
// signal means (GenMsgCycleTime, GenSigStartValue, VFrameFormat, CANFD_BRS, ProtocolType, BusType).

#include "database/dbclexer.h"
#include "database/signaldatabase.h"

#include <functional>
#include <string>
#include <string_view>

// An attribute value as written: a number or a string (an enum's index or its text).
struct TDbcAttributeLiteral {
    TDbcToken where;
    bool isText = false;
    std::string_view text;   // a string's text is the database's; a number's is the source's
};

class TDbcAttributes {
public:
    using Warn = std::function<void(std::string)>;
    using WarnAt = std::function<void(const TDbcToken&, std::string)>;

    explicit TDbcAttributes(TSignalDatabase& db) : m_db(db) {}

    void setDefault(std::string_view name, const TDbcAttributeLiteral& literal, const Warn& warn);
    // assignment has its object filled in; its definition and value come from name and literal.
    // warn tells about the attribute, warnValue about its value.
    void assign(std::string_view name, const TDbcAttributeLiteral& literal, TDbAttributeAssignment assignment,
                const Warn& warn, const Warn& warnValue);
    // Fills cycle times, initial values, FD, BRS and J1939 flags from assignments and defaults.
    void applyMeanings(TSignalDatabase& db, const WarnAt& warn);

private:
    bool convert(const TDbAttributeDefinition& def, const TDbcAttributeLiteral& literal, TDbAttributeValue& value,
                 const Warn& warn);
    TSignalDatabase& m_db;
};

// The text of an enum value, or a string value; empty for others.
std::string_view attributeText(const TDbAttributeDefinition& def, const TDbAttributeValue& value);
// A number value (an enum's index); nullopt for strings that are no number.
std::optional<double> attributeNumber(const TDbAttributeValue& value);
