/*
 * Nested packed structs give each section its own type, and TConfigRecord lays them end to end
 * after the 11-byte fileVersion, in the order the sections are numbered. The static_asserts fix
 * every size and offset at compile time, so a reordered or resized member fails the build instead
 * of shifting the bytes of every later section. zeroRecord supplies the starting value.
 * recordBytes exposes the same object as a fixed-length byte span that file, wire and comparison
 * code read and write directly, with no conversion step.
 */
#pragma once
// TConfigRecord: the whole configuration of one Relvo unit as the one packed 3850-byte block that is both the
// configuration file's body and, section by section, the payload of the wire protocol.

#include "model/zeroed.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

namespace relvo {

// Multi-byte fields are copied as raw memory with no byte swapping, so only a little-endian host
// produces the order that is stored and sent.
static_assert(std::endian::native == std::endian::little, "records are stored and sent little-endian");
// Float fields such as currentRating and the alarm thresholds are also copied raw, which needs the
// host's float to be exactly the 4-byte format the record holds.
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "f32 fields are IEEE 754 singles");

#pragma pack(push, 1)

// Packing at 1 inserts no padding. That is what puts a 16-bit field at an odd offset, such as
// consoleTimeout at 25, and makes each member's offset the plain sum of the sizes before it.
struct TVersionBlock {
    float currentRating;
    std::uint8_t inletCount;
    std::uint8_t hasModem;
    std::uint8_t userCount;
    std::uint8_t groupCount;
    std::uint8_t firmwareCheckA;
    std::uint8_t firmwareCheckB;
    std::uint8_t firmwareInfo[4];
};

struct TDeviceSettings {
    // The page-mark comparison reads text arrays with strnlen bounded by their size, so a 21-byte
    // name that fills the array without a terminator is still read to its end.
    char deviceName[21];
    std::uint8_t cycleTime;
    std::uint8_t delayTime;
    std::uint8_t countryCode;
    std::uint8_t uploadEnable;
    std::int16_t consoleTimeout;
    std::uint32_t serialBaudRate;
    float mainAHighAlarm;
    float mainBHighAlarm;
    float mainALowAlarm;
    float mainBLowAlarm;
    float voltageHighAlarm;
    float voltageLowAlarm;
};

struct TOutletSettings {
    char name[21];
    std::uint8_t initialState;
    char autoPingAddress[16];
    std::uint8_t autoPingAction;
    std::uint8_t autoPingFrequency;
    std::uint8_t autoPingCount;
};

// Sixteen 123-byte slots make the users section 1968 bytes long, which is why groups starts at
// 2376 = 408 + 1968.
struct TUserRecord {
    std::uint8_t index;
    char name[21];
    std::uint8_t outletMask;
    std::uint8_t groupMask;
    std::uint8_t role;
    char password[21];
    char email[65];
    std::uint8_t sendMail;
    char pin[11];
};

struct TGroupRecord {
    char name[21];
    std::uint8_t outletMask;
};

struct TIPSettings {
    std::uint8_t ipMode; // kIpModeStatic, kIpModeArpPing or kIpModeDhcp
    char ipAddress[16];
    char subnetMask[16];
    char gateway[16];
};

struct TWebSettings {
    std::uint8_t webEnable;
    std::uint16_t webPort;
    std::uint8_t webSSL;
};

struct TTelnetSettings {
    std::uint8_t telnetEnable;
    std::uint16_t telnetPort;
};

struct TSNMPManager {
    char address[16];
    std::uint8_t enabled;
};

struct TSNMPSettings {
    char readCommunity[33];
    char writeCommunity[33];
    // Four 17-byte managers start at offset 66, so the section ends at 66 + 68 = 134.
    TSNMPManager managers[4];
};

struct TEmailSettings {
    char serverAddress[16];
    char userName[65];
    char password[65];
    char emailAddress[65];
    std::uint16_t retryDelay;
    std::uint8_t emailEnabled;
};

