// SPDX-License-Identifier: GPL-3.0-or-later
// Binary log files as other writers make them and as they arrive damaged:
// hand-built files of every object kind we read and skip, time units and
// header versions, and files cut short, with a container that does not
// expand, with sizes that lie, or with random bytes changed. Every complete
// object that is there is read; what is skipped is counted and reported.

#include "trace/blfobjects.h"
#include "trace/logformats.h"
#include "trace/logreader.h"
#include "trace/messagelist.h"
#include "trace/zlibblock.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace blf;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds binary log files byte by byte, or lets the program's own writer save one and then damages
// it, and checks what the reader makes of them. The helpers nest: object() wraps a body,
// container() wraps a run of objects, and operator+ joins the pieces behind the file header. The
// fixture puts the bytes into a temporary file and reads it twice, frame by frame and through
// LoadLogFile(), so a test can compare frames, damage offsets and report texts. Files from
// written() hold numbered frames, so a gap or a shift shows in id and payload.
Bytes fileHeader()
{
    Bytes h(FileHeaderSize, 0);
    std::memcpy(h.data(), "LOGG", 4);
    put32(h.data() + 4, FileHeaderSize);
    return h;
}

// An object with a header of version 1 (32 bytes) or 2 (40 bytes) and the padding after it.
Bytes object(uint32_t type, const Bytes &body, uint64_t stamp, int version = 1, uint32_t flags = TimeOneNanosecond)
{
    const uint32_t headerSize = version == 1 ? HeaderV1Size : HeaderV2Size;
    Bytes o(headerSize, 0);
    std::memcpy(o.data(), "LOBJ", 4);
    put16(o.data() + 4, uint16_t(headerSize));
    put16(o.data() + 6, uint16_t(version));
    // The stated size covers header and body but not the padding; a reader has to add that itself
    // to find the next object.
    put32(o.data() + 8, uint32_t(headerSize + body.size()));
    put32(o.data() + 12, type);
    put32(o.data() + 16, flags);
    put64(o.data() + 24, stamp);
    o.insert(o.end(), body.begin(), body.end());
    // The padding is the size modulo 4, not what is missing to a multiple of 4: a body of 3 bytes
    // behind a header of 32 makes 35, and 35 % 4 = 3 more bytes make 38. objectOffsets() steps by
    // the same rule.
    o.resize(o.size() + o.size() % 4, 0);
    return o;
}

// The body of a CAN message: channel at 0, flags at 2, length code at 3, id at 4 and data from 8.
// The short form has room for 8 data bytes, and the second kind has 8 more bytes at its end. dlc
// is passed apart from data, so a remote frame can state 5 and carry none.
Bytes canMessage(uint16_t channel, uint8_t flags, uint8_t dlc, uint32_t id, Bytes data, bool second = false)
{
    Bytes b(second ? 24 : 16, 0);
    put16(b.data(), channel);
    b[2] = flags;
    b[3] = dlc;
    put32(b.data() + 4, id);
    std::copy(data.begin(), data.end(), b.begin() + 8);
    return b;
}

