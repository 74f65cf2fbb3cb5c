// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Types of the checker and their run-time layout. Every value takes whole
// 8-byte cells: scalars one, records the sum of their fields, static arrays
// count times element, sets four (256 bits).

#include "engine/engine.h"
#include "engine/lexer.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

struct Type;

struct Param {
    std::string name;
    std::string lower;
    ParamMode mode = ParamMode::Value;
    Type* type = nullptr;  // OpenArray / ArrayOfConst types for those parameters
    bool hasDefault = false;
    int64_t defInt = 0;
    double defReal = 0;
    std::string defStr;
};

struct Signature;

struct ProcSig {
    std::vector<Param> params;
    Type* result = nullptr;  // nullptr: procedure
    bool ofObject = false;
};

struct Field {
    std::string name;
    std::string lower;
    Type* type = nullptr;
    int offset = 0;  // cells from the start of the record
};

// A run of scalars of an aggregate's packed byte image: the cell of the first
// from the start of the value, their packedWidth (kPackedSet: a set's 32
// bytes) and how many there are in consecutive cells (a set: always 1), so
// that a record of bytes packs in one loop.
struct PackStep {
    int cell = 0;
    int width = 0;
    int count = 1;
};
constexpr int kPackedSet = 232;

struct Type {
    TypeKind kind = TypeKind::None;
    std::string name;          // for messages
    int cells = 1;
    int64_t low = 0, high = 0; // ordinal range; static array bounds are in index
    Type* elem = nullptr;      // arrays, sets, open arrays
    Type* index = nullptr;     // static arrays: index type (ordinal)
    const Type* base = nullptr;  // ordinals: the type a subrange was taken from (itself otherwise)
    std::vector<Field> fields; // records
    std::vector<std::string> enumNames;  // enumerations
    ProcSig sig;               // procedure types
    int excClass = 0;          // Exception: class id
    int classId = -1;          // Class, ClassRef: the host class
    bool isError = false;      // the type of an erroneous expression
    bool isNil = false;        // the type of nil
    std::vector<int> managedOffsets;  // cells holding a reference, for copies and finalisation
    int id = -1;               // index in the program's type table (COPY, FINAL, SETLEN)
    int arrayInfo = -1;        // static arrays: index in the program's array info table

private:
    void makePackPlan() const;
    mutable std::vector<PackStep> m_packPlan;
    mutable size_t m_packedBytes = 0;
    mutable bool m_packPlanned = false;

public:

    bool isOrdinal() const;
    bool isInteger() const;
    bool isFloat() const { return kind == TypeKind::Single || kind == TypeKind::Double; }
    bool isManaged() const { return !managedOffsets.empty(); }
    bool isManagedScalar() const {
        return kind == TypeKind::String || kind == TypeKind::DynArray || kind == TypeKind::Exception;
    }
    bool isAggregate() const {
        return kind == TypeKind::Record || kind == TypeKind::StaticArray || kind == TypeKind::Set;
    }
    bool isProcType() const { return kind == TypeKind::Procedure || kind == TypeKind::Method; }
    // Records, static arrays and sets: the scalars of the packed image in
    // order, and its bytes; worked out once, on first use (the type is
    // complete by then), so packing a host record walks no type tree.
    const std::vector<PackStep>& packPlan() const;
    size_t packedBytes() const;
    bool isObject() const { return kind == TypeKind::Class; }
    // Values compared with = and <> against nil and each other.
    bool isReference() const {
        return isProcType() || kind == TypeKind::Exception || kind == TypeKind::DynArray || kind == TypeKind::Class ||
               kind == TypeKind::ClassRef || isNil;
    }
};

std::string typeName(const Type* t);

// Argument cells of a parameter: open arrays and array of const take address
// and count, untyped parameters address and type; everything else one cell.
inline int paramCells(const Type* t) {
    return t->kind == TypeKind::OpenArray || t->kind == TypeKind::ArrayOfConst || t->kind == TypeKind::Untyped ? 2 : 1;
}

// An untyped argument's second cell: the type index, and for an array element
// or S[i] given as the buffer kUntypedRun with the count of elements from that
// one on (a string: the index i) in the upper 32 bits.
constexpr int kUntypedRun = 1 << 30;

