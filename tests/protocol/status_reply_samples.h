#pragma once
// Status replies for the tests of the reply and of the panel model.

#include "model/text_field.h"
#include "protocol/status_reply.h"

#include <cstring>
#include <string>

namespace relvo::test {

inline TStatusReply blankReply()
{
    return zeroed<TStatusReply>();
}

// A whole reply from a two-meter unit with every field set.
inline TStatusReply fullReply()
{
    TStatusReply r = blankReply();
    for (int i = 0; i < kOutletCount; ++i) {
        r.outletState[i] = static_cast<std::uint8_t>(i % 2);
        r.outletPresent[i] = 1;
        setText(r.outletName[i], "Socket " + std::to_string(i + 1));
    }
    r.current1 = 1.26f;
    r.current2 = 0.74f;
    r.delayTime = 3;
    r.cycleTime = 12;
    setText(r.unitName, "Rack A");
    const std::uint8_t key[6] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    std::memcpy(r.unitKey, key, sizeof key);
    r.voltage = 229.96f;
    r.power = 401.04f;
    r.energy = 12.3456f;
    setText(r.energySince, "01/02/2025 08:30");
    return r;
}

} // namespace relvo::test
