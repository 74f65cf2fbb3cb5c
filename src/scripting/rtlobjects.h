#pragma once
// The C++ side of the runtime library's classes: the bases the parts share.
// Every script-visible object is an engine::HostObject; these bases carry the
// behaviour one class part needs from another (TStrings.LoadFromStream reads
// any stream, TPersistent.Assign copies between objects).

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

    int64_t position() { return seek(0, FromCurrent); }
    int64_t size()
    {
        const int64_t here = position();
        const int64_t end = seek(0, FromEnd);
        seek(here, FromBeginning);
        return end;
    }
};
