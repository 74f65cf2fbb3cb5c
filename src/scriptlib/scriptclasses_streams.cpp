// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library's streams classes for scripts: TStream and its handle,
// file, memory and resource streams, the file-mode and seek-origin constants.
// Behaviour choices where Delphi's is unsafe or unclear:
// - a seek before the beginning raises EStreamError "Invalid stream position"
//   (on every kind of stream, instead of a position of -1);
// - Read and Write with a negative count do nothing and return 0, so
//   ReadBuffer and WriteBuffer raise; a count beyond the variable raises
//   ERangeError before anything is read or written;
// - CopyFrom with a count of 0 or less copies the whole source from its
//   beginning;
// - soBeginning/soCurrent/soEnd are Word constants like soFromBeginning...,
//   so both spellings go to the one Seek.

#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"
#include "scriptlib/rtlstreams.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

using engine::HostCall;

// Big copies go through a buffer of this size.
constexpr int64_t copyChunk = 64 * 1024;

// A host function whose stream failures become the script exceptions they name.
template <class Function>
engine::HostFunction guarded(Function function)
{
    return [function](HostCall &c) {
        try {
            function(c);
        } catch (const RtlStreamError &e) {
            c.raise(e.exceptionClass(), e.what());
        } catch (const std::bad_alloc &) {
            c.raise("EStreamError", "Out of memory");
        }
    };
}

RtlStream &selfStream(HostCall &c)
{
    return c.selfAs<RtlStream>();
}

// A stream parameter that must be there.
RtlStream &streamArgument(HostCall &c, int index)
{
    RtlStream *stream = c.objectAs<RtlStream>(index);
    if (!stream)
        c.raise("EAccessViolation", "Access to a nil object");
    return *stream;
}

RtlStream::Origin origin(HostCall &c, int64_t value)
{
    if (value < RtlStream::FromBeginning || value > RtlStream::FromEnd)
        c.raise("EStreamError", "Invalid seek origin (" + std::to_string(value) + ")");
    return RtlStream::Origin(value);
}

// The count of bytes to move through the untyped parameter at index; checked
// against the variable's room first so that the message says what is wrong.
int64_t bufferCount(HostCall &c, int bufferIndex, int64_t count)
{
    const size_t room = c.bufferSize(bufferIndex);
    if (count > 0 && uint64_t(count) > room)
        c.raise("ERangeError", "Buffer too small: " + std::to_string(count) + " bytes for a variable of "
                                   + std::to_string(room));
    return count;
}

int64_t readInto(HostCall &c, RtlStream &stream, int bufferIndex, int64_t count)
{
    if (bufferCount(c, bufferIndex, count) <= 0)
        return 0;
    std::vector<char> bytes(static_cast<size_t>(count), 0);
    const int64_t n = stream.read(bytes.data(), count);
    c.writeBuffer(bufferIndex, bytes.data(), size_t(n));
    return n;
}

int64_t writeFrom(HostCall &c, RtlStream &stream, int bufferIndex, int64_t count)
{
    if (bufferCount(c, bufferIndex, count) <= 0)
        return 0;
    std::vector<char> bytes(static_cast<size_t>(count));
    c.readBuffer(bufferIndex, bytes.data(), size_t(count));
    return stream.write(bytes.data(), count);
}

void readError(HostCall &c)
{
    c.raise("EReadError", "Stream read error");
}

void writeError(HostCall &c)
{
    c.raise("EWriteError", "Stream write error");
}

int64_t copyFrom(HostCall &c, RtlStream &target, RtlStream &source, int64_t count)
{
    if (count <= 0) {
        source.seek(0, RtlStream::FromBeginning);
        count = streamSize(source);
    }
    std::vector<char> buffer(size_t(std::min(count, copyChunk)));
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, copyChunk);
        if (source.read(buffer.data(), n) != n)
            readError(c);
        if (target.write(buffer.data(), n) != n)
            writeError(c);
        left -= n;
    }
    return count;
}

