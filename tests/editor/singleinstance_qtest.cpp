// SPDX-License-Identifier: GPL-3.0-or-later
// One Quillotra per user: the first start serves, a later one hands its file
// over and ends; malformed messages and peers of another user are refused; a
// lock and a socket left by a crashed instance do not block the next start. A
// first instance that does not answer (busy, stopped, or a server that holds
// the connection) never leads to a second editor on the file: the later start
// waits, and a hand-over its sender gave up on is dropped unopened. The last
// tests start the real program.

#include "editor/handover.h"
#include "editor/singleinstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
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

constexpr char Acknowledge = HandOverAcknowledge;

// Sends a frame as a later start does; true when it was acknowledged.
bool sendFrame(QLocalSocket &socket, const QString &path, const QStringList &arguments)
{
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(encodeHandOverFrame(arguments));
    QDeadlineTimer deadline(2000);
    while (socket.bytesAvailable() < 1 && !deadline.hasExpired())
        QTest::qWait(5);
    char reply = 0;
    return socket.getChar(&reply) && reply == Acknowledge;
}

// A private folder, as the user's runtime folder is.
struct PrivateDir {
    // The folder is deleted along with this object. Declare a PrivateDir before the instances that
    // use it, so that they are destroyed first and their socket and lock still have a folder.
    QTemporaryDir dir;
    // Mode 0700 is set explicitly, because an instance refuses to serve from a folder that others
    // can enter.
    PrivateDir() { QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    QString path() const { return dir.path(); }
};

// A program started with this environment looks for its socket in the test's folder and so meets
// the instance under test, not one the user is running. HOME points there too, and the offscreen
// platform lets it start without a display.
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
        // Existence is checked before the deadline, so a file that is already there gives true
        // even with a timeout of 0. qWait keeps the event loop running between the checks.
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
        // The mode is now 0705: read and enter rights for others are enough to make the folder
        // unfit.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QVERIFY(!isPrivateFolder(dir.path()));
        QVERIFY(!isPrivateFolder(dir.path() + QStringLiteral("/missing")));
        QVERIFY(!isPrivateFolder(QString()));
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        // The folder is still open to others here, so start() neither serves nor hands over and
        // reports Alone.
        QCOMPARE(instance.start({}), TSingleInstance::Role::Alone);
    }

    void firstStartListensOnAPrivateSocket()
    {
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        // The keyword struct is needed because stat is also the name of the function called below.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(instance.socketPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        // The mask 077 keeps the rights of group and others: 0600 gives 0 and passes, 0644 gives
        // 044 and fails.
        QCOMPARE(info.st_mode & 077, 0u);
    }

    void handOverIsAcknowledgedAndDelivered()
    {
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        QSignalSpy received(&instance, &TSingleInstance::handOverReceived);

        QLocalSocket socket;
        const QStringList arguments{QStringLiteral("/tmp/a|b.pas"), QStringLiteral("x|y")};
        QVERIFY(sendFrame(socket, instance.socketPath(), arguments));
        // Acknowledged, but acted on only once the sender confirms.
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
        socket.write(&HandOverCommit, 1);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).toInt(), 2);
        QCOMPARE(received.first().at(1).toStringList(), arguments);
    }

    // The sender timed out before it saw the acknowledgement and went away.
    void abandonedHandOverIsNotActedOn()
    {
        PrivateDir dir;
        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}), TSingleInstance::Role::First);
        QSignalSpy received(&instance, &TSingleInstance::handOverReceived);
        {
            QLocalSocket socket;
            socket.connectToServer(instance.socketPath());
            QVERIFY(socket.waitForConnected(1000));
            socket.write(encodeHandOverFrame({QStringLiteral("/tmp/a.pas")}));
            QVERIFY(socket.waitForBytesWritten(1000));
            socket.abort();
        }
        QLocalSocket wrongAnswer;
        QVERIFY(sendFrame(wrongAnswer, instance.socketPath(), {QStringLiteral("/tmp/b.pas")}));
        wrongAnswer.write("?", 1);
        QTRY_COMPARE_WITH_TIMEOUT(wrongAnswer.state(), QLocalSocket::UnconnectedState, 3000);
        QTest::qWait(100);
        QCOMPARE(received.size(), 0);
    }

    // A running instance that holds the connection without a word: the later
    // start reports it unanswered; once it answers, the pending hand-over lands
    // exactly once, and a given-up one never.
    void serverThatHoldsTheConnection()
    {
        PrivateDir dir;
        TSingleInstance probe(QStringLiteral("Quillotra"), dir.path());
        QLockFile lock(probe.lockPath()); // held by this live process
        QVERIFY(lock.tryLock(0));
        QLocalServer server;
        QVERIFY(server.listen(probe.socketPath()));

        for (const bool keepWaiting : {true, false}) {
            TSingleInstance later(QStringLiteral("Quillotra"), dir.path());
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(later.start({QStringLiteral("/tmp/x.pas")}, 300), TSingleInstance::Role::Unanswered);
            QVERIFY(timer.elapsed() >= 300);
            QVERIFY(server.waitForNewConnection(1000));
            QLocalSocket *held = server.nextPendingConnection();
            QTRY_VERIFY(held->bytesAvailable() > 0);
            THandOverReader reader;
            QCOMPARE(reader.feed(held->readAll()), THandOverReader::State::Complete);
            QSignalSpy settled(&later, &TSingleInstance::settled);
            if (keepWaiting)
                later.keepWaiting();
            else
                later.giveUp();
            // The server answers at last.
            held->write(&Acknowledge, 1);
            held->flush();
            if (keepWaiting) {
                QTRY_COMPARE(settled.size(), 1);
                QCOMPARE(settled.first().at(0).value<TSingleInstance::Role>(), TSingleInstance::Role::HandedOver);
                QTRY_VERIFY(held->bytesAvailable() > 0);
                QCOMPARE(held->read(1), QByteArray(1, HandOverCommit));
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(held->state(), QLocalSocket::UnconnectedState, 2000);
                QCOMPARE(held->bytesAvailable(), 0); // no confirmation: nothing to open
                QCOMPARE(settled.size(), 0);
            }
            delete held;
        }
    }

    // The running instance ends while a later start waits: the later one takes its place.
    void waitingStartTakesOverWhenTheOwnerEnds()
    {
        PrivateDir dir;
        auto first = std::make_unique<TSingleInstance>(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(first->start({}), TSingleInstance::Role::First);
        TSingleInstance later(QStringLiteral("Quillotra"), dir.path());
        // No event loop runs for the first one meanwhile: it does not answer.
        QCOMPARE(later.start({QStringLiteral("/tmp/x.pas")}, 200), TSingleInstance::Role::Unanswered);
        QSignalSpy settled(&later, &TSingleInstance::settled);
        QSignalSpy received(first.get(), &TSingleInstance::handOverReceived);
        later.giveUp();
        QTest::qWait(100); // the first one answers the abandoned frame and drops it
        QCOMPARE(received.size(), 0);
        first.reset();
        later.keepWaiting();
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(settled.first().at(0).value<TSingleInstance::Role>(), TSingleInstance::Role::First);
    }

    void malformedMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray wrongCount = encodeHandOverFrame({QStringLiteral("/a.pas"), QStringLiteral("b")});
        wrongCount[3] = 1;
        QTest::newRow("more arguments than counted") << wrongCount;
        QByteArray broken = encodeHandOverFrame({QStringLiteral("/a.pas")});
        broken[9] = '\xff';
        QTest::newRow("not UTF-8") << broken;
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
        QVERIFY(sendFrame(next, instance.socketPath(), {}));
        next.write(&HandOverCommit, 1);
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
        // Two of the eight header bytes leave the frame incomplete but not malformed, so only a
        // time limit in the server can end this connection. The wait below has to be longer than
        // that limit.
        socket.write(QByteArray("\0\0", 2));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 4000);
    }

    void peerOfAnotherUserIsRefused()
    {
        // Switching to another user takes root rights, so an ordinary run skips this test.
        if (::geteuid() != 0)
            QSKIP("needs root to connect as another user");
        QTemporaryDir privateDir;
        QFile::setPermissions(privateDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TSingleInstance served(QStringLiteral("Quillotra"), privateDir.path());
        QCOMPARE(served.start({}), TSingleInstance::Role::First);
        // Open the folder and the socket to everyone so that only the credential check stands.
        QFile::setPermissions(privateDir.path(), QFileDevice::Permissions(0x7755));
        // The rights are widened after start(), which would have returned Alone for an open
        // folder. Connecting to a Unix socket needs write permission on it, hence 0777. The number
        // is octal here, while Qt's flags above use one hexadecimal digit each for owner, user,
        // group and others.
        QVERIFY(::chmod(QFile::encodeName(served.socketPath()).constData(), 0777) == 0);
        QSignalSpy received(&served, &TSingleInstance::handOverReceived);

        // Path and message are prepared before the fork, so the child can work with plain system
        // calls and needs no event loop.
        const QByteArray socketPath = QFile::encodeName(served.socketPath());
        const QByteArray message = encodeHandOverFrame({QStringLiteral("/etc/passwd")});
        const pid_t child = ::fork();
        // The group is changed first, because after setuid the process may no longer change it.
        // The child leaves through _exit, so the copied Qt objects are not destroyed and
        // privateDir is not deleted under the parent. Its exit code is 0 for acknowledged, 1 for
        // no answer, 2 for a failed change of user and 3 for a failed connection.
        if (child == 0) {
            // As "nobody": connect, send a good message, report whether it was acknowledged.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // The address starts zeroed and strncpy copies at most one byte less than sun_path
            // holds, so the path stays terminated.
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
        // fork returns -1 on failure, and waitpid would take -1 to mean any child.
        QVERIFY(child > 0);
        // If the deadline passes, status is still -1, which WIFEXITED does not accept as a normal
        // exit, so a hanging child fails the test.
        int status = -1;
        // Serve while the child waits for its answer.
        QDeadlineTimer deadline(5000);
        // WNOHANG is essential: a blocking waitpid would stop the event loop that has to deal with
        // the connection, and parent and child would wait for each other.
        while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1); // connected, but refused without an answer
        // A signal that is merely late gets 50 ms to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(received.size(), 0);
    }

    void leftoversOfACrashedInstanceDoNotBlock()
    {
        PrivateDir dir;
        // This instance is not started. It supplies the two paths, so the leftovers get the very
        // names the real instance will use.
        TSingleInstance probe(QStringLiteral("Quillotra"), dir.path());
        // A process that has ended: its pid is free.
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        // QProcess gives a process id of 0 when nothing is running, and 0 does not name an ended
        // process, so 999999 is written in that case.
        const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
        QFile lock(probe.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The lock holds the process id, the program name and the host name, one per line. The
        // host must be this machine, since elsewhere nobody could tell whether that process still
        // lives.
        lock.write(QStringLiteral("%1\nQuillotra\n%2\n").arg(deadPid).arg(QSysInfo::machineHostName()).toUtf8());
        lock.close();
        // An ordinary empty file takes the socket's name, with nothing listening behind it.
        QFile socketFile(probe.socketPath());
        QVERIFY(socketFile.open(QIODevice::WriteOnly));
        socketFile.close();

        TSingleInstance instance(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(instance.start({}, 1000), TSingleInstance::Role::First);
        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        // Being First is not enough: connecting proves that the leftover file has given way to a
        // live socket.
        QVERIFY(socket.waitForConnected(1000));
    }

    void secondStartOfTheProgramHandsItsFileOver()
    {
        PrivateDir dir;
        // The first instance runs inside the test and the second is the real program, so the spy
        // can show what the program sent.
        TSingleInstance first(QStringLiteral("Quillotra"), dir.path());
        QCOMPARE(first.start({}), TSingleInstance::Role::First);
        QSignalSpy received(&first, &TSingleInstance::handOverReceived);
        QFile script(dir.path() + QStringLiteral("/given.pas"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();

        QProcess second;
        second.setProcessEnvironment(quillotraEnvironment(dir.path()));
        // The program gets the relative name "given.pas" and runs in this folder; the message must
        // carry the absolute path, because the first instance may have another working directory.
        second.setWorkingDirectory(dir.path());
        second.start(QStringLiteral(QUILLOTRA_PATH), {QStringLiteral("given.pas"), QStringLiteral("extra")});
        // This wait also runs the event loop that serves the first instance, without which the
        // second program would get no answer.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
        // The event loop above may have seen it end already.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 5000);
        // The exit code means something only after a normal exit, so the status is checked first.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(received.first().at(0).toInt(), 2);
        // The file name arrives as an absolute path, while "extra" arrives as it was typed.
        QCOMPARE(received.first().at(1).toStringList(),
                 (QStringList{dir.path() + QStringLiteral("/given.pas"), QStringLiteral("extra")}));
    }

    // A stopped first instance: the second start waits (longer than its first
    // three seconds) without an editor of its own, and hands over once the
    // first one runs again.
    void secondStartWaitsForAStoppedFirstInstance()
    {
        PrivateDir dir;
        const TSingleInstance probe(QStringLiteral("Quillotra"), dir.path());
        QProcess first;
        first.setProcessEnvironment(quillotraEnvironment(dir.path()));
        first.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(waitForFile(probe.socketPath(), 5000));
        const QString script = dir.path() + QStringLiteral("/stopped.pas");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);
        QProcess second;
        second.setProcessEnvironment(quillotraEnvironment(dir.path()));
        second.start(QStringLiteral(QUILLOTRA_PATH), {script});
        QVERIFY(second.waitForStarted());
        QVERIFY(!second.waitForFinished(3500));
        // The lock is still the first one's: the second runs no editor.
        QFile lock(probe.lockPath());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readLine().trimmed().toLongLong(), first.processId());
        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(3000);
    }

    void twoRealStartsAndARestartAfterACrash()
    {
        PrivateDir dir;
        // The temporary instance is not started, so it just yields the path and holds no lock.
        const QString socketPath = TSingleInstance(QStringLiteral("Quillotra"), dir.path()).socketPath();
        QProcess first;
        first.setProcessEnvironment(quillotraEnvironment(dir.path()));
        first.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(first.waitForStarted());
        // waitForStarted tells that the process exists, not that it listens. If the second program
        // started before the socket appeared, it could become the first instance itself.
        QVERIFY(waitForFile(socketPath, 5000));

        QProcess second;
        second.setProcessEnvironment(quillotraEnvironment(dir.path()));
        second.start(QStringLiteral(QUILLOTRA_PATH), {dir.path() + QStringLiteral("/a.pas")});
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        // The second program has ended with 0 and the first still runs, so the roles were not
        // swapped.
        QCOMPARE(first.state(), QProcess::Running);

        // A crash leaves the lock and the socket behind.
        first.kill();
        QVERIFY(first.waitForFinished(3000));
        // kill() sends SIGKILL, which gives the program no chance to tidy up, so the socket file
        // must still be there. Without it the restart below would not be tested against leftovers.
        QVERIFY(QFile::exists(socketPath));

        QProcess restarted;
        restarted.setProcessEnvironment(quillotraEnvironment(dir.path()));
        restarted.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(restarted.waitForStarted());
        QProcess handOver;
        handOver.setProcessEnvironment(quillotraEnvironment(dir.path()));
        // waitForFile would return at once here, since the old socket file still exists. The fixed
        // wait gives the restarted program time to replace it.
        QTest::qWait(300);
        handOver.start(QStringLiteral(QUILLOTRA_PATH), {});
        QVERIFY(handOver.waitForFinished(5000));
        QCOMPARE(handOver.exitCode(), 0);
        QCOMPARE(restarted.state(), QProcess::Running);
        restarted.kill();
        // The process is reaped before the folder is removed at the end of the test.
        restarted.waitForFinished(3000);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "singleinstance_qtest.moc"
