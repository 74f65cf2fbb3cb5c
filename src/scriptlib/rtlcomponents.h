// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TComponent for scripts: a named persistent object that owns other
// components and frees them with itself. Owners and owned components refer to
// each other by handle, so they may be freed in any order.

#include "scriptlib/rtlobjects.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RtlComponent : public RtlPersistent
{
public:
    RtlComponent() = default;
    ~RtlComponent() override;

    const std::string &name() const { return m_name; }
    // Throws HostError for a name that is no identifier or that a sibling has.
    void setName(const std::string &name);

    int64_t tag = 0;

    RtlComponent *owner() const; // nullptr when none
    engine::HostObject *ownerObject() const override;
    std::string namePathTop() const override { return m_name; }
    int componentCount() const { return int(m_components.size()); }
    RtlComponent &component(int index) const; // throws HostError (EListError)
    int componentIndex() const;               // -1 without owner
    void setComponentIndex(int index);        // clamped to the owner's list
    RtlComponent *findComponent(std::string_view name) const;

    // Both components must belong to the same script. Inserting takes the
    // component from its previous owner; a component cannot own itself or an
    // owner of its own (throws HostError).
    void insertComponent(RtlComponent &component);
    void removeComponent(RtlComponent &component);
    // Frees every owned component and, in turn, what they own.
    void destroyComponents();

private:
    std::string m_name;
    engine::ObjectHandle m_owner = 0;
    std::vector<engine::ObjectHandle> m_components;
};

// Delphi's IsValidIdent: a letter or '_', then letters, digits and '_'.
bool isPascalIdentifier(std::string_view text);
bool sameText(std::string_view a, std::string_view b);
