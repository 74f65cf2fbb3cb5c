// SPDX-License-Identifier: GPL-3.0-or-later
// The string list model against streams that fail in ways a script cannot
// easily arrange, and large texts read in several pieces.
#include "scriptlib/rtlstringlist.h"

#include "scriptlib/rtlstreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace {

// A memory stream whose read or write can be made to fail.
class FaultyStream : public RtlStream
{
public:
    std::string data;
    int64_t at = 0;
    std::function<void()> onRead;      // throws to fail
    std::optional<int64_t> writeLimit; // bytes a write takes at most

    int64_t read(void *buffer, int64_t count) override
    {
        if (onRead)
            onRead();
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(data.size()) - at));
        std::memcpy(buffer, data.data() + at, size_t(n));
        at += n;
        return n;
    }
    int64_t write(const void *buffer, int64_t count) override
    {
        const int64_t n = writeLimit ? std::min(count, *writeLimit) : count;
        data.replace(size_t(at), size_t(n), static_cast<const char *>(buffer), size_t(n));
        at += n;
        return n;
    }
    int64_t seek(int64_t offset, Origin origin) override
    {
        at = offset + (origin == FromCurrent ? at : origin == FromEnd ? int64_t(data.size()) : 0);
        return at;
    }
    void setSize(int64_t size) override { data.resize(size_t(size)); }
};

// The exception class and message of what fn throws; empty when it throws nothing.
std::pair<std::string, std::string> faultOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const engine::HostError &e) {
        return {e.exceptionClass(), e.what()};
    }
    return {};
}

TEST(RtlStringList, StreamFaultsKeepTheirExceptionClass)
{
    struct Case {
        const char *name;
        std::function<void(FaultyStream &)> arrange;
        bool save;
        std::pair<std::string, std::string> fault;
    };
    const Case cases[] = {
        {"read error of the stream",
         [](FaultyStream &s) { s.onRead = [] { throw RtlStreamError("EReadError", "Stream read error"); }; }, false,
         {"EReadError", "Stream read error"}},
        {"other failure of the stream",
         [](FaultyStream &s) { s.onRead = [] { throw std::runtime_error("device gone"); }; }, false,
         {"EStreamError", "device gone"}},
        {"short write", [](FaultyStream &s) { s.writeLimit = 3; }, true, {"EWriteError", "Stream write error"}},
        {"nothing wrong", [](FaultyStream &) {}, true, {}},
    };
    for (const Case &c : cases) {
        FaultyStream stream;
        stream.data = "x\ny\n";
        c.arrange(stream);
        RtlStringList list;
        list.setText("a\nb\n");
        EXPECT_EQ(faultOf([&] { c.save ? list.saveToStream(stream) : list.loadFromStream(stream); }), c.fault)
            << c.name;
    }
}

TEST(RtlStringList, LargeTextsReadFromThePositionInPieces)
{
    // lines that straddle the pieces the stream is read in, a CR LF among them
    std::string text = "skipped:";
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i) {
        lines.push_back("line " + std::to_string(i) + std::string(size_t(i % 13), '.'));
        text += lines.back() + (i % 2 ? "\r\n" : "\n");
    }
    FaultyStream stream;
    stream.data = text;
    stream.at = 8;
    RtlStringList list;
    list.add("old");
    list.loadFromStream(stream);
    ASSERT_EQ(list.count(), int(lines.size()));
    for (int i = 0; i < list.count(); ++i)
        ASSERT_EQ(list.at(i), lines[size_t(i)]) << i;
    EXPECT_EQ(stream.at, int64_t(text.size()));
}

TEST(RtlStringList, ComparisonsTakeBytesUnsignedAndOnlyAsciiLettersWithoutCase)
{
    EXPECT_LT(rtlCompareText("abc", "ABD"), 0);
    EXPECT_EQ(rtlCompareText("\xC3\xA4x", "\xC3\xA4X"), 0);
    EXPECT_NE(rtlCompareText("\xC3\xA4", "\xC3\x84"), 0); // ä and Ä differ
    EXPECT_GT(rtlCompareText("_", "z"), 0);                 // '_' after the letters
    EXPECT_GT(rtlCompareStr("\xC3\xA4", "z"), 0);           // bytes above 127 after ASCII
    EXPECT_LT(rtlCompareStr("Z", "a"), 0);
    EXPECT_LT(rtlCompareStr("ab", "abc"), 0);
}

TEST(RtlStringList, HugeCapacityIsRefusedWithoutAllocating)
{
    RtlStringList list;
    list.add("x");
    EXPECT_EQ(faultOf([&] { list.setCapacity(RtlStringList::maxCapacity + 1); }),
              (std::pair<std::string, std::string>{"EListError", "Out of memory"}));
    list.setCapacity(RtlStringList::maxCapacity); // only remembered
    EXPECT_EQ(list.capacity(), RtlStringList::maxCapacity);
    list.clear();
    EXPECT_EQ(list.capacity(), 0);
}

} // namespace
