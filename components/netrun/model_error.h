#pragma once

#include <stdexcept>

namespace lumetra::netrun {

// A network that cannot be read or run: damaged or hostile bytes, an operator or a shape this
// runtime does not take, inputs of the wrong size. The message says which.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumetra::netrun
