// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The C++ side of the runtime library's classes: the bases the parts share.
// Every script-visible object is an engine::HostObject; these bases carry the
// behaviour one class part needs from another (TStrings.LoadFromStream reads
// any stream, TPersistent.Assign copies between objects). Each class answers
// for itself here, so the bases never reach down into the classes below them.

#include "engine/engine.h"

#include <cstdint>
#include <string>

// TPersistent and everything below it.
class RtlPersistent : public engine::HostObject
{
public:
    // Copies source into this object; false when this class cannot take such
    // a source (Assign then raises "Cannot assign a <source class> to a <class>").
    virtual bool assignFrom(engine::HostObject &source)
    {
        (void)source;
        return false;
    }

    // GetOwner: a component's owner, an item's collection, an owned
    // collection's owner; nullptr for none.
    virtual engine::HostObject *ownerObject() const { return nullptr; }
    // GetNamePath goes on through the owner of items and collections only.
    virtual bool namePathGoesThroughOwner() const { return false; }
    // The path's start when this object stands at its top: the class name,
    // a component's Name.
    virtual std::string namePathTop() const;
    // What this object adds to the path of the object above it:
    // ".<class name>", an item "[<index>]".
    virtual void appendToNamePath(std::string &path) const;
};

// TStream and everything below it. Offsets and counts are bytes.
class RtlStream : public engine::HostObject
{
public:
    enum Origin { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };

    // Bytes actually read or written (fewer at the end of the data, or on failure).
    virtual int64_t read(void *buffer, int64_t count) = 0;
    virtual int64_t write(const void *buffer, int64_t count) = 0;
    // The new position; raises std::runtime_error when the stream cannot seek there.
    virtual int64_t seek(int64_t offset, Origin origin) = 0;
    virtual void setSize(int64_t size) = 0;
};

// The class name of an object of the library's script.
std::string rtlClassName(const engine::HostObject &object);
