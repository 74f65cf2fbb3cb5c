// SPDX-License-Identifier: GPL-3.0-or-later
// Forwarded operands: an instruction that reads the integer its predecessor
// has just written takes it from the VM's accumulator instead of the frame,
// so a chain of arithmetic does not wait for each store to reach the next
// load. The register is still written; only the read is skipped. Applied to
// finished code: no jump, handler or entry may land on the instruction, since
// the accumulator holds the predecessor's result only when it ran just before.
#include "engine/bytecode.h"

#include <vector>

namespace engine {

bool setsForwarded(int op) {
    switch (op) {
    case OP_MOV: case OP_LOADI: case OP_GGET: case OP_PGET: case OP_PGET_FB: case OP_DIDX: case OP_DIDX_FB:
    case OP_ADD_I32: case OP_SUB_I32: case OP_MUL_I32: case OP_ADDK_I32:
    case OP_ADD_I64: case OP_SUB_I64: case OP_MUL_I64: case OP_ADDK_I64:
    case OP_MULK_I32: case OP_MULK_I64: case OP_DIVK_I32: case OP_DIVK_I64: case OP_MODK_I32: case OP_MODK_I64:
    case OP_ANDK: case OP_ORK: case OP_XORK:
    case OP_SHLK_I32: case OP_SHLK_I64: case OP_SHRK_I32: case OP_SHRK_I64:
    case OP_AND: case OP_OR: case OP_XOR:
    case OP_ADD_I32_FB: case OP_SUB_I32_FB: case OP_SUB_I32_FC: case OP_MUL_I32_FB:
    case OP_ADD_I64_FB: case OP_SUB_I64_FB: case OP_SUB_I64_FC: case OP_MUL_I64_FB:
    case OP_AND_FB: case OP_OR_FB: case OP_XOR_FB:
    case OP_ADDK_I32_FB: case OP_ADDK_I64_FB: case OP_MULK_I32_FB: case OP_MULK_I64_FB:
    case OP_DIVK_I32_FB: case OP_DIVK_I64_FB: case OP_MODK_I32_FB: case OP_MODK_I64_FB:
    case OP_ANDK_FB: case OP_ORK_FB: case OP_XORK_FB:
    case OP_SHLK_I32_FB: case OP_SHLK_I64_FB: case OP_SHRK_I32_FB: case OP_SHRK_I64_FB:
    case OP_NEG_I32: case OP_NEG_I64: case OP_NOTB:
    case OP_SEXT8: case OP_ZEXT8: case OP_SEXT16: case OP_ZEXT16: case OP_SEXT32: case OP_ZEXT32:
    case OP_EQ_I: case OP_NE_I: case OP_LT_I: case OP_LE_I: case OP_GT_I: case OP_GE_I:
    case OP_SLEN: case OP_SGETC: case OP_DGET: case OP_AGET:
    case OP_DGET_U8: case OP_DGET_S8: case OP_DGET_U16: case OP_DGET_S16: case OP_DGET_U32: case OP_DGET_S32:
        return true;
    default:
        return false;
    }
}

namespace {

// The forwarded form of op for its operand b (binary and immediate forms, loads).
int forwardedB(int op) {
    switch (op) {
    case OP_ADD_I32: return OP_ADD_I32_FB;
    case OP_SUB_I32: return OP_SUB_I32_FB;
    case OP_MUL_I32: return OP_MUL_I32_FB;
    case OP_ADD_I64: return OP_ADD_I64_FB;
    case OP_SUB_I64: return OP_SUB_I64_FB;
    case OP_MUL_I64: return OP_MUL_I64_FB;
    case OP_AND: return OP_AND_FB;
    case OP_OR: return OP_OR_FB;
    case OP_XOR: return OP_XOR_FB;
    case OP_ADDK_I32: return OP_ADDK_I32_FB;
    case OP_ADDK_I64: return OP_ADDK_I64_FB;
    case OP_MULK_I32: return OP_MULK_I32_FB;
    case OP_MULK_I64: return OP_MULK_I64_FB;
    case OP_DIVK_I32: return OP_DIVK_I32_FB;
    case OP_DIVK_I64: return OP_DIVK_I64_FB;
    case OP_MODK_I32: return OP_MODK_I32_FB;
    case OP_MODK_I64: return OP_MODK_I64_FB;
    case OP_ANDK: return OP_ANDK_FB;
    case OP_ORK: return OP_ORK_FB;
    case OP_XORK: return OP_XORK_FB;
    case OP_SHLK_I32: return OP_SHLK_I32_FB;
    case OP_SHLK_I64: return OP_SHLK_I64_FB;
    case OP_SHRK_I32: return OP_SHRK_I32_FB;
    case OP_SHRK_I64: return OP_SHRK_I64_FB;
    case OP_PGET: return OP_PGET_FB;
    case OP_DIDX: return OP_DIDX_FB;
    default: return -1;
    }
}

bool commutes(int op) {
    switch (op) {
    case OP_ADD_I32: case OP_MUL_I32: case OP_ADD_I64: case OP_MUL_I64: case OP_AND: case OP_OR: case OP_XOR:
        return true;
    default:
        return false;
    }
}

// The forwarded form of a conditional jump (or a store through a pointer) for its operand a.
int forwardedA(int op) {
    switch (op) {
    case OP_JT: return OP_JT_FA;
    case OP_JF: return OP_JF_FA;
    case OP_JEQ: return OP_JEQ_FA;
    case OP_JNE: return OP_JNE_FA;
    case OP_JLT: return OP_JLT_FA;
    case OP_JLE: return OP_JLE_FA;
    case OP_JGT: return OP_JGT_FA;
    case OP_JGE: return OP_JGE_FA;
    case OP_JEQK: return OP_JEQK_FA;
    case OP_JNEK: return OP_JNEK_FA;
    case OP_JLTK: return OP_JLTK_FA;
    case OP_JLEK: return OP_JLEK_FA;
    case OP_JGTK: return OP_JGTK_FA;
    case OP_JGEK: return OP_JGEK_FA;
    case OP_PSET: return OP_PSET_FA;
    default: return -1;
    }
}

// a < b is b > a: a two-register jump whose b is forwarded swaps its operands.
int mirrored(int op) {
    switch (op) {
    case OP_JEQ: return OP_JEQ;
    case OP_JNE: return OP_JNE;
    case OP_JLT: return OP_JGT;
    case OP_JLE: return OP_JGE;
    case OP_JGT: return OP_JLT;
    case OP_JGE: return OP_JLE;
    default: return -1;
    }
}

}  // namespace

namespace {

// a := a + step followed by a forwarded test of a against a register: one
// instruction that jumps, or skips the test (which no jump lands on).
void fuseLoopSteps(Routine& r) {
    for (size_t i = 0; i + 1 < r.code.size(); ++i) {
        Ins& step = r.code[i];
        const Ins& test = r.code[i + 1];
        if (test.op != OP_JLE_FA && test.op != OP_JLT_FA) continue;
        if (test.c < 0 || test.c > 0xFFFF || test.a != step.a) continue;
        const bool le = test.op == OP_JLE_FA;
        if (step.op == OP_ADD_I32 && (step.b == step.a || step.c == step.a)) {
            const int32_t addend = step.b == step.a ? step.c : step.b;
            step = Ins{uint16_t(le ? OP_ADDJLE_I32 : OP_ADDJLT_I32), uint16_t(test.c), step.a, test.b, addend};
        } else if (step.op == OP_ADDK_I32 && step.b == step.a) {
            step = Ins{uint16_t(le ? OP_ADDKJLE_I32 : OP_ADDKJLT_I32), uint16_t(test.c), step.a, test.b, step.c};
        }
    }
}

// Frequent pairs (and a triple) run as one dispatch: the first instruction
// becomes its pair form and goes on to the next one's handler directly. The
// instructions after it keep their places and fields, so nothing that lands on
// them or reads their positions changes; they may be pair forms themselves
// (reached by a jump), since the first goes to the plain handler it names.
struct Pair {
    int first, second, third, pair;  // third: OP_NOP for a pair
};
constexpr Pair kPairs[] = {
    {OP_ADDK_I32, OP_PGET, OP_DIDX_FB, OP_ADDK_PGET_DIDX},  // a step, then an element of a var parameter
    {OP_MOV, OP_CALL, OP_NOP, OP_MOV_CALL},
    {OP_ADDK_I32, OP_CALL, OP_NOP, OP_ADDK_I32_CALL},
    {OP_LOADI, OP_CALL, OP_NOP, OP_LOADI_CALL},
    {OP_ADD_I32, OP_RET0, OP_NOP, OP_ADD_I32_RET0},
    {OP_PGET, OP_DIDX_FB, OP_NOP, OP_PGET_DIDX},
    {OP_DIDX, OP_PGET_FB, OP_NOP, OP_DIDX_PGET},
    {OP_DIDX_FB, OP_PGET_FB, OP_NOP, OP_DIDX_FB_PGET},
    {OP_PGET_FB, OP_JLT_FA, OP_NOP, OP_PGET_JLT},
    {OP_PGET_FB, OP_JGT_FA, OP_NOP, OP_PGET_JGT},
    {OP_MULK_I32, OP_ADD_I32_FB, OP_NOP, OP_MULK_I32_ADD},
    {OP_ANDK, OP_ADD_I32_FB, OP_NOP, OP_ANDK_ADD},
    {OP_ANDK_FB, OP_ADD_I32_FB, OP_NOP, OP_ANDK_FB_ADD},
    {OP_ANDK, OP_SUB_I32_FC, OP_NOP, OP_ANDK_SUB},
    {OP_SHLK_I32_FB, OP_XOR_FB, OP_NOP, OP_SHLK_FB_XOR},
    {OP_DGET_U8, OP_JT_FA, OP_NOP, OP_DGET_U8_JT},
    {OP_DGET_U8, OP_JF_FA, OP_NOP, OP_DGET_U8_JF},
    {OP_DSETK_8, OP_ADDJLE_I32, OP_NOP, OP_DSETK_8_STEP},
    {OP_ADDRL, OP_COPY, OP_NOP, OP_ADDRL_COPY},
    {OP_JNEK, OP_RETV, OP_NOP, OP_JNEK_RETV},
    {OP_JGTK, OP_RETV, OP_NOP, OP_JGTK_RETV},
    {OP_JGEK, OP_RETV, OP_NOP, OP_JGEK_RETV},
};

void fusePairs(Routine& r) {
    // the original operations: the pair forms replace them as the scan goes
    std::vector<uint16_t> ops(r.code.size());
    for (size_t i = 0; i < ops.size(); ++i) ops[i] = r.code[i].op;
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        for (const Pair& p : kPairs) {
            if (ops[i] != p.first || ops[i + 1] != p.second) continue;
            if (p.third != OP_NOP && (i + 2 >= ops.size() || ops[i + 2] != p.third)) continue;
            r.code[i].op = uint16_t(p.pair);
            break;
        }
}

}  // namespace

void finishRoutine(Routine& r) {
    // a frame without managed slots returns without looking for them
    const int ret = r.managed.empty() ? OP_RET0 : OP_RET;
    for (Ins& in : r.code)
        if (in.op == OP_RET) in.op = uint16_t(ret);
    // a jump to the return returns at once
    for (Ins& in : r.code)
        if (in.op == OP_JMP && size_t(in.a) < r.code.size() && r.code[size_t(in.a)].op == ret) in = Ins{uint16_t(ret)};
    // the result's last move and the return, fused (the return stays for other paths to it)
    if (ret == OP_RET0)
        for (size_t i = 0; i + 1 < r.code.size(); ++i)
            if (r.code[i].op == OP_MOV && r.code[i].a == 0 && r.code[i + 1].op == OP_RET0) r.code[i] = Ins{OP_RETV, 0, 0, r.code[i].b};
    forwardResults(r);
    fuseLoopSteps(r);
    fusePairs(r);
    r.start = r.code.data() + r.entry;
}

void forwardResults(Routine& r) {
    std::vector<bool> target(r.code.size() + 1, false);
    target[0] = true;
    if (size_t(r.entry) < target.size()) target[size_t(r.entry)] = true;
    for (const TryEntry& t : r.tries)
        if (size_t(t.handler) < target.size()) target[size_t(t.handler)] = true;
    for (const Ins& in : r.code) {
        const char* fmt = opFormat(in.op);
        const int32_t fields[3] = {in.a, in.b, in.c};
        for (int k = 0; k < 3; ++k)
            if (fmt[k] == 'J' && fields[k] >= 0 && size_t(fields[k]) < target.size()) target[size_t(fields[k])] = true;
    }
    for (size_t i = 1; i < r.code.size(); ++i) {
        const Ins& prev = r.code[i - 1];
        Ins& in = r.code[i];
        if (target[i] || !setsForwarded(prev.op)) continue;
        const int32_t reg = prev.a;
        if (int f = forwardedB(in.op); f >= 0) {
            if (in.b == reg) {
                in.op = uint16_t(f);
            } else if (opFormat(in.op)[2] == 'R' && in.c == reg) {
                if (commutes(in.op)) {
                    std::swap(in.b, in.c);
                    in.op = uint16_t(f);
                } else if (in.op == OP_SUB_I32) {
                    in.op = OP_SUB_I32_FC;
                } else if (in.op == OP_SUB_I64) {
                    in.op = OP_SUB_I64_FC;
                }
            }
        } else if (int fa = forwardedA(in.op); fa >= 0) {
            if (in.a == reg) {
                in.op = uint16_t(fa);
            } else if (opFormat(in.op)[1] == 'R' && in.b == reg && mirrored(in.op) >= 0) {
                std::swap(in.a, in.b);
                in.op = uint16_t(forwardedA(mirrored(in.op)));
            }
        }
    }
}

}  // namespace engine
