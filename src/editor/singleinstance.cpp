// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

constexpr int FrameTimeoutMs = 2000;   // a peer that sends no whole frame is dropped
constexpr int CommitTimeoutMs = 10000; // a sender that does not confirm has given up
constexpr int RetryPauseMs = 50;
constexpr int WaitStepMs = 20;         // one step of keepWaiting, in the event loop

// Reads one hand-over frame from a connection, acknowledges it, waits for the
// sender's confirmation and only then delivers it.
class THandOverConnection final : public QObject {
public:
    THandOverConnection(QLocalSocket *socket, std::function<void(const THandOver &)> deliver)
        : QObject(socket), m_socket(socket), m_deliver(std::move(deliver))
    {
        connect(socket, &QLocalSocket::readyRead, this, &THandOverConnection::read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &THandOverConnection::drop);
        m_timer.start(FrameTimeoutMs);
    }

private:
    void drop()
    {
        m_socket->abort();
        m_socket->deleteLater();
    }

    void read()
    {
        if (m_acknowledged) {
            char reply = 0;
            if (!m_socket->getChar(&reply) || reply != HandOverCommit || m_socket->bytesAvailable() > 0) {
                drop();
                return;
            }
            m_timer.stop();
            m_socket->disconnectFromServer();
            // Delivered outside the socket's handler: opening the file may show a box with its own event loop.
            QTimer::singleShot(0, m_socket->parent(), [deliver = m_deliver, message = m_reader.message()] {
                deliver(message);
            });
            return;
        }
        switch (m_reader.feed(m_socket->readAll())) {
        case THandOverReader::State::NeedMore:
            return;
        case THandOverReader::State::Malformed:
            drop();
            return;
        case THandOverReader::State::Complete:
            break;
        }
        m_acknowledged = true;
        m_socket->write(&HandOverAcknowledge, 1);
        m_socket->flush();
        m_timer.start(CommitTimeoutMs);
    }

    QLocalSocket *m_socket;
    std::function<void(const THandOver &)> m_deliver;
    THandOverReader m_reader;
    QTimer m_timer;
    bool m_acknowledged = false;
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
    // lstat looks at a symbolic link itself, so a link to a folder is no folder here and is
    // refused.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // The mask 077 covers the rights of group and others: mode 0700 passes, while 0750 leaves 050
    // and fails.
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
    // An empty list or an empty first argument passes unchanged. With the working folder /home/u,
    // "a.pas" becomes "/home/u/a.pas"; the other arguments stay as they are.
    QStringList result = arguments;
    if (!result.isEmpty() && !result.first().isEmpty())
        result.first() = QFileInfo(result.first()).absoluteFilePath();
    return result;
}

TSingleInstance::TSingleInstance(const QString &programName, const QString &folder, QObject *parent)
    : QObject(parent), m_programName(programName), m_folder(folder)
{
}

// This body runs before the members are destroyed, so the socket is closed while the lock is still
// held. In the other order, a new first instance could already have its own socket file at that
// path.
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

    m_arguments = arguments;
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes the lock stale, never its age: an editor runs for days.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const int left = int(qMax<qint64>(1, deadline.remainingTime()));
        if (const std::optional<Role> role = step(left))
            return *role;
        if (deadline.hasExpired())
            return Role::Unanswered;
        if (!m_pending)
            QThread::msleep(RetryPauseMs); // the running instance may still be starting its server
    }
}

void TSingleInstance::keepWaiting()
{
    if (!m_waitTimer) {
        m_waitTimer = new QTimer(this);
        m_waitTimer->setInterval(RetryPauseMs);
        connect(m_waitTimer, &QTimer::timeout, this, [this] {
            if (const std::optional<Role> role = step(WaitStepMs)) {
                m_waitTimer->stop();
                Q_EMIT settled(*role);
            }
        });
    }
    m_waitTimer->start();
}

void TSingleInstance::giveUp()
{
    if (m_waitTimer)
        m_waitTimer->stop();
    if (m_pending)
        m_pending->abort();
    m_pending.reset();
}

std::optional<TSingleInstance::Role> TSingleInstance::step(int waitMs)
{
    if (m_lock->tryLock(0)) {
        // The owner has gone: whatever it was sent dies with it.
        giveUp();
        return becomeFirst() ? Role::First : Role::Alone;
    }
    if (m_lock->error() != QLockFile::LockFailedError)
        return Role::Alone;
    // A live instance holds the lock.
    auto retry = [this]() -> std::optional<Role> {
        m_pending.reset();
        return std::nullopt;
    };
    if (!m_pending) {
        m_pending = std::make_unique<QLocalSocket>();
        m_frameSent = false;
        m_pending->connectToServer(socketPath());
    }
    if (m_pending->state() != QLocalSocket::ConnectedState && !m_pending->waitForConnected(waitMs))
        return retry();
    if (!m_frameSent) {
        // The path goes only to a process of the same user.
        if (!peerIsSameUser(m_pending->socketDescriptor()))
            return retry();
        m_pending->write(encodeHandOverFrame(m_arguments));
        m_frameSent = true;
    }
    while (m_pending->bytesToWrite() > 0)
        if (!m_pending->waitForBytesWritten(waitMs))
            return m_pending->state() == QLocalSocket::ConnectedState ? std::nullopt : retry();
    if (m_pending->bytesAvailable() < 1 && !m_pending->waitForReadyRead(waitMs))
        return m_pending->state() == QLocalSocket::ConnectedState ? std::nullopt : retry();
    char reply = 0;
    if (!m_pending->getChar(&reply) || reply != HandOverAcknowledge)
        return retry();
    // The running instance acts only on this confirmation.
    m_pending->write(&HandOverCommit, 1);
    while (m_pending->bytesToWrite() > 0)
        if (!m_pending->waitForBytesWritten(1000))
            return retry();
    m_pending->disconnectFromServer();
    m_pending.reset();
    return Role::HandedOver;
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
        m_lock->unlock(); // no one could reach this instance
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
        QPointer<TSingleInstance> owner = this;
        new THandOverConnection(socket, [owner](const THandOver &message) {
            if (owner)
                Q_EMIT owner->handOverReceived(message.argumentCount, message.arguments);
        });
    }
}
