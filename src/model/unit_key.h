#pragma once
// The six bytes that identify a unit: carried by its status reply, its discovery answer and its device-list entry.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace relvo {

inline constexpr std::size_t kUnitKeySize = 6;
using UnitKey = std::array<std::uint8_t, kUnitKeySize>;

// No unit has a key of six zero bytes; entries added by address alone carry it until a unit reply gives theirs.
inline bool isZeroKey(const UnitKey& key)
{
    for (const std::uint8_t b : key)
        if (b != 0)
            return false;
    return true;
}

// Twelve lower-case hexadecimal digits, as listings and logs show a key.
inline std::string unitKeyHex(const UnitKey& key)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * key.size());
    for (const std::uint8_t b : key) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0f]);
    }
    return text;
}

} // namespace relvo
