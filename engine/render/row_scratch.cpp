#include "engine/render/row_scratch.h"

namespace plab::pipeline::fast {

void restartRowScratch(RowScratch& scratch) { scratch.next = 0; }

void* rowScratch(RowScratch& scratch, std::size_t bytes) {
    if (scratch.next == scratch.blocks.size()) {
        scratch.blocks.emplace_back();
        scratch.sizes.push_back(0);
    }
    const std::size_t k = scratch.next++;
    if (scratch.sizes[k] < bytes) {
        scratch.blocks[k] = std::make_unique_for_overwrite<std::byte[]>(bytes);
        scratch.sizes[k] = bytes;
    }
    return scratch.blocks[k].get();
}

}  // namespace plab::pipeline::fast
