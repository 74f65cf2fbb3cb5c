// SPDX-License-Identifier: GPL-3.0-or-later
// The file streams against the system: descriptors closed when a script is
// unloaded or an open fails, locks of other programs honoured, the rights of
// created files.
#include "scriptlib/rtlstreams.h"
#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"
#include "scripting/scripttestutil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The iterator's own descriptor is in the listing as well. It adds the same to every count, so
// only differences between two counts mean anything.
size_t openDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Another program's hold on a file: its own descriptor with a flock().
class ForeignLock {
public:
    // A flock() belongs to the open file and not to the process, so a second open() in this test
    // collides just as another program's would. LOCK_NB makes a refused lock return at once;
    // waiting would hang the test, because the holder lives in the same thread.
    ForeignLock(const std::string &path, int operation)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        m_locked = ::flock(m_fd, operation | LOCK_NB) == 0;
    }
    // Closing the only descriptor of this open file also gives up its lock.
    ~ForeignLock() { ::close(m_fd); }
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

// The exception class of a failed open, or "" when it opened.
std::string openFailure(const std::string &path, uint16_t mode)
{
    // The stream is gone again when the function returns, so a successful open leaves no lock
    // behind for the next case.
    try {
        RtlFileStream stream(path, mode);
        return {};
    } catch (const RtlStreamError &e) {
        return e.exceptionClass();
    }
}

TEST(RtlFileStream, UnloadingAScriptClosesTheFilesItLeftOpen)
{
    ScriptFolder folder;
    const std::string path = folder.write("left.txt", "content").toStdString();
    const size_t before = openDescriptors();

    engine::Script script;
    registerRtlClasses(script);
    // Two streams stay open on purpose: one held by a variable, the other by nothing at all.
    // Neither is freed by the script.
    ASSERT_TRUE(script.compile("var F: TFileStream; begin F := TFileStream.Create('" + path
                               + "', fmOpenRead or fmShareDenyWrite); TFileStream.Create('" + path
                               + "', fmOpenRead or fmShareDenyNone); end."))
        << "no error expected";
    script.runMain();
    EXPECT_EQ(openDescriptors(), before + 2);
    // The temporary lock lasts only to the end of this statement, so it cannot disturb the later
    // checks.
    EXPECT_FALSE(ForeignLock(path, LOCK_EX).locked());

    // Compiling another program unloads the first one, and with it the streams it never freed.
    ASSERT_TRUE(script.compile("begin end."));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(ForeignLock(path, LOCK_EX).locked());
}

TEST(RtlFileStream, FailedOpensKeepNoDescriptor)
{
    ScriptFolder folder;
    const std::string path = folder.write("busy.txt", "x").toStdString();
    RtlFileStream holder(path, RtlFileMode::OpenRead | RtlFileMode::ShareExclusive);
    // Counted after the holder has opened, so that its own descriptor is part of the number to
    // return to.
    const size_t before = openDescriptors();
    EXPECT_EQ(openFailure(path, RtlFileMode::OpenRead), "EFOpenError");
    EXPECT_EQ(openFailure(path, RtlFileMode::Create), "EFCreateError");
    // The directory is missing, so here the open itself fails, while the two above fail because of
    // the holder.
    EXPECT_EQ(openFailure(folder.path("none/x").toStdString(), RtlFileMode::OpenRead), "EFOpenError");
    EXPECT_EQ(openDescriptors(), before);
}

TEST(RtlFileStream, ShareModesHonourTheLocksOfOtherPrograms)
{
    ScriptFolder folder;
    const std::string path = folder.write("shared.txt", "x").toStdString();
    using namespace RtlFileMode;
    struct Case {
        int foreign; // the other program's lock
        uint16_t mode;
        const char *failure;
    };
    // An exclusive foreign lock shuts out even plain reading. A shared one goes together with
    // reading that denies nothing or only writing, but not with exclusive use, writing or
    // creating.
    const Case cases[] = {
        {LOCK_EX, OpenRead | ShareDenyNone, "EFOpenError"},
        {LOCK_EX, OpenRead, "EFOpenError"},
        {LOCK_SH, OpenRead | ShareDenyNone, ""},
        {LOCK_SH, OpenRead | ShareDenyWrite, ""},
        {LOCK_SH, OpenRead | ShareExclusive, "EFOpenError"},
        {LOCK_SH, OpenWrite | ShareDenyNone, "EFOpenError"},
        {LOCK_SH, Create, "EFCreateError"},
    };
    for (const Case &c : cases) {
        // Lives for one round of the loop, so each case meets only its own foreign lock.
        ForeignLock other(path, c.foreign);
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(openFailure(path, c.mode), c.failure) << c.foreign << " " << c.mode;
    }
    // what this program holds, the other one cannot take
    RtlFileStream stream(path, OpenRead | ShareDenyWrite);
    EXPECT_TRUE(ForeignLock(path, LOCK_SH).locked());
    EXPECT_FALSE(ForeignLock(path, LOCK_EX).locked());
}

TEST(RtlFileStream, CreatedFilesGetTheRightsAsked)
{
    ScriptFolder folder;
    // The mask applies to the whole process and differs between systems. It is fixed at 022 for
    // known results, 0666 without 022 being 0644, and put back before the checks.
    const mode_t mask = ::umask(022);
    auto rights = [](const std::string &path) {
        // Zeroed, so that a failed stat() yields rights of 0 and the comparison fails instead of
        // reading random bits.
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    };
    const std::string given = folder.path("given").toStdString();
    const std::string standard = folder.path("standard").toStdString();
    { RtlFileStream stream(given, RtlFileMode::Create, 0600); }
    { RtlFileStream stream(standard, RtlFileMode::Create); }
    ::umask(mask);
    EXPECT_EQ(rights(given), 0600u);
    EXPECT_EQ(rights(standard), 0644u);
}

} // namespace
