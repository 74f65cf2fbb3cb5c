/*
 * Turns an argument list into a frame of bytes and back. A sender calls encodeHandOverFrame; a
 * receiver passes each arriving chunk to feed, which gathers them until the length in the header
 * is reached, decodes the text and has parseHandOver check it against the count. A reader serves
 * one frame and never returns to NeedMore, so each message needs a new reader.
 */
#include "editor/handover.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

constexpr int HeaderBytes = 8;
const QChar Separator = QLatin1Char('|');

} // namespace

QString handOverText(const QStringList &arguments)
{
    QString text;
    for (const QString &argument : arguments)
        text += argument + Separator;
    return text;
}

std::optional<THandOver> parseHandOver(qint64 argumentCount, const QString &text)
{
    if (argumentCount < 0 || argumentCount > THandOverReader::MaxArguments)
        return std::nullopt;
    THandOver message;
    message.argumentCount = int(argumentCount);
    if (argumentCount == 0) {
        if (!text.isEmpty())
            return std::nullopt;
        return message;
    }
    if (!text.endsWith(Separator))
        return std::nullopt;
    // Without the cut, the final separator would add an empty part: "a|b|" becomes "a|b" and
    // splits into two.
    const QString body = text.chopped(1);
    if (argumentCount == 1) {
        message.arguments.append(body);
        return message;
    }
    message.arguments = body.split(Separator);
    // With several arguments a separator inside one of them cannot be told apart: "a|b|c|" with a
    // count of 2 gives three parts and is refused.
    if (message.arguments.size() != argumentCount)
        return std::nullopt;
    return message;
}

QByteArray encodeHandOverFrame(const QStringList &arguments)
{
    const QByteArray text = handOverText(arguments).toUtf8();
    QByteArray frame(HeaderBytes, '\0');
    qToBigEndian<quint32>(quint32(arguments.size()), frame.data());
    qToBigEndian<quint32>(quint32(text.size()), frame.data() + 4);
    return frame + text;
}

THandOverReader::State THandOverReader::feed(const QByteArray &bytes)
{
    if (m_state != State::NeedMore) {
        if (!bytes.isEmpty())
            m_state = State::Malformed;
        return m_state;
    }
    m_buffer += bytes;
    if (m_buffer.size() < HeaderBytes)
        return m_state;
    const quint32 count = qFromBigEndian<quint32>(m_buffer.constData());
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + 4);
    // Tested as soon as the header is complete, so a length above the limit is refused without
    // waiting for its bytes.
    if (count > quint32(MaxArguments) || length > quint32(MaxTextBytes)) {
        m_state = State::Malformed;
        m_buffer.clear();
        return m_state;
    }
    const qsizetype frameSize = HeaderBytes + qsizetype(length);
    if (m_buffer.size() < frameSize)
        return m_state;
    if (m_buffer.size() > frameSize) {
        m_state = State::Malformed;
        m_buffer.clear();
        return m_state;
    }
    // Stateless makes a character cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(m_buffer).sliced(HeaderBytes));
    m_buffer.clear();
    const std::optional<THandOver> message = decoder.hasError() ? std::nullopt : parseHandOver(count, text);
    if (!message) {
        m_state = State::Malformed;
        return m_state;
    }
    m_message = *message;
    m_state = State::Complete;
    return m_state;
}
