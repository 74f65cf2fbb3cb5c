// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a text file line by line in large blocks, without copying the file
// whole: the log formats share it.

#include <QIODevice>

#include <string>
#include <string_view>
#include <vector>

// Calls handle(line) for every line of device, in order, without its line end.
// Lines end with CR LF, LF or CR; the empty piece between CR and LF is no line,
// yet other empty lines are handed over as empty. A UTF-8 byte-order mark
// before the first line is no part of it. A last line without a line end (a
// file cut by a crash or a full disk) goes to handleCut instead. handle
// returns false to stop. False when a read fails.
template <typename Handle, typename HandleCut>
bool ForEachLine(QIODevice &device, Handle &&handle, HandleCut &&handleCut)
{
    std::vector<char> block(1024 * 1024);
    std::string carry;  // start of a line that continues in the next block
    bool lastWasCr = false;
    bool first = true;
    for (;;) {
        qint64 got = device.read(block.data(), qint64(block.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const char *p = block.data();
        const char *const end = p + got;
        if (first) {
            // The mark is three bytes; a first read of fewer is too short to matter.
            if (got >= 3 && std::string_view(p, 3) == "\xEF\xBB\xBF")
                p += 3;
            first = false;
        }
        if (lastWasCr && p < end && *p == '\n')
            ++p;
        lastWasCr = false;
        while (p < end) {
            const char *eol = p;
            while (eol < end && *eol != '\n' && *eol != '\r')
                ++eol;
            if (eol == end) {
                carry.append(p, end);
                break;
            }
            bool go;
            if (!carry.empty()) {
                carry.append(p, eol);
                go = handle(std::string_view(carry));
                carry.clear();
            } else {
                go = handle(std::string_view(p, size_t(eol - p)));
            }
            if (!go)
                return true;
            if (*eol == '\r') {
                if (eol + 1 == end)
                    lastWasCr = true;
                else if (eol[1] == '\n')
                    ++eol;
            }
            p = eol + 1;
        }
    }
    if (!carry.empty())
        handleCut(std::string_view(carry));
    return true;
}

// As above; a last line without a line end is handed to handle like the others.
template <typename Handle>
bool ForEachLine(QIODevice &device, Handle &&handle)
{
    return ForEachLine(device, handle, [&handle](std::string_view line) { handle(line); });
}
