// SPDX-License-Identifier: GPL-3.0-or-later
#include "convertcommand.h"

#include "loginput.h"
#include "textoutput.h"

#include "main/commandline.h"
#include "trace/logwriter.h"

#include <QFile>

#include <filesystem>

namespace {

// A partly written output goes, unless it is no regular file (a device, a pipe).
void removePartial(const QString &output)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(QFile::encodeName(output).toStdString(), error))
        QFile::remove(output);
}

} // namespace

int runConvert(const QString &input, const QString &output, TLogFormat format)
{
    if (isSameFile(input, output))
        return UsageError(ProgramHelp(), QStringLiteral("%1 and %2 are the same file.").arg(input, output));

    TLogInput log;
    if (!log.open(input))
        return 1;
    // The header of the formats with absolute times needs the time of the
    // first frame: the file is created with it.
    TLogWriter writer(format);
    bool opened = false;
    const auto openWriter = [&](int64_t startTimeUs) {
        opened = true;
        return writer.open(output, startTimeUs);
    };
    const bool read = log.forEachFrame([&](const TLogFrame &frame) {
        if (!opened) {
            // Without absolute times the formats that have them write their "none".
            if (!openWriter(frame.absoluteTime ? frame.timeUs - frame.msg.timestamp : 0))
                return false;
        }
        return writer.write(frame.msg, frame.direction, frame.msg.fd ? frame.fdData : nullptr, frame.channel);
    });
    if (read && !opened)
        openWriter(0);  // no frames: a log with its header only
    const bool written = opened && writer.close();
    if (!written && opened) {
        printError(QStringLiteral("%1: cannot be written: %2").arg(output, writer.errorText()));
        removePartial(output);
        return 1;
    }
    if (!read) {
        if (opened)
            removePartial(output);
        return 1;
    }
    if (writer.leftOut() > 0)
        printError(QStringLiteral("%1: %2 frames left out that the %3 format cannot hold (the first is frame %4 of %5)")
                       .arg(output, QString::number(writer.leftOut()), formatName(format),
                            QString::number(writer.firstLeftOut()), input));
    return log.clean() && writer.leftOut() == 0 ? 0 : 1;
}
