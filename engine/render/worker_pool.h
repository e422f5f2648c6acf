#pragma once
// A fixed set of threads that share out the tasks of a batch with the calling thread.
// Rendering a camera frame every few milliseconds must not pay for starting threads, so
// the threads live as long as the pool and wait for work in between.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/thread_placement.h"

namespace plab::pipeline {

class WorkerPool {
public:
    // concurrency is the number of threads that work on one batch, the calling thread
    // included, so the pool starts concurrency - 1 threads of its own.
    explicit WorkerPool(std::int32_t concurrency);
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::int32_t concurrency() const { return concurrency_; }

    // The program's pool, started on first use: hardware concurrency clamped to 1..16.
    static WorkerPool& shared();

    // Calls task(i) once for every i in 0..count-1 on the pool's threads and the calling
    // thread, and returns when all of them have finished. Several threads may run batches
    // at once: each caller also works through its own batch, so it always makes progress
    // even while the pool's threads are busy with someone else's. The first exception a
    // task throws is rethrown here once every task has finished.
    template <typename Task>
    void run(std::size_t count, const Task& task) {
        runErased(count, [](const void* context, std::size_t i) { (*static_cast<const Task*>(context))(i); },
                  &task);
    }

private:
    struct Batch;
    using TaskCall = void (*)(const void* context, std::size_t index);

    void runErased(std::size_t count, TaskCall call, const void* context);
    void runNextTask(Batch& batch, std::unique_lock<std::mutex>& lock);
    void workerLoop();

    std::int32_t concurrency_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable batchFinished_;
    // Batches with tasks nobody has claimed yet, oldest first; a vector, as it keeps its
    // storage when emptied: a batch then costs no allocation.
    std::vector<Batch*> pending_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    ThreadPlacement placement_;  // guarded by mutex_
};

}  // namespace plab::pipeline
