/*
 * Two separate checks of dotted IPv4 text. The strict path, NormalizeIPString then CheckIPDigits,
 * demands four dot-separated pieces of one to three characters with no leading zero. It pads each
 * piece to three digits, giving a twelve-character normal form, then requires each triplet to be
 * digits no greater than 255. Its failures throw IpAddressError, or IpAddressAssertion carrying
 * this file's fixed source name and line. parseDottedAddress instead follows the C library's
 * looser reading and returns nullopt rather than throwing; dottedAddressText writes its result
 * back as a.b.c.d.
 */
#include "components/ipedit/ip_addr_utils.h"

#include <array>
#include <cctype>
#include <initializer_list>

namespace relvo {

namespace {

// The source name and the lines that the assertion messages have always carried; users and support staff
// recognise the failures by them.
constexpr std::string_view kAssertSource = "Components\\ipEdit\\UIPAddrUtils";
constexpr int kLengthAssertLine = 82;
constexpr int kDotsAssertLine = 85;
constexpr int kDigitsAssertLine = 136;

constexpr std::string_view kLengthMessage = "Illegal length for IPString![%s(%d)]";
constexpr std::string_view kDotsMessage = "Must include exactly 3 dots! [%s]";
constexpr std::string_view kPiecesMessage = "IPAddress must include 4 pieces of length 1..3. IPAddressString[%s]";
constexpr std::string_view kLeadingZeroMessage = "Leading zero not allowed. IPAddressString[%s]";
constexpr std::string_view kDigitsLengthMessage = "Illegal length for IPString![%s (Length:%d) ]";
constexpr std::string_view kSymbolsMessage = "%s. IPAddressString[%s]";
constexpr std::string_view kIllegalSymbols = "IP Address contains illegal symbols";
constexpr std::string_view kRangeMessage = "Triplets must be of range 0..255  IPAddressString[%s]";

// The longest text NormalizeIPString accepts: four three-digit pieces plus three dots, 4*3+3 = 15.
constexpr std::size_t kMaxDottedLength = 15;
// Length of the normal form: four pieces of kPieceWidth digits each.
constexpr std::size_t kNormalLength = 12;
constexpr std::size_t kPieceWidth = 3;

// Fills the %s and %d markers of a message in order. Plain substitution: a '%' inside an argument (the user's
// text) stays as it is and cannot be taken for a marker.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A marker is replaced only while arguments remain; once they run out, further %s or %d
        // are copied literally, and a '%' at the very end is kept as it is.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
            arg != args.end()) {
            out += *arg++;
            // Skips the marker letter so it is not copied as well.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string assertionText(const std::string& message, std::string_view source, int line)
{
    // Builds "message (source, line N)", the what() text of every IpAddressAssertion; the line
    // goes in as text because fill puts strings in for %d too.
    return fill("%s (%s, line %d)", {message, source, std::to_string(line)});
}

int tripletValue(std::string_view triplet)
{
    // Expects only '0'..'9': callers pass triplets that already passed AllDigits, so "168" yields
    // (1*10+6)*10+8 = 168.
    int value = 0;
    for (char c : triplet)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

// Uses the source name that every routine in this file reports.
IpAddressAssertion::IpAddressAssertion(const std::string& message, int line)
    : IpAddressAssertion(message, kAssertSource, line)
{}

IpAddressAssertion::IpAddressAssertion(const std::string& message, std::string_view source, int line)
    : IpAddressError(assertionText(message, source, line)), message_(message), source_(source), line_(line)
{}

std::string NthPiece(std::string_view text, int n, char separator)
{
    std::string_view piece;
    // Each pass cuts the next piece off the front, so after n passes piece holds the n-th one; for
    // "1.2.3" with n = 4 the text runs out first and the result is empty, and n < 1 runs no pass
    // and is empty too.
    for (int pass = 0; pass < n; ++pass) {
        if (text.empty())
            return {};
        const std::size_t cut = text.find(separator);
        piece = text.substr(0, cut);
        // The last piece has no separator after it, so the remaining text becomes empty instead of
        // being read past its end.
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    }
    return std::string(piece);
}

int CountChar(std::string_view text, char c)
{
    int count = 0;
    for (char ch : text)
        count += ch == c ? 1 : 0;
    return count;
}

std::string RemoveChars(std::string_view text, std::string_view chars)
{
    std::string out;
    // The result is never longer than text.
    out.reserve(text.size());
    for (char ch : text)
        if (chars.find(ch) == std::string_view::npos)
            out += ch;
    return out;
}

bool AllDigits(std::string_view text)
{
    for (char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

std::string NormalizeIPString(const std::string& ipText)
{
    // Length is checked before the dots, so a 16-character text reports its length even when its
    // dot count is also wrong.
    if (ipText.size() > kMaxDottedLength)
        throw IpAddressAssertion(fill(kLengthMessage, {ipText, std::to_string(ipText.size())}), kLengthAssertLine);
    if (CountChar(ipText, '.') != 3)
        throw IpAddressAssertion(fill(kDotsMessage, {ipText}), kDotsAssertLine);
    std::string result;
    for (int n = 1; n <= 4; ++n) {
        const std::string piece = NthPiece(ipText, n, '.');
        // An empty piece ("1..2.3", or a trailing dot) or one longer than three characters fails
        // here; letters are not checked yet and fail later in CheckIPDigits.
        if (piece.empty() || piece.size() > kPieceWidth)
            throw IpAddressError(fill(kPiecesMessage, {ipText}));
        // A single "0" passes, but "01" or "007" is rejected.
        if (piece.size() > 1 && piece.front() == '0')
            throw IpAddressError(fill(kLeadingZeroMessage, {ipText}));
        result += std::string(kPieceWidth - piece.size(), '0') + piece;
    }
    return RemoveChars(result, ".");
}

void CheckIPDigits(const std::string& digits, const std::string& ipText)
{
    // A form from NormalizeIPString always has 12 characters; this catches digits passed in some
    // other way.
    if (digits.size() != kNormalLength)
        throw IpAddressAssertion(fill(kDigitsLengthMessage, {ipText, std::to_string(digits.size())}),
                                 kDigitsAssertLine);
    for (std::size_t start = 0; start < kNormalLength; start += kPieceWidth) {
        const std::string_view triplet = std::string_view(digits).substr(start, kPieceWidth);
        if (!AllDigits(triplet))
            throw IpAddressError(fill(kSymbolsMessage, {kIllegalSymbols, ipText}));
        const int value = tripletValue(triplet);
        if (value < 0 || value >= 256)
            throw IpAddressError(fill(kRangeMessage, {ipText}));
    }
}

void ValidateIPString(const std::string& ipText)
{
    CheckIPDigits(NormalizeIPString(ipText), ipText);
}

int IPOctet(const std::string& ipText, int n)
{
    // Validation comes before the check of n, so an invalid address throws even when n is out of
    // range.
    const std::string digits = NormalizeIPString(ipText);
    CheckIPDigits(digits, ipText);
    if (n < 1 || n > 4)
        return 0;
    return tripletValue(std::string_view(digits).substr(static_cast<std::size_t>(n - 1) * kPieceWidth, kPieceWidth));
}

namespace {

bool isDigitIn(char c, unsigned base)
{
    if (base == 16)
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    // For base 8 or 10 the accepted range runs from '0' to one below '0'+base, so base 8 takes
    // '0'..'7'.
    return c >= '0' && c < static_cast<char>('0' + base);
}

unsigned digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    // Reached only for hex letters that isDigitIn already accepted: 'a' or 'A' gives 10, 'f' gives
    // 15.
    return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// One number of a dotted address as the C library reads it (base from its prefix); stops at the first
// character that is not a digit of that base. nullopt when the value does not fit 32 bits.
std::optional<std::uint64_t> readNumber(std::string_view text, std::size_t& pos)
{
    unsigned base = 10;
    // A leading 0 switches to octal, so "010" reads as 8; "09" reads 0 and stops at the '9', which
    // parseDottedAddress then rejects as trailing text.
    if (text[pos] == '0') {
        base = 8;
        // "0x" counts as a prefix only when a hex digit follows; otherwise the number is the 0 before it.
        if (pos + 2 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
            std::isxdigit(static_cast<unsigned char>(text[pos + 2]))) {
            base = 16;
            pos += 2;
        }
    }
    std::uint64_t value = 0;
    while (pos < text.size() && isDigitIn(text[pos], base)) {
        value = value * base + digitValue(text[pos]);
        // Stopping once the value passes 32 bits keeps value*base within 64 bits on the next step,
        // however many digits follow.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
        ++pos;
    }
    return value;
}

} // namespace

std::optional<std::uint32_t> parseDottedAddress(std::string_view text)
{
    std::array<std::uint64_t, 4> parts{};
    std::size_t count = 0;
    std::size_t pos = 0;
    for (;;) {
        // Each number must begin with a decimal digit, so an empty text, a leading dot, two dots
        // in a row or a trailing dot all fail.
        if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
            return std::nullopt;
        const auto value = readNumber(text, pos);
        if (!value)
            return std::nullopt;
        parts[count++] = *value;
        if (pos < text.size() && text[pos] == '.') {
            // Only the last number may exceed one byte, and a dot after a fourth number would
            // start a fifth, which is refused.
            if (count == 4 || *value > 0xFF)
                return std::nullopt;
            ++pos;
            continue;
        }
        break;
    }
    // Like the C library, whitespace ends the address and whatever follows it is not looked at.
    if (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])))
        return std::nullopt;
    const std::uint64_t last = parts[count - 1];
    // The last number fills the bytes the earlier ones leave: one number may use all 32 bits, two
    // leave 24 (0xFFFFFF), three leave 16, four leave 8.
    const std::uint64_t lastLimit = 0xFFFFFFFFu >> (8 * (count - 1));
    if (last > lastLimit)
        return std::nullopt;
    std::uint64_t address = last;
    // Earlier number i becomes byte 3-i counting from the low end: "10.1" gives 10<<24 | 1 =
    // 0x0A000001, which dottedAddressText writes as 10.0.0.1.
    for (std::size_t i = 0; i + 1 < count; ++i)
        address |= parts[i] << (8 * (3 - i));
    if (address == 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(address);
}

bool isUsableUnitAddress(std::string_view text)
{
    return parseDottedAddress(text).has_value();
}

std::string dottedAddressText(std::uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

} // namespace relvo
