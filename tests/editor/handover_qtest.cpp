// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over frame of a second start: every argument with its own length,
// so that any text (bars, line breaks, non-Latin letters) arrives as it was
// sent, read from the socket in any pieces; and the frames a real second start
// never sends (counts that do not match, oversized or broken frames).

#include "editor/handover.h"

#include <QTest>
#include <QtEndian>

namespace {

QByteArray number(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray frame(quint32 count, const QList<QByteArray> &texts)
{
    QByteArray bytes = number(count);
    for (const QByteArray &text : texts)
        bytes += number(quint32(text.size())) + text;
    return bytes;
}

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frameRoundTrip_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList{};
        QTest::newRow("one path") << QStringList{"/home/u/a.pas"};
        QTest::newRow("path holding a bar and a further argument") << QStringList{"/tmp/a|b.pas", "extra"};
        QTest::newRow("bars everywhere") << QStringList{"|", "||", "/a|b|c.pas|"};
        QTest::newRow("empty argument") << QStringList{""};
        QTest::newRow("non-latin path") << QStringList{"/tmp/Grüße €.pas"};
        QTest::newRow("line break in a path") << QStringList{"/tmp/a\nb.pas", "x"};
    }
    void frameRoundTrip()
    {
        QFETCH(QStringList, arguments);
        const QByteArray bytes = encodeHandOverFrame(arguments);
        // Whole, and byte by byte as a slow socket may deliver it.
        THandOverReader whole;
        QCOMPARE(whole.feed(bytes), THandOverReader::State::Complete);
        QCOMPARE(whole.message().arguments, arguments);
        THandOverReader reader;
        for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
            QCOMPARE(reader.feed(bytes.mid(i, 1)), THandOverReader::State::NeedMore);
        QCOMPARE(reader.feed(bytes.right(1)), THandOverReader::State::Complete);
        QCOMPARE(reader.message().argumentCount, int(arguments.size()));
        QCOMPARE(reader.message().arguments, arguments);
    }

    void malformedFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        const int malformed = int(THandOverReader::State::Malformed);
        const int needMore = int(THandOverReader::State::NeedMore);
        QTest::newRow("fewer arguments than counted") << frame(2, {"/a.pas"}) << needMore;
        QTest::newRow("more arguments than counted") << frame(1, {"/a.pas", "b"}) << malformed;
        QTest::newRow("count above the limit") << frame(100000, {}) << malformed;
        QTest::newRow("length above the limit") << number(1) + number(10 * 1024 * 1024) + "/a" << malformed;
        QTest::newRow("lengths adding up above the limit")
            << frame(2, {QByteArray(200 * 1024, 'a'), QByteArray(100 * 1024, 'b')}) << malformed;
        QTest::newRow("bytes after the frame") << frame(1, {"/a.pas"}) + "junk" << malformed;
        QTest::newRow("not UTF-8") << frame(1, {"/a\xff\xfe.pas"}) << malformed;
        QTest::newRow("a megabyte of junk") << QByteArray(1024 * 1024, '\xAB') << malformed;
        QTest::newRow("a megabyte of bars") << QByteArray(1024 * 1024, '|') << malformed;
        QTest::newRow("truncated count") << QByteArray("\0\0\0", 3) << needMore;
        QTest::newRow("truncated text") << number(1) + number(20) + "/a.pas" << needMore;
    }
    void malformedFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        THandOverReader reader;
        QCOMPARE(int(reader.feed(bytes)), state);
        // Nothing more makes a malformed frame whole.
        if (state == int(THandOverReader::State::Malformed))
            QCOMPARE(reader.feed(frame(1, {"/a.pas"})), THandOverReader::State::Malformed);
    }
};

// Parsing and framing need no window system, so the tests run without a GUI application. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(HandOverTest)
#include "handover_qtest.moc"
