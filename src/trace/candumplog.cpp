#include "trace/candumplog.h"

#include "trace/logtext.h"


using namespace logtext;

namespace {

constexpr uint32_t ErrorFlag = 0x20000000;  // set in the identifier of an error frame

} // namespace

TLogLine ParseCandumpLine(std::string_view line, TLogRecord &record)
{
    std::string_view words[4];
    const size_t count = splitWords(line, words);
    if (count == 0)
        return TLogLine::Other;
    if (count < 3)
        return TLogLine::Bad;
    const std::string_view time = words[0];
    if (time.size() < 3 || time.front() != '(' || time.back() != ')')
        return TLogLine::Bad;
    int64_t timeUs;
    if (!parseFixed(time.substr(1, time.size() - 2), 6, timeUs))
        return TLogLine::Bad;

    const std::string_view frame = words[2];
    const size_t hash = frame.find('#');
    if (hash == std::string_view::npos)
        return TLogLine::Bad;
    const std::string_view id = frame.substr(0, hash);
    uint32_t value;
    if ((id.size() != 3 && id.size() != 8) || !parseHex(id, value))
        return TLogLine::Bad;
    std::string_view data = frame.substr(hash + 1);
    if (!data.empty() && data.front() == '#')
        return TLogLine::Other;  // CAN FD
    if (!data.empty() && (data.front() == 'R' || data.front() == 'r'))
        return TLogLine::Other;  // remote frame
    if (const size_t dlcCode = data.find('_'); dlcCode != std::string_view::npos)
        data = data.substr(0, dlcCode);  // a DLC code above 8 for 8 bytes

    TCanMsg msg;
    msg.ext = id.size() == 8;
    if (msg.ext && (value & ErrorFlag))
        return TLogLine::Other;
    if (!msg.ext && value > 0x7FF)
        return TLogLine::Bad;
    msg.id = msg.ext ? value & 0x1FFFFFFF : value;
    uint8_t dlc = 0;
    for (size_t i = 0; i < data.size();) {
        if (data[i] == '.') {  // optional separator between bytes
            ++i;
            continue;
        }
        if (dlc == 8 || i + 1 >= data.size())
            return TLogLine::Bad;
        const int high = hexDigit(data[i]);
        const int low = hexDigit(data[i + 1]);
        if (high < 0 || low < 0)
            return TLogLine::Bad;
        msg.data[dlc++] = uint8_t(high * 16 + low);
        i += 2;
    }
    msg.dlc = dlc;

    int32_t direction = 1;
    if (count >= 4) {
        if (words[3] == "T")
            direction = 0;
        else if (words[3] != "R")
            return TLogLine::Bad;
    }
    record.msg = msg;
    record.direction = direction;
    record.timeUs = timeUs;
    record.channel = words[1];
    return TLogLine::Frame;
}

char *FormatCandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs, char *out)
{
    const uint64_t time = timeUs >= 0 ? uint64_t(timeUs) : 0;
    *out++ = '(';
    out = putDecimal(out, time / 1000000, 10);
    *out++ = '.';
    out = putDecimal(out, time % 1000000, 6);
    for (char c : std::string_view(") can0 "))
        *out++ = c;
    out = msg.ext ? putHex(out, msg.id & 0x1FFFFFFF, 8) : putHex(out, msg.id & 0x7FF, 3);
    *out++ = '#';
    const unsigned bytes = msg.dlc < 8 ? msg.dlc : 8;
    for (unsigned i = 0; i < bytes; ++i)
        out = putHexByte(out, msg.data[i]);
    *out++ = ' ';
    *out++ = direction == 0 ? 'T' : 'R';
    return out;
}

std::string CandumpLine(const TCanMsg &msg, int32_t direction, int64_t timeUs)
{
    char buffer[64];
    return std::string(buffer, FormatCandumpLine(msg, direction, timeUs, buffer));
}
