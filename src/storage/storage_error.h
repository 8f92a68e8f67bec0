#pragma once
// The error every storage routine throws when a file cannot be read, checked or written; its text names the
// file and what failed, ready to show to the administrator.

#include <stdexcept>
#include <string>

namespace relvo {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace relvo
