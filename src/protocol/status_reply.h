#pragma once
// TStatusReply: the 255-byte plain reply a unit gives to every control request ("C") and to the energy reset:
// outlet states and names, meters, the unit's name and key.

#include "model/config_record.h"

#include <cstddef>
#include <cstdint>

namespace relvo {

inline constexpr std::size_t kStatusReplyLength = 255;
inline constexpr std::size_t kUnitKeySize = 6;
inline constexpr std::size_t kStatusNameSize = 21;
// Meter 2 reads exactly this on a unit with a single meter.
inline constexpr float kSingleMeterMark = 9999.0f;

// Outlet state codes of a status reply.
enum OutletState : std::uint8_t {
    kOutletOff = 0,
    kOutletOn = 1,
    kOutletReboot = 2,
    kOutletCycle = 3,
    kOutletPendOn = 4,
    kOutletPendCycle = 5,
};

#pragma pack(push, 1)

struct TStatusReply {
    std::uint8_t result; // 0 = accepted; anything else: credentials rejected
    std::uint8_t outletState[kOutletCount];
    std::uint8_t outletPresent[kOutletCount]; // 1 = shown
    char outletName[kOutletCount][kStatusNameSize];
    float current1;
    float current2; // kSingleMeterMark on a single-meter unit
    std::uint8_t delayTime;
    std::uint8_t cycleTime;
    char unitName[kStatusNameSize];
    std::uint8_t unitKey[kUnitKeySize];
    float voltage;
    float power;
    float energy;
    char energySince[kStatusNameSize];
};

#pragma pack(pop)

static_assert(sizeof(TStatusReply) == kStatusReplyLength);
static_assert(offsetof(TStatusReply, result) == 0 && offsetof(TStatusReply, outletState) == 1 &&
              offsetof(TStatusReply, outletPresent) == 9 && offsetof(TStatusReply, outletName) == 17 &&
              offsetof(TStatusReply, current1) == 185 && offsetof(TStatusReply, current2) == 189 &&
              offsetof(TStatusReply, delayTime) == 193 && offsetof(TStatusReply, cycleTime) == 194 &&
              offsetof(TStatusReply, unitName) == 195 && offsetof(TStatusReply, unitKey) == 216 &&
              offsetof(TStatusReply, voltage) == 222 && offsetof(TStatusReply, power) == 226 &&
              offsetof(TStatusReply, energy) == 230 && offsetof(TStatusReply, energySince) == 234);

} // namespace relvo
