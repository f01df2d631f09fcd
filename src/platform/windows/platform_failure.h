#pragma once

#include <stdexcept>

namespace win32 {

// A failed system call or a refused argument; the channel answers every one with its error reply.
class PlatformFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace win32
