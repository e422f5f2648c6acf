#pragma once
// Counts the program's heap allocations through operator new, in every thread, while a
// window is open. The program replaces every form of operator new and delete for this
// (allocation_counter.cpp). Allocations a library makes with malloc itself are not seen.

#include <cstddef>
#include <cstdint>

namespace lumetra::testing {

class AllocationWindow {
public:
    AllocationWindow();   // starts counting
    ~AllocationWindow();  // stops
    // Stops counting before the window ends, so that reporting its figures is not counted.
    void close();
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    // Allocations so far, and the sizes of the first few of them, to say what they were.
    std::int64_t count() const;
    static constexpr std::size_t kSizesKept = 16;
    std::size_t sizeOf(std::size_t k) const;
};

}  // namespace lumetra::testing
