// SPDX-License-Identifier: GPL-3.0-or-later
// Which registers own a string, dynamic array or exception object between
// the instruction that made it and the one that hands it over, so that an
// exception raised in between releases it. The compiler's code is read once
// after compilation; the VM looks the table up only when unwinding.
//
// The scan follows the code in its written order and errs on one side only:
// whenever it is unsure whether a register still owns its value it forgets
// the value (a possible leak on an exception), never the other way round (a
// double release).
#include "engine/bytecode.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {

bool managedResult(const ProcSig* sig) { return sig && sig->result && sig->result->isManagedScalar(); }

class OwnerScan {
public:
    OwnerScan(const Compiled& prog, Routine& r) : m_prog(prog), m_r(r) {
        for (auto& [slot, t] : r.managed)
            for (int k = 0; k < std::max(t->cells, 1); ++k) m_variables.push_back(slot + k);
    }

    void run() {
        const auto& code = m_r.code;
        for (int i = 0; i < int(code.size()); ++i) step(i, code[size_t(i)]);
        for (auto& [reg, open] : m_open) close(reg, int(code.size()));
    }

private:
    struct Open {
        int start;
        int value;
    };

    // Registers the frame finalises itself: variables, hidden try slots, the result.
    bool isVariable(int reg) const {
        return reg == 0 || std::find(m_variables.begin(), m_variables.end(), reg) != m_variables.end();
    }

    void close(int reg, int end) {
        auto it = m_open.find(reg);
        if (it == m_open.end()) return;
        if (end > it->second.start) m_r.tempOwners.push_back({it->second.start, end, reg, it->second.value});
        m_open.erase(it);
    }
    void kill(int reg, int at) { close(reg, at + 1); }
    void killFrom(int first, int at) {
        std::vector<int> regs;
        for (auto& [reg, open] : m_open)
            if (reg >= first) regs.push_back(reg);
        for (int reg : regs) kill(reg, at);
    }
    void consume(int reg, int at) {
        auto it = m_open.find(reg);
        if (it == m_open.end()) return;
        int value = it->second.value;
        std::vector<int> aliases;
        for (auto& [r, open] : m_open)
            if (open.value == value) aliases.push_back(r);
        for (int r : aliases) kill(r, at);
    }
    void produce(int reg, int at) {
        kill(reg, at);
        if (!isVariable(reg)) m_open[reg] = {at + 1, m_nextValue++};
    }

    void step(int i, const Ins& in) {
        switch (in.op) {
        case OP_MOV: {
            auto src = m_open.find(in.b);
            if (src != m_open.end() && isVariable(in.a)) {
                consume(in.b, i);  // handed to a variable the frame finalises
                return;
            }
            kill(in.a, i);
            src = m_open.find(in.b);
            if (src != m_open.end()) m_open[in.a] = {i + 1, src->second.value};
            return;
        }
        case OP_RELEASE: consume(in.a, i); kill(in.a, i); return;
        case OP_ADDREF: produce(in.a, i); return;  // a reference of its own from here on
        case OP_MMOVO: consume(in.b, i); kill(in.a, i); return;
        case OP_GSETMO: consume(in.b, i); return;
        case OP_PSETMO: consume(in.c, i); kill(in.a, i); return;
        case OP_RAISE: consume(in.a, i); return;
        case OP_EXCSETM: return;  // changes the object, not the register
        case OP_ZERO:
            for (int k = 0; k < in.b; ++k) kill(in.a + k, i);
            return;
        case OP_CALL:
        case OP_CALLM:
            // the callee's frame starts at a: it releases its parameters itself
            for (auto& [reg, open] : std::map<int, Open>(m_open))
                if (reg >= in.a) consume(reg, i);
            killFrom(in.a, i);
            if (in.op == OP_CALL && managedResult(m_prog.routines[size_t(in.b)].sig)) produce(in.a, i);
            return;
        case OP_CALLH:
            // arguments stay ours (released after the call); the result is new
            kill(in.a, i);
            if (managedResult(m_prog.hosts[size_t(in.b)].sig)) produce(in.a, i);
            return;
        case OP_RET:
            killFrom(0, i);
            return;
        case OP_CONCAT:
        case OP_C2S:
        case OP_EXCMSG:
        case OP_EXCCLS:
        case OP_DCOPY:
        case OP_EXCNEW:
            produce(in.a, i);
            return;
        default:
            // anything else that names a register first may overwrite it
            if (opFormat(in.op)[0] == 'R') kill(in.a, i);
            return;
        }
    }

    const Compiled& m_prog;
    Routine& m_r;
    std::vector<int> m_variables;
    std::map<int, Open> m_open;  // register -> since when and which value
    int m_nextValue = 0;
};

}  // namespace

void findTempOwners(const Compiled& prog, Routine& r) {
    r.tempOwners.clear();
    OwnerScan(prog, r).run();
}

void releaseTempOwners(const Routine& r, int at, Cell* regs, bool faulting) {
    if (r.tempOwners.empty() || at < 0 || size_t(at) >= r.code.size()) return;
    const Ins& in = r.code[size_t(at)];
    // A call that raised itself (stack overflow) still owns its arguments; a
    // call whose callee raised has handed them over. A raise hands over its object.
    int handedFrom = !faulting && (in.op == OP_CALL || in.op == OP_CALLM) ? in.a : INT32_MAX;
    int raised = faulting && in.op == OP_RAISE ? in.a : -1;
    std::vector<int> skip, done;
    for (const TempOwner& o : r.tempOwners)
        if (at >= o.start && at < o.end && (o.reg >= handedFrom || o.reg == raised)) skip.push_back(o.value);
    for (const TempOwner& o : r.tempOwners) {
        if (at < o.start || at >= o.end) continue;
        if (std::find(skip.begin(), skip.end(), o.value) != skip.end()) continue;
        if (std::find(done.begin(), done.end(), o.value) != done.end()) continue;
        done.push_back(o.value);
        void* p = regs[o.reg].p;
        regs[o.reg].p = nullptr;
        release(p);
    }
}

}  // namespace engine
