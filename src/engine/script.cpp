// SPDX-License-Identifier: GPL-3.0-or-later
// The host interface: Script and HostCall on top of the compiler and the VM.
#include "engine/scriptimpl.h"

#include <bit>
#include <cstring>

namespace engine {

using detail::HostCallState;
using detail::ScriptImpl;

// Gives, for example, "[Error] (3:7): text", with the row before the column.
std::string CompilerMessage::toString() const {
    const char* k = kind == MessageKind::Error ? "Error" : kind == MessageKind::Warning ? "Warning" : "Hint";
    return std::string("[") + k + "] (" + std::to_string(row) + ":" + std::to_string(column) + "): " + text;
}

namespace {

// The low N bytes of v, least significant first.
template <int N>
inline void storeLittle(uint64_t v, uint8_t* out) {
    // On a little-endian machine the low bytes already come first in memory, so the first N are
    // copied. For N = 2 and 0x1234 both branches write 34 and then 12.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, N);
    } else {
        for (int k = 0; k < N; ++k) out[k] = uint8_t(v >> (8 * k));
    }
}

// Bytes above N stay zero, so the value is unsigned; unpackScalar narrows it to a signed type
// where the sign matters.
template <int N>
inline uint64_t loadLittle(const uint8_t* in) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, in, N);
    } else {
        for (int k = 0; k < N; ++k) v |= uint64_t(in[k]) << (8 * k);
    }
    return v;
}

// The low bytes of eight cells in one word, the first cell's lowest.
inline uint64_t lowBytesOfEight(const Cell* c) {
    // The mask is needed because a negative cell has all its upper bits set, which would spill
    // into the bytes of its neighbours.
    const auto b = [c](int k) { return (uint64_t(c[k].i) & 0xff) << (8 * k); };
    return b(0) | b(1) | b(2) | b(3) | b(4) | b(5) | b(6) | b(7);
}

// count scalars of one packedWidth from consecutive cells into the image;
// returns the end of what was written.
inline uint8_t* packRun(const Cell* c, int w, int count, uint8_t* out) {
    // A negative width marks a signed integer. Storing drops the upper bytes either way, so both
    // signs share a branch here and differ only on reading.
    switch (w) {
    case 1: case -1: {
        // Eight at a time in one word: records of bytes are the common case.
        int k = 0;
        // With 11 cells, one word covers cells 0 to 7 and the next loop writes cells 8 to 10
        // singly.
        for (; k + 8 <= count; k += 8) storeLittle<8>(lowBytesOfEight(c + k), out + k);
        for (; k < count; ++k) out[k] = uint8_t(c[k].i);
        return out + count;
    }
    case 2: case -2:
        for (int k = 0; k < count; ++k) storeLittle<2>(uint64_t(c[k].i), out + 2 * k);
        return out + 2 * count;
    case 4: case -4:
        for (int k = 0; k < count; ++k) storeLittle<4>(uint64_t(c[k].i), out + 4 * k);
        return out + 4 * count;
    case 8:
        for (int k = 0; k < count; ++k) storeLittle<8>(uint64_t(c[k].i), out + 8 * k);
        return out + 8 * count;
    case 104:
        for (int k = 0; k < count; ++k) {
            // Cells hold every float as a double; width 104 narrows it to the four bytes of a
            // single.
            const float f = float(c[k].f);
            std::memcpy(out + 4 * k, &f, 4);
        }
        return out + 4 * count;
    case 108:
        std::memcpy(out, c, size_t(8 * count));
        return out + 8 * count;
    // A set is one value spread over four cells, 32 bytes in all, and count plays no part.
    case kPackedSet:
        std::memcpy(out, c, 32);
        return out + 32;
    default: return out;
    }
}

// Advances out past the bytes written, so successive calls build one continuous image, as
// packElements does.
void packValue(const Cell* c, const Type* t, uint8_t*& out) {
    if (!t->isAggregate()) {
        out = packRun(c, packedWidth(t), 1, out);
        return;
    }
    uint8_t* o = out;
    // The plan describes an aggregate as runs of cells with equal width; its order fixes the image
    // layout, and unpackValue must walk the same plan.
    for (const PackStep& s : t->packPlan()) o = packRun(c + s.cell, s.width, s.count, o);
    out = o;
}

