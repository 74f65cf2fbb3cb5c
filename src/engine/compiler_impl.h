// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal state of the compiler, shared by its source files (declarations and
// statements in compiler.cpp, expressions and calls in compexpr.cpp).

#include "engine/compiler.h"
#include "engine/parser.h"

#include <map>

namespace engine {

// Where a value lives: a frame slot, a global cell, or an address held in a
// register, each plus a cell offset.
struct Loc {
    enum Kind { None, Slot, Global, Ptr, DynElem } kind = None;
    int reg = 0;   // Slot: frame slot; Ptr: register holding the address; Global: cell;
                   // DynElem: register holding the dynamic array
    int off = 0;   // cells; DynElem: register holding the index
    Type* type = nullptr;
    Symbol* sym = nullptr;  // the variable, when the location is one
    bool readOnly = false;
    int ref = 0;  // Ptr: the register holds a typed reference to a scalar of this PackCode (off is 0)
};

// The result of an expression: a constant, a register, or (aggregates) a location.
struct Val {
    Type* type = nullptr;
    bool isConst = false;
    ConstVal c;
    int reg = -1;
    bool owned = false;  // reg holds a reference the consumer releases or takes over
    Loc loc;             // aggregates
    Symbol* routine = nullptr;  // a bare routine name (procedure value)
    bool isTypeRef = false;     // a type name (for casts)
    bool isExcClass = false;
    int excClass = 0;
};

struct Scope {
    std::unordered_map<std::string, Symbol*> syms;
    bool isWith = false;
    Loc withLoc;  // the record of a with statement
};

struct Func {
    int routine = 0;
    int level = 0;
    int nextLocal = 1;
    int top = 1;
    int maxTop = 1;
    Symbol* result = nullptr;
    std::vector<Symbol*> vars;
    struct Loop {
        std::vector<int> breaks, continues;
        size_t tryDepth = 0;
    };
    std::vector<Loop> loops;
    struct TryCtx {
        bool isFinally = false;  // inside the protected part of try-finally
        const std::vector<Stmt*>* finallyBody = nullptr;
        bool inHandler = false;  // inside an except handler
        int excSlot = 0;
    };
    std::vector<TryCtx> tries;
    std::vector<int> exits;
    std::vector<int> hiddenSlots;  // managed slots reserved for try statements
    size_t nextHidden = 0;
    bool hasManaged = false;
};

enum Builtin {
    BiLength, BiSetLength, BiHigh, BiLow, BiInc, BiDec, BiOrd, BiChr, BiSucc, BiPred, BiOdd, BiAbs, BiSqr,
    BiSqrt, BiRound, BiTrunc, BiFrac, BiInt, BiInclude, BiExclude, BiAssigned, BiSizeOf, BiWriteLn,
    BiRandom,
};

// A member of a host class as the checker sees it.
struct ClassMember {
    std::string name;
    bool property = false;
    bool constructor = false;
    const ProcSig* sig = nullptr;  // parameters as written (a property's index parameters) and result
    int binding = -1;              // method, constructor or getter
    int setBinding = -1;           // property setter; -1: read-only
};

struct ClassDef {
    Type* type = nullptr;
    ClassId parent = -1;
    std::unordered_map<std::string, ClassMember> members;
    const ClassMember* defaultProperty = nullptr;
    std::vector<size_t> pendingMembers;  // registrations not declared yet (lazy host declarations)
};

struct Compiler::Impl {
    Impl(Compiled& o, std::vector<CompilerMessage>& m) : out(o), msgs(m) {}

    Compiled& out;
    std::vector<CompilerMessage>& msgs;
    Ast ast;
    std::deque<Symbol> symbols;
    std::vector<Scope> scopes;
    std::vector<Func*> funcs;  // the routine being compiled is back()
    Func* f = nullptr;
    Pos curPos;
    int lastResult = -1;  // instruction whose destination alone produced the last value
    int errors = 0;
    const VerifyHook* verify = nullptr;
    const VerifyHook* routineWarning = nullptr;
    const LiteralHook* literal = nullptr;
    const std::vector<HostDecl>* systemFuncs = nullptr;
    std::vector<ClassDef> classDefs;  // by class id
    bool hostDecl = false;            // declaring host routines: untyped parameters allowed
    // Lazy host declarations: the routines of the system (0) and host (1)
    // scopes not declared yet, by lower-case name (the last registration of a
    // name wins, as when all are declared).
    bool lazyHost = false;
    std::unordered_map<std::string, const HostDecl*> pendingRoutines[2];
    const std::vector<HostMemberReg>* memberRegs = nullptr;
    size_t lookupLimit = SIZE_MAX;  // scopes a lookup sees: a host declaration sees the host scopes only

