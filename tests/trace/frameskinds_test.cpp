// SPDX-License-Identifier: GPL-3.0-or-later
// CAN FD, remote and error frames and channels in the message list and the trace's cells.
#include "trace/logfile.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds frames of each kind, puts them through a message list, the trace's cells and the log line
// functions, and checks what comes out. The two builders fill payloads with running patterns, A0
// upward for CAN FD and 01 upward for classic frames, so an expected cell or line follows from the
// frame's length. Each test has lists of its own, and the numbers given to Get are positions in
// the order of the Add calls, so a frame added in the middle shifts the expectations after it.
TCanFdMsg fdFrame(uint32_t id, uint8_t dlc, bool brs = false)
{
    TCanFdMsg msg;
    msg.msg.id = id;
    msg.msg.dlc = dlc;
    msg.msg.fd = true;
    msg.msg.brs = brs;
    // All 64 bytes are set whatever the dlc says, so a reader that takes more than the frame's
    // length meets bytes that are not zero.
    for (int i = 0; i < 64; ++i)
        msg.data[i] = uint8_t(0xA0 + i);
    return msg;
}

// All eight bytes are set, 01 to 08, even for a smaller dlc. Tests make other kinds from the
// result by setting a flag afterwards.
TCanMsg classic(uint32_t id, uint8_t dlc)
{
    TCanMsg msg;
    msg.id = id;
    msg.dlc = dlc;
    for (int i = 0; i < 8; ++i)
        msg.data[i] = uint8_t(i + 1);
    return msg;
}

} // namespace

TEST(FrameKinds, FdLengthsOfTheDlcCodes)
{
    const uint8_t lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    // Codes 0 to 8 are the length itself; from 9 on the table jumps, 9 to 12 bytes and 15 to 64.
    // Both directions are checked, so the two functions must be each other's inverse on these
    // sixteen lengths.
    for (uint8_t dlc = 0; dlc < 16; ++dlc) {
        EXPECT_EQ(CanFdLength(dlc), lengths[dlc]);
        EXPECT_EQ(CanFdDlcOf(lengths[dlc]), dlc);
    }
    EXPECT_EQ(CanFdDlcOf(9), 9);   // 12 bytes hold 9
    EXPECT_EQ(CanFdDlcOf(65), 16); // nothing holds 65
    EXPECT_EQ(sizeof(TMsgListEntry), 32u);
}

