// Feeds arbitrary bytes to the network runtime as a TFLite model: reading the flatbuffer,
// checking every operator and shape, planning the buffers and, when all of that passes, one
// run. Any failure must be a ModelError with a message; nothing may crash or read outside
// the input or the planned buffers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "components/netrun/model_error.h"
#include "components/netrun/network.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        lumetra::netrun::Network network({data, size});
        for (int i = 0; i < network.inputCount(); ++i) {
            for (float& v : network.input(i)) v = 0.5f;
        }
        network.run();
    } catch (const lumetra::netrun::ModelError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
