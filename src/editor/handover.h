// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message a second start of Quillotra hands to the running instance: the
// number of its command-line arguments and the arguments themselves. On the
// local socket it travels as a frame: the count, then for each argument its
// byte length and its UTF-8 text, every number 32-bit big-endian. Any text can
// be carried ("|" included). The reader accepts only what a real second start
// sends; anything else is dropped whole.
//
// The exchange has two steps, so that a hand-over its sender gave up on is
// never acted on: the running instance answers a complete frame with
// Acknowledge; the sender, still waiting, answers with Commit; only then does
// the running instance open the file. A sender that timed out closes the
// connection instead and the frame is dropped.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct THandOver {
    int argumentCount = 0;
    QStringList arguments; // as many as argumentCount
};

inline constexpr char HandOverAcknowledge = '\x06';
inline constexpr char HandOverCommit = '\x07';

// The whole frame as the socket carries it.
QByteArray encodeHandOverFrame(const QStringList &arguments);

// Collects the bytes of one frame as they arrive.
class THandOverReader final {
public:
    static constexpr int MaxArguments = 1024;
    static constexpr int MaxTextBytes = 256 * 1024; // all arguments together; far above any real command line

    enum class State { NeedMore, Complete, Malformed };

    // Adds received bytes. Bytes after a complete frame make it malformed.
    State feed(const QByteArray &bytes);
    State state() const { return m_state; }
    // The message once the state is Complete.
    const THandOver &message() const { return m_message; }

private:
    State parse();

    State m_state = State::NeedMore;
    QByteArray m_buffer;
    THandOver m_message;
};
