// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripting/scriptsource.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Loads a script's bytes in one bounded read and turns each refusal into an exception naming the
// file. On Unix the checks run on the descriptor that is then read, so both concern the same file;
// elsewhere the path is checked before opening. The size is tested again on the bytes actually
// read. Errors leave through one helper that does not return, so descriptors must be closed before
// calling it.
[[noreturn]] void fail(const char *what, const QString &fileName, const QString &reason)
{
    throw std::runtime_error((QString::fromLatin1(what) + QStringLiteral(" \"") + fileName + QStringLiteral("\": ") +
                              reason).toStdString());
}

QString tooLarge()
{
    // The integer division gives whole MiB: 16777216 / 1048576 prints 16.
    return QStringLiteral("larger than %1 MiB").arg(MaxScriptFileBytes / (1024 * 1024));
}

} // namespace

QByteArray readScriptSource(const QString &fileName)
{
    QFile file(fileName);
#ifdef Q_OS_UNIX
    // Opened without blocking and checked on the open descriptor, so a FIFO put
    // in the file's place after a check cannot hang the start.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail("Cannot open file", fileName, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        fail("Cannot open file", fileName, QStringLiteral("not a regular file"));
    }
    if (status.st_size > MaxScriptFileBytes) {
        ::close(fd);
        fail("Cannot open file", fileName, tooLarge());
    }
    // On success QFile owns the descriptor and closes it on destruction, also when a later check
    // throws; on failure it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail("Cannot open file", fileName, file.errorString());
    }
#else
    if (!QFileInfo(fileName).isFile())
        fail("Cannot open file", fileName, QFileInfo::exists(fileName) ? QStringLiteral("not a regular file")
                                                                      : QStringLiteral("No such file or directory"));
    if (!file.open(QIODevice::ReadOnly))
        fail("Cannot open file", fileName, file.errorString());
#endif
    // A file that grows while it is read is still bounded.
    QByteArray text = file.read(MaxScriptFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        fail("Cannot read file", fileName, file.errorString());
    // The read asks for one byte beyond the limit, so exactly 16777216 bytes pass and 16777217 are
    // refused.
    if (text.size() > MaxScriptFileBytes)
        fail("Cannot read file", fileName, tooLarge());
    return text;
}