// One cell of a packed image by its width code (packedWidth); 0 reads nothing.
inline void unpackScalar(int w, const uint8_t*& in, Cell& c) {
    switch (w) {
    case 1: c.i = int64_t(*in++); return;
    // The cast through a signed type extends the sign: the byte 0xFF becomes -1 here but 255 under
    // width 1.
    case -1: c.i = int64_t(int8_t(*in++)); return;
    case 2: c.i = int64_t(loadLittle<2>(in)); in += 2; return;
    case -2: c.i = int64_t(int16_t(uint16_t(loadLittle<2>(in)))); in += 2; return;
    case 4: c.i = int64_t(loadLittle<4>(in)); in += 4; return;
    case -4: c.i = int64_t(int32_t(uint32_t(loadLittle<4>(in)))); in += 4; return;
    case 8: case -8: c.i = int64_t(loadLittle<8>(in)); in += 8; return;
    case 104: {
        float f;
        std::memcpy(&f, in, 4);
        c.f = f;
        in += 4;
        return;
    }
    case 108: std::memcpy(&c.f, in, 8); in += 8; return;
    case kPackedSet: std::memcpy(&c, in, 32); in += 32; return;
    default: return;
    }
}

// Mirrors packValue: it reads from in and leaves it just after the value, which lets writeBuffer
// unpack element after element. Cells are overwritten without any release, so they must not hold
// references.
void unpackValue(Cell* c, const Type* t, const uint8_t*& in) {
    if (!t->isAggregate()) {
        unpackScalar(packedWidth(t), in, *c);
        return;
    }
    for (const PackStep& s : t->packPlan())
        for (int k = 0; k < s.count; ++k) unpackScalar(s.width, in, c[s.cell + k]);
}

// The inverse for a routine's record parameter: widths as prepared by the compiler.
void unpackCells(const std::vector<int>& widths, const uint8_t* in, Cell* out) {
    for (int w : widths) {
        // A width of 0 takes nothing from the image, so the cell is cleared here instead of
        // keeping whatever was on the stack.
        if (w == 0) out->i = 0;
        unpackScalar(w, in, *out);
        ++out;
    }
}

size_t unpackSize(const std::vector<int>& widths) {
    size_t n = 0;
    // Codes from 100 up carry their byte size above 100, and the sign of smaller ones is no part
    // of the size: widths 1, -2 and 108 add up to 1 + 2 + 8 = 11 bytes.
    for (int w : widths) n += size_t(w >= 100 ? w - 100 : std::abs(w));
    return n;
}


}  // namespace

// ---- Script ----

Script::Script() : m_impl(std::make_unique<ScriptImpl>()) {
    // The implementation needs a way back to its Script, since HostCall::script() and method
    // references return this pointer.
    m_impl->self = this;
    setInterruptFlag(nullptr);
    detail::registerTObject(*this);
}
// Objects are freed while the script is still whole: their destructors may
// free other objects through it.
Script::~Script() { m_impl->unload(); }

// The text is only stored; it is parsed by the next compile(), where any errors are reported.
void Script::addType(std::string_view name, std::string_view declaration) {
    m_impl->hostTypes.push_back({std::string(name), std::string(declaration)});
}

// An empty function is allowed: compile() then looks for a built-in routine with the declared
// name.
void Script::addFunction(std::string_view declaration, HostFunction function) {
    m_impl->hostRegs.push_back({std::string(declaration), std::move(function)});
}

std::vector<std::string> Script::functionDeclarations() const {
    std::vector<std::string> out;
    out.reserve(m_impl->hostRegs.size());
    for (const HostReg& h : m_impl->hostRegs) out.push_back(h.decl);
    return out;
}

void Script::setVerifyHook(VerifyHook hook) { m_impl->verify = std::move(hook); }
void Script::setRoutineWarningHook(VerifyHook hook) { m_impl->routineWarning = std::move(hook); }
void Script::setLiteralHook(LiteralHook hook) { m_impl->literal = std::move(hook); }

