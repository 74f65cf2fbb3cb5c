// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library's components classes for scripts: TPersistent and
// TComponent.

#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"
#include "scriptlib/rtlcomponents.h"
#include "scriptlib/rtlpersistent.h"

using engine::HostCall;

void registerRtlComponents(engine::Script &script)
{
    script.addMethod("TPersistent", "constructor Create;", [](HostCall &c) { c.returnObject(new RtlPersistent); });
    script.addMethod("TPersistent", "procedure Assign(Source: TPersistent);", [](HostCall &c) {
        auto &dest = c.selfAs<RtlPersistent>();
        assignPersistent(dest, c.object(0));
    });
    script.addMethod("TPersistent", "function GetNamePath: string;",
                     [](HostCall &c) { c.returnString(persistentNamePath(c.self())); });
    script.addMethod("TPersistent", "function GetOwner: TPersistent;",
                     [](HostCall &c) { c.returnObject(persistentOwner(c.self())); });

    script.addMethod("TComponent", "constructor Create(AOwner: TComponent);", [](HostCall &c) {
        RtlComponent *owner = c.objectAs<RtlComponent>(0);
        auto *component = new RtlComponent;
        c.returnObject(component);
        if (owner)
            owner->insertComponent(*component);
    });
    script.addProperty("TComponent", "property Owner: TComponent",
                       [](HostCall &c) { c.returnObject(c.selfAs<RtlComponent>().owner()); });
    script.addProperty(
        "TComponent", "property Name: string", [](HostCall &c) { c.returnString(c.selfAs<RtlComponent>().name()); },
        [](HostCall &c) { c.selfAs<RtlComponent>().setName(std::string(c.string(0))); });
    script.addProperty(
        "TComponent", "property Tag: Integer", [](HostCall &c) { c.returnInteger(c.selfAs<RtlComponent>().tag); },
        [](HostCall &c) { c.selfAs<RtlComponent>().tag = int32_t(c.integer(0)); });
    script.addProperty("TComponent", "property ComponentCount: Integer",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlComponent>().componentCount()); });
    script.addProperty("TComponent", "property Components[Index: Integer]: TComponent",
                       [](HostCall &c) {
                           c.returnObject(&c.selfAs<RtlComponent>().component(int(c.integer(0))));
                       });
    script.addProperty(
        "TComponent", "property ComponentIndex: Integer",
        [](HostCall &c) { c.returnInteger(c.selfAs<RtlComponent>().componentIndex()); },
        [](HostCall &c) { c.selfAs<RtlComponent>().setComponentIndex(int(c.integer(0))); });
    script.addMethod("TComponent", "function FindComponent(const AName: string): TComponent;", [](HostCall &c) {
        c.returnObject(c.selfAs<RtlComponent>().findComponent(c.string(0)));
    });
    script.addMethod("TComponent", "procedure InsertComponent(AComponent: TComponent);", [](HostCall &c) {
        auto &self = c.selfAs<RtlComponent>();
        if (RtlComponent *component = c.objectAs<RtlComponent>(0))
            self.insertComponent(*component);
    });
    script.addMethod("TComponent", "procedure RemoveComponent(AComponent: TComponent);", [](HostCall &c) {
        auto &self = c.selfAs<RtlComponent>();
        if (RtlComponent *component = c.objectAs<RtlComponent>(0))
            self.removeComponent(*component);
    });
    script.addMethod("TComponent", "procedure DestroyComponents;",
                     [](HostCall &c) { c.selfAs<RtlComponent>().destroyComponents(); });
}
