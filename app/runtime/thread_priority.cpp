#include "app/runtime/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumetra {

void runBelowNormalPriority() {
    // On Linux a thread's nice value is its own: the "process" setpriority names is the thread.
    constexpr int kBackgroundNice = 10;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kBackgroundNice);
}

}  // namespace lumetra
