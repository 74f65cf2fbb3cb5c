// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/runtime.h"

#include "engine/types.h"

#include <cstdlib>
#include <new>

namespace engine {

namespace {
// One row of the exception class table: the Pascal class name and the index of its parent row,
// with -1 for the root.
struct ExcClassInfo {
    const char* name;
    int parent;
};
// Rows are indexed by ExcClass, so their order must match that enum exactly; a new class needs an
// entry at the same position in both. Each parent has a lower index than its children, so a walk
// up the parents ends at row 0.
const ExcClassInfo kExcClasses[ExcClassCount] = {
    {"Exception", -1}, {"EDivByZero", 0}, {"ERangeError", 0}, {"EConvertError", 0}, {"EStackOverflow", 0},
    {"EOutOfMemory", 0}, {"EAccessViolation", 0}, {"EInvalidCast", 0}, {"EInvalidOp", 0},
    {"EStreamError", 0}, {"EFCreateError", ExcStreamError}, {"EFOpenError", ExcStreamError},
    {"EFilerError", ExcStreamError}, {"EReadError", ExcFilerError}, {"EWriteError", ExcFilerError},
    {"EListError", 0}, {"EStringListError", 0}, {"EBitsError", 0}, {"EParserError", 0},
    {"EResNotFound", 0}, {"EInOutError", 0}, {"EAbstractError", 0},
    {"EComponentError", 0},
};

// Larger requests are refused as out of memory before the system overcommits.
constexpr size_t kMaxString = size_t(1) << 30;   // bytes
// Counted in 8-byte cells; arrNew scales it by the stride, so one-byte packed elements may number
// eight times as many.
constexpr int64_t kMaxArrayCells = int64_t(1) << 27;  // 1 GiB

// The C++ new operator is not used here, so the failure becomes a VmError carrying the engine's
// own out-of-memory class.
void* allocOrThrow(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw VmError{ExcOutOfMemory, "Out of memory"};
    return p;
}
}  // namespace

const char* excClassName(int cls) { return cls >= 0 && cls < ExcClassCount ? kExcClasses[cls].name : "Exception"; }
// The root's row also holds -1, so testing for cls > 0 gives the same answer for class 0 and for a
// number outside the table.
int excParent(int cls) { return cls > 0 && cls < ExcClassCount ? kExcClasses[cls].parent : -1; }

bool excInherits(int cls, int ancestor) {
    // Climbs from cls itself, so a class inherits from itself. ExcReadError, for example, passes
    // ExcFilerError and ExcStreamError, then reaches ExcException, whose parent -1 ends the loop.
    for (; cls >= 0; cls = excParent(cls))
        if (cls == ancestor) return true;
    return false;
}

// Only the table's side is lowered, so the caller must pass a name already in lower case, as
// HostCall::raise does.
int excClassByName(std::string_view lower) {
    for (int i = 0; i < ExcClassCount; ++i) {
        std::string_view n = kExcClasses[i].name;
        if (n.size() != lower.size()) continue;
        bool same = true;
        for (size_t k = 0; k < n.size() && same; ++k) same = char(std::tolower(n[k])) == lower[k];
        if (same) return i;
    }
    return -1;
}

// Called by release() when the count reaches zero. The header's kind decides how the block is
// given back, and it must match the way the block was allocated.
void freeHeap(void* p) {
    HeapHdr* h = static_cast<HeapHdr*>(p);
    switch (h->kind) {
    case HeapKind::String:
        std::free(p);
        break;
    case HeapKind::Array: {
        ArrRec* a = static_cast<ArrRec*>(p);
        // Only managed elements hold references to give up. This can recurse: an inner array whose
        // last reference goes here comes back to freeHeap.
        if (a->elemType && a->elemType->isManaged())
            for (int64_t i = 0; i < a->len; ++i) finalizeValue(a->data() + i * a->elemCells, a->elemType);
        std::free(p);
        break;
    }
    case HeapKind::Exception:
        // ExcRec holds a std::string and was made with new, so it needs delete to run its
        // destructor; the other kinds are plain malloc or calloc blocks.
        delete static_cast<ExcRec*>(p);
        break;
    }
}

StrRec* strNew(size_t len) {
    if (len > kMaxString) throw VmError{ExcOutOfMemory, "Out of memory"};
    // At least 8 bytes of room let short strings grow in place; the extra byte in the allocation
    // holds the closing zero and is not counted in cap.
    size_t cap = len < 8 ? 8 : len;
    auto* s = static_cast<StrRec*>(allocOrThrow(sizeof(StrRec) + cap + 1));
    s->hdr.ref = 1;
    s->hdr.kind = HeapKind::String;
    s->len = int32_t(len);
    s->cap = int32_t(cap);
    s->data()[len] = 0;
    return s;
}

StrRec* strFrom(std::string_view v) {
    // The empty string is represented by nil, so callers must be ready for a null result.
    if (v.empty()) return nullptr;
    StrRec* s = strNew(v.size());
    std::memcpy(s->data(), v.data(), v.size());
    return s;
}

StrRec* strConst(std::string_view v) {
    if (v.empty()) return nullptr;
    StrRec* s = strFrom(v);
    // addRef and release both skip a negative count, so a constant can be shared by any number of
    // cells without being counted.
    s->hdr.ref = -1;
    return s;
}

StrRec* strUnique(Cell& c) {
    StrRec* s = static_cast<StrRec*>(c.p);
    // A constant has the count -1, so it fails this test and is copied like a shared string. Nil
    // is returned as it is, so the caller must not write through the result unchecked.
    if (!s || s->hdr.ref == 1) return s;
    StrRec* n = strFrom(strView(s));
    release(s);
    c.p = n;
    return n;
}

// Appends in place when the cell is the sole owner and the room suffices; otherwise it moves to a
// larger block. The tail may be a view of the same string, so every path reads it before the old
// block goes.
void strAppend(Cell& c, std::string_view tail) {
    if (tail.empty()) return;
    StrRec* s = static_cast<StrRec*>(c.p);
    if (!s) {
        c.p = strFrom(tail);
        return;
    }
    size_t len = size_t(s->len), need = len + tail.size();
    if (s->hdr.ref == 1 && need <= size_t(s->cap)) {
        std::memcpy(s->data() + len, tail.data(), tail.size());
        s->len = int32_t(need);
        s->data()[need] = 0;
        return;
    }
    if (need > kMaxString) throw VmError{ExcOutOfMemory, "Out of memory"};
    // For example, growing to 10 bytes reserves 20. Above half the limit the capacity is just what
    // is needed, so cap stays within kMaxString and fits its 32-bit field.
    size_t cap = need * 2 > kMaxString ? need : need * 2;  // doubling keeps appends linear
    StrRec* n;
    if (s->hdr.ref == 1) {
        // tail may point into s itself; keep it valid until copied
        if (tail.data() >= s->data() && tail.data() < s->data() + len) {
            n = static_cast<StrRec*>(allocOrThrow(sizeof(StrRec) + cap + 1));
            // Copying the record along with its text carries over the header, so the count of 1
            // and the kind need no setting here.
            std::memcpy(n, s, sizeof(StrRec) + len);
            std::memcpy(n->data() + len, tail.data(), tail.size());
            std::free(s);
        } else {
            // If realloc fails, the old block is still valid and still held by the cell, so the
            // throw leaves the string unchanged.
            n = static_cast<StrRec*>(std::realloc(s, sizeof(StrRec) + cap + 1));
            if (!n) throw VmError{ExcOutOfMemory, "Out of memory"};
            std::memcpy(n->data() + len, tail.data(), tail.size());
        }
    } else {
        n = static_cast<StrRec*>(allocOrThrow(sizeof(StrRec) + cap + 1));
        n->hdr.ref = 1;
        n->hdr.kind = HeapKind::String;
        std::memcpy(n->data(), s->data(), len);
        std::memcpy(n->data() + len, tail.data(), tail.size());
        // Drops only this cell's share; other owners keep the old text. It comes after both copies
        // because the tail may lie in s.
        release(s);
    }
    n->cap = int32_t(cap);
    n->len = int32_t(need);
    n->data()[need] = 0;
    c.p = n;
}

void strSetLength(Cell& c, int64_t len) {
    if (len <= 0) {
        release(c.p);
        c.p = nullptr;
        return;
    }
    if (len > int64_t(kMaxString)) throw VmError{ExcOutOfMemory, "Out of memory"};
    std::string_view old = strView(c.p);
    // The new string is built before the old one is released, so an allocation failure leaves the
    // cell as it was. Growing "ab" to 5 keeps two characters and fills three with zero bytes.
    StrRec* n = strNew(size_t(len));
    size_t keep = std::min(old.size(), size_t(len));
    if (keep) std::memcpy(n->data(), old.data(), keep);  // an empty string has no data pointer
    std::memset(n->data() + keep, 0, size_t(len) - keep);
    release(c.p);
    c.p = n;
}

StrRec* strConcat(const void* a, const void* b) {
    std::string_view x = strView(a), y = strView(b);
    if (x.empty() && y.empty()) return nullptr;
    // The result starts with one reference, which belongs to the caller; both operands keep their
    // counts.
    StrRec* n = strNew(x.size() + y.size());
    if (!x.empty()) std::memcpy(n->data(), x.data(), x.size());
    if (!y.empty()) std::memcpy(n->data() + x.size(), y.data(), y.size());
    return n;
}

int strCompare(const void* a, const void* b) {
    if (a == b) return 0;
    std::string_view x = strView(a), y = strView(b);
    size_t n = std::min(x.size(), y.size());
    // memcmp compares bytes as unsigned, so characters above 127 sort after ASCII. If the common
    // part is equal the shorter string is first: "ab" against "abc" gives -1.
    int r = n ? std::memcmp(x.data(), y.data(), n) : 0;
    if (r) return r < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// A null elemType gives plain one-cell elements. The stride is the packed size where packCode()
// names one, otherwise the element's cells times 8.
ArrRec* arrNew(const Type* elemType, int64_t len) {
    int cells = elemType ? elemType->cells : 1;
    int packed = elemType ? packCode(elemType) : 0;
    int stride = packed ? packCodeBytes(packed) : cells * int(sizeof(Cell));
    if (len < 0) throw VmError{ExcRangeError, "Invalid array length"};
    // The limit is divided by the stride, not the length multiplied, so a huge length cannot
    // overflow the check.
    if (len > kMaxArrayCells * int64_t(sizeof(Cell)) / stride) throw VmError{ExcOutOfMemory, "Out of memory"};
    size_t bytes = sizeof(ArrRec) + size_t(len) * size_t(stride);
    // Zeroed memory makes every managed cell nil, which copyValue relies on when it releases the
    // old contents of a new element.
    auto* a = static_cast<ArrRec*>(std::calloc(1, bytes));
    if (!a) throw VmError{ExcOutOfMemory, "Out of memory"};
    a->hdr.ref = 1;
    a->hdr.kind = HeapKind::Array;
    a->elemCells = cells;
    a->len = len;
    a->elemType = elemType;
    a->stride = stride;
    a->packed = packed;
    return a;
}

// Copies count elements of an array of elemType (packed: their bytes).
static void copyElements(ArrRec* dst, const ArrRec* src, int64_t first, int64_t count) {
    const uint8_t* from = const_cast<ArrRec*>(src)->bytes() + size_t(first) * size_t(src->stride);
    // Plain bytes can be copied as a block. Managed elements must go through copyValue, so that
    // both arrays hold their own reference to each string or inner array.
    if (dst->packed || !dst->elemType || !dst->elemType->isManaged()) {
        std::memcpy(dst->bytes(), from, size_t(count) * size_t(dst->stride));
        return;
    }
    for (int64_t i = 0; i < count; ++i)
        copyValue(dst->data() + i * dst->elemCells, reinterpret_cast<const Cell*>(from) + i * src->elemCells,
                  dst->elemType);
}

void arrSetLength(Cell& c, const Type* elemType, int64_t len) {
    if (len < 0) throw VmError{ExcRangeError, "Invalid array length"};
    ArrRec* old = static_cast<ArrRec*>(c.p);
    if (len == 0) {
        release(old);
        c.p = nullptr;
        return;
    }
    // The early return is valid only for a sole owner: with a shared array even an unchanged
    // length must produce a separate copy.
    if (old && old->len == len && old->hdr.ref == 1) return;
    ArrRec* n = arrNew(elemType, len);
    if (old) {
        // Keeps the common front part; elements beyond it stay zero from arrNew. The old array is
        // released only afterwards, since its elements are still being read.
        copyElements(n, old, 0, std::min(old->len, len));
        release(old);
    }
    c.p = n;
}

void arrSetLengths(Cell& c, const Type* elemType, const Cell* lens, int dims) {
    arrSetLength(c, elemType, lens[0].i);
    // After arrSetLength the outer array belongs to this cell alone, so resizing its inner arrays
    // leaves other holders of the old one unaffected. A zero outer length leaves nil and ends the
    // recursion.
    if (dims == 1 || !c.p) return;
    auto* a = static_cast<ArrRec*>(c.p);
    for (int64_t i = 0; i < a->len; ++i) arrSetLengths(a->data()[i], elemType->elem, lens + 1, dims - 1);
}

ArrRec* arrCopy(const ArrRec* a, int64_t index, int64_t count) {
    int64_t len = a ? a->len : 0;
    // A negative index moves to 0 without shortening count. With length 5, index 3 and count 100
    // the copy holds 2 elements; an index past the end gives nil.
    if (index < 0) index = 0;
    if (index > len) index = len;
    if (count > len - index) count = len - index;
    if (count <= 0) return nullptr;
    ArrRec* n = arrNew(a->elemType, count);
    copyElements(n, a, index, count);
    return n;
}

void finalizeValue(Cell* at, const Type* t) {
    // Visits just the cells that hold references, nested fields included in managedOffsets.
    // Setting them to nil makes a second finalize harmless.
    for (int off : t->managedOffsets) {
        release(at[off].p);
        at[off].p = nullptr;
    }
}

void copyValue(Cell* dst, const Cell* src, const Type* t) {
    if (dst == src) return;
    // All new references are taken before any old one is dropped: source and destination may share
    // an object whose last count would otherwise vanish before the cells are copied.
    for (int off : t->managedOffsets) addRef(src[off].p);
    for (int off : t->managedOffsets) release(dst[off].p);
    std::memmove(dst, src, size_t(t->cells) * sizeof(Cell));
}

ExcRec* excNew(int cls, std::string message) {
    auto* e = new ExcRec;
    e->hdr.ref = 1;
    e->hdr.kind = HeapKind::Exception;
    e->cls = cls;
    e->message = std::move(message);
    return e;
}

bool Type::isOrdinal() const {
    switch (kind) {
    case TypeKind::Boolean: case TypeKind::Char: case TypeKind::ShortInt: case TypeKind::Byte:
    case TypeKind::SmallInt: case TypeKind::Word: case TypeKind::Integer: case TypeKind::Cardinal:
    case TypeKind::Int64: case TypeKind::Enum:
        return true;
    default:
        return false;
    }
}

bool Type::isInteger() const {
    switch (kind) {
    case TypeKind::ShortInt: case TypeKind::Byte: case TypeKind::SmallInt: case TypeKind::Word:
    case TypeKind::Integer: case TypeKind::Cardinal: case TypeKind::Int64:
        return true;
    default:
        return false;
    }
}

std::string typeName(const Type* t) {
    if (!t) return "untyped";
    if (!t->name.empty()) return t->name;
    switch (t->kind) {
    case TypeKind::DynArray: return "array of " + typeName(t->elem);
    // Inner types are spelled out recursively, so an unnamed array of arrays reads "array of array
    // of" and then the element's name.
    case TypeKind::OpenArray: return "array of " + typeName(t->elem);
    case TypeKind::ArrayOfConst: return "array of const";
    case TypeKind::StaticArray: return "array[" + std::to_string(t->index ? t->index->low : 0) + ".." +
                                       std::to_string(t->index ? t->index->high : 0) + "] of " + typeName(t->elem);
    case TypeKind::Set: return "set of " + typeName(t->elem);
    case TypeKind::Record: return "record";
    case TypeKind::Enum: return "enumeration";
    case TypeKind::Procedure: return t->sig.result ? "function" : "procedure";
    case TypeKind::Method: return t->sig.result ? "function of object" : "procedure of object";
    default: return "type";
    }
}

const char* vtName(int64_t code) {
    switch (code) {
    case VtInteger: return "vtInteger";
    case VtBoolean: return "vtBoolean";
    case VtChar: return "vtChar";
    case VtExtended: return "vtExtended";
    case VtString: return "vtString";
    case VtPointer: return "vtPointer";
    case VtAnsiString: return "vtAnsiString";
    case VtInt64: return "vtInt64";
    }
    return "?";
}

}  // namespace engine
