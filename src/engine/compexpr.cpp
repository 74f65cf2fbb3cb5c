// SPDX-License-Identifier: GPL-3.0-or-later
// Expressions, designators, calls, built-in routines and constant folding.
#include "engine/compiler_impl.h"

#include <cmath>

namespace engine {

namespace {

// Folds a comparison of two constant numbers; false when op compares nothing.
template <class T>
bool foldComparison(Tok op, T x, T y, int64_t& result) {
    // The C++ bool becomes 0 or 1 in result, which is how a Boolean constant is held in
    // ConstVal::i: x = 3 and y = 5 with Tok::Lt gives 1. On the default path result keeps its old
    // value, so a caller must look at the return value first.
    switch (op) {
    case Tok::Eq: result = x == y; return true;
    case Tok::Ne: result = x != y; return true;
    case Tok::Lt: result = x < y; return true;
    case Tok::Gt: result = x > y; return true;
    case Tok::Le: result = x <= y; return true;
    case Tok::Ge: result = x >= y; return true;
    default: return false;
    }
}

// Tells whether operand a of an opcode is purely the register it writes. toReg relies on this when
// it rewrites operand a of the last instruction to point at another register. An opcode missing
// here costs one extra OP_MOV; an opcode listed here that reads operand a would make toReg change
// its input, so check that before adding one.
bool isDestOp(int op) {
    switch (op) {
    case OP_MOV: case OP_LOADI: case OP_LOADK: case OP_GGET: case OP_PGET:
    case OP_ADD_I32: case OP_SUB_I32: case OP_MUL_I32: case OP_DIV_I32: case OP_MOD_I32: case OP_ADDK_I32:
    case OP_ADD_I64: case OP_SUB_I64: case OP_MUL_I64: case OP_DIV_I64: case OP_MOD_I64: case OP_ADDK_I64:
    case OP_MULK_I32: case OP_MULK_I64: case OP_DIVK_I32: case OP_DIVK_I64: case OP_MODK_I32: case OP_MODK_I64:
    case OP_ANDK: case OP_ORK: case OP_XORK: case OP_SHLK_I32: case OP_SHLK_I64: case OP_SHRK_I32: case OP_SHRK_I64:
    case OP_NEG_I32: case OP_NEG_I64: case OP_AND: case OP_OR: case OP_XOR: case OP_NOTI: case OP_NOTB:
    case OP_SHL_I32: case OP_SHL_I64: case OP_SHR_I32: case OP_SHR_I64: case OP_ABS_I:
    case OP_SEXT8: case OP_ZEXT8: case OP_SEXT16: case OP_ZEXT16: case OP_SEXT32: case OP_ZEXT32: case OP_BOOLN:
    case OP_I2F: case OP_F2SGL: case OP_TRUNC: case OP_ROUND:
    case OP_ADD_F: case OP_SUB_F: case OP_MUL_F: case OP_DIV_F: case OP_NEG_F: case OP_ABS_F: case OP_SQRT_F:
    case OP_FRAC_F: case OP_INT_F:
    case OP_EQ_I: case OP_NE_I: case OP_LT_I: case OP_LE_I: case OP_GT_I: case OP_GE_I:
    case OP_EQ_F: case OP_NE_F: case OP_LT_F: case OP_LE_F: case OP_GT_F: case OP_GE_F:
    case OP_EQ_S: case OP_NE_S: case OP_LT_S: case OP_LE_S: case OP_GT_S: case OP_GE_S:
    case OP_SLEN: case OP_SGETC: case OP_CONCAT: case OP_C2S: case OP_DLEN: case OP_DGET: case OP_AGET:
    case OP_DGET_U8: case OP_DGET_S8: case OP_DGET_U16: case OP_DGET_S16: case OP_DGET_U32: case OP_DGET_S32:
    case OP_DGET_F32: case OP_RGET:
    case OP_SETIN: case OP_SETEQ: case OP_SETLE: case OP_EXCIS: case OP_EXCMSG: case OP_EXCCLS: case OP_EXCNEW:
    case OP_LOADS: case OP_LOADF:
        return true;
    default:
        return false;
    }
}

// Decides both whether a constant can travel inside an instruction as an immediate and whether an
// integer constant counts as Integer or Int64. Both ends are included, so -2147483648 passes and
// 2147483648 does not.
bool fitsI32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// Wraps the register just written in a Val and records the index of the last emitted instruction
// in lastResult, so that toReg can later redirect that instruction to another register. Call it
// straight after the emit that fills reg; with something else emitted in between, lastResult would
// point at the wrong instruction.
Val Compiler::Impl::result(Type* t, int reg, bool owned) {
    Val v;
    v.type = t;
    v.reg = reg;
    v.owned = owned;
    lastResult = here() - 1;
    return v;
}

// Records reads and writes of a symbol for later diagnostics. A null symbol is accepted because
// locations that come from temporaries or call results have none. A write also counts as a use,
// except for a function's result, where only assigned is set.
void Compiler::Impl::markUsed(Symbol* s, bool write) {
    if (!s) return;
    if (write) s->assigned = true;
    else s->used = true;
    if (write && !s->isResult) s->used = true;  // "assigned but never read" is not reported
}

// Turns a folded constant into a Val without emitting code; toReg loads it when a register is
// really needed. A constant without a type becomes an error value, which the callers treat as
// already reported. The cast is needed because ConstVal keeps a pointer to const Type and Val does
// not.
Val Compiler::Impl::constVal(const ConstVal& c) {
    Val v;
    v.type = const_cast<Type*>(c.type ? c.type : tError);
    v.isConst = true;
    v.c = c;
    return v;
}

// ---- constant expressions ----

bool Compiler::Impl::constExpr(Expr* e, ConstVal& out) {
    // Evaluates e at compile time. It emits no code and reports no errors: false just means "not a
    // constant here", after which callers compile the expression the normal way. out may already
    // be partly filled when false comes back, so it must not be read then. Constants met on the
    // way are marked used, even if the whole does not fold.
    switch (e->kind) {
    case ExprKind::IntLit:
        // The size of the literal picks its type: 2147483647 is an Integer, 2147483648 an Int64.
        out.type = fitsI32(e->ival) ? tInteger : tInt64;
        out.i = e->ival;
        return true;
    case ExprKind::RealLit:
        out.type = tDouble;
        out.f = e->rval;
        return true;
    case ExprKind::StrLit:
        // A literal of one character is a Char, so 'A' gets i = 65, while its text is also kept in
        // s below. Longer literals and the empty one are Strings. The cast to uint8_t keeps bytes
        // above 127 from turning into negative ordinals.
        if (e->text.size() == 1) {
            out.type = tChar;
            out.i = uint8_t(e->text[0]);
        } else {
            out.type = tString;
        }
        out.s = e->text;
        return true;
    case ExprKind::Nil:
        out.type = tNil;
        out.i = 0;
        return true;
    case ExprKind::Name: {
        // Only named constants fold. A variable, type or routine name returns false, and that
        // makes every enclosing expression non-constant as well.
        Symbol* s = lookup(e->lower);
        if (!s || s->kind != SymKind::Const) return false;
        s->used = true;
        out = s->cval;
        return true;
    }
    case ExprKind::Unary: {
        ConstVal a;
        if (!constExpr(e->left, a)) return false;
        if (e->op == Tok::Minus) {
            if (a.type->isFloat()) a.f = -a.f;
            else if (a.type->isInteger()) a.i = -a.i;
            else return false;
        } else if (e->op == Tok::KwNot) {
            // A Boolean is flipped between 0 and 1, while an integer gets its bits inverted, so
            // not 5 is -6. Unary plus ends up in the last branch, which checks for a number and
            // leaves the value as it is.
            if (a.type->kind == TypeKind::Boolean) a.i = !a.i;
            else if (a.type->isInteger()) a.i = ~a.i;
            else return false;
        } else if (!a.type->isInteger() && !a.type->isFloat()) {
            return false;
        }
        out = a;
        return true;
    }
    case ExprKind::Call: {
        // Ord, Chr, Low, High, SizeOf, Length and typecasts of constants
        if (e->left->kind != ExprKind::Name || e->args.size() != 1) return false;
        Symbol* s = lookup(e->left->lower);
        if (!s) return false;
        ConstVal a;
        if (s->kind == SymKind::Type && s->type->isOrdinal()) {
            if (!constExpr(e->args[0], a) || !a.type->isOrdinal()) return false;
            out = a;
            out.type = s->type;
            // The cast value lives in i alone, so the text that a one-character literal brought
            // along is dropped.
            out.s.clear();
            return true;
        }
        if (s->kind != SymKind::Builtin) return false;
        // Low, High and SizeOf ask about a type, not a value. They are handled before the argument
        // is evaluated, because a variable name is a valid argument here although constExpr would
        // reject it.
        if (s->index == BiLow || s->index == BiHigh || s->index == BiSizeOf) {
            if (e->args[0]->kind != ExprKind::Name) return false;
            Symbol* t = lookup(e->args[0]->lower);
            if (!t || (t->kind != SymKind::Type && t->kind != SymKind::Var)) return false;
            Type* ty = t->type;
            if (s->index == BiSizeOf) {
                out.type = tInteger;
                out.i = sizeOfType(ty);
                return true;
            }
            // For an array the bounds of its index type count: array[3..7] gives Low 3 and High 7.
            // Strings, dynamic arrays and open arrays have no ordinal type here, so they return
            // false and callBuiltin handles them.
            if (ty->kind == TypeKind::StaticArray) ty = ty->index;
            if (!ty->isOrdinal()) return false;
            // An integer type yields a plain Integer, or Int64 when one of its bounds leaves the
            // 32-bit range. Enumerations, characters and Booleans keep their own type, so High of
            // an enumeration can still be assigned to a variable of it.
            out.type = ty->isInteger() ? (fitsI32(ty->low) && fitsI32(ty->high) ? tInteger : tInt64) : ty;
            out.i = s->index == BiLow ? ty->low : ty->high;
            return true;
        }
        if (!constExpr(e->args[0], a)) return false;
        switch (s->index) {
        case BiOrd:
            if (!a.type->isOrdinal()) return false;
            out.type = a.type->kind == TypeKind::Int64 ? tInt64 : tInteger;
            out.i = a.i;
            return true;
        // Only the low byte survives, so Chr(321) is 'A', the character 65. Both the ordinal and
        // the one-character text are filled in, matching what a character literal produces.
        case BiChr:
            if (!a.type->isInteger()) return false;
            out.type = tChar;
            out.i = uint8_t(a.i);
            out.s = std::string(1, char(a.i));
            return true;
        case BiLength:
            if (a.type->kind != TypeKind::String && a.type->kind != TypeKind::Char) return false;
            out.type = tInteger;
            out.i = a.type->kind == TypeKind::Char ? 1 : int64_t(a.s.size());
            return true;
        default:
            return false;
        }
    }
    case ExprKind::SetCons: {
        // The empty constructor keeps this type, which has no element type of its own; assignable
        // lets such a set go to a set of any element type.
        out.type = tEmptySet;
        out.set = {};
        Type* elemType = nullptr;
        for (Expr* el : e->args) {
            ConstVal lo, hi;
            // A single element is treated as a range whose two ends are the same expression, so
            // one loop serves both forms.
            Expr* le = el->kind == ExprKind::Range ? el->left : el;
            Expr* he = el->kind == ExprKind::Range ? el->right : el;
            if (!constExpr(le, lo) || !constExpr(he, hi)) return false;
            if (!lo.type->isOrdinal() || !hi.type->isOrdinal()) return false;
            // Set elements are limited to 0..255. Anything outside is not folded, and exprSetCons
            // then builds the set with run-time instructions instead. A range whose upper end is
            // below its lower end adds no elements.
            if (lo.i < 0 || hi.i > 255) return false;
            // The first element decides the element type. Integers are stored as a set of Byte,
            // other ordinals use their root type so that a subrange and its parent type give the
            // same set type.
            if (!elemType) elemType = const_cast<Type*>(lo.type->isInteger() ? tByte : rootType(lo.type));
            // The 256 possible elements are spread over four 64-bit words: v >> 6 picks the word
            // and v & 63 the bit. Element 70 therefore sets bit 6 of word 1.
            for (int64_t v = lo.i; v <= hi.i; ++v) out.set[size_t(v >> 6)] |= uint64_t(1) << (v & 63);
        }
        if (elemType) {
            Type* st = newType(TypeKind::Set);
            st->elem = elemType;
            st->cells = 4;
            st->name = "set of " + typeName(elemType);
            out.type = st;
        }
        return true;
    }
    case ExprKind::Binary: {
        ConstVal a, b;
        // Both sides must be constant; a constant left side does not fold an and/or whose right
        // side is known only at run time.
        if (!constExpr(e->left, a) || !constExpr(e->right, b)) return false;
        const Type *ta = a.type, *tb = b.type;
        Tok op = e->op;
        bool strs = (ta->kind == TypeKind::String || ta->kind == TypeKind::Char) &&
                    (tb->kind == TypeKind::String || tb->kind == TypeKind::Char);
        if (strs && (op == Tok::Plus || op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Gt ||
                     op == Tok::Le || op == Tok::Ge)) {
            // Two characters are joined as strings for plus, so 'a' + 'b' is the String 'ab', but
            // compared as ordinals further down. If either side is a String, the comparison goes
            // by text.
            if (ta->kind == TypeKind::Char && tb->kind == TypeKind::Char && op != Tok::Plus) {
                // characters compare as ordinals below
            } else {
                // The text of a Char is rebuilt from its ordinal and not taken from s, since a
                // typecast clears s.
                std::string x = ta->kind == TypeKind::Char ? std::string(1, char(a.i)) : a.s;
                std::string y = tb->kind == TypeKind::Char ? std::string(1, char(b.i)) : b.s;
                if (op == Tok::Plus) {
                    out.type = tString;
                    out.s = x + y;
                    return true;
                }
                // The comparison goes byte by byte with bytes taken as unsigned, and a string that
                // is a prefix of the other sorts before it: 'ab' is less than 'abc'.
                int c = x.compare(y);
                out.type = tBool;
                out.i = op == Tok::Eq ? c == 0 : op == Tok::Ne ? c != 0 : op == Tok::Lt ? c < 0 : op == Tok::Gt ? c > 0
                        : op == Tok::Le ? c <= 0 : c >= 0;
                return true;
            }
        }
        // One floating operand, or the slash operator, moves the whole operation to Double; 7 / 2
        // gives 3.5 even though both sides are integers. Integer-only operators such as div are
        // not in the switch, reach foldComparison and come back false, so exprBinary reports them.
        if ((ta->isFloat() || tb->isFloat() || op == Tok::Slash) && (ta->isFloat() || ta->isInteger()) &&
            (tb->isFloat() || tb->isInteger())) {
            double x = ta->isFloat() ? a.f : double(a.i), y = tb->isFloat() ? b.f : double(b.i);
            out.type = tDouble;
            switch (op) {
            case Tok::Plus: out.f = x + y; return true;
            case Tok::Minus: out.f = x - y; return true;
            case Tok::Star: out.f = x * y; return true;
            case Tok::Slash: out.f = x / y; return true;
            default: break;
            }
            out.type = tBool;
            return foldComparison(op, x, y, out.i);
        }
        if (ta->isOrdinal() && tb->isOrdinal()) {
            int64_t x = a.i, y = b.i;
            bool ints = ta->isInteger() && tb->isInteger();
            bool bools = ta->kind == TypeKind::Boolean && tb->kind == TypeKind::Boolean;
            Type* it = intResult(const_cast<Type*>(ta), const_cast<Type*>(tb));
            out.type = it;
            // Cuts a result to the width that the operation's type has at run time. For Integer,
            // 2147483647 + 1 becomes -2147483648; for Cardinal, 0 - 1 becomes 4294967295. The
            // additions, subtractions and multiplications below run on unsigned values, where
            // overflow is well defined in C++.
            auto wrap = [&](int64_t v) {
                out.i = it->kind == TypeKind::Integer ? int64_t(int32_t(v)) : it->kind == TypeKind::Cardinal ? int64_t(uint32_t(v)) : v;
                return true;
            };
            switch (op) {
            case Tok::Plus: if (!ints) return false; return wrap(int64_t(uint64_t(x) + uint64_t(y)));
            case Tok::Minus: if (!ints) return false; return wrap(int64_t(uint64_t(x) - uint64_t(y)));
            case Tok::Star: if (!ints) return false; return wrap(int64_t(uint64_t(x) * uint64_t(y)));
            case Tok::KwDiv:
                // A zero divisor is left unfolded, and exprBinary then emits the ordinary division
                // instruction, so the case is met at run time. Division cuts toward zero: -7 div 2
                // is -3.
                if (!ints || y == 0) return false;
                return wrap(y == -1 ? -x : x / y);
            case Tok::KwMod:
                if (!ints || y == 0) return false;
                // A remainder by -1 is zero for every x, so it is given directly; the division of
                // the lowest Int64 by -1 would overflow. Otherwise the sign follows the dividend:
                // -7 mod 2 is -1.
                return wrap(y == -1 ? 0 : x % y);
            case Tok::KwShl: if (!ints) return false; return wrap(int64_t(uint64_t(x) << (y & 63)));
            case Tok::KwShr:
                if (!ints) return false;
                // The shift fills with zeros at the width of the type. For an Integer, -1 shr 28
                // is taken from the 32-bit pattern and gives 15. The count is masked, to 63 for
                // Int64 and to 31 otherwise, because C++ does not define larger shifts.
                return wrap(it->kind == TypeKind::Int64 ? int64_t(uint64_t(x) >> (y & 63)) : int64_t(uint32_t(x) >> (y & 31)));
            case Tok::KwAnd:
            case Tok::KwOr:
            case Tok::KwXor:
                // Booleans are 0 or 1, so the bit operators give the right truth value too, and
                // only the type has to change. Integer results need no wrapping, as bit operations
                // on two values in the range of the result type stay in that range.
                if (bools) out.type = tBool;
                else if (!ints) return false;
                out.i = op == Tok::KwAnd ? (x & y) : op == Tok::KwOr ? (x | y) : (x ^ y);
                return true;
            default: break;
            }
            // What remains is comparison, allowed only between ordinals of one family. The fold
            // still returns false for an operator that compares nothing.
            if (!sameOrdinalFamily(ta, tb)) return false;
            out.type = tBool;
            return foldComparison(op, x, y, out.i);
        }
        if (op == Tok::KwIn && ta->isOrdinal() && tb->kind == TypeKind::Set) {
            out.type = tBool;
            // An ordinal outside 0..255 cannot be in a set, so it gives false; the range test must
            // come first because it guards the array index.
            out.i = a.i >= 0 && a.i < 256 && ((b.set[size_t(a.i >> 6)] >> (a.i & 63)) & 1);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- types of operations ----

Type* Compiler::Impl::intResult(Type* a, Type* b) {
    // Picks the type in which two integers are combined. Int64 wins over everything. Cardinal
    // stays Cardinal only beside another unsigned type; with a signed partner the result is Int64,
    // the type that holds both 4000000000 and -5. All smaller types are computed as Integer, so
    // Byte + Byte can exceed 255.
    auto k = [](Type* t) { return t->kind; };
    if (k(a) == TypeKind::Int64 || k(b) == TypeKind::Int64) return tInt64;
    auto isUnsigned = [](Type* t) {
        return t->kind == TypeKind::Byte || t->kind == TypeKind::Word || t->kind == TypeKind::Cardinal;
    };
    if (k(a) == TypeKind::Cardinal || k(b) == TypeKind::Cardinal) {
        if (isUnsigned(a) && isUnsigned(b)) return tCardinal;
        return tInt64;
    }
    return tInteger;
}

int Compiler::Impl::normalizeOp(const Type* t) {
    // Gives the opcode that cuts a register to the width of t and extends it again by sign or with
    // zeros. The result is -1 for types without such an opcode, for instance Int64, Boolean and
    // enumerations, so callers must test for it before emitting.
    switch (t->kind) {
    case TypeKind::ShortInt: return OP_SEXT8;
    case TypeKind::Byte: return OP_ZEXT8;
    case TypeKind::SmallInt: return OP_SEXT16;
    case TypeKind::Word: return OP_ZEXT16;
    case TypeKind::Integer: return OP_SEXT32;
    case TypeKind::Cardinal: return OP_ZEXT32;
    case TypeKind::Char: return OP_ZEXT8;
    default: return -1;
    }
}

bool Compiler::Impl::assignable(Type* to, const Val& v) {
    // Decides whether v may be stored in a variable of type 'to' without an explicit cast. It only
    // answers yes or no; convert does the work and words the message. The tests run from general
    // to special, and a pair that matches none of them is rejected.
    Type* from = v.type;
    // An error type counts as compatible with everything, so one mistake does not cause a second
    // message in every expression around it.
    if (to->isError || from->isError) return true;
    if (rootType(to) == rootType(from)) return true;
    if (to->isInteger() && from->isInteger()) return true;
    if (to->isFloat() && (from->isFloat() || from->isInteger())) return true;
    if (to->kind == TypeKind::String && (from->kind == TypeKind::String || from->kind == TypeKind::Char)) return true;
    if (to->kind == TypeKind::Char && from->kind == TypeKind::Char) return true;
    // A constant can be one character long and still be typed String, for example after folding
    // 'a' + ''. It is accepted as a Char, and convert takes its first byte.
    if (to->kind == TypeKind::Char && v.isConst && from->kind == TypeKind::String && v.c.s.size() == 1) return true;
    if (to->kind == TypeKind::Boolean && from->kind == TypeKind::Boolean) return true;
    if (to->kind == TypeKind::Enum && from->kind == TypeKind::Enum && rootType(to) == rootType(from)) return true;
    if (to->kind == TypeKind::Set && from->kind == TypeKind::Set) {
        // A set without an element type is the empty constructor, which fits any set.
        if (!from->elem || !to->elem) return true;
        return sameOrdinalFamily(to->elem, from->elem);
    }
    // nil goes to every reference type, whatever its class or element type.
    if (to->isReference() && from->isNil) return true;
    // The name of a class is accepted where a class reference is wanted, if it names the same
    // class or a descendant. This has to stand before the next test, which turns away other type
    // names because they are not values.
    if (to->kind == TypeKind::ClassRef && v.isTypeRef && from->isObject()) return classInherits(from->classId, to->classId);
    if (v.isTypeRef) return false;
    if (to->kind == TypeKind::Class && from->kind == TypeKind::Class) return classInherits(from->classId, to->classId);
    if (to->kind == TypeKind::ClassRef && from->kind == TypeKind::ClassRef)
        return classInherits(from->classId, to->classId);
    // Procedure types match by structure: the same number of parameters with equal root types and
    // equal passing modes, and either both or neither returning a value. A differing mode must be
    // refused, because a var parameter receives an address where a value parameter receives the
    // value itself.
    if (to->isProcType() && from->isProcType()) {
        if (to->sig.params.size() != from->sig.params.size()) return false;
        if ((to->sig.result == nullptr) != (from->sig.result == nullptr)) return false;
        for (size_t i = 0; i < to->sig.params.size(); ++i)
            if (rootType(to->sig.params[i].type) != rootType(from->sig.params[i].type) ||
                to->sig.params[i].mode != from->sig.params[i].mode)
                return false;
        return true;
    }
    // Dynamic arrays are compatible by element type and static arrays by bounds and element type,
    // while a record has to be the very same type.
    if (to->kind == TypeKind::DynArray && from->kind == TypeKind::DynArray)
        return rootType(to->elem) == rootType(from->elem);
    if (to->kind == TypeKind::Exception && from->kind == TypeKind::Exception) return true;
    if (to->kind == TypeKind::Record && from->kind == TypeKind::Record) return to == from;
    if (to->kind == TypeKind::StaticArray && from->kind == TypeKind::StaticArray)
        return to->index->low == from->index->low && to->index->high == from->index->high &&
               rootType(to->elem) == rootType(from->elem);
    return false;
}

// Converts v to type 'to' (after assignable said yes): int to float, char to
// string, narrowing of integers.
Val Compiler::Impl::convert(Val v, Type* to, Pos p, bool explicitCast) {
    // An error was already reported for one of the two types. Taking on the target type lets the
    // caller carry on without a further message.
    if (v.type->isError || to->isError) {
        v.type = to;
        return v;
    }
    // An explicit cast skips this test, so the caller must have checked that the pair of types
    // makes sense, as typeCast does. Without a cast a mismatch is reported here and comes back as
    // an error value, which callers have to test for.
    if (!explicitCast && !assignable(to, v)) {
        error(p, "Type mismatch: expected " + typeName(to) + ", found " + typeName(v.type));
        Val e;
        e.type = tError;
        return e;
    }
    // A routine used as a value is passed through unchanged; toReg loads it later by its index.
    if (v.routine) return v;
    if (to->kind == TypeKind::ClassRef && v.isTypeRef) v = classNameValue(v);
    Type* from = v.type;
    // Constants are converted at compile time and stay constants, so x := 5 for a Double variable
    // costs no conversion instruction.
    if (v.isConst) {
        ConstVal c = v.c;
        if (to->isFloat() && !from->isFloat()) {
            c.f = double(c.i);
        } else if (to->kind == TypeKind::String && from->kind == TypeKind::Char) {
            c.s = std::string(1, char(c.i));
        } else if (to->kind == TypeKind::Char && from->kind == TypeKind::String) {
            c.i = uint8_t(c.s[0]);
        } else if (to->isOrdinal()) {
            // Narrowing keeps the low bits, like the run-time opcodes from normalizeOp: 300 as a
            // Byte is 44, and 200 as a ShortInt is -56.
            switch (to->kind) {
            case TypeKind::ShortInt: c.i = int8_t(c.i); break;
            case TypeKind::Byte: case TypeKind::Char: c.i = uint8_t(c.i); break;
            case TypeKind::SmallInt: c.i = int16_t(c.i); break;
            case TypeKind::Word: c.i = uint16_t(c.i); break;
            case TypeKind::Integer: c.i = int32_t(c.i); break;
            case TypeKind::Cardinal: c.i = uint32_t(c.i); break;
            default: break;
            }
        }
        // Going through float drops the digits that a Single cannot hold, so a constant equals the
        // same value rounded at run time.
        if (to->kind == TypeKind::Single) c.f = double(float(c.f));
        if (to->kind == TypeKind::Set && from->kind == TypeKind::Set) {
            c.type = to;
            return constVal(c);
        }
        c.type = to;
        return constVal(c);
    }
    if (to->isFloat() && from->isInteger()) {
        int r = toReg(v);
        int t = temp();
        emit(OP_I2F, t, r);
        return result(to, t);
    }
    if (to->kind == TypeKind::Single && from->kind != TypeKind::Single && from->isFloat()) {
        int r = toReg(v);
        int t = temp();
        emit(OP_F2SGL, t, r);
        return result(to, t);
    }
    if (to->kind == TypeKind::String && from->kind == TypeKind::Char) {
        int r = toReg(v);
        int t = temp();
        emit(OP_C2S, t, r);
        // The new string belongs to this Val (owned is true). Whoever receives it must hand it
        // over or call freeVal, or its reference is never given back.
        return result(to, t, true);
    }
    if (to->isOrdinal() && from->isOrdinal()) {
        int op = normalizeOp(to);
        // When the source range lies inside the target range no instruction is needed: a Byte
        // becomes an Integer just by changing the type, while an Integer going into a Byte gets
        // OP_ZEXT8.
        bool fits = from->low >= to->low && from->high <= to->high;
        if (op >= 0 && !fits && (to->isInteger() || explicitCast)) {
            int r = toReg(v);
            int t = temp();
            emit(op, t, r);
            return result(to, t);
        }
        // A cast to Boolean has to bring any ordinal down to 0 or 1, because the Boolean operators
        // and set code work on exactly those two values.
        if (explicitCast && to->kind == TypeKind::Boolean && from->kind != TypeKind::Boolean) {
            int r = toReg(v);
            int t = temp();
            emit(OP_BOOLN, t, r);
            return result(to, t);
        }
    }
    // Everything else has the same representation in both types, so only the type label changes.
    v.type = to;
    return v;
}

// ---- registers and locations ----

// Puts the value in a register (dst when given) and returns it.
int Compiler::Impl::toReg(Val& v, int dst) {
    // Returns a register number even for an error value, without emitting anything, so callers can
    // finish their own work after a reported error.
    if (v.type->isError) return dst >= 0 ? dst : temp();
    if (v.routine) {
        int r = dst >= 0 ? dst : temp();
        emit(OP_LOADF, r, v.routine->index);
        // Clearing the marker makes v an ordinary register value; a second toReg returns the same
        // register and does not load it again.
        v.routine = nullptr;
        v.reg = r;
        return r;
    }
    if (v.isConst) {
        int r = dst >= 0 ? dst : temp();
        const Type* t = v.type;
        if (t->kind == TypeKind::String) {
            // An empty string is represented by 0 and needs no entry in the string constants.
            if (v.c.s.empty()) emit(OP_LOADI, r, 0);
            else emit(OP_LOADS, r, strConstIndex(v.c.s));
        } else if (t->isFloat()) {
            Cell c;
            c.f = v.c.f;
            // A Char value may still carry a constant typed String, in which case the ordinal has
            // to come from the text and not from c.i.
            emit(OP_LOADK, r, constCell(c));
        } else if (t->kind == TypeKind::Char && v.c.type->kind == TypeKind::String) {
            emit(OP_LOADI, r, uint8_t(v.c.s[0]));
        } else if (fitsI32(v.c.i)) {
            emit(OP_LOADI, r, int(v.c.i));
        } else {
            // Values beyond 32 bits do not fit in the instruction and come from the constant
            // table.
            emit(OP_LOADK, r, constCell(Cell{v.c.i}));
        }
        v.isConst = false;
        v.reg = r;
        return r;
    }
    // A scalar that is still only a location is loaded now. The variable keeps its own reference,
    // so the loaded value is not owned and must not be released. Aggregates stay in memory and are
    // handled by address.
    if (v.loc.kind != Loc::None && !v.type->isAggregate() && v.reg < 0) {
        Val l = load(v.loc);
        v.reg = l.reg;
        v.owned = false;
    }
    if (v.reg < 0) return dst >= 0 ? dst : temp();
    if (dst < 0 || dst == v.reg) return v.reg;
    // retarget the instruction that produced a temporary instead of copying it
    if (lastResult == here() - 1 && lastResult >= 0 && v.reg >= f->nextLocal && R().code.back().a == v.reg &&
        isDestOp(R().code.back().op)) {
        R().code.back().a = dst;
        v.reg = dst;
        return dst;
    }
    emit(OP_MOV, dst, v.reg);
    v.reg = dst;
    return dst;
}

// A register holding a reference of its own (for values handed over).
int Compiler::Impl::ownedCopy(Val& v) {
    // Returns a register whose reference the caller must pass on or release. An owned value gives
    // up the reference it has, so v is marked as no longer owned. A borrowed one is copied to a
    // new register and counted once more, which leaves the variable it came from intact.
    int r = toReg(v);
    if (!v.owned && v.type->isManagedScalar()) {
        int t = temp();
        emit(OP_MOV, t, r);
        emit(OP_ADDREF, t);
        return t;
    }
    v.owned = false;
    return r;
}

void Compiler::Impl::freeVal(Val& v) {
    // Gives back what v owns: one reference when it is in a register, or everything inside an
    // aggregate when it is in memory. Values that are borrowed emit nothing. Clearing owned
    // afterwards means a second call has no effect.
    if (v.owned && v.reg >= 0) emit(OP_RELEASE, v.reg);
    else if (v.owned && v.loc.kind != Loc::None && v.type->isManaged()) emit(OP_FINAL, addrOf(v.loc), typeIndex(v.type));
    v.owned = false;
}

Val Compiler::Impl::materialize(Val v) {
    // Set instructions work on addresses, so a constant set must first be written to a temporary
    // area. Other constants and routine values just go to a register.
    if (v.isConst && v.type->kind == TypeKind::Set) return setTemp(v, curPos);
    if (v.isConst || v.routine) toReg(v);
    return v;
}

Val Compiler::Impl::load(const Loc& l) {
    Val v;
    v.type = l.type;
    switch (l.kind) {
    case Loc::Slot:
        // A local variable needs no load: the Val names the variable's own register, so a later
        // write to that slot is seen through it. lastResult is reset so that toReg cannot redirect
        // the instruction that last wrote the slot, which would leave the variable without its
        // value.
        v.reg = l.reg + l.off;
        lastResult = -1;
        return v;
    case Loc::Global: {
        int t = temp();
        emit(OP_GGET, t, l.reg + l.off);
        return result(l.type, t);
    }
    case Loc::Ptr: {
        int t = temp();
        // A nonzero ref is the pack code of an element smaller than a cell, which must be read
        // through OP_RGET with that code. Other pointers read a whole cell at an offset.
        if (l.ref) emit(OP_RGET, t, l.reg, l.ref);
        else emit(OP_PGET, t, l.reg, l.off);
        return result(l.type, t);
    }
    case Loc::DynElem: {
        // Indexed by packCode, so the order must match its values: entry 0 reads a whole cell,
        // followed by the unsigned and signed forms of 8, 16 and 32 bits and the 32-bit float. The
        // table in store follows the same order.
        static const int gets[] = {OP_DGET, OP_DGET_U8, OP_DGET_S8, OP_DGET_U16, OP_DGET_S16,
                                   OP_DGET_U32, OP_DGET_S32, OP_DGET_F32};
        int t = temp();
        // For Loc::DynElem the off field is the number of the register that holds the index, not
        // an offset. Code that wants to add an offset must first turn the location into Loc::Ptr
        // through addrOf.
        emit(gets[packCode(l.type)], t, l.reg, l.off);
        return result(l.type, t);
    }
    default:
        v.type = tError;
        return v;
    }
}

int Compiler::Impl::addrOf(const Loc& l) {
    // Returns a register holding the address of l. Nothing is read from the location, so this
    // serves both stores and arguments passed by reference.
    int t = temp();
    switch (l.kind) {
    case Loc::Slot: emit(OP_ADDRL, t, l.reg + l.off); break;
    case Loc::Global: emit(OP_ADDRG, t, l.reg + l.off); break;
    case Loc::Ptr:
        if (l.off == 0) {
            // With offset 0 the register already holds the address. The temporary taken at the top
            // is the latest one, so lowering top gives it back.
            --f->top;
            return l.reg;
        }
        emit(OP_ADDP, t, l.reg, l.off);
        break;
    case Loc::DynElem: emit(packCode(l.type) ? OP_DIDXP : OP_DIDX, t, l.reg, l.off); break;
    default: break;
    }
    lastResult = here() - 1;
    return t;
}

Loc Compiler::Impl::locOf(Val& v, Pos p) {
    // Returns where an aggregate value lives. A constant set has no place yet, so it is written to
    // a temporary area and v is replaced, which lets the caller go on with the same Val. Values
    // that live only in a register yield Loc::None, which callers test for.
    if (v.loc.kind != Loc::None) return v.loc;
    if (v.isConst && v.type->kind == TypeKind::Set) v = setTemp(v, p);
    return v.loc;
}

// Stores v at l (v is consumed).
void Compiler::Impl::store(const Loc& l, Val v, Pos p) {
    Type* t = l.type;
    // An error type on either side was reported earlier, so nothing is stored and nothing is said.
    if (t->isError || v.type->isError) return;
    v = convert(v, t, p);
    if (v.type->isError) return;
    if (t->isAggregate()) {
        Loc src = locOf(v, p);
        if (src.kind == Loc::None) return;
        // Assigning an aggregate to itself emits nothing. This matters most for an owned source,
        // where the destination is finalized before the copy is made.
        if (src.kind == l.kind && src.reg == l.reg && src.off == l.off) return;
        int s = addrOf(src);
        int d = addrOf(l);
        if (t->isManaged() && v.owned) {
            // a function result: its references move into the destination
            emit(OP_FINAL, d, typeIndex(t));
            emit(OP_COPYN, d, s, t->cells);
        } else if (t->isManaged()) {
            // A borrowed source keeps its references, so the copy gets the type index to find the
            // managed cells in it. Aggregates without managed cells take the plain copy below.
            emit(OP_COPY, d, s, 0, typeIndex(t));
        } else {
            emit(OP_COPYN, d, s, t->cells);
        }
        return;
    }
    if (t->isManagedScalar()) {
        int r = toReg(v);
        // An owned value hands its reference to the destination through the opcodes ending in O,
        // and no freeVal follows. A borrowed value uses the plain forms, since its reference still
        // belongs to some other holder.
        bool own = v.owned;
        switch (l.kind) {
        case Loc::Slot: emit(own ? OP_MMOVO : OP_MMOV, l.reg + l.off, r); break;
        case Loc::Global: emit(own ? OP_GSETMO : OP_GSETM, l.reg + l.off, r); break;
        case Loc::Ptr: emit(own ? OP_PSETMO : OP_PSETM, l.reg, l.off, r); break;
        case Loc::DynElem: {
            // A managed element of a dynamic array is stored through its address, so the two
            // pointer opcodes serve here as well, with offset 0.
            int a = addrOf(l);
            emit(own ? OP_PSETMO : OP_PSETM, a, 0, r);
            break;
        }
        default: break;
        }
        return;
    }
    switch (l.kind) {
    // Passing the slot as the target lets toReg compute the value directly into the variable when
    // the last instruction allows it.
    case Loc::Slot: toReg(v, l.reg + l.off); break;
    case Loc::Global: emit(OP_GSET, l.reg + l.off, toReg(v)); break;
    case Loc::Ptr: {
        int r = toReg(v);
        if (l.ref) emit(OP_RSET, l.reg, r, l.ref);
        else emit(OP_PSET, l.reg, l.off, r);
        break;
    }
    case Loc::DynElem: {
        // Same order as the table of reads in load. Signed and unsigned elements share a store
        // because only the low bits are written; the difference shows only when the element is
        // read back.
        static const int sets[] = {OP_DSET, OP_DSET_8, OP_DSET_8, OP_DSET_16, OP_DSET_16,
                                   OP_DSET_32, OP_DSET_32, OP_DSET_F32};
        const int code = packCode(t);
        if (v.isConst && (code == PackU8 || code == PackS8 || code == PackU16 || code == PackS16)) {
            // a constant of one or two bytes travels in the instruction (stored wrapped, as DSET_8/16 do)
            const bool narrow = code == PackU8 || code == PackS8;
            // The value is cut to an unsigned pattern first: -1 is sent as 255 to a one-byte
            // element and as 65535 to a two-byte one.
            emit(narrow ? OP_DSETK_8 : OP_DSETK_16, l.reg, l.off, 0, int(uint16_t(narrow ? uint8_t(v.c.i) : uint16_t(v.c.i))));
            break;
        }
        int r = toReg(v);
        emit(sets[packCode(t)], l.reg, l.off, r);
        break;
    }
    default: break;
    }
}

// A set value in a temporary area of four cells.
Val Compiler::Impl::setTemp(Val v, Pos p) {
    // Writes the 256 bits of a constant set as four 64-bit cells, one load for each. Small words
    // travel in the instruction: [3] gives 8 in the first cell. [0..31] gives 4294967295, which is
    // beyond 32 signed bits and comes from the constant table. The result is a plain location, no
    // longer a constant.
    int area = temp(4);
    for (int k = 0; k < 4; ++k) {
        Cell c;
        c.i = int64_t(v.c.set[size_t(k)]);
        if (fitsI32(c.i)) emit(OP_LOADI, area + k, int(c.i));
        else emit(OP_LOADK, area + k, constCell(c));
    }
    Val r;
    r.type = v.type;
    r.loc.kind = Loc::Slot;
    r.loc.reg = area;
    r.loc.type = v.type;
    (void)p;
    return r;
}

// ---- designators ----

Val Compiler::Impl::fieldOf(Val base, const std::string& lower, Pos p, const std::string& name) {
    // Finds a field by its lower-case name and returns its location without reading it. The
    // location starts as a copy of the record's, so the symbol and the read-only mark carry over:
    // a field of a read-only record is read-only too, and use of the field is credited to the
    // variable.
    Type* t = base.type;
    for (auto& fld : t->fields) {
        if (fld.lower != lower) continue;
        Loc l = base.loc;
        // A record of one cell in a dynamic array is addressed by array and index register. A
        // field offset cannot be added to that form, so the element's address is taken first.
        if (l.kind == Loc::DynElem) {
            int a = addrOf(l);
            l.kind = Loc::Ptr;
            l.reg = a;
            l.off = 0;
        }
        if (t == tVarRec && fld.offset != 0) {
            // the value cell of an array of const element: check the kind first
            int a = addrOf(l);
            int code = fld.lower == "vinteger" ? VtInteger : fld.lower == "vboolean" ? VtBoolean
                     : fld.lower == "vchar"    ? VtChar    : fld.lower == "vextended" ? VtExtended
                     : fld.lower == "vint64"   ? VtInt64   : VtAnsiString;
            emit(OP_VCHK, a, code);
            l.kind = Loc::Ptr;
            l.reg = a;
            l.off = 0;
            l.readOnly = true;
        }
        // Offsets of nested fields add up at compile time, so a.b.c on a local record costs no
        // instructions.
        l.off += fld.offset;
        l.type = fld.type;
        Val v;
        v.type = fld.type;
        v.loc = l;
        return v;
    }
    error(p, "Unknown record field '" + name + "'");
    Val e;
    e.type = tError;
    return e;
}

// A designator: variable, field, element; scalars are not loaded yet.
Val Compiler::Impl::lvalue(Expr* e) {
    Val err;
    err.type = tError;
    switch (e->kind) {
    case ExprKind::Name: {
        // A name found through a with statement belongs to the object or record named there, and
        // not to a variable of its own. Objects go through classMember, which also handles
        // properties, and records through fieldOf.
        Scope* with = nullptr;
        Symbol* s = lookup(e->lower, &with);
        if (with) {
            if (with->withLoc.type->isObject())
                return classMember(withObject(with), e->lower, e->text, {}, false, false, e->pos);
            Val base;
            base.type = with->withLoc.type;
            base.loc = with->withLoc;
            return fieldOf(base, e->lower, e->pos, e->text);
        }
        if (!s) {
            error(e->pos, "Unknown identifier '" + e->text + "'");
            return err;
        }
        // Constants, routines and types are compiled as expressions. The Val that returns normally
        // has no location, which is how callers recognise something that cannot be assigned.
        if (s->kind != SymKind::Var) return expr(e);
        Loc l;
        l.type = s->type;
        l.sym = s;
        l.readOnly = s->readOnly;
        if (s->storage == Storage::Global) {
            l.kind = Loc::Global;
            l.reg = s->slot;
        } else if (s->level == f->level) {
            if (s->storage == Storage::Local) {
                l.kind = Loc::Slot;
                l.reg = s->slot;
            } else {
                l.kind = Loc::Ptr;
                l.reg = s->slot;
                l.ref = packCode(s->type);
            }
        } else {
            // An open array is a pair of cells, and indexAccess accepts it only as a slot of the
            // current frame, so access from a nested routine is refused.
            if (s->type->kind == TypeKind::OpenArray || s->type->kind == TypeKind::ArrayOfConst) {
                error(e->pos, "Open array parameters of an enclosing routine cannot be used here");
                return err;
            }
            int t = temp();
            // Variables of an enclosing routine are reached through its frame: OP_LINK goes up by
            // the difference in nesting levels. A routine at level 3 that uses a variable of level
            // 1 goes up two. For a by-reference variable the address must then be read out of that
            // frame.
            emit(OP_LINK, t, f->level - s->level);
            if (s->storage == Storage::Local) {
                l.kind = Loc::Ptr;
                l.reg = t;
                l.off = s->slot;
            } else {
                int t2 = temp();
                emit(OP_PGET, t2, t, s->slot);
                l.kind = Loc::Ptr;
                l.reg = t2;
                l.ref = packCode(s->type);
            }
        }
        Val v;
        v.type = s->type;
        v.loc = l;
        return v;
    }
    case ExprKind::Field: return exprField(e);
    case ExprKind::Index: return exprIndex(e);
    default: return expr(e);
    }
}

// Reading an element or a field reads the variable that holds it.
static Val usedBase(Val base, Compiler::Impl& c) {
    if (base.loc.sym) c.markUsed(base.loc.sym, false);
    return base;
}

Val Compiler::Impl::exprField(Expr* e) { return fieldAccess(usedBase(lvalue(e->left), *this), e); }

// base.name for a record, an exception, an object or a class.
Val Compiler::Impl::fieldAccess(Val base, Expr* e) {
    Val err;
    err.type = tError;
    // Tries the kinds of base in a fixed order: class references, objects, exception objects, then
    // records. Members of classes may be properties or methods, so they have to be dealt with
    // before the plain record path, which knows fields only.
    if (base.type->isError) return err;
    if (Val v; classRefMember(base, e->lower, e->text, {}, e->pos, v)) return v;
    if (isClassValue(base)) return classMember(base, e->lower, e->text, {}, false, false, e->pos);
    if (base.type->kind == TypeKind::Exception && !base.isExcClass) {
        int r = toReg(base);
        int t = temp();
        if (e->lower == "message") {
            emit(OP_EXCMSG, t, r);
            // Both texts of an exception come back as strings owned by the result, so the caller
            // has to release them or hand them on.
            return result(tString, t, true);
        }
        if (e->lower == "classname") {
            emit(OP_EXCCLS, t, r);
            return result(tString, t, true);
        }
        error(e->pos, "Unknown identifier '" + e->text + "'");
        return err;
    }
    if (base.type->kind != TypeKind::Record) {
        error(e->pos, "Record expected but " + typeName(base.type) + " found");
        return err;
    }
    if (base.loc.kind == Loc::None) base.loc = locOf(base, e->pos);
    Val fld = fieldOf(base, e->lower, e->pos, e->text);
    // The record sits in a temporary that has to be freed, yet one of its fields is still needed.
    // The field is copied and counted first and the record finalized afterwards; in the other
    // order a string in that field could lose its last reference. lastResult is cleared because
    // the last instruction no longer writes the value.
    if (base.owned && !fld.type->isError && !fld.type->isAggregate()) {
        // a field of a function result: keep the field, drop the rest
        Val v = load(fld.loc);
        int r = temp();
        emit(OP_MOV, r, v.reg);
        if (fld.type->isManagedScalar()) emit(OP_ADDREF, r);
        freeVal(base);
        Val out;
        out.type = fld.type;
        out.reg = r;
        out.owned = fld.type->isManagedScalar();
        lastResult = -1;
        return out;
    }
    return fld;
}

Val Compiler::Impl::exprIndex(Expr* e, ElementRun* run) {
    Val err;
    err.type = tError;
    Expr* b = e->left;
    // True for a property that takes index parameters. Such a property cannot be read without
    // them, so the property test must come before the base expression is compiled as a value.
    auto indexedProperty = [&](const ClassMember* m) { return m && m->property && !m->sig->params.empty(); };
    if (b->kind == ExprKind::Field) {
        // obj.Strings[i]: the index belongs to the property
        Val base = usedBase(lvalue(b->left), *this);
        if (base.type->isError) return err;
        if (isClassValue(base) && indexedProperty(findMember(base.type->classId, b->lower)))
            return classMember(base, b->lower, b->text, e->args, true, false, b->pos);
        return indexAccess(fieldAccess(base, b), e, run);
    }
    if (b->kind == ExprKind::Name) {
        // The same test for a property reached by its bare name inside a with statement.
        Scope* with = nullptr;
        lookup(b->lower, &with);
        if (with && with->withLoc.type->isObject() && indexedProperty(findMember(with->withLoc.type->classId, b->lower)))
            return classMember(withObject(with), b->lower, b->text, e->args, true, false, b->pos);
    }
    Val base = usedBase(lvalue(b), *this);
    // An object followed by brackets means its default property. A class name is left out here,
    // since it is a type and not an object.
    if (base.type->isObject() && !base.isTypeRef) {
        // obj[i]: the default property
        const ClassMember* m = findDefaultProperty(base.type->classId);
        if (!m) {
            error(e->pos, "Class " + base.type->name + " has no default property");
            return err;
        }
        return classMember(base, lowerCase(m->name), m->name, e->args, true, false, e->pos);
    }
    return indexAccess(base, e, run);
}

// base[i, j, ...] for strings and arrays.
Val Compiler::Impl::indexAccess(Val base, Expr* e, ElementRun* run) {
    Val err;
    err.type = tError;
    // Each index replaces base by the element it selects, so a[i, j] and a[i][j] produce the same
    // code. Elements stay locations where possible, leaving it to the caller to read, write or
    // take the address.
    for (Expr* ix : e->args) {
        if (base.type->isError) return err;
        Type* t = base.type;
        // run is given when the element starts a buffer. Only the last index matters for it;
        // run->reg then receives the number of elements from that index to the end of the array.
        const bool runFromHere = run && ix == e->args.back();
        if (t->kind == TypeKind::String && runFromHere) {
            Val i = expr(ix);
            if (!i.type->isInteger()) {
                if (!i.type->isError) error(ix->pos, "Type mismatch: expected Integer, found " + typeName(i.type));
                return err;
            }
            // For a string the caller gets the string itself as base and the index in run->reg,
            // not a count of what remains.
            run->reg = temp();
            emit(OP_MOV, run->reg, toReg(i));
            return base;
        }
        if (t->kind == TypeKind::String) {
            int s = toReg(base);
            Val i = expr(ix);
            if (!i.type->isInteger()) {
                if (!i.type->isError) error(ix->pos, "Type mismatch: expected Integer, found " + typeName(i.type));
                return err;
            }
            int ir = toReg(i);
            int r = temp();
            emit(OP_SGETC, r, s, ir);
            // A character read from a string is a value with no location. That is why assign
            // recognises s[i] := c in advance and sends it to assignStrIndex.
            base = result(tChar, r);
            continue;
        }
        if (t->kind == TypeKind::StaticArray) {
            Val i = expr(ix, t->index);
            if (i.type->isError) return err;
            // Any integer may index an array with an integer index type; other index types must be
            // assignable to the root type of the declared index.
            if (!assignable(const_cast<Type*>(rootType(t->index)), i) && !(t->index->isInteger() && i.type->isInteger())) {
                error(ix->pos, "Type mismatch: expected " + typeName(t->index) + ", found " + typeName(i.type));
                return err;
            }
            Loc l = locOf(base, ix->pos);
            if (i.isConst) {
                int64_t k = i.c.type->kind == TypeKind::String ? uint8_t(i.c.s[0]) : i.c.i;
                // A constant index is checked against the bounds at compile time, so no check is
                // needed at run time.
                if (k < t->index->low || k > t->index->high) {
                    error(ix->pos, "Constant expression violates subrange bounds");
                    return err;
                }
                if (l.kind == Loc::DynElem) {
                    int a = addrOf(l);
                    l.kind = Loc::Ptr;
                    l.reg = a;
                    l.off = 0;
                }
                // The element's position is a fixed offset: in array[1..10] with elements of 2
                // cells, index 4 adds (4 - 1) * 2 = 6. No instruction is emitted for it.
                l.off += int((k - t->index->low) * t->elem->cells);
                if (runFromHere) {
                    run->reg = temp();
                    // Elements from the index to the end, itself included: index 4 in array[1..10]
                    // leaves 10 - 4 + 1 = 7.
                    emit(OP_LOADI, run->reg, int(t->index->high - k + 1));
                }
            } else {
                int a = addrOf(l);
                int ir = toReg(i);
                int r = temp();
                // A variable index needs the array's bounds and element size at run time, which
                // arrayInfo supplies as a table entry. The result is an address, so later offsets
                // start from zero.
                emit(OP_IDX, r, a, ir, arrayInfo(t));
                l.kind = Loc::Ptr;
                l.reg = r;
                l.off = 0;
                if (runFromHere) {
                    run->reg = temp();
                    emit(OP_LOADK, run->reg, constCell(Cell{.i = t->index->high + 1}));
                    // Computes high + 1 - index at run time, the same count as in the constant
                    // case: 11 - 4 = 7.
                    emit(OP_SUB_I64, run->reg, run->reg, ir);
                }
            }
            l.type = t->elem;
            base = Val();
            base.type = t->elem;
            base.loc = l;
            continue;
        }
        if (t->kind == TypeKind::DynArray) {
            int a = toReg(base);
            Val i = expr(ix);
            if (!i.type->isInteger()) {
                if (!i.type->isError) error(ix->pos, "Type mismatch: expected Integer, found " + typeName(i.type));
                return err;
            }
            int ir = toReg(i);
            if (runFromHere) {
                run->reg = temp();
                emit(OP_DLEN, run->reg, a);
                // Dynamic arrays start at 0, so the remaining count is the length minus the index:
                // length 10 and index 4 leave 6.
                emit(OP_SUB_I64, run->reg, run->reg, ir);
            }
            Loc l;
            l.type = t->elem;
            // Elements of one cell keep array and index apart, so that a single instruction can
            // read or write them, including the packed sizes. Wider elements are reached through
            // an address.
            if (t->elem->cells == 1) {
                l.kind = Loc::DynElem;
                l.reg = a;
                l.off = ir;
            } else {
                int r = temp();
                emit(OP_DIDX, r, a, ir);
                l.kind = Loc::Ptr;
                l.reg = r;
            }
            base = Val();
            base.type = t->elem;
            base.loc = l;
            continue;
        }
        if (t->kind == TypeKind::OpenArray || t->kind == TypeKind::ArrayOfConst) {
            // An open array must sit in a slot, because its two cells, data address and length,
            // are read directly from the frame.
            if (base.loc.kind != Loc::Slot) {
                error(ix->pos, "Open array expected");
                return err;
            }
            Val i = expr(ix);
            if (!i.type->isInteger()) {
                if (!i.type->isError) error(ix->pos, "Type mismatch: expected Integer, found " + typeName(i.type));
                return err;
            }
            int ir = toReg(i);
            int r = temp();
            Loc l;
            // Packed elements of an open array need their code both for the indexing instruction
            // and for each access afterwards. An array of const has cells of normal width and is
            // read-only in any case; other elements take the mark from the parameter.
            l.ref = t->kind == TypeKind::OpenArray ? packCode(t->elem) : 0;
            if (l.ref) emit(OP_OIDXR, r, base.loc.reg + base.loc.off, ir, l.ref);
            else emit(OP_OIDX, r, base.loc.reg + base.loc.off, ir, t->elem->cells);
            l.kind = Loc::Ptr;
            l.reg = r;
            l.type = t->elem;
            l.readOnly = base.loc.readOnly || t->kind == TypeKind::ArrayOfConst;
            base = Val();
            base.type = t->elem;
            base.loc = l;
            continue;
        }
        error(ix->pos, "Array type required");
        return err;
    }
    return base;
}

// ---- expressions ----

Val Compiler::Impl::expr(Expr* e, Type* want) {
    Val err;
    err.type = tError;
    // Set before anything is emitted, since the current position is what ties the instructions to
    // the source.
    curPos = e->pos;
    switch (e->kind) {
    case ExprKind::IntLit:
    case ExprKind::RealLit:
    case ExprKind::StrLit:
    case ExprKind::Nil: {
        ConstVal c;
        constExpr(e, c);
        return constVal(c);
    }
    case ExprKind::Name:
        // When a procedure value is wanted, the name of a top-level routine stands for the routine
        // itself. In other contexts, and for nested routines, the name alone is a call.
        if (want && want->isProcType()) {
            Symbol* r = lookup(e->lower);
            if (r && r->kind == SymKind::Routine && r->routineLevel == 0) {
                r->used = true;
                Val v;
                v.routine = r;
                v.type = newType(TypeKind::Method);
                v.type->sig = *r->sig;
                return v;
            }
        }
        return exprName(e);
    case ExprKind::Field:
    case ExprKind::Index: {
        Val v = e->kind == ExprKind::Field ? exprField(e) : exprIndex(e);
        // Scalars are read here, while records, arrays and sets stay locations, because their
        // users work by address.
        if (v.loc.kind != Loc::None && !v.type->isAggregate() && v.reg < 0) {
            Val l = load(v.loc);
            return l;
        }
        return v;
    }
    case ExprKind::Unary: return exprUnary(e);
    case ExprKind::Binary: return exprBinary(e, want);
    case ExprKind::Call: return exprCall(e, false);
    case ExprKind::SetCons: return exprSetCons(e, want);
    case ExprKind::AddrOf: {
        Expr* t = e->left;
        if (t->kind == ExprKind::Name) {
            Symbol* s = lookup(t->lower);
            if (s && s->kind == SymKind::Routine) {
                // A nested routine needs the frame of its enclosing routine, which callRoutine
                // passes in an extra cell. A call through a procedure value has no such cell.
                if (s->routineLevel > 0) {
                    error(t->pos, "Nested routines cannot be used as procedure values");
                    return err;
                }
                Val v;
                v.routine = s;
                v.type = newType(TypeKind::Method);
                v.type->sig = *s->sig;
                return v;
            }
        }
        error(e->pos, "Pointers are not supported");
        return err;
    }
    case ExprKind::Range:
        error(e->pos, "Expression expected");
        return err;
    case ExprKind::Init:
        error(e->pos, "Expression expected");
        return err;
    }
    return err;
}

Val Compiler::Impl::exprName(Expr* e) {
    Val err;
    err.type = tError;
    Scope* with = nullptr;
    Symbol* s = lookup(e->lower, &with);
    if (with) {
        // lvalue resolves the with once more and yields either a location or an already computed
        // value, such as the result of a property.
        Val v = lvalue(e);
        if (!v.type->isAggregate() && v.loc.kind != Loc::None) return load(v.loc);
        return v;
    }
    if (!s) {
        error(e->pos, "Unknown identifier '" + e->text + "'");
        return err;
    }
    switch (s->kind) {
    case SymKind::Const:
        s->used = true;
        return constVal(s->cval);
    case SymKind::Var: {
        Val v = lvalue(e);
        markUsed(s, false);
        if (s->isResult && !s->assigned) {
        }
        // Open arrays stay locations although they are not aggregates: their users need the slot
        // to get at both cells.
        if (!v.type->isAggregate() && v.type->kind != TypeKind::OpenArray && v.type->kind != TypeKind::ArrayOfConst &&
            v.loc.kind != Loc::None)
            return load(v.loc);
        return v;
    }
    case SymKind::Type: {
        // A type name is a Val without a value; isTypeRef tells the callers, which accept it for
        // typecasts' relatives such as Low, High and SizeOf or for class references.
        Val v;
        v.type = s->type;
        v.isTypeRef = true;
        return v;
    }
    case SymKind::ExcClass: {
        Val v;
        v.type = tException;
        v.isExcClass = true;
        v.excClass = s->index;
        return v;
    }
    case SymKind::Routine:
    case SymKind::Host:
    case SymKind::Builtin: {
        // A routine name without parentheses is a call without arguments. The call node lives on
        // the stack just for this purpose, and hasParens stays false so that exprCall can tell the
        // two spellings apart.
        Expr call = *e;
        call.kind = ExprKind::Call;
        call.left = e;
        call.args.clear();
        call.hasParens = false;
        return exprCall(&call, false);
    }
    }
    return err;
}

Val Compiler::Impl::exprUnary(Expr* e) {
    Val err;
    err.type = tError;
    ConstVal c;
    // Folding comes first, so that -5 becomes a constant and can serve as an immediate.
    if (constExpr(e, c)) return constVal(c);
    Val a = expr(e->left);
    if (a.type->isError) return err;
    if (e->op == Tok::Plus) {
        if (!a.type->isInteger() && !a.type->isFloat()) {
            error(e->pos, "Operator not applicable to this operand type");
            return err;
        }
        return a;
    }
    if (e->op == Tok::Minus) {
        int r = toReg(a);
        int t = temp();
        if (a.type->isFloat()) {
            emit(OP_NEG_F, t, r);
            return result(tDouble, t);
        }
        if (a.type->isInteger()) {
            // The negative of a Cardinal may need more than 32 bits, as with -4000000000, so it is
            // computed as Int64. Smaller types become Integer.
            Type* rt = a.type->kind == TypeKind::Int64 || a.type->kind == TypeKind::Cardinal ? tInt64 : tInteger;
            emit(rt == tInt64 ? OP_NEG_I64 : OP_NEG_I32, t, r);
            return result(rt, t);
        }
        error(e->pos, "Operator not applicable to this operand type");
        return err;
    }
    // not
    if (a.type->kind == TypeKind::Boolean) {
        int r = toReg(a);
        int t = temp();
        emit(OP_NOTB, t, r);
        return result(tBool, t);
    }
    if (a.type->isInteger()) {
        int r = toReg(a);
        int t = temp();
        emit(OP_NOTI, t, r);
        Val v = result(a.type->kind == TypeKind::Int64 ? tInt64 : a.type, t);
        return convert(v, v.type, e->pos, true);
    }
    error(e->pos, "Operator not applicable to this operand type");
    return err;
}

Val Compiler::Impl::exprBinary(Expr* e, Type* want) {
    Val err;
    err.type = tError;
    // The right side of is and as names a class, so it must not be compiled as an ordinary
    // operand.
    if (e->op == Tok::KwIs || e->op == Tok::KwAs) return exprIsAs(e);
    ConstVal cv;
    if (constExpr(e, cv)) return constVal(cv);
    Tok op = e->op;
    Pos p = e->pos;
    // short-circuit and/or on Booleans give their value through jumps
    if (op == Tok::KwAnd || op == Tok::KwOr) {
        ConstVal probe;
        bool leftBool = false;
        // find the left operand's type without emitting code twice: compile it once
        Val a = expr(e->left);
        if (a.type->isError) return err;
        leftBool = a.type->kind == TypeKind::Boolean;
        (void)probe;
        if (leftBool) {
            int t = temp();
            toReg(a, t);
            // The left value goes into t, and the jump skips the right operand when the result is
            // already settled: a false left side for and, a true one for or. Otherwise the right
            // operand overwrites t.
            int j = emit(op == Tok::KwAnd ? OP_JF : OP_JT, t, 0);
            Val b = expr(e->right);
            if (b.type->isError) return err;
            if (b.type->kind != TypeKind::Boolean) {
                error(e->right->pos, "Type mismatch: expected Boolean, found " + typeName(b.type));
                return err;
            }
            toReg(b, t);
            patch(j, here());
            // Two paths now lead here, and both leave their value in t. If toReg redirected the
            // last instruction, only the right operand would reach the new register, so
            // redirecting is switched off.
            lastResult = -1;
            Val v;
            v.type = tBool;
            v.reg = t;
            return v;
        }
        Val b = expr(e->right);
        if (b.type->isError) return err;
        if (!a.type->isInteger() || !b.type->isInteger()) {
            error(p, "Operator not applicable to these operand types");
            return err;
        }
        Type* rt = intResult(a.type, b.type);
        if (b.isConst && fitsI32(b.c.i)) {
            int ra = toReg(a);
            int t = temp();
            emit(op == Tok::KwAnd ? OP_ANDK : OP_ORK, t, ra, int(b.c.i));
            return result(rt, t);
        }
        int ra = toReg(a), rb = toReg(b);
        int t = temp();
        emit(op == Tok::KwAnd ? OP_AND : OP_OR, t, ra, rb);
        return result(rt, t);
    }
    Val a = classNameValue(expr(e->left));
    // The right operand is given the left one's type as a hint, which helps set constructors and
    // procedure values find their type.
    Val b = classNameValue(expr(e->right, a.type));
    if (a.type->isError || b.type->isError) return err;
    Type *ta = a.type, *tb = b.type;
    auto mismatch = [&]() {
        error(p, "Incompatible types: '" + typeName(ta) + "' and '" + typeName(tb) + "'");
        return err;
    };
    bool rel = op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge;

    if (op == Tok::KwIn) {
        if (!ta->isOrdinal() || tb->kind != TypeKind::Set) return mismatch();
        if (tb->elem && !sameOrdinalFamily(ta, tb->elem)) return mismatch();
        int ra = toReg(a);
        // The set operand may be a constant, which gets an address only here.
        b = materialize(b);
        int sa = addrOf(b.loc);
        int t = temp();
        emit(OP_SETIN, t, ra, sa);
        return result(tBool, t);
    }
    if (ta->kind == TypeKind::Set || tb->kind == TypeKind::Set) {
        if (ta->kind != TypeKind::Set || tb->kind != TypeKind::Set) return mismatch();
        if (ta->elem && tb->elem && !sameOrdinalFamily(ta->elem, tb->elem)) return mismatch();
        a = materialize(a);
        b = materialize(b);
        int pa = addrOf(a.loc), pb = addrOf(b.loc);
        // The empty set has no element type, so [] + s takes its type from s.
        Type* st = ta->elem ? ta : tb;
        if (op == Tok::Plus || op == Tok::Minus || op == Tok::Star) {
            // The result of a set operation gets an area of its own, so neither operand is changed
            // and the area can be used as an operand again.
            int area = temp(4);
            int pd = temp();
            emit(OP_ADDRL, pd, area);
            emit(op == Tok::Plus ? OP_SETUNION : op == Tok::Minus ? OP_SETDIFF : OP_SETINTER, pd, pa, pb);
            Val v;
            v.type = st;
            v.loc.kind = Loc::Slot;
            v.loc.reg = area;
            v.loc.type = st;
            return v;
        }
        int t = temp();
        switch (op) {
        case Tok::Eq: emit(OP_SETEQ, t, pa, pb); return result(tBool, t);
        case Tok::Ne:
            emit(OP_SETEQ, t, pa, pb);
            emit(OP_NOTB, t, t);
            return result(tBool, t);
        case Tok::Le: emit(OP_SETLE, t, pa, pb); return result(tBool, t);
        // a >= b means that b is contained in a, so the same instruction serves with its operands
        // exchanged. Strict comparison is not defined for sets and is reported.
        case Tok::Ge: emit(OP_SETLE, t, pb, pa); return result(tBool, t);
        default: return mismatch();
        }
    }
    bool sa = ta->kind == TypeKind::String || ta->kind == TypeKind::Char;
    bool sb = tb->kind == TypeKind::String || tb->kind == TypeKind::Char;
    // Two characters are compared as ordinals further down, which needs no strings; joining them
    // with plus does go through here.
    if (sa && sb && (ta->kind == TypeKind::String || tb->kind == TypeKind::String || op == Tok::Plus)) {
        if (op != Tok::Plus && !rel) return mismatch();
        if (ta->kind == TypeKind::Char) a = convert(a, tString, p);
        if (tb->kind == TypeKind::Char) b = convert(b, tString, p);
        int ra = toReg(a), rb = toReg(b);
        int t = temp();
        int opc = OP_CONCAT;
        switch (op) {
        case Tok::Plus: opc = OP_CONCAT; break;
        case Tok::Eq: opc = OP_EQ_S; break;
        case Tok::Ne: opc = OP_NE_S; break;
        case Tok::Lt: opc = OP_LT_S; break;
        case Tok::Le: opc = OP_LE_S; break;
        case Tok::Gt: opc = OP_GT_S; break;
        default: opc = OP_GE_S; break;
        }
        emit(opc, t, ra, rb);
        // The operands are released after the instruction that reads them. Strings made from
        // characters a few lines above are owned and so go away here too, while strings in
        // variables are left alone.
        freeVal(a);
        freeVal(b);
        if (opc != OP_CONCAT) return result(tBool, t);
        Val v;
        v.type = tString;
        v.reg = t;
        v.owned = true;
        lastResult = (a.owned || b.owned) ? -1 : here() - 1;
        if (here() - 1 > 0 && R().code.back().op == OP_CONCAT) lastResult = here() - 1;
        return v;
    }
    bool na = ta->isInteger() || ta->isFloat();
    bool nb = tb->isInteger() || tb->isFloat();
    if (na && nb && (ta->isFloat() || tb->isFloat() || op == Tok::Slash)) {
        // These operators exist for integers only. and and or have been dealt with earlier.
        if (op == Tok::KwDiv || op == Tok::KwMod || op == Tok::KwShl || op == Tok::KwShr || op == Tok::KwXor)
            return mismatch();
        // Both sides are computed as Double, also when both are Single; a Single result is rounded
        // when it is stored.
        a = convert(a, tDouble, p);
        b = convert(b, tDouble, p);
        int ra = toReg(a), rb = toReg(b);
        int t = temp();
        int opc;
        switch (op) {
        case Tok::Plus: opc = OP_ADD_F; break;
        case Tok::Minus: opc = OP_SUB_F; break;
        case Tok::Star: opc = OP_MUL_F; break;
        case Tok::Slash: opc = OP_DIV_F; break;
        case Tok::Eq: opc = OP_EQ_F; break;
        case Tok::Ne: opc = OP_NE_F; break;
        case Tok::Lt: opc = OP_LT_F; break;
        case Tok::Le: opc = OP_LE_F; break;
        case Tok::Gt: opc = OP_GT_F; break;
        case Tok::Ge: opc = OP_GE_F; break;
        default: return mismatch();
        }
        emit(opc, t, ra, rb);
        return result(rel ? tBool : tDouble, t);
    }
    if (ta->isInteger() && tb->isInteger()) {
        // a non-negative constant takes the side of a Cardinal operand
        auto fitsCard = [](const Val& v) { return v.isConst && v.c.i >= 0 && v.c.i <= int64_t(UINT32_MAX); };
        // A literal such as 5 is typed Integer, which beside a Cardinal would force Int64. A
        // constant in the Cardinal range is counted as Cardinal instead, so c + 5 stays Cardinal,
        // while c + (-5) becomes Int64.
        Type* rt = intResult(fitsCard(a) && tb->kind == TypeKind::Cardinal ? tCardinal : ta,
                             fitsCard(b) && ta->kind == TypeKind::Cardinal ? tCardinal : tb);
        bool i64 = rt->kind != TypeKind::Integer;
        // a constant left of a commutative operator becomes the immediate
        if (a.isConst && !b.isConst &&
            (op == Tok::Plus || op == Tok::Star || op == Tok::KwAnd || op == Tok::KwOr || op == Tok::KwXor))
            std::swap(a, b);
        // immediates for + and -
        if ((op == Tok::Plus || op == Tok::Minus) && b.isConst && fitsI32(b.c.i) && fitsI32(-b.c.i)) {
            int ra = toReg(a);
            int t = temp();
            emit(i64 ? OP_ADDK_I64 : OP_ADDK_I32, t, ra, int(op == Tok::Plus ? b.c.i : -b.c.i));
            Val v = result(rt, t);
            // Cardinals are calculated in 64 bits and cut back to 32 afterwards, so 0 - 1 ends as
            // 4294967295.
            if (rt->kind == TypeKind::Cardinal) {
                emit(OP_ZEXT32, t, t);
                v = result(rt, t);
            }
            return v;
        }
        if (b.isConst && fitsI32(b.c.i)) {
            int k = int(b.c.i);
            int opc = -1;
            switch (op) {
            case Tok::Star: opc = i64 ? OP_MULK_I64 : OP_MULK_I32; break;
            // Division by a constant zero has no immediate form and falls through to the register
            // instruction below. Comparisons with a constant leave opc at -1 and go the same way.
            case Tok::KwDiv: opc = k == 0 ? -1 : i64 ? OP_DIVK_I64 : OP_DIVK_I32; break;
            case Tok::KwMod: opc = k == 0 ? -1 : i64 ? OP_MODK_I64 : OP_MODK_I32; break;
            case Tok::KwAnd: opc = OP_ANDK; break;
            case Tok::KwOr: opc = OP_ORK; break;
            case Tok::KwXor: opc = OP_XORK; break;
            case Tok::KwShl: opc = i64 ? OP_SHLK_I64 : OP_SHLK_I32; break;
            case Tok::KwShr: opc = i64 ? OP_SHRK_I64 : OP_SHRK_I32; break;
            default: break;
            }
            if (opc >= 0) {
                int ra = toReg(a);
                int t = temp();
                emit(opc, t, ra, k);
                Val v = result(rt, t);
                // Quotient and remainder of two non-negative numbers never exceed the dividend, so
                // they need no cut. The other operators can produce bits above the 32nd.
                if (rt->kind == TypeKind::Cardinal && op != Tok::KwDiv && op != Tok::KwMod) {
                    emit(OP_ZEXT32, t, t);
                    v = result(rt, t);
                }
                return v;
            }
        }
        int ra = toReg(a), rb = toReg(b);
        int t = temp();
        int opc;
        switch (op) {
        case Tok::Plus: opc = i64 ? OP_ADD_I64 : OP_ADD_I32; break;
        case Tok::Minus: opc = i64 ? OP_SUB_I64 : OP_SUB_I32; break;
        case Tok::Star: opc = i64 ? OP_MUL_I64 : OP_MUL_I32; break;
        case Tok::KwDiv: opc = i64 ? OP_DIV_I64 : OP_DIV_I32; break;
        case Tok::KwMod: opc = i64 ? OP_MOD_I64 : OP_MOD_I32; break;
        case Tok::KwShl: opc = i64 ? OP_SHL_I64 : OP_SHL_I32; break;
        case Tok::KwShr: opc = i64 ? OP_SHR_I64 : OP_SHR_I32; break;
        case Tok::KwXor: opc = OP_XOR; break;
        case Tok::Eq: opc = OP_EQ_I; break;
        case Tok::Ne: opc = OP_NE_I; break;
        case Tok::Lt: opc = OP_LT_I; break;
        case Tok::Le: opc = OP_LE_I; break;
        case Tok::Gt: opc = OP_GT_I; break;
        case Tok::Ge: opc = OP_GE_I; break;
        default: return mismatch();
        }
        emit(opc, t, ra, rb);
        // Comparisons have a single set of opcodes for all integer widths, so the i64 choice plays
        // no part in them.
        if (rel) return result(tBool, t);
        Val v = result(rt, t);
        if (rt->kind == TypeKind::Cardinal && op != Tok::KwDiv && op != Tok::KwMod) {
            emit(OP_ZEXT32, t, t);
            v = result(rt, t);
        }
        return v;
    }
    if (ta->isOrdinal() && tb->isOrdinal()) {
        bool bools = ta->kind == TypeKind::Boolean && tb->kind == TypeKind::Boolean;
        // Characters, Booleans and enumerations can be compared within their family. Arithmetic on
        // them is refused; xor is the one exception, for two Booleans.
        if (!sameOrdinalFamily(ta, tb)) return mismatch();
        int opc;
        switch (op) {
        case Tok::Eq: opc = OP_EQ_I; break;
        case Tok::Ne: opc = OP_NE_I; break;
        case Tok::Lt: opc = OP_LT_I; break;
        case Tok::Le: opc = OP_LE_I; break;
        case Tok::Gt: opc = OP_GT_I; break;
        case Tok::Ge: opc = OP_GE_I; break;
        case Tok::KwXor:
            if (!bools) return mismatch();
            opc = OP_XOR;
            break;
        default: return mismatch();
        }
        int ra = toReg(a), rb = toReg(b);
        int t = temp();
        emit(opc, t, ra, rb);
        return result(tBool, t);
    }
    // references against nil or each other
    if (ta->isReference() && tb->isReference() && (op == Tok::Eq || op == Tok::Ne)) {
        // References are equal when their cells are, and nil takes part as 0, so the integer
        // comparison is enough. Ordering them is an error.
        int x = toReg(a), y = toReg(b);
        int t = temp();
        emit(op == Tok::Eq ? OP_EQ_I : OP_NE_I, t, x, y);
        return result(tBool, t);
    }
    (void)want;
    return mismatch();
}

// Jumps to the patched targets when the condition equals jumpIf; falls through otherwise.
void Compiler::Impl::condJump(Expr* e, bool jumpIf, std::vector<int>& patches) {
    curPos = e->pos;
    ConstVal cv;
    // A constant condition becomes an unconditional jump or nothing at all: for while True, which
    // asks to jump when false, no code is emitted.
    if (constExpr(e, cv)) {
        if (cv.type->kind != TypeKind::Boolean) {
            error(e->pos, "Type mismatch: expected Boolean, found " + typeName(cv.type));
            return;
        }
        if (bool(cv.i) == jumpIf) patches.push_back(emit(OP_JMP));
        return;
    }
    if (e->kind == ExprKind::Unary && e->op == Tok::KwNot) {
        // not b: the same jump with the sense flipped (Booleans only)
        Val probe;
        condJump(e->left, !jumpIf, patches);
        return;
    }
    if (e->kind == ExprKind::Binary && (e->op == Tok::KwAnd || e->op == Tok::KwOr)) {
        bool isAnd = e->op == Tok::KwAnd;
        // needs Boolean operands; integers go through the value path
        int mark = here();
        size_t msgCount = msgs.size();
        (void)mark;
        (void)msgCount;
        // For "if a and b" the caller asks to jump when false: either part being false settles it,
        // so both send their jump to the same place. The mirrored case is or with a jump when
        // true.
        if (isAnd != jumpIf) {
            // and/false or or/true: both parts jump to the same place
            condJump(e->left, jumpIf, patches);
            condJump(e->right, jumpIf, patches);
        } else {
            // Here the first part can settle the matter the other way. For and with a jump when
            // true, a false left part must fall through past the right part, so its jumps are
            // collected apart and patched to the position after it.
            std::vector<int> skip;
            condJump(e->left, !jumpIf, skip);
            condJump(e->right, jumpIf, patches);
            patchHere(skip);
        }
        return;
    }
    if (e->kind == ExprKind::Binary && (e->op == Tok::Eq || e->op == Tok::Ne || e->op == Tok::Lt ||
                                        e->op == Tok::Le || e->op == Tok::Gt || e->op == Tok::Ge)) {
        Val a = classNameValue(expr(e->left));
        Val b = classNameValue(expr(e->right, a.type));
        if (a.type->isError || b.type->isError) return;
        bool ordinal = a.type->isOrdinal() && b.type->isOrdinal() &&
                       (sameOrdinalFamily(a.type, b.type) ||
                        (a.type->isInteger() && b.type->isInteger()));
        if (ordinal) {
            Tok op = e->op;
            // The jump on false is made by reversing the comparison: a < b becomes a jump on a >=
            // b. This holds for ordinals, where exactly one of the two is true. Floating values,
            // where a NaN makes both false, go through a Boolean further down.
            if (!jumpIf) {
                switch (op) {
                case Tok::Eq: op = Tok::Ne; break;
                case Tok::Ne: op = Tok::Eq; break;
                case Tok::Lt: op = Tok::Ge; break;
                case Tok::Le: op = Tok::Gt; break;
                case Tok::Gt: op = Tok::Le; break;
                default: op = Tok::Lt; break;
                }
            }
            auto pick = [&](bool k) {
                switch (op) {
                case Tok::Eq: return k ? OP_JEQK : OP_JEQ;
                case Tok::Ne: return k ? OP_JNEK : OP_JNE;
                case Tok::Lt: return k ? OP_JLTK : OP_JLT;
                case Tok::Le: return k ? OP_JLEK : OP_JLE;
                case Tok::Gt: return k ? OP_JGTK : OP_JGT;
                default: return k ? OP_JGEK : OP_JGE;
                }
            };
            // A constant right side that fits in 32 bits is compared as an immediate in the jump
            // itself. The last operand of the jump is its target, written as 0 until the caller
            // patches it.
            if (b.isConst) {
                int64_t k = b.c.type->kind == TypeKind::String ? uint8_t(b.c.s[0]) : b.c.i;
                if (fitsI32(k)) {
                    int ra = toReg(a);
                    patches.push_back(emit(pick(true), ra, int(k), 0));
                    return;
                }
            }
            int ra = toReg(a), rb = toReg(b);
            patches.push_back(emit(pick(false), ra, rb, 0));
            return;
        }
        // other comparisons: through a Boolean value
        Expr copy = *e;
        (void)copy;
        // rebuild from the values already compiled
        Val v;
        {
            // reuse exprBinary's rules on the compiled operands
            Tok op = e->op;
            Type *ta = a.type, *tb = b.type;
            bool sa = ta->kind == TypeKind::String || ta->kind == TypeKind::Char;
            bool sb = tb->kind == TypeKind::String || tb->kind == TypeKind::Char;
            int t = temp();
            // Two characters were handled as ordinals above, so at least one side is a String
            // here.
            if (sa && sb) {
                if (ta->kind == TypeKind::Char) a = convert(a, tString, e->pos);
                if (tb->kind == TypeKind::Char) b = convert(b, tString, e->pos);
                int x = toReg(a), y = toReg(b);
                int opc = op == Tok::Eq ? OP_EQ_S : op == Tok::Ne ? OP_NE_S : op == Tok::Lt ? OP_LT_S
                          : op == Tok::Le ? OP_LE_S : op == Tok::Gt ? OP_GT_S : OP_GE_S;
                emit(opc, t, x, y);
                // The strings are released before the jump is emitted. Released after it, they
                // would be given back on only one of the two paths.
                freeVal(a);
                freeVal(b);
            } else if ((ta->isFloat() || ta->isInteger()) && (tb->isFloat() || tb->isInteger())) {
                a = convert(a, tDouble, e->pos);
                b = convert(b, tDouble, e->pos);
                int x = toReg(a), y = toReg(b);
                int opc = op == Tok::Eq ? OP_EQ_F : op == Tok::Ne ? OP_NE_F : op == Tok::Lt ? OP_LT_F
                          : op == Tok::Le ? OP_LE_F : op == Tok::Gt ? OP_GT_F : OP_GE_F;
                emit(opc, t, x, y);
            } else if (ta->kind == TypeKind::Set && tb->kind == TypeKind::Set &&
                       (op == Tok::Eq || op == Tok::Ne || op == Tok::Le || op == Tok::Ge)) {
                a = materialize(a);
                b = materialize(b);
                int pa = addrOf(a.loc), pb = addrOf(b.loc);
                if (op == Tok::Le) emit(OP_SETLE, t, pa, pb);
                else if (op == Tok::Ge) emit(OP_SETLE, t, pb, pa);
                else {
                    emit(OP_SETEQ, t, pa, pb);
                    if (op == Tok::Ne) emit(OP_NOTB, t, t);
                }
            } else {
                if (ta->isReference() && tb->isReference() && (op == Tok::Eq || op == Tok::Ne)) {
                    int x = toReg(a), y = toReg(b);
                    emit(op == Tok::Eq ? OP_EQ_I : OP_NE_I, t, x, y);
                } else {
                    error(e->pos, "Incompatible types: '" + typeName(ta) + "' and '" + typeName(tb) + "'");
                    return;
                }
            }
            // Uses the Boolean computed above, with the sense in the jump opcode and not in the
            // comparison.
            patches.push_back(emit(jumpIf ? OP_JT : OP_JF, t, 0));
        }
        return;
    }
    Val v = expr(e);
    if (v.type->isError) return;
    if (v.type->kind != TypeKind::Boolean) {
        error(e->pos, "Type mismatch: expected Boolean, found " + typeName(v.type));
        return;
    }
    int r = toReg(v);
    // Variables, calls and other Boolean values arrive here: the value is computed and then
    // tested.
    patches.push_back(emit(jumpIf ? OP_JT : OP_JF, r, 0));
}

// [a, b, c..d] as a set value (or an open array / array of const argument, see passArgs)
Val Compiler::Impl::exprSetCons(Expr* e, Type* want) {
    ConstVal cv;
    // A constructor of constants needs no code. Otherwise the set is built at run time: clear four
    // cells, then add elements and ranges one by one.
    if (constExpr(e, cv)) {
        Val v = constVal(cv);
        return v;
    }
    Type* elem = want && want->kind == TypeKind::Set ? want->elem : nullptr;
    int area = temp(4);
    int addr = temp();
    emit(OP_ADDRL, addr, area);
    emit(OP_SETCLR, addr);
    Type* found = nullptr;
    for (Expr* el : e->args) {
        Expr* lo = el->kind == ExprKind::Range ? el->left : el;
        Val a = expr(lo);
        // An element with an error is skipped and not treated as the end, so mistakes in later
        // elements are reported in the same run.
        if (a.type->isError) continue;
        if (!a.type->isOrdinal()) {
            error(lo->pos, "Ordinal type expected");
            continue;
        }
        if (!found) found = a.type;
        int ra = toReg(a);
        if (el->kind == ExprKind::Range) {
            Val b = expr(el->right);
            if (b.type->isError) continue;
            int rb = toReg(b);
            emit(OP_SETRANGE, addr, ra, rb);
        } else {
            emit(OP_SETINCL, addr, ra);
        }
    }
    Type* st = newType(TypeKind::Set);
    st->cells = 4;
    // The type that the context asks for wins, then the type of the first element, with integers
    // becoming Byte as in constExpr. With no elements and no wish, the set has no element type.
    st->elem = elem ? elem : found ? const_cast<Type*>(found->isInteger() ? tByte : rootType(found)) : nullptr;
    st->name = st->elem ? "set of " + typeName(st->elem) : "set";
    Val v;
    v.type = st;
    v.loc.kind = Loc::Slot;
    v.loc.reg = area;
    v.loc.type = st;
    return v;
}

// ---- calls ----

Val Compiler::Impl::exprCall(Expr* e, bool asStatement) {
    // Sorts a call by what stands before the parentheses. A plain name is looked up and handled by
    // its kind, an exception class may be followed by a constructor, and anything else is either a
    // method or an expression that must yield a procedure value.
    Val err;
    err.type = tError;
    Expr* callee = e->left;
    Pos p = callee->pos;
    curPos = p;
    if (callee->kind == ExprKind::Name) {
        Scope* with = nullptr;
        Symbol* s = lookup(callee->lower, &with);
        // A with statement on an object comes first, so its members take precedence over routines
        // of the same name outside.
        if (with && with->withLoc.type->isObject())
            return classMember(withObject(with), callee->lower, callee->text, e->args, false, e->hasParens, p);
        if (with) {
            Val fn = exprName(callee);
            if (fn.type->isProcType()) return callMethodValue(fn, e->args, p);
            if (!e->hasParens && !asStatement) return fn;
            error(p, "Procedure or function expected");
            return err;
        }
        if (!s) {
            error(p, "Unknown identifier '" + callee->text + "'");
            for (Expr* a : e->args) {
                Val v = expr(a);  // report errors inside the arguments too
                (void)v;
            }
            return err;
        }
        switch (s->kind) {
        case SymKind::Routine:
        case SymKind::Host:
            // Copy is declared for strings. The type of the first argument is peeked at without
            // compiling it, and a dynamic array goes to copyArray instead.
            if (s->kind == SymKind::Host && !e->args.empty() && lowerCase(s->name) == "copy") {
                const Type* t = peekType(e->args[0]);
                if (t && t->kind == TypeKind::DynArray) return copyArray(e->args, p);
            }
            return callRoutine(s, e, e->args, p);
        case SymKind::Builtin:
            return callBuiltin(s, e->args, p, asStatement);
        case SymKind::Type:
            if (e->args.size() != 1) {
                error(p, "Wrong number of parameters in typecast");
                return err;
            }
            return typeCast(s->type, e->args[0], p);
        case SymKind::Var: {
            Val fn = exprName(callee);
            if (fn.type->isProcType()) return callMethodValue(fn, e->args, p);
            // A plain variable may arrive here through a name without parentheses; outside a
            // statement it is then just its value.
            if (!e->hasParens && !asStatement) return fn;
            error(p, "Procedure or function expected but '" + callee->text + "' found");
            return err;
        }
        case SymKind::Const:
            if (!e->hasParens && !asStatement) return constVal(s->cval);
            error(p, "Procedure or function expected but '" + callee->text + "' found");
            return err;
        case SymKind::ExcClass:
            error(p, "'.Create' expected");
            return err;
        }
    }
    if (callee->kind == ExprKind::Field && callee->left->kind == ExprKind::Name) {
        Symbol* s = lookup(callee->left->lower);
        if (s && s->kind == SymKind::ExcClass) {
            markUsed(s, false);
            const bool fmt = callee->lower == "createfmt";
            if (callee->lower != "create" && !fmt) {
                error(callee->pos, "Unknown identifier '" + callee->text + "'");
                return err;
            }
            if (e->args.size() != (fmt ? 2u : 1u)) {
                error(p, std::string("Wrong number of parameters in call to '") + (fmt ? "CreateFmt" : "Create") + "'");
                return err;
            }
            // CreateFmt(F, Args) is Create(Format(F, Args)) with the engine's own Format
            Symbol* format = fmt ? systemSymbol("format") : nullptr;
            if (fmt && !format) {
                error(p, "Missing built-in 'Format'");
                return err;
            }
            Val m = fmt ? callRoutine(format, e, e->args, p) : expr(e->args[0], tString);
            m = convert(m, tString, e->args[0]->pos);
            if (m.type->isError) return err;
            int r = toReg(m);
            int t = temp();
            emit(OP_EXCNEW, t, r, s->index);
            // The message is released only after OP_EXCNEW has read it. The exception object
            // itself is owned by the result, and lastResult is cleared because an OP_RELEASE may
            // now follow the instruction that made it.
            freeVal(m);
            Val v;
            v.type = tException;
            v.reg = t;
            v.owned = true;
            lastResult = -1;
            return v;
        }
    }
    Val fn;
    if (callee->kind == ExprKind::Field) {
        // base is compiled once and then offered to class references, to objects and to plain
        // fields in turn. Methods must be found before fieldAccess, which would pass on no
        // arguments.
        Val base = lvalue(callee->left);
        if (base.type->isError) return err;
        if (Val v; classRefMember(base, callee->lower, callee->text, e->args, callee->pos, v)) return v;
        if (isClassValue(base))
            return classMember(base, callee->lower, callee->text, e->args, false, e->hasParens, callee->pos);
        fn = fieldAccess(base, callee);
        if (fn.loc.kind != Loc::None && !fn.type->isAggregate() && fn.reg < 0) fn = load(fn.loc);
    } else {
        fn = expr(callee);
    }
    if (fn.type->isError) return err;
    if (fn.type->isProcType()) return callMethodValue(fn, e->args, p);
    if (!e->hasParens && !asStatement) return fn;
    error(p, "Procedure or function expected");
    return err;
}

Val Compiler::Impl::typeCast(Type* t, Expr* arg, Pos p) {
    Val err;
    err.type = tError;
    // The target type is passed as a hint, so that the name of a routine cast to a procedure type
    // is not called.
    Val v = expr(arg, t);
    if (v.type->isError) return err;
    if (t->isObject()) return classCast(t, v, p);
    // Ordinals convert among each other by an explicit cast, which cuts the value to the target
    // width. A floating value does not match here or further down, so Integer(1.5) is reported;
    // Trunc and Round exist for that.
    if (t->isOrdinal() && v.type->isOrdinal()) return convert(v, t, p, true);
    if (t->isFloat() && (v.type->isFloat() || v.type->isInteger())) return convert(v, t, p, true);
    if (t->kind == TypeKind::String && (v.type->kind == TypeKind::String || v.type->kind == TypeKind::Char))
        return convert(v, t, p);
    if (assignable(t, v)) return convert(v, t, p);
    error(p, "Invalid typecast from " + typeName(v.type) + " to " + typeName(t));
    return err;
}

void Compiler::Impl::passArgs(const ProcSig* sig, const std::vector<Expr*>& args, int argBase, int firstParam,
                              Pos p, const std::string& name, std::vector<int>& release, bool host,
                              const std::vector<int>& areas, std::vector<Val>& pre) {
    // Fills the argument cells from argBase + firstParam upwards. The cells before that are for
    // the result and, in nested routines, the link. Each parameter takes the number of cells that
    // paramCells counted, and the error paths must advance cell as well, or the remaining
    // arguments would land in the wrong place.
    int cell = argBase + firstParam;
    // endCall of a call nested in a later argument emits and clears writeBacks. Entries added
    // straight away would be written back by that inner call, before the outer call has run.
    std::vector<std::pair<int, int>> mine;  // joined to writeBacks once nested calls are done
    for (size_t i = 0; i < sig->params.size(); ++i) {
        const Param& prm = sig->params[i];
        Type* pt = prm.type;
        if (i >= args.size()) {
            // a default value
            Val dv;
            // All three forms of the default are copied; toReg reads the one that belongs to the
            // type.
            ConstVal c;
            c.type = pt;
            c.i = prm.defInt;
            c.f = prm.defReal;
            c.s = prm.defStr;
            dv = constVal(c);
            toReg(dv, cell);
            cell += paramCells(pt);
            continue;
        }
        Expr* a = args[i];
        curPos = a->pos;
        if (pt->kind == TypeKind::Untyped) {
            // the variable's address and its type
            ElementRun run;
            Val v = a->kind == ExprKind::Index ? exprIndex(a, &run) : lvalue(a);
            // The two cells are counted before the checks, so that each continue leaves cell in
            // the right position. This is why the stores below use cell - 2 and cell - 1.
            cell += 2;
            if (v.type->isError) continue;
            if (v.loc.kind == Loc::None || v.isTypeRef) {
                error(a->pos, "Variable required");
                continue;
            }
            if (prm.mode != ParamMode::Const && v.loc.readOnly) error(a->pos, "Cannot assign to a read-only variable");
            // Types that hold references, and those whose cell is only a handle to something else,
            // have no plain bytes to offer as a buffer.
            if (v.type->kind == TypeKind::OpenArray || v.type->kind == TypeKind::ArrayOfConst || v.type->isProcType() ||
                v.type->isObject() || v.type->kind == TypeKind::Exception ||
                (v.type->kind == TypeKind::DynArray && v.type->elem->isManaged()) ||
                (v.type->isAggregate() && v.type->isManaged())) {
                error(a->pos, "Type " + typeName(v.type) + " cannot be used as a buffer");
                continue;
            }
            markUsed(v.loc.sym, prm.mode != ParamMode::Const);
            if (v.loc.sym) v.loc.sym->used = true;
            emit(OP_MOV, cell - 2, addrOf(v.loc));
            if (run.reg >= 0) {
                // The second cell packs two numbers: the count of elements from the index onwards
                // in the upper 32 bits, the type index with the marker kUntypedRun in the lower
                // ones. Without an index only the type index is passed.
                emit(OP_SHLK_I64, run.reg, run.reg, 32);
                emit(OP_ORK, cell - 1, run.reg, kUntypedRun | typeIndex(v.type));
            } else {
                emit(OP_LOADI, cell - 1, typeIndex(v.type));
            }
            continue;
        }
        const bool byRef = prm.mode == ParamMode::Var || prm.mode == ParamMode::Out;
        // A var or out parameter receives an address, so the argument must have a location and may
        // not be read-only.
        if (byRef && pt->kind != TypeKind::OpenArray) {
            Val v = lvalue(a);
            if (v.type->isError) {
                cell += 1;
                continue;
            }
            if (v.loc.kind == Loc::None) {
                error(a->pos, "Variable required");
                cell += 1;
                continue;
            }
            if (v.loc.readOnly) error(a->pos, "Cannot assign to a read-only variable");
            // The callee writes through the address using its own idea of the type, so both must
            // agree. Simple types of the same kind will do, for example two Strings; enumerations,
            // procedure types and aggregates need the same root type, and dynamic arrays the same
            // element type.
            bool same = rootType(v.type) == rootType(pt) ||
                        (v.type->kind == pt->kind && !pt->isAggregate() && pt->kind != TypeKind::Enum &&
                         !pt->isProcType() && pt->kind != TypeKind::DynArray) ||
                        (pt->kind == TypeKind::DynArray && v.type->kind == TypeKind::DynArray &&
                         rootType(pt->elem) == rootType(v.type->elem));
            if (!same)
                error(a->pos, "Types of actual and formal var parameters must be identical");
            markUsed(v.loc.sym, true);
            // The callee may read as well as write the variable, so it counts as both.
            if (v.loc.sym) v.loc.sym->used = true;
            int ad = addrOf(v.loc);
            const int code = packCode(pt);
            if (host && code && (v.loc.ref || v.loc.kind == Loc::DynElem) && areas[i] >= 0) {
                // host routines see whole cells: the element goes through a cell
                // of its own and is written back after the call
                emit(OP_MOV, areas[i] + 1, ad);
                emit(OP_RGET, areas[i], ad, code);
                emit(OP_ADDRL, cell, areas[i]);
                mine.push_back({areas[i], code});
            } else {
                emit(OP_MOV, cell, ad);
            }
            cell += 1;
            continue;
        }
        if (pt->kind == TypeKind::ArrayOfConst) {
            if (a->kind == ExprKind::Name) {
                // an array of const parameter passed on as it is
                Symbol* s = lookup(a->lower);
                // The two cells of the parameter are passed on unchanged, so no new elements are
                // made and the callee sees the same array.
                if (s && s->kind == SymKind::Var && s->type->kind == TypeKind::ArrayOfConst) {
                    Val v = lvalue(a);
                    if (v.loc.kind == Loc::Slot) {
                        markUsed(v.loc.sym, false);
                        emit(OP_MOV, cell, v.loc.reg + v.loc.off);
                        emit(OP_MOV, cell + 1, v.loc.reg + v.loc.off + 1);
                        cell += 2;
                        continue;
                    }
                }
            }
            if (a->kind != ExprKind::SetCons) {
                error(a->pos, "Array constructor '[...]' expected");
                cell += 2;
                continue;
            }
            int n = int(a->args.size());
            int area = areas[i];
            for (int k = 0; k < n; ++k) {
                Val v = expr(a->args[size_t(k)]);
                if (v.type->isError) continue;
                int kind;
                Type* vt = v.type;
                // A subrange is classified by the type it is based on. Cardinal goes as VtInt64,
                // since its upper half does not fit in a 32-bit integer.
                const Type* root = vt->base ? vt->base : vt;
                if (root->kind == TypeKind::Int64 || root->kind == TypeKind::Cardinal) kind = VtInt64;
                else if (vt->isInteger() || vt->kind == TypeKind::Enum) kind = VtInteger;
                else if (vt->kind == TypeKind::Boolean) kind = VtBoolean;
                else if (vt->kind == TypeKind::Char) kind = VtChar;
                else if (vt->isFloat()) kind = VtExtended;
                else if (vt->kind == TypeKind::String) kind = VtAnsiString;
                else if (vt->isReference() && vt->kind != TypeKind::DynArray) kind = VtPointer;
                else {
                    error(a->args[size_t(k)]->pos, "Type " + typeName(vt) + " cannot be passed in an array of const");
                    continue;
                }
                if (v.isConst && vt->kind == TypeKind::Char && v.c.type->kind == TypeKind::String) kind = VtChar;
                // Each element takes two cells, kind first and value second: element 3 has its
                // kind at area + 6 and its value at area + 7. Owned values are released after the
                // call, since the callee only borrows them.
                emit(OP_LOADI, area + 2 * k, kind);
                toReg(v, area + 2 * k + 1);
                if (v.owned) release.push_back(area + 2 * k + 1);
            }
            emit(OP_ADDRL, cell, area);
            // The second cell is the number of elements, and for [] it is 0; argAreas still
            // reserves one cell, so that the address is a real one.
            emit(OP_LOADI, cell + 1, n);
            cell += 2;
            continue;
        }
        if (pt->kind == TypeKind::OpenArray) {
            Type* et = pt->elem;
            if (a->kind == ExprKind::SetCons && byRef) {
                error(a->pos, "Variable required");
                cell += 2;
                continue;
            }
            if (a->kind == ExprKind::SetCons) {
                int n = int(a->args.size());
                int area = areas[i];
                for (int k = 0; k < n; ++k) {
                    Val v = expr(a->args[size_t(k)], et);
                    Loc l;
                    l.kind = Loc::Slot;
                    l.reg = area + k * et->cells;
                    l.type = et;
                    // Strings and other references are put in place without raising their count,
                    // as the array exists only for the call. Those made for the occasion are noted
                    // for release afterwards. Other element types go through store, which converts
                    // and packs them.
                    if (et->isManagedScalar()) {
                        // borrowed for the call
                        v = convert(v, et, a->args[size_t(k)]->pos);
                        toReg(v, l.reg);
                        if (v.owned) release.push_back(l.reg);
                    } else {
                        store(l, v, a->args[size_t(k)]->pos);
                    }
                }
                emit(OP_ADDRL, cell, area);
                emit(OP_LOADI, cell + 1, n);
                cell += 2;
                continue;
            }
            Val v = lvalue(a);
            if (v.type->isError) {
                cell += 2;
                continue;
            }
            if (byRef && (v.loc.kind == Loc::None || v.loc.readOnly)) {
                error(a->pos, v.loc.kind == Loc::None ? "Variable required" : "Cannot assign to a read-only variable");
                cell += 2;
                continue;
            }
            Type* vt = v.type;
            if ((vt->kind == TypeKind::StaticArray || vt->kind == TypeKind::DynArray || vt->kind == TypeKind::OpenArray) &&
                rootType(vt->elem) == rootType(et)) {
                if (vt->kind == TypeKind::StaticArray) {
                    Loc l = locOf(v, a->pos);
                    int ad = addrOf(l);
                    emit(OP_MOV, cell, ad);
                    // The callee always counts from 0, so array[3..7] arrives as an address and a
                    // length of 5.
                    emit(OP_LOADI, cell + 1, int(vt->index->high - vt->index->low + 1));
                } else if (vt->kind == TypeKind::DynArray) {
                    // An array returned by a function has no variable to keep it. It is held in a
                    // cell below the arguments, where the callee's frame cannot overwrite it, and
                    // released after the call.
                    const bool made = v.owned && areas[i] >= 0;
                    int r = made ? toReg(v, areas[i]) : toReg(v);
                    if (made) release.push_back(areas[i]);
                    emit(OP_DDATA, cell, r);
                    emit(OP_DLEN, cell + 1, r);
                } else {
                    // An open array passed on keeps its address and length; both are read from the
                    // current frame.
                    emit(OP_MOV, cell, v.loc.reg + v.loc.off);
                    emit(OP_MOV, cell + 1, v.loc.reg + v.loc.off + 1);
                }
                if (v.loc.sym) markUsed(v.loc.sym, byRef);
            } else {
                error(a->pos, "Type mismatch: expected " + typeName(pt) + ", found " + typeName(vt));
            }
            cell += 2;
            continue;
        }
        // Aggregate arguments were already evaluated by argAreas. Compiling them again would emit
        // their calls a second time.
        Val v = i < pre.size() && pre[i].type ? pre[i] : expr(a, pt);
        if (v.type->isError) {
            cell += 1;
            continue;
        }
        if (pt->isProcType() && v.routine == nullptr && v.type->kind == TypeKind::None) {
        }
        if (pt->isProcType() && !v.routine && a->kind == ExprKind::Name) {
            // a routine name given for a procedure value
        }
        if (!assignable(pt, v)) {
            error(a->pos, "Type mismatch: expected " + typeName(pt) + ", found " + typeName(v.type));
            cell += 1;
            continue;
        }
        if (v.routine) {
            const ProcSig* rs = v.routine->sig;
            if (!rs || rs->params.size() != pt->sig.params.size() || (rs->result != nullptr) != (pt->sig.result != nullptr)) {
                error(a->pos, "Type mismatch: expected " + typeName(pt) + ", found procedure '" + v.routine->name + "'");
            }
            emit(OP_LOADF, cell, v.routine->index);
            cell += 1;
            continue;
        }
        v = convert(v, pt, a->pos);
        if (pt->isAggregate()) {
            Loc l = locOf(v, a->pos);
            int ad = addrOf(l);
            // Aggregates travel by address, in one cell, whatever their size.
            emit(OP_MOV, cell, ad);
            cell += 1;
            continue;
        }
        toReg(v, cell);
        if (pt->isManagedScalar()) {
            // A host routine only borrows its arguments, so an owned temporary is released here
            // after the call. A script routine releases its own parameters: an owned value is
            // handed over, but a string from a variable needs one more reference, or the variable
            // would lose its own.
            if (host) {
                if (v.owned) release.push_back(cell);
            } else if (!v.owned) {
                emit(OP_ADDREF, cell);  // the callee releases its parameters
            }
        }
        cell += 1;
    }
    writeBacks.insert(writeBacks.end(), mine.begin(), mine.end());
    (void)p;
    (void)name;
}

// Array constructors given for open array parameters need room below the
// argument cells, which become the callee's frame.
// Aggregate values computed into temporaries (record results, set
// constructors) are evaluated there too, before the argument cells.
std::vector<int> Compiler::Impl::argAreas(const ProcSig* sig, const std::vector<Expr*>& args, std::vector<Val>& pre) {
    // Entries stay -1 for parameters that need no area, and a pre entry without a type means that
    // passArgs still has to compile the argument.
    std::vector<int> areas(sig->params.size(), -1);
    pre.assign(sig->params.size(), Val());
    for (size_t i = 0; i < sig->params.size() && i < args.size(); ++i) {
        Type* pt = sig->params[i].type;
        ParamMode mode = sig->params[i].mode;
        if (pt->isAggregate() && mode != ParamMode::Var && mode != ParamMode::Out) {
            // Evaluated now because a call in the argument needs cells of its own; its result
            // stays below the argument cells of the outer call.
            Val v = expr(args[i], pt);
            if (v.type->isError) v.type = tError;
            // a set constructor gets its cells here too, not above the arguments
            if (v.isConst && v.type->kind == TypeKind::Set && assignable(pt, v))
                v = setTemp(convert(v, pt, args[i]->pos), args[i]->pos);
            pre[i] = v;
            continue;
        }
        if ((mode == ParamMode::Var || mode == ParamMode::Out) && packCode(pt)) {
            areas[i] = temp(2);  // a packed element's value and reference around a host call
            continue;
        }
        if (pt->kind == TypeKind::OpenArray && args[i]->kind != ExprKind::SetCons) {
            areas[i] = temp();  // a dynamic array made for the call, released after it
            continue;
        }
        if (args[i]->kind != ExprKind::SetCons) continue;
        int n = int(args[i]->args.size());
        // At least one cell is taken even for an empty constructor, so the area always has a valid
        // number. An array of const needs two cells for each element: three elements take 6.
        if (pt->kind == TypeKind::ArrayOfConst) areas[i] = temp(std::max(2 * n, 1));
        else if (pt->kind == TypeKind::OpenArray) areas[i] = temp(std::max(n * pt->elem->cells, 1));
    }
    return areas;
}

Val Compiler::Impl::callRoutine(Symbol* s, Expr* callExpr, const std::vector<Expr*>& args, Pos p) {
    Val err;
    err.type = tError;
    const ProcSig* sig = s->sig;
    // Parameters with a default may be left out at the end of the list; passArgs fills them in.
    // The required count is therefore the number without one.
    size_t required = 0;
    for (auto& prm : sig->params)
        if (!prm.hasDefault) ++required;
    if (args.size() < required || args.size() > sig->params.size()) {
        error(callExpr && !args.empty() ? args.size() > sig->params.size() ? args[sig->params.size()]->pos : p : p,
              "Wrong number of parameters in call to '" + s->name + "'");
        return err;
    }
    bool host = s->kind == SymKind::Host;
    int area = -1;
    // An aggregate result is written into an area of the caller, taken before the arguments so
    // that it outlives the call.
    if (sig->result && sig->result->isAggregate()) area = temp(sig->result->cells);
    int cells = 0;
    for (auto& prm : sig->params)
        cells += paramCells(prm.type);
    bool link = !host && s->routineLevel > 0;
    // Cell 0 of the call is for the result. Nested routines also get the frame of their enclosing
    // routine in cell 1, which moves the parameters up by one.
    int firstParam = link ? 2 : 1;
    std::vector<Val> pre;
    // Must run before argBase is taken. Everything from argBase upwards becomes the callee's
    // frame, so values that have to survive the call need lower cells.
    std::vector<int> areas = argAreas(sig, args, pre);
    int argBase = temp(firstParam + cells);
    if (area >= 0) {
        // zero the result area so a managed result starts empty
        if (sig->result->isManaged()) emit(OP_ZERO, area, sig->result->cells);
    }
    std::vector<int> release;
    passArgs(sig, args, argBase, firstParam, p, s->name, release, host, areas, pre);
    curPos = p;
    if (link) {
        // Finds the frame in which the callee was declared. Depth 0 means the callee is nested
        // directly in the current routine, so its own frame is passed. From level 2, calling a
        // routine with routineLevel 2 gives depth 1: both share the enclosing frame one level up.
        int depth = f->level - (s->routineLevel - 1);
        if (depth == 0) emit(OP_ADDRL, argBase + 1, 0);
        else emit(OP_LINK, argBase + 1, depth);
    }
    if (area >= 0) emit(OP_ADDRL, argBase, area);
    if (host) emit(OP_CALLH, argBase, s->index, checkLiterals(s, args));
    else emit(OP_CALL, argBase, s->index);
    endCall(argBase, release, pre);
    if (!sig->result) {
        Val v;
        v.type = tVoid;
        return v;
    }
    Val v;
    v.type = sig->result;
    if (area >= 0) {
        // The value is in its own area, so the argument cells, including the one that endCall
        // keeps, can all be given back.
        f->top = argBase;
        v.loc.kind = Loc::Slot;
        v.loc.reg = area;
        v.loc.type = sig->result;
        v.owned = sig->result->isManaged();  // its references are released after use
        return v;
    }
    // A scalar result comes back in the first cell of the call. If it is managed, the caller now
    // owns it and must release it or hand it on.
    v.reg = argBase;
    v.owned = sig->result->isManagedScalar();
    return v;
}

// After a call: releases the references lent to it, frees aggregates evaluated
// for it, and gives back the temporaries above its result.
void Compiler::Impl::endCall(int argBase, const std::vector<int>& release, std::vector<Val>& pre) {
    // Packed elements are written back first, while their values and addresses are still in place.
    // Then come the releases, and last the aggregates computed for the call. Finally top drops to
    // just above argBase, which protects a scalar result, and lastResult is cleared so that
    // nothing from the call gets redirected.
    for (auto [area, code] : writeBacks) emit(OP_RSET, area + 1, area, code);
    writeBacks.clear();
    for (int r : release) emit(OP_RELEASE, r);
    for (auto& v : pre)
        if (v.type && v.owned && v.loc.kind != Loc::None) freeVal(v);
    f->top = argBase + 1;
    lastResult = -1;
}

Val Compiler::Impl::callMethodValue(Val fn, const std::vector<Expr*>& args, Pos p) {
    Val err;
    err.type = tError;
    // Follows callRoutine, with two differences: the count must match exactly, as default values
    // are not applied here, and there is no link cell, because nested routines cannot become
    // procedure values.
    const ProcSig* sig = &fn.type->sig;
    if (args.size() != sig->params.size()) {
        error(p, "Wrong number of parameters in call");
        return err;
    }
    // The routine value is fetched before the argument cells are taken, so that it lies below the
    // callee's frame and is not overwritten while the arguments are prepared.
    int fr = toReg(fn);
    int area = -1;
    if (sig->result && sig->result->isAggregate()) area = temp(sig->result->cells);
    int cells = 0;
    for (auto& prm : sig->params)
        cells += paramCells(prm.type);
    std::vector<Val> pre;
    std::vector<int> areas = argAreas(sig, args, pre);
    int argBase = temp(1 + cells);
    if (area >= 0 && sig->result->isManaged()) emit(OP_ZERO, area, sig->result->cells);
    std::vector<int> release;
    // Host is false here, so borrowed references are counted once more, as for a script routine.
    passArgs(sig, args, argBase, 1, p, "", release, false, areas, pre);
    curPos = p;
    if (area >= 0) emit(OP_ADDRL, argBase, area);
    emit(OP_CALLM, argBase, fr);
    endCall(argBase, release, pre);
    Val v;
    if (!sig->result) {
        v.type = tVoid;
        return v;
    }
    v.type = sig->result;
    if (area >= 0) {
        v.loc.kind = Loc::Slot;
        v.loc.reg = area;
        v.loc.type = sig->result;
        v.owned = sig->result->isManaged();
        return v;
    }
    v.reg = argBase;
    v.owned = sig->result->isManagedScalar();
    return v;
}

// Calls a built-in written in C++ (declared by text in the system scope).
Val Compiler::Impl::sysCall(const char* name, std::vector<Val> args, Pos p) {
    Val err;
    err.type = tError;
    // Takes arguments that are already compiled and gives each parameter one cell, which suits
    // only routines with simple parameters. A missing declaration is reported as an error at the
    // place of use.
    Symbol* s = systemSymbol(lowerCase(name));
    if (!s || s->kind != SymKind::Host) {
        error(p, std::string("Missing built-in '") + name + "'");
        return err;
    }
    const ProcSig* sig = s->sig;
    int argBase = temp(1 + int(sig->params.size()));
    std::vector<int> release;
    for (size_t i = 0; i < sig->params.size() && i < args.size(); ++i) {
        Val v = convert(args[i], sig->params[i].type, p);
        toReg(v, argBase + 1 + int(i));
        if (v.owned) release.push_back(argBase + 1 + int(i));
    }
    emit(OP_CALLH, argBase, s->index);
    std::vector<Val> none;
    endCall(argBase, release, none);
    Val v;
    v.type = sig->result ? sig->result : tVoid;
    v.reg = argBase;
    v.owned = sig->result && sig->result->isManagedScalar();
    return v;
}

// Copy takes strings (a host function) and dynamic arrays (here): the first
// argument's type decides, read from the designator before it is compiled.
const Type* Compiler::Impl::peekType(Expr* e) {
    // Reads the type of a designator from the symbols alone, without emitting code or reporting
    // anything. nullptr means unknown, and exprCall then treats Copy as the string routine.
    switch (e->kind) {
    case ExprKind::Name: {
        Symbol* s = lookup(e->lower);
        if (!s) return nullptr;
        if (s->kind == SymKind::Var || s->kind == SymKind::Const) return s->type;
        if ((s->kind == SymKind::Routine || s->kind == SymKind::Host) && s->sig) return s->sig->result;
        return nullptr;
    }
    case ExprKind::Call: return e->left ? peekType(e->left) : nullptr;
    case ExprKind::Index: {
        const Type* t = peekType(e->left);
        // Each index takes one array level off. Anything that is not an array, a string included,
        // ends the walk with nullptr.
        for (size_t k = 0; t && k < e->args.size(); ++k)
            t = t->kind == TypeKind::DynArray || t->kind == TypeKind::StaticArray || t->kind == TypeKind::OpenArray
                    ? t->elem : nullptr;
        return t;
    }
    case ExprKind::Field: {
        const Type* t = peekType(e->left);
        if (!t || t->kind != TypeKind::Record) return nullptr;
        for (auto& f : t->fields)
            if (f.lower == e->lower) return f.type;
        return nullptr;
    }
    default: return nullptr;
    }
}

// Copy(A) and Copy(A, Index, Count) of a dynamic array: a new array; the
// range is clipped to the elements there are, as for strings.
Val Compiler::Impl::copyArray(const std::vector<Expr*>& args, Pos p) {
    Val err;
    err.type = tError;
    if (args.size() != 1 && args.size() != 3) {
        error(p, "Wrong number of parameters: Copy of an array takes 1 or 3");
        return err;
    }
    Val a = expr(args[0]);
    if (a.type->isError) return err;
    int ra = toReg(a);
    // Start and count must lie in neighbouring cells, as OP_DCOPY is given only the first one.
    int range = temp(2);
    if (args.size() == 3) {
        for (int k = 0; k < 2; ++k) {
            Val v = expr(args[size_t(k) + 1]);
            if (!v.type->isInteger()) {
                if (!v.type->isError)
                    error(args[size_t(k) + 1]->pos, "Type mismatch: expected Integer, found " + typeName(v.type));
                return err;
            }
            toReg(v, range + k);
        }
    } else {
        emit(OP_LOADI, range, 0);
        // Copying everything is written as start 0 with the largest count; clipping to the real
        // length does the rest.
        emit(OP_LOADI, range + 1, INT32_MAX);
    }
    int d = temp();
    emit(OP_DCOPY, d, ra, range);
    Type* t = a.type;
    // A source array that came from a function is released once the copy exists. The new array is
    // owned by the result.
    freeVal(a);
    return result(t, d, true);
}

Val Compiler::Impl::callBuiltin(Symbol* s, const std::vector<Expr*>& args, Pos p, bool asStatement) {
    Val err;
    err.type = tError;
    // Checks the number of arguments and reports it at the call; each case returns the error value
    // when it fails.
    auto argc = [&](size_t lo, size_t hi) {
        if (args.size() < lo || args.size() > hi) {
            error(p, "Wrong number of parameters in call to '" + s->name + "'");
            return false;
        }
        return true;
    };
    ConstVal cv;
    Expr fake;
    auto needOrdinal = [&](Val& v, Expr* a) {
        if (v.type->isError) return false;
        if (!v.type->isOrdinal()) {
            error(a->pos, "Ordinal type expected");
            return false;
        }
        return true;
    };
    switch (Builtin(s->index)) {
    case BiLength: {
        if (!argc(1, 1)) return err;
        // lvalue is used and not expr, so that static and open arrays keep their type and
        // location, and nothing is read from them to find the length.
        Val v = lvalue(args[0]);
        if (v.type->isError) return err;
        if (v.isConst) {
            if (v.type->kind == TypeKind::String || v.type->kind == TypeKind::Char) {
                ConstVal c;
                c.type = tInteger;
                c.i = v.type->kind == TypeKind::Char ? 1 : int64_t(v.c.s.size());
                return constVal(c);
            }
        }
        Type* t = v.type;
        int d = -1;
        if (t->kind == TypeKind::String || t->kind == TypeKind::DynArray) {
            int r = toReg(v);
            d = temp();
            emit(t->kind == TypeKind::String ? OP_SLEN : OP_DLEN, d, r);
            freeVal(v);
            return result(tInteger, d);
        }
        if (t->kind == TypeKind::StaticArray) {
            ConstVal c;
            c.type = tInteger;
            // Known from the type alone: array[3..7] has length 5, whatever it holds.
            c.i = t->index->high - t->index->low + 1;
            return constVal(c);
        }
        if ((t->kind == TypeKind::OpenArray || t->kind == TypeKind::ArrayOfConst) && v.loc.kind == Loc::Slot) {
            Val r;
            r.type = tInteger;
            // The length of an open array is already in the second cell of the parameter, so the
            // Val simply names that register.
            r.reg = v.loc.reg + v.loc.off + 1;
            return r;
        }
        if (t->kind == TypeKind::Char) {
            ConstVal c;
            c.type = tInteger;
            c.i = 1;
            return constVal(c);
        }
        error(args[0]->pos, "Type mismatch: Length needs a string or an array");
        return err;
    }
    case BiSetLength: {
        if (!argc(2, 9)) return err;
        Val v = lvalue(args[0]);
        if (v.type->isError) return err;
        if (v.loc.kind == Loc::None || v.loc.readOnly) {
            error(args[0]->pos, "Variable required");
            return err;
        }
        markUsed(v.loc.sym, true);
        if (args.size() > 2) {
            // SetLength(A, n, m, ...): every element of every level gets the next length
            const Type* t = v.type;
            // Checks all levels before the length instruction is emitted: k - 1 is the number of
            // levels found so far. For an array of array, SetLength(A, 2, 3, 4) stops at k = 3 and
            // reports 2 dimensions.
            for (size_t k = 1; k < args.size(); ++k, t = t->elem) {
                if (t->kind != TypeKind::DynArray) {
                    error(args[k]->pos, "Too many dimensions: " + typeName(v.type) + " has " +
                                            std::to_string(k - 1));
                    return err;
                }
            }
            int a = addrOf(v.loc);
            // The lengths go into consecutive cells, outermost level first, because the
            // instruction gets only the first cell and the count.
            int lens = temp(int(args.size()) - 1);
            for (size_t k = 1; k < args.size(); ++k) {
                Val n = expr(args[k]);
                if (!n.type->isInteger()) {
                    if (!n.type->isError)
                        error(args[k]->pos, "Type mismatch: expected Integer, found " + typeName(n.type));
                    return err;
                }
                toReg(n, lens + int(k) - 1);
            }
            emit(OP_SETLENN, a, lens, int(args.size()) - 1, typeIndex(v.type->elem));
            Val r;
            r.type = tVoid;
            return r;
        }
        Val n = expr(args[1]);
        if (!n.type->isInteger()) {
            if (!n.type->isError) error(args[1]->pos, "Type mismatch: expected Integer, found " + typeName(n.type));
            return err;
        }
        int a = addrOf(v.loc);
        int rn = toReg(n);
        if (v.type->kind == TypeKind::String) emit(OP_SETLENS, a, rn);
        else if (v.type->kind == TypeKind::DynArray) emit(OP_SETLEN, a, rn, 0, typeIndex(v.type->elem));
        else error(args[0]->pos, "Type mismatch: SetLength needs a string or a dynamic array");
        Val r;
        r.type = tVoid;
        return r;
    }
    case BiHigh:
    case BiLow: {
        if (!argc(1, 1)) return err;
        bool high = s->index == BiHigh;
        Val v = lvalue(args[0]);
        if (v.type->isError) return err;
        Type* t = v.type;
        ConstVal c;
        // For a static array the bounds of the index type are meant, so from here on it is treated
        // like that type. The result is a constant.
        if (t->kind == TypeKind::StaticArray) t = t->index;
        if (t->isOrdinal()) {
            c.type = t->isInteger() ? (fitsI32(t->low) && fitsI32(t->high) ? tInteger : tInt64) : t;
            c.i = high ? t->high : t->low;
            return constVal(c);
        }
        if (!high) {
            // Strings count from 1, dynamic and open arrays from 0.
            if (t->kind == TypeKind::String) c.i = 1;
            c.type = tInteger;
            return constVal(c);
        }
        if (t->kind == TypeKind::String || t->kind == TypeKind::DynArray) {
            int r = toReg(v);
            int d = temp();
            emit(t->kind == TypeKind::String ? OP_SLEN : OP_DLEN, d, r);
            // The highest index is one less than the length, so an empty array gives -1 and a loop
            // from 0 to High does not run. A string needs no correction, as it starts at 1.
            if (t->kind == TypeKind::DynArray) emit(OP_ADDK_I32, d, d, -1);
            return result(tInteger, d);
        }
        if ((t->kind == TypeKind::OpenArray || t->kind == TypeKind::ArrayOfConst) && v.loc.kind == Loc::Slot) {
            int d = temp();
            emit(OP_ADDK_I32, d, v.loc.reg + v.loc.off + 1, -1);
            return result(tInteger, d);
        }
        error(args[0]->pos, "Type mismatch: ordinal type or array expected");
        return err;
    }
    case BiInc:
    case BiDec: {
        if (!argc(1, 2)) return err;
        Val v = lvalue(args[0]);
        if (v.type->isError) return err;
        if (v.loc.kind == Loc::None || !v.type->isOrdinal()) {
            error(args[0]->pos, "Ordinal variable expected");
            return err;
        }
        if (v.loc.readOnly) {
            error(args[0]->pos, "Cannot assign to a read-only variable");
            return err;
        }
        markUsed(v.loc.sym, true);
        if (v.loc.sym) v.loc.sym->used = true;
        Type* t = v.type;
        // Cardinal and the non-integer ordinals are calculated in 64 bits, as is Int64; the other
        // integer types use the 32-bit forms.
        bool i64 = t->kind == TypeKind::Int64 || t->kind == TypeKind::Cardinal || !t->isInteger();
        int sign = s->index == BiInc ? 1 : -1;
        Loc l = v.loc;
        int cur;
        if (l.kind == Loc::DynElem || l.kind == Loc::Ptr || l.kind == Loc::Global) {
            if (l.kind == Loc::DynElem) {
                // The element's address is computed once and serves for reading and for writing
                // back, so the index is applied a single time. Its pack code must move into ref,
                // as the pointer form no longer knows the element width by itself.
                int a = addrOf(l);
                l.ref = packCode(l.type);
                l.kind = Loc::Ptr;
                l.reg = a;
                l.off = 0;
            }
            cur = load(l).reg;
        } else {
            cur = l.reg + l.off;
        }
        // A local variable is changed in its own register and needs no store. All other locations
        // are read into a register, changed there and written back at the end.
        int dst = l.kind == Loc::Slot ? cur : temp();
        if (args.size() == 2) {
            Val n = expr(args[1]);
            if (!n.type->isInteger()) {
                if (!n.type->isError) error(args[1]->pos, "Type mismatch: expected Integer, found " + typeName(n.type));
                return err;
            }
            if (n.isConst && fitsI32(n.c.i * sign)) {
                // Dec with a constant becomes an addition of the negative: Dec(x, 5) adds -5.
                emit(i64 ? OP_ADDK_I64 : OP_ADDK_I32, dst, cur, int(n.c.i * sign));
            } else {
                int rn = toReg(n);
                emit(sign > 0 ? (i64 ? OP_ADD_I64 : OP_ADD_I32) : (i64 ? OP_SUB_I64 : OP_SUB_I32), dst, cur, rn);
            }
        } else {
            emit(i64 ? OP_ADDK_I64 : OP_ADDK_I32, dst, cur, sign);
        }
        int norm = t->isInteger() ? normalizeOp(t) : -1;
        // Narrow types wrap as they would in memory: Inc on a Byte of 255 gives 256, which
        // OP_ZEXT8 turns into 0. Integer is left out because its 32-bit instruction was used.
        if (norm >= 0 && t->kind != TypeKind::Integer) emit(norm, dst, dst);
        if (l.kind == Loc::Global) emit(OP_GSET, l.reg + l.off, dst);
        else if (l.kind == Loc::Ptr && l.ref) emit(OP_RSET, l.reg, dst, l.ref);
        else if (l.kind == Loc::Ptr) emit(OP_PSET, l.reg, l.off, dst);
        Val r;
        r.type = tVoid;
        return r;
    }
    case BiOrd: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (!needOrdinal(v, args[0])) return err;
        if (v.isConst) {
            ConstVal c = v.c;
            if (c.type->kind == TypeKind::String) c.i = uint8_t(c.s[0]);
            c.type = c.type->kind == TypeKind::Int64 ? tInt64 : tInteger;
            return constVal(c);
        }
        // The register already holds the ordinal, so only the type changes. Cardinal goes to
        // Int64, since values above 2147483647 do not fit an Integer.
        v.type = v.type->kind == TypeKind::Int64 || v.type->kind == TypeKind::Cardinal ? tInt64 : tInteger;
        return v;
    }
    case BiChr: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (v.type->isError) return err;
        if (!v.type->isInteger()) {
            error(args[0]->pos, "Type mismatch: expected Integer, found " + typeName(v.type));
            return err;
        }
        // The explicit cast keeps the low byte, the same rule that constExpr applies to constants.
        return convert(v, tChar, p, true);
    }
    case BiSucc:
    case BiPred: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (!needOrdinal(v, args[0])) return err;
        int d = s->index == BiSucc ? 1 : -1;
        if (v.isConst) {
            ConstVal c = v.c;
            c.i += d;
            return constVal(c);
        }
        int r = toReg(v);
        int t = temp();
        emit(OP_ADDK_I64, t, r, d);
        Val out = result(v.type, t);
        if (v.type->isInteger()) return convert(out, v.type, p, true);
        return out;
    }
    case BiOdd: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (v.type->isError) return err;
        if (!v.type->isInteger()) {
            error(args[0]->pos, "Type mismatch: expected Integer, found " + typeName(v.type));
            return err;
        }
        int r = toReg(v);
        int one = temp();
        emit(OP_LOADI, one, 1);
        int t = temp();
        // The lowest bit is 1 for odd numbers, negative ones included, and it is at the same time
        // a proper Boolean value.
        emit(OP_AND, t, r, one);
        return result(tBool, t);
    }
    case BiAbs:
    case BiSqr: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (v.type->isError) return err;
        if (!v.type->isInteger() && !v.type->isFloat()) {
            error(args[0]->pos, "Type mismatch: number expected, found " + typeName(v.type));
            return err;
        }
        bool fl = v.type->isFloat();
        Type* rt = fl ? tDouble : v.type->kind == TypeKind::Int64 || v.type->kind == TypeKind::Cardinal ? tInt64 : tInteger;
        int r = toReg(v);
        int t = temp();
        if (s->index == BiAbs) emit(fl ? OP_ABS_F : OP_ABS_I, t, r);
        else emit(fl ? OP_MUL_F : rt == tInt64 ? OP_MUL_I64 : OP_MUL_I32, t, r, r);
        Val out = result(rt, t);
        if (!fl && s->index == BiAbs && rt == tInteger) return convert(out, tInteger, p, true);
        return out;
    }
    case BiSqrt:
    case BiFrac:
    case BiInt:
    case BiRound:
    case BiTrunc: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (v.type->isError) return err;
        if (!v.type->isInteger() && !v.type->isFloat()) {
            error(args[0]->pos, "Type mismatch: number expected, found " + typeName(v.type));
            return err;
        }
        // An integer is already rounded; only its type becomes Int64, to match the result for
        // floating arguments.
        if ((s->index == BiRound || s->index == BiTrunc) && v.type->isInteger()) {
            v.type = tInt64;
            return v;
        }
        v = convert(v, tDouble, p);
        int r = toReg(v);
        int t = temp();
        switch (s->index) {
        case BiSqrt: emit(OP_SQRT_F, t, r); return result(tDouble, t);
        case BiFrac: emit(OP_FRAC_F, t, r); return result(tDouble, t);
        case BiInt: emit(OP_INT_F, t, r); return result(tDouble, t);
        case BiRound: emit(OP_ROUND, t, r); return result(tInt64, t);
        default: emit(OP_TRUNC, t, r); return result(tInt64, t);
        }
    }
    case BiInclude:
    case BiExclude: {
        if (!argc(2, 2)) return err;
        Val v = lvalue(args[0]);
        if (v.type->isError) return err;
        if (v.type->kind != TypeKind::Set || v.loc.kind == Loc::None) {
            error(args[0]->pos, "Set variable expected");
            return err;
        }
        markUsed(v.loc.sym, true);
        if (v.loc.sym) v.loc.sym->used = true;
        // The set's element type serves as a hint, and the family check below keeps elements of
        // another enumeration out.
        Val el = expr(args[1], v.type->elem);
        if (!needOrdinal(el, args[1])) return err;
        if (v.type->elem && !sameOrdinalFamily(v.type->elem, el.type)) {
            error(args[1]->pos, "Type mismatch: expected " + typeName(v.type->elem) + ", found " + typeName(el.type));
            return err;
        }
        int a = addrOf(v.loc);
        int r = toReg(el);
        emit(s->index == BiInclude ? OP_SETINCL : OP_SETEXCL, a, r);
        Val out;
        out.type = tVoid;
        return out;
    }
    case BiAssigned: {
        if (!argc(1, 1)) return err;
        Val v = expr(args[0]);
        if (v.type->isError) return err;
        // The literal nil has a type of its own and is turned away, as the question makes sense
        // only for a variable or a result.
        if (!v.type->isReference() || v.type->isNil) {
            error(args[0]->pos, "Type mismatch: Assigned needs a reference");
            return err;
        }
        int r = toReg(v);
        int z = temp();
        // nil is the cell value 0, so being assigned means being unequal to zero.
        emit(OP_LOADI, z, 0);
        int t = temp();
        emit(OP_NE_I, t, r, z);
        return result(tBool, t);
    }
    case BiSizeOf: {
        if (!argc(1, 1)) return err;
        Val v = lvalue(args[0]);
        if (v.type->isError) return err;
        ConstVal c;
        c.type = tInteger;
        c.i = sizeOfType(v.type);
        return constVal(c);
    }
    case BiWriteLn: {
        if (!argc(0, 1)) return err;
        int r;
        Val v;
        if (args.empty()) {
            r = temp();
            // Without an argument an empty line is written; 0 stands for the empty string, as in
            // toReg.
            emit(OP_LOADI, r, 0);
        } else {
            v = expr(args[0], tString);
            v = convert(v, tString, args[0]->pos);
            if (v.type->isError) return err;
            r = toReg(v);
        }
        emit(OP_WRITELN, r);
        freeVal(v);
        Val out;
        out.type = tVoid;
        return out;
    }
    case BiRandom: {
        if (!argc(0, 1)) return err;
        // Random without an argument and Random with a limit are two separate host routines,
        // reached through sysCall.
        if (args.empty()) return sysCall("RandomFloat__", {}, p);
        Val n = expr(args[0]);
        if (n.type->isError) return err;
        return sysCall("RandomRange__", {n}, p);
    }
    }
    (void)asStatement;
    (void)fake;
    (void)cv;
    return err;
}

