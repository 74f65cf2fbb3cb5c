// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The public host interface of the Pascal script engine. This is the only
// header a host includes; everything else in src/engine is internal.
//
// Life of a script object:
//   Script s;
//   s.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
//   s.addFunction("procedure Write(const s: string);", [&](HostCall& c) { out(c.string(0)); });
//   s.setVerifyHook([](const RoutineInfo& r) -> std::string { ... return ""; });
//   if (s.compile(text + "begin end.")) {          // compiles only: no script code runs
//       int onMsg = s.findProc("OnMessage");       // once, -1 when absent
//       s.callRecord(onMsg, bytes, 14);             // per frame: no allocation, no lookup
//   }
//   for (auto& m : s.messages()) lines << m.toString();
//
// Registrations are kept across compiles; compile() may be called again on the
// same object and replaces the previous program (globals start afresh).
// Everything runs on the thread that owns the object; a script may call back
// into the host, and the host may call into the same script again from there
// (re-entrant calls nest on the script's own frame stack).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class MessageKind { Error, Warning, Hint };

// One compiler message. Row and column are 1-based and refer to the text as
// given to compile().
struct CompilerMessage {
    MessageKind kind = MessageKind::Error;
    int row = 0;
    int column = 0;
    std::string text;

    // "[Error] (12:5): Unknown identifier 'Foo'" (the module name is empty).
    std::string toString() const;
};

// Base type of a value, as the verify hook and host functions see it.
enum class TypeKind {
    None,       // no type (procedure result)
    Boolean,
    Char,
    ShortInt,
    Byte,
    SmallInt,
    Word,
    Integer,    // Integer, LongInt
    Cardinal,   // Cardinal, LongWord
    Int64,
    Single,
    Double,     // Double, Extended, TDateTime
    String,
    Enum,
    Set,
    Record,
    StaticArray,
    DynArray,
    OpenArray,     // open array parameter
    ArrayOfConst,  // array of const parameter
    Procedure,     // procedure type (plain)
    Method,        // procedure of object
    Exception,     // the built-in exception objects
    Class,         // an object of a host class (a handle, 0 for nil)
    ClassRef,      // "class of T": a class
    Untyped,       // an untyped var or const parameter ("var Buffer")
};

enum class ParamMode { Value, Var, Const, Out };

struct ParamInfo {
    std::string name;
    ParamMode mode = ParamMode::Value;
    TypeKind type = TypeKind::None;
    std::string typeName;  // as declared, e.g. "TScriptMsg"
};

// A routine the script declares, as given to the verify hook.
struct RoutineInfo {
    std::string name;  // as written in the script
    bool hasResult = false;
    TypeKind resultType = TypeKind::None;
    std::vector<ParamInfo> params;
    int row = 0;       // position of the routine's name
    int column = 0;
};

// Called at compile time for every procedure and function the script declares
// (top level and nested). Return an empty text to accept the routine, or the
// text of a compile error, which is reported at the routine's name and makes
// the compilation fail.
using VerifyHook = std::function<std::string(const RoutineInfo&)>;

// A call of a host function with string literals among its arguments, as the
// literal hook sees it at compile time: the host can check names written in
// the script (an unknown signal is a compile error) and resolve them once.
struct LiteralCall {
    std::string_view function;  // the host function, as declared
    std::string_view routine;   // the script routine the call stands in ("<main>" in the main block)
    // The string literals passed to string parameters: parameter index, value.
    std::vector<std::pair<int, std::string_view>> literals;
};

struct LiteralVerdict {
    std::string error;    // a compile error; empty: accepted
    std::string warning;  // a compile warning; may be empty
    size_t at = 0;  // the literal the error or warning points at (index into literals)
    // Handed to the host function at every run of this call (HostCall::siteToken);
    // 0 means nothing was resolved.
    int32_t token = 0;
};
using LiteralHook = std::function<LiteralVerdict(const LiteralCall&)>;

// A script runtime error that no try/except of the script caught. Row and
// column are the script position where it was raised (0 when unknown).
class ScriptRuntimeError : public std::runtime_error {
public:
    explicit ScriptRuntimeError(const std::string& message, int row = 0, int column = 0)
        : std::runtime_error(message), m_row(row), m_column(column) {}
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    int m_row;
    int m_column;
};

