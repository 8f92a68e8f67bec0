// The configuration service of a simulated unit: "G" answers one element of its configuration, "S" stores a
// section (or reboots), both for an administrator of the unit's own users table only.
#include "model/config_sections.h"
#include "storage/field_text.h"
#include "model/text_field.h"
#include "protocol/protocol_constants.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "sim/simulated_unit.h"
#include "sim/unit_numbering.h"
#include "storage/block_cipher.h"

#include <algorithm>
#include <cstring>

namespace relvo {

namespace {

// The login and the reboot request carry the version block of the configuration they come from; a unit takes
// them only from a configuration of its own type.
bool sameType(const TVersionBlock& mine, const QByteArray& payload)
{
    TVersionBlock theirs;
    if (payload.size() < static_cast<qsizetype>(sizeof theirs))
        return false;
    std::memcpy(&theirs, payload.constData(), sizeof theirs);
    const float a = mine.currentRating;
    const float b = theirs.currentRating;
    return std::memcmp(&a, &b, sizeof a) == 0 && mine.inletCount == theirs.inletCount &&
           mine.hasModem == theirs.hasModem;
}

// Users in use are the leading named slots; groups in use are the named ones.
void recount(TConfigRecord& c)
{
    int users = 0;
    while (users < kUserSlots && c.users[users].name[0] != '\0')
        ++users;
    c.version.userCount = static_cast<std::uint8_t>(users);
    int groups = 0;
    for (const TGroupRecord& g : c.groups)
        groups += g.name[0] != '\0' ? 1 : 0;
    c.version.groupCount = static_cast<std::uint8_t>(groups);
}

} // namespace

SimReply SimulatedUnit::answerGet(const SimRequest& request)
{
    const SimFaults& faults = options_.faults;
    if (request.selector == kVersionSection && faults.loginStatus >= 0)
        return SimReply::withStatus(static_cast<std::uint16_t>(faults.loginStatus));
    if (const std::uint16_t status = authenticate(request.user, request.password); status != kStatusAccepted)
        return SimReply::withStatus(status);
    const SectionInfo* section = sectionByNumber(request.selector);
    const int slot = section ? downloadSlot(*section, request.index) : -1;
    if (slot < 0)
        return SimReply::withStatus(kStatusTypeMismatch);

    QByteArray reply(static_cast<qsizetype>(sectionReplySize(*section)), '\0');
    const auto element = elementBytes(state_.config, *section, slot);
    std::copy(element.begin(), element.end(), byteSpan(reply).begin());
    toReplyNumbering(*section, byteSpan(reply).first(section->elementSize));
    if (section->number == kVersionSection && faults.badFirmware)
        reply[offsetof(TVersionBlock, firmwareCheckB)] = 0;
    EncryptBuffer(byteSpan(reply), static_cast<std::int32_t>(reply.size()));
    return SimReply::withBytes(reply);
}

SimReply SimulatedUnit::answerSet(const SimRequest& request)
{
    const SimFaults& faults = options_.faults;
    const int selector = request.selector;
    const bool loginLike = selector == kVersionSection || selector == kRebootSelector;
    if (loginLike && faults.loginStatus >= 0)
        return SimReply::withStatus(static_cast<std::uint16_t>(faults.loginStatus));
    if (const std::uint16_t status = authenticate(request.user, request.password); status != kStatusAccepted)
        return SimReply::withStatus(status);
    TConfigRecord& c = state_.config;
    if (loginLike) {
        if (!sameType(c.version, request.payload))
            return SimReply::withStatus(kStatusTypeMismatch);
        if (selector == kRebootSelector) {
            ++state_.reboots;
            state_.loginUsers.reset(); // the stored users decide from now on
            emit rebootRequested();
        }
        return SimReply::withStatus(kStatusAccepted);
    }

    const SectionInfo* section = sectionByNumber(selector);
    QByteArray payload = request.payload;
    if (!section || payload.size() != static_cast<qsizetype>(setPayloadLength(selector)))
        return SimReply::withStatus(kStatusTypeMismatch);
    if (faults.refuseSets.matches(selector))
        return SimReply::withStatus(static_cast<std::uint16_t>(faults.refuseStatus));
    if (faults.ignoreSets.matches(selector))
        return SimReply::withStatus(kStatusAccepted); // says Ok, keeps what it had
    if (selector == kUsersSection) {
        const int slot = static_cast<std::uint8_t>(payload[0]); // the record's own index byte
        if (slot >= kUserSlots)
            return SimReply::withStatus(kStatusTypeMismatch);
        if (faults.usersOnRestart && !state_.loginUsers) {
            state_.loginUsers.emplace();
            std::copy(std::begin(c.users), std::end(c.users), state_.loginUsers->begin());
            state_.loginUserCount = c.version.userCount;
        }
        const auto element = elementBytes(c, *section, slot);
        std::copy_n(byteSpan(payload).begin(), element.size(), element.begin());
    } else {
        fromSetNumbering(*section, byteSpan(payload));
        const auto whole = sectionBytes(c, *section);
        std::copy_n(byteSpan(payload).begin(), whole.size(), whole.begin());
    }
    recount(c);
    return SimReply::withStatus(kStatusAccepted);
}

} // namespace relvo
