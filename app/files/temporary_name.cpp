/*
 * Makes a random name from a generator that each thread seeds once for itself; whether the name is
 * free is for the caller to find out.
 */
#include "app/files/temporary_name.h"

#include <cstdint>
#include <random>

namespace lumetra {

std::string temporaryFileName() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        return std::mt19937_64((std::uint64_t{device()} << 32) ^ device());
    }();
    std::string name = "lmt";
    // The -1 leaves out the terminating null.
    for (int i = 0; i < 6; ++i) name += kLetters[generator() % (sizeof(kLetters) - 1)];
    return name;
}

}  // namespace lumetra
