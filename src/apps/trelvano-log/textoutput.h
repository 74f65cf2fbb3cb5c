// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text written through a large buffer to standard output or a file, and the
// tool's messages on standard error.

#include <QString>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

class TTextOutput {
public:
    TTextOutput();
    ~TTextOutput();
    TTextOutput(const TTextOutput &) = delete;
    TTextOutput &operator=(const TTextOutput &) = delete;

    // Standard output when fileName is empty; an existing file is replaced.
    bool open(const QString &fileName);
    // Room for at least n more bytes; write that many at the pointer, then commit(end).
    char *reserve(size_t n)
    {
        if (m_block.size() - m_used < n)
            flush(n);
        return m_block.data() + m_used;
    }
    void commit(char *end) { m_used = size_t(end - m_block.data()); }
    void write(std::string_view text)
    {
        char *out = reserve(text.size());
        std::copy(text.begin(), text.end(), out);
        m_used += text.size();
    }
    void write(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        write(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    // Writes what is buffered and closes a file; false when a write failed.
    bool close();
    QString errorText() const { return m_error; }

private:
    void flush(size_t room = 0);

    std::FILE *m_file = nullptr;
    bool m_ownsFile = false;
    std::vector<char> m_block;
    size_t m_used = 0;
    bool m_ok = true;
    QString m_error;
};

// One line on standard error.
void printError(const QString &line);
