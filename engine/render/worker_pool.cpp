#include "engine/render/worker_pool.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace plab::pipeline {

// One call to run: lives on the caller's stack until every task has finished. All members
// but the task itself are guarded by the pool's mutex.
struct WorkerPool::Batch {
    TaskCall call;
    const void* context;
    std::size_t count;
    std::size_t next = 0;      // first task nobody has claimed
    std::size_t finished = 0;  // tasks that have returned or thrown
    std::exception_ptr error;  // the first failure
};

WorkerPool::WorkerPool(std::int32_t concurrency) : concurrency_(std::max(concurrency, 1)) {
    threads_.reserve(static_cast<std::size_t>(concurrency_ - 1));
    try {
        for (std::int32_t i = 1; i < concurrency_; ++i) threads_.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error&) {
        // The system refused another thread: work goes on with the threads that did start,
        // and the callers take up the rest.
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(static_cast<std::int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)));
    return pool;
}

void WorkerPool::runErased(std::size_t count, TaskCall call, const void* context) {
    if (count == 0) return;
    Batch batch{call, context, count, 0, 0, nullptr};
    std::unique_lock lock(mutex_);
    if (count > 1 && !threads_.empty()) {
        placement_.keepOffCallersProcessor(threads_);
        pending_.push_back(&batch);
        workAvailable_.notify_all();
    }
    while (batch.next < batch.count) runNextTask(batch, lock);
    batchFinished_.wait(lock, [&] { return batch.finished == batch.count; });
    lock.unlock();
    if (batch.error) std::rethrow_exception(batch.error);
}

// Claims the batch's next task under the lock and runs it without the lock.
void WorkerPool::runNextTask(Batch& batch, std::unique_lock<std::mutex>& lock) {
    const std::size_t index = batch.next++;
    if (batch.next == batch.count) std::erase(pending_, &batch);
    lock.unlock();
    std::exception_ptr error;
    try {
        batch.call(batch.context, index);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error && !batch.error) batch.error = error;
    // The batch may leave the caller's stack as soon as the lock is released after this.
    if (++batch.finished == batch.count) batchFinished_.notify_all();
}

void WorkerPool::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping, and every claimed task is someone's
        runNextTask(*pending_.front(), lock);
    }
}

}  // namespace plab::pipeline
