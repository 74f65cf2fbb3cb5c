#pragma once
// Reads a text file line by line in large blocks, without copying the file
// whole: the log formats share it.

#include <QIODevice>

#include <string>
#include <string_view>
#include <vector>

// Calls handle(line) for every line of device, in order, without its line end.
// Lines end with CR LF, LF or CR; the empty piece between CR and LF is no line,
// yet other empty lines are handed over as empty. handle returns false to stop.
// False when a read fails.
template <typename Handle>
bool ForEachLine(QIODevice &device, Handle &&handle)
{
    std::vector<char> block(1024 * 1024);
    std::string carry;  // start of a line that continues in the next block
    bool lastWasCr = false;
    for (;;) {
        const qint64 got = device.read(block.data(), qint64(block.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const char *p = block.data();
        const char *const end = p + got;
        if (lastWasCr && *p == '\n')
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
        handle(std::string_view(carry));
    return true;
}
