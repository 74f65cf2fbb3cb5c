// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/scriptfile.h"

#include "editor/windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Reads a script file into text together with its encoding and line end, and writes text back in a
// given encoding. Reading tries strict UTF-8 first and falls back to Windows-1252, then takes the
// line end that occurs most. Writing makes its checks before it opens the file, then either
// overwrites it or replaces it, depending on its hard links. Failures to read or write leave as
// std::runtime_error through fail, with a message that names the path.
const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString shown(const QString &path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

bool hasSeveralHardLinks(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    // A failed stat, as for a file that does not exist yet, counts as no further links, so a new
    // file takes the replacing way.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Overwrites the file itself: every hard link sees the new text.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ReadWrite keeps the old content on opening; WriteOnly alone would empty the file before the
    // first byte is written.
    if (!file.open(QIODevice::ReadWrite))
        fail(QStringLiteral("Cannot write file %1: %2").arg(shown(path), file.errorString()));
    // Written first, cut after, so a full disk leaves the old text's tail rather than nothing.
    if (file.write(bytes) != bytes.size() || !file.resize(bytes.size()) || !file.flush())
        fail(QStringLiteral("Cannot write file %1: %2").arg(shown(path), file.errorString()));
}

// QSaveFile writes to a temporary file and puts it in the target's place on commit, so a failed
// write leaves the old file whole.
void writeReplacing(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot write file %1: %2").arg(shown(path), file.errorString()));
    // The result needs no test here: QSaveFile remembers a write error and commit then fails.
    file.write(bytes);
    if (!file.commit())
        fail(QStringLiteral("Cannot write file %1: %2").arg(shown(path), file.errorString()));
}

} // namespace

TScriptText readScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open file %1: %2").arg(shown(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so only this test tells a partly read file
    // from a whole one.
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read file %1: %2").arg(shown(path), file.errorString()));
    // Text has no zero bytes in the encodings handled here; UTF-16 files with plain Latin letters
    // are refused by this too.
    if (bytes.contains('\0'))
        fail(QStringLiteral("The file %1 is not a text file.").arg(shown(path)));

    TScriptText result;
    if (bytes.startsWith(Utf8Bom)) {
        bytes.remove(0, Utf8Bom.size());
        result.encoding = TScriptEncoding::Utf8WithBom;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    result.text = utf8.decode(bytes);
    // A lone byte E9, for instance, is no complete UTF-8 sequence, so the bytes are decoded anew
    // as Windows-1252, where it is "é". Stateless makes this hold for a sequence cut off at the
    // end of the file as well.
    if (utf8.hasError()) {
        result.text = decodeWindows1252(bytes);
        result.encoding = TScriptEncoding::Windows1252;
    }
    result.lineEnd = majorityLineEnd(result.text, nativeLineEnd());
    return result;
}

TLineEnd majorityLineEnd(const QString &text, TLineEnd fallback)
{
    qsizetype crlf = 0, lf = 0, cr = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) {
                ++crlf;
                // Steps over the "\n" of the pair, which would otherwise count as an Lf of its
                // own.
                ++i;
            } else {
                ++cr;
            }
        } else if (c == QLatin1Char('\n')) {
            ++lf;
        }
    }
    if (crlf == 0 && lf == 0 && cr == 0)
        return fallback;
    // Ties go to CrLf first, then Lf: "a\r\nb\n" has one of each and gives CrLf.
    if (crlf >= lf && crlf >= cr)
        return TLineEnd::CrLf;
    return lf >= cr ? TLineEnd::Lf : TLineEnd::Cr;
}

TLineEnd nativeLineEnd()
{
#ifdef Q_OS_WIN
    return TLineEnd::CrLf;
#else
    return TLineEnd::Lf;
#endif
}

// Returns the index in UTF-16 units of the first character that would be lost, or -1 when all can
// be stored; "a" followed by a lone high surrogate gives 1.
qsizetype firstUnencodable(const QString &text, TScriptEncoding encoding)
{
    if (encoding == TScriptEncoding::Windows1252)
        return firstUnencodableWindows1252(text);
    // UTF-8 holds everything but a lone half of a surrogate pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

void writeScriptFile(const QString &path, const QString &text, TScriptEncoding encoding)
{
    if (isReadOnlyFile(path))
        fail(QStringLiteral("Cannot write file %1: the file is read-only.").arg(shown(path)));
    // toUtf8 would put a substitute for a lone surrogate without reporting it, so such text is
    // refused before the file is touched.
    if (firstUnencodable(text, encoding) >= 0)
        fail(QStringLiteral("Cannot write file %1: the text holds characters that %2 cannot store.")
                 .arg(shown(path), encodingName(encoding)));

    QByteArray bytes;
    if (encoding == TScriptEncoding::Windows1252) {
        bytes = encodeWindows1252(text);
    } else {
        bytes = text.toUtf8();
        if (encoding == TScriptEncoding::Utf8WithBom)
            bytes.prepend(Utf8Bom);
    }
    // Replacing a file that has several hard links would give only this name the new text and
    // leave the other names with the old one.
    if (hasSeveralHardLinks(path))
        writeInPlace(path, bytes);
    else
        writeReplacing(path, bytes);
}

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing file is not read-only, so new files can be written. The owner's write bit is
    // tested as well because isWritable holds for a superuser even without it.
    return info.exists() && (!(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable());
}

QString encodingName(TScriptEncoding encoding)
{
    switch (encoding) {
    case TScriptEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TScriptEncoding::Utf8WithBom:
        return QStringLiteral("UTF-8 BOM");
    case TScriptEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    return {};
}

QString lineEndName(TLineEnd lineEnd)
{
    switch (lineEnd) {
    case TLineEnd::CrLf:
        return QStringLiteral("CRLF");
    case TLineEnd::Lf:
        return QStringLiteral("LF");
    case TLineEnd::Cr:
        return QStringLiteral("CR");
    }
    return {};
}
