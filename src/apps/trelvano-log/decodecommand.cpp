// SPDX-License-Identifier: GPL-3.0-or-later
#include "decodecommand.h"

#include "csvfields.h"
#include "databaseload.h"
#include "loginput.h"
#include "textoutput.h"

#include "main/commandline.h"

#include "database/databaseset.h"
#include "trace/logtext.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Turns the frames of a log into CSV rows, one for each signal present in a frame that a database
// knows. runDecode loads the databases into one set, opens the log and then the output, and writes
// this header first. For each frame the leading fields are built once and copied into every row,
// followed by the message's texts, quoted in advance, and the decoded values. The columns named
// here have to stay in the order in which putFramePrefix, TSignalRowText and the row loop write
// them.
constexpr std::string_view Header = "time,channel,id,ext,dir,message,signal,raw,value,unit,label\n";

// The parts of a signal's rows that never change, quoted once.
struct TSignalRowText {
    std::string names;  // "message,signal,"
    std::string unit;   // ",unit,"
    bool integer = true;
    bool isSigned = false;
};

// The fixed texts of one message's rows, made when its first frame comes.
struct TMessageRowText {
    std::vector<TSignalRowText> rows;  // in the message's order
    size_t longest = 0;                   // the longest fixed text of a row
};

// Keeps the rows in the order of message.signals, because the row loop pairs rows[i] with
// decoded[i] by index alone.
TMessageRowText rowTextOf(const TDbMessage &message)
{
    TMessageRowText text;
    for (const TDbSignal &signal : message.signals) {
        TSignalRowText row;
        row.names = csvField(message.name) + ',' + csvField(signal.name) + ',';
        row.unit = ',' + csvField(signal.unit) + ',';
        row.integer = signal.valueType == TDbValueType::Integer;
        row.isSigned = signal.isSigned;
        text.longest = std::max(text.longest, row.names.size() + row.unit.size());
        text.rows.push_back(std::move(row));
    }
    return text;
}

// "time,channel,id,ext,dir," of a frame; out needs 64 bytes and the channel's field.
char *putFramePrefix(char *out, const TLogFrame &frame)
{
    out = logtext::putFixed(out, frame.timeUs, 6);
    *out++ = ',';
    // A frame that names no channel is written as channel 1.
    if (frame.channel.empty())
        *out++ = '1';
    else
        out = putCsvField(out, frame.channel);
    *out++ = ',';
    out = logtext::putHex(out, frame.msg.id);
    *out++ = ',';
    *out++ = frame.msg.ext ? '1' : '0';
    *out++ = ',';
    // Both texts are three characters long, which the copying loop relies on.
    const char *dir = frame.direction == 1 ? "Rx," : "Tx,";
    for (int i = 0; i < 3; ++i)
        *out++ = dir[i];
    return out;
}

} // namespace

int runDecode(const QStringList &databaseFiles, const QString &input, const QString &output)
{
    // The output is compared with every input before it is opened, so that a file still to be read
    // is not opened for writing. An empty output stands for standard output and needs no check.
    const QStringList inputs = QStringList(databaseFiles) << input;
    for (const QString &file : inputs) {
        if (!output.isEmpty() && isSameFile(file, output))
            return UsageError(ProgramHelp(), QStringLiteral("%1 and %2 are the same file.").arg(file, output));
    }
    bool clean = true;
    TDatabaseSet set;
    if (!loadDatabaseSet(databaseFiles, set, clean))
        return 1;

    TLogInput log;
    if (!log.open(input))
        return 1;
    TTextOutput out;
    if (!out.open(output)) {
        printError(QStringLiteral("%1: cannot be written: %2").arg(output, out.errorText()));
        return 1;
    }
    out.write(Header);

    // One slot per signal of the largest message, reused for each frame; at least one, so the
    // buffer is never empty.
    std::vector<TDecodedSignal> decoded(std::max<size_t>(set.maxSignalCount(), 1));
    // Keyed by the address of the match, so the set must not change while the log is being read.
    std::unordered_map<const TDbFrameMatch *, TMessageRowText> rowTexts;
    std::vector<char> prefix(256);
    const bool read = log.forEachFrame([&](const TLogFrame &frame) {
        size_t present = 0;
        const TDbFrameMatch *match =
            set.decode(frame.msg.id, frame.msg.ext, frame.msg.data, frame.msg.dlc, decoded, &present);
        // Returning true goes on with the next frame; a frame without a known signal just gives no
        // rows.
        if (!match || present == 0)
            return true;
        auto found = rowTexts.find(match);
        if (found == rowTexts.end())
            found = rowTexts.emplace(match, rowTextOf(*match->message)).first;
        const TMessageRowText &text = found->second;
        if (prefix.size() < 64 + csvFieldSize(frame.channel))
            prefix.resize(64 + csvFieldSize(frame.channel));  // grows for a long channel name only
        const size_t prefixLength = size_t(putFramePrefix(prefix.data(), frame) - prefix.data());
        for (size_t i = 0; i < text.rows.size(); ++i) {
            const TDecodedSignal &d = decoded[i];
            if (!d.present)
                continue;
            const TSignalRowText &row = text.rows[i];
            const std::string_view label = d.label();
            // An upper bound for the whole row, since the writes below check no limit: prefix,
            // longest fixed text, two numbers of up to 32 bytes, the label with all its quotes
            // doubled, and 4 bytes that cover the comma after raw and the line end. A prefix of
            // 30, fixed text of 25 and an empty label reserve 30 + 25 + 64 + 2 + 4 = 125 bytes.
            char *p = out.reserve(prefixLength + text.longest + 2 * 32 + csvFieldSize(label) + 4);
            p = std::copy(prefix.data(), prefix.data() + prefixLength, p);
            p = std::copy(row.names.begin(), row.names.end(), p);
            // The raw column follows the signal's type: rawUnsigned() keeps an unsigned 64-bit
            // value with its top bit set from appearing as negative.
            if (!row.integer)
                p = putShortest(p, d.rawValue);
            else if (row.isSigned)
                p = putInteger(p, d.raw);
            else
                p = putInteger(p, d.rawUnsigned());
            *p++ = ',';
            p = putShortest(p, d.value);
            p = std::copy(row.unit.begin(), row.unit.end(), p);
            p = putCsvField(p, label);
            *p++ = '\n';
            out.commit(p);
        }
        return true;
    });
    // The output is closed even when reading failed, so the rows decoded up to then are kept.
    if (!out.close()) {
        printError(QStringLiteral("%1: cannot be written: %2")
                       .arg(output.isEmpty() ? QStringLiteral("standard output") : output, out.errorText()));
        return 1;
    }
    return read && clean && log.clean() ? 0 : 1;
}
