// The status reply: its layout, parsing of replies of any length, the decoded view, the panel's texts, colours
// and rows, and the decision to ask again.
#include "model/text_field.h"
#include "protocol/status_reply.h"

#include "status_reply_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace relvo {
namespace {

using test::blankReply;
using test::fullReply;

// Copies the struct's bytes in memory order, so a TStatusReply serves as its own wire image; the
// size check below pins that image at 255 bytes.
std::vector<std::uint8_t> bytesOf(const TStatusReply& r)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    return {p, p + sizeof r};
}

TEST(StatusReplyTest, AWholeReplyParsesIntoEveryField)
{
    const std::vector<std::uint8_t> bytes = bytesOf(fullReply());
    ASSERT_EQ(bytes.size(), 255u);
    // Takes the whole path a received reply takes: raw bytes are parsed into the struct, and the
    // struct is decoded into the view.
    const StatusView v = decodeStatusReply(parseStatusReply(bytes));
    EXPECT_TRUE(v.accepted);
    // fullReply sets each outlet's state to its index modulo 2, so outlet 0 has state 0 and outlet
    // 7 has state 1.
    EXPECT_EQ(v.outlets[0].state, 0);
    EXPECT_EQ(v.outlets[7].state, 1);
    EXPECT_TRUE(v.outlets[3].present);
    // Names are numbered from 1, so index 4 carries "Socket 5".
    EXPECT_EQ(v.outlets[4].name, QStringLiteral("Socket 5"));
    EXPECT_EQ(v.current1, 1.26f);
    EXPECT_EQ(v.current2, 0.74f);
    // Both currents are non-zero in this reply, so the view must not report a single meter.
    EXPECT_FALSE(v.singleMeter());
    EXPECT_EQ(v.delayTime, 3);
    EXPECT_EQ(v.cycleTime, 12);
    EXPECT_EQ(v.unitName, QStringLiteral("Rack A"));
    EXPECT_EQ(v.key, (UnitKey{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}));
    EXPECT_EQ(v.energySince, QStringLiteral("01/02/2025 08:30"));
}

TEST(StatusReplyTest, FieldsSitAtTheirWireOffsets)
{
    // Reads the little-endian bytes where the layout puts them, independently of the struct.
    const std::vector<std::uint8_t> b = bytesOf(fullReply());
    float current1 = 0;
    float energy = 0;
    // Result sits at 0, eight state bytes at 1, eight presence bytes at 9 and eight 21-byte names
    // at 17, so current1 starts at 17 + 8 × 21 = 185. Then come current2 at 189, the one-byte
    // times at 193 and 194, the 21-byte unit name at 195, six key bytes at 216, voltage at 222,
    // power at 226, energy at 230, and the 21-byte energySince, which ends at 255.
    std::memcpy(&current1, &b[185], 4);
    std::memcpy(&energy, &b[230], 4);
    EXPECT_EQ(current1, 1.26f);
    EXPECT_EQ(energy, 12.3456f);
    EXPECT_EQ(b[193], 3);
    EXPECT_EQ(b[194], 12);
    EXPECT_EQ(b[216], 0xde);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[195])), "Rack A");
    // Outlet names start at 17 and take 21 bytes each, so the third name starts at 17 + 21 × 2 =
    // 59.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[17 + 21 * 2])), "Socket 3");
    // The key starts at 216 and is six bytes long, so the first byte past it is 222.
    EXPECT_EQ(kStatusKeyEnd, 222u);
}

TEST(StatusReplyTest, AShortReplyCountsItsMissingBytesAsZero)
{
    std::vector<std::uint8_t> bytes = bytesOf(fullReply());
    // The unit name starts at 195, so 199 bytes keep only its first four characters, and every
    // byte from 199 on counts as zero.
    bytes.resize(199); // ends inside the unit name
    const TStatusReply r = parseStatusReply(bytes);
    const StatusView v = decodeStatusReply(r);
    EXPECT_EQ(v.current1, 1.26f) << "bytes that came are used";
    EXPECT_EQ(v.unitName, QStringLiteral("Rack")) << "the name is cut where the reply ended";
    // The key, voltage, energy and energySince all lie past byte 199, so they decode as zero or
    // empty.
    EXPECT_EQ(v.key, UnitKey{});
    EXPECT_EQ(v.voltage, 0.0f);
    EXPECT_EQ(v.energy, 0.0f);
    EXPECT_TRUE(v.energySince.isEmpty());

    // With no bytes at all the result byte is zero too, and zero is the accepted value.
    const StatusView none = decodeStatusReply(parseStatusReply(std::span<const std::uint8_t>()));
    EXPECT_TRUE(none.accepted) << "an empty buffer is all zero bytes";
    EXPECT_EQ(none.outlets[0].name, QString());
}

TEST(StatusReplyTest, BytesPastTheLayoutAreIgnored)
{
    std::vector<std::uint8_t> bytes = bytesOf(fullReply());
    // Pads the reply to 400 bytes with a non-zero filler; only the first 255 belong to the layout,
    // so the last field must decode as before.
    bytes.resize(400, 0x5a);
    const StatusView v = decodeStatusReply(parseStatusReply(bytes));
    EXPECT_EQ(v.energySince, QStringLiteral("01/02/2025 08:30"));
}