struct TTimeSettings {
    char timeServer[16];
    std::uint8_t timeEnable;
    std::int16_t timeZone;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t day;
    std::uint16_t month;
    std::uint16_t year;
};

struct TSyslogSettings {
    char syslogServer[16];
    std::uint8_t syslogEnable;
};

struct TTimedEvent {
    char name[21];
    std::uint8_t byte21; // not interpreted; kept and sent back unchanged
    std::uint8_t minute;
    std::uint8_t hour;
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t year;   // year - 1900
    std::uint8_t byte27; // not interpreted; kept and sent back unchanged
    std::uint8_t repeat;
    std::uint8_t action;
    std::uint8_t applyTo;
};

struct TAutoPingEntry {
    char address[16];
    std::uint8_t action;
    // frequency and applyTo are 16-bit here, while TOutletSettings keeps its auto-ping frequency
    // in one byte and TTimedEvent keeps its applyTo in one byte.
    std::int16_t frequency;
    std::uint8_t failCount;
    std::int16_t applyTo;
};

// Each count sizes an array in TConfigRecord and reappears as that section's elementCount in
// kSections, whose tiling check ties it to the record's length.
inline constexpr int kOutletCount = 8;
inline constexpr int kUserSlots = 16;
inline constexpr int kGroupSlots = 8;
inline constexpr int kSnmpManagers = 4;
inline constexpr int kTimedEvents = 16;
inline constexpr int kAutoPingEntries = 16;

// TIPSettings::ipMode; with DHCP the unit takes an address from the network, not ipAddress.
inline constexpr std::uint8_t kIpModeStatic = 0;
inline constexpr std::uint8_t kIpModeArpPing = 1;
inline constexpr std::uint8_t kIpModeDhcp = 2;

// Each member after fileVersion is one section of kSections, in section-number order from version
// (1) to autoPing (14).
struct TConfigRecord {
    // fileVersion lies before the first section's offset of 11, so no section's bytes include it.
    char fileVersion[11];
    TVersionBlock version;
    TDeviceSettings device;
    TOutletSettings outlets[kOutletCount];
    TUserRecord users[kUserSlots];
    TGroupRecord groups[kGroupSlots];
    TIPSettings ip;
    TWebSettings web;
    TTelnetSettings telnet;
    TSNMPSettings snmp;
    TEmailSettings email;
    TTimeSettings time;
    TSyslogSettings syslog;
    TTimedEvent events[kTimedEvents];
    TAutoPingEntry autoPing[kAutoPingEntries];
};

#pragma pack(pop)

// As a worked total, autoPing starts at 3498 and holds 16 entries of 22 bytes, so 3498 + 352 =
// 3850.
inline constexpr std::size_t kConfigRecordSize = 3850;

// Sizes and offsets are the file and wire format: any change here breaks stored files and units.
static_assert(sizeof(TVersionBlock) == 14);
// A 4-byte float, six single bytes and the 4-byte firmwareInfo give 4 + 6 + 4 = 14.
static_assert(offsetof(TVersionBlock, currentRating) == 0 && offsetof(TVersionBlock, inletCount) == 4 &&
              offsetof(TVersionBlock, hasModem) == 5 && offsetof(TVersionBlock, userCount) == 6 &&
              offsetof(TVersionBlock, groupCount) == 7 && offsetof(TVersionBlock, firmwareCheckA) == 8 &&
              offsetof(TVersionBlock, firmwareCheckB) == 9 && offsetof(TVersionBlock, firmwareInfo) == 10);

