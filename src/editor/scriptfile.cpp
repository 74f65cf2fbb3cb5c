/*
 * Loads and saves script text together with its encoding. readScriptFile tries UTF-8 first, falls
 * back to Latin-1 and records the choice; a caller hands that value to writeScriptFile and keeps
 * the returned one, which can differ. Failures on both paths end in an exception whose message
 * names the file.
 */
#include "editor/scriptfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString shown(const QString &path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

} // namespace

TScriptText readScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open file %1: %2").arg(shown(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read file %1: %2").arg(shown(path), file.errorString()));
    // NUL is valid UTF-8, so the decoder below would let it through.
    if (bytes.contains('\0'))
        fail(QStringLiteral("The file %1 is not a text file.").arg(shown(path)));

    TScriptText result;
    if (bytes.startsWith(Utf8Bom)) {
        bytes.remove(0, Utf8Bom.size());
        result.encoding = TScriptEncoding::Utf8WithBom;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    result.text = utf8.decode(bytes);
    // Latin-1 has a character for each byte value, so this fallback cannot fail: a lone byte E9 is
    // invalid UTF-8 but reads as U+00E9.
    if (utf8.hasError()) {
        result.text = QString::fromLatin1(bytes);
        result.encoding = TScriptEncoding::Latin1;
    }
    return result;
}

TScriptEncoding writeScriptFile(const QString &path, const QString &text, TScriptEncoding encoding)
{
    const QFileInfo info(path);
    // The owner's write bit counts even for an administrator: a read-only mark
    // is the user's wish not to change the file.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        fail(QStringLiteral("Cannot write file %1: the file is read-only.").arg(shown(path)));

    QByteArray bytes;
    if (encoding == TScriptEncoding::Latin1) {
        // toLatin1 would lose characters above 0xFF, so they are looked for first; a euro sign
        // (U+20AC) switches the file to UTF-8.
        const bool fits = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (fits)
            bytes = text.toLatin1();
        else
            encoding = TScriptEncoding::Utf8;
    }
    // A second test instead of an else, because the block above may just have changed the
    // encoding.
    if (encoding != TScriptEncoding::Latin1) {
        bytes = text.toUtf8();
        if (encoding == TScriptEncoding::Utf8WithBom)
            bytes.prepend(Utf8Bom);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot write file %1: %2").arg(shown(path), file.errorString()));
    // The bytes go to a temporary file that commit moves over the old one; commit also reports an
    // error of this write.
    file.write(bytes);
    if (!file.commit())
        fail(QStringLiteral("Cannot write file %1: %2").arg(shown(path), file.errorString()));
    return encoding;
}
