#include "app/files/write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lumetra {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // At most 1 GiB a call: Windows' C runtime counts the bytes of one write in an int.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const auto written = ::write(fd, bytes.data(), chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace lumetra