// Discards the previous program, gathers the host and built-in declarations, runs the compiler and
// then links its result for the VM. Errors go to messages and return false; an exception is thrown
// only for the wrong moment to call.
bool Script::compile(std::string_view source) {
    ScriptImpl& s = *m_impl;
    // Live frames point into the current program's code, which unload() is about to drop.
    if (!s.frames.empty()) throw ScriptRuntimeError("Cannot compile while the script is running");
    s.unload();
    s.messages.clear();
    s.prog = std::make_unique<Compiled>();
    const auto& sys = systemFuncs();
    std::vector<HostDecl> sysDecls;
    sysDecls.reserve(sys.size());
    for (size_t i = 0; i < sys.size(); ++i) sysDecls.push_back({sys[i].decl, int(i)});
    std::vector<HostDecl> hostDecls;
    hostDecls.reserve(s.hostRegs.size());
    for (size_t i = 0; i < s.hostRegs.size(); ++i) {
        const HostReg& h = s.hostRegs[i];
        if (h.fn) {
            hostDecls.push_back({h.decl, int(i)});
            continue;
        }
        // no callable: the engine's own routine of that name, under the host's declaration
        // the built-ins' names, read once per process
        static const std::vector<std::string> sysNames = [&sys] {
            std::vector<std::string> names;
            for (const SystemFunc& f : sys) names.push_back(routineDeclarationName(f.decl));
            return names;
        }();
        const std::string name = routineDeclarationName(h.decl);
        int found = -1;
        // An empty name from the declaration matches nothing. The loop goes on after a hit, so the
        // last built-in of that name wins.
        for (size_t k = 0; k < sys.size() && !name.empty(); ++k)
            if (sysNames[k] == name) found = int(k);
        if (found < 0) {
            // Recording the error and going on lets the compiler still report its own errors in
            // the same run.
            s.messages.push_back({MessageKind::Error, 0, 0, "No implementation for host function '" + h.decl + "'"});
            continue;
        }
        // Built-ins are encoded as negative numbers so that index 0 stays distinct: 4 becomes -5,
        // and -1 - (-5) gives 4 again when hostFns is filled.
        hostDecls.push_back({h.decl, -1 - found});
    }
    CompileInput in;
    in.source = source;
    in.hostTypes = &s.hostTypes;
    in.systemFuncs = &sysDecls;
    in.hostFuncs = &hostDecls;
    in.verify = &s.verify;
    in.routineWarning = &s.routineWarning;
    in.literal = &s.literal;
    in.classes = &s.classes;
    in.members = &s.members;
    in.constants = &s.constants;
    in.declarationsOnly = s.declarationsOnly;
    in.lazyHostDecls = s.lazyDeclarations;
    bool ok;
    {
        Compiler c(*s.prog, s.messages);
        ok = c.compile(in);
    }
    // An error recorded before the compiler ran, such as a missing implementation, must fail the
    // build even if c.compile() succeeded.
    for (auto& m : s.messages)
        if (m.kind == MessageKind::Error) ok = false;
    if (!ok) {
        s.prog.reset();
        return false;
    }
    // hostFns gets one entry per element of prog->hosts in the same order. The entries are
    // pointers to the registered functions, not copies.
    for (auto& hb : s.prog->hosts) {
        if (hb.member >= 0) {
            const HostMemberReg& m = s.members[size_t(hb.member)];
            s.hostFns.push_back(hb.setter ? &m.set : &m.fn);
        } else {
            s.hostFns.push_back(hb.registration >= 0 ? &s.hostRegs[size_t(hb.registration)].fn
                                                     : &sys[size_t(-1 - hb.registration)].fn);
        }
    }
    // Works out where each parameter starts, counted from the cell after the result. Parameters of
    // 1, 2 and 1 cells get offsets 0, 1 and 3; argCell and argArea add the 1 for the result cell.
    for (auto& hb : s.prog->hosts) {
        int off = 0;
        for (auto& p : hb.sig->params) {
            hb.offsets.push_back(off);
            off += paramCells(p.type);
        }
    }
    for (auto& r : s.prog->routines) {
        findTempOwners(*s.prog, r);
        finishRoutine(r);
    }
    // A raw pointer into the vector's storage, so no routine may be added from here on.
    s.routineTable = s.prog->routines.data();
    s.globals = s.prog->globalInit;
    // Guarantees at least one cell, so the address of the globals is valid even for a script
    // without any.
    if (s.globals.empty()) s.globals.push_back(Cell{0});
    s.compiled = true;
    return true;
}

