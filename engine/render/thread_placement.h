#pragma once
// Keeps a pool's threads off the processor the thread that hands them work is running on.
//
// A render started at a camera's pace finds its helper threads asleep. Linux often wakes a
// sleeping thread on the processor of the thread that woke it, and there the helper waits
// until the scheduler moves it, a few milliseconds later: on two cores a frame then takes
// nearly the time of one thread doing all of it (measured: 10.9 ms against 6.7 ms back to
// back for the heaviest style at 640x480). Allowing the helpers every processor but the
// caller's lets them start at once. The same on Windows (and under Wine, whose threads are
// Linux threads), for processors of the first group; elsewhere this does nothing.

#include <thread>
#include <vector>

namespace plab::pipeline {

class ThreadPlacement {
public:
    ThreadPlacement();

    // Lets threads run anywhere the process may but on the calling thread's processor,
    // when that leaves any. Cheap when the caller is where it was the last time. Not safe
    // to call from several threads at once.
    void keepOffCallersProcessor(std::vector<std::thread>& threads);

private:
    std::vector<int> allowed_;  // the processors the process may run on
    int lastCallerProcessor_ = -1;
};

}  // namespace plab::pipeline
