#pragma once
// TRequestBlock: every request to a unit, a 45-byte head (command, credentials, selector, index) followed by the
// payload. The block is sent enciphered and rounded up to whole cipher blocks; see UnitLink::send.

#include "protocol/protocol_constants.h"
#include "storage/block_cipher.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace relvo {

inline constexpr std::size_t kRequestHeadSize = 45;
// The whole block: room for the largest payload (the sixteen timed events, 541 plain bytes) with the rounding to
// whole cipher blocks, and itself a whole number of cipher blocks.
inline constexpr std::size_t kRequestBlockSize = 1024;
inline constexpr std::size_t kRequestPayloadCapacity = kRequestBlockSize - kRequestHeadSize;

#pragma pack(push, 1)

struct TRequestBlock {
    std::uint8_t command; // kCommandGet, kCommandSet or kCommandControl
    char userName[kCredentialFieldSize];
    char password[kCredentialFieldSize];
    std::uint8_t selector; // section 1..14, action 15/16, or control sub-command
    std::uint8_t index;    // element index for "G", outlet mask for "C", 0 for "S"
    std::uint8_t payload[kRequestPayloadCapacity];
};

#pragma pack(pop)

static_assert(sizeof(TRequestBlock) == kRequestBlockSize);
static_assert(sizeof(TRequestBlock) % kCipherBlock == 0, "any plain length rounds up inside the block");
static_assert(offsetof(TRequestBlock, command) == 0 && offsetof(TRequestBlock, userName) == 1 &&
              offsetof(TRequestBlock, password) == 22 && offsetof(TRequestBlock, selector) == 43 &&
              offsetof(TRequestBlock, index) == 44 && offsetof(TRequestBlock, payload) == kRequestHeadSize);

// An all-zero block with its head filled. Credentials longer than 20 bytes are cut at 20 here, never written
// past their field; callers refuse such credentials before they build a request (credentialsProblem).
TRequestBlock makeRequest(std::uint8_t command, std::string_view userName, std::string_view password, int selector,
                          int index = 0);

// Plain length of a request with the given payload, and the bytes it takes on the wire.
constexpr std::size_t requestLength(std::size_t payloadBytes)
{
    return kRequestHeadSize + payloadBytes;
}
constexpr std::size_t wireLength(std::size_t plainLength)
{
    return roundUpToBlock(static_cast<std::int64_t>(plainLength));
}

} // namespace relvo
