// One Quillotra per user: the first start serves, a later one hands its file
// over and ends; malformed messages and peers of another user are refused; a
// lock and a socket left by a crashed instance do not block the next start.
// The last tests start the real program twice.

#include "editor/handover.h"
#include "editor/singleinstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char Acknowledge = '\x06';

// A private folder, as the user's runtime folder is.
struct PrivateDir {
    QTemporaryDir dir;
    PrivateDir() { QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    QString path() const { return dir.path(); }
};

QProcessEnvironment quillotraEnvironment(const QString &runtimeFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("HOME"), runtimeFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool waitForFile(const QString &path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyAPrivateFolderIsUsed()
    {
        PrivateDir dir;
        QVERIFY(isPrivateFolder(dir.path()));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QVERIFY(!isPrivateFolder(dir.path()));
        QVERIFY(!isPrivateFolder(dir.path() + QStringLiteral("/missing")));
        QVERIFY(!isPrivateFolder(QString()));
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::Alone);
    }

    void firstStartListensOnAPrivateSocket()
    {
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(instance.socketPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 077, 0u);
    }

    void handOverIsAcknowledgedAndDelivered()
    {
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        QSignalSpy received(&instance, &TSingleInstance::handOverReceived);

        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write(encodeHandOverFrame({QStringLiteral("/tmp/a|b.pas")}));
        QTRY_VERIFY(socket.bytesAvailable() > 0);
        QCOMPARE(socket.read(1), QByteArray(1, Acknowledge));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).toInt(), 1);
        QCOMPARE(received.first().at(1).toStringList(), QStringList{QStringLiteral("/tmp/a|b.pas")});
    }

    void malformedMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray wrongCount = encodeHandOverFrame({QStringLiteral("/a.pas")});
        wrongCount[3] = 2;
        QTest::newRow("wrong count") << wrongCount;
        QByteArray noBar = encodeHandOverFrame({QStringLiteral("/a.pas")});
        noBar.chop(1);
        noBar[7] = char(noBar[7] - 1);
        QTest::newRow("missing bar") << noBar;
        QTest::newRow("a megabyte of junk") << QByteArray(1024 * 1024, 'j');
    }
    void malformedMessagesAreDropped()
    {
        QFETCH(QByteArray, bytes);
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        QSignalSpy received(&instance, &TSingleInstance::handOverReceived);

        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(socket.bytesAvailable(), 0);
        QCOMPARE(received.size(), 0);

        // The server goes on serving.
        QLocalSocket next;
        next.connectToServer(instance.socketPath());
        QVERIFY(next.waitForConnected(1000));
        next.write(encodeHandOverFrame({}));
        QTRY_COMPARE(received.size(), 1);
    }

    void silentPeerIsDisconnected()
    {
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write(QByteArray("\0\0", 2));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 4000);
    }

    void peerOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to connect as another user");
        QTemporaryDir privateDir;
        QFile::setPermissions(privateDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TSingleInstance served(QStringLiteral("Quillotra"), privateDir.path());
        QCOMPARE(served.start({}), TSingleInstance::Role::First);
        // Open the folder and the socket to everyone so that only the credential check stands.
        QFile::setPermissions(privateDir.path(), QFileDevice::Permissions(0x7755));
        QVERIFY(::chmod(QFile::encodeName(served.socketPath()).constData(), 0777) == 0);
        QSignalSpy received(&served, &TSingleInstance::handOverReceived);

        const QByteArray socketPath = QFile::encodeName(served.socketPath());
        const QByteArray message = encodeHandOverFrame({QStringLiteral("/etc/passwd")});
        const pid_t child = ::fork();
        if (child == 0) {
            // As "nobody": connect, send a good message, report whether it was acknowledged.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            ::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(3);
            // The server may have closed the connection already: that is a refusal too.
            ::signal(SIGPIPE, SIG_IGN);
            [[maybe_unused]] const auto written = ::write(fd, message.constData(), size_t(message.size()));
            char reply = 0;
            ::_exit(::read(fd, &reply, 1) == 1 && reply == Acknowledge ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = -1;
        // Serve while the child waits for its answer.
        QDeadlineTimer deadline(5000);
        while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1); // connected, but refused without an answer
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
    }

    void leftoversOfACrashedInstanceDoNotBlock()
    {
        PrivateDir dir;
        TSingleInstance probe(QStringLiteral("Quillotra"), dir.path());
        // A process that has ended: its pid is free.
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
        QFile lock(probe.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QStringLiteral("%1\nQuillotra\n%2\n").arg(deadPid).arg(QSysInfo::machineHostName()).toUtf8());
        lock.close();
        QFile socketFile(probe.socketPath());
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
        socketFile.close();

        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}, 1000), TSingleInstance::Role::First);
        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        QVERIFY(socket.waitForConnected(1000));
    }

    void secondStartOfTheProgramHandsItsFileOver()
    {
        PrivateDir dir;
        TSingleInstance first(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(first.start({}), TSingleInstance::Role::First);
        QSignalSpy received(&first, &TSingleInstance::handOverReceived);
        QFile script(dir.path() + QStringLiteral("/given.pas"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();

        QProcess second;
        second.setProcessEnvironment(quillotraEnvironment(dir.path()));
        second.setWorkingDirectory(dir.path());
        second.start(QStringLiteral(QUILLOTRA_PATH), {QStringLiteral("given.pas"), QStringLiteral("extra")});
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
        // The event loop above may have seen it end already.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 5000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(received.first().at(0).toInt(), 2);
        QCOMPARE(received.first().at(1).toStringList(),
                 (QStringList{dir.path() + QStringLiteral("/given.pas"), QStringLiteral("extra")}));
    }

    void twoRealStartsAndARestartAfterACrash()
    {
        PrivateDir dir;
        const QString socketPath = TSingleInstance(QStringLiteral("Quillotra"), dir.path()).socketPath();
        QProcess first;
        first.setProcessEnvironment(quillotraEnvironment(dir.path()));
        first.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(waitForFile(socketPath, 5000));

        QProcess second;
        second.setProcessEnvironment(quillotraEnvironment(dir.path()));
        second.start(QStringLiteral(QUILLOTRA_PATH), {dir.path() + QStringLiteral("/a.pas")});
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // A crash leaves the lock and the socket behind.
        first.kill();
        QVERIFY(first.waitForFinished(3000));
        QVERIFY(QFile::exists(socketPath));

        QProcess restarted;
        restarted.setProcessEnvironment(quillotraEnvironment(dir.path()));
        restarted.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(restarted.waitForStarted());
        QProcess handOver;
        handOver.setProcessEnvironment(quillotraEnvironment(dir.path()));
        QTest::qWait(300);
        handOver.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(handOver.waitForFinished(5000));
        QCOMPARE(handOver.exitCode(), 0);
        QCOMPARE(restarted.state(), QProcess::Running);
        restarted.kill();
        restarted.waitForFinished(3000);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "singleinstance_qtest.moc"
