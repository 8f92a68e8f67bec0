#pragma once
// Dotted IPv4 address text: checking it, turning it into the fixed-width twelve-digit normal form
// (192.168.0.7 -> 192168000007) and taking octets out of it; plus the address parser the protocol uses to
// decide whether a typed target address can be contacted at all.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace relvo {

// Every failure of the address routines; what() is the message shown to the user.
class IpAddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed assertion of the address routines or of the address edit control: what() is the message followed by
// the source and line, in the form "%s (%s, line %d)", as the control and its callers have always shown it.
class IpAddressAssertion : public IpAddressError {
public:
    // Raised by the routines below (source "Components\ipEdit\UIPAddrUtils").
    IpAddressAssertion(const std::string& message, int line);
    IpAddressAssertion(const std::string& message, std::string_view source, int line);
    const std::string& message() const { return message_; }
    const std::string& source() const { return source_; }
    int line() const { return line_; }

private:
    std::string message_;
    std::string source_;
    int line_;
};

// The n-th piece (1-based) of text split at separator; empty when the text has fewer pieces or n < 1.
std::string NthPiece(std::string_view text, int n, char separator);

// How many times c occurs in text.
int CountChar(std::string_view text, char c);

// text without any of the characters in chars.
std::string RemoveChars(std::string_view text, std::string_view chars);

// True when every character is '0'..'9' (true for an empty text).
bool AllDigits(std::string_view text);

// The twelve-digit normal form of a dotted address; throws IpAddressError / IpAddressAssertion.
std::string NormalizeIPString(const std::string& ipText);

// Checks a normal form (ipText is the dotted text it came from, for the messages); throws on failure.
void CheckIPDigits(const std::string& digits, const std::string& ipText);

// NormalizeIPString followed by CheckIPDigits.
void ValidateIPString(const std::string& ipText);

// Validates ipText, then returns octet n (1..4); 0 for any other n.
int IPOctet(const std::string& ipText, int n);

// The address the way the system's dotted-address parser (inet_addr) reads it, in host byte order: one to four
// numbers separated by dots, each decimal, octal (leading 0) or hexadecimal (leading 0x), the last one filling
// the remaining bytes. std::nullopt when the text is not such an address, and also for 255.255.255.255, which
// that parser cannot tell apart from its failure value.
std::optional<std::uint32_t> parseDottedAddress(std::string_view text);

// True when parseDottedAddress accepts the text: the check made before a unit is contacted.
bool isUsableUnitAddress(std::string_view text);

// Canonical a.b.c.d text of an address in host byte order.
std::string dottedAddressText(std::uint32_t address);

} // namespace relvo
