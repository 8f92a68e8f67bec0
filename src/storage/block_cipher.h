#pragma once
// The one place where bytes are enciphered and deciphered: AES-128 in ECB mode under the key built into the
// program, in place, for the device list, configuration files and the wire protocol.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace relvo {

inline constexpr std::size_t kCipherBlock = 16;

// The key text; the AES key is its 12 characters followed by four zero bytes.
inline constexpr char kCipherKeyText[] = "staxfrxjnNrt";

// length rounded up to the next multiple of 16 (unchanged when it already is one; 0 for 0 or less).
constexpr std::size_t roundUpToBlock(std::int64_t length)
{
    if (length <= 0)
        return 0;
    const auto n = static_cast<std::size_t>(length);
    return (n + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
}

// Raised when a caller hands a buffer shorter than the length it asks for.
class CipherError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Enciphers the first roundUpToBlock(length) bytes of the buffer in place. The bytes of a final partial block
// beyond length are enciphered as the buffer holds them. The buffer must hold the rounded-up length.
void EncryptBuffer(std::span<std::uint8_t> buffer, std::int32_t length);

// Deciphers whole blocks covering length bytes and writes back exactly length bytes; buffer bytes from length on
// are left untouched. A last partial block whose tail lies beyond the buffer is deciphered with that tail taken
// as zero. A length of 0 or less does nothing; the buffer must hold at least length bytes.
void DecryptBuffer(std::span<std::uint8_t> buffer, std::int32_t length);

// The one encoding of a stored block, shared by the record file and the configuration file: the plain bytes,
// zero bytes up to the next whole block, enciphered. Writes the first roundUpToBlock(plain.size()) bytes of
// stored and leaves the rest of it alone; CipherError when stored is shorter.
void encipherBlockInto(std::span<const std::uint8_t> plain, std::span<std::uint8_t> stored);

// Deciphers the blocks of stored that cover plain.size() bytes into plain; a last block cut short by the end of
// stored is completed with zero bytes first. CipherError when plain is longer than stored.
void decipherBlockInto(std::span<const std::uint8_t> stored, std::span<std::uint8_t> plain);

// encipherBlockInto as a new array of roundUpToBlock(plain.size()) bytes.
QByteArray encipherBlock(std::span<const std::uint8_t> plain);

// Deciphers a stored block; a last block cut short is completed with zero bytes first. Gives as many bytes as
// handed.
QByteArray decipherBlock(const QByteArray& stored);

} // namespace relvo
