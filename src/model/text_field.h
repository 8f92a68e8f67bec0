#pragma once
// The ways into and out of a fixed, zero-terminated text array of a record, and the small text helpers the layers
// share. A peer's array without a terminator can never be read past its end, and a long text can never be
// written past it nor cut inside a UTF-8 character.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace relvo {

// The longest start of text that fits in limit bytes without cutting a UTF-8 character in two. Texts are stored
// as UTF-8; a cut that left the lead byte of a character without its continuation bytes would make the stored
// text invalid.
inline std::size_t utf8Prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t n = limit;
    // Back off over continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Copies at most N-1 bytes (whole UTF-8 characters) and fills the rest of the array with zero bytes, so that a
// shorter text written over a longer one (a new password over an old one) leaves nothing of the old one behind.
template <std::size_t N> void setText(char (&field)[N], std::string_view text)
{
    static_assert(N > 0);
    const std::size_t n = utf8Prefix(text, N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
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

// ASCII letters compared without regard to case (model names, section names, command words).
inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace relvo
