#pragma once
// Reading and writing a script file for the editor without losing a byte: UTF-8
// text (with or without a byte-order mark) is read as such; a file that is not
// valid UTF-8 (an older script in a Windows code page) is read byte for byte as
// Latin-1 and written back the same way, so its special characters survive a
// save. A file with NUL bytes is no text and is refused, as is writing over a
// file that is marked read-only.

#include <QString>

enum class TScriptEncoding { Utf8, Utf8WithBom, Latin1 };

struct TScriptText {
    QString text;
    TScriptEncoding encoding = TScriptEncoding::Utf8;
};

// Throws std::runtime_error with a message for the user when the file cannot
// be read or holds no text.
TScriptText readScriptFile(const QString &path);

// Writes the text completely or not at all (the old file stays as it was on a
// failure); throws std::runtime_error with a message for the user. Returns the
// encoding written: text that Latin-1 cannot hold is written as UTF-8.
TScriptEncoding writeScriptFile(const QString &path, const QString &text, TScriptEncoding encoding);
