// The pure section transfers: which elements a download asks for, how one reply lands in the record, and how an
// upload packs each section.
#include "model/text_field.h"
#include "protocol/section_transfer.h"
#include "storage/block_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace relvo {
namespace {

const SectionInfo& section(int number)
{
    return *sectionByNumber(number);
}

// An element as a unit sends it: plain bytes, zero padding, enciphered.
std::vector<std::uint8_t> enciphered(const void* element, std::size_t size)
{
    // The buffer is the element's size rounded up to whole cipher blocks and starts zeroed, so the
    // tail past the element is zero padding; EncryptBuffer is told only the plain length. For the
    // web settings this gives the 16 bytes that section 7's reply size expects.
    std::vector<std::uint8_t> bytes(roundUpToBlock(static_cast<std::int64_t>(size)), 0);
    std::memcpy(bytes.data(), element, size);
    EncryptBuffer(bytes, static_cast<std::int32_t>(size));
    return bytes;
}

// The second argument matters only for the users section. For section 4 it asks for slots 0
// through that count, capped at slot 15: 3 gives 0..3, and 16 and 255 both stop at 15. Section 3
// starts its outlets at index 1, and single-element sections ask for index 0 alone.
TEST(DownloadPlan, IndicesOfEachStep)
{
    EXPECT_EQ(downloadIndices(section(1), 0), std::vector<int>{0});
    EXPECT_EQ(downloadIndices(section(3), 0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(downloadIndices(section(4), 0), std::vector<int>{0});
    EXPECT_EQ(downloadIndices(section(4), 3), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(downloadIndices(section(4), 16).size(), 16u);
    EXPECT_EQ(downloadIndices(section(4), 16).back(), 15);
    EXPECT_EQ(downloadIndices(section(4), 255).back(), 15);
    EXPECT_EQ(downloadIndices(section(5), 0).size(), 8u);
    EXPECT_EQ(downloadIndices(section(13), 0).back(), 15);
    EXPECT_EQ(downloadIndices(section(14), 0).size(), 16u);
    EXPECT_EQ(downloadIndices(section(10), 0), std::vector<int>{0});
}

// For outlets, the reply slot is the index less one, so 1..8 map to 0..7 and 0 or 9 fall outside
// as -1. Users map index to slot directly up to 15. A single-element section such as 2 has no slot
// for index 1.
TEST(DownloadPlan, OutletIndexOneLandsInTheFirstOutlet)
{
    EXPECT_EQ(downloadSlot(section(3), 1), 0);
    EXPECT_EQ(downloadSlot(section(3), 8), 7);
    EXPECT_EQ(downloadSlot(section(3), 0), -1);
    EXPECT_EQ(downloadSlot(section(3), 9), -1);
    EXPECT_EQ(downloadSlot(section(4), 15), 15);
    EXPECT_EQ(downloadSlot(section(4), 16), -1);
    EXPECT_EQ(downloadSlot(section(2), 1), -1);
}

// Each size is one element after encipherment, so it is a whole number of 16-byte blocks. The
// users element packs into 123 plain bytes (168 less the 45-byte request head below) and is
// answered with 128.
TEST(DownloadPlan, ReplySizesAreTheEncipheredElements)
{
    const std::pair<int, std::size_t> sizes[] = {{1, 16}, {2, 64},  {3, 48},   {4, 128}, {5, 32},  {6, 64},  {7, 16},
                                                 {8, 16}, {9, 144}, {10, 224}, {11, 32}, {12, 32}, {13, 32}, {14, 32}};
    for (const auto& [number, size] : sizes)
        EXPECT_EQ(sectionReplySize(section(number)), size) << number;
}

TEST(ApplyReply, AWholeReplyReplacesTheElement)
{
    TConfigRecord rec = zeroRecord();
    TOutletSettings outlet{};
    setText(outlet.name, "Router");
    outlet.autoPingCount = 7;
    const auto reply = enciphered(&outlet, sizeof outlet);
    EXPECT_EQ(applySectionReply(rec, section(3), 1, reply).effect, ReplyEffect::Stored);
    EXPECT_EQ(textOf(rec.outlets[0].name), "Router");
    EXPECT_EQ(rec.outlets[0].autoPingCount, 7);
    EXPECT_EQ(rec.outlets[1].name[0], 0);
}

// Section 2 packs 55 plain bytes (100 less 45), but its enciphered reply is 64. Even a reply of
// exactly the plain size, or one byte short of the full reply, counts as Missing and leaves the
// record untouched.
TEST(ApplyReply, AShortReplyLeavesTheElementAsItWas)
{
    TConfigRecord rec = zeroRecord();
    setText(rec.device.deviceName, "Before");
    TDeviceSettings device{};
    setText(device.deviceName, "After");
    const auto reply = enciphered(&device, sizeof device);
    for (const std::size_t n : {std::size_t{0}, std::size_t{2}, std::size_t{55}, reply.size() - 1}) {
        const auto verdict = applySectionReply(rec, section(2), 0, std::span(reply).first(n));
        EXPECT_EQ(verdict.effect, ReplyEffect::Missing) << n;
        EXPECT_EQ(textOf(rec.device.deviceName), "Before") << n;
    }
}

// The 40 trailing 0xEE bytes are never deciphered into the record. The telnet field that follows
// the web block in the record stays zero.
TEST(ApplyReply, BytesPastTheEncipheredElementAreIgnored)
{
    TConfigRecord rec = zeroRecord();
    TWebSettings web{1, 8080, 0};
    auto reply = enciphered(&web, sizeof web);
    reply.insert(reply.end(), 40, 0xEE);
    EXPECT_EQ(applySectionReply(rec, section(7), 0, reply).effect, ReplyEffect::Stored);
    EXPECT_EQ(static_cast<int>(rec.web.webPort), 8080);
    EXPECT_EQ(rec.telnet.telnetEnable, 0) << "nothing past the element";
}

// Only the first step treats a two-byte reply as a status: bytes 3, 0 read as status 3, and the
// version block keeps its userCount of 5. The same two bytes at section 2 are simply too short.
TEST(ApplyReply, TwoBytesAtTheFirstStepAreAStatusAndChangeNothing)
{
    TConfigRecord rec = zeroRecord();
    rec.version.userCount = 5;
    const std::uint8_t status[] = {3, 0};
    const auto verdict = applySectionReply(rec, section(1), 0, status);
    EXPECT_EQ(verdict.effect, ReplyEffect::Status);
    EXPECT_EQ(verdict.status, 3);
    EXPECT_EQ(rec.version.userCount, 5);
    EXPECT_EQ(applySectionReply(rec, section(2), 0, status).effect, ReplyEffect::Missing)
        << "later steps have no status replies";
}

// A reply that fails the firmware check is reported as BadFirmware, yet its block is still stored.
// userCount becomes 4, replacing the 2 from the first, accepted reply.
TEST(ApplyReply, TheFirmwareCheckKeepsTheNewVersionBlock)
{
    TConfigRecord rec = zeroRecord();
    TVersionBlock v{};
    v.userCount = 2;
    v.firmwareCheckA = 0;
    v.firmwareCheckB = 1;
    EXPECT_EQ(applySectionReply(rec, section(1), 0, enciphered(&v, sizeof v)).effect, ReplyEffect::Stored);
    v.firmwareCheckB = 0;
    v.userCount = 4;
    EXPECT_EQ(applySectionReply(rec, section(1), 0, enciphered(&v, sizeof v)).effect, ReplyEffect::BadFirmware);
    EXPECT_EQ(rec.version.userCount, 4);
    EXPECT_EQ(rec.version.firmwareCheckB, 0);
}

// A wire year of 125 is stored as 1900 + 125 = 2025 in the time section. Event years, by contrast,
// are kept as received.
TEST(ApplyReply, TheTimeYearCountsFrom1900OnTheWire)
{
    TConfigRecord rec = zeroRecord();
    TTimeSettings t{};
    t.year = 125;
    ASSERT_EQ(applySectionReply(rec, section(11), 0, enciphered(&t, sizeof t)).effect, ReplyEffect::Stored);
    EXPECT_EQ(static_cast<int>(rec.time.year), 2025);
}

// The table fixes how targets are mapped. 255 wraps to 0 and 0 becomes 1. 6 and 7 both become 7,
// and 8 and above are kept as received.
TEST(ApplyReply, EventTargetsAreRaisedByOneBelowEightAndYearsKept)
{
    struct Case {
        std::uint8_t received, stored;
    };
    for (const Case c : {Case{255, 0}, Case{0, 1}, Case{6, 7}, Case{7, 7}, Case{8, 8}, Case{15, 15}, Case{254, 254}}) {
        TConfigRecord rec = zeroRecord();
        TTimedEvent e{};
        e.applyTo = c.received;
        e.year = 125;
        ASSERT_EQ(applySectionReply(rec, section(13), 4, enciphered(&e, sizeof e)).effect, ReplyEffect::Stored);
        EXPECT_EQ(rec.events[4].applyTo, c.stored) << int(c.received);
        EXPECT_EQ(rec.events[4].year, 125);
    }
}

// Every length is the 45-byte request head plus the section's packed payload. Section 7 has a
// 4-byte payload (49), and section 13 has 16 events of 31 bytes each (45 + 496 = 541).
TEST(PackSection, PlainLengthsOfEverySetRequest)
{
    const TConfigRecord rec = zeroRecord();
    const std::pair<int, std::size_t> lengths[] = {{1, 59},  {2, 100}, {3, 373},  {4, 168}, {5, 221},
                                                   {6, 94},  {7, 49},  {8, 48},   {9, 179}, {10, 259},
                                                   {11, 74}, {12, 62}, {13, 541}, {14, 397}};
    for (const auto& [number, length] : lengths) {
        TRequestBlock block = makeRequest(kCommandSet, "admin", "kelpo", number);
        EXPECT_EQ(packSectionRequest(block, rec, section(number)), length) << number;
    }
}

// The payload layout is: read community at 45 (33 bytes), write community at 78 (33), then four
// managers of 17 bytes each, a 16-byte address and an enabled byte. That gives 111 + 4 × 17 = 179.
TEST(PackSection, SnmpEntriesFollowTheCommunitiesAt111To162)
{
    TConfigRecord rec = zeroRecord();
    setText(rec.snmp.readCommunity, "public");
    setText(rec.snmp.writeCommunity, "private");
    for (int m = 0; m < kSnmpManagers; ++m) {
        setText(rec.snmp.managers[m].address, "10.0.0." + std::to_string(m + 1));
        rec.snmp.managers[m].enabled = static_cast<std::uint8_t>(m % 2);
    }
    TRequestBlock block = makeRequest(kCommandSet, "admin", "kelpo", 9);
    ASSERT_EQ(packSectionRequest(block, rec, section(9)), 179u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
    EXPECT_EQ(textAt(bytes + 45, 33), "public");
    EXPECT_EQ(textAt(bytes + 78, 33), "private");
    const std::size_t at[] = {111, 128, 145, 162};
    for (int m = 0; m < kSnmpManagers; ++m) {
        EXPECT_EQ(textAt(bytes + at[m], 16), "10.0.0." + std::to_string(m + 1));
        EXPECT_EQ(bytes[at[m] + 16], m % 2);
    }
}

// The year is byte 26 of each 31-byte event, and 100 is subtracted modulo 256. So 110 goes as 10,
// 50 as 206 and 0 as 156. Only the packed copy changes; the record still holds 110.
TEST(PackSection, EventYearsAreSentLessOneHundredInTheCopyOnly)
{
    TConfigRecord rec = zeroRecord();
    rec.events[0].year = 110;
    rec.events[1].year = 50;
    rec.events[2].applyTo = 3;
    TRequestBlock block = makeRequest(kCommandSet, "admin", "kelpo", 13);
    packSectionRequest(block, rec, section(13));
    const auto year = [&](int e) { return block.payload[31 * e + 26]; };
    EXPECT_EQ(year(0), 10);
    EXPECT_EQ(year(1), 206);
    EXPECT_EQ(year(3), 156) << "a zero year wraps too";
    EXPECT_EQ(block.payload[31 * 2 + 30], 3) << "targets go as stored";
    EXPECT_EQ(rec.events[0].year, 110);
}

// The trailing argument picks one user slot. Its index goes in payload byte 0 and its name at byte
// 1. Byte 123, just past the 123-byte record, is left zero.
TEST(PackSection, UsersGoOneRecordPerRequest)
{
    TConfigRecord rec = zeroRecord();
    setText(rec.users[2].name, "third");
    rec.users[2].index = 2;
    TRequestBlock block = makeRequest(kCommandSet, "admin", "kelpo", 4);
    EXPECT_EQ(packSectionRequest(block, rec, section(4), 2), 168u);
    EXPECT_EQ(block.payload[0], 2);
    EXPECT_EQ(textAt(block.payload + 1, 21), "third");
    EXPECT_EQ(block.payload[123], 0) << "nothing of the next user";
}

} // namespace
} // namespace relvo
