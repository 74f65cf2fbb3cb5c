// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/zlibblock.h"

#include <zlib.h>

#include <climits>

// Deflates and inflates byte blocks through z_stream objects that live as long as their owner. The
// constructors record in m_ready whether zlib accepted the stream; compress() and expand() refuse
// to work without it, and the destructors end just a stream that was set up. A call resets the
// stream, points it at the caller's buffers and runs the whole block in one Z_FINISH step, so
// calls on one object must not overlap.
TZlibDeflater::TZlibDeflater(int level) : m_stream(new z_stream{})
{
    m_ready = deflateInit(m_stream, level) == Z_OK;
}

TZlibDeflater::~TZlibDeflater()
{
    if (m_ready)
        deflateEnd(m_stream);
    delete m_stream;
}

bool TZlibDeflater::compress(const uint8_t *in, size_t size, std::vector<uint8_t> &out, size_t offset)
{
    // avail_in and avail_out are 32-bit; the limit at half of UINT_MAX leaves the slightly larger
    // deflateBound() room to fit as well.
    if (!m_ready || size > UINT_MAX / 2 || deflateReset(m_stream) != Z_OK)
        return false;
    const size_t bound = offset + deflateBound(m_stream, uLong(size));
    if (out.capacity() < bound)
        out.reserve(bound);  // once: the block size does not grow
    out.resize(bound);
    m_stream->next_in = const_cast<Bytef *>(in);
    m_stream->avail_in = uInt(size);
    m_stream->next_out = out.data() + offset;
    m_stream->avail_out = uInt(bound - offset);
    if (deflate(m_stream, Z_FINISH) != Z_STREAM_END)
        return false;
    // The reset set total_out to 0, so it counts this block alone; the unused part of the bound is
    // cut off.
    out.resize(offset + m_stream->total_out);
    return true;
}

TZlibInflater::TZlibInflater() : m_stream(new z_stream{})
{
    m_ready = inflateInit(m_stream) == Z_OK;
}

TZlibInflater::~TZlibInflater()
{
    if (m_ready)
        inflateEnd(m_stream);
    delete m_stream;
}

TZlibInflater::Result TZlibInflater::expand(const uint8_t *in, size_t size, uint8_t *out, size_t capacity,
                                            size_t &produced)
{
    produced = 0;
    m_error.clear();
    if (!m_ready || inflateReset(m_stream) != Z_OK) {
        m_error = "zlib could not be set up";
        return Result::Corrupt;
    }
    if (size > UINT_MAX || capacity > UINT_MAX) {
        m_error = "block too large";
        return Result::Corrupt;
    }
    m_stream->next_in = const_cast<Bytef *>(in);
    m_stream->avail_in = uInt(size);
    m_stream->next_out = out;
    m_stream->avail_out = uInt(capacity);
    const int status = inflate(m_stream, Z_FINISH);
    produced = capacity - m_stream->avail_out;
    switch (status) {
    case Z_STREAM_END:
        return Result::Complete;
    case Z_BUF_ERROR:
        // Z_BUF_ERROR covers two cases: no output space left means the data is larger than stated,
        // space left means the input stopped early.
        if (m_stream->avail_out == 0) {
            m_error = "expands beyond its stated size";
            return Result::Corrupt;
        }
        return Result::Truncated;  // the input ran out
    default:
        m_error = m_stream->msg ? m_stream->msg : "not a zlib stream";
        return Result::Corrupt;
    }
}
