#include "app/runtime/allocator_tuning.h"

namespace lumetra {

// The Windows heap has no such setting: blocks above about half a mebibyte always get pages
// of their own and return them on free. The live path's per-frame images pay for that on
// every frame (under Wine a zeroed 640x480 RGB image takes 2.1 ms to allocate, its float
// image 10 ms, against 0.007 and 0.035 ms on Linux): they have to be reused, not tuned here.
void keepFrameBuffersAllocated() {}

}  // namespace lumetra
