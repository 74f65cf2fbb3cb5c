// The hand-over message of a second start: the text of every argument followed
// by "|", and the frame read from the socket, with the messages a real second
// start never sends (wrong count, missing "|", oversized or broken frames).

#include "editor/handover.h"

#include <QTest>
#include <QtEndian>

namespace {

QByteArray frame(quint32 count, const QByteArray &text, qint64 claimedLength = -1)
{
    QByteArray bytes(8, '\0');
    qToBigEndian<quint32>(count, bytes.data());
    qToBigEndian<quint32>(quint32(claimedLength < 0 ? text.size() : claimedLength), bytes.data() + 4);
    return bytes + text;
}

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textHasEveryArgumentFollowedByABar()
    {
        QCOMPARE(handOverText({}), QString());
        QCOMPARE(handOverText({QStringLiteral("/a.pas")}), QStringLiteral("/a.pas|"));
        QCOMPARE(handOverText({QStringLiteral("/a.pas"), QStringLiteral("x")}), QStringLiteral("/a.pas|x|"));
    }

    void parse_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << qint64(0) << "" << true << QStringList{};
        QTest::newRow("one path") << qint64(1) << "/home/u/a.pas|" << true << QStringList{"/home/u/a.pas"};
        QTest::newRow("path holding a bar") << qint64(1) << "/tmp/a|b.pas|" << true << QStringList{"/tmp/a|b.pas"};
        QTest::newRow("two arguments") << qint64(2) << "/a.pas|more|" << true << QStringList{"/a.pas", "more"};
        QTest::newRow("empty argument") << qint64(1) << "|" << true << QStringList{""};
        QTest::newRow("non-latin path") << qint64(1) << "/tmp/Grüße €.pas|" << true
                                        << QStringList{"/tmp/Grüße €.pas"};
        QTest::newRow("missing final bar") << qint64(1) << "/a.pas" << false << QStringList{};
        QTest::newRow("one argument holding bars") << qint64(1) << "/a.pas|b|c|" << true << QStringList{"/a.pas|b|c"};
        QTest::newRow("count too large") << qint64(3) << "/a.pas|b|" << false << QStringList{};
        QTest::newRow("no arguments but text") << qint64(0) << "/a.pas|" << false << QStringList{};
        QTest::newRow("negative count") << qint64(-1) << "" << false << QStringList{};
        QTest::newRow("huge count") << (qint64(1) << 30) << QString() << false << QStringList{};
    }
    void parse()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QStringList, arguments);
        const auto message = parseHandOver(count, text);
        QCOMPARE(message.has_value(), valid);
        if (valid) {
            QCOMPARE(message->argumentCount, int(count));
            QCOMPARE(message->arguments, arguments);
        }
    }

    void frameRoundTrip()
    {
        const QStringList arguments{QStringLiteral("/home/u/ä ö.pas")};
        THandOverReader reader;
        const QByteArray bytes = encodeHandOverFrame(arguments);
        // Byte by byte, as a slow socket may deliver it.
        for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
            QCOMPARE(reader.feed(bytes.mid(i, 1)), THandOverReader::State::NeedMore);
        QCOMPARE(reader.feed(bytes.right(1)), THandOverReader::State::Complete);
        QCOMPARE(reader.message().argumentCount, 1);
        QCOMPARE(reader.message().arguments, arguments);
    }

    void malformedFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        const int malformed = int(THandOverReader::State::Malformed);
        const int needMore = int(THandOverReader::State::NeedMore);
        QTest::newRow("count does not match") << frame(2, "/a.pas|") << malformed;
        QTest::newRow("missing bar") << frame(1, "/a.pas") << malformed;
        QTest::newRow("count above the limit") << frame(100000, "") << malformed;
        QTest::newRow("length above the limit") << frame(1, "/a|", 10 * 1024 * 1024) << malformed;
        QTest::newRow("bytes after the frame") << frame(1, "/a.pas|") + "junk" << malformed;
        QTest::newRow("not UTF-8") << frame(1, "/a\xff\xfe.pas|") << malformed;
        QTest::newRow("a megabyte of junk") << QByteArray(1024 * 1024, '\xAB') << malformed;
        QTest::newRow("a megabyte of bars") << QByteArray(1024 * 1024, '|') << malformed;
        QTest::newRow("truncated header") << QByteArray("\0\0\0", 3) << needMore;
        QTest::newRow("truncated text") << frame(1, "/a.pas|", 20) << needMore;
    }
    void malformedFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        THandOverReader reader;
        QCOMPARE(int(reader.feed(bytes)), state);
        // Nothing more makes a malformed frame whole.
        if (state == int(THandOverReader::State::Malformed))
            QCOMPARE(reader.feed(frame(1, "/a.pas|")), THandOverReader::State::Malformed);
    }
};

QTEST_GUILESS_MAIN(HandOverTest)
#include "handover_qtest.moc"