// Wraps objects in a log container, deflated or stored as they are. The size at 8 counts the bytes
// as they lie in the file, header included, while the one at 24 counts the objects after
// expansion; tests falsify either one to imitate damage.
Bytes container(const Bytes &objects, bool compressed)
{
    Bytes data = objects;
    if (compressed) {
        TZlibDeflater deflater(6);
        EXPECT_TRUE(deflater.compress(objects.data(), objects.size(), data));
    }
    Bytes c(ContainerHeaderSize, 0);
    std::memcpy(c.data(), "LOBJ", 4);
    put16(c.data() + 4, uint16_t(BaseHeaderSize));
    put16(c.data() + 6, 1);
    put32(c.data() + 8, uint32_t(ContainerHeaderSize + data.size()));
    put32(c.data() + 12, LogContainer);
    put16(c.data() + 16, compressed ? Zlib : Uncompressed);
    put32(c.data() + 24, uint32_t(objects.size()));
    c.resize(ContainerHeaderSize + data.size());
    std::memcpy(c.data() + ContainerHeaderSize, data.data(), data.size());
    c.resize(c.size() + c.size() % 4, 0);
    return c;
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What one reading gave. Channel names and payloads are copied into vectors of their own, index
// for index with frames, because a frame only refers to them while its callback runs.
struct Read {
    std::vector<TLogFrame> frames;       // channel and payload not kept
    std::vector<std::string> channels;
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::pair<int64_t, std::string>> damages;
    TLogLoadReport report;
    TBlfReadReport blf;
    bool noLog = false;
};

// gtest makes a new fixture for each test, so each has its own temporary directory, which is
// removed with it. Within a test, read() overwrites the same file on each call.
class Blf : public ::testing::Test {
protected:
    QString write(const Bytes &bytes, const char *name = "t.blf")
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        // The file is closed when it goes out of scope here, so the bytes are written out before a
        // reader opens the path.
        return path;
    }
    // Reads the bytes directly for frames and damages, then once more through LoadLogFile() for
    // the report a user would see. Opening and reading must succeed even for damaged files: damage
    // is told through the second callback and the reports, not by a failing call. The bytes must
    // therefore still be recognised as this format.
    Read read(const Bytes &bytes)
    {
        const QString path = write(bytes);
        Read r;
        TLogFileReader reader;
        EXPECT_TRUE(reader.open(path));
        EXPECT_EQ(reader.format(), TLogFormat::Blf);
        EXPECT_TRUE(reader.forEachFrame(
            [&](const TLogFrame &frame) {
                r.frames.push_back(frame);
                r.channels.emplace_back(frame.channel);
                const uint8_t *payload = frame.msg.fd ? frame.fdData : frame.msg.data;
                // The length code of an FD frame is not a byte count above 8: code 9 means 12
                // bytes and 10 means 16. A classic frame is measured from the whole message, since
                // a remote frame has a code but no data.
                const int length = frame.msg.fd ? CanFdLength(frame.msg.dlc) : ClassicLength(frame.msg);
                r.data.emplace_back(payload, payload + length);
                return true;
            },
            [&](int64_t offset, std::string_view text) { r.damages.emplace_back(offset, std::string(text)); }));
        r.blf = *reader.blfReport();
        r.noLog = reader.isNoLog();
        TMessageList list;
        LoadLogFile(path, list, r.report);
        return r;
    }
    // A file our writer makes: count classic frames of 8 bytes, id i % 0x800, data from i.
    Bytes written(int count)
    {
        TMessageList list;
        for (int i = 0; i < count; ++i) {
            TCanMsg msg;
            msg.id = uint32_t(i % 0x800);
            msg.dlc = 8;
            // The number is stored twice, low byte first: i = 300 is 0x12C and gives 2C 01 00 00
            // 2C 01 00 00.
            for (int b = 0; b < 8; ++b)
                msg.data[b] = uint8_t(i >> (b % 4 * 8));
            msg.timestamp = int64_t(i) * 100;
            list.Add(msg, i % 2);
        }
        list.SetStartTime(1765800000123000);
        const QString path = m_dir.filePath(QStringLiteral("written.blf"));
        EXPECT_TRUE(SaveLogFile(TLogFormat::Blf, path, list, list.Count() - 1));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        return Bytes(all.begin(), all.end());
    }
    // The file offsets of the top-level objects (the containers) of a file.
    static std::vector<size_t> objectOffsets(const Bytes &file)
    {
        std::vector<size_t> offsets;
        for (size_t pos = FileHeaderSize; pos + 16 <= file.size();) {
            offsets.push_back(pos);
            const uint32_t size = u32(file.data() + pos + 8);
            pos += size + size % 4;
        }
        return offsets;
    }
    // Compares the frames with the given numbers, in order. The id alone repeats after 2048
    // frames, so two payload bytes are compared as well: frame 2049 has id 1, like frame 1, but
    // its data begin with 01 08 instead of 01 00.
    static void expectFramesOfWritten(const Read &r, const std::vector<int> &numbers)
    {
        ASSERT_EQ(r.frames.size(), numbers.size());
        for (size_t k = 0; k < numbers.size(); ++k) {
            const int i = numbers[k];
            ASSERT_EQ(+r.frames[k].msg.id, uint32_t(i % 0x800)) << k;
            ASSERT_EQ(r.data[k][0], uint8_t(i)) << k;
            ASSERT_EQ(r.data[k][1], uint8_t(i >> 8)) << k;
        }
    }
    QTemporaryDir m_dir;
};

// The numbers from from up to count - 1; empty if from is not below count.
std::vector<int> upTo(int count, int from = 0)
{
    std::vector<int> numbers;
    for (int i = from; i < count; ++i)
        numbers.push_back(i);
    return numbers;
}

} // namespace

