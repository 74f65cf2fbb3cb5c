// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checker and code generator in one walk over the syntax tree: names are
// resolved in case-insensitive scopes, every expression gets its type,
// implicit conversions become instructions, constants are folded, messages are
// collected, and the typed bytecode of each routine is emitted. A program with
// errors is never run.

#include "engine/bytecode.h"

#include <array>
#include <functional>
#include <unordered_map>

namespace engine {

struct ConstVal {
    const Type* type = nullptr;
    int64_t i = 0;
    double f = 0;
    std::string s;
    std::array<uint64_t, 4> set{};
};

enum class SymKind { Const, Type, Var, Routine, Host, Builtin, ExcClass };

enum class Storage { Global, Local, LocalRef };  // LocalRef: the slot holds the variable's address

struct Symbol {
    SymKind kind = SymKind::Var;
    std::string name;
    Pos pos;
    Type* type = nullptr;
    ConstVal cval;
    Storage storage = Storage::Global;
    int slot = 0;      // global cell or frame slot
    int level = -1;    // routine level of a local (-1: global)
    bool isParam = false;
    bool isResult = false;
    bool readOnly = false;  // const parameters, typed constants, for-loop variables
    bool loopVar = false;   // a for loop runs on it now
    bool used = false;
    bool assigned = false;
    int index = -1;    // routine index, host binding index, builtin id, exception class
    const ProcSig* sig = nullptr;
    bool forward = false;    // a routine declared forward, body still missing
    int routineLevel = 0;
};

// A registered host function or built-in routine given by its declaration text.
struct HostDecl {
    std::string_view text;  // the registration's, which outlives the compile
    int registration = -1;
};

struct HostTypeDecl {
    std::string name;
    std::string text;
};

// A registered host class and its members, kept across compiles. Class ids
// are indices in the list; 0 is TObject.
struct HostClassReg {
    std::string name;
    std::string lower;
    std::string parent;
    ClassId parentId = -1;  // resolved when registered (the parent comes first)
};

struct HostMemberReg {
    ClassId cls = 0;        // -1: the class was not registered before the member
    std::string className;
    bool property = false;
    std::string decl;
    HostFunction fn;   // method, constructor or property getter
    HostFunction set;  // property setter
};


struct HostConstant {
    std::string name;
    int64_t value = 0;
    std::string typeName;  // empty: Integer (Int64 when it does not fit)
};

struct CompileInput {
    std::string_view source;
    const std::vector<HostTypeDecl>* hostTypes = nullptr;
    const std::vector<HostDecl>* systemFuncs = nullptr;  // built-ins written in C++
    const std::vector<HostDecl>* hostFuncs = nullptr;
    const VerifyHook* verify = nullptr;
    const VerifyHook* routineWarning = nullptr;
    const LiteralHook* literal = nullptr;
    const std::vector<HostClassReg>* classes = nullptr;
    const std::vector<HostMemberReg>* members = nullptr;
    const std::vector<HostConstant>* constants = nullptr;
    bool declarationsOnly = false;  // a main block with statements is an error
    // Host routines and class members are declared when the script first names
    // them (a registration's errors show only then): an empty script costs
    // little however large the library. Off: every registration is declared
    // and checked at every compile.
    bool lazyHostDecls = false;
};

class Compiler {
public:
    Compiler(Compiled& out, std::vector<CompilerMessage>& messages);
    ~Compiler();
    bool compile(const CompileInput& in);

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

}  // namespace engine
