// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TCollection and TCollectionItem for scripts. A collection keeps its items by
// handle and frees them with itself; an item freed first leaves its
// collection. Items get increasing IDs per collection, as Delphi's NextID.
// An owned collection (TOwnedCollection) only names its owner: it does not
// free it, and is not freed by it.

#include "scriptlib/rtlobjects.h"

#include <string>
#include <vector>

class RtlCollection;

class RtlCollectionItem : public RtlPersistent
{
public:
    ~RtlCollectionItem() override;

    RtlCollection *collection() const; // nullptr when in none
    // Leaves the current collection and joins the new one (nullptr: none).
    // Throws HostError when the new collection does not take such items or
    // is owned, through any chain, by this item.
    void setCollection(RtlCollection *collection);
    int index() const; // -1 when in no collection
    void setIndex(int index);
    int id() const { return m_id; }

    // The class name unless a name was set.
    std::string displayName() const;
    void setDisplayName(const std::string &name) { m_displayName = name; }

    // Takes the display name of another item.
    bool assignFrom(engine::HostObject &source) override;

    engine::HostObject *ownerObject() const override;
    bool namePathGoesThroughOwner() const override { return true; }
    void appendToNamePath(std::string &path) const override;

private:
    friend class RtlCollection;
    engine::ObjectHandle m_collection = 0;
    int m_id = 0;
    std::string m_displayName;
};

class RtlCollection : public RtlPersistent
{
public:
    // itemClass: the script class of the items Add makes (TCollectionItem or
    // a descendant); owner: the owner of a TOwnedCollection, 0 for none.
    explicit RtlCollection(engine::ClassId itemClass, engine::ObjectHandle owner = 0);
    ~RtlCollection() override;

    engine::ClassId itemClass() const { return m_itemClass; }
    engine::HostObject *owner() const; // nullptr when none or freed

    int count() const { return int(m_items.size()); }
    RtlCollectionItem &item(int index) const; // throws HostError (EListError)
    RtlCollectionItem *findItemId(int id) const;
    int indexOf(const RtlCollectionItem &item) const;

    // New items of the item class, registered with the collection's script.
    RtlCollectionItem &add();
    RtlCollectionItem &insert(int index); // 0..count, else throws
    void remove(int index);               // frees the item (Delete)
    void clear();

    void beginUpdate() { ++m_updateCount; }
    void endUpdate()
    {
        if (m_updateCount > 0)
            --m_updateCount;
    }
    int updateCount() const { return m_updateCount; }

    // Takes an item just created (TCollectionItem.Create): it owns nothing
    // yet, so no owner chain needs walking. Throws HostError for an item
    // of another class.
    void insertNew(RtlCollectionItem &item) { insertItem(item, false); }

    // Copies the items of another collection as new items of this one's class.
    bool assignFrom(engine::HostObject &source) override;

    engine::HostObject *ownerObject() const override { return owner(); }
    bool namePathGoesThroughOwner() const override { return true; }

private:
    friend class RtlCollectionItem;
    void insertItem(RtlCollectionItem &item, bool checkLoops = true);
    void removeItem(RtlCollectionItem &item);

    engine::ClassId m_itemClass;
    engine::ObjectHandle m_owner;
    std::vector<engine::ObjectHandle> m_items;
    int m_nextId = 0;
    int m_updateCount = 0;
};
