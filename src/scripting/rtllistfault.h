#pragma once
// Faults of the list models (TStrings, TBits), thrown with the name of the
// script exception class they become, so the models run without a script.

#include <stdexcept>
#include <string>
#include <utility>

class RtlListFault : public std::runtime_error
{
public:
    RtlListFault(std::string exceptionClass, const std::string &message)
        : std::runtime_error(message)
        , m_exceptionClass(std::move(exceptionClass))
    {
    }
    const std::string &exceptionClass() const { return m_exceptionClass; }

private:
    std::string m_exceptionClass;
};