TEST(FrameKinds, FdPayloadsLiveInTheSideStoreAndSurviveManyFrames)
{
    TMessageList list;
    // Enough frames to fill several payload blocks; every payload stays where it was.
    const int frames = 40000;
    for (int i = 0; i < frames; ++i) {
        // Codes run from 9 to 15, lengths 12 to 64, over 50 ids. Since 50 is even, an id meets the
        // same brs each time, and its count rises by one every 50 frames.
        TCanFdMsg msg = fdFrame(uint32_t(i % 50), uint8_t(9 + i % 7), i % 2 == 0);
        // Bytes 0 and 63 carry the low and high byte of i. Frame 300 has code 15 and so 64 bytes:
        // it stores 2C first and 01 last.
        msg.data[0] = uint8_t(i);
        msg.data[63] = uint8_t(i >> 8);
        msg.msg.timestamp = i;
        ASSERT_EQ(list.Add(msg, dirReceived), i);
    }
    for (int i = 0; i < frames; ++i) {
        const TMsgListEntry &e = *list.Get(i);
        ASSERT_TRUE(e.msg.fd);
        ASSERT_EQ(EntryLength(e), CanFdLength(uint8_t(9 + i % 7)));
        const uint8_t *data = EntryData(e);
        ASSERT_EQ(data[0], uint8_t(i));
        ASSERT_EQ(data[1], 0xA1);
        if (EntryLength(e) == 64)
            ASSERT_EQ(data[63], uint8_t(i >> 8));
        ASSERT_EQ(e.msg.brs, i % 2 == 0);
        ASSERT_EQ(e.count, uint32_t(i / 50 + 1));
    }
    // A CAN FD frame without data, first in a list.
    TMessageList empty;
    ASSERT_EQ(empty.Add(fdFrame(1, 0), dirReceived), 0);
    EXPECT_EQ(EntryLength(*empty.Get(0)), 0);
    // A CAN FD frame handed over in the classic record keeps its eight bytes.
    TCanMsg head = classic(0x77, 14);
    // Code 14 means 48 bytes, but the classic record has eight. The entry must still report 48,
    // with the bytes beyond the eight reading as zero; byte 8 is the one looked at.
    head.fd = true;
    const int32_t index = list.Add(head, dirTransmitted);
    const TMsgListEntry &e = *list.Get(index);
    EXPECT_EQ(EntryLength(e), 48);
    EXPECT_EQ(std::memcmp(EntryData(e), head.data, 8), 0);
    EXPECT_EQ(EntryData(e)[8], 0);
    // e refers into the list, so nothing may read it after this.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FrameKinds, RemoteAndErrorFramesAreKeysOfTheirOwn)
{
    TMessageList list;
    TCanMsg data = classic(0x100, 2);
    TCanMsg remote = classic(0x100, 2);
    remote.remote = true;
    TCanMsg error = classic(0x100, 8);
    error.error = true;
    // The id is the same for all four frames, so only the flags can separate the counts: the
    // second remote frame reaches 2 while the data and error frames stay at 1.
    list.Add(data, dirReceived);
    list.Add(remote, dirReceived);
    list.Add(error, dirReceived);
    list.Add(remote, dirReceived);
    EXPECT_EQ(list.Get(0)->count, 1u);
    EXPECT_EQ(list.Get(1)->count, 1u);
    EXPECT_EQ(list.Get(2)->count, 1u);
    EXPECT_EQ(list.Get(3)->count, 2u);
    EXPECT_EQ(list.FindLatest(remote, dirReceived), 3);
    EXPECT_EQ(list.FindLatest(data, dirReceived), 0);
    EXPECT_EQ(EntryLength(*list.Get(1)), 0);
}

TEST(FrameKinds, ChannelsAreNumberedByName)
{
    TMessageList list;
    EXPECT_EQ(list.Channel(""), 0);
    EXPECT_EQ(list.Channel("can0"), 1);
    EXPECT_EQ(list.Channel("can1"), 2);
    EXPECT_EQ(list.Channel("can0"), 1);
    EXPECT_EQ(list.ChannelName(2), "can1");
    EXPECT_EQ(list.ChannelName(0), "");
    EXPECT_EQ(list.ChannelName(9), "");
    const int32_t index = list.Add(classic(1, 1), dirReceived, 2);
    EXPECT_EQ(list.Get(index)->channel, 2);
    // With can0 and can1 that makes 302 names. Those beyond MaxChannels count as lost, and the
    // empty name counts neither as a channel nor as lost.
    for (int i = 0; i < 300; ++i)
        list.Channel("bus" + std::to_string(i));
    EXPECT_EQ(list.ChannelCount(), TMessageList::MaxChannels);
    EXPECT_EQ(list.ChannelsLost(), 300u + 2u - uint64_t(TMessageList::MaxChannels));
    TMessageList other;
    other.Swap(list);
    EXPECT_EQ(other.ChannelName(1), "can0");
    EXPECT_EQ(list.ChannelCount(), 0);
    other.Clear();
    EXPECT_EQ(other.ChannelCount(), 0);
    EXPECT_EQ(other.ChannelsLost(), 0u);
}

TEST(FrameKinds, TheSameIdOnTwoChannelsIsCountedPerChannel)
{
    TMessageList list;
    const uint8_t can0 = list.Channel("can0");
    const uint8_t can1 = list.Channel("can1");
    TCanMsg msg = classic(0x100, 8);
    for (int i = 0; i < 5; ++i) {
        msg.timestamp = i * 1000;
        list.Add(msg, dirReceived, i % 2 == 0 ? can0 : can1); // 0, 2, 4 on can0; 1, 3 on can1
    }
    msg.timestamp = 9000;
    list.Add(msg, dirReceived); // no channel: a measurement's frame
    // Frames 0, 2 and 4 came at 0, 2000 and 4000 microseconds, hence a cycle of 2000. One key for
    // both channels would give a count of 5 and a cycle of 1000.
    EXPECT_EQ(list.Get(4)->count, 3u);
    EXPECT_EQ(list.Get(4)->cycleTime, 2000u);
    EXPECT_EQ(list.Get(3)->count, 2u);
    EXPECT_EQ(list.Get(3)->cycleTime, 2000u);
    EXPECT_EQ(list.Get(5)->count, 1u);
    EXPECT_EQ(list.FindLatest(msg, dirReceived, can0), 4);
    EXPECT_EQ(list.FindLatest(msg, dirReceived, can1), 3);
    EXPECT_EQ(list.FindLatest(msg, dirReceived), 5);
    // Many keys on many channels: the index grows and still tells them apart.
    for (uint32_t id = 0; id < 3000; ++id)
        list.Add(classic(id, 1), dirTransmitted, uint8_t(id % 3 == 0 ? can0 : id % 3 == 1 ? can1 : 0));
    // Six frames precede these, so id sits at position 6 + id. A step of 97 leaves remainder 1 by
    // 3, so the samples visit can0, can1 and no channel in turn.
    for (uint32_t id = 0; id < 3000; id += 97) {
        const uint8_t channel = uint8_t(id % 3 == 0 ? can0 : id % 3 == 1 ? can1 : 0);
        EXPECT_EQ(list.FindLatest(classic(id, 1), dirTransmitted, channel), int32_t(6 + id));
        EXPECT_EQ(list.FindLatest(classic(id, 1), dirTransmitted, uint8_t(channel == can0 ? can1 : can0)), -1);
    }
}

TEST(FrameKinds, TraceCellsOfEveryKind)
{
    TMessageList list;
    list.Add(fdFrame(0x123, 9, true), dirReceived);
    TCanFdMsg esi = fdFrame(0x124, 2);
    esi.msg.esi = true;
    list.Add(esi, dirTransmitted);
    TCanMsg remote = classic(0x200, 3);
    remote.remote = true;
    list.Add(remote, dirReceived);
    // An error frame's id is a set of class bits; 20 and 40 hexadecimal give the two phrases in
    // the expected cell.
    TCanMsg error = classic(0x40 | 0x20, 8);
    error.error = true;
    list.Add(error, dirReceived);
    list.Add(classic(0x7FF, 2), dirReceived);

    // entry is the position in the list. The length column shows bytes, 12 for code 9, and each
    // data byte is followed by a space.
    const struct {
        int entry, column;
        const char *text;
    } cases[] = {
        {0, TTraceModel::ColDir, "Rx FD BRS"},
        {0, TTraceModel::ColDlc, "12"},
        {0, TTraceModel::ColData, "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB "},
        {1, TTraceModel::ColDir, "Tx FD ESI"},
        {1, TTraceModel::ColData, "A0 A1 "},
        {2, TTraceModel::ColDir, "Rx"},
        {2, TTraceModel::ColDlc, "3"},
        {2, TTraceModel::ColData, "Remote"},
        {3, TTraceModel::ColData, "Error frame: no acknowledge, bus off"},
        {4, TTraceModel::ColDir, "Rx"},
        {4, TTraceModel::ColDlc, "2"},
        {4, TTraceModel::ColData, "01 02 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTraceModel::CellText(*list.Get(c.entry), c.column).toStdString(), c.text)
            << c.entry << " " << c.column;
}

TEST(FrameKinds, OwnLogLinesOfEveryKindReadBack)
{
    TCanFdMsg fd = fdFrame(0x1ABCDEF, 10, true);
    fd.msg.ext = true;
    fd.msg.esi = true;
    fd.msg.timestamp = 1500000;
    TCanMsg remote = classic(0x7FF, 5);
    remote.remote = true;
    TCanMsg error = classic(0x44, 8);
    error.error = true;
    TCanMsg plain = classic(0x123, 2);

    const std::string fdLine = LogFileLine(fd.msg, dirReceived, fd.data);
    EXPECT_EQ(fdLine.substr(0, 41), "      1.500  Rx   Ext-FD-BRS-ESI  1ABCDEF");
    EXPECT_NE(fdLine.find("1ABCDEF   16   A0 A1 "), std::string::npos) << fdLine;
    EXPECT_EQ(fdLine.substr(fdLine.size() - 6), "AE AF ") << fdLine;
    EXPECT_EQ(LogFileLine(plain, dirTransmitted), "      0.000  Tx   Std        123   2   01 02 ");

    TCanFdMsg back;
    int32_t direction = -1;
    ASSERT_TRUE(ParseLogLine(fdLine, back.msg, direction, back.data));
    EXPECT_TRUE(back.msg.fd && back.msg.brs && back.msg.esi && back.msg.ext);
    EXPECT_EQ(back.Length(), 16);
    EXPECT_EQ(std::memcmp(back.data, fd.data, 16), 0);
    EXPECT_EQ(back.data[16], 0);
    EXPECT_FALSE(ParseLogLine(fdLine, back.msg, direction)) << "a reader without room for the payload";

    for (const TCanMsg &msg : {remote, error}) {
        const std::string line = LogFileLine(msg, dirTransmitted);
        TCanMsg read;
        ASSERT_TRUE(ParseLogLine(line, read, direction)) << line;
        EXPECT_EQ(KeyFlags(read), KeyFlags(msg)) << line;
        EXPECT_EQ(read.dlc, msg.dlc) << line;
        EXPECT_EQ(+read.id, +msg.id) << line;
        // The line of a remote frame has no data, so its first byte reads as 0, while the error
        // frame's keeps 1.
        EXPECT_EQ(read.data[0], msg.remote ? 0 : msg.data[0]) << line;
    }
    EXPECT_EQ(LogFileLine(remote, dirReceived), "      0.000  Rx   Std-R      7FF   5   ");

    // The last line has the twelve bytes its length asks for, but 100 does not fit in a byte.
    const char *bad[] = {
        "1.0 Rx Std-FD 123 10 00 01 02 03 04 05 06 07 08 09", // no CAN FD length
        "1.0 Rx Std-FD 123 12 00 01",                         // bytes missing
        "1.0 Rx Std-FD-R 123 0",                              // no remote CAN FD frames
        "1.0 Rx Std-FD-ESI-BRS 123 0",                        // flags out of order
        "1.0 Rx Std-R 123 9",                                 // a remote frame of 9 bytes
        "1.0 Rx Std-FD 123 12 00 01 02 03 04 05 06 07 08 09 0A 100",
    };
    for (const char *line : bad) {
        TCanFdMsg msg;
        EXPECT_FALSE(ParseLogLine(std::string_view(line), msg.msg, direction, msg.data)) << line;
    }
}
