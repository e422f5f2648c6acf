#include "engine/render/thread_placement.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <pthread.h>
#include <windows.h>
#endif

namespace plab::pipeline {

#if defined(__linux__)

ThreadPlacement::ThreadPlacement() {
    // The main thread's set stands for the process's: the thread that makes the pool may
    // have been placed on fewer processors itself.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0) return;
    for (int p = 0; p < CPU_SETSIZE; ++p) {
        if (CPU_ISSET(p, &set)) allowed_.push_back(p);
    }
}

void ThreadPlacement::keepOffCallersProcessor(std::vector<std::thread>& threads) {
    if (allowed_.size() < 2 || threads.empty()) return;
    const int processor = sched_getcpu();
    if (processor < 0 || processor == lastCallerProcessor_) return;
    lastCallerProcessor_ = processor;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int p : allowed_) {
        if (p != processor) CPU_SET(p, &set);
    }
    // A refusal leaves the thread where it may run already: nothing worse than before.
    for (std::thread& thread : threads) pthread_setaffinity_np(thread.native_handle(), sizeof set, &set);
}

#elif defined(_WIN32)

ThreadPlacement::ThreadPlacement() {
    // Processors of the first group only: a mask reaches no further.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return;
    for (int p = 0; p < static_cast<int>(8 * sizeof(DWORD_PTR)); ++p) {
        if ((process >> p) & 1) allowed_.push_back(p);
    }
}

void ThreadPlacement::keepOffCallersProcessor(std::vector<std::thread>& threads) {
    if (allowed_.size() < 2 || threads.empty()) return;
    const auto processor = static_cast<int>(GetCurrentProcessorNumber());
    if (processor == lastCallerProcessor_) return;
    lastCallerProcessor_ = processor;
    DWORD_PTR mask = 0;
    for (const int p : allowed_) {
        if (p != processor) mask |= DWORD_PTR{1} << p;
    }
    for (std::thread& thread : threads) SetThreadAffinityMask(pthread_gethandle(thread.native_handle()), mask);
}

#else

ThreadPlacement::ThreadPlacement() = default;

void ThreadPlacement::keepOffCallersProcessor(std::vector<std::thread>&) {}

#endif

}  // namespace plab::pipeline
