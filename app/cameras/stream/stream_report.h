#pragma once
// What a stream camera tells the program that reads it: how many frames it delivered and
// what went wrong at the end of the stream (a cut-off last frame, a damaged frame header).
// The device writes it on the reader thread while the program may ask from another, hence
// the lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class StreamReport {
public:
    void frameDelivered() {
        const std::lock_guard lock(mutex_);
        ++frames_;
    }
    void addProblem(std::string text) {
        const std::lock_guard lock(mutex_);
        problems_.push_back(std::move(text));
    }
    std::uint64_t framesDelivered() const {
        const std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<std::string> problems() const {
        const std::lock_guard lock(mutex_);
        return problems_;
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t frames_ = 0;
    std::vector<std::string> problems_;
};

}  // namespace lumetra
