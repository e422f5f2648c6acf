#include "app/runtime/thread_priority.h"

#include <windows.h>

namespace lumetra {

void runBelowNormalPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace lumetra
