// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-time values: cells, reference-counted strings, dynamic arrays and
// exception objects. Every heap object starts with the same header, so one
// release routine serves all managed cells.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine {

struct Type;

union Cell {
    int64_t i;
    double f;
    void* p;
};
static_assert(sizeof(Cell) == 8);

enum class HeapKind : uint8_t { String, Array, Exception };

struct HeapHdr {
    int32_t ref;  // below zero: a constant that never dies
    HeapKind kind;
};

struct StrRec {
    HeapHdr hdr;
    int32_t len;
    int32_t cap;
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

// A dynamic array: its elements follow the header, whole cells each, or at
// their natural size for the scalars packCode() names (packed != 0).
struct ArrRec {
    HeapHdr hdr;
    int32_t elemCells;  // cells of one element (unpacked arrays)
    int64_t len;
    const Type* elemType;
    int32_t stride;     // bytes from one element to the next
    int32_t packed;     // the elements' PackCode, 0 for cells
    Cell* data() { return reinterpret_cast<Cell*>(this + 1); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A typed reference: the address of a variable given for a var parameter or
// taken of an open array element. A packed element's address carries
// kPackedRef; everything else is the address of a whole cell.
constexpr uint64_t kPackedRef = uint64_t(1) << 63;
inline bool refIsPacked(const void* p) { return (uint64_t(reinterpret_cast<uintptr_t>(p)) & kPackedRef) != 0; }
inline uint8_t* refBytes(const void* p) {
    return reinterpret_cast<uint8_t*>(uintptr_t(uint64_t(reinterpret_cast<uintptr_t>(p)) & ~kPackedRef));
}
inline void* packedRef(uint8_t* at) { return reinterpret_cast<void*>(uintptr_t(uint64_t(reinterpret_cast<uintptr_t>(at)) | kPackedRef)); }
// A scalar of the given PackCode at natural size, read into and written from a cell.
inline Cell loadPacked(const uint8_t* at, int code) {
    Cell c;
    switch (code) {
    case 1: c.i = *at; break;
    case 2: c.i = int8_t(*at); break;
    case 3: { uint16_t v; std::memcpy(&v, at, 2); c.i = v; break; }
    case 4: { int16_t v; std::memcpy(&v, at, 2); c.i = v; break; }
    case 5: { uint32_t v; std::memcpy(&v, at, 4); c.i = v; break; }
    case 6: { int32_t v; std::memcpy(&v, at, 4); c.i = v; break; }
    default: { float v; std::memcpy(&v, at, 4); c.f = v; break; }
    }
    return c;
}
inline void storePacked(uint8_t* at, int code, Cell c) {
    switch (code) {
    case 1: case 2: *at = uint8_t(c.i); break;
    case 3: case 4: { uint16_t v = uint16_t(c.i); std::memcpy(at, &v, 2); break; }
    case 5: case 6: { uint32_t v = uint32_t(c.i); std::memcpy(at, &v, 4); break; }
    default: { float v = float(c.f); std::memcpy(at, &v, 4); break; }
    }
}
inline Cell loadRef(const void* ref, int code) {
    return refIsPacked(ref) ? loadPacked(refBytes(ref), code) : *static_cast<const Cell*>(ref);
}
inline void storeRef(void* ref, int code, Cell c) {
    if (refIsPacked(ref)) storePacked(refBytes(ref), code, c);
    else *static_cast<Cell*>(ref) = c;
}

// Exception classes known to the engine; all derive from Exception.
enum ExcClass : int {
    ExcException = 0, ExcDivByZero, ExcRangeError, ExcConvertError, ExcStackOverflow, ExcOutOfMemory,
    ExcAccessViolation, ExcInvalidCast, ExcInvalidOp,
    // the classes and streams library
    ExcStreamError, ExcFCreateError, ExcFOpenError, ExcFilerError, ExcReadError, ExcWriteError,
    ExcListError, ExcStringListError, ExcBitsError, ExcParserError, ExcResNotFound, ExcInOutError,
    ExcAbstractError, ExcComponentError,
    ExcClassCount
};
const char* excClassName(int cls);
int excParent(int cls);  // -1 for Exception
bool excInherits(int cls, int ancestor);

// The VType codes of array of const elements, as the common Pascal library numbers them.
enum VtCode : int {
    VtInteger = 0, VtBoolean = 1, VtChar = 2, VtExtended = 3, VtString = 4, VtPointer = 5,
    VtAnsiString = 11, VtInt64 = 16
};
const char* vtName(int64_t code);
int excClassByName(std::string_view lower);  // -1 when unknown

struct ExcRec {
    HeapHdr hdr;
    int cls;
    std::string message;
    int row = 0, col = 0;
};

// Thrown inside the VM and by host functions through HostCall::raise.
struct VmError {
    int cls;
    std::string message;
};

inline void addRef(void* p) {
    if (p && static_cast<HeapHdr*>(p)->ref >= 0) ++static_cast<HeapHdr*>(p)->ref;
}
void freeHeap(void* p);
inline void release(void* p) {
    if (p) {
        HeapHdr* h = static_cast<HeapHdr*>(p);
        if (h->ref > 0 && --h->ref == 0) freeHeap(p);
    }
}
inline void assignManaged(Cell& dst, void* src) {
    addRef(src);
    void* old = dst.p;
    dst.p = src;
    release(old);
}

// strings (nil is the empty string)
StrRec* strNew(size_t len);  // ref 1, len set, data uninitialised
StrRec* strFrom(std::string_view s);
StrRec* strConst(std::string_view s);  // never freed
inline std::string_view strView(const void* p) {
    if (!p) return {};
    auto* s = static_cast<const StrRec*>(p);
    return {reinterpret_cast<const char*>(s + 1), size_t(s->len)};
}
inline int64_t strLen(const void* p) { return p ? static_cast<const StrRec*>(p)->len : 0; }
// Makes the string in cell unique (copy on write) and returns it.
StrRec* strUnique(Cell& c);
void strAppend(Cell& c, std::string_view tail);
void strSetLength(Cell& c, int64_t len);
StrRec* strConcat(const void* a, const void* b);
int strCompare(const void* a, const void* b);

// dynamic arrays (nil is the empty array)
ArrRec* arrNew(const Type* elemType, int64_t len);
void arrSetLength(Cell& c, const Type* elemType, int64_t len);
// SetLength(A, lens[0], lens[1], ...) for arrays of dynamic arrays.
void arrSetLengths(Cell& c, const Type* elemType, const Cell* lens, int dims);
// Copy(A, index, count): a new array (nil when empty) sharing nothing with a.
ArrRec* arrCopy(const ArrRec* a, int64_t index, int64_t count);

// values of a type at an address
void finalizeValue(Cell* at, const Type* t);
void copyValue(Cell* dst, const Cell* src, const Type* t);

ExcRec* excNew(int cls, std::string message);

}  // namespace engine