void Script::runMain() {
    ScriptImpl& s = *m_impl;
    if (!s.compiled) throw ScriptRuntimeError("Script is not compiled");
    // Routine 0 is the main program, which is why findProc starts at 1 and handles of 0 or less
    // are rejected elsewhere.
    const Routine& main = s.prog->routines[0];
    Cell* nb = s.prepare(main);
    s.frames.push_back({&main, main.code.data(), nb});
    // The index of the frame just pushed tells runFrom where this run begins, so a call made by a
    // host function can run above frames that are already active.
    s.runFrom(s.frames.size() - 1);
}

void Script::setDeclarationsOnly(bool on) { m_impl->declarationsOnly = on; }
void Script::setLazyDeclarations(bool on) { m_impl->lazyDeclarations = on; }

bool Script::compiled() const { return m_impl->compiled; }
const std::vector<CompilerMessage>& Script::messages() const { return m_impl->messages; }

int Script::errorCount() const {
    int n = 0;
    for (auto& m : m_impl->messages) n += m.kind == MessageKind::Error;
    return n;
}

// Ignores case and skips routines not marked as declared. The result is the routine's index, which
// the call methods take as a handle, or -1.
int Script::findProc(std::string_view name) const {
    if (!m_impl->compiled) return -1;
    std::string lower = lowerCase(name);
    auto& rs = m_impl->prog->routines;
    for (size_t i = 1; i < rs.size(); ++i)
        if (rs[i].declared && lowerCase(rs[i].name) == lower) return int(i);
    return -1;
}

RoutineInfo Script::routineInfo(int handle) const {
    RoutineInfo info;
    // An invalid handle yields a default RoutineInfo, while the call methods throw for the same
    // handle through routineFor().
    if (!m_impl->compiled || handle <= 0 || size_t(handle) >= m_impl->prog->routines.size()) return info;
    const Routine& r = m_impl->prog->routines[size_t(handle)];
    info.name = r.name;
    info.row = r.pos.row;
    info.column = r.pos.col;
    info.hasResult = r.sig->result != nullptr;
    info.resultType = r.sig->result ? r.sig->result->kind : TypeKind::None;
    for (auto& p : r.sig->params) info.params.push_back({p.name, p.mode, p.type->kind, typeName(p.type)});
    return info;
}

static const Routine& routineFor(ScriptImpl& s, int handle) {
    if (!s.compiled) throw ScriptRuntimeError("Script is not compiled");
    if (handle <= 0 || size_t(handle) >= s.prog->routines.size()) throw ScriptRuntimeError("Unknown procedure");
    return s.prog->routines[size_t(handle)];
}

void Script::call(int handle) {
    ScriptImpl& s = *m_impl;
    const Routine& r = routineFor(s, handle);
    if (!r.sig->params.empty()) throw ScriptRuntimeError("Wrong number of parameters in call to '" + r.name + "'");
    Cell* nb = s.prepare(r);
    s.frames.push_back({&r, r.code.data() + r.entry, nb});
    s.runFrom(s.frames.size() - 1);
    // The caller gets no result, so the reference left in the result cell must be dropped here or
    // the string or array would leak.
    if (r.sig->result && r.sig->result->isManagedScalar()) release(nb[0].p);
}

void Script::callChar(int handle, char c) {
    ScriptImpl& s = *m_impl;
    const Routine& r = routineFor(s, handle);
    // The single parameter must be a character or an integer passed by value or const, because its
    // cell receives the value itself and not an address.
    if (r.sig->params.size() != 1 || r.sig->params[0].mode == ParamMode::Var || r.sig->params[0].mode == ParamMode::Out ||
        (r.sig->params[0].type->kind != TypeKind::Char && !r.sig->params[0].type->isInteger()))
        throw ScriptRuntimeError("Parameters of '" + r.name + "' do not match");
    Cell* nb = s.prepare(r);
    // Cell 0 is the result and cell 1 the first parameter. Going through uint8_t keeps characters
    // above 127 positive, so 0xE9 arrives as 233.
    nb[1].i = uint8_t(c);
    s.frames.push_back({&r, r.code.data() + r.entry, nb});
    s.runFrom(s.frames.size() - 1);
}

