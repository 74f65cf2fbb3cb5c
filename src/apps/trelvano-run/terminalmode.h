// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// While it lives, a terminal on standard input delivers every byte at once and
// without echo; Ctrl+C still raises SIGINT. The previous settings come back when
// it is destroyed. Input that is not a terminal is left alone.

#include <termios.h>

class TRawTerminal final {
public:
    explicit TRawTerminal(int fd);
    ~TRawTerminal();
    TRawTerminal(const TRawTerminal &) = delete;
    TRawTerminal &operator=(const TRawTerminal &) = delete;

    bool active() const { return m_active; }
    // Puts the saved settings back now (also done by the destructor).
    void restore();

private:
    int m_fd;
    bool m_active = false;
    termios m_saved{};
};