// Width of a scalar in the packed byte image of a record the host sees
// (fields in declaration order, no gaps): bytes, negative when signed, 104 and
// 108 for 4- and 8-byte floats, 0 for what has no packed form.
inline int packedWidth(const Type* t) {
    switch (t->kind) {
    case TypeKind::Boolean: case TypeKind::Char: case TypeKind::Byte: return 1;
    case TypeKind::ShortInt: return -1;
    case TypeKind::Word: return 2;
    case TypeKind::SmallInt: return -2;
    case TypeKind::Cardinal: return 4;
    case TypeKind::Integer: return -4;
    case TypeKind::Enum: return t->low < 0 ? -4 : t->high < 256 ? 1 : 4;
    case TypeKind::Single: return 104;
    case TypeKind::Double: return 108;
    case TypeKind::Int64: return 8;
    default: return 0;
    }
}

// Scalars that dynamic arrays store at their natural size, and the code the
// typed element loads and stores carry: 0 for what keeps a whole cell.
enum PackCode : int { PackCell = 0, PackU8, PackS8, PackU16, PackS16, PackU32, PackS32, PackF32 };
inline int packCode(const Type* t) {
    switch (t->kind) {
    case TypeKind::Boolean: case TypeKind::Char: case TypeKind::Byte: return PackU8;
    case TypeKind::ShortInt: return PackS8;
    case TypeKind::Word: return PackU16;
    case TypeKind::SmallInt: return PackS16;
    case TypeKind::Cardinal: return PackU32;
    case TypeKind::Integer: return PackS32;
    case TypeKind::Single: return PackF32;
    default: return PackCell;
    }
}
inline int packCodeBytes(int code) { return code <= PackS8 ? 1 : code <= PackS16 ? 2 : 4; }

// Bytes of a value in a packed byte image (host records and untyped
// buffers): scalars by packedWidth, records the sum of their fields, sets 32;
// what has no packed form (strings, references) takes none.
inline size_t packedScalarBytes(int width) {
    if (width == kPackedSet) return 32;
    int w = std::abs(width);
    return size_t(w >= 100 ? w - 100 : w);
}

inline size_t packedSize(const Type* t) {
    if (t->isAggregate()) return t->packedBytes();
    return packedScalarBytes(packedWidth(t));
}

inline const std::vector<PackStep>& Type::packPlan() const {
    if (!m_packPlanned) makePackPlan();
    return m_packPlan;
}

inline size_t Type::packedBytes() const {
    if (!m_packPlanned) makePackPlan();
    return m_packedBytes;
}

inline void Type::makePackPlan() const {
    std::vector<PackStep> plan;
    // depth-first over fields and elements, iteratively: (type, first cell)
    std::vector<std::pair<const Type*, int>> todo{{this, 0}};
    while (!todo.empty()) {
        auto [t, cell] = todo.back();
        todo.pop_back();
        if (t->kind == TypeKind::Record) {
            for (size_t k = t->fields.size(); k-- > 0;) todo.emplace_back(t->fields[k].type, cell + t->fields[k].offset);
        } else if (t->kind == TypeKind::StaticArray) {
            const int64_t n = t->index->high - t->index->low + 1;
            for (int64_t k = n; k-- > 0;) todo.emplace_back(t->elem, cell + int(k) * t->elem->cells);
        } else if (t->kind == TypeKind::Set) {
            plan.push_back({cell, kPackedSet, 1});
        } else if (int w = packedWidth(t); w != 0) {
            if (!plan.empty() && plan.back().width == w && plan.back().cell + plan.back().count == cell)
                ++plan.back().count;
            else
                plan.push_back({cell, w, 1});
        }
    }
    size_t bytes = 0;
    for (const PackStep& s : plan) bytes += size_t(s.count) * packedScalarBytes(s.width);
    m_packPlan = std::move(plan);
    m_packedBytes = bytes;
    m_packPlanned = true;
}

// SizeOf of the scripts: the packed size, so that Stream.Write(X, SizeOf(X))
// writes all of X; a reference (string, dynamic array, object, procedure)
// counts as a 4-byte pointer, a method value as two.
inline int64_t sizeOfType(const Type* t) {
    switch (t->kind) {
    case TypeKind::Record: {
        int64_t n = 0;
        for (auto& f : t->fields) n += sizeOfType(f.type);
        return n;
    }
    case TypeKind::StaticArray: return (t->index->high - t->index->low + 1) * sizeOfType(t->elem);
    case TypeKind::String: case TypeKind::DynArray: case TypeKind::Class: case TypeKind::ClassRef:
    case TypeKind::Exception: case TypeKind::Procedure: return 4;
    case TypeKind::Method: return 8;
    default: return int64_t(packedSize(t));
    }
}

}  // namespace engine
