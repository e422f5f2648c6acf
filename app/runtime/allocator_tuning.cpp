#include "app/runtime/allocator_tuning.h"

#include <malloc.h>

namespace lumetra {

void keepFrameBuffersAllocated() {
    // Buffers up to 32 MiB come from the heap rather than their own mapping, and up to
    // 512 MiB of free heap stays with the process instead of going back to the system.
    // Larger buffers (24-megapixel photos) still get their own mapping and are returned.
    constexpr int kMmapThreshold = 32 * 1024 * 1024;
    constexpr int kTrimThreshold = 512 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace lumetra
