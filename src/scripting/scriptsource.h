// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a script file's text. Only regular files are scripts: a FIFO would
// block the start until someone writes to it, and a device such as /dev/zero
// never ends. A file above the size bound is refused rather than read.

#include <QByteArray>
#include <QString>

#include <cstdint>

// Far above any script written by hand; a bound for what a start reads.
inline constexpr int64_t MaxScriptFileBytes = 16 * 1024 * 1024;

// The whole file's bytes. Throws std::runtime_error with a message that names
// the file: missing, not a regular file, larger than MaxScriptFileBytes, or a
// read error. Opening never blocks.
QByteArray readScriptSource(const QString &fileName);
