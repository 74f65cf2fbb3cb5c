// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Numbers are formatted and parsed with "." as the decimal separator, in Qt and
// in the C library alike. Every program calls it once its application object
// exists: that object sets the C library's locale from the environment, and a
// German locale would make the script compiler read 3.25 as 3.
void SetProcessDecimalSeparator();
