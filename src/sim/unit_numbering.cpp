/*
 * Frames incoming requests and converts fields between the numbering a stored record uses and the
 * numbering of the unit's replies and set requests. requestPlainLength works out a request's
 * length from its command and selector, using setPayloadLength for "S" requests. toReplyNumbering
 * rewrites one element in place before it is sent, and fromSetNumbering rewrites a whole set
 * payload in place before it is stored.
 */
#include "sim/unit_numbering.h"

#include "protocol/protocol_constants.h"
#include "protocol/request_block.h"
#include "protocol/section_transfer.h"

namespace relvo {

namespace {
constexpr std::size_t kEventYear = offsetof(TTimedEvent, year);
constexpr std::size_t kEventApplyTo = offsetof(TTimedEvent, applyTo);
constexpr std::size_t kTimeYear = offsetof(TTimeSettings, year);
constexpr int kFirstSwitchCommand = 2;
constexpr int kLastSwitchCommand = 4;
constexpr std::size_t kSwitchPayload = 2; // delay and cycle time

std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at)
{
    // Little-endian: bytes 0x34, 0x12 read as 0x1234.
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void writeU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xff);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
} // namespace

std::size_t setPayloadLength(int selector)
{
    // Users is checked before the section lookup because a set carries one user record, not the
    // whole section; selectors that are neither a section nor the reboot give 0.
    if (selector == kUsersSection)
        return sizeof(TUserRecord);
    if (const SectionInfo* s = sectionByNumber(selector))
        return s->size;
    if (selector == kRebootSelector)
        return sizeof(TVersionBlock);
    return 0;
}

std::size_t requestPlainLength(std::uint8_t command, int selector)
{
    if (command == kCommandSet)
        return requestLength(setPayloadLength(selector));
    if (command == kCommandControl && selector >= kFirstSwitchCommand && selector <= kLastSwitchCommand)
        return requestLength(kSwitchPayload);
    return kRequestHeadSize;
}

void toReplyNumbering(const SectionInfo& section, std::span<std::uint8_t> element)
{
    if (section.number == kTimeSection)
        writeU16(element, kTimeYear, static_cast<std::uint16_t>(readU16(element, kTimeYear) - kUnitYearBase));
    if (section.number == kEventsSection) {
        std::uint8_t& target = element[kEventApplyTo];
        // Only outlet targets are lowered; target 0 wraps to 255, and targets at or above
        // kOutletCount are left as stored.
        if (target < kOutletCount)
            target = static_cast<std::uint8_t>(target - 1);
    }
}

void fromSetNumbering(const SectionInfo& section, std::span<std::uint8_t> payload)
{
    if (section.number != kEventsSection)
        return;
    // Only whole elements are shifted; bytes of a trailing partial element are left as they are.
    for (std::size_t at = 0; at + section.elementSize <= payload.size(); at += section.elementSize)
        payload[at + kEventYear] = static_cast<std::uint8_t>(payload[at + kEventYear] + kSetEventYearShift);
}

} // namespace relvo