// ---- assignment ----

// s[i] := c
void Compiler::Impl::assignStrIndex(Stmt* s) {
    // Strings are changed through the address of the variable, as indexing one gives a Char
    // without a location. The caller has made sure that there is exactly one index. Index and
    // character are compiled first, and the address is taken last, directly before the store.
    Expr* t = s->target;
    Val base = lvalue(t->left);
    if (base.type->isError) return;
    if (base.loc.kind == Loc::None || base.loc.readOnly) {
        error(t->pos, "Cannot assign to a read-only variable");
        return;
    }
    markUsed(base.loc.sym, true);
    Val i = expr(t->args[0]);
    if (!i.type->isInteger()) {
        if (!i.type->isError) error(t->args[0]->pos, "Type mismatch: expected Integer, found " + typeName(i.type));
        return;
    }
    Val c = expr(s->value, tChar);
    c = convert(c, tChar, s->value->pos);
    if (c.type->isError) return;
    int a = addrOf(base.loc);
    int ir = toReg(i);
    int cr = toReg(c);
    emit(OP_SSETC, a, ir, cr);
}

// Searches the whole expression for a name. It compares text only, so a different symbol with the
// same name also counts; this errs on the side of not appending in place.
static bool mentions(Expr* e, const std::string& lower) {
    if (!e) return false;
    if (e->kind == ExprKind::Name && e->lower == lower) return true;
    if (mentions(e->left, lower) || mentions(e->right, lower)) return true;
    for (Expr* a : e->args)
        if (mentions(a, lower)) return true;
    return false;
}

