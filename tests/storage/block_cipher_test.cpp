/*
 * Checks the block codec against AES-128 computed directly through OpenSSL's EVP interface in ECB
 * mode with padding off, so each 16-byte block of the codec's output can be compared on its own.
 * The tests pin down how lengths work: EncryptBuffer and DecryptBuffer round the length up to
 * whole 16-byte blocks and leave bytes past that untouched. A buffer shorter than the rounded
 * length throws CipherError, and a zero or negative length does nothing. The block helpers
 * (encipherBlock, encipherBlockInto, decipherBlock, decipherBlockInto) add zero padding on the way
 * in and trim to the plain length on the way out. A death test runs the codec in a fresh process
 * under an OpenSSL configuration that cannot load.
 */
#include "storage/block_cipher.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <numeric>
#include <vector>

#include <unistd.h>

namespace relvo {
namespace {

// Reads two hex digits per byte and stops when fewer than two characters remain, so a trailing odd
// digit is dropped: "0a1" gives the single byte 0x0a. std::stoi throws on a pair that is not hex.
std::vector<std::uint8_t> hex(const char* text)
{
    std::vector<std::uint8_t> out;
    for (const char* p = text; p[0] && p[1]; p += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// One AES-128 block under an arbitrary key, to check the codec against an independent computation.
std::array<std::uint8_t, 16> aesBlock(const std::uint8_t* key, const std::uint8_t* plain)
{
    // Zero-initialised, so the returned block is all zeros if the cipher calls write nothing.
    std::array<std::uint8_t, 16> out{};
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, key, nullptr);
    // With padding off, one EncryptUpdate over exactly 16 bytes yields the whole block, so no
    // EncryptFinal call is needed.
    EVP_CIPHER_CTX_set_padding(c, 0);
    EVP_EncryptUpdate(c, out.data(), &n, plain, 16);
    EVP_CIPHER_CTX_free(c);
    return out;
}

TEST(BlockCipher, Fips197KnownAnswerThroughTheSameOpenSslPath)
{
    // FIPS-197 appendix C.1: confirms the primitive the codec uses is AES-128.
    const auto key = hex("000102030405060708090a0b0c0d0e0f");
    const auto plain = hex("00112233445566778899aabbccddeeff");
    const auto got = aesBlock(key.data(), plain.data());
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(BlockCipher, EnciphersUnderTheBuiltInKeyWithFourZeroBytes)
{
    // Only 12 bytes are copied into the zero-filled 16-byte key, so the last four key bytes stay
    // zero.
    std::array<std::uint8_t, 16> key{};
    std::memcpy(key.data(), "staxfrxjnNrt", 12);
    std::vector<std::uint8_t> buf(48);
    std::iota(buf.begin(), buf.end(), 1);
    const std::vector<std::uint8_t> plain = buf;
    // Each 16-byte block is enciphered on its own, with no chaining, so block b of the output must
    // equal aesBlock of plain block b alone.
    EncryptBuffer(buf, 48);
    for (int b = 0; b < 3; ++b) {
        const auto block = aesBlock(key.data(), plain.data() + 16 * b);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), buf.begin() + 16 * b)) << "block " << b;
    }
}

// 45 bytes round up to three blocks (48 bytes), so encrypting 45 or 48 bytes gives the same first
// 48 bytes, and bytes 48 to 63 keep the fill value.
TEST(BlockCipher, FortyFiveBytesChangeExactlyTheFirstFortyEight)
{
    std::vector<std::uint8_t> a(64, 0x5a);
    std::vector<std::uint8_t> b = a;
    EncryptBuffer(a, 45);
    EncryptBuffer(b, 48);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 48, b.begin()));
    EXPECT_TRUE(std::all_of(a.begin() + 48, a.end(), [](auto v) { return v == 0x5a; }));
    // Guards against both calls leaving the buffer unchanged, which would also pass the two checks
    // above.
    EXPECT_NE(a[0], 0x5a);
}

