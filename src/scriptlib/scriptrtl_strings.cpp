// SPDX-License-Identifier: GPL-3.0-or-later
// String routines of the scripts beyond the engine's own: StringReplace,
// SameText, BoolToStr and QuotedStr. Letters compare as ASCII, as CompareText does.

#include "scriptlib/scriptrtl_parts.h"

#include "engine/engine.h"

#include <string>
#include <string_view>

namespace {

// String routines for the scripts, built on an ASCII upper-casing that leaves bytes outside a to z
// as they are, so accented UTF-8 letters match only in the same case. StringReplace searches
// through findFrom, which uses the plain find when case counts and sameText at each position when
// it does not. Registration adds the flag types before the function whose declaration names them.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

size_t findFrom(std::string_view text, std::string_view pattern, size_t from, bool ignoreCase)
{
    if (!ignoreCase)
        return text.find(pattern, from);
    // Stops where the pattern no longer fits, so a pattern longer than the remaining text is not
    // found.
    for (size_t i = from; i + pattern.size() <= text.size(); ++i)
        if (sameText(text.substr(i, pattern.size()), pattern))
            return i;
    return std::string_view::npos;
}

} // namespace

std::string rtlStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                             bool replaceAll, bool ignoreCase)
{
    // An empty pattern would match at every position without moving from forward, and the loop
    // would not end.
    if (oldPattern.empty())
        return std::string(text);
    std::string result;
    size_t from = 0;
    // The search goes on behind each match in the original text, so inserted text is not searched
    // again and matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t at; (at = findFrom(text, oldPattern, from, ignoreCase)) != std::string_view::npos;) {
        result.append(text.substr(from, at - from)).append(newPattern);
        from = at + oldPattern.size();
        if (!replaceAll)
            break;
    }
    // from is at most the text's size, where substr gives an empty view, so a match at the very
    // end is fine.
    result.append(text.substr(from));
    return result;
}

void registerRtlStringRoutines(engine::Script &script)
{
    script.addType("TReplaceFlag", "(rfReplaceAll, rfIgnoreCase)");
    script.addType("TReplaceFlags", "set of TReplaceFlag");
    script.addFunction("function StringReplace ( const S, OldPattern, NewPattern : string; Flags : TReplaceFlags ) : string;",
                       [](engine::HostCall &call) {
        // The set as its bit image: bit 0 rfReplaceAll, bit 1 rfIgnoreCase.
        const uint8_t flags = call.record(3)[0];
        // A flags value of 3 replaces all and ignores case; 0 replaces the first exact match only.
        call.returnString(rtlStringReplace(call.string(0), call.string(1), call.string(2), flags & 1, flags & 2));
    });
    script.addFunction("function SameText ( const S1, S2 : string ) : Boolean;", [](engine::HostCall &call) {
        call.returnBoolean(sameText(call.string(0), call.string(1)));
    });
    // True is -1 as an ordinal text, 'True' with UseBoolStrs.
    script.addFunction("function BoolToStr ( B : Boolean; UseBoolStrs : Boolean = False ) : string;",
                       [](engine::HostCall &call) {
        const bool value = call.boolean(0);
        call.returnString(call.boolean(1) ? (value ? "True" : "False") : (value ? "-1" : "0"));
    });
    script.addFunction("function QuotedStr ( const S : string ) : string;", [](engine::HostCall &call) {
        const std::string_view text = call.string(0);
        std::string quoted = "'";
        // Quotes inside are doubled, so it's becomes 'it''s' and an empty string becomes ''.
        for (char c : text) {
            quoted += c;
            if (c == '\'')
                quoted += c;
        }
        call.returnString(quoted + "'");
    });
}
