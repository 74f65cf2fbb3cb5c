// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalmode.h"

#include <unistd.h>

// Saves the terminal's settings before changing them and records in m_active whether the change
// took effect, so restore() acts only after a successful switch and at most once.
TRawTerminal::TRawTerminal(int fd) : m_fd(fd)
{
    if (!::isatty(fd) || ::tcgetattr(fd, &m_saved) != 0)
        return;
    termios raw = m_saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO); // ISIG stays: Ctrl+C stops the run
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    m_active = ::tcsetattr(fd, TCSANOW, &raw) == 0;
}

TRawTerminal::~TRawTerminal()
{
    restore();
}

void TRawTerminal::restore()
{
    if (m_active)
        ::tcsetattr(m_fd, TCSANOW, &m_saved);
    m_active = false;
}
