// Fuzz target: arbitrary bytes as the reply to every download request. Applying a reply must neither crash nor
// touch anything outside the element it answers, must leave the record whole when the reply is too short, and may
// take a status or refuse a firmware only at the first step.
#include "model/config_sections.h"
#include "protocol/section_transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

relvo::TConfigRecord markedRecord()
{
    relvo::TConfigRecord r = relvo::zeroRecord();
    std::memset(static_cast<void*>(&r), 0xA5, sizeof r);
    return r;
}

// Every byte outside [from, from + size) is as in the marked record.
bool untouchedOutside(const relvo::TConfigRecord& r, std::size_t from, std::size_t size)
{
    const auto bytes = relvo::recordBytes(r);
    const auto marked = [](std::uint8_t b) { return b == 0xA5; };
    return std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(from), marked) &&
           std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from + size), bytes.end(), marked);
}

void applyToEveryElement(std::span<const std::uint8_t> reply)
{
    using namespace relvo;
    for (const SectionInfo& s : kSections) {
        // Every index a download sends, and one past either end that no download sends.
        for (int index = -1; index <= s.elementCount + 1; ++index) {
            TConfigRecord rec = markedRecord();
            const ReplyVerdict v = applySectionReply(rec, s, index, reply);
            const int slot = downloadSlot(s, index);
            switch (v.effect) {
            case ReplyEffect::Stored:
            case ReplyEffect::BadFirmware:
                check(slot >= 0 && reply.size() >= sectionReplySize(s));
                check(v.effect == ReplyEffect::Stored || s.number == kVersionSection);
                check(untouchedOutside(rec, s.offset + s.elementSize * static_cast<std::size_t>(slot), s.elementSize));
                break;
            case ReplyEffect::Status:
                check(s.number == kVersionSection && reply.size() == kStatusReplySize);
                check(untouchedOutside(rec, 0, 0));
                break;
            case ReplyEffect::Missing:
                check(slot < 0 || reply.size() < sectionReplySize(s));
                check(untouchedOutside(rec, 0, 0));
                break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    applyToEveryElement(std::span<const std::uint8_t>(data, size));
    return 0;
}
