// SPDX-License-Identifier: GPL-3.0-or-later
// Declarations, types, symbols and statements. Expressions are in compexpr.cpp.
#include "engine/compiler_impl.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Turns the parsed declarations and statements of a script into types, symbols and register code,
// all collected in a Compiled object. Compiler::compile drives it: it fills scope 0 with system
// names and scope 1 with host names, then walks the script's declarations and main block in scope
// 2. Types are resolved before the symbols that use them, and a routine's frame is laid out before
// its body, because temporaries start above the last local. Statement methods emit into the
// routine of the current Func, f, and leave forward jumps to be patched once the target is known.
// Mistakes are collected as messages, and a failed type becomes tError so that work can go on.
const Type* rootType(const Type* t) { return t && t->base ? t->base : t; }

// Integers of different widths belong together, so Byte and Int64 match at once. Two enums match
// only through a shared root, as an enum and its own subrange do. It does not test for ordinals:
// two string types would pass by kind, so a caller checks isOrdinal itself, as the Subrange case
// does. Neither argument may be null.
bool sameOrdinalFamily(const Type* a, const Type* b) {
    if (a->isInteger() && b->isInteger()) return true;
    return rootType(a) == rootType(b) || (a->kind == b->kind && a->kind != TypeKind::Enum);
}

Compiler::Compiler(Compiled& out, std::vector<CompilerMessage>& messages)
    : m(std::make_unique<Impl>(out, messages)) {}
// Defined here, where Impl is a complete type, because unique_ptr needs the full type to destroy
// what it holds.
Compiler::~Compiler() = default;

// ---- messages ----

void Compiler::Impl::error(Pos p, const std::string& text) {
    for (auto& m : msgs)  // one error per place
        if (m.kind == MessageKind::Error && m.row == p.row && m.column == p.col) return;
    // Counted apart from the list, since msgs also holds warnings and hints. compile reports
    // success only when this count is zero.
    ++errors;
    msgs.push_back({MessageKind::Error, p.row, p.col, text});
}
void Compiler::Impl::warning(Pos p, const std::string& text) { msgs.push_back({MessageKind::Warning, p.row, p.col, text}); }
void Compiler::Impl::hint(Pos p, const std::string& text) { msgs.push_back({MessageKind::Hint, p.row, p.col, text}); }

// ---- types ----

Type* Compiler::Impl::newType(TypeKind k, const std::string& name) {
    // Types are handed out by address and kept in symbols, fields and other types, so the
    // container must not move its elements when it grows. One cell is the default size; records,
    // static arrays, sets and open arrays set their own afterwards.
    out.types.emplace_back();
    Type* t = &out.types.back();
    t->kind = k;
    t->name = name;
    t->cells = 1;
    return t;
}

// Lists the offsets of the cells in a value of this type that hold counted references. Call it
// after the fields or the element type are set, because it reads their finished lists. A record of
// an Integer and a string gives {1}, and an array of two such records, each two cells wide, gives
// {1, 3}.
void Compiler::Impl::finishType(Type* t) {
    t->managedOffsets.clear();
    switch (t->kind) {
    case TypeKind::String:
    case TypeKind::DynArray:
    case TypeKind::Exception:
        t->managedOffsets.push_back(0);
        break;
    case TypeKind::Record:
        for (auto& f : t->fields)
            for (int o : f.type->managedOffsets) t->managedOffsets.push_back(f.offset + o);
        break;
    case TypeKind::StaticArray:
        // Only managed elements are expanded, so a large array of plain numbers is not walked and
        // keeps an empty list.
        if (t->elem->isManaged()) {
            int64_t n = t->index->high - t->index->low + 1;
            for (int64_t i = 0; i < n; ++i)
                for (int o : t->elem->managedOffsets) t->managedOffsets.push_back(int(i) * t->elem->cells + o);
        }
        break;
    default:
        break;
    }
}

// Resolves a parsed signature into one stored in out.sigs. Names declared together share one Type,
// so "a, b: string" gives two parameters with the same type pointer. A signature comes back even
// after an error, with tError in the bad places. For a procedure the result is not set here, and a
// null result is how the other methods recognise one.
const ProcSig* Compiler::Impl::makeSig(const Signature& s, Pos p) {
    out.sigs.emplace_back();
    ProcSig* sig = &out.sigs.back();
    sig->ofObject = s.ofObject;
    for (auto& pd : s.params) {
        Type* t;
        if (pd.arrayOfConst) {
            t = newType(TypeKind::ArrayOfConst);
            t->elem = tVarRec;
            t->cells = 2;
        } else if (pd.openArray) {
            // An open array takes two cells, which compileRoutine matches by giving such a
            // parameter two slots. A new Type is made for each parameter group, so these types
            // cannot be compared by address; sameSig allows for that.
            t = newType(TypeKind::OpenArray);
            t->elem = resolveType(pd.type);
            t->cells = 2;
        } else if (!pd.type) {
            t = tUntyped;
            // Untyped parameters are accepted only while hostDecl is set. In a script the
            // parameter becomes tError and keeps its place in the list, so the parameter count
            // stays right.
            if (!hostDecl) {
                error(pd.namePos.empty() ? p : pd.namePos[0], "Untyped parameters are not supported");
                t = tError;
            }
        } else {
            t = resolveType(pd.type);
        }
        for (size_t i = 0; i < pd.names.size(); ++i) {
            Param prm;
            prm.name = pd.names[i];
            prm.lower = lowerCase(pd.names[i]);
            prm.mode = pd.mode;
            prm.type = t;
            if (pd.defaultValue) {
                ConstVal cv;
                if (constExpr(pd.defaultValue, cv)) {
                    prm.hasDefault = true;
                    prm.defInt = cv.i;
                    // Filled for whole-number constants too, so a Double parameter declared with
                    // the default 1 finds 1.0 here.
                    prm.defReal = cv.type && cv.type->isFloat() ? cv.f : double(cv.i);
                    prm.defStr = cv.s;
                } else {
                    error(pd.defaultValue->pos, "Constant expression expected");
                }
            }
            // Compares with the parameters pushed so far, on the lower-case form, so "a" and "A"
            // clash. The duplicate is still added.
            for (auto& other : sig->params)
                if (other.lower == prm.lower) error(pd.namePos[i], "Duplicate identifier '" + prm.name + "'");
            sig->params.push_back(std::move(prm));
        }
    }
    if (s.isFunction) {
        sig->result = s.result ? resolveType(s.result) : tError;
        if (sig->result->kind == TypeKind::Exception) {
        }
    }
    (void)p;
    return sig;
}

// Resolves the index type of an array. The range test is on high minus low: Word gives 65535 and
// passes, while Integer gives 4294967295 and is refused. On failure the message is already
// reported, and the tError result tells the Array case to give up.
Type* Compiler::Impl::ordinalOf(TypeNode* n) {
    Type* t = resolveType(n);
    if (!t->isError && !t->isOrdinal()) {
        error(n->pos, "Ordinal type expected");
        return tError;
    }
    if (!t->isError && t->high - t->low > 100000000) {
        error(n->pos, "Array index range too large");
        return tError;
    }
    return t;
}

