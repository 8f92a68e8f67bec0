/*
 * Turns a unit's raw status reply into the packed TStatusReply, turns it back into bytes, and
 * decodes it into a StatusView for display. Parsing fills with zeros whatever the reply did not
 * reach, so a short reply decodes as zero readings. statusCoverage, given the same reply length,
 * is how a caller tells those zeros apart from real values.
 */
#include "protocol/status_reply.h"

#include "storage/field_text.h"
#include "model/text_field.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace relvo {

TStatusReply parseStatusReply(std::span<const std::uint8_t> bytes)
{
    TStatusReply reply;
    // Zeroing first makes every byte past a short reply read as zero. The copy stops at 255 bytes,
    // so extra bytes are dropped: a 100-byte reply fills result, the states, the present flags and
    // part of the names, and leaves the rest zero.
    std::memset(static_cast<void*>(&reply), 0, sizeof reply);
    // An empty span may carry a null data pointer, which memcpy must not receive even with a zero
    // size.
    if (!bytes.empty())
        std::memcpy(static_cast<void*>(&reply), bytes.data(), std::min(bytes.size(), sizeof reply));
    return reply;
}

TStatusReply parseStatusReply(const QByteArray& bytes)
{
    return parseStatusReply(byteSpan(bytes));
}

QByteArray statusReplyBytes(const TStatusReply& reply)
{
    return QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply);
}

bool isTransientState(std::uint8_t code)
{
    // Inclusive range over the enum: reboot, cycle, pending on and pending cycle; off (0), on (1)
    // and any code above 5 are settled.
    return code >= kOutletReboot && code <= kOutletPendCycle;
}

bool StatusView::needsPolling() const
{
    // Only shown outlets count: a hidden outlet stuck in state 3 does not keep the panel polling.
    return std::any_of(outlets.begin(), outlets.end(),
                       [](const OutletStatus& o) { return o.present && isTransientState(o.state); });
}

StatusView decodeStatusReply(const TStatusReply& reply)
{
    StatusView v;
    // Any nonzero result byte is a rejection, not only one particular code.
    v.accepted = reply.result == 0;
    for (int i = 0; i < kOutletCount; ++i) {
        OutletStatus& o = v.outlets[static_cast<std::size_t>(i)];
        o.state = reply.outletState[i];
        // A present byte of 2 or 255 counts as hidden.
        o.present = reply.outletPresent[i] == 1;
        o.name = fieldText(reply.outletName[i]);
    }
    v.current1 = reply.current1;
    v.current2 = reply.current2;
    v.delayTime = reply.delayTime;
    v.cycleTime = reply.cycleTime;
    v.unitName = fieldText(reply.unitName);
    std::copy(std::begin(reply.unitKey), std::end(reply.unitKey), v.key.begin());
    v.voltage = reply.voltage;
    v.power = reply.power;
    v.energy = reply.energy;
    v.energySince = fieldText(reply.energySince);
    return v;
}

StatusCoverage statusCoverage(std::size_t replyBytes)
{
    // A field counts only when its last byte is in: unitKey sits at 216 with 6 bytes, so it needs
    // a reply of at least 222 bytes.
    const auto arrived = [replyBytes](std::size_t offset, std::size_t size) { return offset + size <= replyBytes; };
#define RELVO_ARRIVED(field) arrived(offsetof(TStatusReply, field), sizeof(TStatusReply::field))
    StatusCoverage c;
    c.result = RELVO_ARRIVED(result);
    for (std::size_t i = 0; i < kOutletCount; ++i) {
        // Array elements are judged one by one, so a reply cut inside an array covers its first
        // entries: 12 bytes give all eight states (offsets 1..8) but only present flags 0 to 2
        // (offsets 9..11).
        c.outletState[i] = arrived(offsetof(TStatusReply, outletState) + i, 1);
        c.outletPresent[i] = arrived(offsetof(TStatusReply, outletPresent) + i, 1);
        c.outletName[i] = arrived(offsetof(TStatusReply, outletName) + i * kStatusNameSize, kStatusNameSize);
    }
    c.current1 = RELVO_ARRIVED(current1);
    c.current2 = RELVO_ARRIVED(current2);
    c.delayTime = RELVO_ARRIVED(delayTime);
    c.cycleTime = RELVO_ARRIVED(cycleTime);
    c.unitName = RELVO_ARRIVED(unitName);
    c.unitKey = RELVO_ARRIVED(unitKey);
    c.voltage = RELVO_ARRIVED(voltage);
    c.power = RELVO_ARRIVED(power);
    c.energy = RELVO_ARRIVED(energy);
    c.energySince = RELVO_ARRIVED(energySince);
#undef RELVO_ARRIVED
    return c;
}

} // namespace relvo
