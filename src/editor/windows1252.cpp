// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/windows1252.h"

namespace {

// Bytes 80 to 9F; the unassigned ones keep their own number.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// Each byte becomes exactly one character, so the text is sized up front and filled in place: byte
// 80 becomes U+20AC, byte E9 stays U+00E9.
QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QChar(value >= 0x80 && value < 0xA0 ? HighControls[value - 0x80] : char16_t(value));
    }
    return text;
}

int windows1252Byte(char16_t character)
{
    // These ranges have the same number in both; 80 to 9F must go through the table, so U+0080
    // ends as -1 while U+0081 gives byte 81.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return character;
    for (int i = 0; i < 32; ++i)
        if (HighControls[i] == character)
            return 0x80 + i;
    return -1;
}

QByteArray encodeWindows1252(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text) {
        // Works on UTF-16 units, so a character stored as a surrogate pair becomes two question
        // marks and the length stays the same.
        const int byte = windows1252Byte(c.unicode());
        *out++ = char(byte < 0 ? '?' : byte);
    }
    return bytes;
}

qsizetype firstUnencodableWindows1252(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (windows1252Byte(text.at(i).unicode()) < 0)
            return i;
    return -1;
}