std::string readString(RtlStream &stream, int64_t count)
{
    std::string text;
    // in pieces: the count may be far beyond what the stream holds
    while (int64_t(text.size()) < count) {
        const int64_t want = std::min(count - int64_t(text.size()), copyChunk);
        const size_t at = text.size();
        text.resize(at + size_t(want));
        const int64_t n = stream.read(text.data() + at, want);
        text.resize(at + size_t(n));
        if (n < want)
            break;
    }
    return text;
}

void registerStream(engine::Script &script)
{
    script.addMethod("TStream", "constructor Create;", [](HostCall &c) { c.returnObject(new RtlAbstractStream); });
    script.addMethod("TStream", "function Read(var Buffer; Count: Integer): Integer;", guarded([](HostCall &c) {
                         c.returnInteger(readInto(c, selfStream(c), 0, c.integer(1)));
                     }));
    script.addMethod("TStream", "function Write(const Buffer; Count: Integer): Integer;", guarded([](HostCall &c) {
                         c.returnInteger(writeFrom(c, selfStream(c), 0, c.integer(1)));
                     }));
    script.addMethod("TStream", "procedure ReadBuffer(var Buffer; Count: Integer);", guarded([](HostCall &c) {
                         const int64_t count = c.integer(1);
                         if (count != 0 && readInto(c, selfStream(c), 0, count) != count)
                             readError(c);
                     }));
    script.addMethod("TStream", "procedure WriteBuffer(const Buffer; Count: Integer);", guarded([](HostCall &c) {
                         const int64_t count = c.integer(1);
                         if (count != 0 && writeFrom(c, selfStream(c), 0, count) != count)
                             writeError(c);
                     }));
    script.addMethod("TStream", "function Seek(Offset: Int64; Origin: Word): Int64;", guarded([](HostCall &c) {
                         c.returnInteger(selfStream(c).seek(c.integer(0), origin(c, c.integer(1))));
                     }));
    script.addMethod("TStream", "procedure SetSize(NewSize: Int64);", guarded([](HostCall &c) {
                         const int64_t size = c.integer(0);
                         if (size < 0)
                             c.raise("EStreamError", "Invalid stream size");
                         selfStream(c).setSize(size);
                     }));
    script.addMethod("TStream", "function CopyFrom(Source: TStream; Count: Int64): Int64;",
                     guarded([](HostCall &c) {
                         c.returnInteger(copyFrom(c, selfStream(c), streamArgument(c, 0), c.integer(1)));
                     }));
    // Byte strings make these the easy way to move text (as TStringStream has them).
    script.addMethod("TStream", "function ReadString(Count: Integer): string;", guarded([](HostCall &c) {
                         c.returnString(readString(selfStream(c), c.integer(0)));
                     }));
    script.addMethod("TStream", "procedure WriteString(const S: string);", guarded([](HostCall &c) {
                         const std::string_view text = c.string(0);
                         if (selfStream(c).write(text.data(), int64_t(text.size())) != int64_t(text.size()))
                             writeError(c);
                     }));
    script.addProperty(
        "TStream", "property Position: Int64",
        guarded([](HostCall &c) { c.returnInteger(streamPosition(selfStream(c))); }),
        guarded([](HostCall &c) { selfStream(c).seek(c.integer(0), RtlStream::FromBeginning); }));
    script.addProperty("TStream", "property Size: Int64",
                       guarded([](HostCall &c) { c.returnInteger(streamSize(selfStream(c))); }),
                       guarded([](HostCall &c) {
                           const int64_t size = c.integer(0);
                           if (size < 0)
                               c.raise("EStreamError", "Invalid stream size");
                           selfStream(c).setSize(size);
                       }));
}

