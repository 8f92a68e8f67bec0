#pragma once
// TStatusReply: the 255-byte plain reply a unit gives to every control request ("C") and to the energy reset:
// outlet states and names, meters, the unit's name and key, and the reply decoded. What the control panel shows
// of it lives in src/workflow/control_panel.h.

#include "model/config_record.h"
#include "model/unit_key.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace relvo {

inline constexpr std::size_t kStatusReplyLength = 255;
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
static_assert(sizeof(TStatusReply::unitKey) == sizeof(UnitKey));

// A reply that ends before this many bytes did not carry the whole unit key (nor, before it, the unit name).
inline constexpr std::size_t kStatusKeyEnd = offsetof(TStatusReply, unitKey) + kUnitKeySize;

// The reply in bytes as they arrived: bytes past the 255 of the layout are ignored, missing ones count as zero.
TStatusReply parseStatusReply(std::span<const std::uint8_t> bytes);
TStatusReply parseStatusReply(const QByteArray& bytes);
// The 255 bytes a unit sends.
QByteArray statusReplyBytes(const TStatusReply& reply);

// Codes 2 to 5: the outlet is on its way to another state, so the panel asks again.
bool isTransientState(std::uint8_t code);

// One outlet as a reply reports it.
struct OutletStatus {
    std::uint8_t state = 0; // the raw code
    bool present = false;   // the present flag is exactly 1
    QString name;
};

// A reply decoded; every text read up to its zero byte or the end of its array.
struct StatusView {
    bool accepted = false;
    std::array<OutletStatus, kOutletCount> outlets{};
    float current1 = 0;
    float current2 = 0;
    int delayTime = 0;
    int cycleTime = 0;
    QString unitName;
    UnitKey key{};
    float voltage = 0;
    float power = 0;
    float energy = 0;
    QString energySince;

    // Meter 2 reads exactly the single-meter mark.
    bool singleMeter() const { return current2 == kSingleMeterMark; }
    // A shown outlet is in a transient state.
    bool needsPolling() const;
};

StatusView decodeStatusReply(const TStatusReply& reply);

// Which fields a reply of some length carried whole. parseStatusReply fills missing bytes with zero, which would
// read as real values (0.0 V, delay 0 s); a caller that must not present a guess as a reading asks this.
struct StatusCoverage {
    bool result = false;
    std::array<bool, kOutletCount> outletState{};
    std::array<bool, kOutletCount> outletPresent{};
    std::array<bool, kOutletCount> outletName{};
    bool current1 = false;
    bool current2 = false;
    bool delayTime = false;
    bool cycleTime = false;
    bool unitName = false;
    bool unitKey = false;
    bool voltage = false;
    bool power = false;
    bool energy = false;
    bool energySince = false;

    // Every field arrived.
    bool whole() const { return energySince; }
};

// The fields whose every byte lies within the first replyBytes bytes.
StatusCoverage statusCoverage(std::size_t replyBytes);

} // namespace relvo