// Maps a type node to a Type. A name gives the shared Type of its symbol, while records, arrays,
// enums and subranges build a new one each time, so two equal anonymous records are different
// types. Failure, and a null node, yield tError; callers test isError to avoid a second message
// about the same mistake.
Type* Compiler::Impl::resolveType(TypeNode* n) {
    if (!n) return tError;
    switch (n->kind) {
    case TypeNodeKind::Named: {
        Symbol* s = lookup(n->lower);
        if (!s) {
            error(n->pos, "Unknown identifier '" + n->name + "'");
            return tError;
        }
        // An exception class used as a type yields the one shared tException. The class itself is
        // not kept in the type; handlers tell classes apart at run time with OP_EXCIS.
        if (s->kind == SymKind::ExcClass) {
            markUsed(s, false);
            return tException;
        }
        if (s->kind != SymKind::Type) {
            error(n->pos, "Type identifier expected but '" + n->name + "' found");
            return tError;
        }
        s->used = true;
        return s->type;
    }
    case TypeNodeKind::String:
        return tString;
    case TypeNodeKind::ClassRef: {
        Symbol* s = lookup(n->lower);
        if (!s || s->kind != SymKind::Type || !s->type->isObject()) {
            error(n->pos, "Class type expected but '" + n->name + "' found");
            return tError;
        }
        s->used = true;
        Type* t = newType(TypeKind::ClassRef, "class of " + s->type->name);
        t->classId = s->type->classId;
        return t;
    }
    case TypeNodeKind::Enum: {
        Type* t = newType(TypeKind::Enum);
        t->enumNames = n->enumNames;
        // An enum is its own base, and its subranges point to it as well, so rootType gives the
        // same answer for both and they compare as one family.
        t->base = t;
        // (a, b = 5, c) numbers a 0, b 5, c 6
        int64_t next = 0;
        for (size_t i = 0; i < n->enumNames.size(); ++i) {
            int64_t value = next;
            // The list of explicit values may be shorter than the list of names; a missing or null
            // entry means one more than the element before. A rejected value keeps that running
            // number, so the elements after it are still numbered.
            if (Expr* e = i < n->enumValues.size() ? n->enumValues[i] : nullptr) {
                ConstVal cv;
                if (!constExpr(e, cv) || !cv.type || !cv.type->isInteger()) {
                    error(e->pos, "Integer constant expected");
                } else if (cv.i < INT32_MIN || cv.i > INT32_MAX) {
                    error(e->pos, "Constant expression violates subrange bounds");
                } else {
                    value = cv.i;
                }
            }
            // Explicit values need not ascend, so the bounds are a running minimum and maximum: (a
            // = 5, b = 1) gives low 1 and high 5.
            t->low = i == 0 ? value : std::min(t->low, value);
            t->high = i == 0 ? value : std::max(t->high, value);
            next = value + 1;
            // The element names go into the scope that is open around the type, so scripts use
            // them unqualified and they can clash with other names there.
            Symbol* c = newSymbol(SymKind::Const, n->enumNames[i], n->enumPos[i]);
            c->type = t;
            c->cval.type = t;
            c->cval.i = value;
            c->used = true;
            declare(c);
        }
        return t;
    }
    case TypeNodeKind::Subrange: {
        ConstVal lo, hi;
        if (!constExpr(n->low, lo) || !constExpr(n->high, hi)) {
            error(n->pos, "Constant expression expected");
            return tError;
        }
        // Both ends must be ordinal and of one family: 1..'a' is refused, and so are ends taken
        // from two different enums.
        if (!lo.type || !hi.type || !lo.type->isOrdinal() || !sameOrdinalFamily(lo.type, hi.type)) {
            error(n->pos, "Ordinal type expected");
            return tError;
        }
        if (lo.i > hi.i) {
            error(n->pos, "Lower bound exceeds upper bound");
            return tError;
        }
        const Type* b = rootType(lo.type);
        // Picks the first kind that holds both ends, and the order of the tests decides ties:
        // 0..100 becomes Byte although ShortInt would hold it too. -1..10 gives ShortInt, 0..40000
        // gives Word and 0..4000000000 gives Int64. A range of Char, Boolean or an enum keeps the
        // kind of its root.
        Type* t = newType(b->isInteger() ? (lo.i >= 0 && hi.i <= 255 ? TypeKind::Byte
                                          : lo.i >= -128 && hi.i <= 127 ? TypeKind::ShortInt
                                          : lo.i >= -32768 && hi.i <= 32767 ? TypeKind::SmallInt
                                          : lo.i >= 0 && hi.i <= 65535 ? TypeKind::Word
                                          : lo.i >= INT32_MIN && hi.i <= INT32_MAX ? TypeKind::Integer
                                                                                   : TypeKind::Int64)
                                         : b->kind);
        t->low = lo.i;
        t->high = hi.i;
        // An integer subrange needs no base because sameOrdinalFamily accepts two integers by
        // themselves. The others point to their root, which is how a range of an enum stays
        // compatible with that enum.
        t->base = b->isInteger() ? nullptr : b;
        if (b->kind == TypeKind::Enum) t->enumNames = b->enumNames;
        t->name = std::to_string(lo.i) + ".." + std::to_string(hi.i);
        return t;
    }
    case TypeNodeKind::Record: {
        Type* t = newType(TypeKind::Record);
        int off = 0;
        // Fields are laid out one after the other in cells, without gaps. An Integer, a set and a
        // Byte get offsets 0, 1 and 5, and the record is 6 cells long.
        for (auto& fd : n->fields) {
            Type* ft = resolveType(fd.type);
            for (size_t i = 0; i < fd.names.size(); ++i) {
                std::string lower = lowerCase(fd.names[i]);
                for (auto& f : t->fields)
                    if (f.lower == lower) error(fd.namePos[i], "Duplicate identifier '" + fd.names[i] + "'");
                t->fields.push_back({fd.names[i], lower, ft, off});
                off += ft->cells;
            }
        }
        // An empty record still takes one cell, so each variable of such a type has a slot of its
        // own.
        t->cells = std::max(off, 1);
        finishType(t);
        return t;
    }
    case TypeNodeKind::Array: {
        // array[a, b] of T is array[a] of array[b] of T
        Type* elem = resolveType(n->elem);
        // Built from the last index to the first, since the inner arrays are the elements of the
        // outer ones. For array[0..1, 0..2] of Integer the first pass makes a 3-cell array, and
        // the second makes an array of two of those, 6 cells long.
        for (size_t k = n->indices.size(); k-- > 0;) {
            Type* ix = ordinalOf(n->indices[k]);
            if (ix->isError || elem->isError) return tError;
            Type* t = newType(TypeKind::StaticArray);
            t->index = ix;
            t->elem = elem;
            int64_t count = ix->high - ix->low + 1;
            // The limit counts cells, not elements: ten sets of four cells each count as 40.
            if (count * elem->cells > 16 * 1024 * 1024) {
                error(n->pos, "Data type too large");
                return tError;
            }
            t->cells = int(count * elem->cells);
            if (t->cells == 0) t->cells = 1;
            finishType(t);
            elem = t;
        }
        return elem;
    }
    case TypeNodeKind::DynArray: {
        Type* t = newType(TypeKind::DynArray);
        t->elem = resolveType(n->elem);
        finishType(t);
        return t;
    }
    case TypeNodeKind::Set: {
        Type* e = resolveType(n->elem);
        if (e->isError) return tError;
        // Elements are stored by ordinal value in four cells of 64 bits, so the values must lie in
        // 0..255. It is the values that count, not how many there are: an enum with the single
        // element a = 300 is refused.
        if (!e->isOrdinal() || e->low < 0 || e->high > 255) {
            error(n->elem->pos, "Sets may have at most 256 elements");
            return tError;
        }
        Type* t = newType(TypeKind::Set);
        t->elem = e;
        t->cells = 4;
        return t;
    }
    case TypeNodeKind::ProcType: {
        Type* t = newType(n->sig.ofObject ? TypeKind::Method : TypeKind::Procedure);
        // The signature is copied into the type, so the type does not depend on the entry that
        // makeSig added to out.sigs.
        t->sig = *makeSig(n->sig, n->pos);
        return t;
    }
    }
    return tError;
}

// ---- symbols ----

Symbol* Compiler::Impl::newSymbol(SymKind k, const std::string& name, Pos p) {
    // Symbols are passed around by address, so this container must keep addresses stable as well.
    // A new symbol is invisible to lookup until declare, or a direct insert into a scope, puts it
    // there.
    symbols.emplace_back();
    Symbol* s = &symbols.back();
    s->kind = k;
    s->name = name;
    s->pos = p;
    return s;
}

// Only the innermost scope is checked, so an inner name may hide an outer one. On a duplicate the
// first symbol stays in the scope and the new one is reachable only through the caller's pointer,
// which lets the caller finish its work.
void Compiler::Impl::declare(Symbol* s) {
    std::string lower = lowerCase(s->name);
    auto& map = scopes.back().syms;
    auto it = map.find(lower);
    if (it != map.end()) {
        error(s->pos, "Duplicate identifier '" + s->name + "'");
        return;
    }
    map.emplace(lower, s);
}

// Searches from the innermost scope outwards, ignoring scopes at or above lookupLimit. There are
// three results: a symbol; null with *where set, when the name is a member of an open with; and
// null with *where null, when the name is unknown. A caller that passes no where cannot tell the
// last two apart.
Symbol* Compiler::Impl::lookup(const std::string& lower, Scope** where) {
    for (size_t i = std::min(scopes.size(), lookupLimit); i-- > 0;) {
        Scope& sc = scopes[i];
        if (sc.isWith) {
            Type* rt = sc.withLoc.type;
            if (rt->isObject()) {
                if (findMember(rt->classId, lower)) {
                    if (where) *where = &sc;
                    return nullptr;
                }
                continue;
            }
            for (auto& fld : rt->fields)
                if (fld.lower == lower) {
                    if (where) *where = &sc;
                    return nullptr;
                }
            continue;
        }
        auto it = sc.syms.find(lower);
        if (it != sc.syms.end()) {
            if (where) *where = nullptr;
            return it->second;
        }
        // Scopes 0 and 1 hold the system and host names. With lazyHost their routines are declared
        // at the first lookup that reaches the scope without finding the name, so unused ones are
        // never fully parsed.
        if (i < 2 && lazyHost) {
            if (Symbol* s = declarePending(i, lower)) {
                if (where) *where = nullptr;
                return s;
            }
        }
    }
    if (where) *where = nullptr;
    return nullptr;
}

Symbol* Compiler::Impl::declarePending(size_t scope, const std::string& lower) {
    auto& pending = pendingRoutines[scope];
    auto it = pending.find(lower);
    if (it == pending.end()) return nullptr;
    const HostDecl* hd = it->second;
    // Taken off the list before it is declared, because resolving the signature calls lookup again
    // and must not start on the same entry a second time.
    pending.erase(it);
    // declared as if nothing but the host scopes existed yet: the script's
    // own names cannot change a host routine's signature
    const size_t limit = lookupLimit;
    // The limit is a number of visible scopes: 1 for a system routine, which then sees scope 0
    // alone, and 2 for a host routine. The old value is saved and put back because this call can
    // run inside another pending declaration.
    lookupLimit = scope + 1;
    Symbol* s = declareHostFunc(*hd, scope == 0, scope);
    lookupLimit = limit;
    return s;
}

// Looks in scope 0 alone, so the system symbol is found even when the host or the script has
// declared the same name.
Symbol* Compiler::Impl::systemSymbol(const std::string& lower) {
    auto it = scopes[0].syms.find(lower);
    if (it != scopes[0].syms.end()) return it->second;
    return lazyHost ? declarePending(0, lower) : nullptr;
}

