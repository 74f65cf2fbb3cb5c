// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The encodings text files of signal databases come in.
//
//   if (!isValidUtf8(bytes)) text = windows1252ToUtf8(bytes);

#include <cstddef>
#include <string>
#include <string_view>

bool isValidUtf8(std::string_view bytes);
std::string windows1252ToUtf8(std::string_view bytes);
// Characters (code points) of valid UTF-8 text; for columns in messages.
size_t utf8Length(std::string_view text);