void Script::callRecord(int handle, const void* bytes, size_t size) {
    ScriptImpl& s = *m_impl;
    const Routine& r = routineFor(s, handle);
    // recordUnpack is empty for routines that do not take a record this way. The exact size match
    // keeps unpackCells from reading past the caller's bytes.
    if (r.recordUnpack.empty() || unpackSize(r.recordUnpack) != size)
        throw ScriptRuntimeError("Parameters of '" + r.name + "' do not match");
    Cell* nb = s.prepare(r);
    Cell* area = nb + r.frameSize;  // the callee copies it into its frame first
    // Checked before anything is written: the unpacked record lies beyond the callee's frame, and
    // 64 more cells are kept free behind it.
    if (area + r.recordUnpack.size() + 64 > s.stackEnd()) throw ScriptRuntimeError("Stack overflow");
    unpackCells(r.recordUnpack, static_cast<const uint8_t*>(bytes), area);
    // A record parameter is passed by address, so the cell points at the unpacked copy.
    nb[1].p = area;
    s.frames.push_back({&r, r.code.data() + r.entry, nb});
    s.runFrom(s.frames.size() - 1);
}

MethodRef Script::methodRef(int handle) {
    if (!m_impl->compiled || handle <= 0 || size_t(handle) >= m_impl->prog->routines.size()) return {};
    return {this, handle};
}

void Script::callMethodIndex(int routine) { call(routine); }

std::string Script::disassemble() const {
    if (!m_impl->prog) return {};
    std::string out;
    for (auto& r : m_impl->prog->routines) out += disassembleRoutine(*m_impl->prog, r);
    return out;
}

uint64_t Script::instructionCount() const { return m_impl->icount; }
void Script::setCountInstructions(bool on) { m_impl->counting = on; }

void Script::setInterruptFlag(const InterruptFlag* flag) {
    // A static flag stands in when the host gives none, so the interrupt pointer is never null. A
    // flag given by the host is not copied and must outlive its use.
    static const InterruptFlag never;
    m_impl->interrupt = flag ? flag : &never;
}

void Script::setMaxCallDepth(int depth) {
    // Changing the limit during a run is ignored, since reserve could move the frames in use.
    // Limits below 1 are raised to 1.
    if (!m_impl->frames.empty()) return;
    m_impl->maxDepth = size_t(std::max(depth, 1));
    m_impl->frames.reserve(m_impl->maxDepth + 2);
}

// ---- HostCall ----

namespace {
// Finds the cell of host argument i. selfShift hides leading parameters from the host's numbering:
// with a shift of 1, argument 0 is params[1]. For a var or out parameter the address is followed,
// so reads and writes reach the caller's variable.
Cell& argCell(HostCallState& st, int i) {
    const HostBinding* b = st.binding;
    i += b->selfShift;
    if (i < b->selfShift || size_t(i) >= b->sig->params.size())
        throw VmError{ExcRangeError, "Host argument index out of range"};
    Cell& c = st.cells[1 + b->offsets[size_t(i)]];
    ParamMode m = b->sig->params[size_t(i)].mode;
    if (m == ParamMode::Var || m == ParamMode::Out) return *static_cast<Cell*>(c.p);
    return c;
}
// Expects a valid index. Scalar accessors call argCell first, which does the range check.
const Type* argType(HostCallState& st, int i) {
    return st.binding->sig->params[size_t(i + st.binding->selfShift)].type;
}
// Returns the parameter's own cells without following an address. Records, open arrays and untyped
// parameters need this, as their cells hold an address and sometimes a second word.
Cell* argArea(HostCallState& st, int i) {
    return &st.cells[1 + st.binding->offsets[size_t(i + st.binding->selfShift)]];
}
}  // namespace

int HostCall::argCount() const { return int(m_state.binding->sig->params.size()) - m_state.binding->selfShift; }

int64_t HostCall::integer(int i) const {
    Cell& c = argCell(m_state, i);
    const Type* t = argType(m_state, i);
    // A float argument is cut toward zero, so 2.9 is read as 2.
    if (t->isFloat()) return int64_t(c.f);
    return c.i;
}