// s := s + a + b ... appends in place (linear string building)
bool Compiler::Impl::appendInPlace(Stmt* s, const Loc& l) {
    // Walks down the left side of the sum: s + a + b is (s + a) + b, so parts holds b, a and e
    // ends at s. Parentheses stop the walk. False means that nothing was emitted and the normal
    // assignment should follow; true means the statement is finished, possibly with an error
    // reported.
    std::vector<Expr*> parts;
    Expr* e = s->value;
    while (e->kind == ExprKind::Binary && e->op == Tok::Plus && !e->parenthesized) {
        parts.push_back(e->right);
        e = e->left;
    }
    if (parts.empty() || e->kind != ExprKind::Name || s->target->kind != ExprKind::Name || e->lower != s->target->lower)
        return false;
    // A part that reads s would see the text appended so far: s := s + 'x' + s must use the old s
    // both times, so it is left to the normal path.
    for (Expr* p : parts)
        if (mentions(p, e->lower)) return false;
    // every part must be a string or a char: check types as we go
    int a = -1;
    // parts was gathered from right to left, so it is walked backwards to append in the written
    // order.
    for (size_t k = parts.size(); k-- > 0;) {
        Val v = expr(parts[k]);
        if (v.type->isError) return true;
        if (v.type->kind != TypeKind::String && v.type->kind != TypeKind::Char) {
            error(parts[k]->pos, "Incompatible types: 'string' and '" + typeName(v.type) + "'");
            return true;
        }
        // a local string is appended to in its slot, other strings through their address
        const bool inSlot = l.kind == Loc::Slot;
        // Taken once, after the first part has been compiled, and then reused for all parts.
        if (a < 0) a = inSlot ? l.reg + l.off : addrOf(l);
        int r = toReg(v);
        const bool ch = v.type->kind == TypeKind::Char;
        // A character is appended directly, without first becoming a string.
        emit(inSlot ? (ch ? OP_SAPPENDCL : OP_SAPPENDL) : (ch ? OP_SAPPENDC : OP_SAPPEND), a, r);
        freeVal(v);
    }
    return true;
}

