// SPDX-License-Identifier: GPL-3.0-or-later
// File name and file system routines of the scripts. Names relative to the
// current directory act there; folders are separated by '/'.

#include "scriptlib/scriptrtl_parts.h"

#include "engine/engine.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using engine::HostCall;

// Script functions for path text and the file system, registered as lambdas that read their
// arguments from the HostCall and pass them to the helpers or straight to a system call. The
// helpers that cut a name return views into it, so its text must outlive the result. The file
// system calls first copy a name into a std::string, for the terminating null the system needs,
// and answer False for an empty name or a failed call. The current directory belongs to the whole
// process: after SetCurrentDir, relative names mean something else everywhere.
constexpr char kSeparator = '/';

// Position of the last separator, or npos.
size_t lastSeparator(std::string_view name)
{
    return name.rfind(kSeparator);
}

// Position of the extension's dot in the last part of the name, or npos.
size_t extensionDot(std::string_view name)
{
    const size_t dot = name.rfind('.');
    const size_t sep = lastSeparator(name);
    // A dot before the last separator belongs to a folder, so "a.b/c" has no extension. A leading
    // dot counts: the extension of "/x/.rc" is ".rc".
    return dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep) ? dot : std::string_view::npos;
}

std::string_view filePath(std::string_view name)
{
    const size_t sep = lastSeparator(name);
    // The separator stays, so filePath and fileName joined give the name back: "a/b.c" splits into
    // "a/" and "b.c".
    return sep == std::string_view::npos ? std::string_view() : name.substr(0, sep + 1);
}

