#include "storage/block_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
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

// A fresh ECB context without padding: each 16-byte block on its own.
CtxPtr makeContext(bool encrypt)
{
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    const auto key = keyMaterial();
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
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

} // namespace relvo