// 91 rounds up to 96, so the encryption also covers bytes 91 to 95; decrypting all 96 bytes
// therefore restores every byte, not only the first 91.
TEST(BlockCipher, RoundTripRestoresBytesUpToTheRoundedLength)
{
    std::vector<std::uint8_t> buf(96);
    std::iota(buf.begin(), buf.end(), 7);
    const auto plain = buf;
    EncryptBuffer(buf, 91);
    DecryptBuffer(buf, 96);
    EXPECT_EQ(buf, plain);
}

// AES needs a whole block, so a length of 2 still deciphers the first block, but only bytes 0 and
// 1 are written back; bytes 2 to 15 stay as cipher text.
TEST(BlockCipher, DecryptOfTwoBytesRewritesOnlyThoseTwo)
{
    std::vector<std::uint8_t> buf(16);
    std::iota(buf.begin(), buf.end(), 0);
    const auto plain = buf;
    EncryptBuffer(buf, 16);
    const auto cipher = buf;
    DecryptBuffer(buf, 2);
    EXPECT_EQ(buf[0], plain[0]);
    EXPECT_EQ(buf[1], plain[1]);
    EXPECT_TRUE(std::equal(buf.begin() + 2, buf.end(), cipher.begin() + 2));
}

// Without chaining, equal plain blocks give equal cipher blocks: block 0 (bytes 0 to 15) matches
// block 2 (bytes 32 to 47).
TEST(BlockCipher, IdenticalBlocksGiveIdenticalCipherBlocks)
{
    std::vector<std::uint8_t> buf(48, 0x11);
    EncryptBuffer(buf, 48);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 16, buf.begin() + 32));
}

TEST(BlockCipher, NonPositiveLengthDoesNothing)
{
    std::vector<std::uint8_t> buf(16, 3);
    EncryptBuffer(buf, 0);
    DecryptBuffer(buf, -5);
    EXPECT_EQ(buf, std::vector<std::uint8_t>(16, 3));
}

// Both 45 and 46 round up to 48, and the buffer holds only 45 bytes, so both calls must throw
// before writing anything.
TEST(BlockCipher, RefusesBuffersShorterThanTheLength)
{
    std::vector<std::uint8_t> buf(45);
    EXPECT_THROW(EncryptBuffer(buf, 45), CipherError); // needs 48
    EXPECT_THROW(DecryptBuffer(buf, 46), CipherError);
}

// 3856 is 241 blocks. Cutting to 3850 leaves 10 bytes (3840 to 3849) of the last block, so the
// in-place decrypt of the cut buffer must match decrypting the same bytes followed by six zeros.
TEST(BlockCipher, ShortLastBlockDeciphersWithZeroTail)
{
    // A cipher text cut to 3850 bytes: its last block is completed with zeros, nothing is read past the buffer.
    std::vector<std::uint8_t> full(3856);
    std::iota(full.begin(), full.end(), 0);
    EncryptBuffer(full, 3856);
    std::vector<std::uint8_t> cut(full.begin(), full.begin() + 3850);
    std::vector<std::uint8_t> padded = cut;
    padded.resize(3856, 0);
    DecryptBuffer(cut, 3850);
    DecryptBuffer(padded, 3850);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), padded.begin()));
    // Only bytes before 3840 are checked against the plain text, because the last block was
    // deciphered with zeros in place of its missing six cipher bytes.
    for (std::size_t i = 0; i < 3840; ++i)
        ASSERT_EQ(cut[i], static_cast<std::uint8_t>(i)) << i;
}

