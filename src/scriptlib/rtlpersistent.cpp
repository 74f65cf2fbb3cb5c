// SPDX-License-Identifier: GPL-3.0-or-later
// TPersistent: Assign, GetOwner and GetNamePath.

#include "scriptlib/rtlpersistent.h"

#include <vector>

// An object with no script has no class table to look its id up in, so it goes by "TObject".
std::string rtlClassName(const engine::HostObject &object)
{
    return object.script() ? object.script()->className(object.classId()) : std::string("TObject");
}

std::string RtlPersistent::namePathTop() const
{
    return rtlClassName(*this);
}

void RtlPersistent::appendToNamePath(std::string &path) const
{
    path += (path.empty() ? "" : ".") + rtlClassName(*this);
}

// A nil source and a class that assignFrom turns down end in the same exception; nil is tested
// first, so assignFrom gets a real object.
void assignPersistent(RtlPersistent &dest, engine::HostObject *source)
{
    if (source && dest.assignFrom(*source))
        return;
    const std::string from = source ? rtlClassName(*source) : std::string("nil");
    throw engine::HostError("EConvertError", "Cannot assign a " + from + " to a " + rtlClassName(dest));
}

engine::HostObject *persistentOwner(const engine::HostObject &object)
{
    auto *persistent = dynamic_cast<const RtlPersistent *>(&object);
    return persistent ? persistent->ownerObject() : nullptr;
}

std::string persistentNamePath(const engine::HostObject &object)
{
    // Walk up without recursion (owner chains may be long), then build the
    // path from the top down.
    std::vector<const engine::HostObject *> chain{&object};
    // The walk ends at an object that is no RtlPersistent, whose path does not go through its
    // owner, or that has no owner. It relies on owner chains having no cycle.
    for (;;) {
        auto *persistent = dynamic_cast<const RtlPersistent *>(chain.back());
        const engine::HostObject *up =
            persistent && persistent->namePathGoesThroughOwner() ? persistent->ownerObject() : nullptr;
        if (!up)
            break;
        chain.push_back(up);
    }
    const auto *top = dynamic_cast<const RtlPersistent *>(chain.back());
    std::string path = top ? top->namePathTop() : rtlClassName(*chain.back());
    // The top is already in the path, so the loop starts one below it: a chain of three visits 1,
    // then 0, and a chain of one visits nothing.
    for (size_t i = chain.size() - 1; i-- > 0;) {
        if (auto *below = dynamic_cast<const RtlPersistent *>(chain[i]))
            below->appendToNamePath(path);
        else
            path += (path.empty() ? "" : ".") + rtlClassName(*chain[i]);
    }
    return path;
}
