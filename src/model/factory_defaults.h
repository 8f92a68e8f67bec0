#pragma once
// The factory settings of a new configuration (File > New): every section's defaults, the identity of the chosen
// catalogue model, and the AutoPing rule defaults that opening an old file also falls back on.

#include "model/config_record.h"

#include <cstdint>

namespace relvo {

// The version text of the current configuration layout, written by New and by every save.
inline constexpr char kCurrentFileVersion[] = "1.60";

inline constexpr char kFactoryAdminName[] = "admin";
inline constexpr char kFactoryPassword[] = "kelpo";
inline constexpr char kFactoryReadCommunity[] = "mardon";
inline constexpr char kFactoryWriteCommunity[] = "tessary";
// time-a-g.nist.gov: a public NTP server with a long-lived fixed address (at most 15 characters, dotted).
inline constexpr char kDefaultTimeServer[] = "129.6.15.28";
inline constexpr char kAnyAddress[] = "0.0.0.0";

inline constexpr float kFactoryVoltageHighAlarm = 150.0f;
inline constexpr float kFactoryVoltageLowAlarm = 90.0f;
inline constexpr std::uint16_t kFactoryRetryDelay = 10;
inline constexpr std::int16_t kFactoryAutoPingFrequency = 2;
// Rules that an old file does not carry get this interval, as the conversion of the oldest layout always did.
inline constexpr std::int16_t kConvertedAutoPingFrequency = 10;
inline constexpr std::uint8_t kFactoryAutoPingFailCount = 3;
inline constexpr std::int16_t kNoTarget = -1;

// The computer's local time at the moment of New; the caller reads the clock, so tests can pin it.
struct LocalClock {
    int year;
    int month;
    int day;
    int hour;
    int minute;
};
// The computer's clock as it reads now.
LocalClock localClockNow();

// AutoPing rule index (0..15) as a new configuration has it: address 192.168.0.<index + 1>, no action, no
// target, three failures, the given interval.
TAutoPingEntry defaultAutoPingRule(int index, std::int16_t frequency = kFactoryAutoPingFrequency);

// Step one of New: the defaults of every section except the model's identity (deviceName, currentRating,
// inletCount, hasModem, the high current alarms). The low current alarms and the firmware bytes of the version
// block keep what the record held.
void writeFactoryDefaults(TConfigRecord& rec, const LocalClock& clock);

// Step two of New: the identity of catalogue entry key. A key outside 0..15 changes nothing and gives false.
bool applyCatalogueEntry(TConfigRecord& rec, int key);

// A whole new configuration for catalogue entry key, built from an all-zero record, so it never depends on what
// was loaded before: low current alarms 0.0 (off) and firmware bytes zero. A key outside 0..15 gives the
// defaults without a model identity.
TConfigRecord newConfiguration(int key, const LocalClock& clock);

} // namespace relvo
