// Stub bodies of the host interface while the engine is being built.
#include "engine/engine.h"

namespace engine {

namespace detail {
struct HostCallState {};
struct ScriptImpl {
    std::vector<CompilerMessage> messages;
    bool compiled = false;
};
}  // namespace detail

std::string CompilerMessage::toString() const {
    const char* k = kind == MessageKind::Error ? "Error" : kind == MessageKind::Warning ? "Warning" : "Hint";
    return std::string("[") + k + "] (" + std::to_string(row) + ":" + std::to_string(column) + "): " + text;
}

Script::Script() : m_impl(std::make_unique<detail::ScriptImpl>()) {}
Script::~Script() = default;
void Script::addType(std::string_view, std::string_view) {}
void Script::addFunction(std::string_view, HostFunction) {}
void Script::setVerifyHook(VerifyHook) {}
bool Script::compile(std::string_view) {
    m_impl->messages = {{MessageKind::Error, 1, 1, "Engine not built yet"}};
    return false;
}
bool Script::compiled() const { return m_impl->compiled; }
const std::vector<CompilerMessage>& Script::messages() const { return m_impl->messages; }
int Script::errorCount() const { return int(m_impl->messages.size()); }
int Script::findProc(std::string_view) const { return -1; }
RoutineInfo Script::routineInfo(int) const { return {}; }
void Script::call(int) {}
void Script::callChar(int, char) {}
void Script::callRecord(int, const void*, size_t) {}
MethodRef Script::methodRef(int handle) { return {this, handle}; }
void Script::callMethodIndex(int) {}
std::string Script::disassemble() const { return {}; }
uint64_t Script::instructionCount() const { return 0; }
void Script::setCountInstructions(bool) {}
void Script::setMaxCallDepth(int) {}

int HostCall::argCount() const { return 0; }
int64_t HostCall::integer(int) const { return 0; }
bool HostCall::boolean(int) const { return false; }
char HostCall::character(int) const { return 0; }
double HostCall::real(int) const { return 0; }
std::string_view HostCall::string(int) const { return {}; }
const uint8_t* HostCall::record(int) const { return nullptr; }
size_t HostCall::recordSize(int) const { return 0; }
MethodRef HostCall::method(int) const { return {}; }
size_t HostCall::arrayLength(int) const { return 0; }
ConstArg HostCall::constArg(int, size_t) const { return {}; }
void HostCall::setInteger(int, int64_t) {}
void HostCall::setReal(int, double) {}
void HostCall::setString(int, std::string_view) {}
void HostCall::returnInteger(int64_t) {}
void HostCall::returnBoolean(bool) {}
void HostCall::returnReal(double) {}
void HostCall::returnString(std::string_view) {}
void HostCall::raise(const std::string& message) { throw ScriptRuntimeError(message); }
Script& HostCall::script() const { throw std::logic_error("stub"); }

}  // namespace engine
