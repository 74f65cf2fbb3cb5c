#pragma once
// Faults of the runtime library's C++ models. A model throws RtlError; the
// member bound to the script turns it into the named script exception, so the
// models stay usable (and testable) without a running script.

#include "engine/engine.h"

#include <stdexcept>
#include <string>
#include <utility>

class RtlError : public std::runtime_error
{
public:
    RtlError(std::string exceptionClass, const std::string &message)
        : std::runtime_error(message)
        , m_exceptionClass(std::move(exceptionClass))
    {
    }
    const std::string &exceptionClass() const { return m_exceptionClass; }

private:
    std::string m_exceptionClass;
};

// A host function whose RtlError becomes a script exception.
template<class Fn>
engine::HostFunction rtlMember(Fn fn)
{
    return [fn](engine::HostCall &c) {
        try {
            fn(c);
        } catch (const RtlError &e) {
            c.raise(e.exceptionClass(), e.what());
        }
    };
}

inline std::string rtlListIndexError(int64_t index)
{
    return "List index out of bounds (" + std::to_string(index) + ")";
}
