#pragma once
// The message a second start of Quillotra hands to the running instance: the
// number of its command-line arguments and a text of every argument followed by
// "|". On the local socket it travels as a frame: the count and the byte length
// of the UTF-8 text, each a 32-bit big-endian number, then the text. The reader
// accepts only what a real second start sends; anything else is dropped whole.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct THandOver {
    int argumentCount = 0;
    QStringList arguments; // as many as argumentCount
};

// The text part: every argument followed by "|".
QString handOverText(const QStringList &arguments);

// Splits a received count and text back into the arguments; nullopt when they
// do not match (text without the final "|", a different number of arguments).
// With one argument the whole text before the final "|" is that argument, so a
// path that holds "|" itself survives.
std::optional<THandOver> parseHandOver(qint64 argumentCount, const QString &text);

// The whole frame as the socket carries it.
QByteArray encodeHandOverFrame(const QStringList &arguments);

// Collects the bytes of one frame as they arrive.
class THandOverReader final {
public:
    static constexpr int MaxArguments = 1024;
    static constexpr int MaxTextBytes = 256 * 1024; // far above any real command line

    enum class State { NeedMore, Complete, Malformed };

    // Adds received bytes. Bytes after a complete frame make it malformed.
    State feed(const QByteArray &bytes);
    State state() const { return m_state; }
    // The message once the state is Complete.
    const THandOver &message() const { return m_message; }

private:
    State m_state = State::NeedMore;
    QByteArray m_buffer;
    THandOver m_message;
};
