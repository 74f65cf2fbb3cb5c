// SPDX-License-Identifier: GPL-3.0-or-later
// The VM: one run function with a dispatch loop over typed instructions.
// Computed goto with GCC and Clang, a switch otherwise (or with
// ENGINE_SWITCH_DISPATCH defined).
#include "engine/scriptimpl.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && !defined(ENGINE_SWITCH_DISPATCH)
#define ENGINE_COMPUTED_GOTO 1
#else
#define ENGINE_COMPUTED_GOTO 0
#endif

namespace engine::detail {

#if ENGINE_COMPUTED_GOTO
namespace {
// Taken jumps dispatch through a table read from here: the run loop's own
// labels normally, a table whose every entry is the interrupt check while any
// interrupt flag is set. A loop so pays nothing for being interruptible. One
// entry per run loop (counting instructions or not).
struct JumpTables {
    std::atomic<void* const*> current{nullptr};
    // Null until the run loop concerned has been entered once, which is how pointJumpTables tells
    // an entry it can fill from one not yet registered.
    std::atomic<void* const*> normal{nullptr};
    std::atomic<void* const*> interrupt{nullptr};
};
// Indexed by run's template argument: 0 for run<false>, 1 for run<true>.
JumpTables jumpTables[2];

// Stores the table that fits the flags, then reads the flags again and starts over if they
// changed. Example: this thread reads "none set", another sets a flag and stores the interrupt
// table, this one overwrites it with the normal table. The second reading sees the flag, and the
// next round puts the interrupt table back.
void pointJumpTables() noexcept {
    for (;;) {
        const bool any = InterruptFlag::anySet();
        for (JumpTables& t : jumpTables)
            if (void* const* normal = t.normal.load())
                t.current.store(any ? t.interrupt.load() : normal);
        // a flag set or cleared meanwhile by another thread may have been overwritten
        if (InterruptFlag::anySet() == any) return;
    }
}

// Stores the interrupt table before the normal one, because pointJumpTables takes a non-null
// normal as a sign that both are there; the other way round, a thread changing a flag in between
// could store a null current. The result is there only so that the call can initialise a static in
// run.
bool registerJumpTables(JumpTables& t, void* const* normal, void* const* interrupt) noexcept {
    t.interrupt.store(interrupt);
    t.normal.store(normal);
    pointJumpTables();
    return true;
}
}  // namespace

// Has to run after a flag was set or cleared: a loop without calls looks at its flag only once
// current points to the interrupt table.
void interruptFlagsChanged() noexcept { pointJumpTables(); }
#else
// Nothing to repoint here, as JUMP in the switch build tests the script's own flag on backward
// jumps.
void interruptFlagsChanged() noexcept {}
#endif

// Takes the program apart in order of dependence: the managed globals are finalised while prog,
// which lists their cells and types, still exists, and only then are the cells and the program
// dropped. The size test lets this run when globals is empty or shorter than the program's layout.
void ScriptImpl::unload() {
    freeAllObjects();
    if (prog) {
        for (auto& [cell, t] : prog->managedGlobals)
            if (size_t(cell) < globals.size()) finalizeValue(&globals[size_t(cell)], t);
    }
    globals.clear();
    hostFns.clear();
    routineTable = nullptr;
    prog.reset();
    compiled = false;
}

// Finds the base cell for a routine entered from C++: the start of the stack, or just past the
// frame on top when a host function calls back. The stack is allocated on first use and not moved
// here, since ADDRL and LINK put raw cell addresses into registers.
Cell* ScriptImpl::prepare(const Routine& r) {
    if (!stack) {
        stack.reset(new Cell[stackCells]);
        // call_routine compares with this limit alone, which keeps 64 cells free above each frame
        // it admits. With stackCells 1000 the limit is cell 936, so a frame of 40 cells at base
        // 900 is refused, as it would end at 940.
        stackLimit = stack.get() + stackCells - 64;
        // Room for every frame the depth checks let through, so that call_routine can push with
        // pushReserved.
        frames.reserve(maxDepth + 2);
    }
    Cell* nb = frames.empty() ? stack.get() : frames.back().base + frames.back().r->frameSize;
    if (frames.size() >= maxDepth || nb + r.frameSize + 64 > stackEnd())
        throw ScriptRuntimeError("Stack overflow");
    // Cell 0 is where the routine's result goes. Unwinding releases a managed result found there,
    // so a stale pointer left by an earlier call must not remain.
    nb[0].i = 0;
    return nb;
}

// The host call's state has a destructor, which a computed-goto dispatch would
// jump over; it lives here, outside the dispatch loop.
void ScriptImpl::callHost(Cell* cells, size_t binding, int32_t siteToken)
{
    HostCallState st;
    st.impl = this;
    st.siteToken = siteToken;
    st.cells = cells;
    // binding indexes prog->hosts and hostFns alike, so the two have to be kept in the same order.
    st.binding = &prog->hosts[binding];
    HostCall hc(st);
    (*hostFns[binding])(hc);
}

// A host function that calls back into the script nests C++ frames as well
// as script frames; the C++ stack is bounded by the bytes used since the
// outermost entry, so deep re-entry ends in "Stack overflow" before the
// process runs out of stack (sanitizer builds have much larger frames).
void ScriptImpl::runFrom(size_t entry) {
    // The address of a local stands for the current depth of the C++ stack. The distance to
    // nativeBase is tested in both directions, so it does not matter which way the stack grows.
    char here;
    const char* at = &here;
    bool outermost = nativeBase == nullptr;
    if (outermost) nativeBase = at;
    else if (nativeBase - at > kMaxNativeStack || at - nativeBase > kMaxNativeStack) {
        // Drops the frames pushed for this entry, as run itself does before it returns or throws;
        // an outer run loop relies on finding its own frame on top again.
        frames.resize(entry);
        throw ScriptRuntimeError("Stack overflow");
    }
    // Clears nativeBase on return and on a throw alike, but only for the entry that set it. If a
    // nested run cleared it, the next nested one would count as outermost and measure from its own
    // depth.
    struct Reset {
        ScriptImpl& s;
        bool outermost;
        ~Reset() {
            if (outermost) s.nativeBase = nullptr;
        }
    } reset{*this, outermost};
    if (counting) run<true>(entry);
    else run<false>(entry);
}

// Turns the script exception into a C++ one and gives up the reference held in e. Message and
// position are copied first because release may free the record. When the throwing run is nested,
// the outer run catches this and builds a new record from it.
void ScriptImpl::throwOut(ExcRec* e) {
    std::string msg = e->message;
    int row = e->row, col = e->col;
    release(e);
    throw ScriptRuntimeError(msg, row, col);
}

namespace {

[[gnu::cold, gnu::noinline]] ExcRec* vmError(int cls, const char* message) { return excNew(cls, message); }
[[gnu::cold, gnu::noinline]] ExcRec* arrayIndexError(int64_t i) {
    return excNew(ExcRangeError, "Array index out of range (" + std::to_string(i) + ")");
}
[[gnu::cold, gnu::noinline]] ExcRec* stringIndexError(int64_t i) {
    return excNew(ExcRangeError, "String index out of range (" + std::to_string(i) + ")");
}
[[gnu::cold, gnu::noinline]] ExcRec* arrayOfConstError(int64_t held, int64_t wanted) {
    return excNew(ExcInvalidCast, std::string("Invalid array of const access: element holds ") + vtName(held) +
                                      ", read as " + vtName(wanted));
}

// Appending a char to a string of its own with room left is the common case
// of building a string; everything else goes to strAppend.
inline void appendChar(Cell& target, char ch) {
    auto* s = static_cast<StrRec*>(target.p);
    // A string with other holders must not change under them, hence the count of exactly 1. With
    // len 3 and cap 4 the char goes to index 3 and the closing zero to index 4, so the data needs
    // cap + 1 bytes.
    if (s && s->hdr.ref == 1 && s->len < s->cap) {
        s->data()[s->len++] = ch;
        s->data()[s->len] = 0;
    } else {
        strAppend(target, std::string_view(&ch, 1));
    }
}

// Wraps a result to 32 bits and sign-extends it to the whole cell: 2147483647 + 1 becomes
// -2147483648. With 32-bit integers kept in this form, the same 64-bit comparisons and jumps serve
// both widths.
inline int64_t sx32(int64_t v) { return int64_t(int32_t(uint32_t(uint64_t(v)))); }

// Member 70 is bit 6 of cell 1, as 70 >> 6 is 1 and 70 & 63 is 6. A value outside 0..255 belongs
// to no set and must not reach the index.
inline bool setHas(const Cell* s, int64_t v) {
    return v >= 0 && v < 256 && ((uint64_t(s[v >> 6].i) >> (v & 63)) & 1);
}

}  // namespace

// Executes from the frame on top until the number of frames is back to entry, then returns, or
// throws through throwOut if an exception left the last of them. The caller must have pushed the
// first frame with its routine, pc and base. With Count each instruction also adds to icount.
template <bool Count>
void ScriptImpl::run(size_t entry) {
    // Only the interpreter's registers are locals (pc, R, rt, acc): the rest is
    // read through this where needed, so the compiler keeps those in machine registers.
    const Routine* rt = frames.back().r;
    const Ins* pc = frames.back().pc;
    Cell* R = frames.back().base;
#define P (*prog)
#define G (globals.data())
    // Checked on taken jumps and calls only: every endless loop or recursion
    // passes one of them, straight-line code needs no check.
#define stop (*interrupt)
    // The exception on its way, with its reference owned here until a handler's slot takes it or
    // throwOut consumes it.
    ExcRec* pending = nullptr;
    const Routine* callee = nullptr;
    // Carries out of a catch clause that pending already has the position where it was raised,
    // which must not be replaced by that of the host call.
    bool keepPos = false;
    int64_t acc = 0;  // the last integer result (see PUT)

#define A (pc->a)
#define B (pc->b)
#define C (pc->c)
#define RA (R[pc->a])
#define RB (R[pc->b])
#define RC (R[pc->c])
// The exception objects are made out of line, keeping the dispatch loop small.
#define RAISE_VM(cls, msg)                \
    do {                                  \
        pending = vmError((cls), (msg));  \
        goto unwind;                      \
    } while (0)
// An integer result: written to its register and also kept in acc, where an
// instruction with a forwarded operand (_FB, _FC, _FA) right after reads it
// without waiting for the store. Every instruction setsForwarded() names puts
// its result this way.
#define PUT(v)                   \
    do {                         \
        const int64_t v_ = (v);  \
        RA.i = v_;               \
        acc = v_;                \
        NEXT();                  \
    } while (0)
// The value is worked out and stored before THEN moves pc, since v and RA read their operands
// through pc.
#define PUT_THEN(v, second)      \
    do {                         \
        const int64_t v_ = (v);  \
        RA.i = v_;               \
        acc = v_;                \
        THEN(second);            \
    } while (0)
// Defines a plain instruction and its _FB form, which takes the left operand from acc. The _FB
// form is right only directly after an instruction that put register B's value there.
#define INT2(name, expr)                             \
    CASE(name) {                                     \
        const int64_t x = RB.i, y = RC.i;            \
        PUT(expr);                                   \
    }                                                \
    CASE(name##_FB) {                                \
        const int64_t x = acc, y = RC.i;             \
        PUT(expr);                                   \
    }
// As INT2, but the right operand is the number C in the instruction itself, not register C.
#define INTK(name, expr)                             \
    CASE(name) {                                     \
        const int64_t x = RB.i, y = C;               \
        PUT(expr);                                   \
    }                                                \
    CASE(name##_FB) {                                \
        const int64_t x = acc, y = C;                \
        PUT(expr);                                   \
    }
// name, and a pair form of it going on to second
#define INTK_PAIRED(name, expr, pair, second) \
    INTK(name, expr)                          \
    CASE(pair) {                              \
        const int64_t x = RB.i, y = C;        \
        PUT_THEN(expr, second);               \
    }
// The target C is an index into the routine's code, not a distance. In the _FA form acc stands in
// for register A; B is still read from its register.
#define JCMP(name, op)                   \
    CASE(name) if (RA.i op RB.i) JUMP(C); \
    NEXT();                              \
    CASE(name##_FA) if (acc op RB.i) JUMP(C); \
    NEXT();
#define JCMPK(name, op)                  \
    CASE(name) if (RA.i op B) JUMP(C);   \
    NEXT();                              \
    CASE(name##_FA) if (acc op B) JUMP(C); \
    NEXT();
#define RAISE_INDEX(make, i)              \
    do {                                  \
        pending = make(i);                \
        goto unwind;                      \
    } while (0)

#if ENGINE_COMPUTED_GOTO
    // Both this table and the next are generated from opcodes.h, so that pc->op indexes the label
    // of its own handler.
    static void* const labels[] = {
#define OP(name, format) &&L_##name,
#include "engine/opcodes.h"
#undef OP
    };
    static void* const interruptLabels[] = {
#define OP(name, format) &&L_interruptCheck,
#include "engine/opcodes.h"
#undef OP
    };
    // Label addresses exist only inside this function, so the tables are registered from here. The
    // static makes that happen once per instantiation, before the loop's first jump reads current.
    static const bool tablesRegistered = registerJumpTables(jumpTables[Count], labels, interruptLabels);
    (void)tablesRegistered;
    std::atomic<void* const*>& jumpTable = jumpTables[Count].current;
#define CASE(name) L_##name:
// Uses labels directly and so never sees the interrupt table; only JUMP goes through the
// exchangeable one.
#define DISPATCH()                         \
    do {                                   \
        if constexpr (Count) ++icount;     \
        goto* labels[pc->op];              \
    } while (0)
#define NEXT()     \
    do {           \
        ++pc;      \
        DISPATCH(); \
    } while (0)
    // The interrupt check is the jump table's business (see JumpTables).
// A pair's first half goes on to the handler of the instruction after it directly.
#define THEN(second)                   \
    do {                               \
        ++pc;                          \
        if constexpr (Count) ++icount; \
        goto L_##second;               \
    } while (0)
// Relaxed loading is enough: a table change seen late only lets the loop run a little longer. pc
// already stands on the target when the interrupt check is reached, so the check can simply carry
// on from there.
#define JUMP(t)                                                       \
    do {                                                              \
        pc = rt->code.data() + (t);                                   \
        if constexpr (Count) ++icount;                                \
        goto* jumpTable.load(std::memory_order_relaxed)[pc->op];      \
    } while (0)
#else
#define CASE(name) case OP_##name:
#define DISPATCH() goto dispatch
#define NEXT()     \
    do {           \
        ++pc;      \
        goto dispatch; \
    } while (0)
// The second half is also a complete instruction standing next in the code, so going through the
// normal dispatch gives the same result as the direct goto.
#define THEN(second) NEXT()
// Only jumps back or to the same place test the flag, as a loop has to make one. pc is still on
// the jump when the interrupt is raised, which gives the error that line.
#define JUMP(t)                                   \
    do {                                          \
        const Ins* to_ = rt->code.data() + (t);   \
        if (to_ <= pc && stop.isSet())            \
            goto interrupted;                     \
        pc = to_;                                 \
        DISPATCH();                               \
    } while (0)
#endif

    // A goto cannot enter a try block, so after an exception has found its handler, control comes
    // round this loop to enter it again with the new pc.
    for (;;) {
        try {
#if ENGINE_COMPUTED_GOTO
            DISPATCH();
#else
        dispatch:
            if constexpr (Count) ++icount;
            switch (pc->op) {
#endif
            CASE(NOP) NEXT();
            CASE(MOV) PUT(RB.i);
            CASE(LOADI) PUT(B);
            CASE(LOADK) RA = P.consts[size_t(B)]; NEXT();
            // Stores the program's pointer without counting a reference; the register only borrows
            // the string.
            CASE(LOADS) RA.p = P.strings[size_t(B)]; NEXT();
            // A routine value is its index plus one, leaving 0 for unassigned: routine 4 is held
            // as 5, and CALLM subtracts the one again.
            CASE(LOADF) RA.i = int64_t(B) + 1; NEXT();
            CASE(MMOV) assignManaged(RA, RB.p); NEXT();
            // The O form moves where MMOV copies: RB's reference passes to RA uncounted, so RB
            // must not be released as an owner afterwards.
            CASE(MMOVO) {
                void* old = RA.p;
                RA.p = RB.p;
                if (old != RA.p) release(old);
                NEXT();
            }
            // The cell is emptied so that a later cleanup of the same slot does not give up the
            // reference a second time.
            CASE(RELEASE) {
                void* p = RA.p;
                RA.p = nullptr;
                release(p);
                NEXT();
            }
            CASE(ADDREF) addRef(RA.p); NEXT();
            CASE(ZERO) std::memset(&RA, 0, size_t(B) * sizeof(Cell)); NEXT();
            CASE(GGET) PUT(G[B].i);
            CASE(GSET) G[A] = RB; NEXT();
            CASE(GSETM) assignManaged(G[A], RB.p); NEXT();
            CASE(GSETMO) {
                void* old = G[A].p;
                G[A].p = RB.p;
                if (old != G[A].p) release(old);
                NEXT();
            }
            CASE(PGET) PUT(static_cast<Cell*>(RB.p)[C].i);
            CASE(PGET_FB) PUT(reinterpret_cast<Cell*>(acc)[C].i);
            // A pair goes to the named handler without looking at the next op, so the instruction
            // behind it must have the operands that handler expects. pc does move on, so the
            // second half reads its own operands and reports its own line.
            CASE(PGET_JLT) PUT_THEN(reinterpret_cast<Cell*>(acc)[C].i, JLT_FA);
            CASE(PGET_JGT) PUT_THEN(reinterpret_cast<Cell*>(acc)[C].i, JGT_FA);
            CASE(PSET) static_cast<Cell*>(RA.p)[B] = RC; NEXT();
            CASE(PSET_FA) reinterpret_cast<Cell*>(acc)[B] = RC; NEXT();
            CASE(PSETM) assignManaged(static_cast<Cell*>(RA.p)[B], RC.p); NEXT();
            CASE(PSETMO) {
                Cell& d = static_cast<Cell*>(RA.p)[B];
                void* old = d.p;
                d.p = RC.p;
                if (old != d.p) release(old);
                NEXT();
            }
            // A raw address into the frame, valid only while that frame is on the stack.
            CASE(ADDRL) RA.p = &RB; NEXT();
            CASE(ADDRL_COPY) RA.p = &RB; THEN(COPY);
            CASE(ADDRG) RA.p = &G[B]; NEXT();
            CASE(ADDP) RA.p = static_cast<Cell*>(RB.p) + C; NEXT();
            // Cell 1 of a frame holds the base of the next frame outwards in the chain. B = 0
            // gives the current frame, B = 2 follows cell 1 twice.
            CASE(LINK) {
                Cell* p = R;
                for (int k = 0; k < B; ++k) p = static_cast<Cell*>(p[1].p);
                RA.p = p;
                NEXT();
            }
            INT2(ADD_I32, sx32(x + y))
            INT2(SUB_I32, sx32(x - y))
            CASE(SUB_I32_FC) { const int64_t x = RB.i, y = acc; PUT(sx32(x - y)); }
            INT2(MUL_I32, sx32(int64_t(uint64_t(x) * uint64_t(y))))
            CASE(DIV_I32) {
                int64_t d = RC.i;
                if (d == 0) RAISE_VM(ExcDivByZero, "Division by zero");
                // The quotient -2147483648 / -1 is 2147483648, which fits the 64-bit cell; sx32
                // then wraps it back to -2147483648.
                RA.i = sx32(d == -1 ? -RB.i : RB.i / d);
                NEXT();
            }
            CASE(MOD_I32) {
                int64_t d = RC.i;
                if (d == 0) RAISE_VM(ExcDivByZero, "Division by zero");
                RA.i = d == -1 ? 0 : sx32(RB.i % d);
                NEXT();
            }
            INTK_PAIRED(ADDK_I32, sx32(x + y), ADDK_PGET_DIDX, PGET_DIDX)
            INT2(ADD_I64, int64_t(uint64_t(x) + uint64_t(y)))
            INT2(SUB_I64, int64_t(uint64_t(x) - uint64_t(y)))
            CASE(SUB_I64_FC) { const int64_t x = RB.i, y = acc; PUT(int64_t(uint64_t(x) - uint64_t(y))); }
            // 64-bit arithmetic goes through uint64_t because signed overflow is undefined in C++,
            // while unsigned wraps modulo 2^64.
            INT2(MUL_I64, int64_t(uint64_t(x) * uint64_t(y)))
            CASE(DIV_I64) {
                int64_t d = RC.i;
                if (d == 0) RAISE_VM(ExcDivByZero, "Division by zero");
                // The lowest int64 divided by -1 overflows, which is undefined and traps on some
                // processors. Negating in unsigned wraps to the same lowest value instead. MOD_I64
                // avoids the same case by giving 0 at once.
                RA.i = d == -1 ? int64_t(0 - uint64_t(RB.i)) : RB.i / d;
                NEXT();
            }
            CASE(MOD_I64) {
                int64_t d = RC.i;
                if (d == 0) RAISE_VM(ExcDivByZero, "Division by zero");
                RA.i = d == -1 ? 0 : RB.i % d;
                NEXT();
            }
            INTK(ADDK_I64, int64_t(uint64_t(x) + uint64_t(y)))
            INTK_PAIRED(MULK_I32, sx32(int64_t(uint64_t(x) * uint64_t(y))), MULK_I32_ADD, ADD_I32_FB)
            INTK(MULK_I64, int64_t(uint64_t(x) * uint64_t(y)))
            // 32-bit operands divide in 32 bits (faster than a 64-bit division)
            INTK(DIVK_I32, y == -1 ? sx32(-x) : int64_t(int32_t(x) / int32_t(y)))
            INTK(DIVK_I64, y == -1 ? int64_t(0 - uint64_t(x)) : x / y)
            INTK(MODK_I32, y == -1 ? 0 : int64_t(int32_t(x) % int32_t(y)))
            INTK(MODK_I64, y == -1 ? 0 : x % y)
            INTK_PAIRED(ANDK, x & y, ANDK_ADD, ADD_I32_FB)
            CASE(ANDK_FB_ADD) {
                const int64_t x = acc, y = C;
                PUT_THEN(x & y, ADD_I32_FB);
            }
            CASE(ANDK_SUB) {
                const int64_t x = RB.i, y = C;
                PUT_THEN(x & y, SUB_I32_FC);
            }
            INTK(ORK, x | y)
            INTK(XORK, x ^ y)
            INTK(SHLK_I32, sx32(int64_t(uint64_t(x) << (y & 31))))
            CASE(SHLK_FB_XOR) {
                const int64_t x = acc, y = C;
                PUT_THEN(sx32(int64_t(uint64_t(x) << (y & 31))), XOR_FB);
            }
            INTK(SHLK_I64, int64_t(uint64_t(x) << (y & 63)))
            INTK(SHRK_I32, int64_t(uint32_t(x) >> (y & 31)))
            INTK(SHRK_I64, int64_t(uint64_t(x) >> (y & 63)))
            CASE(NEG_I32) PUT(sx32(-RB.i));
            CASE(NEG_I64) PUT(int64_t(0 - uint64_t(RB.i)));
            INT2(AND, x & y)
            INT2(OR, x | y)
            INT2(XOR, x ^ y)
            CASE(NOTI) RA.i = ~RB.i; NEXT();
            CASE(NOTB) PUT(RB.i == 0);
            // The count is masked because C++ leaves shifts by the width or more undefined: a
            // count of 33 shifts by 1.
            CASE(SHL_I32) RA.i = sx32(int64_t(uint64_t(RB.i) << (RC.i & 31))); NEXT();
            CASE(SHL_I64) RA.i = int64_t(uint64_t(RB.i) << (RC.i & 63)); NEXT();
            // A logical shift: going through uint32_t brings in zeros from bit 31, so -1 shifted
            // by 1 gives 2147483647.
            CASE(SHR_I32) RA.i = int64_t(uint32_t(RB.i) >> (RC.i & 31)); NEXT();
            CASE(SHR_I64) RA.i = int64_t(uint64_t(RB.i) >> (RC.i & 63)); NEXT();
            CASE(ABS_I) RA.i = RB.i < 0 ? int64_t(0 - uint64_t(RB.i)) : RB.i; NEXT();
            CASE(SEXT8) PUT(int8_t(RB.i));
            CASE(ZEXT8) PUT(uint8_t(RB.i));
            CASE(SEXT16) PUT(int16_t(RB.i));
            CASE(ZEXT16) PUT(uint16_t(RB.i));
            CASE(SEXT32) PUT(int32_t(RB.i));
            CASE(ZEXT32) PUT(uint32_t(RB.i));
            CASE(BOOLN) RA.i = RB.i != 0; NEXT();
            CASE(I2F) RA.f = double(RB.i); NEXT();
            // Singles are held as doubles in their cell, so the rounding to float has to be done
            // explicitly: 0.1 becomes about 0.10000000149.
            CASE(F2SGL) RA.f = double(float(RB.f)); NEXT();
            CASE(TRUNC) {
                double v = RB.f;
                // Written as a negated range so that NaN, which fails every comparison, is refused
                // too. The bound is 2^63, the first value above int64; converting a double outside
                // the range would be undefined.
                if (!(v > -9.2233720368547758e18 && v < 9.2233720368547758e18))
                    RAISE_VM(ExcInvalidOp, "Invalid floating point operation");
                RA.i = int64_t(v);
                NEXT();
            }
            CASE(ROUND) {
                double v = std::nearbyint(RB.f);  // halves to even
                if (!(v > -9.2233720368547758e18 && v < 9.2233720368547758e18))
                    RAISE_VM(ExcInvalidOp, "Invalid floating point operation");
                RA.i = int64_t(v);
                NEXT();
            }
            CASE(ADD_F) RA.f = RB.f + RC.f; NEXT();
            CASE(SUB_F) RA.f = RB.f - RC.f; NEXT();
            CASE(MUL_F) RA.f = RB.f * RC.f; NEXT();
            CASE(DIV_F) {
                if (RC.f == 0.0) RAISE_VM(ExcDivByZero, "Floating point division by zero");
                RA.f = RB.f / RC.f;
                NEXT();
            }
            CASE(NEG_F) RA.f = -RB.f; NEXT();
            CASE(ABS_F) RA.f = std::fabs(RB.f); NEXT();
            CASE(SQRT_F) {
                if (RB.f < 0) RAISE_VM(ExcInvalidOp, "Invalid floating point operation");
                RA.f = std::sqrt(RB.f);
                NEXT();
            }
            CASE(FRAC_F) RA.f = RB.f - std::trunc(RB.f); NEXT();
            CASE(INT_F) RA.f = std::trunc(RB.f); NEXT();
            CASE(EQ_I) PUT(RB.i == RC.i);
            CASE(NE_I) PUT(RB.i != RC.i);
            CASE(LT_I) PUT(RB.i < RC.i);
            CASE(LE_I) PUT(RB.i <= RC.i);
            CASE(GT_I) PUT(RB.i > RC.i);
            CASE(GE_I) PUT(RB.i >= RC.i);
            // Float and string comparisons write RA without setting acc, so the jump after them
            // has to read the register and must not be a _FA form.
            CASE(EQ_F) RA.i = RB.f == RC.f; NEXT();
            CASE(NE_F) RA.i = RB.f != RC.f; NEXT();
            CASE(LT_F) RA.i = RB.f < RC.f; NEXT();
            CASE(LE_F) RA.i = RB.f <= RC.f; NEXT();
            CASE(GT_F) RA.i = RB.f > RC.f; NEXT();
            CASE(GE_F) RA.i = RB.f >= RC.f; NEXT();
            CASE(EQ_S) RA.i = strCompare(RB.p, RC.p) == 0; NEXT();
            CASE(NE_S) RA.i = strCompare(RB.p, RC.p) != 0; NEXT();
            CASE(LT_S) RA.i = strCompare(RB.p, RC.p) < 0; NEXT();
            CASE(LE_S) RA.i = strCompare(RB.p, RC.p) <= 0; NEXT();
            CASE(GT_S) RA.i = strCompare(RB.p, RC.p) > 0; NEXT();
            CASE(GE_S) RA.i = strCompare(RB.p, RC.p) >= 0; NEXT();
            CASE(JMP) JUMP(A);
            CASE(JT) if (RA.i) JUMP(B); NEXT();
            CASE(JT_FA) if (acc) JUMP(B); NEXT();
            CASE(JF) if (!RA.i) JUMP(B); NEXT();
            CASE(JF_FA) if (!acc) JUMP(B); NEXT();
            JCMP(JEQ, ==)
            JCMP(JNE, !=)
            JCMP(JLT, <)
            JCMP(JLE, <=)
            JCMP(JGT, >)
            JCMP(JGE, >=)
            JCMPK(JEQK, ==)
            JCMPK(JNEK, !=)
            JCMPK(JLTK, <)
            JCMPK(JLEK, <=)
            JCMPK(JGTK, >)
            JCMPK(JGEK, >=)
            CASE(JNEK_RETV) if (RA.i != B) JUMP(C);
            // Jump not taken: the RETV standing next in the code runs and returns its own operand
            // B.
            THEN(RETV);
            CASE(JGTK_RETV) if (RA.i > B) JUMP(C);
            THEN(RETV);
            CASE(JGEK_RETV) if (RA.i >= B) JUMP(C);
            THEN(RETV);
// Does the work of two instructions: adds, then tests against RB. The loop's target is in x; when
// the test fails, pc skips the separate instruction behind this one as well. With a limit of 10,
// step 1 and <=, RA going from 9 to 10 jumps, and from 10 to 11 leaves the loop.
#define ADD_AND_TEST(addend, cmp)                    \
    do {                                             \
        const int64_t v_ = sx32(RA.i + (addend));    \
        RA.i = v_;                                   \
        acc = v_;                                    \
        if (v_ cmp RB.i) JUMP(pc->x);                \
        pc += 2;                                     \
        DISPATCH();                                  \
    } while (0)
            CASE(ADDJLE_I32) ADD_AND_TEST(RC.i, <=);
            CASE(ADDJLT_I32) ADD_AND_TEST(RC.i, <);
            CASE(ADDKJLE_I32) ADD_AND_TEST(int64_t(C), <=);
            CASE(ADDKJLT_I32) ADD_AND_TEST(int64_t(C), <);
#undef ADD_AND_TEST
            // Tests before it steps, so the variable ends on the limit and never goes past it. A
            // loop up to 2147483647 therefore ends without an overflow. FORD does the same
            // downwards.
            CASE(FORI) {
                if (RA.i < RB.i) {
                    ++RA.i;
                    JUMP(C);
                }
                NEXT();
            }
            CASE(FORD) {
                if (RA.i > RB.i) {
                    --RA.i;
                    JUMP(C);
                }
                NEXT();
            }
            CASE(CALL) {
                callee = routineTable + B;
                goto call_routine;
            }
            CASE(CALLM) {
                // Routine values are one-based (see LOADF), so 0 is unassigned. The upper bound
                // also turns away a number that names no routine of this program.
                int64_t m = RB.i;
                if (m <= 0 || size_t(m - 1) >= P.routines.size())
                    RAISE_VM(ExcAccessViolation, "Call of an unassigned procedure variable");
                callee = routineTable + (m - 1);
                goto call_routine;
            }
        call_routine: {
                // checked before the frame exists: its managed locals are not yet cleared
                if (stop.isSet()) goto interrupted;
                // The frames overlap: the callee's R[0] is the caller's register A, so a result
                // written there is in place on return without a copy.
                Cell* nb = R + A;
                // A refused call leaves rt, R and pc with the caller, so the exception is raised
                // at the call and the caller's own handlers can catch it.
                if (frames.size() >= maxDepth || nb + callee->frameSize > stackLimit)
                    RAISE_VM(ExcStackOverflow, "Stack overflow");
                // Saves the address of the call itself, not of the instruction after it. Returning
                // adds one, while unwinding uses it as it is to look up the caller's try ranges.
                frames.back().pc = pc;
                pc = callee->start;
                frames.pushReserved({callee, pc, nb});
                rt = callee;
                R = nb;
                DISPATCH();
            }
            CASE(CALLH) {
                frames.back().pc = pc;
                // The host may start a nested run, which pushes its frames above this one and pops
                // them again. The locals pc, rt and R therefore stay valid, and an exception from
                // the host arrives in the catch clauses below.
                callHost(R + A, size_t(B), C);
                NEXT();
            }
            CASE(RET) {
                // RETV and RET0 skip this step, so a routine with managed locals has to leave
                // through RET.
                for (auto& [slot, t] : rt->managed) finalizeValue(R + slot, t);
                goto ret;
            }
            CASE(RETV) {
                R[0] = RB;
                goto ret;
            }
            CASE(RET0) {
            ret:
                frames.pop_back();
                // The frame this run was started for is gone; those below belong to an outer run.
                if (frames.size() == entry) return;
                const Frame& fr = frames.back();
                rt = fr.r;
                R = fr.base;
                pc = fr.pc + 1;
                DISPATCH();
            }
            CASE(SLEN) PUT(strLen(RB.p));
            CASE(SGETC) {
                int64_t i = RC.i, n = strLen(RB.p);
                if (i < 1 || i > n) RAISE_INDEX(stringIndexError, i);
                // Read as unsigned, so chars from 128 up give 128..255 and not negative numbers.
                PUT(uint8_t(static_cast<StrRec*>(RB.p)->data()[i - 1]));
            }
            CASE(SSETC) {
                Cell& s = *static_cast<Cell*>(RA.p);
                int64_t i = RB.i, n = strLen(s.p);
                if (i < 1 || i > n) RAISE_INDEX(stringIndexError, i);
                // Makes the string the cell's own before writing, as others may hold the same one
                // and must keep their text.
                strUnique(s)->data()[i - 1] = char(RC.i);
                NEXT();
            }
            // The new string's reference goes straight into RA without releasing what was there,
            // so RA must not own a reference at this point.
            CASE(CONCAT) RA.p = strConcat(RB.p, RC.p); NEXT();
            CASE(C2S) {
                char ch = char(RB.i);
                RA.p = strFrom(std::string_view(&ch, 1));
                NEXT();
            }
            CASE(SAPPEND) strAppend(*static_cast<Cell*>(RA.p), strView(RB.p)); NEXT();
            // Here RA holds the address of the string cell; in the L forms below the register is
            // the string cell itself.
            CASE(SAPPENDC) appendChar(*static_cast<Cell*>(RA.p), char(RB.i)); NEXT();
            CASE(SAPPENDCL) appendChar(RA, char(RB.i)); NEXT();
            CASE(SAPPENDL) strAppend(RA, strView(RB.p)); NEXT();
            CASE(SETLENS) strSetLength(*static_cast<Cell*>(RA.p), RB.i); NEXT();
            CASE(DLEN) RA.i = RB.p ? static_cast<ArrRec*>(RB.p)->len : 0; NEXT();
            CASE(DGET) {
                auto* a = static_cast<ArrRec*>(RB.p);
                int64_t i = RC.i;
                // One unsigned comparison covers both ends: -1 turns into 18446744073709551615,
                // which is above any length. A nil array counts as empty.
                if (!a || uint64_t(i) >= uint64_t(a->len))
                    RAISE_INDEX(arrayIndexError, i);
                PUT(a->data()[i].i);
            }
            CASE(DSET) {
                auto* a = static_cast<ArrRec*>(RA.p);
                int64_t i = RB.i;
                if (!a || uint64_t(i) >= uint64_t(a->len))
                    RAISE_INDEX(arrayIndexError, i);
                a->data()[i] = RC;
                NEXT();
            }
// The checked address of element RC of a dynamic array, as elem_.
#define DYN_ELEM(arr)                                                               \
    auto* a = (arr);                                                                \
    int64_t i = RC.i;                                                               \
    if (!a || uint64_t(i) >= uint64_t(a->len)) RAISE_INDEX(arrayIndexError, i);     \
    const intptr_t elem_ = reinterpret_cast<intptr_t>(a->data() + i * a->elemCells)
            // Gives the element's address, not its value: with elemCells 3, index 2 is data() + 6.
            // The address goes to acc too, where PGET_FB can read through it at once.
            CASE(DIDX) { DYN_ELEM(static_cast<ArrRec*>(RB.p)); PUT(elem_); }
            CASE(DIDX_FB) { DYN_ELEM(reinterpret_cast<ArrRec*>(acc)); PUT(elem_); }
            CASE(DIDX_PGET) { DYN_ELEM(static_cast<ArrRec*>(RB.p)); PUT_THEN(elem_, PGET_FB); }
            CASE(DIDX_FB_PGET) { DYN_ELEM(reinterpret_cast<ArrRec*>(acc)); PUT_THEN(elem_, PGET_FB); }
            CASE(PGET_DIDX) PUT_THEN(static_cast<Cell*>(RB.p)[C].i, DIDX_FB);
            CASE(MOV_CALL) PUT_THEN(RB.i, CALL);
            CASE(LOADI_CALL) PUT_THEN(B, CALL);
            CASE(ADDK_I32_CALL) PUT_THEN(sx32(RB.i + C), CALL);
            CASE(ADD_I32_RET0) PUT_THEN(sx32(RB.i + RC.i), RET0);
#undef DYN_ELEM
            CASE(DDATA) {
                auto* a = static_cast<ArrRec*>(RB.p);
                // A packed array yields a marked reference, by which OIDXR knows to step by the
                // element's bytes; an array of whole cells yields a plain pointer, and nil stays
                // null.
                RA.p = !a ? nullptr : a->packed ? packedRef(a->bytes()) : a->data();
                NEXT();
            }
#define PACKED_ELEM(arr, idx, width)                                                            \
    auto* a = static_cast<ArrRec*>(arr);                                                        \
    int64_t i = idx;                                                                            \
    if (!a || uint64_t(i) >= uint64_t(a->len))                                                  \
        RAISE_INDEX(arrayIndexError, i);      \
    uint8_t* at = a->bytes() + size_t(i) * (width)
            CASE(DGET_U8) { PACKED_ELEM(RB.p, RC.i, 1); PUT(*at); }
            CASE(DGET_S8) { PACKED_ELEM(RB.p, RC.i, 1); PUT(int8_t(*at)); }
            CASE(DGET_U16) { PACKED_ELEM(RB.p, RC.i, 2); PUT(loadPacked(at, PackU16).i); }
            CASE(DGET_S16) { PACKED_ELEM(RB.p, RC.i, 2); PUT(loadPacked(at, PackS16).i); }
            CASE(DGET_U32) { PACKED_ELEM(RB.p, RC.i, 4); PUT(loadPacked(at, PackU32).i); }
            CASE(DGET_S32) { PACKED_ELEM(RB.p, RC.i, 4); PUT(loadPacked(at, PackS32).i); }
            CASE(DGET_F32) { PACKED_ELEM(RB.p, RC.i, 4); RA = loadPacked(at, PackF32); NEXT(); }
            // Signed and unsigned elements share one store, as only the low bits are written; the
            // sign matters only to the loads, which have a form for each.
            CASE(DSET_8) { PACKED_ELEM(RA.p, RB.i, 1); *at = uint8_t(RC.i); NEXT(); }
            CASE(DSET_16) { PACKED_ELEM(RA.p, RB.i, 2); storePacked(at, PackU16, RC); NEXT(); }
            CASE(DSET_32) { PACKED_ELEM(RA.p, RB.i, 4); storePacked(at, PackU32, RC); NEXT(); }
            CASE(DSET_F32) { PACKED_ELEM(RA.p, RB.i, 4); storePacked(at, PackF32, RC); NEXT(); }
            CASE(DSETK_8) { PACKED_ELEM(RA.p, RB.i, 1); *at = uint8_t(pc->x); NEXT(); }
            CASE(DSETK_8_STEP) {
                PACKED_ELEM(RA.p, RB.i, 1);
                *at = uint8_t(pc->x);
                THEN(ADDJLE_I32);
            }
            CASE(DGET_U8_JT) { PACKED_ELEM(RB.p, RC.i, 1); PUT_THEN(*at, JT_FA); }
            CASE(DGET_U8_JF) { PACKED_ELEM(RB.p, RC.i, 1); PUT_THEN(*at, JF_FA); }
            CASE(DSETK_16) {
                PACKED_ELEM(RA.p, RB.i, 2);
                const uint16_t v = pc->x;
                // Copied bytewise, so at need not be aligned for a uint16_t.
                std::memcpy(at, &v, 2);
                NEXT();
            }
            CASE(DIDXP) {
                // The macro uses the width only after its nil and range check, so the stride is
                // not read through a nil array.
                PACKED_ELEM(RB.p, RC.i, size_t(static_cast<ArrRec*>(RB.p)->stride));
                RA.p = packedRef(at);
                NEXT();
            }
#undef PACKED_ELEM
            CASE(RGET) RA = loadRef(RB.p, C); NEXT();
            CASE(RSET) storeRef(RA.p, C, RB); NEXT();
            CASE(OIDXR) {
                int64_t i = RC.i;
                // An open array takes two cells, the address in B and the count in B + 1. Its
                // indexes start at 0 whatever bounds the argument had.
                if (i < 0 || i >= R[B + 1].i)
                    RAISE_INDEX(arrayIndexError, i);
                RA.p = refIsPacked(RB.p) ? packedRef(refBytes(RB.p) + size_t(i) * size_t(packCodeBytes(int(pc->x))))
                                         : static_cast<void*>(static_cast<Cell*>(RB.p) + i);
                NEXT();
            }
            CASE(SETLEN) arrSetLength(*static_cast<Cell*>(RA.p), P.typeTable[pc->x], RB.i); NEXT();
            CASE(SETLENN) arrSetLengths(*static_cast<Cell*>(RA.p), P.typeTable[pc->x], &RB, C); NEXT();
            // The last argument comes from the register after C, since an instruction has room for
            // three operands only.
            CASE(DCOPY) RA.p = arrCopy(static_cast<ArrRec*>(RB.p), RC.i, R[C + 1].i); NEXT();
            CASE(IDX) {
                const ArrayInfo& ai = P.arrays[pc->x];
                int64_t i = RC.i;
                if (i < ai.low || i > ai.high)
                    RAISE_INDEX(arrayIndexError, i);
                // Counted from the lower bound: for an array starting at 5 with elements of 2
                // cells, index 7 lies 4 cells in.
                RA.p = static_cast<Cell*>(RB.p) + (i - ai.low) * ai.elemCells;
                NEXT();
            }
            CASE(OIDX) {
                int64_t i = RC.i;
                if (i < 0 || i >= R[B + 1].i)
                    RAISE_INDEX(arrayIndexError, i);
                RA.p = static_cast<Cell*>(RB.p) + i * pc->x;
                NEXT();
            }
            CASE(VCHK) {
                int64_t held = static_cast<Cell*>(RA.p)[0].i;
                // The first cell of an array of const element tells what kind of value it holds;
                // reading it as another kind would misinterpret its data.
                if (held != pc->b) {
                    pending = arrayOfConstError(held, pc->b);
                    goto unwind;
                }
                NEXT();
            }
            CASE(AGET) {
                const ArrayInfo& ai = P.arrays[pc->x];
                int64_t i = RC.i;
                if (i < ai.low || i > ai.high)
                    RAISE_INDEX(arrayIndexError, i);
                // For elements of one cell, hence no multiplication by elemCells; larger elements
                // go through IDX.
                PUT(static_cast<Cell*>(RB.p)[i - ai.low].i);
            }
            CASE(ASET) {
                const ArrayInfo& ai = P.arrays[pc->x];
                int64_t i = RB.i;
                if (i < ai.low || i > ai.high)
                    RAISE_INDEX(arrayIndexError, i);
                static_cast<Cell*>(RA.p)[i - ai.low] = RC;
                NEXT();
            }
            CASE(COPY) {
                Cell* dst = static_cast<Cell*>(RA.p);
                const Cell* src = static_cast<const Cell*>(RB.p);
                const Type* t = P.typeTable[pc->x];
                if (t->cells <= 4 && t->managedOffsets.size() == 1 && dst != src) {
                    // a small record of one reference (two elements swapped): inline
                    const int off = t->managedOffsets[0];
                    // Counted before the old reference is released, so that an object both sides
                    // refer to cannot drop to zero in between. The loop then copies the pointer
                    // along with the other cells.
                    addRef(src[off].p);
                    release(dst[off].p);
                    for (int k = 0; k < t->cells; ++k) dst[k] = src[k];
                } else {
                    copyValue(dst, src, t);
                }
                NEXT();
            }
            // Copies bare cells without counting references; memmove allows the two ranges to
            // overlap.
            CASE(COPYN) std::memmove(RA.p, RB.p, size_t(C) * sizeof(Cell)); NEXT();
            CASE(FINAL) finalizeValue(static_cast<Cell*>(RA.p), P.typeTable[size_t(B)]); NEXT();
            CASE(SETCLR) std::memset(RA.p, 0, 4 * sizeof(Cell)); NEXT();
            CASE(SETINCL) {
                int64_t v = RB.i;
                // A value outside 0..255 is passed over silently; it would otherwise write beyond
                // the set's four cells.
                if (v >= 0 && v < 256) static_cast<Cell*>(RA.p)[v >> 6].i |= int64_t(uint64_t(1) << (v & 63));
                NEXT();
            }
            CASE(SETEXCL) {
                int64_t v = RB.i;
                if (v >= 0 && v < 256) static_cast<Cell*>(RA.p)[v >> 6].i &= ~int64_t(uint64_t(1) << (v & 63));
                NEXT();
            }
            CASE(SETRANGE) {
                Cell* s = static_cast<Cell*>(RA.p);
                // The range is cut to what a set can hold: -5..3 adds 0..3. If the first value is
                // greater than the last, nothing is added.
                for (int64_t v = std::max<int64_t>(RB.i, 0); v <= std::min<int64_t>(RC.i, 255); ++v)
                    s[v >> 6].i |= int64_t(uint64_t(1) << (v & 63));
                NEXT();
            }
            CASE(SETIN) RA.i = setHas(static_cast<Cell*>(RC.p), RB.i); NEXT();
            CASE(SETUNION) {
                Cell *d = static_cast<Cell*>(RA.p), *x = static_cast<Cell*>(RB.p), *y = static_cast<Cell*>(RC.p);
                // Each cell is read before it is written, so the target may be one of the
                // operands.
                for (int k = 0; k < 4; ++k) d[k].i = x[k].i | y[k].i;
                NEXT();
            }
            CASE(SETDIFF) {
                Cell *d = static_cast<Cell*>(RA.p), *x = static_cast<Cell*>(RB.p), *y = static_cast<Cell*>(RC.p);
                for (int k = 0; k < 4; ++k) d[k].i = x[k].i & ~y[k].i;
                NEXT();
            }
            CASE(SETINTER) {
                Cell *d = static_cast<Cell*>(RA.p), *x = static_cast<Cell*>(RB.p), *y = static_cast<Cell*>(RC.p);
                for (int k = 0; k < 4; ++k) d[k].i = x[k].i & y[k].i;
                NEXT();
            }
            CASE(SETEQ) {
                Cell *x = static_cast<Cell*>(RB.p), *y = static_cast<Cell*>(RC.p);
                RA.i = std::memcmp(x, y, 4 * sizeof(Cell)) == 0;
                NEXT();
            }
            CASE(SETLE) {
                Cell *x = static_cast<Cell*>(RB.p), *y = static_cast<Cell*>(RC.p);
                bool le = true;
                // x is contained in y when no bit of x is missing from y.
                for (int k = 0; k < 4; ++k) le = le && (x[k].i & ~y[k].i) == 0;
                RA.i = le;
                NEXT();
            }
            CASE(RAISE) {
                pending = static_cast<ExcRec*>(RA.p);
                // The reference moves to pending, so the register must no longer own it when the
                // frame is cleaned up.
                RA.p = nullptr;
                if (!pending) pending = excNew(ExcAccessViolation, "Raise of a nil exception");
                goto unwind;
            }
            CASE(ENDFIN) {
                // A filled register means the block was entered by an exception, which now goes on
                // outwards with the position it was first given. An empty one means normal flow,
                // and execution continues.
                if (RA.p) {
                    pending = static_cast<ExcRec*>(RA.p);
                    RA.p = nullptr;
                    goto unwind_keep_pos;
                }
                NEXT();
            }
            CASE(EXCNEW) RA.p = excNew(C, std::string(strView(RB.p))); NEXT();
            CASE(EXCMSG) {
                if (!RB.p) RAISE_VM(ExcAccessViolation, "Access to a nil exception object");
                RA.p = strFrom(static_cast<ExcRec*>(RB.p)->message);
                NEXT();
            }
            CASE(EXCSETM) {
                if (!RA.p) RAISE_VM(ExcAccessViolation, "Access to a nil exception object");
                static_cast<ExcRec*>(RA.p)->message = std::string(strView(RB.p));
                NEXT();
            }
            CASE(EXCCLS) {
                if (!RB.p) RAISE_VM(ExcAccessViolation, "Access to a nil exception object");
                RA.p = strFrom(excClassName(static_cast<ExcRec*>(RB.p)->cls));
                NEXT();
            }
            CASE(EXCIS) {
                auto* e = static_cast<ExcRec*>(RB.p);
                RA.i = e && excInherits(e->cls, C);
                NEXT();
            }
            CASE(OBJIS) {
                ObjectHandle h = ObjectHandle(RB.i);
                HostObject* o = objectAt(h);
                // Handle 0 is nil and simply gives False. A handle that is not 0 but leads to no
                // object belonged to one already freed.
                if (h && !o) RAISE_VM(ExcAccessViolation, "Access to a freed object");
                RA.i = o && inherits(o->classId(), C);
                NEXT();
            }
            CASE(OBJAS) {
                ObjectHandle h = ObjectHandle(RB.i);
                HostObject* o = objectAt(h);
                if (h && !o) RAISE_VM(ExcAccessViolation, "Access to a freed object");
                // Nil passes any cast, as there is no object whose class could be wrong.
                if (o && !inherits(o->classId(), C)) RAISE_VM(ExcInvalidCast, "Invalid class typecast");
                RA.i = RB.i;
                NEXT();
            }
            CASE(RTERR) {
                pending = excNew(B, std::string(strView(P.strings[size_t(A)])));
                goto unwind;
            }
#if ENGINE_COMPUTED_GOTO
        L_interruptCheck:
            // reached through a jump while some flag is set, maybe not ours
            if (stop.isSet()) goto interrupted;
            // The flag belongs to another script: go on with the instruction pc already points to,
            // using this loop's own labels. JUMP has counted it, so it is not counted again.
            goto* labels[pc->op];
#endif
        interrupted:
            // Raised like any exception, so that managed locals are released on the way out, but
            // the unwinding below considers no handler while the flag is set.
            RAISE_VM(ExcException, kInterruptedMessage);
            CASE(WRITELN) {
                if (self->writeLine) self->writeLine(strView(RA.p));
                NEXT();
            }
#if !ENGINE_COMPUTED_GOTO
            default:
                RAISE_VM(ExcInvalidOp, "Invalid instruction");
            }
#endif
        } catch (VmError& e) {
            pending = excNew(e.cls, std::move(e.message));
        } catch (ScriptRuntimeError& e) {
            // from a host function (or a script it called back)
            pending = excNew(ExcException, e.what());
            pending->row = e.row();
            pending->col = e.column();
            // Row 0 means the error came without a position; the unwinding then fills in the line
            // of the host call.
            keepPos = e.row() != 0;
        } catch (HostError& e) {
            // A class name the script does not know gives a negative number and falls back to the
            // general exception class.
            int cls = excClassByName(lowerCase(e.exceptionClass()));
            pending = excNew(cls < 0 ? ExcException : cls, e.what());
        } catch (std::bad_alloc&) {
            pending = excNew(ExcOutOfMemory, "Out of memory");
        } catch (std::exception& e) {
            pending = excNew(ExcException, e.what());
        }
        // nested runs have unwound their own frames; pc, rt and R are still ours
        if (keepPos) {
            keepPos = false;
            goto unwind_keep_pos;
        }

    unwind:
        // Only a record without a position gets one, so an exception raised again keeps the place
        // it first came from.
        if (pending->row == 0) {
            size_t at = size_t(pc - rt->code.data());
            // lines runs parallel to the code, one entry per instruction; an index beyond its end
            // leaves the position unset.
            if (at < rt->lines.size()) {
                pending->row = rt->lines[at].row;
                pending->col = rt->lines[at].col;
            }
        }
    unwind_keep_pos:
        // One round per frame, from the failing one outwards. faulting holds only for the first:
        // its instruction failed by itself, while the callers' pc stands on a call that did not
        // complete.
        for (bool faulting = true;; faulting = false) {
            int at = int(pc - rt->code.data());
            releaseTempOwners(*rt, at, R, faulting);
            const TryEntry* handler = nullptr;
            // an interrupt unwinds everything: no handler may catch it or loop on
            if (!stop.isSet()) {
                // The first range that fits wins, so an inner try has to be listed before the one
                // around it. The end is exclusive: start 3 and end 7 cover instructions 3 to 6.
                for (const TryEntry& t : rt->tries)
                    if (at >= t.start && at < t.end) {
                        handler = &t;
                        break;
                    }
            }
            if (handler) {
                // The slot may still hold an exception from an earlier pass through the handler,
                // for instance in a loop.
                release(R[handler->excSlot].p);
                R[handler->excSlot].p = pending;
                pending = nullptr;
                pc = rt->code.data() + handler->handler;
                break;  // back into the dispatch loop
            }
            for (auto& [slot, t] : rt->managed) finalizeValue(R + slot, t);
            // The caller will not receive this result, so a string, dynamic array or exception
            // already stored in it is released here, which the return instructions must not do.
            if (rt->resultType && rt->resultType->isManagedScalar()) {
                release(R[0].p);
                R[0].p = nullptr;
            }
            frames.pop_back();
            // The frames are back to entry before the throw, the state an outer run or the host
            // needs to continue with.
            if (frames.size() == entry) throwOut(pending);
            const Frame& fr = frames.back();
            rt = fr.r;
            R = fr.base;
            // Without the + 1 of a normal return: the caller is searched at its call instruction,
            // so that a call standing last in a try range still counts as inside it.
            pc = fr.pc;
        }
    }
#undef A
#undef B
#undef C
#undef RA
#undef RB
#undef RC
#undef CASE
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef RAISE_VM
#undef P
#undef G
#undef stop
#undef PUT
#undef INT2
#undef INTK
#undef JCMP
#undef JCMPK
#undef RAISE_INDEX
}

template void ScriptImpl::run<true>(size_t);
template void ScriptImpl::run<false>(size_t);

}  // namespace engine::detail
