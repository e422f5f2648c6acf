#pragma once
// Frame buffers that come back when the last reader lets go of them. The capture path hands
// out large buffers (converted camera frames, published preview frames) as shared pointers
// to immutable objects; once every holder has released one, its memory returns here and the
// next frame reuses it, so steady streaming allocates no frame buffers. The shared
// pointers' control blocks are recycled the same way, so sharing allocates nothing either.

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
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
        return std::shared_ptr<const T>(item.release(), Recycler{std::weak_ptr<FreeList>(free_)},
                                        BlockAllocator<T>{free_});
    }

    std::size_t freeCount() const {
        std::lock_guard lock(free_->mutex);
        return free_->items.size();
    }

private:
    static constexpr std::size_t kMaxSpares = 4;
    static constexpr std::size_t kMaxBlocks = 8;

    // Its mutex is a leaf: held only to move one pointer, never while calling anything.
    struct FreeList {
        FreeList() {
            items.reserve(kMaxSpares);
            blocks.reserve(kMaxBlocks);
        }
        ~FreeList() {
            for (void* block : blocks) ::operator delete(block);
        }
        FreeList(const FreeList&) = delete;
        FreeList& operator=(const FreeList&) = delete;

        mutable std::mutex mutex;
        std::vector<std::unique_ptr<T>> items;
        std::vector<void*> blocks;  // spare control blocks, all of blockSize bytes
        std::size_t blockSize = 0;
    };

    // Allocates the shared pointers' control blocks from the free list's spares. Each block
    // holds its allocator, so the list lives as long as the last shared buffer's block.
    template <class U>
    struct BlockAllocator {
        using value_type = U;
        std::shared_ptr<FreeList> list;

        BlockAllocator(std::shared_ptr<FreeList> l) : list(std::move(l)) {}
        template <class V>
        BlockAllocator(const BlockAllocator<V>& other) : list(other.list) {}

        U* allocate(std::size_t n) {
            const std::size_t bytes = n * sizeof(U);
            {
                std::lock_guard lock(list->mutex);
                if (bytes == list->blockSize && !list->blocks.empty()) {
                    void* block = list->blocks.back();
                    list->blocks.pop_back();
                    return static_cast<U*>(block);
                }
            }
            return static_cast<U*>(::operator new(bytes));
        }

        void deallocate(U* p, std::size_t n) {
            const std::size_t bytes = n * sizeof(U);
            {
                std::lock_guard lock(list->mutex);
                if (list->blockSize == 0) {
                    // The first block back tells the size: spares are made now, while the
                    // stream starts. A buffer comes back to the pool a moment before its
                    // block does, and a share in that moment must still find a block.
                    list->blockSize = bytes;
                    while (list->blocks.size() + 1 < kMaxBlocks) list->blocks.push_back(::operator new(bytes));
                }
                if (bytes == list->blockSize && list->blocks.size() < kMaxBlocks) {
                    list->blocks.push_back(p);
                    return;
                }
            }
            ::operator delete(p);
        }

        template <class V>
        bool operator==(const BlockAllocator<V>& other) const {
            return list == other.list;
        }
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

    std::shared_ptr<FreeList> free_;
};

}  // namespace lumetra
