#include "storage/block_cipher.h"
#include "storage/field_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace relvo {

namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

std::array<std::uint8_t, 16> keyMaterial()
{
    std::array<std::uint8_t, 16> key{};
    std::memcpy(key.data(), kCipherKeyText, sizeof kCipherKeyText - 1);
    return key;
}

// AES-128-ECB from the library's built-in provider, looked up once for the life of the process (null when the
// library cannot give it). The library is started without reading the system's OpenSSL configuration file: the
// codec needs nothing from it (the bytes are fixed by the file formats and the units), reading it costs the
// program's start-up about 0.6 MiB and a millisecond, and a damaged or unusual configuration must not stop the
// device list from opening. Where the library was already started by other code, it stays as that code left it.
const EVP_CIPHER* aes128Ecb()
{
    static const EVP_CIPHER* const cipher = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    }();
    return cipher;
}

// A fresh ECB context without padding: each 16-byte block on its own.
CtxPtr makeContext(bool encrypt)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    const auto key = keyMaterial();
    const EVP_CIPHER* cipher = aes128Ecb();
    if (!ctx || !cipher || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        throw std::runtime_error("The AES-128 cipher is not available");
    return ctx;
}

void transform(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::uint8_t* out, std::size_t length)
{
    int written = 0;
    if (EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(length)) != 1 || written != static_cast<int>(length))
        throw std::runtime_error("The AES-128 cipher failed");
}

// The cipher calls count bytes in an int32.
std::int32_t cipherLength(std::size_t bytes, const char* operation)
{
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw CipherError(std::string(operation) + ": a block of " + std::to_string(bytes) + " bytes is too long");
    return static_cast<std::int32_t>(bytes);
}

} // namespace

void EncryptBuffer(std::span<std::uint8_t> buffer, std::int32_t length)
{
    const std::size_t rounded = roundUpToBlock(length);
    if (rounded == 0)
        return;
    if (buffer.size() < rounded)
        throw CipherError("EncryptBuffer: the buffer holds " + std::to_string(buffer.size()) + " bytes, " +
                          std::to_string(rounded) + " are needed");
    auto ctx = makeContext(true);
    transform(ctx.get(), buffer.data(), buffer.data(), rounded);
}

void DecryptBuffer(std::span<std::uint8_t> buffer, std::int32_t length)
{
    if (length <= 0)
        return;
    const auto n = static_cast<std::size_t>(length);
    if (buffer.size() < n)
        throw CipherError("DecryptBuffer: the buffer holds " + std::to_string(buffer.size()) + " bytes, " +
                          std::to_string(n) + " are asked for");
    auto ctx = makeContext(false);
    const std::size_t whole = n / kCipherBlock * kCipherBlock;
    if (whole > 0)
        transform(ctx.get(), buffer.data(), buffer.data(), whole);
    if (whole < n) {
        // The last block is deciphered whole but only its first bytes are written back.
        std::array<std::uint8_t, kCipherBlock> in{};
        std::array<std::uint8_t, kCipherBlock> out{};
        const std::size_t available = std::min(buffer.size() - whole, kCipherBlock);
        std::memcpy(in.data(), buffer.data() + whole, available);
        transform(ctx.get(), in.data(), out.data(), kCipherBlock);
        std::memcpy(buffer.data() + whole, out.data(), n - whole);
    }
}

void encipherBlockInto(std::span<const std::uint8_t> plain, std::span<std::uint8_t> stored)
{
    const std::int32_t length = cipherLength(plain.size(), "encipherBlock");
    const std::size_t rounded = roundUpToBlock(length);
    if (stored.size() < rounded)
        throw CipherError("encipherBlock: " + std::to_string(stored.size()) + " bytes cannot hold a block of " +
                          std::to_string(rounded) + " bytes");
    std::copy(plain.begin(), plain.end(), stored.begin());
    std::fill(stored.begin() + static_cast<std::ptrdiff_t>(plain.size()),
              stored.begin() + static_cast<std::ptrdiff_t>(rounded), std::uint8_t{0});
    EncryptBuffer(stored, length);
}

void decipherBlockInto(std::span<const std::uint8_t> stored, std::span<std::uint8_t> plain)
{
    const std::size_t n = plain.size();
    if (n > stored.size())
        throw CipherError("decipherBlock: " + std::to_string(stored.size()) + " stored bytes cannot give " +
                          std::to_string(n) + " bytes");
    const std::size_t whole = n / kCipherBlock * kCipherBlock;
    std::copy_n(stored.begin(), whole, plain.begin());
    DecryptBuffer(plain.first(whole), cipherLength(whole, "decipherBlock"));
    if (whole < n) {
        // The last block is deciphered from the stored bytes it has (zero beyond them), not from plain's end.
        std::array<std::uint8_t, kCipherBlock> last{};
        std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(whole), std::min(stored.size() - whole, kCipherBlock),
                    last.begin());
        DecryptBuffer(last, static_cast<std::int32_t>(n - whole));
        std::copy_n(last.begin(), n - whole, plain.begin() + static_cast<std::ptrdiff_t>(whole));
    }
}

QByteArray encipherBlock(std::span<const std::uint8_t> plain)
{
    QByteArray stored(static_cast<qsizetype>(roundUpToBlock(cipherLength(plain.size(), "encipherBlock"))), '\0');
    encipherBlockInto(plain, byteSpan(stored));
    return stored;
}

QByteArray decipherBlock(const QByteArray& stored)
{
    QByteArray plain(stored.size(), '\0');
    decipherBlockInto(byteSpan(stored), byteSpan(plain));
    return plain;
}

} // namespace relvo
