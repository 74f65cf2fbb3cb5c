#include "editor/singleinstance.h"

#include "editor/handover.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

constexpr char Acknowledge = '\x06';
constexpr int ConnectionTimeoutMs = 2000; // a peer that says nothing is dropped
constexpr int RetryPauseMs = 50;

// Reads one hand-over frame from a connection, acknowledges it and closes.
class THandOverConnection final : public QObject {
public:
    THandOverConnection(QLocalSocket *socket, TSingleInstance *owner,
                        void (*deliver)(TSingleInstance *, const THandOver &))
        : QObject(socket), m_socket(socket), m_owner(owner), m_deliver(deliver)
    {
        connect(socket, &QLocalSocket::readyRead, this, &THandOverConnection::read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    }

private:
    void read()
    {
        switch (m_reader.feed(m_socket->readAll())) {
        case THandOverReader::State::NeedMore:
            return;
        case THandOverReader::State::Malformed:
            m_socket->abort();
            m_socket->deleteLater();
            return;
        case THandOverReader::State::Complete:
            break;
        }
        disconnect(m_socket, &QLocalSocket::readyRead, this, nullptr);
        m_socket->write(&Acknowledge, 1);
        m_socket->flush();
        m_socket->disconnectFromServer();
        // Delivered after the acknowledgement, outside the socket's handler: opening
        // the file may show an error box with its own event loop.
        const THandOver message = m_reader.message();
        QPointer<TSingleInstance> owner = m_owner;
        auto deliver = m_deliver;
        QTimer::singleShot(0, owner, [owner, message, deliver] {
            if (owner)
                deliver(owner, message);
        });
    }

    QLocalSocket *m_socket;
    TSingleInstance *m_owner;
    void (*m_deliver)(TSingleInstance *, const THandOver &);
    THandOverReader m_reader;
};

} // namespace

QString privateRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return isPrivateFolder(folder) ? folder : QString();
}

bool isPrivateFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
#else
    return QFileInfo(folder).isDir();
#endif
}

bool peerIsSameUser(qintptr socketDescriptor)
{
#if defined(Q_OS_LINUX)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#else
    // Windows: the pipe is created for the user only (UserAccessOption).
    Q_UNUSED(socketDescriptor);
    return true;
#endif
}

QStringList handOverArguments(const QStringList &arguments)
{
    QStringList result = arguments;
    if (!result.isEmpty() && !result.first().isEmpty())
        result.first() = QFileInfo(result.first()).absoluteFilePath();
    return result;
}

TSingleInstance::TSingleInstance(const QString &programName, const QString &folder, QObject *parent)
    : QObject(parent), m_programName(programName), m_folder(folder)
{
}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

QString TSingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(m_programName + QStringLiteral(".lock"));
}

QString TSingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(m_programName + QStringLiteral(".socket"));
}

TSingleInstance::Role TSingleInstance::start(const QStringList &arguments, int timeoutMs)
{
    if (m_folder.isEmpty())
        m_folder = privateRuntimeFolder();
    if (!isPrivateFolder(m_folder))
        return Role::Alone;

    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes the lock stale, never its age: an editor runs for days.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (m_lock->tryLock(0))
            return becomeFirst() ? Role::First : Role::Alone;
        if (m_lock->error() != QLockFile::LockFailedError)
            return Role::Alone;
        // A live instance holds the lock; it may still be starting its server.
        if (handOver(arguments, int(qMax<qint64>(0, deadline.remainingTime()))))
            return Role::HandedOver;
        if (deadline.hasExpired())
            return Role::Alone;
        QThread::msleep(RetryPauseMs);
    }
}

bool TSingleInstance::becomeFirst()
{
    // A socket file left by a crashed instance is in the way; the lock says no one serves it.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    return true;
}

void TSingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new THandOverConnection(socket, this, [](TSingleInstance *owner, const THandOver &message) {
            Q_EMIT owner->handOverReceived(message.argumentCount, message.arguments);
        });
    }
}

bool TSingleInstance::handOver(const QStringList &arguments, int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(timeoutMs, 1));
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
        return false;
    // The path goes only to a process of the same user.
    if (!peerIsSameUser(socket.socketDescriptor()))
        return false;
    socket.write(encodeHandOverFrame(arguments));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    char reply = 0;
    return socket.getChar(&reply) && reply == Acknowledge;
}
