#pragma once
// The vectorised row loop's scratch memory for one block of rows. Defined apart from
// engine/render/fast, whose files are built for AVX2: the containers here are templates the
// rest of the program instantiates too, and the AVX2 code sees this type only by name.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/render/fast/fast_rows.h"

namespace plab::pipeline::fast {

struct RowScratch {
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::vector<std::size_t> sizes;
    std::size_t next = 0;  // the block the next request gets
};

}  // namespace plab::pipeline::fast
