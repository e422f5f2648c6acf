#pragma once

namespace lumetra {

// Keeps the memory of large per-frame buffers (frames, effect fields) inside the process
// between frames. By default glibc serves such buffers with fresh mmap()s and returns them
// on free(), so every frame pays the page faults of its buffers again; on a 640 x 480
// live frame that costs milliseconds. Call once at start-up, before any thread starts.
void keepFrameBuffersAllocated();

}  // namespace lumetra