void registerHandleAndFileStream(engine::Script &script)
{
    script.addMethod("THandleStream", "constructor Create(AHandle: Integer);",
                     [](HostCall &c) { c.returnObject(new RtlHandleStream(int(c.integer(0)))); });
    script.addProperty("THandleStream", "property Handle: Integer",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlHandleStream>().handle()); });

    script.addMethod("TFileStream", "constructor Create(const FileName: string; Mode: Word; Rights: Cardinal = 0);",
                     guarded([](HostCall &c) {
                         c.returnObject(new RtlFileStream(std::string(c.string(0)), uint16_t(c.integer(1)),
                                                          uint32_t(c.integer(2))));
                     }));
    script.addProperty("TFileStream", "property FileName: string",
                       [](HostCall &c) { c.returnString(c.selfAs<RtlFileStream>().fileName()); });
}

void registerMemoryStreams(engine::Script &script)
{
    script.addMethod("TCustomMemoryStream", "constructor Create;",
                     [](HostCall &c) { c.returnObject(new RtlCustomMemoryStream); });
    script.addMethod("TCustomMemoryStream", "procedure SaveToStream(Stream: TStream);", guarded([](HostCall &c) {
                         c.selfAs<RtlCustomMemoryStream>().saveToStream(streamArgument(c, 0));
                     }));
    script.addMethod("TCustomMemoryStream", "procedure SaveToFile(const FileName: string);",
                     guarded([](HostCall &c) {
                         c.selfAs<RtlCustomMemoryStream>().saveToFile(std::string(c.string(0)));
                     }));

    script.addMethod("TMemoryStream", "constructor Create;", [](HostCall &c) { c.returnObject(new RtlMemoryStream); });
    script.addMethod("TMemoryStream", "procedure Clear;", [](HostCall &c) { c.selfAs<RtlMemoryStream>().clear(); });
    script.addMethod("TMemoryStream", "procedure LoadFromStream(Stream: TStream);", guarded([](HostCall &c) {
                         c.selfAs<RtlMemoryStream>().loadFromStream(streamArgument(c, 0));
                     }));
    script.addMethod("TMemoryStream", "procedure LoadFromFile(const FileName: string);", guarded([](HostCall &c) {
                         c.selfAs<RtlMemoryStream>().loadFromFile(std::string(c.string(0)));
                     }));

    // No program here carries resources: finding one always fails.
    script.addMethod("TResourceStream",
                     "constructor Create(Instance: Integer; const ResName: string; const ResType: string);",
                     [](HostCall &c) { c.raise("EResNotFound", "Resource " + std::string(c.string(1)) + " not found"); });
    script.addMethod("TResourceStream",
                     "constructor CreateFromID(Instance: Integer; ResID: Integer; const ResType: string);",
                     [](HostCall &c) {
                         c.raise("EResNotFound", "Resource " + std::to_string(c.integer(1)) + " not found");
                     });
}

void registerConstants(engine::Script &script)
{
    static const struct {
        const char *name;
        int64_t value;
    } constants[] = {
        {"fmCreate", RtlFileMode::Create},
        {"fmOpenRead", RtlFileMode::OpenRead},
        {"fmOpenWrite", RtlFileMode::OpenWrite},
        {"fmOpenReadWrite", RtlFileMode::OpenReadWrite},
        {"fmShareCompat", RtlFileMode::ShareCompat},
        {"fmShareExclusive", RtlFileMode::ShareExclusive},
        {"fmShareDenyWrite", RtlFileMode::ShareDenyWrite},
        {"fmShareDenyRead", RtlFileMode::ShareDenyRead},
        {"fmShareDenyNone", RtlFileMode::ShareDenyNone},
        {"soFromBeginning", RtlStream::FromBeginning},
        {"soFromCurrent", RtlStream::FromCurrent},
        {"soFromEnd", RtlStream::FromEnd},
        {"soBeginning", RtlStream::FromBeginning},
        {"soCurrent", RtlStream::FromCurrent},
        {"soEnd", RtlStream::FromEnd},
    };
    for (const auto &constant : constants)
        script.addConstant(constant.name, constant.value, "Word");
}

} // namespace

void registerRtlStreams(engine::Script &script)
{
    registerStream(script);
    registerHandleAndFileStream(script);
    registerMemoryStreams(script);
    registerConstants(script);
}