TEST_F(Blf, EveryFrameObjectKindInBothHeaderVersionsAndTimeUnits)
{
    // The body of a CAN FD message: FD flags at 13, number of data bytes at 14 and data from 20,
    // which leaves room for 64 bytes in the 84.
    Bytes fd100(84, 0);
    put16(fd100.data(), 2);
    fd100[2] = FlagTx;
    fd100[3] = 10;  // 16 bytes
    put32(fd100.data() + 4, 0x1234567 | ExtendedId);
    fd100[13] = FdFlagEdl | FdFlagEsi;
    fd100[14] = 16;
    for (int i = 0; i < 16; ++i)
        fd100[20 + i] = uint8_t(0xA0 + i);
    // The 64 kind is laid out differently: the channel is one byte at 0, the length code is at 1,
    // the flags are 32 bits at 12, the direction is at 34 and the data begin at 40.
    Bytes fd64(40 + 12, 0);
    fd64[0] = 3;
    fd64[1] = 9;  // 12 bytes
    fd64[2] = 12;
    put32(fd64.data() + 4, 0x7FF);
    put32(fd64.data() + 12, Fd64FlagEdl | Fd64FlagBrs);
    for (int i = 0; i < 12; ++i)
        fd64[40 + i] = uint8_t(i + 1);
    Bytes remote64(40, 0);
    remote64[0] = 1;
    remote64[1] = 3;
    put32(remote64.data() + 4, 0x100);
    put32(remote64.data() + 12, Fd64FlagRemote);
    remote64[34] = 1;  // Tx
    Bytes classic100(84, 0);  // a CAN FD message object without EDL: a classic frame
    put16(classic100.data(), 1);
    classic100[3] = 2;
    put32(classic100.data() + 4, 0x55);
    classic100[14] = 2;
    classic100[20] = 0xEE;
    classic100[21] = 0xFF;
    Bytes errorExt(32, 0);
    put16(errorExt.data(), 4);
    Bytes error(4, 0);
    put16(error.data(), 2);

    // Stamps count nanoseconds unless the flags say otherwise: 1000 is 1 µs, while 300 in units of
    // ten microseconds is 3000 µs. The third frame is thus later than those after it, and frames
    // must still come in file order.
    const Bytes objects = object(CanMessage, canMessage(1, 0, 3, 0x123, {1, 2, 3}), 1000) +
                          object(CanMessage2, canMessage(2, FlagTx | FlagRemote, 5, 0x18FEF100 | ExtendedId, {}, true),
                                 2000, 2) +
                          object(CanFdMessage, fd100, 300, 1, TimeTenMicroseconds) +
                          object(CanFdMessage64, fd64, 4000, 2) + object(CanFdMessage64, remote64, 5000) +
                          object(CanFdMessage, classic100, 6000) + object(CanErrorExt, errorExt, 7000) +
                          object(CanError, error, 8000);
    Bytes header = fileHeader();
    // Eight 16-bit fields from offset 40: year, month, weekday, day, hour, minute, second and
    // millisecond. The day is the fourth, behind the weekday.
    const uint16_t start[8] = {2025, 12, 1, 15, 13, 20, 0, 123};  // 15 December 2025 13:20:00.123, local time
    for (int i = 0; i < 8; ++i)
        put16(header.data() + 40 + 2 * i, start[i]);
    const Read r = read(header + container(objects, true));

    ASSERT_EQ(r.frames.size(), 8u);
    EXPECT_TRUE(r.damages.empty());
    // The header holds local time, so the expected start is worked out in the local zone too, and
    // the test passes in any zone.
    const int64_t startUs = QDateTime(QDate(2025, 12, 15), QTime(13, 20, 0, 123)).toMSecsSinceEpoch() * 1000;
    const struct {
        uint32_t id;
        bool ext, remote, error, fd, brs, esi;
        int dlc, direction;
        int64_t timeUs;
        const char *channel;
        Bytes data;
    } expected[] = {
        {0x123, false, false, false, false, false, false, 3, 1, 1, "1", {1, 2, 3}},
        {0x18FEF100, true, true, false, false, false, false, 5, 0, 2, "2", {}},
        {0x1234567, true, false, false, true, false, true, 10, 0, 3000, "2",
         {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}},
        {0x7FF, false, false, false, true, true, false, 9, 1, 4, "3", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0x100, false, true, false, false, false, false, 3, 0, 5, "1", {}},
        {0x55, false, false, false, false, false, false, 2, 1, 6, "1", {0xEE, 0xFF}},
        {0, false, false, true, false, false, false, 0, 1, 7, "4", {}},
        {0, false, false, true, false, false, false, 0, 1, 8, "2", {}},
    };
    for (size_t i = 0; i < r.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const TLogFrame &f = r.frames[i];
        const auto &e = expected[i];
        EXPECT_EQ(+f.msg.id, e.id);
        EXPECT_EQ(f.msg.ext, e.ext);
        EXPECT_EQ(f.msg.remote, e.remote);
        EXPECT_EQ(f.msg.error, e.error);
        EXPECT_EQ(f.msg.fd, e.fd);
        EXPECT_EQ(f.msg.brs, e.brs);
        EXPECT_EQ(f.msg.esi, e.esi);
        EXPECT_EQ(f.msg.dlc, e.dlc);
        EXPECT_EQ(f.direction, e.direction);
        EXPECT_EQ(f.timeUs, startUs + e.timeUs);
        EXPECT_TRUE(f.absoluteTime);
        // The first frame lies 1 µs after the start, so the relative stamp is one less than
        // timeUs: the third frame has 2999 and the fourth 3.
        EXPECT_EQ(int64_t(f.msg.timestamp), e.timeUs - 1) << "from the first frame";
        EXPECT_EQ(f.lineNumber, int64_t(i + 1)) << "the object's number";
        EXPECT_EQ(r.channels[i], e.channel);
        EXPECT_EQ(r.data[i], e.data);
    }
}

