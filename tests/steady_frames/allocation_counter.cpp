/*
 * Replaces the global operator new and delete so that allocations can be counted while a window is
 * open. The new operators go through allocate or allocateAligned, which report the requested size
 * to note and then take memory from the C runtime. The counters are shared by the whole program,
 * not held by a window, so windows must not overlap: opening a second resets the first one's
 * count, and closing either stops both.
 */
#include "tests/steady_frames/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// Constant-initialised, so an operator new that runs during another file's static initialisation
// finds these ready.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};
std::atomic<std::size_t> sizes[lumetra::testing::AllocationWindow::kSizesKept];

}  // namespace

// Called for every counted allocation: a place for a debugger to stop and show where an
// unexpected allocation comes from (break lumetraCountedAllocation).
extern "C" [[gnu::noinline]] void lumetraCountedAllocation(std::size_t size) { asm volatile("" ::"r"(size)); }

namespace {

// Must not use operator new itself, directly or through a container, or it would call itself
// without end while counting.
void note(std::size_t size) {
    if (!counting.load(std::memory_order_relaxed)) return;
    lumetraCountedAllocation(size);
    // fetch_add returns the old value, so concurrent threads get different slots. The 16th
    // allocation has k = 15 and keeps its size; the 17th is only counted.
    const std::int64_t k = allocations.fetch_add(1, std::memory_order_relaxed);
    if (k < static_cast<std::int64_t>(lumetra::testing::AllocationWindow::kSizesKept)) {
        sizes[k].store(size, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    note(size);
    // malloc(0) may return null, which orThrow would take for a failure, so an empty request asks
    // for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    note(size);
    const auto align = static_cast<std::size_t>(alignment);
#if defined(_WIN32)
    return _aligned_malloc(size == 0 ? 1 : size, align);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    // For size 20 and alignment 16, rounded is 35 / 16 * 16 = 32, while note has recorded 20.
    return std::aligned_alloc(align, rounded);
#endif
}

// Memory from _aligned_malloc may not be passed to free, so this must mirror the branch in
// allocateAligned.
void releaseAligned(void* p) {
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

void* orThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }

namespace lumetra::testing {

AllocationWindow::AllocationWindow() {
    // Reset before counting starts, so that another thread's first counted allocation is not wiped
    // out. The kept sizes are not cleared.
    allocations.store(0);
    counting.store(true);
}

AllocationWindow::~AllocationWindow() { close(); }

void AllocationWindow::close() { counting.store(false); }

std::int64_t AllocationWindow::count() const { return allocations.load(); }

// Only k below count() belongs to this window; a higher slot may still hold an earlier window's
// size.
std::size_t AllocationWindow::sizeOf(std::size_t k) const { return k < kSizesKept ? sizes[k].load() : 0; }

}  // namespace lumetra::testing
