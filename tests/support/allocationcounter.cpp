// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/allocationcounter.h"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<int> g_counting{0};
std::atomic<long> g_allocations{0};

inline void countOne()
{
    if (g_counting.load(std::memory_order_relaxed) > 0)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRELVANO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TRELVANO_ASAN 1
#endif

#if TRELVANO_ASAN
// The sanitizer owns malloc; it tells its hooks about every allocation. Its
// interface header does not come with every compiler: the one call, declared.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));

namespace {
void onMalloc(const volatile void *, size_t)
{
    countOne();
}
void onFree(const volatile void *) {}
[[maybe_unused]] const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
} // namespace
#else
// The program's own malloc, calloc and realloc come before the C library's
// and hand over to its implementation (glibc).
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);

void *malloc(size_t size)
{
    countOne();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size)
{
    countOne();
    return __libc_realloc(p, size);
}
}
#endif

CountedAllocations::CountedAllocations()
    : m_before(g_allocations.load())
{
    g_counting.fetch_add(1);
}

CountedAllocations::~CountedAllocations()
{
    g_counting.fetch_sub(1);
}

long CountedAllocations::count() const
{
    return g_allocations.load() - m_before;
}