// 21 + four single bytes + 2 + 4 + six 4-byte floats = 55.
static_assert(sizeof(TDeviceSettings) == 55);
static_assert(offsetof(TDeviceSettings, deviceName) == 0 && offsetof(TDeviceSettings, cycleTime) == 21 &&
              offsetof(TDeviceSettings, delayTime) == 22 && offsetof(TDeviceSettings, countryCode) == 23 &&
              offsetof(TDeviceSettings, uploadEnable) == 24 && offsetof(TDeviceSettings, consoleTimeout) == 25 &&
              offsetof(TDeviceSettings, serialBaudRate) == 27 && offsetof(TDeviceSettings, mainAHighAlarm) == 31 &&
              offsetof(TDeviceSettings, mainBHighAlarm) == 35 && offsetof(TDeviceSettings, mainALowAlarm) == 39 &&
              offsetof(TDeviceSettings, mainBLowAlarm) == 43 && offsetof(TDeviceSettings, voltageHighAlarm) == 47 &&
              offsetof(TDeviceSettings, voltageLowAlarm) == 51);

// 21 + 1 + 16 + 3 = 41, so eight outlets fill 328 bytes.
static_assert(sizeof(TOutletSettings) == 41);
static_assert(offsetof(TOutletSettings, name) == 0 && offsetof(TOutletSettings, initialState) == 21 &&
              offsetof(TOutletSettings, autoPingAddress) == 22 && offsetof(TOutletSettings, autoPingAction) == 38 &&
              offsetof(TOutletSettings, autoPingFrequency) == 39 && offsetof(TOutletSettings, autoPingCount) == 40);

// 1 + 21 + 3 + 21 + 65 + 1 + 11 = 123.
static_assert(sizeof(TUserRecord) == 123);
static_assert(offsetof(TUserRecord, index) == 0 && offsetof(TUserRecord, name) == 1 &&
              offsetof(TUserRecord, outletMask) == 22 && offsetof(TUserRecord, groupMask) == 23 &&
              offsetof(TUserRecord, role) == 24 && offsetof(TUserRecord, password) == 25 &&
              offsetof(TUserRecord, email) == 46 && offsetof(TUserRecord, sendMail) == 111 &&
              offsetof(TUserRecord, pin) == 112);

static_assert(sizeof(TGroupRecord) == 22);
static_assert(offsetof(TGroupRecord, name) == 0 && offsetof(TGroupRecord, outletMask) == 21);

static_assert(sizeof(TIPSettings) == 49);
static_assert(offsetof(TIPSettings, ipMode) == 0 && offsetof(TIPSettings, ipAddress) == 1 &&
              offsetof(TIPSettings, subnetMask) == 17 && offsetof(TIPSettings, gateway) == 33);

static_assert(sizeof(TWebSettings) == 4);
static_assert(offsetof(TWebSettings, webEnable) == 0 && offsetof(TWebSettings, webPort) == 1 &&
              offsetof(TWebSettings, webSSL) == 3);

static_assert(sizeof(TTelnetSettings) == 3);
static_assert(offsetof(TTelnetSettings, telnetEnable) == 0 && offsetof(TTelnetSettings, telnetPort) == 1);

static_assert(sizeof(TSNMPManager) == 17);
static_assert(offsetof(TSNMPManager, address) == 0 && offsetof(TSNMPManager, enabled) == 16);
static_assert(sizeof(TSNMPSettings) == 134);
static_assert(offsetof(TSNMPSettings, readCommunity) == 0 && offsetof(TSNMPSettings, writeCommunity) == 33 &&
              offsetof(TSNMPSettings, managers) == 66);

// 16 + three 65-byte arrays + 2 + 1 = 214, which puts retryDelay at the odd offset 211.
static_assert(sizeof(TEmailSettings) == 214);
static_assert(offsetof(TEmailSettings, serverAddress) == 0 && offsetof(TEmailSettings, userName) == 16 &&
              offsetof(TEmailSettings, password) == 81 && offsetof(TEmailSettings, emailAddress) == 146 &&
              offsetof(TEmailSettings, retryDelay) == 211 && offsetof(TEmailSettings, emailEnabled) == 213);