TEST_F(Blf, OtherObjectsAreSkippedCountedAndNamedByType)
{
    Bytes text(40, 'x');
    // The bodies are chosen for their sizes: 3 bytes need padding, and 300000 bytes must be passed
    // over as a whole to reach the next message.
    const Bytes objects = object(65, text, 1) + object(CanMessage, canMessage(1, 0, 1, 0x10, {9}), 2) +
                          object(65, Bytes(3, 'y'), 3) + object(9999, Bytes(300000, 0), 4) +
                          object(CanMessage, canMessage(1, 0, 1, 0x11, {8}), 5);
    // an object outside any container counts as well
    const Read r = read(fileHeader() + container(objects, true) + object(4, Bytes(16, 0), 6) +
                        object(CanMessage, canMessage(1, 0, 0, 0x12, {}), 7));
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(+r.frames[2].msg.id, 0x12u);
    EXPECT_TRUE(r.damages.empty());
    // Five objects lie in the container and two behind it. Three of the seven are CAN messages,
    // which leaves four skipped.
    EXPECT_EQ(r.blf.objects, 7);
    EXPECT_EQ(r.blf.skippedObjects, 4);
    // Ordered by type number, not by appearance: type 4 comes last in the file but first here.
    const std::vector<std::pair<uint32_t, int64_t>> types{{4, 1}, {65, 2}, {9999, 1}};
    EXPECT_EQ(r.blf.skippedTypes, types);
    ASSERT_EQ(r.report.texts().size(), 1);
    EXPECT_EQ(r.report.texts()[0].toStdString(),
              "Skipped 4 objects of the BLF file that hold no CAN frame, by type: type 4 (CAN statistics): 1, "
              "type 65 (application text): 2, type 9999: 1.");
    EXPECT_TRUE(r.report.skippedLinesText().isEmpty());
}