// Stops a running script from outside. set() is a lock-free atomic store, safe
// from any thread and from a signal handler. While the flag is set, a script
// stops at its next taken jump or routine call with the runtime error
// kInterruptedMessage; no try/except or try/finally of the script intercepts
// it, so it always leaves the engine. The host clears the flag before it
// runs script code again.
namespace detail {
// Points the interpreters' jump dispatch at the interrupt check while any flag
// is set (only atomic stores: safe in a signal handler).
void interruptFlagsChanged() noexcept;
}  // namespace detail

class InterruptFlag {
public:
    InterruptFlag() = default;
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    ~InterruptFlag() { clear(); }

    void set() noexcept
    {
        if (m_set.exchange(true)) return;
        s_setFlags.fetch_add(1);
        detail::interruptFlagsChanged();
    }
    void clear() noexcept
    {
        if (!m_set.exchange(false)) return;
        s_setFlags.fetch_sub(1);
        detail::interruptFlagsChanged();
    }
    bool isSet() const noexcept { return m_set.load(std::memory_order_relaxed); }
    static bool anySet() noexcept { return s_setFlags.load() != 0; }

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from signal handlers");
    static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from signal handlers");
    std::atomic<bool> m_set{false};
    static inline std::atomic<int> s_setFlags{0};
};

inline constexpr const char* kInterruptedMessage = "Script interrupted";

class Script;

// Thrown by host code (also outside HostCall, e.g. deep in a host class's C++
// model), it becomes a script exception of the named class ("EStreamError").
// Any other C++ exception from a host function becomes a plain Exception.
class HostError : public std::runtime_error {
public:
    HostError(std::string exceptionClass, const std::string& message)
        : std::runtime_error(message), m_exceptionClass(std::move(exceptionClass)) {}
    const std::string& exceptionClass() const { return m_exceptionClass; }

private:
    std::string m_exceptionClass;
};

// ---- host classes ----
// Scripts use classes the host registers (Script::addClass); they declare no
// classes of their own. Every object lives in the script's object registry:
// a script value of a class type is a handle (0 for nil) checked at each use,
// so a freed object is a runtime error, never a crash. Free deletes the C++
// object; whatever the script did not free is deleted when it is recompiled
// or destroyed. Objects that refer to other objects (owners, collections)
// keep their handles and resolve them through Script::object(), so any order
// of freeing is safe.
using ObjectHandle = uint64_t;
using ClassId = int;  // -1: none

namespace detail {
struct ScriptImpl;
}

class HostObject {
public:
    HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    virtual ~HostObject() = default;

    // Set when the object is registered with a script (0 / nullptr / -1 before).
    Script* script() const { return m_script; }
    ObjectHandle handle() const { return m_handle; }
    ClassId classId() const { return m_class; }

private:
    friend struct detail::ScriptImpl;
    Script* m_script = nullptr;
    ObjectHandle m_handle = 0;
    ClassId m_class = -1;
};

// A callable reference to a parameterless script procedure ("procedure of
// object", @Proc). Valid while its script object lives and is not recompiled.
struct MethodRef {
    Script* script = nullptr;
    int routine = -1;

    bool assigned() const { return script != nullptr && routine >= 0; }
    void call() const;  // throws ScriptRuntimeError
    bool operator==(const MethodRef&) const = default;
};

// One value of an "array of const" argument.
struct ConstArg {
    enum class Kind { Integer, Boolean, Char, Float, String, Pointer };
    Kind kind = Kind::Integer;
    int64_t integer = 0;  // Integer, Boolean (0/1), Char (code), Pointer (address or 0)
    double real = 0.0;    // Float
    std::string_view text;  // String (valid during the call)
};

namespace detail {
struct HostCallState;
}

// The arguments of one host call, by parameter index (0-based), and its result.
// Valid only during the call. Accessors for a parameter of another kind than
// asked convert as Pascal would (an integer from a Char gives its code).
class HostCall {
public:
    explicit HostCall(detail::HostCallState& state) : m_state(state) {}