// Must run before other declarations, because it opens scope 0 and creates the shared types, such
// as tError and tString, that the rest of the compiler hands out and compares by address.
bool Compiler::Impl::declareSystem() {
    scopes.emplace_back();
    auto ordinal = [&](TypeKind k, const char* name, int64_t lo, int64_t hi) {
        Type* t = newType(k, name);
        t->low = lo;
        t->high = hi;
        return t;
    };
    tError = newType(TypeKind::None, "<error>");
    tError->isError = true;
    tVoid = newType(TypeKind::None, "untyped");
    tNil = newType(TypeKind::None, "nil");
    tNil->isNil = true;
    tBool = ordinal(TypeKind::Boolean, "Boolean", 0, 1);
    tBool->base = tBool;
    tChar = ordinal(TypeKind::Char, "Char", 0, 255);
    tChar->base = tChar;
    tShortInt = ordinal(TypeKind::ShortInt, "ShortInt", -128, 127);
    tByte = ordinal(TypeKind::Byte, "Byte", 0, 255);
    tSmallInt = ordinal(TypeKind::SmallInt, "SmallInt", -32768, 32767);
    tWord = ordinal(TypeKind::Word, "Word", 0, 65535);
    tInteger = ordinal(TypeKind::Integer, "Integer", INT32_MIN, INT32_MAX);
    tCardinal = ordinal(TypeKind::Cardinal, "Cardinal", 0, UINT32_MAX);
    tInt64 = ordinal(TypeKind::Int64, "Int64", INT64_MIN, INT64_MAX);
    tSingle = newType(TypeKind::Single, "Single");
    tDouble = newType(TypeKind::Double, "Double");
    // Has the kind of Double but a Type object of its own. Code that goes by kind treats the two
    // alike, while a rootType comparison, as in sameSig, tells them apart.
    tDateTime = newType(TypeKind::Double, "TDateTime");
    tString = newType(TypeKind::String, "string");
    finishType(tString);
    tException = newType(TypeKind::Exception, "Exception");
    finishType(tException);
    tEmptySet = newType(TypeKind::Set, "set");
    tEmptySet->cells = 4;
    tEmptySet->elem = nullptr;
    tUntyped = newType(TypeKind::Untyped, "untyped");
    tUntyped->cells = 2;
    tMethod = newType(TypeKind::Method, "procedure of object");
    tMethod->sig.ofObject = true;
    // An element of an array of const: two cells, the vt* code and the value.
    // Scripts read it as Args[i].VType and one value field per kind; reading
    // a field of another kind than the element holds is a runtime error
    // (OP_VCHK). Int64 and Cardinal arrive as vtInt64, strings as
    // vtAnsiString; vtPointer elements (procedure values, exceptions, nil)
    // have no readable value field. The type has no name scripts can
    // declare, so it is only ever read in place, never copied.
    tVarRec = newType(TypeKind::Record, "TVarRec");
    tVarRec->cells = 2;
    // The value fields all lie at offset 1 and overlap; VType at offset 0 says which one applies.
    // finishType is not called for this record, because cell 1 holds a string reference for some
    // elements only and must not be listed as managed.
    tVarRec->fields = {{"VType", "vtype", tInteger, 0},       {"VInteger", "vinteger", tInteger, 1},
                       {"VBoolean", "vboolean", tBool, 1},     {"VChar", "vchar", tChar, 1},
                       {"VExtended", "vextended", tDouble, 1}, {"VString", "vstring", tString, 1},
                       {"VAnsiString", "vansistring", tString, 1}, {"VInt64", "vint64", tInt64, 1}};

    // Several names may lead to one Type: Integer and LongInt are the same type, not merely
    // compatible ones.
    auto typeSym = [&](const char* name, Type* t) {
        Symbol* s = newSymbol(SymKind::Type, name, {});
        s->type = t;
        declare(s);
    };
    typeSym("Boolean", tBool);
    typeSym("ByteBool", tBool);
    typeSym("Char", tChar);
    typeSym("AnsiChar", tChar);
    typeSym("ShortInt", tShortInt);
    typeSym("Byte", tByte);
    typeSym("SmallInt", tSmallInt);
    typeSym("Word", tWord);
    typeSym("Integer", tInteger);
    typeSym("LongInt", tInteger);
    typeSym("Cardinal", tCardinal);
    typeSym("LongWord", tCardinal);
    typeSym("DWord", tCardinal);
    typeSym("Int64", tInt64);
    typeSym("Single", tSingle);
    typeSym("Double", tDouble);
    typeSym("Extended", tDouble);
    typeSym("Real", tDouble);
    typeSym("Currency", tDouble);
    typeSym("TDateTime", tDateTime);
    typeSym("string", tString);
    typeSym("AnsiString", tString);
    typeSym("ShortString", tString);

    auto constSym = [&](const char* name, Type* t, int64_t v) {
        Symbol* s = newSymbol(SymKind::Const, name, {});
        s->type = t;
        s->cval.type = t;
        s->cval.i = v;
        declare(s);
    };
    constSym("True", tBool, 1);
    constSym("False", tBool, 0);
    constSym("MaxInt", tInteger, INT32_MAX);
    constSym("MaxLongInt", tInteger, INT32_MAX);
    for (auto [name, code] : {std::pair{"vtInteger", VtInteger}, {"vtBoolean", VtBoolean}, {"vtChar", VtChar},
                              {"vtExtended", VtExtended}, {"vtString", VtString}, {"vtPointer", VtPointer},
                              {"vtAnsiString", VtAnsiString}, {"vtInt64", VtInt64}})
        constSym(name, tInteger, code);

    struct B {
        const char* name;
        Builtin id;
    };
    static const B builtins[] = {
        {"Length", BiLength}, {"SetLength", BiSetLength}, {"High", BiHigh}, {"Low", BiLow}, {"Inc", BiInc},
        {"Dec", BiDec}, {"Ord", BiOrd}, {"Chr", BiChr}, {"Succ", BiSucc}, {"Pred", BiPred}, {"Odd", BiOdd},
        {"Abs", BiAbs}, {"Sqr", BiSqr}, {"Sqrt", BiSqrt}, {"Round", BiRound}, {"Trunc", BiTrunc},
        {"Frac", BiFrac}, {"Int", BiInt}, {"Include", BiInclude}, {"Exclude", BiExclude},
        {"Assigned", BiAssigned}, {"SizeOf", BiSizeOf}, {"WriteLn", BiWriteLn}, {"Random", BiRandom},
    };
    for (auto& b : builtins) {
        Symbol* s = newSymbol(SymKind::Builtin, b.name, {});
        // What index means depends on the symbol kind: a builtin id here, the class number for an
        // exception class, a position in out.hosts for a host routine and one in out.routines for
        // a script routine.
        s->index = b.id;
        declare(s);
    }
    for (int c = 0; c < ExcClassCount; ++c) {
        Symbol* s = newSymbol(SymKind::ExcClass, excClassName(c), {});
        s->index = c;
        s->type = tException;
        declare(s);
    }
    return true;
}

// ---- code emission ----

int Compiler::Impl::emit(int op, int a, int b, int c, int x) {
    Routine& r = R();
    Ins i;
    i.op = uint16_t(op);
    i.a = a;
    i.b = b;
    i.c = c;
    i.x = uint16_t(x);
    r.code.push_back(i);
    r.lines.push_back(curPos);
    return int(r.code.size()) - 1;
}

// Finds the operand that holds the target from the format of the instruction. OP_JMP has it in a,
// OP_JT after its condition in b, and the comparing jumps such as OP_JLT in c. The last case is
// taken without a check, so the position must be that of a jump.
void Compiler::Impl::patch(int at, int target) {
    Ins& i = R().code[size_t(at)];
    const char* fmt = opFormat(i.op);
    if (fmt[0] == 'J') i.a = target;
    else if (fmt[1] == 'J') i.b = target;
    else i.c = target;
}

void Compiler::Impl::patchHere(const std::vector<int>& list) {
    for (int at : list) patch(at, here());
}

// Reserves n neighbouring cells and returns the first. stmt puts top back after each statement, so
// cells are reused, while maxTop keeps the highest point reached, from which the frame size is
// set.
int Compiler::Impl::temp(int n) {
    int r = f->top;
    f->top += n;
    if (f->top > f->maxTop) f->maxTop = f->top;
    return r;
}

// Hands out the next exception slot set aside for a try statement. Slots are not returned, so
// nested and successive try statements do not share one. The reserve comes from countTries before
// the body is compiled, so the two have to count in the same way.
int Compiler::Impl::hiddenManaged() {
    if (f->nextHidden < f->hiddenSlots.size()) return f->hiddenSlots[f->nextHidden++];
    // not reserved (should not happen): take a permanent slot high up
    int s = temp(1);
    R().managed.push_back({s, tException});
    f->hasManaged = true;
    return s;
}

// Compares the integer view of the cell, so reals are matched by their bits: 0.0 and -0.0 get
// separate entries. The search is linear over the constants stored so far.
int Compiler::Impl::constCell(Cell c) {
    for (size_t i = 0; i < out.consts.size(); ++i)
        if (out.consts[i].i == c.i) return int(i);
    out.consts.push_back(c);
    return int(out.consts.size()) - 1;
}

// Equal texts share one stored string. Instructions refer to it by this index, while constInit
// puts the stored pointer itself into the initial globals.
int Compiler::Impl::strConstIndex(const std::string& s) {
    for (size_t i = 0; i < out.strings.size(); ++i)
        if (strView(out.strings[i]) == s) return int(i);
    out.strings.push_back(strConst(s));
    return int(out.strings.size()) - 1;
}

// Numbers are given at first use, so only types that the code refers to enter the table. The id is
// the only thing changed through the const_cast.
int Compiler::Impl::typeIndex(const Type* t) {
    if (t->id >= 0) return t->id;
    const_cast<Type*>(t)->id = int(out.typeTable.size());
    out.typeTable.push_back(t);
    return t->id;
}

// Records the bounds and the element size in cells once per type and returns the same index
// afterwards. Static arrays only, since index and elem are dereferenced.
int Compiler::Impl::arrayInfo(Type* t) {
    if (t->arrayInfo >= 0) return t->arrayInfo;
    t->arrayInfo = int(out.arrays.size());
    out.arrays.push_back({t->index->low, t->index->high, t->elem->cells});
    return t->arrayInfo;
}

// ---- host declarations ----

void Compiler::Impl::declareHostTypes(const std::vector<HostTypeDecl>& types) {
    for (auto& ht : types) {
        bool clean = true;
        const std::vector<Token>& toks = declarationTokens(ht.text, clean);
        std::vector<CompilerMessage> parseMsgs;
        Parser p(ast, &toks, parseMsgs);
        TypeNode* tn = p.parseHostType();
        if (!tn || p.errorCount() || !clean) {
            error({0, 0}, "Invalid declaration of host type '" + ht.name + "'");
            continue;
        }
        Type* t = resolveType(tn);
        // A newly built or unnamed type takes the registered name, for use in messages. A
        // registration that merely names Integer finds the shared Type already named and leaves it
        // so.
        if (t->name.empty() || t->kind == TypeKind::Record || t->kind == TypeKind::StaticArray ||
            t->kind == TypeKind::Method || t->kind == TypeKind::Procedure || t->kind == TypeKind::Enum ||
            t->kind == TypeKind::ClassRef)
            t->name = ht.name;
        Symbol* s = newSymbol(SymKind::Type, ht.name, {});
        s->type = t;
        s->used = true;
        auto& map = scopes.back().syms;
        map[lowerCase(ht.name)] = s;  // a later registration replaces an earlier one
    }
}