    // predeclared types
    Type *tError, *tVoid, *tNil, *tBool, *tChar, *tShortInt, *tByte, *tSmallInt, *tWord, *tInteger,
        *tCardinal, *tInt64, *tSingle, *tDouble, *tString, *tException, *tEmptySet, *tMethod, *tDateTime,
        *tVarRec,  // an element of an array of const parameter (see setup)
        *tUntyped;  // an untyped var or const parameter of a host routine

    // ---- messages ----
    void error(Pos p, const std::string& text);
    void warning(Pos p, const std::string& text);
    void hint(Pos p, const std::string& text);

    // ---- types and symbols (compiler.cpp) ----
    Type* newType(TypeKind k, const std::string& name = {});
    void layoutRecord(Type* t);
    void finishType(Type* t);
    Type* resolveType(TypeNode* n);
    Type* ordinalOf(TypeNode* n);
    const ProcSig* makeSig(const Signature& s, Pos p);
    Symbol* newSymbol(SymKind k, const std::string& name, Pos p);
    void declare(Symbol* s);
    Symbol* lookup(const std::string& lower, Scope** where = nullptr);
    bool declareSystem();

    // ---- declarations ----
    void declareHostTypes(const std::vector<HostTypeDecl>& types);
    void declareHostFuncs(const std::vector<HostDecl>& funcs, bool system);
    Symbol* declareHostFunc(const HostDecl& hd, bool system, size_t scope);
    Symbol* declarePending(size_t scope, const std::string& lower);
    Symbol* systemSymbol(const std::string& lower);
    void compileDecls(const std::vector<Decl*>& decls, bool global);
    void compileConst(Decl* d, bool global);
    void compileVar(Decl* d, bool global);
    void compileRoutine(Decl* d);
    void initGlobal(int cell, Type* t, Expr* init, Pos p);
    bool constInit(Cell* at, Type* t, Expr* init);
    void verifyRoutine(const std::string& name, Pos p, const ProcSig* sig);
    // The literal hook's verdict on a host call: reports it, returns its token.
    int32_t checkLiterals(const Symbol* s, const std::vector<Expr*>& args);
    void reportUnused(Func& fn);

    // ---- code ----
    Routine& R() { return out.routines[size_t(f->routine)]; }
    int here() { return int(R().code.size()); }
    int emit(int op, int a = 0, int b = 0, int c = 0, int x = 0);
    void patch(int at, int target);
    void patchHere(const std::vector<int>& list);
    int temp(int n = 1);
    int hiddenManaged();
    int constCell(Cell c);
    int strConstIndex(const std::string& s);
    int typeIndex(const Type* t);
    int arrayInfo(Type* t);

    // ---- statements ----
    void stmt(Stmt* s);
    void stmts(const std::vector<Stmt*>& list);
    void assign(Stmt* s);
    bool assignExceptionMessage(Stmt* s);
    void callStmt(Stmt* s);
    void ifStmt(Stmt* s);
    void caseStmt(Stmt* s);
    void forStmt(Stmt* s);
    void whileStmt(Stmt* s);
    void repeatStmt(Stmt* s);
    void withStmt(Stmt* s);
    void tryStmt(Stmt* s);
    void raiseStmt(Stmt* s);
    void jumpOut(size_t tryDepth);
    int countTries(Stmt* s);

