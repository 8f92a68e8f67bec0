#pragma once
// The two ways into and out of a fixed, zero-terminated text array of a record. A peer's array without a
// terminator can never be read past its end, and a long text can never be written past it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace relvo {

// Copies at most N-1 characters and one zero byte; the bytes after the terminator keep what they held.
template <std::size_t N> void setText(char (&field)[N], std::string_view text)
{
    static_assert(N > 0);
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Reads up to the first zero byte or the end of the array.
template <std::size_t N> std::string textOf(const char (&field)[N])
{
    const char* end = static_cast<const char*>(std::memchr(field, '\0', N));
    return std::string(field, end ? static_cast<std::size_t>(end - field) : N);
}

// The same for a text inside a raw byte buffer (a reply or a datagram).
inline std::string textAt(const unsigned char* bytes, std::size_t width)
{
    const void* end = std::memchr(bytes, '\0', width);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes) : width;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

} // namespace relvo