// Expects the scope that receives the routines to be the innermost one: scope 0 for system
// routines and scope 1 for host routines, the same numbers that index pendingRoutines. In the lazy
// case only the names are read now and pointers into funcs are kept, so that vector must outlive
// the compilation.
void Compiler::Impl::declareHostFuncs(const std::vector<HostDecl>& funcs, bool system) {
    const size_t scope = scopes.size() - 1;
    if (!lazyHost) {
        for (auto& hd : funcs) declareHostFunc(hd, system, scope);
        return;
    }
    auto& pending = pendingRoutines[system ? 0 : 1];
    for (auto& hd : funcs) {
        std::string name = routineDeclarationName(hd.text);
        if (name.empty()) {
            declareHostFunc(hd, system, scope);  // the parser says what is wrong
            continue;
        }
        // A later entry with the same name replaces the earlier one, which agrees with
        // declareHostFunc overwriting the symbol when everything is declared at once.
        pending[name] = &hd;
    }
    // A routine replaces a name declared before it in its scope, as when
    // everything is declared at once.
    for (auto it = pending.begin(); it != pending.end();) {
        if (scopes[scope].syms.count(it->first)) {
            const HostDecl* hd = it->second;
            it = pending.erase(it);
            declareHostFunc(*hd, system, scope);
        } else {
            ++it;
        }
    }
}

// Parses one routine declaration, adds its binding to out.hosts and enters the symbol in the given
// scope. Returns null when the declaration is rejected, in which case neither a binding nor a
// symbol is added.
Symbol* Compiler::Impl::declareHostFunc(const HostDecl& hd, bool system, size_t scope) {
    bool clean = true;
    const std::vector<Token>& toks = declarationTokens(hd.text, clean);
    std::vector<CompilerMessage> parseMsgs;
    Parser p(ast, &toks, parseMsgs);
    Decl* d = p.parseHostRoutine();
    if (!d || p.errorCount() || !clean) {
        error({0, 0}, "Invalid host declaration '" + std::string(hd.text) + "'");
        return nullptr;
    }
    int before = errors;
    const ProcSig* sig = makeSig(d->sig, {});
    if (errors != before) return nullptr;
    HostBinding hb;
    // The sign tells the two registration lists apart: system entry 0 becomes -1 and entry 5
    // becomes -6, while host entries stay at zero or above. A plain minus would leave entry 0
    // ambiguous.
    hb.registration = system ? -1 - hd.registration : hd.registration;
    hb.sig = sig;
    hb.name = d->names[0];
    out.hosts.push_back(hb);
    Symbol* s = newSymbol(SymKind::Host, d->names[0], {});
    s->index = int(out.hosts.size()) - 1;
    s->sig = sig;
    s->used = true;
    // Uses the scope number rather than the innermost scope, because a lazy declaration can happen
    // in the middle of a routine body. Assigning instead of calling declare lets a later routine
    // replace an earlier name without a message.
    scopes[scope].syms[lowerCase(d->names[0])] = s;
    return s;
}

// ---- declarations ----

void Compiler::Impl::compileDecls(const std::vector<Decl*>& decls, bool global) {
    for (Decl* d : decls) {
        curPos = d->pos;
        switch (d->kind) {
        case DeclKind::Const: compileConst(d, global); break;
        case DeclKind::Type: {
            // The type is resolved before its name is declared, so the name cannot be found inside
            // its own definition.
            Type* t = resolveType(d->type);
            // A newly built type takes the declared name. With "type A = B" both names lead to the
            // same Type, which keeps the name it had.
            if (d->type->kind != TypeNodeKind::Named && !t->isError) t->name = d->names[0];
            else if (d->type->kind == TypeNodeKind::Named && !t->isError && t->kind == TypeKind::Record) {
            }
            Symbol* s = newSymbol(SymKind::Type, d->names[0], d->namePos[0]);
            s->type = t;
            s->used = true;
            declare(s);
            break;
        }
        case DeclKind::Var: compileVar(d, global); break;
        case DeclKind::Routine: compileRoutine(d); break;
        }
    }
    // The check waits until the declarations have all been compiled, because the body of a forward
    // routine may come at any later point in the list.
    if (!global) return;
    // forward declarations without a body
    for (auto& [name, s] : scopes.back().syms)
        if (s->kind == SymKind::Routine && s->forward)
            error(s->pos, "Unsatisfied forward declaration '" + s->name + "'");
}

// An untyped constant lives only in its symbol and takes no storage. A typed one occupies global
// cells even when it is declared inside a routine, so its value is set up once with the globals
// and not on each call.
void Compiler::Impl::compileConst(Decl* d, bool global) {
    Pos p = d->namePos[0];
    if (!d->type) {
        ConstVal cv;
        if (!constExpr(d->value, cv)) {
            error(d->value->pos, "Constant expression expected");
            cv.type = tError;
        }
        Symbol* s = newSymbol(SymKind::Const, d->names[0], p);
        s->type = const_cast<Type*>(cv.type);
        s->cval = cv;
        s->used = true;
        declare(s);
        return;
    }
    // a typed constant: a read-only variable with an initial value
    Type* t = resolveType(d->type);
    Symbol* s = newSymbol(SymKind::Var, d->names[0], p);
    s->type = t;
    s->storage = Storage::Global;
    s->readOnly = true;
    s->used = true;
    s->slot = out.globalCells;
    out.globalCells += t->cells;
    // New cells are zero, so strings, arrays and other references start out empty until an initial
    // value is written over them.
    out.globalInit.resize(size_t(out.globalCells), Cell{0});
    if (t->isManaged()) out.managedGlobals.push_back({s->slot, t});
    // Runs before declare, so the value cannot refer to the constant being defined.
    if (!t->isError) initGlobal(s->slot, t, d->value, d->value->pos);
    declare(s);
    (void)global;
}

void Compiler::Impl::initGlobal(int cell, Type* t, Expr* init, Pos p) {
    // The value is built in a scratch area and copied only when all of it is valid. If the third
    // of five elements is wrong, the global keeps its zeros and not half a value.
    std::vector<Cell> tmp(size_t(t->cells), Cell{0});
    if (!constInit(tmp.data(), t, init)) return;
    std::copy(tmp.begin(), tmp.end(), out.globalInit.begin() + cell);
    (void)p;
}

// Writes the constant value of init (an expression or a structured constant) at 'at'.
bool Compiler::Impl::constInit(Cell* at, Type* t, Expr* init) {
    if (t->kind == TypeKind::StaticArray) {
        // A string literal may fill an array of Char, with exactly one character per element and
        // no padding: 'abc' fits array[1..3] and not array[0..3]. The cells are counted from 0
        // whatever the low bound is.
        if (init->kind == ExprKind::StrLit && t->elem->kind == TypeKind::Char) {
            int64_t n = t->index->high - t->index->low + 1;
            if (int64_t(init->text.size()) != n) {
                error(init->pos, "Number of elements differs from declaration");
                return false;
            }
            for (int64_t i = 0; i < n; ++i) at[i].i = uint8_t(init->text[size_t(i)]);
            return true;
        }
        if (init->kind != ExprKind::Init || !init->fieldNames.empty()) {
            error(init->pos, "'(' expected");
            return false;
        }
        int64_t n = t->index->high - t->index->low + 1;
        if (int64_t(init->args.size()) != n) {
            error(init->pos, "Number of elements differs from declaration");
            return false;
        }
        // Each element starts a whole element size after the one before; three sets of four cells
        // go to offsets 0, 4 and 8. The recursion handles nested arrays and records.
        for (int64_t i = 0; i < n; ++i)
            if (!constInit(at + i * t->elem->cells, t->elem, init->args[size_t(i)])) return false;
        return true;
    }
    if (t->kind == TypeKind::Record) {
        // A record constant names its fields; a list of bare values is refused. Empty parentheses
        // are accepted and leave the record as it was, and fields that are not named likewise keep
        // the zeros of the scratch area.
        if (init->kind != ExprKind::Init || (init->fieldNames.empty() && !init->args.empty())) {
            error(init->pos, "Record constant expected");
            return false;
        }
        for (size_t k = 0; k < init->fieldNames.size(); ++k) {
            const Field* fld = nullptr;
            for (auto& fd : t->fields)
                if (fd.lower == init->fieldNames[k]) fld = &fd;
            if (!fld) {
                error(init->fieldPos[k], "Unknown record field '" + init->fieldNames[k] + "'");
                return false;
            }
            if (!constInit(at + fld->offset, fld->type, init->args[k])) return false;
        }
        return true;
    }
    Expr* e = init;
    // A single value in parentheses may arrive as a one-element list; it is unwrapped here and
    // then treated as a plain expression.
    if (e->kind == ExprKind::Init) {
        if (e->args.size() != 1 || !e->fieldNames.empty()) {
            error(e->pos, "Constant expression expected");
            return false;
        }
        e = e->args[0];
    }
    ConstVal cv;
    if (!constExpr(e, cv)) {
        error(e->pos, "Constant expression expected");
        return false;
    }
    Val v = constVal(cv);
    // The conversions below rely on this test and make no checks of their own, for example when
    // the first character of a string is taken for a Char.
    if (!assignable(t, v)) {
        error(e->pos, "Type mismatch: expected " + typeName(t) + ", found " + typeName(cv.type));
        return false;
    }
    if (t->kind == TypeKind::Set) {
        for (int k = 0; k < 4; ++k) at[k].i = int64_t(cv.set[size_t(k)]);
        return true;
    }
    if (t->kind == TypeKind::String) {
        // A Char constant assigned to a string becomes a string of one character. The empty string
        // is stored as a null pointer and gets no entry in the string table from here.
        std::string s = cv.type->kind == TypeKind::Char ? std::string(1, char(cv.i)) : cv.s;
        at->p = s.empty() ? nullptr : out.strings[size_t(strConstIndex(s))];
        return true;
    }
    if (t->isFloat()) {
        at->f = cv.type->isFloat() ? cv.f : double(cv.i);
        // Rounded through float so that the cell holds a value that Single can represent; 0.1
        // becomes the nearest float widened back to double.
        if (t->kind == TypeKind::Single) at->f = double(float(at->f));
        return true;
    }
    if (t->kind == TypeKind::Char && cv.type->kind == TypeKind::String) {
        at->i = uint8_t(cv.s[0]);
        return true;
    }
    if (t->isProcType() || t->kind == TypeKind::Exception || t->kind == TypeKind::DynArray) {
        at->i = 0;  // nil
        return true;
    }
    // Cuts the value to the width of the target kind and extends it again: -1 stored in a Cardinal
    // becomes 4294967295, and 300 in a Byte would become 44.
    int64_t v64 = cv.i;
    switch (t->kind) {
    case TypeKind::ShortInt: v64 = int8_t(v64); break;
    case TypeKind::Byte: v64 = uint8_t(v64); break;
    case TypeKind::SmallInt: v64 = int16_t(v64); break;
    case TypeKind::Word: v64 = uint16_t(v64); break;
    case TypeKind::Integer: v64 = int32_t(v64); break;
    case TypeKind::Cardinal: v64 = uint32_t(v64); break;
    default: break;
    }
    at->i = v64;
    return true;
}

