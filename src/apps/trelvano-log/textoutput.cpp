// SPDX-License-Identifier: GPL-3.0-or-later
#include "textoutput.h"

#include "main/commandline.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

// Collects text in one block and hands it to stdio when the block is full or the output is closed.
// The first write error is kept and reported by close(), so callers need not check each write.
constexpr size_t BlockSize = 256 * 1024;

} // namespace

TTextOutput::TTextOutput() : m_block(BlockSize) {}

TTextOutput::~TTextOutput()
{
    close();
}

bool TTextOutput::open(const QString &fileName)
{
    if (fileName.isEmpty()) {
        m_file = stdout;
        return true;
    }
    m_file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
    if (!m_file) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_ownsFile = true;
    return true;
}

void TTextOutput::flush(size_t room)
{
    // After a failure m_ok stays false and later text is dropped, yet m_used still returns to 0 so
    // that reserve() keeps finding room.
    if (m_used && m_ok && m_file && std::fwrite(m_block.data(), 1, m_used, m_file) != m_used) {
        m_ok = false;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    m_used = 0;
    if (room > m_block.size())
        m_block.resize(room);
}

bool TTextOutput::close()
{
    // A repeated close, such as the destructor's after an explicit one, returns the earlier
    // result.
    if (!m_file)
        return m_ok;
    flush();
    if (std::fflush(m_file) != 0 && m_ok) {
        m_ok = false;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (m_ownsFile && std::fclose(m_file) != 0 && m_ok) {
        m_ok = false;
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    m_file = nullptr;
    return m_ok;
}

void printError(const QString &line)
{
    PrintText(stderr, line);
}