std::string_view fileName(std::string_view name)
{
    const size_t sep = lastSeparator(name);
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

// The folder without its trailing separator, except where that separator is
// the root or follows another one ("/", "a//").
std::string_view fileDir(std::string_view name)
{
    const size_t sep = lastSeparator(name);
    if (sep == std::string_view::npos)
        return {};
    // "/usr/x" gives "/usr", but "/x" gives "/", since cutting the root separator would leave an
    // empty folder.
    if (sep > 0 && name[sep - 1] != kSeparator)
        return name.substr(0, sep);
    return name.substr(0, sep + 1);
}

// The parts are views into path, which must outlive them. Empty parts are dropped, so "/a//b/"
// gives "a" and "b", and a leading separator leaves no trace: callers must check for absolute
// names themselves.
std::vector<std::string_view> splitParts(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(kSeparator, start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string currentDir()
{
    std::string buffer(256, '\0');
    // ERANGE means only that the buffer is too small, so it doubles until the path fits. Other
    // errors, such as a current directory that was removed, give an empty string.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the string at the null getcwd wrote; the unused rest of the buffer would otherwise
    // remain as null characters.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// The absolute form of a name: relative names start at the current
// directory; "." and ".." parts and doubled separators are resolved.
std::string expandFileName(std::string_view name)
{
    std::string full = !name.empty() && name[0] == kSeparator ? std::string(name)
                                                              : currentDir() + kSeparator + std::string(name);
    // These views point into full, which therefore must not change or go away before the result is
    // joined. With the current directory "/home/u", "../x/./y" keeps "home", "x" and "y" and gives
    // "/home/x/y".
    std::vector<std::string_view> kept;
    for (std::string_view part : splitParts(full)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // At the root there is nothing left to drop, so "/../a" gives "/a". The parts are
            // resolved as text, without following symbolic links.
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string result;
    for (std::string_view part : kept) {
        result += kSeparator;
        result += part;
    }
    // When no parts are left the result is the root. A separator at the end of the name is kept,
    // and the single test keeps "/" from becoming "//".
    if (result.empty() || (!name.empty() && name.back() == kSeparator))
        result += kSeparator;
    return result;
}

// The path of dest relative to the folder of base (base names a file; its
// folder is all up to its last separator). An absolute and a relative name
// have nothing in common: dest comes back unchanged.
std::string extractRelativePath(std::string_view base, std::string_view dest)
{
    const bool baseAbsolute = !base.empty() && base[0] == kSeparator;
    const bool destAbsolute = !dest.empty() && dest[0] == kSeparator;
    if (baseAbsolute != destAbsolute)
        return std::string(dest);
    const std::vector<std::string_view> baseParts = splitParts(filePath(base));
    const std::vector<std::string_view> destParts = splitParts(filePath(dest));
    size_t same = 0;
    // Counts the leading folders both share, compared byte for byte with "." and ".." not
    // resolved. For base "/a/b/c.txt" and dest "/a/d/e.txt" that is one, "a"; the folder "b" left
    // in base becomes "../", and the result is "../d/e.txt".
    while (same < baseParts.size() && same < destParts.size() && baseParts[same] == destParts[same])
        ++same;
    std::string result;
    for (size_t i = same; i < baseParts.size(); ++i)
        result += "../";
    for (size_t i = same; i < destParts.size(); ++i) {
        result += destParts[i];
        result += kSeparator;
    }
    result += fileName(dest);
    return result;
}

std::string text(const HostCall &call, int index)
{
    return std::string(call.string(index));
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isDirectory(const std::string &name)
{
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whatever exists and is no folder counts, devices and sockets included. A link whose target is
// missing is neither file nor folder.
bool isFile(const std::string &name)
{
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Renames without replacing: an existing file of the new name makes the
// rename fail, as scripts written for this library expect.
bool renameFile(const std::string &oldName, const std::string &newName)
{
    if (oldName.empty() || newName.empty())
        return false;
    if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors say that the flag or the call is not supported. Others, such as EEXIST for
    // a name already taken, are final and must not reach the plain rename, which would replace the
    // file.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // a file system without the no-replace flag
    struct stat st;
    // lstat looks at the link itself, so even a link without a target counts as a taken name.
    if (::lstat(newName.c_str(), &st) == 0)
        return false;
    return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

} // namespace

void registerRtlFiles(engine::Script &script)
{
    script.addFunction("function ChangeFileExt ( const FileName, Extension : string ) : string;", [](HostCall &call) {
        const std::string_view name = call.string(0);
        // Without a dot extensionDot gives npos and substr keeps the whole name. The extension
        // brings its own dot: "a.txt" with ".bak" gives "a.bak", and an empty one removes the
        // extension.
        call.returnString(std::string(name.substr(0, extensionDot(name))) + text(call, 1));
    });
    script.addFunction("function ExtractFileExt ( const FullFileName : string ) : string;", [](HostCall &call) {
        const std::string_view name = call.string(0);
        const size_t dot = extensionDot(name);
        call.returnString(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    });
    script.addFunction("function ExtractFileDir ( const FullFileName : string ) : string;", [](HostCall &call) {
        call.returnString(fileDir(call.string(0)));
    });
    script.addFunction("function ExtractFilePath ( const FullFileName : string ) : string;", [](HostCall &call) {
        call.returnString(filePath(call.string(0)));
    });
    script.addFunction("function ExtractFileName ( const FullFileName : string ) : string;", [](HostCall &call) {
        call.returnString(fileName(call.string(0)));
    });
    // No drive letters here.
    script.addFunction("function ExtractFileDrive ( const FullFileName : string ) : string;", [](HostCall &call) {
        call.returnString({});
    });
    script.addFunction("function ExtractRelativepath(const BaseName: string; const DestNAme: string):string;",
                       [](HostCall &call) { call.returnString(extractRelativePath(call.string(0), call.string(1))); });
    script.addFunction("function ExpandFileName(const FileName: string): string;", [](HostCall &call) {
        call.returnString(expandFileName(call.string(0)));
    });
    script.addFunction("function GetCurrentDir : string;", [](HostCall &call) { call.returnString(currentDir()); });
    script.addFunction("function SetCurrentDir ( const Dir : string ) : Boolean;", [](HostCall &call) {
        const std::string dir = text(call, 0);
        call.returnBoolean(!dir.empty() && ::chdir(dir.c_str()) == 0);
    });
    script.addFunction("function RenameFile ( const OldName, NewName : string ) : Boolean;", [](HostCall &call) {
        call.returnBoolean(renameFile(text(call, 0), text(call, 1)));
    });
    script.addFunction("function DirectoryExists ( const DirectoryName : string ) : Boolean;", [](HostCall &call) {
        call.returnBoolean(isDirectory(text(call, 0)));
    });
    script.addFunction("function FileExists(const Name: String): Boolean;", [](HostCall &call) {
        call.returnBoolean(isFile(text(call, 0)));
    });
    script.addFunction("function DeleteFile ( const FileName : string ) : Boolean;", [](HostCall &call) {
        const std::string name = text(call, 0);
        // unlink removes a symbolic link and not its target, and fails on a folder.
        call.returnBoolean(!name.empty() && ::unlink(name.c_str()) == 0);
    });
    script.addFunction("function CreateDir ( const Dir : string ) : Boolean;", [](HostCall &call) {
        const std::string dir = text(call, 0);
        // The process's umask takes its bits from this mode. Only the last folder of the path is
        // made, so a missing parent or an existing name gives False.
        call.returnBoolean(!dir.empty() && ::mkdir(dir.c_str(), 0777) == 0);
    });
    script.addFunction("function RemoveDir ( const Dir : string ) : Boolean;", [](HostCall &call) {
        const std::string dir = text(call, 0);
        // rmdir fails on a folder that is not empty.
        call.returnBoolean(!dir.empty() && ::rmdir(dir.c_str()) == 0);
    });
}