TEST_F(Blf, AFileCutAnywhereGivesEveryCompleteObjectBeforeTheCut)
{
    // A frame takes 48 bytes, 32 of header and 16 of body, so 9000 frames are 432000 bytes. At
    // 131072 bytes per container that fills three and part of a fourth.
    const int count = 9000;  // four containers
    const Bytes file = written(count);
    const std::vector<size_t> containers = objectOffsets(file);
    ASSERT_EQ(containers.size(), 4u);
    size_t previous = 0;
    for (size_t cut = FileHeaderSize + 1; cut < file.size(); cut += 4999) {
        SCOPED_TRACE(cut);
        const Read r = read(Bytes(file.begin(), file.begin() + ptrdiff_t(cut)));
        // what the cut container had expanded so far is read too
        expectFramesOfWritten(r, upTo(int(r.frames.size())));
        // A longer piece of the same file must not give fewer frames than a shorter one.
        EXPECT_GE(r.frames.size(), previous);
        previous = r.frames.size();
        size_t whole = 0;  // the containers before the cut
        while (whole < containers.size() && containers[whole] < cut)
            ++whole;
        // whole also counts the container that was cut, hence the - 1. Objects run on across
        // container borders, so the bytes are added up before dividing: two containers hold 262144
        // / 48 = 5461 complete frames, not 2 * 2730.
        const size_t inWhole = (whole - 1) * ContainerDataSize / 48;
        EXPECT_GE(r.frames.size(), inWhole);
        if (cut == containers[whole - 1])
            continue;
        ASSERT_TRUE(r.blf.cut);
        // The cut is reported where the incomplete container begins, not where the file ends.
        EXPECT_EQ(r.blf.cutOffset, int64_t(containers[whole - 1]));
        EXPECT_EQ(r.noLog, r.frames.empty()) << "a file that holds no frame before the cut is refused";
        ASSERT_FALSE(r.report.texts().isEmpty());
        EXPECT_TRUE(r.report.texts().last().contains(QStringLiteral("byte offset %1,").arg(containers[whole - 1])))
            << r.report.texts().last().toStdString();
    }
    const Read whole = read(file);
    expectFramesOfWritten(whole, upTo(count));
    EXPECT_FALSE(whole.blf.cut);
    EXPECT_TRUE(whole.damages.empty());
}

TEST_F(Blf, ACorruptContainerIsSkippedAndReadingGoesOn)
{
    const int count = 9000;
    Bytes file = written(count);
    const std::vector<size_t> containers = objectOffsets(file);
    ASSERT_EQ(containers.size(), 4u);
    // The change starts 100 bytes in, behind the container's header, so its stated size stays
    // right and the reader can step to the third container. XOR with a value other than 0 alters
    // each of the 40 bytes.
    for (size_t i = containers[1] + 100; i < containers[1] + 140; ++i)
        file[i] ^= 0x5A;
    const Read r = read(file);
    EXPECT_EQ(r.blf.corruptContainers, 1);
    EXPECT_EQ(r.blf.badStretches, 0) << "the object stream takes up again at the next object";
    ASSERT_EQ(r.damages.size(), 1u);
    EXPECT_EQ(r.damages[0].first, int64_t(containers[1]));
    EXPECT_TRUE(r.damages[0].second.starts_with("log container skipped: its data does not expand"))
        << r.damages[0].second;
    // The first container's frames, then those that begin in the third one.
    const int perContainer = int(ContainerDataSize / 48);  // 2730 and 32 bytes of the next
    std::vector<int> expected = upTo(perContainer);
    // The first frame that begins in the third container, rounded up: (262144 + 47) / 48 = 5462.
    // Frame 2730 has only its first 32 bytes in the first container and frame 5461 begins 16 bytes
    // before the third, so 2730 to 5461 are lost.
    const int resumed = int((2 * ContainerDataSize + 47) / 48);
    const std::vector<int> rest = upTo(count, resumed);
    expected.insert(expected.end(), rest.begin(), rest.end());
    expectFramesOfWritten(r, expected);
    ASSERT_EQ(r.report.texts().size(), 1);
    EXPECT_EQ(r.report.texts()[0],
              QStringLiteral("Skipped 1 log container of the BLF file that could not be expanded (the first at byte offset "
                             "%1): the objects in them are lost.")
                  .arg(containers[1]));
}