// Global variables take the next cells of the program-wide area, and local ones the next slots of
// the current frame. Managed variables are also recorded with their type, in managedGlobals or in
// the routine's own list. Locals are added to f->vars, which reportUnused reads when the routine
// is finished.
void Compiler::Impl::compileVar(Decl* d, bool global) {
    Type* t = resolveType(d->type);
    if (d->value && d->names.size() > 1) error(d->value->pos, "Only one variable can be initialised");
    if (d->value && !global) error(d->value->pos, "Cannot initialise local variables");
    for (size_t i = 0; i < d->names.size(); ++i) {
        Symbol* s = newSymbol(SymKind::Var, d->names[i], d->namePos[i]);
        s->type = t;
        if (global) {
            s->storage = Storage::Global;
            s->slot = out.globalCells;
            out.globalCells += t->cells;
            out.globalInit.resize(size_t(out.globalCells), Cell{0});
            if (t->isManaged()) out.managedGlobals.push_back({s->slot, t});
            if (d->value && i == 0 && !t->isError) {
                initGlobal(s->slot, t, d->value, d->value->pos);
                s->assigned = true;
            }
        } else {
            s->storage = Storage::Local;
            s->level = f->level;
            s->slot = f->nextLocal;
            f->nextLocal += t->cells;
            if (t->isManaged()) {
                R().managed.push_back({s->slot, t});
                f->hasManaged = true;
            }
            f->vars.push_back(s);
        }
        declare(s);
    }
}

// Estimates how many exception slots the statement needs, before any code for it exists. A finally
// body is compiled again for each exit through it, so the tries involved are counted double: a
// try-finally with one try inside its finally part gives (1 + 2) * 2 = 6. Unused slots only cost
// frame cells, and if the number is too low hiddenManaged takes a temporary.
int Compiler::Impl::countTries(Stmt* s) {
    if (!s) return 0;
    int n = s->kind == StmtKind::Try ? 1 : 0;
    for (Stmt* c : s->body) n += countTries(c);
    n += countTries(s->thenS) + countTries(s->elseS);
    for (auto& b : s->branches) n += countTries(b.body);
    for (Stmt* c : s->elseBody) n += countTries(c);
    for (auto& h : s->handlers) n += countTries(h.body);
    for (Stmt* c : s->exceptBody) n += countTries(c);
    for (Stmt* c : s->finallyBody) n += countTries(c) * 2;  // finally bodies may be copied for exits
    if (s->hasFinally) n *= 2;
    return n;
}

// Compares a routine body with its forward declaration. Parameter names and default values play no
// part. Open arrays are matched by kind alone, because makeSig builds a separate type for each
// declaration and their roots would differ even for equal texts.
static bool sameSig(const ProcSig* a, const ProcSig* b) {
    if (a->params.size() != b->params.size()) return false;
    if ((a->result == nullptr) != (b->result == nullptr)) return false;
    if (a->result && rootType(a->result) != rootType(b->result)) return false;
    for (size_t i = 0; i < a->params.size(); ++i) {
        auto& x = a->params[i];
        auto& y = b->params[i];
        if (x.mode != y.mode || x.type->kind != y.type->kind) return false;
        if (x.type->kind != TypeKind::OpenArray && x.type->kind != TypeKind::ArrayOfConst &&
            rootType(x.type) != rootType(y.type))
            return false;
    }
    return true;
}

// Shows the host a new routine, with its types reduced to their root kinds, and lets it object or
// warn. compileRoutine calls this only when it creates the symbol, so a forward declaration and
// its body are shown once.
void Compiler::Impl::verifyRoutine(const std::string& name, Pos p, const ProcSig* sig) {
    const bool verifying = verify && *verify, warning = routineWarning && *routineWarning;
    if (!verifying && !warning) return;
    RoutineInfo info;
    info.name = name;
    info.hasResult = sig->result != nullptr;
    info.resultType = sig->result ? rootType(sig->result)->kind : TypeKind::None;
    info.row = p.row;
    info.column = p.col;
    for (auto& prm : sig->params) {
        ParamInfo pi;
        pi.name = prm.name;
        pi.mode = prm.mode;
        pi.type = rootType(prm.type)->kind;
        pi.typeName = typeName(prm.type);
        info.params.push_back(std::move(pi));
    }
    std::string err = verifying ? (*verify)(info) : std::string();
    if (!err.empty()) {
        ++errors;
        // Added directly and not through error, which would drop the message if another error
        // already stood at the same place.
        msgs.push_back({MessageKind::Error, p.row, p.col, err});
    }
    if (warning) {
        std::string text = (*routineWarning)(info);
        if (!text.empty()) msgs.push_back({MessageKind::Warning, p.row, p.col, std::move(text)});
    }
}

// Collects the string literals passed directly to string parameters and asks the host callback
// about them. Returns the token of the verdict, or 0 when there is no callback or no such literal.
// Named constants and joined strings are not included, since only a plain literal node is
// accepted.
int32_t Compiler::Impl::checkLiterals(const Symbol* s, const std::vector<Expr*>& args) {
    if (!literal || !*literal) return 0;
    LiteralCall call;
    call.function = s->name;
    call.routine = out.routines[size_t(f->routine)].name;
    std::vector<Pos> positions;
    for (size_t i = 0; i < args.size() && i < s->sig->params.size(); ++i) {
        const Type* t = s->sig->params[i].type;
        if (args[i]->kind != ExprKind::StrLit || !t || rootType(t)->kind != TypeKind::String) continue;
        call.literals.emplace_back(int(i), args[i]->text);
        positions.push_back(args[i]->pos);
    }
    if (call.literals.empty()) return 0;
    LiteralVerdict verdict = (*literal)(call);
    // An index beyond the list is pulled back to the last literal. The list cannot be empty at
    // this point, because the method has already returned in that case.
    const Pos at = positions[std::min(verdict.at, positions.size() - 1)];
    if (!verdict.error.empty()) error(at, verdict.error);
    if (!verdict.warning.empty()) warning(at, verdict.warning);
    return verdict.token;
}