    // ---- expressions (compexpr.cpp) ----
    Val expr(Expr* e, Type* want = nullptr);
    Val exprName(Expr* e);
    Val exprBinary(Expr* e, Type* want);
    Val exprUnary(Expr* e);
    Val exprCall(Expr* e, bool asStatement);
    // run: an element given for an untyped parameter stands for the rest of
    // its array; S[i] for the string's bytes from i on (the string's location
    // is returned, run->reg holds i)
    struct ElementRun {
        int reg = -1;  // elements (string: first index) from the element on
    };
    Val exprIndex(Expr* e, ElementRun* run = nullptr);
    Val indexAccess(Val base, Expr* e, ElementRun* run = nullptr);
    Val exprField(Expr* e);
    Val fieldAccess(Val base, Expr* e);
    Val exprSetCons(Expr* e, Type* want);
    Val callRoutine(Symbol* s, Expr* callExpr, const std::vector<Expr*>& args, Pos p);
    Val callMethodValue(Val fn, const std::vector<Expr*>& args, Pos p);
    void endCall(int argBase, const std::vector<int>& release, std::vector<Val>& pre);
    // packed elements given for var parameters of the host call being compiled: (area, PackCode)
    std::vector<std::pair<int, int>> writeBacks;
    Val callBuiltin(Symbol* s, const std::vector<Expr*>& args, Pos p, bool asStatement);
    const Type* peekType(Expr* e);  // the type of a designator without compiling it; nullptr: unknown
    Val copyArray(const std::vector<Expr*>& args, Pos p);
    Val typeCast(Type* t, Expr* arg, Pos p);
    void passArgs(const ProcSig* sig, const std::vector<Expr*>& args, int argBase, int firstParam, Pos p,
                  const std::string& name, std::vector<int>& release, bool host,
                  const std::vector<int>& areas, std::vector<Val>& pre);
    std::vector<int> argAreas(const ProcSig* sig, const std::vector<Expr*>& args, std::vector<Val>& pre);
    bool constExpr(Expr* e, ConstVal& out);
    Val lvalue(Expr* e);
    Loc locOf(Val& v, Pos p);
    int toReg(Val& v, int dst = -1);
    int ownedCopy(Val& v);
    void freeVal(Val& v);
    Val convert(Val v, Type* to, Pos p, bool explicitCast = false);
    bool assignable(Type* to, const Val& v);
    void store(const Loc& l, Val v, Pos p);
    int addrOf(const Loc& l);
    Val load(const Loc& l);
    Val materialize(Val v);
    void condJump(Expr* e, bool jumpIf, std::vector<int>& patches);
    bool plainCondition(Expr* e);
    Val constVal(const ConstVal& c);
    int normalizeOp(const Type* t);
    Val result(Type* t, int reg, bool owned = false);
    Val sysCall(const char* name, std::vector<Val> args, Pos p);
    void assignStrIndex(Stmt* s);
    bool appendInPlace(Stmt* s, const Loc& l);
    Type* intResult(Type* a, Type* b);
    void markUsed(Symbol* s, bool write);
    Val fieldOf(Val base, const std::string& lower, Pos p, const std::string& name);
    Val setTemp(Val v, Pos p);
    void setBuild(int addr, Expr* cons, Type* elemType);

    // ---- host classes (compclass.cpp) ----
    void declareHostClasses(const std::vector<HostClassReg>& classes);
    void declareClassMembers(const std::vector<HostMemberReg>& members);
    void declareClassMember(size_t mi);
    void declarePendingMembers(ClassId cls);
    void declareConstants(const std::vector<HostConstant>& constants);
    bool classInherits(ClassId cls, ClassId ancestor) const;
    const ClassMember* findMember(ClassId cls, const std::string& lower);
    const ClassMember* findDefaultProperty(ClassId cls);
    bool isClassValue(const Val& v) const { return v.type->isObject(); }  // an object or a class name
    // obj.Name, obj.Name(args), obj.Name[args] (indexed), TClass.Create(args)
    Val classMember(Val obj, const std::string& lower, const std::string& text, const std::vector<Expr*>& args,
                    bool indexed, bool hasParens, Pos p);
    // The host call of a member; value given: the property's setter.
    Val memberCall(Val obj, const ClassMember* m, const std::vector<Expr*>& args, Expr* value, Pos p);
    Val withObject(Scope* with);  // the object of a with statement
    // obj.Prop := value, obj.Prop[i] := value, obj[i] := value; false when the target is no property
    bool assignProperty(Stmt* s);
    Val exprIsAs(Expr* e);
    Val classCast(Type* t, Val v, Pos p);
    Val classNameValue(Val v);  // a class name used as a value: its class reference
    // Members of a class itself, named (TStringList.ClassName) or held in a
    // class reference (C.ClassName, C.InheritsFrom(TStream), C.Create(...));
    // false when base is no class or the member is an ordinary one.
    bool classRefMember(Val base, const std::string& lower, const std::string& text, const std::vector<Expr*>& args,
                        Pos p, Val& out);
    // The type of a designator: compiled, then the code rolled back.
    const Type* probeType(Expr* e, bool* isTypeRef = nullptr);
};

const Type* rootType(const Type* t);
bool sameOrdinalFamily(const Type* a, const Type* b);

}  // namespace engine