// 91 plain bytes fill six blocks (96 bytes). The record gets the zero-padded cipher text in bytes
// 0 to 95, and its bytes 96 to 127 keep 0xee.
TEST(BlockCipher, BlockEncodingPadsWithZerosAndLeavesTheRestOfTheRecordAlone)
{
    std::vector<std::uint8_t> plain(91);
    std::iota(plain.begin(), plain.end(), 1);
    std::vector<std::uint8_t> record(128, 0xee);
    encipherBlockInto(plain, record);
    std::vector<std::uint8_t> expected = plain;
    expected.resize(96, 0);
    EncryptBuffer(expected, 96);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record.begin())) << "zero padding, then enciphered";
    EXPECT_TRUE(std::all_of(record.begin() + 96, record.end(), [](auto v) { return v == 0xee; }));

    const QByteArray stored = encipherBlock(plain);
    ASSERT_EQ(stored.size(), 96);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::uint8_t*>(stored.data())));
}

// decipherBlockInto takes all 96 stored bytes, so the last block is deciphered from real cipher
// text, then writes only the 91 bytes the entry holds.
TEST(BlockCipher, BlockDecodingReadsTheWholeLastBlockButGivesOnlyThePlainLength)
{
    std::vector<std::uint8_t> plain(96);
    std::iota(plain.begin(), plain.end(), 3);
    std::vector<std::uint8_t> stored = plain;
    EncryptBuffer(stored, 96);
    std::vector<std::uint8_t> entry(91, 0);
    decipherBlockInto(stored, entry);
    EXPECT_TRUE(std::equal(entry.begin(), entry.end(), plain.begin()))
        << "the last block comes from the stored bytes, not from zeros";

    // The cut at 90 bytes ends 10 bytes into block 5 (bytes 80 to 95). decipherBlock returns 90
    // bytes, but only the first 80 are checked, since that block was completed with zeros.
    const QByteArray cut(reinterpret_cast<const char*>(stored.data()), 90);
    const QByteArray back = decipherBlock(cut);
    ASSERT_EQ(back.size(), 90);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 80, reinterpret_cast<const std::uint8_t*>(back.data())));
}

// 17 plain bytes need two blocks (32 bytes), so a 31-byte target throws. Filling a 32-byte entry
// needs 32 stored bytes, so the 31-byte source throws too. An empty input encodes to an empty
// array.
TEST(BlockCipher, BlockCodingRefusesTooShortBuffers)
{
    const std::vector<std::uint8_t> plain(17, 1);
    std::vector<std::uint8_t> stored(31);
    EXPECT_THROW(encipherBlockInto(plain, stored), CipherError); // needs 32
    std::vector<std::uint8_t> tooLong(32);
    EXPECT_THROW(decipherBlockInto(stored, tooLong), CipherError);
    EXPECT_EQ(encipherBlock({}), QByteArray());
}

// With the threadsafe style, the death-test child re-runs this test binary, so the OPENSSL_CONF
// set inside it takes effect before OpenSSL first loads its configuration. Exit code 0 means the
// codec still produced the expected block.
TEST(BlockCipherDeathTest, AnUnusableOpenSslConfigurationDoesNotStopTheCodec)
{
    // The library reads its configuration once per process, so the codec is tried in a fresh run of this program
    // (the death test's own process), with a configuration whose provider section names a provider that does not
    // exist and asks for its errors to count. The device list and configuration files must open all the same.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string conf = testing::TempDir() + "relvo-broken-openssl-" + std::to_string(::getpid()) + ".cnf";
            std::ofstream(conf) << "openssl_conf = init\nconfig_diagnostics = 1\n[init]\nproviders = prov\n"
                                   "[prov]\nnosuch = nosuch_sect\n[nosuch_sect]\nactivate = 1\n";
            ::setenv("OPENSSL_CONF", conf.c_str(), 1);
            std::vector<std::uint8_t> block(16, 0);
            bool right = false;
            try {
                // If the codec throws, right stays false and the child exits with 1, which fails
                // the test just as a wrong block does.
                EncryptBuffer(block, 16);
                // AES-128 of a zero block under the built-in key (its 12 characters and four zero bytes).
                right = block == hex("305693bf5fd13618a4c9b5829febde56");
            } catch (const std::exception&) {
            }
            std::remove(conf.c_str());
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace relvo
