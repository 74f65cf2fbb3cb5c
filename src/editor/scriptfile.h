// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing a script file for the editor without losing a byte: UTF-8
// text (with or without a byte-order mark) is read as such; a file that is not
// valid UTF-8 (an older script) is read as Windows-1252 and written back the
// same way, so its special characters and the bytes of its string literals
// survive a save. The line ends stay as they are; new lines take the style most
// lines of the file have. A file with NUL bytes is no text and is refused, as
// is writing over a file that is marked read-only.

#include <QString>

enum class TScriptEncoding { Utf8, Utf8WithBom, Windows1252 };
enum class TLineEnd { CrLf, Lf, Cr };

struct TScriptText {
    QString text;
    TScriptEncoding encoding = TScriptEncoding::Utf8;
    TLineEnd lineEnd = TLineEnd::Lf;
};

// Throws std::runtime_error with a message for the user when the file cannot
// be read or holds no text.
TScriptText readScriptFile(const QString &path);

// The style most line ends of the text have (a tie goes to CR LF, then LF);
// `fallback` for a text without line ends.
TLineEnd majorityLineEnd(const QString &text, TLineEnd fallback);
// What new lines get in a file without line ends.
TLineEnd nativeLineEnd();

// Index of the first character the encoding cannot hold, or -1.
qsizetype firstUnencodable(const QString &text, TScriptEncoding encoding);

// Writes the text completely or not at all (the old file stays as it was on a
// failure), except that a file with more than one hard link is written in
// place so that every link keeps seeing it. Throws std::runtime_error with a
// message for the user, also when the encoding cannot hold the text.
void writeScriptFile(const QString &path, const QString &text, TScriptEncoding encoding);

// The owner's write bit counts even for an administrator: a read-only mark
// is the user's wish not to change the file.
bool isReadOnlyFile(const QString &path);

// For the status bar: "UTF-8", "UTF-8 BOM", "Windows-1252"; "CRLF", "LF", "CR".
QString encodingName(TScriptEncoding encoding);
QString lineEndName(TLineEnd lineEnd);
