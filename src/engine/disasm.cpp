// SPDX-License-Identifier: GPL-3.0-or-later
// The disassembler: one line per instruction, from the opcode table.
#include "engine/bytecode.h"

#include <cstdio>

namespace engine {

namespace {
// Both tables expand the same list in opcodes.h, so an opcode's name and its format string sit at
// the same index.
const char* const kNames[] = {
#define OP(name, format) #name,
#include "engine/opcodes.h"
#undef OP
};
const char* const kFormats[] = {
#define OP(name, format) format,
#include "engine/opcodes.h"
#undef OP
};
}  // namespace

const char* opName(int op) { return op >= 0 && op < OP_COUNT ? kNames[op] : "?"; }
// Four dashes stand in for an unknown opcode, so the operand loop can still read four letters and
// prints no operands.
const char* opFormat(int op) { return op >= 0 && op < OP_COUNT ? kFormats[op] : "----"; }

std::string disassembleRoutine(const Compiled& prog, const Routine& r) {
    std::string out = r.name + " (frame " + std::to_string(r.frameSize) + " cells)\n";
    for (size_t i = 0; i < r.code.size(); ++i) {
        const Ins& in = r.code[i];
        char buf[160];
        // r.lines runs parallel to r.code, so a pass that adds or removes instructions must keep
        // the two aligned.
        int n = std::snprintf(buf, sizeof buf, "%5zu  %4d:%-3d %-9s", i, r.lines[i].row, r.lines[i].col, opName(in.op));
        std::string line(buf, size_t(n));
        const char* fmt = opFormat(in.op);
        // Format letter k describes vals[k], so this order is fixed: "RRJ-" with a=2, b=3, c=7
        // prints "r2 r3 ->7".
        int vals[4] = {in.a, in.b, in.c, in.x};
        for (int k = 0; k < 4; ++k) {
            char f = fmt[k];
            if (f == '-') continue;
            std::string part;
            switch (f) {
            case 'R': part = "r" + std::to_string(vals[k]); break;
            case 'G': part = "g" + std::to_string(vals[k]); break;
            case 'J': part = "->" + std::to_string(vals[k]); break;
            case 'K': part = "k" + std::to_string(vals[k]) + "(" +
                             std::to_string(size_t(vals[k]) < prog.consts.size() ? prog.consts[size_t(vals[k])].i : 0) + ")";
                break;
            // The cast turns a negative index into a huge one, so one comparison rejects both ends
            // of the range.
            case 'F': part = size_t(vals[k]) < prog.routines.size() ? prog.routines[size_t(vals[k])].name : "?"; break;
            case 'H': part = size_t(vals[k]) < prog.hosts.size() ? prog.hosts[size_t(vals[k])].name : "?"; break;
            case 'S': part = size_t(vals[k]) < prog.strings.size() ? "'" + std::string(strView(prog.strings[size_t(vals[k])])) + "'" : "?"; break;
            case 'T': part = "type" + std::to_string(vals[k]); break;
            case 'A': part = "arr" + std::to_string(vals[k]); break;
            default: part = std::to_string(vals[k]); break;
            }
            line += " " + part;
        }
        out += line + "\n";
    }
    // Ranges print as half-open: start 4 and end 9 give "[4,9)", instructions 4 to 8.
    for (auto& t : r.tries)
        out += "  try [" + std::to_string(t.start) + "," + std::to_string(t.end) + ") -> " + std::to_string(t.handler) +
               " exc r" + std::to_string(t.excSlot) + "\n";
    return out;
}

}  // namespace engine
