// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library's collections classes for scripts: TCollectionItem,
// TCollection and TOwnedCollection.

#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"
#include "scriptlib/rtlcollections.h"
#include "scriptlib/rtlpersistent.h"

using engine::HostCall;

namespace {

// Scripts declare no classes, so every item is the library's own item object
// tagged with the collection's item class; refuse classes outside that tree.
engine::ClassId checkedItemClass(HostCall &c, int param)
{
    const engine::ClassId cls = c.classRef(param);
    if (!c.script().inheritsFrom(cls, c.script().classId("TCollectionItem")))
        c.raise("EInvalidCast", "Item class of a collection must be TCollectionItem or descend from it");
    return cls;
}

void registerItem(engine::Script &script)
{
    script.addMethod("TCollectionItem", "constructor Create(Collection: TCollection);", [](HostCall &c) {
        RtlCollection *collection = c.objectAs<RtlCollection>(0);
        auto *item = new RtlCollectionItem;
        c.returnObject(item);
        if (!collection)
            return;
        try {
            collection->insertNew(*item);
        } catch (const engine::HostError &) {
            c.script().freeObject(item->handle());
            throw;
        }
    });
    script.addProperty(
        "TCollectionItem", "property Collection: TCollection",
        [](HostCall &c) { c.returnObject(c.selfAs<RtlCollectionItem>().collection()); },
        [](HostCall &c) {
            auto &item = c.selfAs<RtlCollectionItem>();
            item.setCollection(c.objectAs<RtlCollection>(0));
        });
    script.addProperty(
        "TCollectionItem", "property Index: Integer",
        [](HostCall &c) { c.returnInteger(c.selfAs<RtlCollectionItem>().index()); },
        [](HostCall &c) { c.selfAs<RtlCollectionItem>().setIndex(int(c.integer(0))); });
    script.addProperty("TCollectionItem", "property ID: Integer",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlCollectionItem>().id()); });
    script.addProperty(
        "TCollectionItem", "property DisplayName: string",
        [](HostCall &c) { c.returnString(c.selfAs<RtlCollectionItem>().displayName()); },
        [](HostCall &c) { c.selfAs<RtlCollectionItem>().setDisplayName(std::string(c.string(0))); });
}

void registerCollection(engine::Script &script)
{
    script.addMethod("TCollection", "constructor Create(ItemClass: TCollectionItemClass);", [](HostCall &c) {
        c.returnObject(new RtlCollection(checkedItemClass(c, 0)));
    });
    script.addMethod("TOwnedCollection", "constructor Create(AOwner: TPersistent; ItemClass: TCollectionItemClass);",
                     [](HostCall &c) {
                         c.object(0); // a freed owner is an error now, not a nil owner later
                         c.returnObject(new RtlCollection(checkedItemClass(c, 1), c.handle(0)));
                     });
    script.addMethod("TCollection", "function Add: TCollectionItem;",
                     [](HostCall &c) { c.returnObject(&c.selfAs<RtlCollection>().add()); });
    script.addMethod("TCollection", "function Insert(Index: Integer): TCollectionItem;", [](HostCall &c) {
        c.returnObject(&c.selfAs<RtlCollection>().insert(int(c.integer(0))));
    });
    script.addMethod("TCollection", "procedure Delete(Index: Integer);",
                     [](HostCall &c) { c.selfAs<RtlCollection>().remove(int(c.integer(0))); });
    script.addMethod("TCollection", "procedure Clear;", [](HostCall &c) { c.selfAs<RtlCollection>().clear(); });
    script.addMethod("TCollection", "procedure BeginUpdate;",
                     [](HostCall &c) { c.selfAs<RtlCollection>().beginUpdate(); });
    script.addMethod("TCollection", "procedure EndUpdate;", [](HostCall &c) { c.selfAs<RtlCollection>().endUpdate(); });
    script.addProperty("TCollection", "property UpdateCount: Integer",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlCollection>().updateCount()); });
    script.addProperty("TCollection", "property Count: Integer",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlCollection>().count()); });
    script.addProperty(
        "TCollection", "property Items[Index: Integer]: TCollectionItem; default",
        [](HostCall &c) { c.returnObject(&c.selfAs<RtlCollection>().item(int(c.integer(0)))); },
        [](HostCall &c) {
            RtlCollectionItem &item = c.selfAs<RtlCollection>().item(int(c.integer(0)));
            assignPersistent(item, c.object(1));
        });
    script.addMethod("TCollection", "function FindItemID(ID: Integer): TCollectionItem;", [](HostCall &c) {
        c.returnObject(c.selfAs<RtlCollection>().findItemId(int(c.integer(0))));
    });
    script.addProperty("TCollection", "property ItemClass: TCollectionItemClass",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlCollection>().itemClass()); });
    script.addProperty("TCollection", "property Owner: TPersistent",
                       [](HostCall &c) { c.returnObject(c.selfAs<RtlCollection>().owner()); });
}

} // namespace

void registerRtlCollections(engine::Script &script)
{
    script.addType("TCollectionItemClass", "class of TCollectionItem");
    registerItem(script);
    registerCollection(script);
}
