// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compiled form of a program: routines of typed instructions, constants, the
// type and array tables and the global area's initial image.

#include "engine/ast.h"
#include "engine/runtime.h"
#include "engine/types.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum Op : uint16_t {
#define OP(name, format) OP_##name,
#include "engine/opcodes.h"
#undef OP
    OP_COUNT
};

const char* opName(int op);
const char* opFormat(int op);

struct Ins {
    uint16_t op = OP_NOP;
    uint16_t x = 0;  // type or array-info index
    int32_t a = 0, b = 0, c = 0;
};
static_assert(sizeof(Ins) == 16);

// A protected range [start, end) of a routine: raising inside it stores the
// exception object in excSlot and continues at handler (except and finally alike).
struct TryEntry {
    int start = 0, end = 0, handler = 0, excSlot = 0;
};

// A register that owns a reference (string, dynamic array, exception) at the
// start of the instructions [start, end); aliases of one reference share value.
struct TempOwner {
    int start = 0, end = 0, reg = 0, value = 0;
};

struct ArrayInfo {
    int64_t low = 0, high = 0;
    int elemCells = 1;
};

struct Routine {
    std::string name;
    Pos pos;
    int level = 0;          // 0: top level, 1: nested in a top-level routine, ...
    bool hasLink = false;   // slot 1 holds the frame of the enclosing routine
    int frameSize = 1;      // cells
    int firstParam = 1;
    int entry = 0;          // first instruction run (1 skips an unused prologue slot)
    const ProcSig* sig = nullptr;
    std::vector<Ins> code;
    const Ins* start = nullptr;  // code.data() + entry, once the code is final (finishRoutine)
    std::vector<Pos> lines;  // position of each instruction
    std::vector<TryEntry> tries;  // innermost first
    std::vector<std::pair<int, const Type*>> managed;  // finalised when the frame ends
    const Type* resultType = nullptr;  // finalised only when an exception unwinds the frame
    bool declared = false;  // a top-level routine the host may call
    std::vector<int> recordUnpack;  // for a single record parameter: byte widths per cell
    std::vector<TempOwner> tempOwners;  // released when an exception interrupts an expression
};

struct HostBinding {
    int registration = -1;  // index in the script's host function list
    const ProcSig* sig = nullptr;
    std::string name;
    std::vector<int> offsets;  // first cell of each parameter, after the result cell
    int member = -1;        // a class member: index in the script's member list
    int selfShift = 0;  // 1: parameter 0 is Self (methods, properties) or the class (constructors)
    bool setter = false;        // a property setter (registration's second function)
    bool constructor = false;
};

struct Compiled {
    std::deque<Type> types;            // every type of this program
    std::deque<ProcSig> sigs;
    std::vector<Routine> routines;     // 0: main block
    std::vector<Cell> consts;
    std::vector<StrRec*> strings;      // constants, freed with the program
    std::vector<ArrayInfo> arrays;
    std::vector<const Type*> typeTable;
    std::vector<HostBinding> hosts;
    int globalCells = 0;
    std::vector<Cell> globalInit;
    std::vector<std::pair<int, const Type*>> managedGlobals;

    ~Compiled() {
        for (StrRec* s : strings) std::free(s);
    }
};

std::string disassembleRoutine(const Compiled& prog, const Routine& r);

// The last step after compilation (after findTempOwners): returns taken
// straight, then forwarded operands.
void finishRoutine(Routine& r);
// Whether the VM keeps op's integer result for a forwarded operand.
bool setsForwarded(int op);
// Gives the instructions that read their predecessor's result the forwarded
// form (after compilation, as the last step).
void forwardResults(Routine& r);

// Fills r.tempOwners from its code (after compilation).
void findTempOwners(const Compiled& prog, Routine& r);
// Releases the temporaries owned at instruction at of a frame being unwound;
// faulting: the instruction raised itself (not a callee of it).
void releaseTempOwners(const Routine& r, int at, Cell* regs, bool faulting);

}  // namespace engine