// routine -> header; declarations; body. Frame: [0 result][1 link][params][locals][try slots][temps]
void Compiler::Impl::compileRoutine(Decl* d) {
    const std::string& name = d->names[0];
    Pos p = d->namePos[0];
    const ProcSig* sig = makeSig(d->sig, p);
    int level = f ? f->level + 1 : 0;
    if (funcs.size() <= 1) level = 0;  // routines of the main program are top level
    std::string lower = lowerCase(name);
    Symbol* sym = nullptr;
    auto& map = scopes.back().syms;
    auto it = map.find(lower);
    if (it != map.end()) {
        if (it->second->kind == SymKind::Routine && it->second->forward) {
            sym = it->second;
            // A difference is reported, but compilation goes on with the signature of the forward
            // declaration, since calls compiled in between were made against it.
            if (!d->forward && !sameSig(sym->sig, sig))
                error(p, "Declaration of '" + name + "' differs from previous declaration");
            else if (d->forward)
                error(p, "Duplicate identifier '" + name + "'");
            sig = sym->sig;
        } else {
            error(p, "Duplicate identifier '" + name + "'");
            return;
        }
    }
    if (!sym) {
        sym = newSymbol(SymKind::Routine, name, p);
        sym->sig = sig;
        sym->index = int(out.routines.size());
        sym->routineLevel = level;
        sym->used = true;
        out.routines.emplace_back();
        Routine& r = out.routines.back();
        r.name = name;
        r.pos = p;
        r.level = level;
        r.hasLink = level > 0;
        r.sig = sig;
        r.resultType = sig->result;
        r.declared = level == 0;
        // Entered in the scope before the body is compiled, so the routine can call itself. The
        // index was taken just before the entry was added to out.routines, so it points at that
        // entry.
        map.emplace(lower, sym);
        verifyRoutine(name, p, sig);
    }
    if (d->forward) {
        sym->forward = true;
        return;
    }
    sym->forward = false;

    // From here to the end of the method there must be no early return: funcs and f point at this
    // local object, and a scope is open that has to be closed again.
    Func fn;
    fn.routine = sym->index;
    fn.level = level;
    Func* outer = f;
    funcs.push_back(&fn);
    f = &fn;
    Routine& r0 = R();
    r0.pos = p;
    // Slot 0 is the result. A nested routine also needs slot 1 for the link to the routine around
    // it, so its parameters start at 2 and those of a top-level routine at 1.
    int slot = r0.hasLink ? 2 : 1;
    r0.firstParam = slot;
    scopes.emplace_back();

    struct Copy {
        int from, to;
        Type* t;
    };
    std::vector<Copy> copies;
    std::vector<Symbol*> aggregateParams;
    for (auto& prm : sig->params) {
        Symbol* s = newSymbol(SymKind::Var, prm.name, p);
        s->type = prm.type;
        s->isParam = true;
        s->level = level;
        s->slot = slot;
        s->used = true;
        s->assigned = true;
        Type* t = prm.type;
        // Var and out parameters arrive as an address, and so do const records and arrays, which
        // need no copy because they cannot be written through the parameter.
        bool byRef = prm.mode == ParamMode::Var || prm.mode == ParamMode::Out ||
                     (t->isAggregate() && prm.mode == ParamMode::Const);
        if (t->kind == TypeKind::OpenArray || t->kind == TypeKind::ArrayOfConst) {
            s->storage = Storage::Local;
            s->readOnly = prm.mode == ParamMode::Const;
            slot += 2;
        } else if (byRef) {
            s->storage = Storage::LocalRef;
            s->readOnly = prm.mode == ParamMode::Const;
            slot += 1;
        } else if (t->isAggregate()) {
            s->storage = Storage::Local;  // copied into a local area below
            aggregateParams.push_back(s);
            slot += 1;
        } else {
            s->storage = Storage::Local;
            s->readOnly = prm.mode == ParamMode::Const;
            if (t->isManaged()) {
                R().managed.push_back({slot, t});  // the caller hands over a reference
                fn.hasManaged = true;
            }
            slot += 1;
        }
        declare(s);
    }
    fn.nextLocal = slot;
    // The slot of a value parameter of aggregate type holds an address, and the private copy goes
    // after all the parameters. For a top-level routine with a 3-cell record and an Integer, the
    // parameters take slots 1 and 2, the copy takes 3 to 5 and the next local is 6. From here on
    // the symbol refers to the copy.
    for (Symbol* s : aggregateParams) {
        copies.push_back({s->slot, fn.nextLocal, s->type});
        s->slot = fn.nextLocal;
        fn.nextLocal += s->type->cells;
        if (s->type->isManaged()) {
            R().managed.push_back({s->slot, s->type});
            fn.hasManaged = true;
        }
    }
    int firstLocal = slot;
    if (sig->result) {
        Symbol* res = newSymbol(SymKind::Var, "Result", p);
        res->type = sig->result;
        res->level = level;
        res->slot = 0;
        res->isResult = true;
        res->used = true;
        // A record or array result does not fit in slot 0, so the slot holds the address to write
        // it to.
        res->storage = sig->result->isAggregate() ? Storage::LocalRef : Storage::Local;
        fn.result = res;
        scopes.back().syms.emplace("result", res);
    }
    compileDecls(d->decls, false);
    int ntries = 0;
    if (d->body)
        for (Stmt* s : d->body->body) ntries += countTries(s);
    for (int i = 0; i < ntries; ++i) {
        fn.hiddenSlots.push_back(fn.nextLocal);
        R().managed.push_back({fn.nextLocal, tException});
        fn.hasManaged = true;
        ++fn.nextLocal;
    }
    fn.top = fn.maxTop = fn.nextLocal;
    curPos = d->body ? d->body->pos : p;
    // Holds the place for OP_ZERO, which is written in at the end. It must stay ahead of the
    // parameter copies below, or zeroing would wipe them out.
    int zeroAt = emit(OP_NOP);
    if (sig->result && sig->result->isManagedScalar()) emit(OP_LOADI, 0, 0);  // the result starts empty
    for (auto& c : copies) {
        int t = temp();
        emit(OP_ADDRL, t, c.to);
        emit(OP_COPYN, t, c.from, c.t->cells);
        if (c.t->isManaged()) {
            // the copy holds its own references
            for (int off : c.t->managedOffsets) emit(OP_ADDREF, c.to + off);
        }
        fn.top = fn.nextLocal;
    }
    if (d->body) stmts(d->body->body);
    curPos = d->body ? d->body->endPos : p;
    // Exit statements jump to the single OP_RET below, after running the finally parts on their
    // way.
    patchHere(fn.exits);
    emit(OP_RET);
    // Fetched again instead of using r0, because nested routines add entries to out.routines and
    // may have moved the earlier ones.
    Routine& r = R();
    r.frameSize = std::max(fn.maxTop, fn.nextLocal) + 1;
    if (fn.nextLocal > firstLocal) {
        // locals start as zero, empty and nil, whatever ran in these cells before
        // aggregate parameter copies are made after the zeroing
        r.code[size_t(zeroAt)] = Ins{OP_ZERO, 0, firstLocal, fn.nextLocal - firstLocal, 0};
    } else if (zeroAt == 0) {
        r.entry = 1;  // nothing to zero: start after the slot
    }
    // a routine the host may call with one record: how to unpack the packed image
    if (level == 0 && sig->params.size() == 1 && sig->params[0].type->kind == TypeKind::Record &&
        (sig->params[0].mode == ParamMode::Value || sig->params[0].mode == ParamMode::Const)) {
        // Lists one packed width per cell, in cell order, so the image can be read straight
        // through. A record of an Integer, an array of two Bytes and a set gives 1 + 2 + 4 = 7
        // entries, the last four of them 8.
        std::function<void(const Type*)> walk = [&](const Type* t) {
            if (t->kind == TypeKind::Record) {
                for (auto& fld : t->fields) walk(fld.type);
            } else if (t->kind == TypeKind::StaticArray) {
                for (int64_t i = t->index->low; i <= t->index->high; ++i) walk(t->elem);
            } else if (t->kind == TypeKind::Set) {
                for (int k = 0; k < 4; ++k) r.recordUnpack.push_back(8);  // 256 bits in four cells
            } else {
                r.recordUnpack.push_back(packedWidth(t));
            }
        };
        walk(sig->params[0].type);
    }
    if (fn.result && d->body) {
        // assignment to Result or the function name is tracked in markUsed
        if (!fn.result->assigned) warning(p, "Result of function '" + name + "' is never set");
    }
    reportUnused(fn);
    scopes.pop_back();
    funcs.pop_back();
    f = outer;
}

void Compiler::Impl::reportUnused(Func& fn) {
    for (Symbol* s : fn.vars)
        if (!s->used) hint(s->pos, "Variable '" + s->name + "' declared but never used");
}

// ---- statements ----

void Compiler::Impl::stmts(const std::vector<Stmt*>& list) {
    for (Stmt* s : list) stmt(s);
}

void Compiler::Impl::stmt(Stmt* s) {
    if (!s) return;
    curPos = s->pos;
    // Temporaries live until the end of the statement that took them. A with statement depends on
    // this: its registers stay reserved while the inner statements run, because top is put back
    // only after the whole statement.
    int mark = f->top;
    switch (s->kind) {
    case StmtKind::Empty: break;
    case StmtKind::Assign: assign(s); break;
    case StmtKind::Call: callStmt(s); break;
    case StmtKind::Compound: stmts(s->body); break;
    case StmtKind::If: ifStmt(s); break;
    case StmtKind::Case: caseStmt(s); break;
    case StmtKind::For: forStmt(s); break;
    case StmtKind::While: whileStmt(s); break;
    case StmtKind::Repeat: repeatStmt(s); break;
    case StmtKind::With: withStmt(s); break;
    case StmtKind::Try: tryStmt(s); break;
    case StmtKind::Raise: raiseStmt(s); break;
    case StmtKind::Break:
    case StmtKind::Continue: {
        if (f->loops.empty()) {
            error(s->pos, s->kind == StmtKind::Break ? "'Break' outside a loop" : "'Continue' outside a loop");
            break;
        }
        // Cleanup code comes before the jump and covers only the try blocks entered since the loop
        // began; those around the loop stay open. The jump is patched when the loop is finished.
        jumpOut(f->loops.back().tryDepth);
        int j = emit(OP_JMP);
        (s->kind == StmtKind::Break ? f->loops.back().breaks : f->loops.back().continues).push_back(j);
        break;
    }
    case StmtKind::Exit: {
        if (s->target) {
            if (!f->result) {
                error(s->target->pos, "Procedures cannot return a value");
            } else {
                // Exit with a value stores into the result first and runs the finally parts
                // afterwards, so they already see it. An aggregate result is written through the
                // address in slot 0.
                Loc l;
                l.kind = f->result->storage == Storage::LocalRef ? Loc::Ptr : Loc::Slot;
                l.reg = 0;
                l.type = f->result->type;
                l.sym = f->result;
                Val v = expr(s->target, l.type);
                store(l, v, s->target->pos);
                f->result->assigned = true;
            }
        }
        jumpOut(0);
        f->exits.push_back(emit(OP_JMP));
        break;
    }
    }
    f->top = mark;
}

// Leaving try blocks by break, continue or exit: run the finally parts and
// drop the exception of an except handler being left.
void Compiler::Impl::jumpOut(size_t tryDepth) {
    // Works from the innermost block outwards, the order in which the blocks would end by
    // themselves. The body of a try-except has neither flag set and needs no code.
    for (size_t i = f->tries.size(); i-- > tryDepth;) {
        Func::TryCtx ctx = f->tries[i];
        if (ctx.inHandler) {
            emit(OP_RELEASE, ctx.excSlot);
        } else if (ctx.isFinally) {
            // While the finally part is compiled, the list is cut to the blocks around it, so an
            // exit inside that part does not start it again. The full list is put back because the
            // statements after the jump still belong to those blocks. ctx is a copy for the same
            // reason: the list changes underneath it.
            auto saved = f->tries;
            f->tries.resize(i);
            stmts(*ctx.finallyBody);
            f->tries = saved;
        }
    }
}

void Compiler::Impl::callStmt(Stmt* s) {
    Expr* e = s->target;
    Val v;
    if (e->kind == ExprKind::Call) {
        v = exprCall(e, true);
    } else if (e->kind == ExprKind::Name || e->kind == ExprKind::Field) {
        // a procedure called without parentheses
        Expr call = *e;
        call.kind = ExprKind::Call;
        call.left = e;
        call.args.clear();
        call.hasParens = false;
        v = exprCall(&call, true);
    } else {
        error(e->pos, "Statement expected");
        return;
    }
    // A function may be called as a statement; its unused result is given up here.
    freeVal(v);
}

