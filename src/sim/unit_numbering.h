#pragma once
// How a simulated unit frames requests and numbers the fields that its replies and its set requests count
// differently: the exact inverse of the utility's conversions, so a download after an upload returns the record.
//   - timed-event applyTo: replies name outlet targets 0..7 one lower (outlet 1 as 255); groups as stored;
//   - timed-event year: set requests count from 2000, the unit keeps (and replies) the count from 1900;
//   - time year: set requests carry the full year, replies the year less 1900.

#include "model/config_sections.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace relvo {

// Plain length of a request as the unit expects it after reading its head: "G" 45; "S" 45 + the section's payload
// (one user record for Users, the version block for the reboot, nothing for the energy reset); "C" 47 for the
// switching sub-commands 2..4, else 45. Unknown selectors are taken as 45.
std::size_t requestPlainLength(std::uint8_t command, int selector);

// Plain bytes of the payload of an "S" request with this selector.
std::size_t setPayloadLength(int selector);

// One element as the record holds it, turned into the unit's reply numbering (in place).
void toReplyNumbering(const SectionInfo& section, std::span<std::uint8_t> element);

// A set request's payload for the section, turned into the numbering the record holds (in place).
void fromSetNumbering(const SectionInfo& section, std::span<std::uint8_t> payload);

} // namespace relvo