TEST(StatusReplyTest, TextsWithoutAZeroByteStopAtTheEndOfTheirArray)
{
    TStatusReply r = fullReply();
    // Every byte of these 21-byte arrays is non-zero, so the decoder must stop at the array's
    // size. For energySince, reading on would run past the 255-byte reply.
    std::memset(r.outletName[7], 'N', sizeof r.outletName[7]);
    std::memset(r.unitName, 'U', sizeof r.unitName);
    std::memset(r.energySince, 'S', sizeof r.energySince); // the last field: nothing follows in the reply
    const StatusView v = decodeStatusReply(parseStatusReply(bytesOf(r)));
    EXPECT_EQ(v.outlets[7].name, QString(21, QLatin1Char('N')));
    EXPECT_EQ(v.unitName, QString(21, QLatin1Char('U')));
    EXPECT_EQ(v.energySince, QString(21, QLatin1Char('S')));
}

TEST(StatusReplyTest, AnyNonZeroFirstByteIsARefusal)
{
    // Only a zero result byte counts as accepted; each of 1, 2 and 255 must be refused.
    for (const int first : {1, 2, 255}) {
        TStatusReply r = fullReply();
        r.result = static_cast<std::uint8_t>(first);
        EXPECT_FALSE(decodeStatusReply(r).accepted) << first;
    }
}

TEST(StatusReplyTest, TheBytesOfAReplyRoundTrip)
{
    const TStatusReply r = fullReply();
    // statusReplyBytes writes the struct out as 255 bytes, and parsing them must give back the
    // same struct byte for byte.
    const QByteArray bytes = statusReplyBytes(r);
    ASSERT_EQ(bytes.size(), 255);
    const TStatusReply back = parseStatusReply(bytes);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(StatusReplyTest, AReplyCoversExactlyTheFieldsItCarriedWhole)
{
    // Every field in wire order; a reply of n bytes covers a leading run of them.
    using Field = std::function<bool(const StatusCoverage&)>;
    // Each entry pairs a field's name with a getter on the coverage. The list is built in wire
    // order, so a field's index is its rank in the reply.
    std::vector<std::pair<std::string, Field>> fields{{"result", [](const StatusCoverage& c) { return c.result; }}};
    for (std::size_t i = 0; i < kOutletCount; ++i)
        fields.emplace_back("state " + std::to_string(i + 1),
                            [i](const StatusCoverage& c) { return c.outletState[i]; });
    for (std::size_t i = 0; i < kOutletCount; ++i)
        fields.emplace_back("present " + std::to_string(i + 1),
                            [i](const StatusCoverage& c) { return c.outletPresent[i]; });
    for (std::size_t i = 0; i < kOutletCount; ++i)
        fields.emplace_back("name " + std::to_string(i + 1), [i](const StatusCoverage& c) { return c.outletName[i]; });
    // Pointers to members give the ten fields after the names one shared lambda shape.
    const std::pair<const char*, bool StatusCoverage::*> rest[] = {
        {"current1", &StatusCoverage::current1},   {"current2", &StatusCoverage::current2},
        {"delayTime", &StatusCoverage::delayTime}, {"cycleTime", &StatusCoverage::cycleTime},
        {"unitName", &StatusCoverage::unitName},   {"unitKey", &StatusCoverage::unitKey},
        {"voltage", &StatusCoverage::voltage},     {"power", &StatusCoverage::power},
        {"energy", &StatusCoverage::energy},       {"energySince", &StatusCoverage::energySince},
    };
    for (const auto& [name, member] : rest)
        fields.emplace_back(name, [member](const StatusCoverage& c) { return c.*member; });
    // 1 result + 8 states + 8 presence flags + 8 names + 10 later fields = 35.
    ASSERT_EQ(fields.size(), 35u);

    // A field is covered only when all its bytes have arrived. 37 bytes end one short of the first
    // name (bytes 17 to 37), giving 17 fields, and 38 bytes cover it. 184 bytes hold seven names
    // (24 fields), and 188 bytes still lack current1's last byte. 215 miss the unit name's last
    // byte, 221 miss the key's, and 254 miss energySince's; 255 bytes and more cover all 35.
    const struct {
        std::size_t bytes;
        std::size_t covered; // how many leading fields
    } cases[] = {
        {0, 0},    {1, 1},    {2, 2},    {9, 9},    {16, 16},  {17, 17},  {37, 17},  {38, 18},  {184, 24},
        {185, 25}, {188, 25}, {189, 26}, {193, 27}, {194, 28}, {195, 29}, {215, 29}, {216, 30}, {221, 30},
        {222, 31}, {226, 32}, {230, 33}, {234, 34}, {254, 34}, {255, 35}, {400, 35},
    };
    for (const auto& c : cases) {
        const StatusCoverage coverage = statusCoverage(c.bytes);
        for (std::size_t f = 0; f < fields.size(); ++f)
            EXPECT_EQ(fields[f].second(coverage), f < c.covered) << c.bytes << " bytes, " << fields[f].first;
        // whole() holds only when every one of the 35 fields is covered, which here means from 255
        // bytes on.
        EXPECT_EQ(coverage.whole(), c.covered == fields.size()) << c.bytes;
    }
}

} // namespace
} // namespace relvo