void Compiler::Impl::ifStmt(Stmt* s) {
    std::vector<int> toElse;
    condJump(s->value, false, toElse);
    int mark = f->top;
    stmt(s->thenS);
    f->top = mark;
    if (s->elseS) {
        int skip = emit(OP_JMP);
        patchHere(toElse);
        stmt(s->elseS);
        patch(skip, here());
    } else {
        patchHere(toElse);
    }
}

// Variables, constants and operators only: testing such a condition twice
// has no effect a script could see (no call, no property, no with field).
bool Compiler::Impl::plainCondition(Expr* e) {
    if (!e) return false;
    switch (e->kind) {
    case ExprKind::IntLit: case ExprKind::RealLit: case ExprKind::Nil: return true;
    case ExprKind::Unary: return plainCondition(e->left);
    case ExprKind::Binary: return plainCondition(e->left) && plainCondition(e->right);
    case ExprKind::Name: {
        Scope* with = nullptr;
        Symbol* sym = lookup(e->lower, &with);
        return sym && !with && (sym->kind == SymKind::Var || sym->kind == SymKind::Const);
    }
    default: return false;
    }
}

void Compiler::Impl::whileStmt(Stmt* s) {
    // The test sits at the bottom, one branch per iteration. A plain condition
    // is also tested once before the loop instead of jumping down to it, so the
    // bottom test follows the body and is reached from there alone.
    const bool inverted = plainCondition(s->value);
    int toTest = -1;
    std::vector<int> skip;
    if (inverted) {
        curPos = s->pos;
        condJump(s->value, false, skip);
    } else {
        toTest = emit(OP_JMP);
    }
    int top = here();
    f->loops.push_back({});
    // Remembers how many try blocks are open outside the loop, which is the depth to which break
    // and continue must clean up.
    f->loops.back().tryDepth = f->tries.size();
    stmt(s->thenS);
    Func::Loop loop = f->loops.back();
    f->loops.pop_back();
    // Continue goes to the test and not to the top of the body, so the condition is checked before
    // the next pass.
    patchHere(loop.continues);
    if (toTest >= 0) patch(toTest, here());
    curPos = s->pos;
    std::vector<int> back;
    // the second test of the same text says nothing new
    const size_t messagesBefore = msgs.size();
    const int errorsBefore = errors;
    condJump(s->value, true, back);
    if (inverted) {
        // The list and the count are put back together, so they stay in step. This is right only
        // when the condition was compiled once already; in the other case these are its first
        // messages and must be kept.
        msgs.resize(messagesBefore);
        errors = errorsBefore;
    }
    for (int j : back) patch(j, top);
    patchHere(loop.breaks);
    patchHere(skip);
}

void Compiler::Impl::repeatStmt(Stmt* s) {
    int top = here();
    f->loops.push_back({});
    f->loops.back().tryDepth = f->tries.size();
    stmts(s->body);
    Func::Loop loop = f->loops.back();
    f->loops.pop_back();
    patchHere(loop.continues);
    curPos = s->value ? s->value->pos : s->pos;
    std::vector<int> back;
    // The loop runs until the condition holds, so the jump back is taken while it is false. The
    // test follows the body, which therefore runs at least once.
    if (s->value) condJump(s->value, false, back);
    for (int j : back) patch(j, top);
    patchHere(loop.breaks);
}

// for v := a to b do body:  v := a; lim := b; if v > lim goto end; top: body; FORI v, lim, top; end:
void Compiler::Impl::forStmt(Stmt* s) {
    Val var = lvalue(s->target);
    if (var.type->isError) return;
    Loc l = var.loc;
    if (l.kind == Loc::None || !var.type->isOrdinal()) {
        error(s->target->pos, "Ordinal variable expected");
        return;
    }
    if (l.sym && (l.sym->level != f->level || l.sym->storage != Storage::Local) && l.sym->storage != Storage::Global)
        error(s->target->pos, "For loop control variable must be a simple local variable");
    if (l.readOnly) {
        error(s->target->pos, "Cannot assign to a read-only variable");
        return;
    }
    markUsed(l.sym, true);
    Val from = expr(s->value, var.type);
    from = convert(from, var.type, s->value->pos);
    Val to = expr(s->limit, var.type);
    to = convert(to, var.type, s->limit->pos);
    // A variable in a frame slot serves as its own counter. Any other, such as a global, gets a
    // counter in a temporary that is copied into the variable at the top of each pass.
    bool direct = l.kind == Loc::Slot;
    int counter = direct ? l.reg + l.off : temp();
    int lim = temp();
    // The limit goes into its register before the counter is set, because it may depend on the
    // loop variable: in "for i := 1 to i" the old value of i must be read first. From then on the
    // limit is fixed, whatever the body changes.
    toReg(to, lim);
    toReg(from, counter);
    freeVal(from);
    // An empty range skips the body altogether: from 5 up to 1 the counter is already past the
    // limit.
    int toEnd = emit(s->downto ? OP_JLT : OP_JGT, counter, lim, 0);
    int top = here();
    if (!direct) {
        Val cv;
        cv.type = var.type;
        cv.reg = counter;
        store(l, cv, s->pos);
    }
    bool wasReadOnly = l.sym ? l.sym->readOnly : false;
    // Read-only while the body is compiled, so an assignment to the variable there is reported.
    // The earlier state is put back afterwards, and the variable can be assigned again after the
    // loop.
    if (l.sym) l.sym->readOnly = l.sym->loopVar = true;
    f->loops.push_back({});
    f->loops.back().tryDepth = f->tries.size();
    stmt(s->thenS);
    if (l.sym) {
        l.sym->readOnly = wasReadOnly;
        l.sym->loopVar = false;
    }
    Func::Loop loop = f->loops.back();
    f->loops.pop_back();
    // Continue must reach the instruction that advances the counter; jumping to the top instead
    // would repeat the same value.
    patchHere(loop.continues);
    curPos = s->pos;
    emit(s->downto ? OP_FORD : OP_FORI, counter, lim, top);
    patch(toEnd, here());
    patchHere(loop.breaks);
}

// case x of a: s; b, c..d: s; else s end  -- compared one label after the other
void Compiler::Impl::caseStmt(Stmt* s) {
    Val sel = expr(s->value);
    if (sel.type->isError) return;
    bool isStr = sel.type->kind == TypeKind::String;
    if (!sel.type->isOrdinal() && !isStr) {
        error(s->value->pos, "Ordinal or string expression expected");
        return;
    }
    if (sel.isConst) sel = materialize(sel);
    // The selector is evaluated once and kept in this register, which the label tests then read.
    int r = toReg(sel);
    std::vector<int> ends;
    std::vector<std::pair<int64_t, int64_t>> seen;
    std::vector<std::vector<int>> bodyJumps(s->branches.size());
    for (size_t bi = 0; bi < s->branches.size(); ++bi) {
        for (Expr* lab : s->branches[bi].labels) {
            curPos = lab->pos;
            Expr* loE = lab->kind == ExprKind::Range ? lab->left : lab;
            Expr* hiE = lab->kind == ExprKind::Range ? lab->right : lab;
            ConstVal lo, hi;
            if (!constExpr(loE, lo) || !constExpr(hiE, hi)) {
                error(lab->pos, "Constant expression expected");
                continue;
            }
            // String labels are compared one by one for equality and cannot form ranges. A label
            // of type Char is turned into a string of one character first.
            if (isStr) {
                if (lab->kind == ExprKind::Range ||
                    (lo.type->kind != TypeKind::String && lo.type->kind != TypeKind::Char)) {
                    error(lab->pos, "Type mismatch: expected string, found " + typeName(lo.type));
                    continue;
                }
                std::string text = lo.type->kind == TypeKind::Char ? std::string(1, char(lo.i)) : lo.s;
                int t = temp();
                emit(OP_LOADS, t, strConstIndex(text));
                int c = temp();
                emit(OP_EQ_S, c, r, t);
                bodyJumps[bi].push_back(emit(OP_JT, c, 0));
                continue;
            }
            Val lv = constVal(lo);
            if (!lo.type->isOrdinal() || !assignable(const_cast<Type*>(rootType(sel.type)), lv) ||
                !hi.type->isOrdinal()) {
                // A one-character string constant is accepted as a label for a Char selector, and
                // its character code is used below.
                if (!(lo.type->kind == TypeKind::String && lo.s.size() == 1 && sel.type->kind == TypeKind::Char)) {
                    error(lab->pos, "Type mismatch: expected " + typeName(sel.type) + ", found " + typeName(lo.type));
                    continue;
                }
            }
            int64_t a = lo.type->kind == TypeKind::String ? uint8_t(lo.s[0]) : lo.i;
            int64_t b = hi.type->kind == TypeKind::String ? uint8_t(hi.s[0]) : hi.i;
            for (auto& [x, y] : seen)
                if (a <= y && b >= x) error(lab->pos, "Duplicate case label");
            seen.push_back({a, b});
            // The constant forms of the jumps carry the value in an operand of the instruction,
            // passed as an int. Larger values go through the constant table and a register.
            auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
            if (a == b) {
                if (fits(a)) {
                    bodyJumps[bi].push_back(emit(OP_JEQK, r, int(a), 0));
                } else {
                    int t = temp();
                    emit(OP_LOADK, t, constCell(Cell{a}));
                    bodyJumps[bi].push_back(emit(OP_JEQ, r, t, 0));
                }
            } else if (fits(a) && fits(b)) {
                // For 3..7 a selector of 2 takes the first jump and moves on to the next label, 5
                // goes to the branch, and 9 passes both tests and reaches the next label without a
                // jump.
                int skip = emit(OP_JLTK, r, int(a), 0);
                bodyJumps[bi].push_back(emit(OP_JLEK, r, int(b), 0));
                patch(skip, here());
            } else {
                int ta = temp(), tb = temp();
                emit(OP_LOADK, ta, constCell(Cell{a}));
                emit(OP_LOADK, tb, constCell(Cell{b}));
                int skip = emit(OP_JLT, r, ta, 0);
                bodyJumps[bi].push_back(emit(OP_JLE, r, tb, 0));
                patch(skip, here());
            }
        }
    }
    int mark = f->top;
    // The else part sits directly after the last test, so a selector that matches no label runs
    // into it without a jump. The branches follow, each ending with a jump past the rest.
    stmts(s->elseBody);
    ends.push_back(emit(OP_JMP));
    for (size_t bi = 0; bi < s->branches.size(); ++bi) {
        patchHere(bodyJumps[bi]);
        f->top = mark;
        stmt(s->branches[bi].body);
        ends.push_back(emit(OP_JMP));
    }
    patchHere(ends);
    freeVal(sel);
}

