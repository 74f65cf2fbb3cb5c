#pragma once
// One Quillotra per user. The first start takes a lock file in the user's
// private runtime folder and listens on a local socket beside it; a later start
// finds the lock taken, hands its arguments over the socket (see handover.h),
// waits for the running instance to acknowledge them and ends. The socket only
// serves the same user: the folder and the socket are the user's alone, and a
// peer of another user is refused by its credentials. A lock left by a crashed
// instance is stale (its process is gone) and taken over.

#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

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
        Alone       // no safe folder, or the running instance did not answer: run unserved
    };
    // Decides the role; a later start waits at most `timeoutMs` for the running one.
    Role start(const QStringList &arguments, int timeoutMs = 3000);

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // A later start's arguments, delivered from the event loop after they were acknowledged.
    void handOverReceived(int argumentCount, const QStringList &arguments);

private:
    void acceptConnections();
    bool becomeFirst();
    bool handOver(const QStringList &arguments, int timeoutMs);

    QString m_programName;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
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
