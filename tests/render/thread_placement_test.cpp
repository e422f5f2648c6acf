// The pool's threads are kept off the processor of the thread that hands them work, so a
// helper woken at a camera's pace does not wait behind its caller.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/thread_placement.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace plab::pipeline {
namespace {

#if defined(__linux__)

cpu_set_t affinityOf(pthread_t thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(thread, sizeof set, &set);
    return set;
}

TEST(ThreadPlacement, HelpersMayRunEverywhereButOnTheCallersProcessor) {
    const cpu_set_t allowed = affinityOf(pthread_self());
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor: nowhere else to go";
    std::vector<int> processors;
    for (int p = 0; p < CPU_SETSIZE; ++p) {
        if (CPU_ISSET(p, &allowed)) processors.push_back(p);
    }

    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::vector<std::thread> helpers;
    for (int i = 0; i < 2; ++i) {
        helpers.emplace_back([&] {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return done; });
        });
    }

    // The caller pinned to each processor in turn, from a thread of its own so that the
    // test's thread keeps its placement.
    ThreadPlacement placement;
    for (const int processor : {processors.front(), processors.back(), processors.front()}) {
        std::thread caller([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
            placement.keepOffCallersProcessor(helpers);
        });
        caller.join();
        for (std::thread& helper : helpers) {
            const cpu_set_t set = affinityOf(helper.native_handle());
            EXPECT_FALSE(CPU_ISSET(processor, &set)) << "the caller's processor " << processor;
            EXPECT_EQ(CPU_COUNT(&set), CPU_COUNT(&allowed) - 1) << "every other processor stays open";
        }
    }

    {
        std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_all();
    for (std::thread& helper : helpers) helper.join();
}

#endif

}  // namespace
}  // namespace plab::pipeline
