// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows-1252 code page, in which older scripts were written. Every byte
// has a character: the five bytes the code page leaves unassigned (81, 8D, 8F,
// 90, 9D) stand for the control characters of the same number, so reading and
// writing back gives the file's bytes unchanged.

#include <QByteArray>
#include <QString>

QString decodeWindows1252(const QByteArray &bytes);

// The character's byte, or -1 when the code page has none for it.
int windows1252Byte(char16_t character);

// The text's bytes; a character the code page cannot hold becomes "?", so
// check with firstUnencodableWindows1252 first.
QByteArray encodeWindows1252(const QString &text);

// Index of the first character the code page cannot hold, or -1.
qsizetype firstUnencodableWindows1252(const QString &text);