TEST_F(Blf, SizesThatLieAreBoundedAndReadingGoesOnAtTheNextObject)
{
    const Bytes good = object(CanMessage, canMessage(1, 0, 1, 0x20, {7}), 1);
    Bytes huge = good;
    put32(huge.data() + 8, 0xFFFFFFF0u);  // a CAN message larger than the file
    Bytes small = good;
    put32(small.data() + 8, 10);  // smaller than its header
    Bytes shortBody = object(CanMessage, Bytes(4, 0), 1);  // a body too short for its kind
    // Without an object signature in it, this run can only be searched through. Its odd length
    // also puts the next object at an offset that is not a multiple of 4.
    Bytes garbage(37, 0xCC);
    const Bytes objects = good + huge + good + small + good + shortBody + garbage + good;
    Bytes badContainer = container(good, true);
    put32(badContainer.data() + 24, 0xFFFFFFFFu);  // states 4 GiB of objects
    const Read r = read(fileHeader() + container(objects, false) + badContainer + container(good, true));
    // Four good objects stand between the damaged ones and one more in the last container. The
    // good object in the container with the false size is lost with it.
    ASSERT_EQ(r.frames.size(), 5u);
    for (const TLogFrame &f : r.frames)
        EXPECT_EQ(+f.msg.id, 0x20u);
    // The oversized object, the undersized one, the short body and the garbage. With the corrupt
    // container, that makes the five damages below.
    EXPECT_EQ(r.blf.badStretches, 4);
    // A place inside a container is reported by the container's own offset in the file.
    EXPECT_EQ(r.blf.firstBadStretch, int64_t(FileHeaderSize)) << "in the first container";
    EXPECT_EQ(r.blf.corruptContainers, 1);
    EXPECT_TRUE(r.report.texts().join('\n').contains(QStringLiteral("Skipped 4 damaged places of the BLF file")));
    EXPECT_EQ(r.damages.size(), 5u);
    EXPECT_FALSE(r.blf.cut);

    // A container larger than the rest of the file is a cut.
    Bytes beyond = container(good + good, false);
    put32(beyond.data() + 8, 1000);
    const Read cut = read(fileHeader() + container(good, true) + beyond);
    // One frame from the whole container and two from the cut one, whose objects are complete
    // although it states 1000 bytes.
    EXPECT_EQ(cut.frames.size(), 3u);
    EXPECT_TRUE(cut.blf.cut);
}

TEST_F(Blf, HeadersThatAreNoneAndFilesWithoutFrames)
{
    const Read onlyHeader = read(fileHeader());
    EXPECT_TRUE(onlyHeader.frames.empty());
    EXPECT_FALSE(onlyHeader.noLog) << "a log without frames";
    EXPECT_TRUE(onlyHeader.report.errorText.isEmpty());

    // Both keep the signature at the start, so the format is still recognised and it is the header
    // check that refuses them. A container with a valid frame follows, so the refusal cannot come
    // from a lack of frames.
    Bytes cutHeader = fileHeader();
    cutHeader.resize(60);
    Bytes wrongSize = fileHeader();
    put32(wrongSize.data() + 4, 7);
    for (const Bytes &bad : {cutHeader, wrongSize}) {
        const Read r = read(bad + container(object(CanMessage, canMessage(1, 0, 0, 1, {}), 1), true));
        EXPECT_TRUE(r.frames.empty());
        EXPECT_TRUE(r.noLog);
        EXPECT_TRUE(r.report.errorText.contains(QStringLiteral("(byte offset 0: no BLF file header: ")))
            << r.report.errorText.toStdString();
    }

    // An intact file without frames is accepted, unlike one that was cut before its first frame.
    const Read onlyOthers = read(fileHeader() + container(object(65, Bytes(8, 'a'), 1), true));
    EXPECT_FALSE(onlyOthers.noLog) << "a log whose objects hold no frame";
}

TEST_F(Blf, RandomlyChangedBytesNeverGiveAFrameOutOfRange)
{
    const Bytes file = written(3000);
    // A fixed seed gives the same damage in every run, so a failing round can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 150; ++round) {
        Bytes changed = file;
        const int changes = 1 + int(random() % 20);
        // Only bytes behind the file header are changed, so the damage falls on containers and
        // their data instead of ending at the header check.
        for (int c = 0; c < changes; ++c)
            changed[FileHeaderSize + random() % (changed.size() - FileHeaderSize)] = uint8_t(random());
        // Every third round, 50 of the 150, also cuts the file, possibly right behind the header.
        if (round % 3 == 0)
            changed.resize(FileHeaderSize + random() % (changed.size() - FileHeaderSize));
        const Read r = read(changed);
        for (const TLogFrame &f : r.frames) {
            // Damaged data may yield wrong frames, but code that takes them relies on these
            // ranges: length codes up to 15 for FD and 8 for classic frames, ids of 29 bits if
            // extended and otherwise 11.
            ASSERT_LE(f.msg.dlc, f.msg.fd ? 15 : 8);
            ASSERT_LE(+f.msg.id, f.msg.ext ? 0x1FFFFFFFu : 0x7FFu);
        }
        // Taking up again after damage must not read an object twice, so there can be no more
        // frames than were written.
        EXPECT_LE(r.frames.size(), 3000u);
    }
}