bool HostCall::boolean(int i) const { return argCell(m_state, i).i != 0; }
char HostCall::character(int i) const {
    Cell& c = argCell(m_state, i);
    // A string argument stands for its first character, and an empty one for the zero character.
    if (argType(m_state, i)->kind == TypeKind::String) {
        auto v = strView(c.p);
        return v.empty() ? '\0' : v[0];
    }
    return char(c.i);
}

double HostCall::real(int i) const {
    Cell& c = argCell(m_state, i);
    return argType(m_state, i)->isFloat() ? c.f : double(c.i);
}

std::string_view HostCall::string(int i) const {
    Cell& c = argCell(m_state, i);
    const Type* t = argType(m_state, i);
    if (t->kind == TypeKind::Char) {
        // A character has no string storage, so it is put in the last 16 bytes of small, one slot
        // per argument: argument 3 uses byte 243. record() uses only the first 240 bytes, so the
        // two do not collide.
        uint8_t* buf = m_state.small.data() + 240 + (i & 15);
        *buf = uint8_t(c.i);
        return {reinterpret_cast<const char*>(buf), 1};
    }
    if (t->kind != TypeKind::String) return {};
    return strView(c.p);
}

// Packs the record into a buffer of the call state and returns its address. The buffer is shared,
// so a later record() call can overwrite it; a host that needs two records must copy the first.
// Other types give nullptr.
const uint8_t* HostCall::record(int i) const {
    const Type* t = argType(m_state, i);
    if (!t->isAggregate()) return nullptr;
    const std::vector<PackStep>& plan = t->packPlan();
    const size_t n = t->packedBytes();
    uint8_t* out;
    if (n <= 240) {
        out = m_state.small.data();
    } else {
        m_state.large.resize(n);
        out = m_state.large.data();
    }
    const Cell* cells = static_cast<const Cell*>(argArea(m_state, i)->p);
    uint8_t* p = out;
    for (const PackStep& s : plan) p = packRun(cells + s.cell, s.width, s.count, p);
    return out;
}

namespace {
// The cells of a record parameter or result, checked to be packable both ways.
Cell* recordCells(Cell& c, const Type* t, size_t size) {
    // Managed records are refused because raw bytes would overwrite references without counting
    // them, and the size must equal the packed image exactly.
    if (!t->isAggregate() || t->isManaged() || packedSize(t) != size)
        throw VmError{ExcException, "Host record image does not match its type"};
    return static_cast<Cell*>(c.p);
}
}  // namespace

void HostCall::setRecord(int i, const void* bytes, size_t size) {
    // Only a var or out parameter has a caller's variable to receive the record, so other modes
    // raise a script exception.
    const ParamMode mode = m_state.binding->sig->params[size_t(i + m_state.binding->selfShift)].mode;
    if (mode != ParamMode::Var && mode != ParamMode::Out)
        throw VmError{ExcException, "Host record parameter is not a var parameter"};
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    unpackValue(recordCells(*argArea(m_state, i), argType(m_state, i), size), argType(m_state, i), in);
}

void HostCall::returnRecord(const void* bytes, size_t size) {
    const Type* t = m_state.binding->sig->result;
    if (!t) throw VmError{ExcException, "Host routine has no result"};
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    // For a record result, cell 0 holds the address of the area to fill, not the value.
    unpackValue(recordCells(m_state.cells[0], t, size), t, in);
}

int32_t HostCall::siteToken() const { return m_state.siteToken; }

size_t HostCall::recordSize(int i) const {
    const Type* t = argType(m_state, i);
    return t->isAggregate() ? packedSize(t) : 0;
}

MethodRef HostCall::method(int i) const {
    Cell& c = argCell(m_state, i);
    // The cell stores the handle plus one so that 0 can mean nil: a value of 5 refers to routine
    // 4.
    if (c.i <= 0) return {};
    return {m_state.impl->self, int(c.i - 1)};
}

size_t HostCall::arrayLength(int i) const {
    const Type* t = argType(m_state, i);
    if (t->kind != TypeKind::ArrayOfConst && t->kind != TypeKind::OpenArray) return 0;
    Cell* c = argArea(m_state, i);
    // An open array takes two cells, the address of its elements and then their count.
    return size_t(c[1].i);
}

