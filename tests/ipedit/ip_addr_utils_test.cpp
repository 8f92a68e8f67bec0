/*
 * Tests of the address text helpers: splitting a text at a separator, counting and removing
 * characters, padding an address to twelve digits, validating with the exact message and assertion
 * line of the first failing check, taking one octet, and reading dotted text the way inet_addr
 * reads it. The failure tests go through expectFailure, which tells an assertion from a plain
 * error by the exception type caught.
 */
#include "components/ipedit/ip_addr_utils.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relvo {
namespace {

// Pieces are numbered from 1. A number past the last piece, a number of 0, or the empty text
// between two adjacent separators all give an empty string: in "1..2.3", piece 2 is the empty text
// between the dots.
TEST(NthPiece, SplitsAtTheSeparatorAndRunsOutToEmpty)
{
    struct Case {
        std::string text;
        int n;
        std::string piece;
    };
    const std::vector<Case> cases = {
        {"192.168.0.7", 1, "192"},
        {"192.168.0.7", 4, "7"},
        {"192.168.0.7", 5, ""},
        {"1..2.3", 2, ""},
        {"1..2.3", 3, "2"},
        {"1.2.3.", 4, ""},
        {"abc", 1, "abc"},
        {"abc", 2, ""},
        {"", 1, ""},
        {"a.b", 0, ""},
        {".x", 1, ""},
        {".x", 2, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NthPiece(c.text, c.n, '.'), c.piece) << c.text << " n=" << c.n;
}

// The empty text counts as all digits. '/' and ':' are the characters just below '0' and just
// above '9', so rejecting them checks both ends of the digit range.
TEST(TextHelpers, CountRemoveAndDigits)
{
    EXPECT_EQ(CountChar("1.2.3.4", '.'), 3);
    EXPECT_EQ(CountChar("", '.'), 0);
    EXPECT_EQ(CountChar("aaa", 'a'), 3);
    EXPECT_EQ(RemoveChars("1.2.3.4", "."), "1234");
    EXPECT_EQ(RemoveChars("a-b.c d", ". -"), "abcd");
    EXPECT_EQ(RemoveChars("abc", ""), "abc");
    EXPECT_TRUE(AllDigits(""));
    EXPECT_TRUE(AllDigits("0123456789"));
    EXPECT_FALSE(AllDigits("00a"));
    EXPECT_FALSE(AllDigits(" 12"));
    EXPECT_FALSE(AllDigits("1/2"));
    EXPECT_FALSE(AllDigits("1:2"));
}

TEST(NormalizeIPString, PadsEveryPieceToThreeDigits)
{
    struct Case {
        std::string text;
        std::string normal;
    };
    const std::vector<Case> cases = {
        {"192.168.0.7", "192168000007"},
        {"0.0.0.0", "000000000000"},
        {"10.0.0.0", "010000000000"},
        {"255.255.255.255", "255255255255"},
        // Normalising does not look at the characters; that is CheckIPDigits' work.
        {"1.2.3.a", "00100200300a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeIPString(c.text), c.normal) << c.text;
}

// What a failing text raises: the exact what() text, and whether it is an assertion (with its line).
struct FailureCase {
    std::string text;
    std::string message;
    int assertionLine; // 0: a plain IpAddressError
};

// IpAddressAssertion is caught first, so an assertion has its line, message and source checked,
// and its what() must be the message plus the source and line. A text that raises nothing is
// reported by ADD_FAILURE. An exception of any other type passes out of the test and is reported
// by gtest.
void expectFailure(const FailureCase& c)
{
    try {
        ValidateIPString(c.text);
        ADD_FAILURE() << c.text << " was accepted";
    } catch (const IpAddressAssertion& e) {
        EXPECT_EQ(c.assertionLine, e.line()) << c.text;
        EXPECT_EQ(e.message(), c.message) << c.text;
        EXPECT_EQ(e.source(), "Components\\ipEdit\\UIPAddrUtils") << c.text;
        EXPECT_EQ(std::string(e.what()),
                  c.message + " (Components\\ipEdit\\UIPAddrUtils, line " + std::to_string(c.assertionLine) + ")")
            << c.text;
    } catch (const IpAddressError& e) {
        EXPECT_EQ(c.assertionLine, 0) << c.text << " raised a plain error";
        EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
}

// The cases show the order of the checks. The length check comes before the dot count, since
// sixteen characters with no dots fail on length. The dot count comes before the piece check,
// since "1.2.3." has three dots and fails on its pieces.
TEST(ValidateIPString, ReportsTheFirstFailingCheckWithItsExactText)
{
    const std::vector<FailureCase> cases = {
        {"10.0.0.01", "Leading zero not allowed. IPAddressString[10.0.0.01]", 0},
        {"01.2.3.4", "Leading zero not allowed. IPAddressString[01.2.3.4]", 0},
        {"256.1.1.1", "Triplets must be of range 0..255  IPAddressString[256.1.1.1]", 0},
        {"1.2.3.999", "Triplets must be of range 0..255  IPAddressString[1.2.3.999]", 0},
        {"1.2.3.a", "IP Address contains illegal symbols. IPAddressString[1.2.3.a]", 0},
        {"1.2. 3.4", "IP Address contains illegal symbols. IPAddressString[1.2. 3.4]", 0},
        {"1.2.3.-1", "IP Address contains illegal symbols. IPAddressString[1.2.3.-1]", 0},
        {"1.2.3.", "IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2.3.]", 0},
        {"1..2.3", "IPAddress must include 4 pieces of length 1..3. IPAddressString[1..2.3]", 0},
        {".1.2.3", "IPAddress must include 4 pieces of length 1..3. IPAddressString[.1.2.3]", 0},
        {"1.2.3.4567", "IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2.3.4567]", 0},
        {"1.2.3", "Must include exactly 3 dots! [1.2.3]", 85},
        {"1.2.3.4.5", "Must include exactly 3 dots! [1.2.3.4.5]", 85},
        {"", "Must include exactly 3 dots! []", 85},
        // 16 characters and no dots at all: the length check comes first.
        {"1234567890123456", "Illegal length for IPString![1234567890123456(16)]", 82},
        {"100.100.100.1000", "Illegal length for IPString![100.100.100.1000(16)]", 82},
        // A '%' in the user's text is copied, never taken for a format marker.
        {"%s.%d.1.1", "IP Address contains illegal symbols. IPAddressString[%s.%d.1.1]", 0},
    };
    for (const auto& c : cases)
        expectFailure(c);
}

TEST(ValidateIPString, AcceptsWellFormedAddresses)
{
    for (const std::string text : {"0.0.0.0", "10.0.0.0", "192.168.0.7", "255.255.255.255", "1.22.133.4"})
        EXPECT_NO_THROW(ValidateIPString(text)) << text;
}

// The first argument is the digit string and the second is the dotted text the message names. Five
// digits and thirteen digits both raise an assertion, while the twelve digits of a padded address
// pass.
TEST(CheckIPDigits, LengthAssertionNamesTheDottedTextAndTheDigitCount)
{
    try {
        CheckIPDigits("12345", "1.2.3.4");
        FAIL() << "accepted five digits";
    } catch (const IpAddressAssertion& e) {
        EXPECT_EQ(e.line(), 136);
        EXPECT_STREQ(e.what(), "Illegal length for IPString![1.2.3.4 (Length:5) ] "
                               "(Components\\ipEdit\\UIPAddrUtils, line 136)");
    }
    EXPECT_THROW(CheckIPDigits("1234567890123", "x"), IpAddressAssertion);
    EXPECT_NO_THROW(CheckIPDigits("255000001199", "255.0.1.199"));
}

// Out-of-range n gives 0 only for a valid text. An invalid text throws whatever n is.
TEST(IPOctet, ReturnsTheOctetOrZeroOutsideOneToFour)
{
    EXPECT_EQ(IPOctet("172.16.5.200", 1), 172);
    EXPECT_EQ(IPOctet("172.16.5.200", 2), 16);
    EXPECT_EQ(IPOctet("172.16.5.200", 3), 5);
    EXPECT_EQ(IPOctet("172.16.5.200", 4), 200);
    EXPECT_EQ(IPOctet("172.16.5.200", 5), 0);
    EXPECT_EQ(IPOctet("172.16.5.200", 0), 0);
    EXPECT_EQ(IPOctet("172.16.5.200", -1), 0);
    // It validates before it looks at n.
    EXPECT_THROW(IPOctet("256.1.1.1", 5), IpAddressError);
    EXPECT_THROW(IPOctet("1.2.3", 1), IpAddressAssertion);
}

TEST(ParseDottedAddress, ReadsWhatTheSystemParserReads)
{
    struct Case {
        std::string text;
        bool accepted;
        std::uint32_t address;
    };
    const std::vector<Case> cases = {
        {"127.0.0.2", true, 0x7F000002},
        {"0.0.0.0", true, 0},
        {"255.255.255.254", true, 0xFFFFFFFE},
        {"255.255.255.255", false, 0}, // the parser's own failure value
        {"0xffffffff", false, 0},
        {"4294967295", false, 0},
        {"10.1", true, 0x0A000001},
        {"10.1.2", true, 0x0A010002},
        {"10.65535", true, 0x0A00FFFF},
        {"10.16777215", true, 0x0AFFFFFF},
        {"10.16777216", false, 0},
        {"1.2.65535", true, 0x0102FFFF},
        {"1.2.65536", false, 0},
        {"16909060", true, 0x01020304},
        {"0x7f.1", true, 0x7F000001},
        {"0X7F.0.0.1", true, 0x7F000001},
        {"010.0.0.1", true, 0x08000001},
        {"08.0.0.1", false, 0},
        {"0x.1.1.1", false, 0},
        {"1.2.3.4 trailing", true, 0x01020304},
        {"1.2.3.4x", false, 0},
        {"1.2.3.256", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.", false, 0},
        {"1..2.3", false, 0},
        {"", false, 0},
        {" 1.2.3.4", false, 0},
        {"+1.2.3.4", false, 0},
        {"99999999999999999999", false, 0},
        {"abc", false, 0},
    };
    for (const auto& c : cases) {
        const auto got = parseDottedAddress(c.text);
        EXPECT_EQ(got.has_value(), c.accepted) << c.text;
        EXPECT_EQ(isUsableUnitAddress(c.text), c.accepted) << c.text;
        // The value is compared only when a value was both expected and returned. A wrong verdict
        // has already been reported one line up.
        if (got && c.accepted) {
            EXPECT_EQ(*got, c.address) << c.text;
        }
        // The same verdict and value as the C library's inet_addr.
        const in_addr_t system = ::inet_addr(c.text.c_str());
        EXPECT_EQ(system != INADDR_NONE, c.accepted) << c.text;
        if (system != INADDR_NONE && got) {
            EXPECT_EQ(ntohl(system), *got) << c.text;
        }
    }
}

TEST(DottedAddressText, WritesCanonicalDottedText)
{
    EXPECT_EQ(dottedAddressText(0x7F000002), "127.0.0.2");
    EXPECT_EQ(dottedAddressText(0), "0.0.0.0");
    EXPECT_EQ(dottedAddressText(*parseDottedAddress("0x0a.1")), "10.0.0.1");
}

} // namespace
} // namespace relvo
