#pragma once
// Stored or sent structures with every byte zero: the start of every record, entry, request and datagram, so no
// byte of an earlier value or of the stack ever reaches a file or the wire.

#include <cstring>
#include <type_traits>

namespace relvo {

// Sets every byte of value (a packed structure or an array of them) to zero.
template <typename T> void zeroFill(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(static_cast<void*>(&value), 0, sizeof value);
}

// A value with every byte zero.
template <typename T> T zeroed()
{
    T value;
    zeroFill(value);
    return value;
}

} // namespace relvo
