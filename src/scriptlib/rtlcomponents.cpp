// SPDX-License-Identifier: GPL-3.0-or-later
// TComponent: names unique among siblings, ownership by handle.

#include "scriptlib/rtlcomponents.h"

#include "scriptlib/rtlerror.h"

#include <algorithm>
#include <cctype>

// Builds a tree of named components in which an owner lists the handles of its children and each
// child stores its owner's handle. insertComponent sets both sides, removeComponent clears both,
// and the destructor takes a component out of its owner's list. Names are compared without regard
// to case, and setName and insertComponent look for a clash through findComponent before they
// change anything. destroyComponents unlinks a whole subtree before it frees any part of it.
bool isPascalIdentifier(std::string_view text)
{
    if (text.empty())
        return false;
    // The casts matter because isalpha and isdigit are undefined for negative values, which bytes
    // above 127 have where char is signed.
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (!letter(text[0]))
        return false;
    return std::all_of(text.begin() + 1, text.end(), [&](char c) {
        return letter(c) || std::isdigit(static_cast<unsigned char>(c));
    });
}

bool sameText(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

namespace {

RtlComponent *componentAt(const engine::HostObject &from, engine::ObjectHandle handle)
{
    if (!from.script())
        return nullptr;
    return dynamic_cast<RtlComponent *>(from.script()->object(handle));
}

} // namespace

RtlComponent::~RtlComponent()
{
    destroyComponents();
    // There is no owner here when destroyComponents of an owner frees this component, since it has
    // set m_owner to 0. Otherwise the handle must leave the list, or the owner would still count a
    // freed component.
    if (RtlComponent *owner = this->owner()) {
        auto &siblings = owner->m_components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle()), siblings.end());
    }
}

void RtlComponent::setName(const std::string &name)
{
    if (name == m_name)
        return;
    // An empty name is allowed, and findComponent finds nothing for it, so several siblings may be
    // unnamed.
    if (!name.empty() && !isPascalIdentifier(name))
        throw engine::HostError("EComponentError", "'" + name + "' is not a valid component name");
    if (RtlComponent *owner = this->owner()) {
        // A change of case only, such as button1 to Button1, skips the search, which would find
        // this component itself.
        if (!sameText(name, m_name) && owner->findComponent(name))
            throw engine::HostError("EComponentError", "A component named " + name + " already exists");
    }
    m_name = name;
}

RtlComponent *RtlComponent::owner() const
{
    return componentAt(*this, m_owner);
}

engine::HostObject *RtlComponent::ownerObject() const
{
    return owner();
}

RtlComponent &RtlComponent::component(int index) const
{
    RtlComponent *found = index >= 0 && index < componentCount() ? componentAt(*this, m_components[size_t(index)])
                                                                   : nullptr;
    if (!found)
        throw engine::HostError("EListError", rtlListIndexError(index));
    return *found;
}

int RtlComponent::componentIndex() const
{
    const RtlComponent *owner = this->owner();
    if (!owner)
        return -1;
    const auto &siblings = owner->m_components;
    const auto at = std::find(siblings.begin(), siblings.end(), handle());
    return at == siblings.end() ? -1 : int(at - siblings.begin());
}

void RtlComponent::setComponentIndex(int index)
{
    const int current = componentIndex();
    if (current < 0)
        return;
    auto &siblings = owner()->m_components;
    // The list holds at least this component, so the upper bound is not below 0. With three
    // siblings, 7 becomes 2 and -4 becomes 0.
    index = std::clamp(index, 0, int(siblings.size()) - 1);
    if (index == current)
        return;
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + index, handle());
}

RtlComponent *RtlComponent::findComponent(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (engine::ObjectHandle h : m_components) {
        RtlComponent *c = componentAt(*this, h);
        if (c && sameText(c->m_name, name))
            return c;
    }
    return nullptr;
}

void RtlComponent::insertComponent(RtlComponent &component)
{
    if (!script() || component.script() != script())
        throw engine::HostError("Exception", "Component belongs to no script");
    // Only a component that owns others can be above this one (the walk is
    // skipped for new components, so building long chains stays linear).
    const bool mayBeAbove = &component == this || !component.m_components.empty();
    // The walk begins with this component, so inserting a component into itself is caught at the
    // first step.
    for (const RtlComponent *up = this; mayBeAbove && up; up = up->owner())
        if (up == &component)
            throw engine::HostError("Exception", "A component cannot own itself or one of its owners");
    // This must come before the name search, which would find the component itself and report a
    // clash.
    if (component.owner() == this)
        return;
    if (findComponent(component.m_name))
        throw engine::HostError("EComponentError", "A component named " + component.m_name + " already exists");
    // The previous owner lets go only after the checks have passed, so a refused component stays
    // where it was.
    if (RtlComponent *previous = component.owner())
        previous->removeComponent(component);
    m_components.push_back(component.handle());
    component.m_owner = handle();
}

void RtlComponent::removeComponent(RtlComponent &component)
{
    const auto at = std::find(m_components.begin(), m_components.end(), component.handle());
    if (at == m_components.end() || component.m_owner != handle())
        return;
    m_components.erase(at);
    component.m_owner = 0;
}

void RtlComponent::destroyComponents()
{
    if (!script())
        return;
    // Take the whole tree apart first and free it flat: a deep chain of
    // owners then costs no native stack, and no destructor below walks a
    // list that is being freed.
    std::vector<engine::ObjectHandle> doomed;
    std::vector<engine::ObjectHandle> pending = std::move(m_components);
    m_components.clear();
    while (!pending.empty()) {
        // An owner enters doomed before the components it owns. With children A and B, and C owned
        // by A, the order is B, A, C.
        const engine::ObjectHandle h = pending.back();
        pending.pop_back();
        RtlComponent *c = componentAt(*this, h);
        if (!c)
            continue;
        doomed.push_back(h);
        c->m_owner = 0;
        for (engine::ObjectHandle child : c->m_components)
            pending.push_back(child);
        // The children are already in pending. With its list empty, the component's own destructor
        // has nothing to free, so destructors do not nest down the chain.
        c->m_components.clear();
    }
    for (engine::ObjectHandle h : doomed)
        script()->freeObject(h);
}