    int argCount() const;
    int64_t integer(int i) const;  // ordinal kinds (integers, Char, Boolean, enums)
    bool boolean(int i) const;
    char character(int i) const;
    double real(int i) const;
    std::string_view string(int i) const;  // bytes; valid during the call
    // A record parameter as a packed byte image (fields in declaration order,
    // no gaps: LongWord 4 bytes, Byte 1, Boolean 1, ...). Valid during the call.
    const uint8_t* record(int i) const;
    size_t recordSize(int i) const;
    // Writes a packed image back into a var or out record parameter, and a
    // record result; size must be the packed size. Records with strings,
    // dynamic arrays or objects raise (a packed image cannot hold them).
    void setRecord(int i, const void* bytes, size_t size);
    void returnRecord(const void* bytes, size_t size);
    // What the literal hook resolved for this call site; 0 for none.
    int32_t siteToken() const;
    MethodRef method(int i) const;
    // Class parameters. object() gives nullptr for nil and raises for a freed
    // object; objectAs<T>() also raises when the object is not a T.
    HostObject* object(int i) const;
    template <class T>
    T* objectAs(int i) const;
    ObjectHandle handle(int i) const;  // the raw handle, unchecked (to keep it)
    ClassId classRef(int i) const;     // "class of" parameters
    // Methods and properties: the object they were called on (never nil: the
    // engine raises before the call). selfAs<T>() raises when it is not a T.
    HostObject& self() const;
    ObjectHandle selfHandle() const;  // raw, unchecked
    template <class T>
    T& selfAs() const;
    // Constructors: the class named in the call (TMemoryStream in
    // TMemoryStream.Create, also when the constructor is inherited).
    ClassId constructedClass() const;
    // array of const and open array parameters
    size_t arrayLength(int i) const;
    ConstArg constArg(int i, size_t index) const;

    // var/out parameters of scalar and string kinds
    void setInteger(int i, int64_t value);
    void setReal(int i, double value);
    void setString(int i, std::string_view value);
    void setObject(int i, ObjectHandle value);

    // Untyped var and const parameters ("var Buffer"): the variable as a packed
    // byte image, as record() packs records (a string: its bytes; a dynamic
    // array: its elements). Reads and writes of more than bufferSize() bytes raise.
    size_t bufferSize(int i) const;
    void readBuffer(int i, void* dst, size_t n) const;
    void writeBuffer(int i, const void* src, size_t n);

    // The function result (ignored for procedures).
    void returnInteger(int64_t value);
    void returnBoolean(bool value);
    void returnReal(double value);
    void returnString(std::string_view value);
    // A new object (not yet registered) is adopted by the script and gets the
    // class cls, or else the constructed class, or else the declared result
    // class. An object already registered is returned as it is; nullptr is nil.
    void returnObject(HostObject* object, ClassId cls = -1);
    void returnHandle(ObjectHandle value);

    // Raises a script runtime error (an Exception the script may catch), or
    // one of the engine's named exception classes ("EConvertError",
    // "EStreamError", "EFOpenError", "EStringListError", ... see runtime.cpp).
    [[noreturn]] void raise(const std::string& message) const;
    [[noreturn]] void raise(std::string_view exceptionClass, const std::string& message) const;

    Script& script() const;

private:
    detail::HostCallState& m_state;
};

using HostFunction = std::function<void(HostCall&)>;

namespace detail {
struct ScriptImpl;
}

