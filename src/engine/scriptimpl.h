// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state behind a Script object: registrations, the compiled program, the
// global area and the VM's frame stack.

#include "engine/bytecode.h"
#include "engine/compiler.h"

#include <algorithm>
#include <array>
#include <memory>

namespace engine {

// Left uninitialised in the frame stack's storage: every push sets all fields.
struct Frame {
    const Routine* r;
    const Ins* pc;  // while a callee runs: the CALL instruction
    Cell* base;
};

// The VM's frame stack: reserved once for the deepest call allowed (and two
// more), so the VM's call pushes without a capacity check of its own.
class FrameStack {
public:
    void reserve(size_t n) {
        if (n <= m_cap) return;
        auto grown = std::make_unique_for_overwrite<Frame[]>(n);
        std::copy(m_data.get(), m_data.get() + m_size, grown.get());
        m_data = std::move(grown);
        m_cap = n;
    }
    void push_back(const Frame& f) {
        if (m_size == m_cap) reserve(m_cap ? m_cap * 2 : 16);
        m_data[m_size++] = f;
    }
    // The VM's call: the depth limit checked before guarantees the room.
    void pushReserved(const Frame& f) { m_data[m_size++] = f; }
    void pop_back() { --m_size; }
    void resize(size_t n) { m_size = n; }  // shrinks only
    Frame& back() { return m_data[m_size - 1]; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    std::unique_ptr<Frame[]> m_data;
    size_t m_size = 0, m_cap = 0;
};

struct HostReg {
    std::string decl;
    HostFunction fn;
};

// The built-in routines written in C++, declared by text like host functions.
struct SystemFunc {
    const char* decl;
    HostFunction fn;
};
const std::vector<SystemFunc>& systemFuncs();
std::string formatString(std::string_view fmt, const ConstArg* args, size_t count);
std::string floatToStr(double v);

// One slot of the object registry. A handle is (generation << 32) | (index + 1),
// so a slot reused by a newer object never answers an old handle.
struct ObjectSlot {
    std::unique_ptr<HostObject> object;
    uint32_t generation = 1;
};

namespace detail {

struct HostCallState {
    ScriptImpl* impl = nullptr;
    Cell* cells = nullptr;  // cells[0] is the result, arguments follow
    const HostBinding* binding = nullptr;
    ClassId constructed = -1;  // constructor calls: the class named in the call
    int32_t siteToken = 0;     // what the literal hook resolved for the call site
    // Scratch for packed records and Char arguments; left uninitialised, as
    // every use writes before it reads (zeroing it cost more than a call).
    mutable std::array<uint8_t, 256> small;
    mutable std::vector<uint8_t> large;
};

void registerTObject(Script& s);

struct ScriptImpl {
    Script* self = nullptr;
    std::vector<HostTypeDecl> hostTypes;
    std::vector<HostReg> hostRegs;
    VerifyHook verify;
    VerifyHook routineWarning;
    LiteralHook literal;
    std::vector<HostClassReg> classes;
    std::vector<HostMemberReg> members;
    std::vector<HostConstant> constants;

    std::vector<ObjectSlot> objects;
    std::vector<uint32_t> freeSlots;
    size_t liveObjects = 0;
    std::vector<CompilerMessage> messages;
    bool compiled = false;
    std::unique_ptr<Compiled> prog;
    const Routine* routineTable = nullptr;  // prog->routines.data() once compiled (the VM's calls)
    std::vector<const HostFunction*> hostFns;  // per binding of the program
    std::vector<Cell> globals;

    std::unique_ptr<Cell[]> stack;
    size_t stackCells = 1u << 20;
    Cell* stackLimit = nullptr;  // the highest frame end a call may reach (64 cells below the end)
    FrameStack frames;
    size_t maxDepth = 10000;
    uint64_t icount = 0;
    const char* nativeBase = nullptr;  // C++ stack at the outermost entry into the VM
    static constexpr ptrdiff_t kMaxNativeStack = 1 << 20;
    bool counting = false;
    bool declarationsOnly = false;
    bool lazyDeclarations = false;
    const InterruptFlag* interrupt = nullptr;  // never null once constructed

    ~ScriptImpl() { unload(); }
    void unload();
    void freeAllObjects();

    // The registry.
    HostObject* objectAt(ObjectHandle h) const;  // nullptr when nil or freed
    ObjectHandle adopt(HostObject* o, ClassId cls);
    void freeObject(ObjectHandle h);
    bool inherits(ClassId cls, ClassId ancestor) const;
    Cell* stackEnd() { return stack.get() + stackCells; }
    // Pushes a frame for routine r above everything running and runs it to its end.
    Cell* prepare(const Routine& r);
    void runFrom(size_t entry);
    void callHost(Cell* cells, size_t binding, int32_t siteToken);
    template <bool Count>
    void run(size_t entry);
    [[noreturn]] void throwOut(ExcRec* e);
};

}  // namespace detail

}  // namespace engine
