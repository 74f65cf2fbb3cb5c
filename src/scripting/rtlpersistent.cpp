// TPersistent: Assign, GetOwner and GetNamePath.

#include "scripting/rtlpersistent.h"

#include "scripting/rtlcollections.h"
#include "scripting/rtlcomponents.h"

#include <vector>

// Implements assignment, owner lookup and name paths over objects whose kind is found at run time
// by dynamic_cast. The path walk climbs through persistentOwner and takes class names from
// rtlClassName, which the assignment error uses too. An object without a script is named TObject.
std::string rtlClassName(const engine::HostObject &object)
{
    return object.script() ? object.script()->className(object.classId()) : std::string("TObject");
}

// The destination decides: assignFrom returns false for a source it cannot take, and that becomes
// the EConvertError, as does a null source.
void assignPersistent(RtlPersistent &dest, engine::HostObject *source)
{
    if (source && dest.assignFrom(*source))
        return;
    const std::string from = source ? rtlClassName(*source) : std::string("nil");
    throw engine::HostError("EConvertError", "Cannot assign a " + from + " to a " + rtlClassName(dest));
}

engine::HostObject *persistentOwner(const engine::HostObject &object)
{
    if (auto *component = dynamic_cast<const RtlComponent *>(&object))
        return component->owner();
    if (auto *item = dynamic_cast<const RtlCollectionItem *>(&object))
        return item->collection();
    if (auto *collection = dynamic_cast<const RtlCollection *>(&object))
        return collection->owner();
    return nullptr;
}

std::string persistentNamePath(const engine::HostObject &object)
{
    // Walk up without recursion (owner chains may be long), then build the
    // path from the top down.
    std::vector<const engine::HostObject *> chain{&object};
    for (;;) {
        const engine::HostObject *up = nullptr;
        // Climbs only from items and collections, so a component ends the chain even when it has
        // an owner.
        if (dynamic_cast<const RtlCollectionItem *>(chain.back()) || dynamic_cast<const RtlCollection *>(chain.back()))
            up = persistentOwner(*chain.back());
        if (!up)
            break;
        chain.push_back(up);
    }
    const engine::HostObject &top = *chain.back();
    auto *component = dynamic_cast<const RtlComponent *>(&top);
    std::string path = component ? component->name() : rtlClassName(top);
    // For a component Table1 owning a TFields collection, item 2 gives "Table1", "Table1.TFields",
    // then "Table1.TFields[2]". With an unnamed component the path starts empty and the dot is
    // left out.
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const engine::HostObject &below = *chain[i];
        if (auto *item = dynamic_cast<const RtlCollectionItem *>(&below))
            path += "[" + std::to_string(item->index()) + "]";
        else
            path += (path.empty() ? "" : ".") + rtlClassName(below);
    }
    return path;
}
