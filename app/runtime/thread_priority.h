#pragma once

namespace lumetra {

// Lowers the calling thread's scheduling priority, so that long background work (exporting
// a large photo) takes the processor time the live picture leaves instead of taking it from
// it. Failing is harmless: the thread then keeps running at its priority.
void runBelowNormalPriority();

}  // namespace lumetra