ConstArg HostCall::constArg(int i, size_t index) const {
    ConstArg a;
    const Type* t = argType(m_state, i);
    Cell* c = argArea(m_state, i);
    if (t->kind != TypeKind::ArrayOfConst || index >= size_t(c[1].i)) return a;
    // Each element is a pair of cells, the type code and the value, so element 3 starts 6 cells
    // in. A wrong parameter type or an index past the end has already returned a default ConstArg.
    Cell* rec = static_cast<Cell*>(c[0].p) + 2 * index;
    switch (rec[0].i) {
    case VtInteger: case VtInt64: a.kind = ConstArg::Kind::Integer; break;
    case VtBoolean: a.kind = ConstArg::Kind::Boolean; break;
    case VtChar: a.kind = ConstArg::Kind::Char; break;
    case VtExtended: a.kind = ConstArg::Kind::Float; break;
    case VtAnsiString: a.kind = ConstArg::Kind::String; break;
    default: a.kind = ConstArg::Kind::Pointer; break;
    }
    switch (a.kind) {
    case ConstArg::Kind::Float: a.real = rec[1].f; break;
    case ConstArg::Kind::String: a.text = strView(rec[1].p); break;
    default: a.integer = rec[1].i; break;
    }
    return a;
}

// An untyped parameter takes two cells: the variable's address and its type,
// for an element run also the count of elements (a string: the first index).
namespace {
// An untyped parameter taken apart. For a packed element packedAt is set and at is null; otherwise
// it is the other way round. With isRun, run is an element count, or the first index when the type
// is a string.
struct UntypedArg {
    Cell* at = nullptr;
    uint8_t* packedAt = nullptr;  // a packed array element given by typed reference
    const Type* type = nullptr;
    bool isRun = false;
    int64_t run = 0;
};
UntypedArg untyped(HostCallState& st, int i) {
    const Type* t = argType(st, i);
    if (t->kind != TypeKind::Untyped) return {};
    Cell* c = argArea(st, i);
    const uint64_t info = uint64_t(c[1].i);
    // The second cell packs three things: the bits below kUntypedRun index the type table, that
    // bit marks a run, and the upper 32 bits hold the signed run value. A parameter of another
    // kind returns with a null type, which untypedSize reads as 0 bytes.
    UntypedArg u{static_cast<Cell*>(c[0].p), nullptr, st.impl->prog->typeTable[size_t(info & (kUntypedRun - 1))]};
    if (refIsPacked(c[0].p)) {
        u.packedAt = refBytes(c[0].p);
        u.at = nullptr;
    }
    u.isRun = (info & kUntypedRun) != 0;
    u.run = int32_t(info >> 32);
    return u;
}
// The first byte of a string buffer (S or S[i]) within the string's bytes.
size_t stringStart(const UntypedArg& u) {
    if (!u.isRun) return 0;
    // Script strings count from 1, so S[3] starts at byte 2. One past the end is accepted and
    // leaves 0 bytes, which also covers S[1] of an empty string.
    if (u.run < 1 || u.run > strLen(u.at->p) + 1)
        throw VmError{ExcRangeError, "String index out of range (" + std::to_string(u.run) + ")"};
    return size_t(u.run - 1);
}
// The elements a buffer covers: a whole value, a dynamic array's elements, or
// a run of elements from one on.
// Packed elements are their own packed image.
struct Elements {
    Cell* first = nullptr;
    const Type* type = nullptr;
    int64_t count = 0;
    uint8_t* packed = nullptr;
};
// Reduces the possible buffers to one form. A run is taken first, because its type is already that
// of the element; a dynamic array gives its elements rather than its reference, and anything else
// counts as a single element.
Elements elements(const UntypedArg& u) {
    if (u.isRun) return {u.at, u.type, std::max<int64_t>(u.run, 0), u.packedAt};
    if (u.type->kind == TypeKind::DynArray) {
        auto* a = static_cast<ArrRec*>(u.at->p);
        if (a && a->packed) return {nullptr, u.type->elem, a->len, a->bytes()};
        return {a ? a->data() : nullptr, u.type->elem, a ? a->len : 0};
    }
    return {u.at, u.type, 1, u.packedAt};
}
size_t untypedSize(const UntypedArg& u) {
    if (!u.type) return 0;
    // A string counts from its starting position: 10 characters passed from S[4] leave 7 bytes.
    if (u.type->kind == TypeKind::String) return size_t(strLen(u.at->p)) - stringStart(u);
    Elements e = elements(u);
    return size_t(e.count) * packedSize(e.type);
}
// size must be untypedSize() of the same argument, since packValue writes the elements without
// checking the room in the image.
std::vector<uint8_t> packElements(const Elements& e, size_t size) {
    std::vector<uint8_t> image(size);
    if (e.packed) {
        if (size) std::memcpy(image.data(), e.packed, size);
        return image;
    }
    uint8_t* p = image.data();
    for (int64_t k = 0; k < e.count; ++k) packValue(e.first + k * e.type->cells, e.type, p);
    return image;
}
[[noreturn]] void bufferOverrun() { throw VmError{ExcRangeError, "Buffer too small"}; }
}  // namespace

