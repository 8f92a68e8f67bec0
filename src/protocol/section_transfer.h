#pragma once
// How sections travel: which elements a download asks for, how one "G" reply lands in the record, and how an
// upload packs a section into an "S" request. Pure functions over the record, shared by the engines, the
// simulated unit's tests and the fuzzer.
//
// A unit numbers things differently in its replies and in its set requests, so three fields are converted:
//   - timed-event applyTo: a reply names outlet targets one lower; the download adds one when the result stays
//     below 8 (modulo 256), the upload sends the record's value;
//   - timed-event year: a reply counts from 1900 as the record does and is stored as received; a set request
//     counts from 2000, so the upload sends the record's byte less 100 (modulo 256);
//   - time year: a reply counts from 1900, the download adds 1900; the upload sends the record's full year.

#include "model/config_record.h"
#include "model/config_sections.h"
#include "protocol/request_block.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace relvo {

// A unit's replies count the time year from 1900; its set requests count timed-event years from 2000, which is
// this many more than the record's count from 1900.
inline constexpr int kUnitYearBase = 1900;
inline constexpr int kSetEventYearShift = 100;

// The download gauge runs to the record's size.
inline constexpr int kDownloadGaugeMaximum = static_cast<int>(kConfigRecordSize);

// The highest user index a request may carry.
inline constexpr int kLastUserIndex = kUserSlots - 1;

// The index values a download sends for a section, in order. Outlets are asked as 1..8; users as 0..userCount
// (the first free slot too), at most 15; the other array sections as 0..count-1; single sections as 0.
std::vector<int> downloadIndices(const SectionInfo& section, int userCount);

// The element a reply to index lands in: index - 1 for outlets, index for the rest. -1 when index is outside
// the section.
int downloadSlot(const SectionInfo& section, int index);

// Bytes of a section reply: the element enciphered, so rounded up to whole cipher blocks.
std::size_t sectionReplySize(const SectionInfo& section);

// A unit is understood only when it reports these firmware bytes.
bool firmwareAccepted(const TVersionBlock& version);

enum class ReplyEffect {
    Stored,      // the element was replaced by the reply
    Missing,     // the reply was too short to hold the element: the element keeps what it held
    Status,      // a 2-byte status to the first step (status says which): nothing stored
    BadFirmware, // the version block was stored, but the unit's firmware is not one this program understands
};

struct ReplyVerdict {
    ReplyEffect effect = ReplyEffect::Missing;
    std::uint16_t status = 0;
};

// Applies the bytes received for one download request (section, index) to the record: deciphers a copy, and
// when it holds the whole enciphered element, stores the element and converts it from the unit's numbering.
// A reply shorter than the enciphered element changes nothing (its last block could not be deciphered); bytes
// past it are ignored. The version block (first step) alone takes a 2-byte reply as a status.
ReplyVerdict applySectionReply(TConfigRecord& record, const SectionInfo& section, int index,
                               std::span<const std::uint8_t> reply);

// Fills the payload of an "S" request for the section (for Users: the one user record of slot userSlot) from
// the record, converted to the unit's numbering, and gives the request's plain length.
std::size_t packSectionRequest(TRequestBlock& block, const TConfigRecord& record, const SectionInfo& section,
                               int userSlot = 0);

} // namespace relvo
