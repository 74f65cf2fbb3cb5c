// A received frame must not allocate: FireOnMessage with loaded scripts runs
// with the global allocator counted.

#include "scripting/scripthandler.h"
#include "scripttestutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

// AddressSanitizer brings its own allocator, which must not be mixed with this one.
#if defined(__SANITIZE_ADDRESS__)
#define TRELVANO_COUNT_ALLOCATIONS 0
#else
#define TRELVANO_COUNT_ALLOCATIONS 1

// Replaces the global allocator of this test program; counts only while asked.
void *operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

TEST(ScriptHotPath, FireOnMessageAllocatesNothingPerFrame)
{
    if (!TRELVANO_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "the allocator belongs to the sanitizer";
    ScriptFolder folder;
    QStringList files{folder.write("count.pas", R"(
var count: Integer;
procedure OnMessage(msg: TScriptMsg);
begin
  if (msg.id = $123) and (msg.data[0] > 10) then
    Inc(count);
end;
)"),
                      folder.write("none.pas", "procedure OnStart;\nbegin\nend;\n"),
                      folder.write("copy.pas", R"(
var last: TScriptMsg;
procedure OnMessage(msg: TScriptMsg);
begin
  last := msg;
  last.data[1] := last.dlc;
end;
)")};
    TOutputLines output;
    TScriptHandler handler;
    handler.ScriptFiles = &files;
    handler.Output = &output;
    ASSERT_TRUE(handler.LoadScripts());

    TCanMsg msg;
    msg.id = 0x123;
    msg.dlc = 8;
    handler.FireOnMessage(msg); // first call may size the engine's stacks
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 1000; ++i) {
        msg.data[0] = uint8_t(i);
        handler.FireOnMessage(msg);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(output.Count(), 0);
}

} // namespace
