// SPDX-License-Identifier: GPL-3.0-or-later
#include "databaseinfo.h"

#include "csvfields.h"
#include "databaseload.h"
#include "textoutput.h"

#include <QFile>
#include <QFileInfo>

#include <string>

namespace {

// Tells whether a file is to be treated as a signal database, and writes the text summary of one.
// databaseInfo loads the file with problem printing turned off, because the report lists the
// problems itself, and gathers the whole report in one string: messageLine for a message, then
// signalLine for its signals, with number, joined and hex as their helpers. The report goes to the
// caller's output, while a closing verdict goes through printError and the exit code follows from
// clean().
std::string number(double value)
{
    // putShortest needs at most 32 bytes and writes no terminating zero, so the string is built
    // from the start and the returned end.
    char text[40];
    return std::string(text, putShortest(text, value));
}

std::string joined(std::span<const std::string_view> names)
{
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

std::string hex(uint32_t id)
{
    // A 32-bit identifier has at most eight hex digits, so 16 bytes also hold the zero snprintf
    // adds; its return value leaves that zero out.
    char text[16];
    return std::string(text, size_t(std::snprintf(text, sizeof text, "%X", id)));
}

// A signal as a DBC file writes it, with what the reader took from other statements.
std::string signalLine(const TDbMessage &message, const TDbSignal &signal)
{
    std::string line = "    " + std::string(signal.name);
    switch (signal.muxRole) {
    case TDbMuxRole::None:
        break;
    case TDbMuxRole::Multiplexor:
        line += " M";
        break;
    case TDbMuxRole::Multiplexed:
    case TDbMuxRole::MultiplexedMultiplexor:
        // Selected by value 3 this gives " m3", and " m3M" when the signal itself selects others.
        line += " m" + std::to_string(signal.muxValue) + (signal.muxRole == TDbMuxRole::MultiplexedMultiplexor ? "M" : "");
        break;
    }
    // Start bit 8, length 16, Intel order and unsigned give ": 8|16@1+"; any other byte order is
    // written as 0, and a signed signal ends in '-'.
    line += ": " + std::to_string(signal.startBit) + '|' + std::to_string(signal.length) + '@' +
            (signal.byteOrder == TDbByteOrder::Intel ? '1' : '0') + (signal.isSigned ? '-' : '+');
    line += " (" + number(signal.factor) + ',' + number(signal.offset) + ") [" + number(signal.minimum) + '|' +
            number(signal.maximum) + "] \"" + std::string(signal.unit) + '"';
    if (!signal.receivers.empty())
        line += ' ' + joined(signal.receivers);
    if (signal.valueType != TDbValueType::Integer)
        line += signal.valueType == TDbValueType::Float ? ", float" : ", double";
    // A range from 2 to 5 is written as "2-5", one whose ends are equal as the single value.
    if (signal.isMultiplexed() && !signal.muxRanges.empty()) {
        line += ", selected by";
        for (const TDbMuxRange &range : signal.muxRanges)
            line += ' ' + std::to_string(range.from) + (range.to != range.from ? '-' + std::to_string(range.to) : "");
        // multiplexor is an index into message.signals; a negative one names no signal and must
        // not be used as a subscript.
        if (signal.multiplexor >= 0)
            line += " of " + std::string(message.signals[size_t(signal.multiplexor)].name);
    }
    if (!signal.valueDescriptions.empty())
        line += ", " + std::to_string(signal.valueDescriptions.size()) + " value descriptions";
    return line + '\n';
}

std::string messageLine(const TDbMessage &message)
{
    std::string line = "  " + hex(message.id) + (message.extended ? " ext " : " std ") + std::string(message.name) +
                       ": " + std::to_string(message.length) + " bytes";
    if (!message.transmitters.empty()) {
        line += ", from ";
        for (size_t i = 0; i < message.transmitters.size(); ++i)
            line += (i ? "," : "") + std::string(message.transmitters[i]);
    }
    if (message.cycleTime)
        line += ", every " + number(*message.cycleTime) + " ms";
    if (message.fd)
        line += message.bitRateSwitch ? ", CAN FD with bit rate switch" : ", CAN FD";
    if (message.j1939)
        line += ", J1939 PGN " + hex((message.id >> 8) & 0x3FFFF);
    return line + ", " + std::to_string(message.signals.size()) + " signals\n";
}

} // namespace

// The name is tried first, so a .dbc file that cannot be opened still goes to databaseInfo, which
// reports it as a database. Any other file is judged by its first 4096 bytes, and one that cannot
// be opened here is left to the log reader.
bool looksLikeDatabase(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("dbc"), Qt::CaseInsensitive) == 0)
        return true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = file.read(4096);
    // trimmed() does not take off a UTF-8 byte order mark, and with it in front no keyword would
    // match.
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const QByteArray first = head.trimmed();
    // Each keyword includes the character after it, so a longer word that merely begins the same
    // way does not match.
    for (const char *keyword : {"VERSION ", "VERSION\t", "NS_ ", "NS_:", "BU_:", "BU_ ", "BO_ "}) {
        if (first.startsWith(keyword))
            return true;
    }
    return false;
}

int databaseInfo(const QString &fileName, TTextOutput &out)
{
    const TToolDatabase loaded = loadDatabase(fileName, false);
    const TDbReadResult &r = loaded.result;
    out.write(fileName + QStringLiteral("\n"));
    std::string text;
    // Without a database this part is left out, but the problems below are still written, as they
    // tell why nothing was loaded.
    if (const TSignalDatabase *db = r.database.get()) {
        text += "  format: dbc" + std::string(r.windows1252 ? " (Windows-1252)" : "") + '\n';
        if (!db->version.empty())
            text += "  version: " + std::string(db->version) + '\n';
        text += "  messages: " + std::to_string(db->messages.size()) + ", signals: " +
                std::to_string(db->signalCount()) + ", nodes: " + std::to_string(db->nodes.size()) + '\n';
    }
    text += "  problems: " + std::to_string(r.problems.size()) + " (" + std::to_string(r.errorCount()) +
            " errors, " + std::to_string(r.warningCount()) + " warnings)\n";
    for (const TDbProblem &problem : r.problems)
        text += "    " + problem.toString() + '\n';
    if (!r.skippedStatements.empty()) {
        text += "  read past:";
        for (const auto &[keyword, count] : r.skippedStatements)
            text += ' ' + keyword + " (" + std::to_string(count) + ')';
        text += '\n';
    }
    // The database is tested a second time because its messages come after the problems in the
    // report.
    if (const TSignalDatabase *db = r.database.get()) {
        for (const TDbMessage &message : db->messages) {
            text += messageLine(message);
            for (const TDbSignal &signal : message.signals)
                text += signalLine(message, signal);
        }
    }
    out.write(std::string_view(text));
    if (!r.database)
        printError(QStringLiteral("%1: not a signal database trelvano-log can read").arg(fileName));
    else if (r.errorCount() > 0)
        printError(QStringLiteral("%1: %2 errors").arg(fileName).arg(r.errorCount()));
    // Warnings alone leave the exit code at 0; a missing database or a single error makes it 1.
    return loaded.clean() ? 0 : 1;
}
