/*
 * Moves configuration between the record and a unit, one element at a time. A download walks the
 * indices from downloadIndices and hands each reply to applySectionReply. That function maps the
 * index to a slot, deciphers one rounded element, copies it into the record and adjusts the year
 * and apply-to fields. On the Version step it may report a status or refused firmware instead.
 * packSectionRequest copies a section, or one user, into a request payload and returns the plain
 * length to send.
 */
#include "protocol/section_transfer.h"

#include "storage/block_cipher.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace relvo {

namespace {

// Outlets are numbered from 1 in requests; every other array from 0.
int firstIndex(const SectionInfo& section)
{
    return section.number == kOutletsSection ? 1 : 0;
}

// Adds one to the unit's value, and keeps the unit's value when the sum would reach kOutletCount;
// the 8-bit wrap turns 255 into 0, which passes the check.
std::uint8_t applyToFromUnit(std::uint8_t received)
{
    const auto next = static_cast<std::uint8_t>(received + 1);
    return next < kOutletCount ? next : received;
}

constexpr std::size_t kEventYear = offsetof(TTimedEvent, year);
constexpr std::size_t kEventApplyTo = offsetof(TTimedEvent, applyTo);

} // namespace

std::vector<int> downloadIndices(const SectionInfo& section, int userCount)
{
    int count = section.elementCount;
    if (section.number == kUsersSection)
        count = std::clamp(userCount, 0, kLastUserIndex) + 1;
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(firstIndex(section) + i);
    return indices;
}

int downloadSlot(const SectionInfo& section, int index)
{
    // An index outside the section gives -1, e.g. Outlets index 0.
    const int slot = index - firstIndex(section);
    return slot >= 0 && slot < section.elementCount ? slot : -1;
}

std::size_t sectionReplySize(const SectionInfo& section)
{
    return roundUpToBlock(static_cast<std::int64_t>(section.elementSize));
}

bool firmwareAccepted(const TVersionBlock& version)
{
    return version.firmwareCheckA == 0 && version.firmwareCheckB == 1;
}

ReplyVerdict applySectionReply(TConfigRecord& record, const SectionInfo& section, int index,
                               std::span<const std::uint8_t> reply)
{
    const bool firstStep = section.number == kVersionSection;
    // Only on the Version step do 2 bytes read as a status, low byte first; on any other section a
    // 2-byte reply falls through to Missing, as shorter than a rounded element.
    if (firstStep && reply.size() == kStatusReplySize)
        return {ReplyEffect::Status, static_cast<std::uint16_t>(reply[0] | (reply[1] << 8))};
    const int slot = downloadSlot(section, index);
    const std::size_t needed = sectionReplySize(section);
    if (slot < 0 || reply.size() < needed)
        return {ReplyEffect::Missing, 0};

    // The reply is deciphered in a scratch copy over the rounded length; only elementSize bytes
    // reach the record, so the padding of the last cipher block is dropped.
    std::array<std::uint8_t, 256> plain{};
    static_assert(sizeof(TEmailSettings) <= 256, "the largest element fits the scratch block");
    std::copy_n(reply.begin(), needed, plain.begin());
    DecryptBuffer(std::span<std::uint8_t>(plain.data(), needed), static_cast<std::int32_t>(needed));

    const auto element = elementBytes(record, section, slot);
    std::copy_n(plain.begin(), section.elementSize, element.begin());
    if (section.number == kTimeSection) // the unit counts the year from 1900
        record.time.year = static_cast<std::uint16_t>(record.time.year + kUnitYearBase);
    if (section.number == kEventsSection)
        element[kEventApplyTo] = applyToFromUnit(element[kEventApplyTo]);
    // The firmware check comes after the element is stored, so a BadFirmware verdict still leaves
    // the version bytes in the record.
    if (firstStep && !firmwareAccepted(record.version))
        return {ReplyEffect::BadFirmware, 0};
    return {ReplyEffect::Stored, 0};
}

std::size_t packSectionRequest(TRequestBlock& block, const TConfigRecord& record, const SectionInfo& section,
                               int userSlot)
{
    std::span<const std::uint8_t> source = sectionBytes(record, section);
    // For Users only one element is sent, its slot clamped to 0 to kLastUserIndex.
    if (section.number == kUsersSection)
        source = source.subspan(section.elementSize * static_cast<std::size_t>(std::clamp(userSlot, 0, kLastUserIndex)),
                                section.elementSize);
    std::copy(source.begin(), source.end(), block.payload);
    // The year is lowered only in the payload copy, in 8-bit arithmetic; the record keeps its own
    // value.
    if (section.number == kEventsSection)
        for (int e = 0; e < kTimedEvents; ++e) {
            std::uint8_t& year = block.payload[section.elementSize * static_cast<std::size_t>(e) + kEventYear];
            year = static_cast<std::uint8_t>(year - kSetEventYearShift);
        }
    // The head plus the payload bytes: one user element of n bytes gives 45 + n.
    return requestLength(source.size());
}

} // namespace relvo