void Compiler::Impl::withStmt(Stmt* s) {
    size_t pushed = 0;
    for (Expr* e : s->withExprs) {
        // Evaluated with the scopes of the earlier expressions already open, so in "with a, b do"
        // the name b may be a member of a.
        Val v = expr(e);
        if (v.type->isError) continue;
        if (v.type->isObject() && !v.isTypeRef) {
            // the object stays in a register of its own for the whole body
            int r = temp();
            toReg(v, r);
            Scope sc;
            sc.isWith = true;
            sc.withLoc.kind = Loc::Slot;
            sc.withLoc.reg = r;
            sc.withLoc.type = v.type;
            scopes.push_back(sc);
            ++pushed;
            continue;
        }
        if (v.type->kind != TypeKind::Record) {
            error(e->pos, "Record or object expected but " + typeName(v.type) + " found");
            continue;
        }
        Loc l = v.loc;
        if (l.kind == Loc::Ptr) {
            // keep the address in a register of its own for the whole body
            int r = temp();
            emit(OP_ADDP, r, l.reg, l.off);
            l.reg = r;
            l.off = 0;
        }
        Scope sc;
        sc.isWith = true;
        sc.withLoc = l;
        scopes.push_back(sc);
        ++pushed;
    }
    stmt(s->thenS);
    // Expressions that were rejected opened no scope, so only the number actually pushed is
    // closed.
    for (size_t i = 0; i < pushed; ++i) scopes.pop_back();
}

// try body except handlers end / try body finally body end
void Compiler::Impl::tryStmt(Stmt* s) {
    int exc = hiddenManaged();
    int start = here();
    if (s->hasFinally) {
        Func::TryCtx ctx;
        ctx.isFinally = true;
        ctx.finallyBody = &s->finallyBody;
        ctx.excSlot = exc;
        f->tries.push_back(ctx);
        stmts(s->body);
        // Closed before the finally part is compiled, so an exit inside that part does not run it
        // a second time.
        f->tries.pop_back();
        int end = here();
        // The handler address equals the end of the body: the same finally code is reached by
        // running off the end of the body and by an exception inside it. OP_ENDFIN is given the
        // exception slot, which starts out zeroed. A try nested in the body has added its entry
        // already, so inner entries come before outer ones.
        R().tries.push_back({start, end, end, exc});
        stmts(s->finallyBody);
        emit(OP_ENDFIN, exc);
        return;
    }
    // Has no flags set, so jumpOut adds nothing for it, but it keeps the depth right for loops and
    // exits inside the body.
    f->tries.push_back({});
    stmts(s->body);
    f->tries.pop_back();
    int end = here();
    int skip = emit(OP_JMP);
    int handler = here();
    R().tries.push_back({start, end, handler, exc});
    std::vector<int> done;
    Func::TryCtx hctx;
    hctx.inHandler = true;
    hctx.excSlot = exc;
    for (auto& h : s->handlers) {
        curPos = h.typePos;
        Symbol* cls = lookup(h.typeLower);
        if (!cls || cls->kind != SymKind::ExcClass) {
            error(h.typePos, cls ? "Exception class expected but '" + h.typeName + "' found"
                                 : "Unknown identifier '" + h.typeName + "'");
            continue;
        }
        int t = temp();
        emit(OP_EXCIS, t, exc, cls->index);
        int next = emit(OP_JF, t, 0);
        scopes.emplace_back();
        if (!h.varName.empty()) {
            Symbol* v = newSymbol(SymKind::Var, h.varName, h.varPos);
            v->type = tException;
            v->storage = Storage::Local;
            v->level = f->level;
            // The variable is a name for the exception slot itself and not a copy. It is read-only
            // because the slot owns the reference that is released when the handler ends.
            v->slot = exc;
            v->used = true;
            v->readOnly = true;
            declare(v);
        }
        // Marks the statements inside as handler code: jumpOut then releases the exception when
        // they leave early, and a bare raise finds the slot to raise again.
        f->tries.push_back(hctx);
        stmt(h.body);
        f->tries.pop_back();
        scopes.pop_back();
        emit(OP_RELEASE, exc);
        done.push_back(emit(OP_JMP));
        patch(next, here());
    }
    if (!s->handlers.empty() && !s->hasElse) {
        emit(OP_RAISE, exc);  // no handler matched: on to the next one out
    } else {
        // Reached for an else part and for an except part without handlers, including an empty
        // one, which therefore swallows the exception.
        f->tries.push_back(hctx);
        stmts(s->exceptBody);
        f->tries.pop_back();
        emit(OP_RELEASE, exc);
    }
    patchHere(done);
    patch(skip, here());
}

void Compiler::Impl::raiseStmt(Stmt* s) {
    if (!s->target) {
        // re-raise the exception of the innermost handler
        for (size_t i = f->tries.size(); i-- > 0;)
            if (f->tries[i].inHandler) {
                int t = temp();
                emit(OP_MOV, t, f->tries[i].excSlot);
                // The exception slot keeps its reference, so the value being raised needs one of
                // its own.
                emit(OP_ADDREF, t);
                emit(OP_RAISE, t);
                return;
            }
        error(s->pos, "'raise' without an exception is allowed only in an exception handler");
        return;
    }
    Val v = expr(s->target);
    if (v.type->isError) return;
    if (v.type->kind != TypeKind::Exception) {
        error(s->target->pos, "Exception object expected but " + typeName(v.type) + " found");
        return;
    }
    // As with a re-raise, the raised exception must own its reference, independent of the variable
    // or expression it came from.
    int r = ownedCopy(v);
    curPos = s->pos;  // an uncaught raise reports the statement, not its last operand
    emit(OP_RAISE, r);
}

// ---- the whole program ----

bool Compiler::compile(const CompileInput& in) {
    Impl& c = *m;
    std::vector<CompilerMessage> lexMsgs;
    auto toks = tokenize(in.source, lexMsgs);
    for (auto& msg : lexMsgs) {
        if (msg.kind == MessageKind::Error) ++c.errors;
        c.msgs.push_back(msg);
    }
    Parser parser(c.ast, std::move(toks), c.msgs);
    Program prog = parser.parseProgram();
    c.errors += parser.errorCount();
    c.verify = in.verify;
    c.routineWarning = in.routineWarning;
    c.literal = in.literal;
    c.systemFuncs = in.systemFuncs;
    c.lazyHost = in.lazyHostDecls;

    // The main block must be routine 0 and exist before anything is emitted or any script routine
    // is added, since routines are numbered by their position.
    c.out.routines.emplace_back();  // 0: main block
    c.out.routines[0].name = "<main>";
    Func mainFn;
    mainFn.routine = 0;
    mainFn.level = 0;
    c.funcs.push_back(&mainFn);
    c.f = &mainFn;

    c.declareSystem();
    if (in.systemFuncs) c.declareHostFuncs(*in.systemFuncs, true);
    c.scopes.emplace_back();  // host declarations
    // Class names come first so that host types can refer to them, and members come after the
    // types and constants that their declarations may use.
    if (in.classes) c.declareHostClasses(*in.classes);
    if (in.hostTypes) c.declareHostTypes(*in.hostTypes);
    if (in.constants) c.declareConstants(*in.constants);
    if (in.members) c.declareClassMembers(*in.members);
    if (in.hostFuncs) c.declareHostFuncs(*in.hostFuncs, false);
    c.scopes.emplace_back();  // the script's globals

    if (c.errors == 0 || true) {
        // declarations are checked even after syntax errors, if the parser recovered
        int syntaxErrors = c.errors;
        if (syntaxErrors == 0) {
            // The script's routines are compiled before the main block, which runs in its own
            // frame. Code is generated only when lexing, parsing and the host declarations gave no
            // error.
            c.compileDecls(prog.decls, true);
            mainFn.nextLocal = 1;
            int ntries = 0;
            if (prog.main)
                for (Stmt* s : prog.main->body) ntries += c.countTries(s);
            for (int i = 0; i < ntries; ++i) {
                mainFn.hiddenSlots.push_back(mainFn.nextLocal);
                c.out.routines[0].managed.push_back({mainFn.nextLocal, c.tException});
                ++mainFn.nextLocal;
            }
            mainFn.top = mainFn.maxTop = mainFn.nextLocal;
            // Clears the exception slots of the main block, which start at 1 because slot 0 is set
            // aside as in any other frame.
            if (ntries) c.emit(OP_ZERO, 1, ntries);
            // An empty main block with nothing after it is tolerated in a file that should hold
            // only declarations.
            if (in.declarationsOnly && prog.main && (!prog.main->body.empty() || prog.textAfterMain))
                c.error(prog.main->pos, "Main block not allowed: a script file holds declarations only");
            if (prog.main) {
                c.curPos = prog.main->pos;
                c.stmts(prog.main->body);
                c.curPos = prog.main->endPos;
            }
            c.patchHere(mainFn.exits);
            c.emit(OP_RET);
            c.out.routines[0].frameSize = mainFn.maxTop + 1;
        }
    }
    // globals never used
    if (c.errors == 0) {
        for (auto& [name, s] : c.scopes.back().syms)
            if (s->kind == SymKind::Var && !s->used && !s->readOnly)
                c.hint(s->pos, "Variable '" + s->name + "' declared but never used");
    }
    // Messages were added stage by stage, so they are put in source order here. The stable sort
    // keeps messages at one place in the order they were reported.
    std::stable_sort(c.msgs.begin(), c.msgs.end(), [](const CompilerMessage& a, const CompilerMessage& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return c.errors == 0;
}

}  // namespace engine