class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Registration, before compile(). The texts are parsed when compiling;
    // a fault in them is reported as a compile error. Later registrations of
    // the same name replace earlier ones.
    void addType(std::string_view name, std::string_view declaration);
    // declaration: "procedure Write(const s: string);" or "function F(...): T;"
    // An empty function binds the declaration to the engine's own routine of
    // that name (Format, IntToHex, CompareText, TrimLeft, ... see builtins.cpp).
    void addFunction(std::string_view declaration, HostFunction function);
    // The declaration texts given to addFunction, in the order of registration.
    std::vector<std::string> functionDeclarations() const;
    void setVerifyHook(VerifyHook hook);
    // Like the verify hook, but a returned text is a compile warning.
    void setRoutineWarningHook(VerifyHook hook);
    // Called at compile time for each call of a host function that passes
    // string literals (see LiteralCall).
    void setLiteralHook(LiteralHook hook);

    // Host classes. TObject (Create, Free, Destroy, ClassName, ClassNameIs,
    // InheritsFrom) is predeclared; every other class names its parent.
    // Members are given by declaration text and bound to C++:
    //   addMethod("TStrings", "function Add(const S: string): Integer;", fn)
    //   addMethod("TStringList", "constructor Create;", fn)  // fn returns the object
    //   addProperty("TStrings", "property Count: Integer", get)           // read-only
    //   addProperty("TStrings", "property Strings[Index: Integer]: string; default", get, set)
    // A property getter gets the index parameters and returns the value; a
    // setter gets the index parameters followed by the value. Methods are
    // inherited; the C++ object decides what a call does (C++ virtual
    // functions give the overriding). Constants: addConstant("fmOpenRead", 0).
    void addClass(std::string_view name, std::string_view parent);
    void addMethod(std::string_view className, std::string_view declaration, HostFunction function);
    void addProperty(std::string_view className, std::string_view declaration, HostFunction get,
                     HostFunction set = {});
    // An ordinal constant; typeName names a predeclared or registered ordinal
    // type ("Char", "Word", "TDuplicates"), Integer by default.
    void addConstant(std::string_view name, int64_t value, std::string_view typeName = {});

    // Objects by handle: nullptr when nil or freed. adopt() registers an object
    // the host created (owned by the script from then on); freeObject() deletes
    // one (nothing for nil or an already freed handle).
    HostObject* object(ObjectHandle handle) const;
    ObjectHandle adopt(HostObject* object, ClassId cls);
    void freeObject(ObjectHandle handle);
    ClassId classId(std::string_view name) const;  // -1 when unknown
    std::string className(ClassId cls) const;
    bool inheritsFrom(ClassId cls, ClassId ancestor) const;
    size_t objectCount() const;  // objects alive (tests)

    // Compiles a whole program (the host appends "begin end." to a script
    // file). True when there is no error; messages() holds errors, warnings and
    // hints in source order. Compiling runs no script code: on success the
    // globals hold their initial values and the main block waits for runMain().
    bool compile(std::string_view source);
    // Runs the main block of the compiled program (whole programs: tests,
    // tools). A runtime error is thrown as ScriptRuntimeError; the program
    // stays loaded.
    void runMain();
    // Script files hold declarations only: with this set, a main block that
    // holds statements, or any text after the main block's final "end.", is
    // a compile error at the main block (the host's appended "begin end."
    // is the only main block a script file may have).
    void setDeclarationsOnly(bool on);
    // Declares the registered routines and class members only when the script
    // names them, so a compile costs what the script uses, not what the host
    // offers. A faulty registration is then reported only by a script that
    // names it: hosts with a fixed, tested library turn this on. Off by default.
    void setLazyDeclarations(bool on);
    bool compiled() const;
    const std::vector<CompilerMessage>& messages() const;
    int errorCount() const;

    // Run time. A handle is found once by name (any case) and is -1 when the
    // script has no such top-level procedure.
    int findProc(std::string_view name) const;
    RoutineInfo routineInfo(int handle) const;
    // Calls must not recompile or destroy the object while it runs.
    void call(int handle);                     // no argument
    void callChar(int handle, char c);         // one Char
    // one record, as a packed byte image; size must match the record type
    void callRecord(int handle, const void* bytes, size_t size);
    MethodRef methodRef(int handle);
    void callMethod(const MethodRef& ref) { callMethodIndex(ref.routine); }

    // The bytecode of every routine, one instruction per line.
    std::string disassemble() const;
    // Instructions run since construction (for benchmarks).
    uint64_t instructionCount() const;
    void setCountInstructions(bool on);

    // The most frames script code may nest before "Stack overflow".
    void setMaxCallDepth(int depth);

    // The flag that interrupts this script (see InterruptFlag); one flag may
    // serve many scripts. nullptr: the script cannot be interrupted. Set it
    // while no script code runs; the flag must outlive the script's runs.
    void setInterruptFlag(const InterruptFlag* flag);

    // Text written by the built-in WriteLn (tests and tools); the host usually
    // registers its own Write instead.
    std::function<void(std::string_view)> writeLine;

    detail::ScriptImpl& impl() { return *m_impl; }

private:
    void callMethodIndex(int routine);
    std::unique_ptr<detail::ScriptImpl> m_impl;
};

template <class T>
T* HostCall::objectAs(int i) const {
    HostObject* o = object(i);
    if (!o) return nullptr;
    if (T* t = dynamic_cast<T*>(o)) return t;
    raise("EInvalidCast", "Invalid class typecast");
}

template <class T>
T& HostCall::selfAs() const {
    if (T* t = dynamic_cast<T*>(&self())) return *t;
    raise("EInvalidCast", "Invalid class typecast");
}

inline void MethodRef::call() const {
    if (!assigned())
        throw ScriptRuntimeError("Method reference is not assigned");
    script->callMethod(*this);
}

}  // namespace engine