size_t HostCall::bufferSize(int i) const { return untypedSize(untyped(m_state, i)); }

void HostCall::readBuffer(int i, void* dst, size_t n) const {
    UntypedArg u = untyped(m_state, i);
    size_t size = untypedSize(u);
    if (n > size) bufferOverrun();
    // Must come before the type is used: for a parameter that is not untyped the type is null, and
    // its size of 0 lets only n = 0 get this far.
    if (n == 0) return;
    if (u.type->kind == TypeKind::String) {
        std::memcpy(dst, strView(u.at->p).data() + stringStart(u), n);
        return;
    }
    // The whole value is packed even when fewer bytes are asked for, because packValue works in
    // whole elements.
    std::memcpy(dst, packElements(elements(u), size).data(), n);
}

void HostCall::writeBuffer(int i, const void* src, size_t n) {
    UntypedArg u = untyped(m_state, i);
    size_t size = untypedSize(u);
    if (n > size) bufferOverrun();
    if (n == 0) return;
    if (u.type->kind == TypeKind::String) {
        const size_t start = stringStart(u);
        // The string may be shared or a constant, so it is made unique before its bytes change. It
        // cannot be nil here, since n is above 0 and no larger than the size.
        std::memcpy(strUnique(*u.at)->data() + start, src, n);
        return;
    }
    Elements e = elements(u);
    if (e.packed) {
        std::memcpy(e.packed, src, n);
        return;
    }
    // Bytes beyond n keep their value: pack the old image, overlay, unpack.
    std::vector<uint8_t> image = packElements(e, size);
    std::memcpy(image.data(), src, n);
    const uint8_t* q = image.data();
    // Writing the 2 bytes AA BB over a 4-byte integer 0x11223344 thus gives 0x1122BBAA.
    for (int64_t k = 0; k < e.count; ++k) unpackValue(e.first + k * e.type->cells, e.type, q);
}

void HostCall::setInteger(int i, int64_t value) { argCell(m_state, i).i = value; }
void HostCall::setReal(int i, double value) { argCell(m_state, i).f = value; }
void HostCall::setString(int i, std::string_view value) {
    Cell& c = argCell(m_state, i);
    // The new string is made before the old one is released, because value may be a view into the
    // old one.
    StrRec* s = strFrom(value);
    void* old = c.p;
    c.p = s;
    release(old);
}

// Cell 0 is the result cell in the host call's layout; the parameters follow from cell 1.
void HostCall::returnInteger(int64_t value) { m_state.cells[0].i = value; }
void HostCall::returnBoolean(bool value) { m_state.cells[0].i = value ? 1 : 0; }
void HostCall::returnReal(double value) { m_state.cells[0].f = value; }
// The single reference made by strFrom passes to the result cell, and an empty result is stored as
// nil.
void HostCall::returnString(std::string_view value) { m_state.cells[0].p = strFrom(value); }

// Leaves the host function by a C++ exception, so code after the call does not run.
void HostCall::raise(const std::string& message) const { throw VmError{ExcException, message}; }

void HostCall::raise(std::string_view exceptionClass, const std::string& message) const {
    // The class name may be in any case, and an unknown one is raised as plain Exception with the
    // same message.
    int cls = excClassByName(lowerCase(exceptionClass));
    throw VmError{cls < 0 ? ExcException : cls, message};
}

Script& HostCall::script() const { return *m_state.impl->self; }

}  // namespace engine
