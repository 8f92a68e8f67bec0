/*
 * Builds the factory configuration record for a new file in two steps. writeFactoryDefaults fills
 * every section with factory values. applyCatalogueEntry then writes the model identity taken from
 * one catalogue entry. newConfiguration runs both steps on an all-zero record, so any field that
 * neither step writes stays zero. The time section is copied from a LocalClock that the caller
 * passes in, and localClockNow reads that clock from the system.
 */
#include "model/factory_defaults.h"

#include "model/catalogue.h"
#include "model/text_field.h"
#include "model/zeroed.h"

#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

namespace relvo {

namespace {

// Factory values used only by writeFactoryDefaults and defaultAutoPingRule. kAllMembers sets all
// eight bits of a uint8_t mask.
constexpr std::uint8_t kFactoryCycleTime = 10;
constexpr std::uint8_t kFactoryDelayTime = 1;
constexpr std::uint8_t kFactoryCountryCode = 181;
constexpr std::int16_t kFactoryConsoleTimeout = 120;
constexpr std::uint32_t kFactoryBaudRate = 115200;
constexpr std::uint8_t kInitialStateLast = 1;
constexpr std::uint8_t kFactoryOutletPingFrequency = 10;
constexpr std::uint8_t kFactoryOutletPingCount = 3;
constexpr std::uint8_t kAllMembers = 255;
constexpr std::uint8_t kRoleAdmin = 1;
constexpr char kFactoryIpAddress[] = "192.168.0.254";
constexpr char kFactorySubnetMask[] = "255.255.255.0";
constexpr char kAutoPingAddressPrefix[] = "192.168.0.";
constexpr std::uint16_t kFactoryWebPort = 80;
constexpr std::uint16_t kFactoryTelnetPort = 23;
constexpr std::int16_t kFactoryTimeZone = -4;

} // namespace

TAutoPingEntry defaultAutoPingRule(int index, std::int16_t frequency)
{
    // zeroFill runs first so that every field not assigned below, and any padding, is written to
    // the record as zero.
    TAutoPingEntry rule;
    zeroFill(rule);
    // The last octet is index + 1, so index 0 gives the prefix followed by "1" and index 15 gives
    // "16". setText cuts a text that is too long at the field's size and zero-fills the rest.
    setText(rule.address, kAutoPingAddressPrefix + std::to_string(index + 1));
    rule.action = 0;
    rule.frequency = frequency;
    rule.failCount = kFactoryAutoPingFailCount;
    // kNoTarget (-1) ties the rule to no target.
    rule.applyTo = kNoTarget;
    return rule;
}

// Writes section by section over the record it is given and does not clear it as a whole. Fields
// it never touches keep their old value, so the caller decides what they hold.
void writeFactoryDefaults(TConfigRecord& rec, const LocalClock& clock)
{
    zeroFill(rec.fileVersion);
    setText(rec.fileVersion, kCurrentFileVersion);

    // One user and no groups, which matches the single admin entry and the zeroed groups written
    // below.
    rec.version.userCount = 1;
    rec.version.groupCount = 0;

    rec.device.cycleTime = kFactoryCycleTime;
    rec.device.delayTime = kFactoryDelayTime;
    rec.device.countryCode = kFactoryCountryCode;
    rec.device.uploadEnable = 1;
    rec.device.consoleTimeout = kFactoryConsoleTimeout;
    rec.device.serialBaudRate = kFactoryBaudRate;
    rec.device.voltageHighAlarm = kFactoryVoltageHighAlarm;
    rec.device.voltageLowAlarm = kFactoryVoltageLowAlarm;

    // Each outlet is named from its one-based number: n = 0 gives "Outlet1".
    for (int n = 0; n < kOutletCount; ++n) {
        TOutletSettings& o = rec.outlets[n];
        setText(o.name, "Outlet" + std::to_string(n + 1));
        o.initialState = kInitialStateLast;
        setText(o.autoPingAddress, kAnyAddress);
        o.autoPingAction = 0;
        o.autoPingFrequency = kFactoryOutletPingFrequency;
        o.autoPingCount = kFactoryOutletPingCount;
    }

    // Clears every user slot first, so only entry 0 holds a user, as userCount = 1 states.
    zeroFill(rec.users);
    TUserRecord& admin = rec.users[0];
    setText(admin.name, kFactoryAdminName);
    // 255 sets all eight bits, so the admin reaches every outlet and every group.
    admin.outletMask = kAllMembers;
    admin.groupMask = kAllMembers;
    admin.role = kRoleAdmin;
    setText(admin.password, kFactoryPassword);

    zeroFill(rec.groups);

    // The mode is DHCP, but the fixed address, mask and gateway fields are still filled so that
    // they hold factory values.
    rec.ip.ipMode = kIpModeDhcp;
    setText(rec.ip.ipAddress, kFactoryIpAddress);
    setText(rec.ip.subnetMask, kFactorySubnetMask);
    setText(rec.ip.gateway, kAnyAddress);

    rec.web.webEnable = 1;
    rec.web.webPort = kFactoryWebPort;
    rec.web.webSSL = 0;

    rec.telnet.telnetEnable = 1;
    rec.telnet.telnetPort = kFactoryTelnetPort;

    setText(rec.snmp.readCommunity, kFactoryReadCommunity);
    setText(rec.snmp.writeCommunity, kFactoryWriteCommunity);
    // Every SNMP manager slot gets the any-address and is disabled.
    for (auto& m : rec.snmp.managers) {
        setText(m.address, kAnyAddress);
        m.enabled = 0;
    }

    // The email section is zeroed whole, and then only the retry delay gets a non-zero value.
    zeroFill(rec.email);
    rec.email.retryDelay = kFactoryRetryDelay;
    rec.email.emailEnabled = 0;

    setText(rec.time.timeServer, kDefaultTimeServer);
    rec.time.timeEnable = 1;
    rec.time.timeZone = kFactoryTimeZone;
    // Clock fields are narrowed to uint16_t. localClockNow gives month 1..12 and the full year.
    rec.time.hour = static_cast<std::uint16_t>(clock.hour);
    rec.time.minute = static_cast<std::uint16_t>(clock.minute);
    rec.time.day = static_cast<std::uint16_t>(clock.day);
    rec.time.month = static_cast<std::uint16_t>(clock.month);
    rec.time.year = static_cast<std::uint16_t>(clock.year);

    zeroFill(rec.syslog);
    zeroFill(rec.events);

    // Each rule takes the default frequency, kFactoryAutoPingFrequency.
    for (int n = 0; n < kAutoPingEntries; ++n)
        rec.autoPing[n] = defaultAutoPingRule(n);
}

// An unknown key makes catalogueEntry return null. The function then returns false and the record
// is left untouched. Otherwise both main high-current alarms are set to the model's current
// rating, and the voltage alarms are reset to their factory values.
bool applyCatalogueEntry(TConfigRecord& rec, int key)
{
    const CatalogueEntry* entry = catalogueEntry(key);
    if (!entry)
        return false;
    setText(rec.device.deviceName, entry->modelName);
    setText(rec.fileVersion, kCurrentFileVersion);
    rec.version.inletCount = entry->inletCount;
    rec.version.hasModem = entry->hasModem;
    rec.version.currentRating = entry->currentRating;
    rec.device.mainAHighAlarm = entry->currentRating;
    rec.device.mainBHighAlarm = entry->currentRating;
    rec.device.voltageHighAlarm = kFactoryVoltageHighAlarm;
    rec.device.voltageLowAlarm = kFactoryVoltageLowAlarm;
    return true;
}

TConfigRecord newConfiguration(int key, const LocalClock& clock)
{
    // Starting from zeroRecord makes the result independent of any earlier record. The bool from
    // applyCatalogueEntry is ignored, so a bad key leaves the identity fields zero.
    TConfigRecord rec = zeroRecord();
    writeFactoryDefaults(rec, clock);
    applyCatalogueEntry(rec, key);
    return rec;
}

LocalClock localClockNow()
{
    // localtime_r is the reentrant POSIX form. tm_year counts from 1900 and tm_mon from 0, which
    // is why 1900 and 1 are added.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

} // namespace relvo
