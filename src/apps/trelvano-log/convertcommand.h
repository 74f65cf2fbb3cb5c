// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// trelvano-log convert IN OUT [--format NAME]: the frames of any readable log
// written in another format, as Load Log File and then Save Log File would,
// one frame at a time.

#include "trace/logformats.h"

#include <QString>

// The exit code: 0, 1 for bad input or an output that cannot be written, 2
// when IN and OUT are the same file.
int runConvert(const QString &input, const QString &output, TLogFormat format);
