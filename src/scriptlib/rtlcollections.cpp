// SPDX-License-Identifier: GPL-3.0-or-later
// TCollection and TCollectionItem: items by handle, IDs, moves and Assign.

#include "scriptlib/rtlcollections.h"

#include "scriptlib/rtlerror.h"
#include "scriptlib/rtlpersistent.h"

#include <algorithm>
#include <memory>

namespace {

// Keeps the link between an item and its collection on both sides: the collection lists item
// handles, and the item stores the collection's handle. Joining goes through insertItem, and
// leaving goes through removeItem or clear, which update both sides. Handles are looked up through
// the script and cast at each use, so one that does not resolve to the wanted type gives a null
// pointer. A new item must be adopted by the script before it is inserted.
RtlCollection *collectionAt(const engine::HostObject &from, engine::ObjectHandle handle)
{
    return from.script() ? dynamic_cast<RtlCollection *>(from.script()->object(handle)) : nullptr;
}

RtlCollectionItem *itemAt(const engine::HostObject &from, engine::ObjectHandle handle)
{
    return from.script() ? dynamic_cast<RtlCollectionItem *>(from.script()->object(handle)) : nullptr;
}

} // namespace

// ---- items ----

RtlCollectionItem::~RtlCollectionItem()
{
    if (RtlCollection *c = collection())
        c->removeItem(*this);
}

RtlCollection *RtlCollectionItem::collection() const
{
    return collectionAt(*this, m_collection);
}

void RtlCollectionItem::setCollection(RtlCollection *target)
{
    RtlCollection *current = collection();
    // Rejoining the same collection stops here, so the item keeps its place and ID; insertItem
    // would move it to the end and number it anew.
    if (target == current)
        return;
    if (!target) {
        current->removeItem(*this);
        return;
    }
    target->insertItem(*this); // leaves the current one once the target takes it
}

int RtlCollectionItem::index() const
{
    const RtlCollection *c = collection();
    return c ? c->indexOf(*this) : -1;
}

void RtlCollectionItem::setIndex(int index)
{
    RtlCollection *c = collection();
    const int current = this->index();
    if (!c || current < 0 || current == index)
        return;
    if (index < 0 || index >= c->count())
        throw engine::HostError("EListError", rtlListIndexError(index));
    // The index is the place after removal: in A, B, C, D, moving A to 2 leaves B, C, D and then
    // gives B, C, A, D.
    auto &items = c->m_items;
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, handle());
}

engine::HostObject *RtlCollectionItem::ownerObject() const
{
    return collection();
}

void RtlCollectionItem::appendToNamePath(std::string &path) const
{
    path += "[" + std::to_string(index()) + "]";
}

std::string RtlCollectionItem::displayName() const
{
    return m_displayName.empty() ? rtlClassName(*this) : m_displayName;
}

bool RtlCollectionItem::assignFrom(engine::HostObject &source)
{
    auto *other = dynamic_cast<RtlCollectionItem *>(&source);
    if (!other)
        return false;
    m_displayName = other->m_displayName;
    return true;
}

// ---- collections ----

RtlCollection::RtlCollection(engine::ClassId itemClass, engine::ObjectHandle owner)
    : m_itemClass(itemClass)
    , m_owner(owner)
{
}

RtlCollection::~RtlCollection()
{
    clear();
}

engine::HostObject *RtlCollection::owner() const
{
    return script() ? script()->object(m_owner) : nullptr;
}

RtlCollectionItem &RtlCollection::item(int index) const
{
    RtlCollectionItem *found = index >= 0 && index < count() ? itemAt(*this, m_items[size_t(index)]) : nullptr;
    if (!found)
        throw engine::HostError("EListError", rtlListIndexError(index));
    return *found;
}

RtlCollectionItem *RtlCollection::findItemId(int id) const
{
    // setIndex can reorder the list, so IDs need not be ascending and the search has to be linear.
    for (engine::ObjectHandle h : m_items)
        if (RtlCollectionItem *item = itemAt(*this, h); item && item->id() == id)
            return item;
    return nullptr;
}

int RtlCollection::indexOf(const RtlCollectionItem &item) const
{
    const auto at = std::find(m_items.begin(), m_items.end(), item.handle());
    return at == m_items.end() ? -1 : int(at - m_items.begin());
}

RtlCollectionItem &RtlCollection::add()
{
    if (!script())
        throw engine::HostError("Exception", "Collection belongs to no script");
    auto *item = new RtlCollectionItem;
    // Adoption comes first because insertItem refuses an item whose script is not this
    // collection's.
    script()->adopt(item, m_itemClass);
    insertItem(*item, false); // cannot fail: a new item is of the item class and owns nothing
    return *item;
}

RtlCollectionItem &RtlCollection::insert(int index)
{
    // Checked before add, so a bad index leaves no new item behind. An index equal to count()
    // passes, because add has grown the list by the time setIndex checks it.
    if (index < 0 || index > count())
        throw engine::HostError("EListError", rtlListIndexError(index));
    RtlCollectionItem &item = add();
    item.setIndex(index);
    return item;
}

void RtlCollection::remove(int index)
{
    // item() throws for a bad index before anything is freed. The item's destructor then takes its
    // handle out of m_items.
    script()->freeObject(item(index).handle());
}

void RtlCollection::clear()
{
    // The loop runs over a local list, so nothing that happens to m_items while items are freed
    // can disturb it. m_nextId is left alone, so IDs go on from where they were.
    std::vector<engine::ObjectHandle> items = std::move(m_items);
    m_items.clear();
    for (engine::ObjectHandle h : items) {
        if (RtlCollectionItem *item = itemAt(*this, h)) {
            // With the link cleared first, the item's destructor does not call back into this
            // collection, which may itself be in its destructor.
            item->m_collection = 0;
            script()->freeObject(h);
        }
    }
}

void RtlCollection::insertItem(RtlCollectionItem &item, bool checkLoops)
{
    // The checks all come before the first change, so a refused item stays in the collection it
    // was in.
    if (!script() || item.script() != script())
        throw engine::HostError("Exception", "Collection item belongs to no script");
    if (!script()->inheritsFrom(item.classId(), m_itemClass))
        throw engine::HostError("EListError", "Invalid property value");
    // An item may own this collection through a chain of owned collections:
    // joining it would make the chain a loop.
    for (const engine::HostObject *up = this; checkLoops && up; up = persistentOwner(*up))
        if (up == &item)
            throw engine::HostError("Exception", "A collection item cannot join a collection that it owns");
    if (RtlCollection *previous = item.collection())
        previous->removeItem(item);
    m_items.push_back(item.handle());
    item.m_collection = handle();
    // IDs start at 0 and are not handed out again: after 0, 1 and 2, removing 1 and adding an item
    // gives 3.
    item.m_id = m_nextId++;
}

void RtlCollection::removeItem(RtlCollectionItem &item)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item.handle()), m_items.end());
    // An item that names another collection keeps that link.
    if (item.m_collection == handle())
        item.m_collection = 0;
}

bool RtlCollection::assignFrom(engine::HostObject &source)
{
    auto *other = dynamic_cast<RtlCollection *>(&source);
    if (!other)
        return false;
    // Without this return, clear would free the very items that are to be copied.
    if (other == this)
        return true;
    beginUpdate();
    clear();
    for (engine::ObjectHandle h : other->m_items)
        if (RtlCollectionItem *from = itemAt(*other, h))
            add().assignFrom(*from);
    endUpdate();
    return true;
}
