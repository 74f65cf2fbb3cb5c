// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/handover.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

// Turns an argument list into a frame of length-prefixed texts and rebuilds the list from bytes
// that may arrive in pieces of any size. feed gathers the pieces and has parse try the whole
// buffer again each time, until the frame is complete or broken; the buffer is then dropped.
constexpr int NumberBytes = 4;

void appendNumber(QByteArray &bytes, quint32 value)
{
    char number[NumberBytes];
    qToBigEndian<quint32>(value, number);
    bytes.append(number, NumberBytes);
}

} // namespace

QByteArray encodeHandOverFrame(const QStringList &arguments)
{
    // The single argument "ab" gives 00 00 00 01, 00 00 00 02, 61 62: ten bytes.
    QByteArray frame;
    appendNumber(frame, quint32(arguments.size()));
    for (const QString &argument : arguments) {
        const QByteArray text = argument.toUtf8();
        appendNumber(frame, quint32(text.size()));
        frame += text;
    }
    return frame;
}

THandOverReader::State THandOverReader::feed(const QByteArray &bytes)
{
    // Once the frame has ended, an empty piece changes nothing, but one more byte turns even
    // Complete into Malformed.
    if (m_state != State::NeedMore) {
        if (!bytes.isEmpty())
            m_state = State::Malformed;
        return m_state;
    }
    m_buffer += bytes;
    m_state = parse();
    if (m_state != State::NeedMore)
        m_buffer.clear();
    return m_state;
}

// The buffer is parsed from its start at every call; a frame is small.
THandOverReader::State THandOverReader::parse()
{
    if (m_buffer.size() < NumberBytes)
        return State::NeedMore;
    const quint32 count = qFromBigEndian<quint32>(m_buffer.constData());
    if (count > quint32(MaxArguments))
        return State::Malformed;
    // Caps the buffer before the lengths are known: for a count of 1 at 4 + 4 + 262144 = 262152
    // bytes.
    if (m_buffer.size() > NumberBytes + qsizetype(count) * NumberBytes + MaxTextBytes)
        return State::Malformed;
    QStringList arguments;
    qsizetype at = NumberBytes;
    qsizetype textBytes = 0;
    // Stateless makes a character cut off at an argument's end an error instead of carrying it
    // into the next argument.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (quint32 i = 0; i < count; ++i) {
        if (m_buffer.size() < at + NumberBytes)
            return State::NeedMore;
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + at);
        at += NumberBytes;
        textBytes += length;
        // An excessive length is refused as soon as it is announced, without waiting for its text.
        if (length > quint32(MaxTextBytes) || textBytes > MaxTextBytes)
            return State::Malformed;
        if (m_buffer.size() < at + qsizetype(length))
            return State::NeedMore;
        arguments.append(decoder.decode(QByteArrayView(m_buffer).sliced(at, length)));
        if (decoder.hasError())
            return State::Malformed;
        at += length;
    }
    if (m_buffer.size() > at)
        return State::Malformed;
    // Set only after every check has passed, so message() never shows a half-read frame.
    m_message.argumentCount = int(count);
    m_message.arguments = arguments;
    return State::Complete;
}