// E.Message := text on an exception object (to raise it again with more context).
bool Compiler::Impl::assignExceptionMessage(Stmt* s) {
    Expr* base = s->target->left;
    // The name of an exception class is not an object, so it is left to the general path. True
    // means that the statement was handled, also when an error was reported; false that assign
    // should go on.
    Symbol* named = base->kind == ExprKind::Name ? lookup(base->lower) : nullptr;
    if (named && named->kind == SymKind::ExcClass) return false;
    const Type* bt = probeType(base);
    if (!bt || bt->kind != TypeKind::Exception) return false;
    Val e = expr(base);
    if (e.type->isError) return true;
    int r = toReg(e);
    Val v = convert(expr(s->value, tString), tString, s->value->pos);
    if (v.type->isError) return true;
    // The exception is put in a register before the new text is evaluated, and both temporaries
    // are released only after the instruction has used them.
    emit(OP_EXCSETM, r, toReg(v));
    freeVal(v);
    freeVal(e);
    return true;
}

void Compiler::Impl::assign(Stmt* s) {
    // The special forms are tried before the general one, because lvalue would misread them: a
    // property is set by its own rules, a function's name would be compiled as a call, and a
    // string element has no location.
    if (assignProperty(s)) return;
    Expr* t = s->target;
    // function name as the result
    if (t->kind == ExprKind::Name) {
        Scope* with = nullptr;
        Symbol* sym = lookup(t->lower, &with);
        if (!with && sym && sym->kind == SymKind::Routine) {
            // Searches from the innermost function outwards. Finding the function somewhere
            // further out means that a nested routine tries to set the result of its enclosing
            // one, which is refused. Entry 0 is not looked at.
            for (size_t i = funcs.size(); i-- > 1;) {
                Func* fn = funcs[i];
                if (fn->routine == sym->index && fn->result) {
                    if (fn != f) {
                        error(t->pos, "Cannot assign to the result of an enclosing function");
                        return;
                    }
                    Loc l;
                    l.kind = fn->result->storage == Storage::LocalRef ? Loc::Ptr : Loc::Slot;
                    // The result is in cell 0 of the frame, where callers expect it. For an
                    // aggregate that cell holds the address of the caller's area, so the store
                    // goes through a pointer.
                    l.reg = 0;
                    l.type = fn->result->type;
                    Val v = expr(s->value, l.type);
                    store(l, v, s->value->pos);
                    fn->result->assigned = true;
                    return;
                }
            }
        }
    }
    if (t->kind == ExprKind::Index && t->args.size() == 1) {
        // a string element?
        Val probe;
        Expr* b = t->left;
        bool isStr = false;
        if (b->kind == ExprKind::Name) {
            Scope* with = nullptr;
            Symbol* sym = lookup(b->lower, &with);
            if (!with && sym && sym->kind == SymKind::Var && sym->type->kind == TypeKind::String) isStr = true;
            if (with) {
                // Inside a with statement the base may be a field of the record named there, so
                // its type comes from the field list.
                for (auto& fld : with->withLoc.type->fields)
                    if (fld.lower == b->lower && fld.type->kind == TypeKind::String) isStr = true;
            }
        } else if (b->kind == ExprKind::Field || b->kind == ExprKind::Index) {
            // find the type without emitting code: compile into a scratch position and roll back
            size_t codeSize = R().code.size();
            size_t msgSize = msgs.size();
            int errs = errors;
            int top = f->top;
            Val v = lvalue(b);
            isStr = v.type->kind == TypeKind::String;
            R().code.resize(codeSize);
            R().lines.resize(codeSize);
            msgs.resize(msgSize);
            errors = errs;
            f->top = top;
        }
        if (isStr) {
            assignStrIndex(s);
            return;
        }
    }
    if (t->kind == ExprKind::Field && t->lower == "message" && assignExceptionMessage(s)) return;
    Val target = lvalue(t);
    if (target.type->isError) {
        // The right side is compiled although the target is wrong, so that its own errors are
        // reported in the same run.
        Val v = expr(s->value);
        (void)v;
        return;
    }
    if (target.loc.kind == Loc::None) {
        error(t->pos, "Variable required on the left side of ':='");
        return;
    }
    if (target.loc.readOnly) {
        error(t->pos, target.loc.sym && target.loc.sym->loopVar
                          ? "Cannot assign to the loop variable '" + target.loc.sym->name + "'"
                          : "Cannot assign to a read-only variable");
        return;
    }
    markUsed(target.loc.sym, true);
    // Building a string piece by piece in a loop would copy it on each turn; this path appends to
    // it instead. It has to come before the right side is compiled, as it compiles the parts
    // itself.
    if (target.type->kind == TypeKind::String && appendInPlace(s, target.loc)) return;
    // The target's type is passed as a hint, so that a set constructor gets the right element type
    // and a routine name stays a value.
    Val v = expr(s->value, target.type);
    store(target.loc, v, s->value->pos);
}

}  // namespace engine
