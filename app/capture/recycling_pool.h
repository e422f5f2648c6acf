#pragma once
// Frame buffers that come back when the last reader lets go of them. The capture path hands
// out large buffers (converted camera frames, published preview frames) as shared pointers
// to immutable objects; once every holder has released one, its memory returns here and the
// next frame reuses it, so steady streaming allocates no frame buffers.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lumetra {

template <class T>
class RecyclingPool {
public:
    RecyclingPool() : free_(std::make_shared<FreeList>()) {}

    // A buffer to fill: a returned one (with its old contents and capacity) or a new one.
    std::unique_ptr<T> acquire() {
        {
            std::lock_guard lock(free_->mutex);
            if (!free_->items.empty()) {
                std::unique_ptr<T> item = std::move(free_->items.back());
                free_->items.pop_back();
                return item;
            }
        }
        return std::make_unique<T>();
    }

    // Shares a filled buffer read-only; it comes back to the pool when the last pointer goes.
    // The pool may be destroyed first: late buffers are then simply freed.
    std::shared_ptr<const T> share(std::unique_ptr<T> item) {
        return std::shared_ptr<const T>(item.release(), Recycler{std::weak_ptr<FreeList>(free_)});
    }

    std::size_t freeCount() const {
        std::lock_guard lock(free_->mutex);
        return free_->items.size();
    }

private:
    // Its mutex is a leaf: held only to move one pointer, never while calling anything.
    struct FreeList {
        mutable std::mutex mutex;
        std::vector<std::unique_ptr<T>> items;
    };

    struct Recycler {
        std::weak_ptr<FreeList> list;
        void operator()(const T* item) const {
            std::unique_ptr<T> owned(const_cast<T*>(item));
            if (const std::shared_ptr<FreeList> alive = list.lock()) {
                std::lock_guard lock(alive->mutex);
                // A few spares cover every holder of a live stream; more would only hoard memory.
                if (alive->items.size() < kMaxSpares) alive->items.push_back(std::move(owned));
            }
        }
    };

    static constexpr std::size_t kMaxSpares = 4;
    std::shared_ptr<FreeList> free_;
};

}  // namespace lumetra
