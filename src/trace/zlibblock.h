// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compresses and expands whole blocks with zlib, each block one zlib stream.
// The streams are set up once and reset per block, so a block costs no
// allocation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct z_stream_s;

class TZlibDeflater {
public:
    explicit TZlibDeflater(int level);
    ~TZlibDeflater();
    TZlibDeflater(const TZlibDeflater &) = delete;
    TZlibDeflater &operator=(const TZlibDeflater &) = delete;

    // Puts the zlib stream of size bytes at in into out after its first
    // offset bytes (which stay) and sizes out to its end; false on a zlib failure.
    bool compress(const uint8_t *in, size_t size, std::vector<uint8_t> &out, size_t offset = 0);

private:
    z_stream_s *m_stream;
    bool m_ready = false;
};

class TZlibInflater {
public:
    TZlibInflater();
    ~TZlibInflater();
    TZlibInflater(const TZlibInflater &) = delete;
    TZlibInflater &operator=(const TZlibInflater &) = delete;

    enum class Result { Complete, Truncated, Corrupt };
    // Expands the zlib stream of size bytes at in into at most capacity bytes
    // at out; produced: how many. Truncated: the stream stopped before its end
    // (what came so far is in out); Corrupt: it is no valid stream or expands
    // beyond capacity (errorText() tells which).
    Result expand(const uint8_t *in, size_t size, uint8_t *out, size_t capacity, size_t &produced);
    const std::string &errorText() const { return m_error; }

private:
    z_stream_s *m_stream;
    bool m_ready = false;
    std::string m_error;
};
