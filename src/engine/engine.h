#pragma once
// The public host interface of the Pascal script engine. This is the only
// header a host includes; everything else in src/engine is internal.
//
// Life of a script object:
//   Script s;
//   s.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
//   s.addFunction("procedure Write(const s: string);", [&](HostCall& c) { out(c.string(0)); });
//   s.setVerifyHook([](const RoutineInfo& r) -> std::string { ... return ""; });
//   if (s.compile(text + "begin end.")) {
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
    Class,         // host classes: reserved for classes registered by the host
                   // (a reference-counted host object cell with a method table)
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

class Script;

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
    MethodRef method(int i) const;
    // array of const and open array parameters
    size_t arrayLength(int i) const;
    ConstArg constArg(int i, size_t index) const;

    // var/out parameters of scalar and string kinds
    void setInteger(int i, int64_t value);
    void setReal(int i, double value);
    void setString(int i, std::string_view value);

    // The function result (ignored for procedures).
    void returnInteger(int64_t value);
    void returnBoolean(bool value);
    void returnReal(double value);
    void returnString(std::string_view value);

    // Raises a script runtime error (an Exception the script may catch).
    [[noreturn]] void raise(const std::string& message);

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
    void setVerifyHook(VerifyHook hook);

    // Compiles a whole program (the host appends "begin end." to a script
    // file). True when there is no error; messages() holds errors, warnings and
    // hints in source order. On success the globals are initialised and the
    // main block has run; a runtime error of the main block is thrown as
    // ScriptRuntimeError (the program stays loaded).
    bool compile(std::string_view source);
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

    // Text written by the built-in WriteLn (tests and tools); the host usually
    // registers its own Write instead.
    std::function<void(std::string_view)> writeLine;

    detail::ScriptImpl& impl() { return *m_impl; }

private:
    void callMethodIndex(int routine);
    std::unique_ptr<detail::ScriptImpl> m_impl;
};

inline void MethodRef::call() const {
    if (!assigned())
        throw ScriptRuntimeError("Method reference is not assigned");
    script->callMethod(*this);
}

}  // namespace engine
