#include "app/runtime/allocator_tuning.h"

namespace lumetra {

// The Windows heap has no such setting: blocks above about half a mebibyte always get pages
// of their own and return them on free. Only the live path repeats large allocations every
// frame, and it does not run on Windows yet; photos and baking allocate once.
void keepFrameBuffersAllocated() {}

}  // namespace lumetra