// 16 + 1 + 2 + five 2-byte fields = 29.
static_assert(sizeof(TTimeSettings) == 29);
static_assert(offsetof(TTimeSettings, timeServer) == 0 && offsetof(TTimeSettings, timeEnable) == 16 &&
              offsetof(TTimeSettings, timeZone) == 17 && offsetof(TTimeSettings, hour) == 19 &&
              offsetof(TTimeSettings, minute) == 21 && offsetof(TTimeSettings, day) == 23 &&
              offsetof(TTimeSettings, month) == 25 && offsetof(TTimeSettings, year) == 27);

static_assert(sizeof(TSyslogSettings) == 17);
static_assert(offsetof(TSyslogSettings, syslogServer) == 0 && offsetof(TSyslogSettings, syslogEnable) == 16);

// 21 + ten single bytes = 31, so sixteen events fill 496 bytes.
static_assert(sizeof(TTimedEvent) == 31);
static_assert(offsetof(TTimedEvent, name) == 0 && offsetof(TTimedEvent, byte21) == 21 &&
              offsetof(TTimedEvent, minute) == 22 && offsetof(TTimedEvent, hour) == 23 &&
              offsetof(TTimedEvent, day) == 24 && offsetof(TTimedEvent, month) == 25 &&
              offsetof(TTimedEvent, year) == 26 && offsetof(TTimedEvent, byte27) == 27 &&
              offsetof(TTimedEvent, repeat) == 28 && offsetof(TTimedEvent, action) == 29 &&
              offsetof(TTimedEvent, applyTo) == 30);

// 16 + 1 + 2 + 1 + 2 = 22, which puts applyTo at 20.
static_assert(sizeof(TAutoPingEntry) == 22);
static_assert(offsetof(TAutoPingEntry, address) == 0 && offsetof(TAutoPingEntry, action) == 16 &&
              offsetof(TAutoPingEntry, frequency) == 17 && offsetof(TAutoPingEntry, failCount) == 19 &&
              offsetof(TAutoPingEntry, applyTo) == 20);

// This ties the packed struct to the fixed size that recordBytes uses as its span extent.
static_assert(sizeof(TConfigRecord) == kConfigRecordSize);
// Each section starts where the one before it ends; for example, outlets is at 80 = 25 + 55 and
// users is at 408 = 80 + 328.
static_assert(offsetof(TConfigRecord, fileVersion) == 0 && offsetof(TConfigRecord, version) == 11 &&
              offsetof(TConfigRecord, device) == 25 && offsetof(TConfigRecord, outlets) == 80 &&
              offsetof(TConfigRecord, users) == 408 && offsetof(TConfigRecord, groups) == 2376 &&
              offsetof(TConfigRecord, ip) == 2552 && offsetof(TConfigRecord, web) == 2601 &&
              offsetof(TConfigRecord, telnet) == 2605 && offsetof(TConfigRecord, snmp) == 2608 &&
              offsetof(TConfigRecord, email) == 2742 && offsetof(TConfigRecord, time) == 2956 &&
              offsetof(TConfigRecord, syslog) == 2985 && offsetof(TConfigRecord, events) == 3002 &&
              offsetof(TConfigRecord, autoPing) == 3498);

// A record with every byte zero, the state of a working configuration before anything was loaded.
inline TConfigRecord zeroRecord()
{
    return zeroed<TConfigRecord>();
}

// The record's bytes, for the file, the wire and byte-wise comparison.
inline std::span<std::uint8_t, kConfigRecordSize> recordBytes(TConfigRecord& r)
{
    // The fixed extent rests on the sizeof check above. The span aliases r, so writes through it
    // change the record, and it must not outlive r.
    return std::span<std::uint8_t, kConfigRecordSize>(reinterpret_cast<std::uint8_t*>(&r), kConfigRecordSize);
}
// This const view serves code that only reads records, such as the section comparisons.
inline std::span<const std::uint8_t, kConfigRecordSize> recordBytes(const TConfigRecord& r)
{
    return std::span<const std::uint8_t, kConfigRecordSize>(reinterpret_cast<const std::uint8_t*>(&r),
                                                            kConfigRecordSize);
}

} // namespace relvo
