// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Quillotra per user. The first start takes a lock file in the user's
// private runtime folder and listens on a local socket beside it; a later start
// finds the lock taken, hands its arguments over the socket (see handover.h),
// waits for the running instance to acknowledge them, confirms and ends. The
// socket only serves the same user: the folder and the socket are the user's
// alone, and a peer of another user is refused by its credentials. A lock left
// by a crashed instance is stale (its process is gone) and taken over.
//
// While the lock's owner lives, a later start never runs an editor of its
// own: when the running instance does not answer in time (busy, stopped) the
// start reports Unanswered and may go on waiting (keepWaiting) or give up;
// either way the file is opened once at most.

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QTimer;

class TSingleInstance final : public QObject {
    Q_OBJECT
public:
    // `folder` empty: the user's runtime folder. Lock and socket are named
    // after the program.
    explicit TSingleInstance(const QString &programName, const QString &folder = {},
                             QObject *parent = nullptr);
    ~TSingleInstance() override;

    enum class Role {
        First,      // this process runs the editor and serves later starts
        HandedOver, // a running instance took the arguments: end without a window
        Alone,      // no safe folder: run unserved
        Unanswered  // an instance runs but did not answer in time; the hand-over is pending
    };
    Q_ENUM(Role)
    // Decides the role; a later start waits at most `timeoutMs` for the running one.
    Role start(const QStringList &arguments, int timeoutMs = 3000);

    // After Unanswered: goes on in the event loop until the running instance
    // takes the arguments (settled with HandedOver) or ends, when this process
    // takes its place (settled with First, or Alone when it cannot serve).
    void keepWaiting();
    // After Unanswered: drops the pending hand-over; the running instance will
    // not act on it when it answers later.
    void giveUp();

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // A later start's arguments, delivered from the event loop after they were acknowledged.
    void handOverReceived(int argumentCount, const QStringList &arguments);
    // The end of keepWaiting.
    void settled(TSingleInstance::Role role);

private:
    void acceptConnections();
    bool becomeFirst();
    // One step of a later start, blocking at most about `waitMs`: the role
    // once it is decided, else nothing yet.
    std::optional<Role> step(int waitMs);

    QString m_programName;
    QString m_folder;
    QStringList m_arguments;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLocalSocket> m_pending; // the hand-over on its way
    bool m_frameSent = false;
    QTimer *m_waitTimer = nullptr;
};

// The user's runtime folder when it is safe for the socket (a folder owned by
// the user that no one else may enter), else an empty text.
QString privateRuntimeFolder();
bool isPrivateFolder(const QString &folder);

// True when the process at the other end of a connected local socket runs as
// the same user as this one.
bool peerIsSameUser(qintptr socketDescriptor);

// The arguments as a second start hands them over: the first one, a path, made
// absolute against this process's working folder, so that the running instance
// does not read it against its own.
QStringList handOverArguments(const QStringList &arguments);
