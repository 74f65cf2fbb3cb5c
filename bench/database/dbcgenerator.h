// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DBC text like that of real networks, for benchmarks: per message 8 signals (a third Motorola),
// every fourth message multiplexed, comments, value descriptions and attributes as tools write them.
//
//   std::string text = generateDbc(20 * 1024 * 1024);   // about that many bytes
//   generateDbc(size, 1, false): messages and signals only, the densest a file gets

#include <cstddef>
#include <cstdint>
#include <string>

// Builds the text in one pass over message number m. The message blocks go straight into out,
// while comments, attributes and value descriptions collect in strings of their own, because they
// must follow the last message. The size is checked before each message, so the result overshoots
// targetBytes by up to one message plus the attribute definitions, and a target smaller than the
// header yields a header with no messages.
inline std::string generateDbc(size_t targetBytes, uint32_t seed = 1, bool withExtras = true)
{
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state](uint32_t range) {
        // A linear congruential generator that relies on uint32_t wrapping around. The low bits of
        // such a generator repeat quickly, so the lowest eight are dropped before the modulo.
        // range must not be 0.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    static const char* const units[] = {"", "rpm", "km/h", "degC", "%", "V", "A", "bar", "Nm", "s"};
    std::string out;
    out.reserve(targetBytes + 4096);
    out += "VERSION \"\"\n\n\nNS_ :\n\tNS_DESC_\n\tCM_\n\tBA_DEF_\n\tBA_\n\tVAL_\n\tCAT_DEF_\n\tCAT_\n\tFILTER\n"
           "\tBA_DEF_DEF_\n\tEV_DATA_\n\tENVVAR_DATA_\n\tSGTYPE_\n\tSGTYPE_VAL_\n\tBA_DEF_SGTYPE_\n\tBA_SGTYPE_\n"
           "\tSIG_TYPE_REF_\n\tVAL_TABLE_\n\tSIG_GROUP_\n\tSIG_VALTYPE_\n\tSIGTYPE_VALTYPE_\n\tBO_TX_BU_\n"
           "\tBA_DEF_REL_\n\tBA_REL_\n\tBA_DEF_DEF_REL_\n\tBU_SG_REL_\n\tBU_EV_REL_\n\tBU_BO_REL_\n\tSG_MUL_VAL_\n\nBS_:\n\nBU_:";
    for (int n = 0; n < 40; ++n)
        out += " ECU_" + std::to_string(n);
    out += "\n\n\n";
    std::string comments, attributes, values;
    // Statements after the messages take about half as much room as the messages.
    for (uint32_t m = 0; out.size() + (withExtras ? comments.size() + attributes.size() + values.size() : 0) < targetBytes;
         ++m) {
        const bool extended = m % 3 == 0 || m > 0x7FF;
        // Bit 31 marks an extended identifier in DBC, so m = 3 is written as 0x90000003, or
        // 2415919107. Numbers above 0x7FF do not fit an 11-bit identifier and are therefore always
        // extended.
        const uint32_t id = extended ? (0x80000000u | (0x10000000u + m)) : m;
        const std::string idText = std::to_string(id);
        const bool muxed = m % 4 == 3;
        out += "BO_ " + idText + " Message_" + std::to_string(m) + ": 8 ECU_" + std::to_string(next(40)) + "\n";
        for (int s = 0; s < 8; ++s) {
            const bool motorola = s % 3 == 2;
            const int length = 8;
            const int byte = s;
            // Each signal fills byte s. DBC gives the most significant bit as the start of a
            // Motorola signal and the least significant for Intel: s = 2 starts at 23 and covers
            // 23 down to 16, s = 3 starts at 24.
            const int start = motorola ? byte * 8 + 7 : byte * 8;
            std::string mux;
            // Signal 0 is the multiplexor, signals 1 to 3 are in every frame, and 4 to 7 alternate
            // between selector values 0 and 1.
            if (muxed && s == 0)
                mux = " M";
            else if (muxed && s >= 4)
                mux = " m" + std::to_string(s % 2);
            const std::string name = "Signal_" + std::to_string(m) + "_" + std::to_string(s);
            out += " SG_ " + name + mux + " : " + std::to_string(start) + "|" + std::to_string(length) + "@"
                   + (motorola ? "0" : "1") + (s % 5 == 1 ? "-" : "+") + " (" + (s % 2 ? "0.5" : "1") + ","
                   + (s % 4 == 1 ? "-40" : "0") + ") [0|255] \"" + units[next(10)] + "\" ECU_"
                   + std::to_string(next(40)) + (s % 3 == 0 ? ",ECU_" + std::to_string(next(40)) : "") + "\n";
            if (s == 1)
                comments += "CM_ SG_ " + idText + " " + name + " \"Measured value " + std::to_string(s)
                            + " of the unit, filtered\";\n";
            if (s == 2)
                values += "VAL_ " + idText + " " + name + " 0 \"Off\" 1 \"On\" 2 \"Error\" 3 \"Not available\" ;\n";
            if (s == 3)
                attributes += "BA_ \"GenSigStartValue\" SG_ " + idText + " " + name + " 0;\n";
        }
        out += "\n";
        comments += "CM_ BO_ " + idText + " \"Message " + std::to_string(m) + " of the network\";\n";
        // Drawn even without extras, so that withExtras does not shift the random sequence of the
        // messages that follow. The values run from 10 to 1000, inside the range defined below.
        attributes += "BA_ \"GenMsgCycleTime\" BO_ " + idText + " " + std::to_string(10 * (1 + next(100))) + ";\n";
    }
    if (!withExtras)
        return out;
    out += comments;
    // The definitions come before the BA_ lines that use them.
    out += "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\nBA_DEF_ SG_ \"GenSigStartValue\" INT 0 100000;\n"
           "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\nBA_DEF_DEF_ \"GenSigStartValue\" 0;\n";
    out += attributes;
    out += values;
    return out;
}
