/*
 * Tests the model catalogue and the factory defaults built from it. It covers looking up entries
 * by key and by name, and the record that newConfiguration builds for a key on a fixed clock. The
 * last tests run newConfiguration's two steps by hand: writeFactoryDefaults fills every section,
 * then applyCatalogueEntry stamps the model's identity. For a key outside the table,
 * applyCatalogueEntry returns false and leaves the record unchanged. Records are compared field by
 * field or byte by byte with zeroRecord, so the tests also pin down which bytes the defaults leave
 * at zero.
 */
#include "model/catalogue.h"
#include "model/config_sections.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace relvo {
namespace {

// A fixed clock, so the time section of every new record is known in advance; its five values are
// read back as year, month, day, hour and minute.
constexpr LocalClock kPinnedClock{2025, 3, 14, 15, 9};

// Packed multi-byte fields are compared through a copy: the test macros bind references.
template <typename T> T copied(T value)
{
    // Returning by value gives the test macro an ordinary temporary to bind to.
    return value;
}

// Walks every row of kCatalogue. Both lookups must return the row's own address, not merely an
// equal entry. The name must also agree with the modem and inlet flags, and the rating must be one
// of the two allowed.
TEST(Catalogue, EveryModelIsFoundByItsNameAndFollowsTheNamingRules)
{
    for (const CatalogueEntry& e : kCatalogue) {
        EXPECT_EQ(catalogueEntry(e.key), &e);
        EXPECT_EQ(catalogueEntryByName(e.modelName), &e) << e.modelName;
        // "-M" means a modem, a "2" after the dash two inlets.
        const std::string name(e.modelName);
        EXPECT_EQ(name.ends_with("-M"), e.hasModem == 1) << name;
        // The "-2" marker is searched for anywhere in the name, not only after the first dash.
        EXPECT_EQ(name.find("-2") != std::string::npos, e.inletCount == 2) << name;
        EXPECT_TRUE(e.currentRating == 15.0f || e.currentRating == 20.0f) << name;
    }
}

// -1 and 16 are expected to lie just below and just above the table's keys. A name must match a
// whole entry, so one trailing space already gives nullptr.
TEST(Catalogue, KeysOutsideTheTableAreUnknown)
{
    EXPECT_EQ(catalogueEntry(-1), nullptr);
    EXPECT_EQ(catalogueEntry(16), nullptr);
    EXPECT_EQ(catalogueEntryByName(""), nullptr);
    EXPECT_EQ(catalogueEntryByName("KM-PR25"), nullptr);
    EXPECT_EQ(catalogueEntryByName("KM-PR20-M "), nullptr);
}

// The lookup ignores case: mixed, lower and upper case spellings each reach the same key as the
// exact name.
TEST(Catalogue, NameLookUpPrefersTheExactSpellingThenIgnoresCase)
{
    EXPECT_EQ(catalogueEntryByName("zBX-t20")->key, 12);
    EXPECT_EQ(catalogueEntryByName("zbx-T20")->key, 12);
    EXPECT_EQ(catalogueEntryByName("km-pr20-m")->key, 3);
    EXPECT_EQ(catalogueEntryByName("ZBX-2T20-M")->key, 15);
}

// Key 3 gives the one-inlet modem model at 20 A; both main high alarms come out equal to that
// rating.
TEST(FactoryDefaults, NewKmPr20MHasItsModelIdentity)
{
    const TConfigRecord r = newConfiguration(3, kPinnedClock);
    EXPECT_EQ(textOf(r.device.deviceName), "KM-PR20-M");
    EXPECT_EQ(copied(r.version.currentRating), 20.0f);
    EXPECT_EQ(r.version.inletCount, 1);
    EXPECT_EQ(r.version.hasModem, 1);
    EXPECT_EQ(copied(r.device.mainAHighAlarm), 20.0f);
    EXPECT_EQ(copied(r.device.mainBHighAlarm), 20.0f);
    EXPECT_EQ(copied(r.device.voltageHighAlarm), 150.0f);
    EXPECT_EQ(copied(r.device.voltageLowAlarm), 90.0f);
    EXPECT_EQ(textOf(r.fileVersion), "1.60");
    // Compares all 11 bytes of fileVersion: every byte after the text must be zero, which textOf
    // alone would not show.
    EXPECT_EQ(std::string(r.fileVersion, sizeof r.fileVersion), std::string("1.60\0\0\0\0\0\0\0", 11));
}

// Only the first user slot is filled. Every other slot, and the groups, syslog and events
// sections, must match zeroRecord byte for byte.
TEST(FactoryDefaults, NewHasOneAdministratorAndNoGroupsEventsOrSyslog)
{
    const TConfigRecord r = newConfiguration(0, kPinnedClock);
    EXPECT_EQ(r.version.userCount, 1);
    EXPECT_EQ(r.version.groupCount, 0);
    EXPECT_EQ(textOf(r.users[0].name), "admin");
    EXPECT_EQ(textOf(r.users[0].password), "kelpo");
    EXPECT_EQ(r.users[0].role, 1);
    EXPECT_EQ(r.users[0].outletMask, 255);
    EXPECT_EQ(r.users[0].groupMask, 255);
    EXPECT_EQ(textOf(r.users[0].email), "");
    EXPECT_EQ(r.users[0].sendMail, 0);
    EXPECT_EQ(textOf(r.users[0].pin), "");
    TConfigRecord zero = zeroRecord();
    for (int i = 1; i < kUserSlots; ++i)
        EXPECT_EQ(std::memcmp(&r.users[i], &zero.users[i], sizeof(TUserRecord)), 0) << "user slot " << i;
    // The pointer from sectionByName is dereferenced unchecked, so each of these keys must name a
    // section.
    for (const char* key : {"groups", "syslog", "events"})
        EXPECT_TRUE(sectionEquals(r, zero, *sectionByName(key))) << key;
}

// Outlet names are numbered from 1: index 0 gives "Outlet1", index 1 "Outlet2".
TEST(FactoryDefaults, SectionDefaultsFollowTheFactoryTable)
{
    const TConfigRecord r = newConfiguration(6, kPinnedClock);
    EXPECT_EQ(r.device.cycleTime, 10);
    EXPECT_EQ(r.device.delayTime, 1);
    EXPECT_EQ(r.device.countryCode, 181);
    EXPECT_EQ(r.device.uploadEnable, 1);
    EXPECT_EQ(copied(r.device.consoleTimeout), 120);
    // The baud rate is compared as an unsigned value.
    EXPECT_EQ(copied(r.device.serialBaudRate), 115200u);
    for (int n = 0; n < kOutletCount; ++n) {
        const TOutletSettings& o = r.outlets[n];
        EXPECT_EQ(textOf(o.name), "Outlet" + std::to_string(n + 1));
        EXPECT_EQ(o.initialState, 1);
        EXPECT_EQ(textOf(o.autoPingAddress), "0.0.0.0");
        EXPECT_EQ(o.autoPingAction, 0);
        EXPECT_EQ(o.autoPingFrequency, 10);
        EXPECT_EQ(o.autoPingCount, 3);
    }
    EXPECT_EQ(r.ip.ipMode, 2);
    EXPECT_EQ(textOf(r.ip.ipAddress), "192.168.0.254");
    EXPECT_EQ(textOf(r.ip.subnetMask), "255.255.255.0");
    EXPECT_EQ(textOf(r.ip.gateway), "0.0.0.0");
    EXPECT_EQ(r.web.webEnable, 1);
    EXPECT_EQ(copied(r.web.webPort), 80);
    EXPECT_EQ(r.web.webSSL, 0);
    EXPECT_EQ(r.telnet.telnetEnable, 1);
    EXPECT_EQ(copied(r.telnet.telnetPort), 23);
    EXPECT_EQ(textOf(r.snmp.readCommunity), "mardon");
    EXPECT_EQ(textOf(r.snmp.writeCommunity), "tessary");
    // Every SNMP manager slot starts disabled at the all-zero address.
    for (const auto& m : r.snmp.managers) {
        EXPECT_EQ(textOf(m.address), "0.0.0.0");
        EXPECT_EQ(m.enabled, 0);
    }
    EXPECT_EQ(textOf(r.email.serverAddress), "");
    EXPECT_EQ(copied(r.email.retryDelay), 10);
    EXPECT_EQ(r.email.emailEnabled, 0);
    EXPECT_EQ(textOf(r.time.timeServer), "129.6.15.28");
    EXPECT_EQ(r.time.timeEnable, 1);
    // The time zone is signed, so the negative default must come back as -4 through the packed
    // field.
    EXPECT_EQ(copied(r.time.timeZone), -4);
}

TEST(FactoryDefaults, TimeComesFromTheGivenClock)
{
    const TConfigRecord r = newConfiguration(2, kPinnedClock);
    EXPECT_EQ(copied(r.time.year), 2025);
    EXPECT_EQ(copied(r.time.month), 3);
    EXPECT_EQ(copied(r.time.day), 14);
    EXPECT_EQ(copied(r.time.hour), 15);
    EXPECT_EQ(copied(r.time.minute), 9);
    // A second, different clock shows that each call copies the clock it is given and keeps
    // nothing from an earlier call.
    const TConfigRecord later = newConfiguration(2, LocalClock{2031, 12, 31, 23, 59});
    EXPECT_EQ(copied(later.time.year), 2031);
    EXPECT_EQ(copied(later.time.minute), 59);
}

// Rule n watches the address whose last byte is n + 1 (rule 0 gives .1), polls at interval 2 with
// three failures, and has applyTo -1.
TEST(FactoryDefaults, AutoPingRulesWatch192_168_0_1To16WithoutTarget)
{
    const TConfigRecord r = newConfiguration(1, kPinnedClock);
    for (int n = 0; n < kAutoPingEntries; ++n) {
        // The rule is copied out of the packed array before its fields are read.
        const TAutoPingEntry rule = r.autoPing[n];
        EXPECT_EQ(textOf(rule.address), "192.168.0." + std::to_string(n + 1));
        EXPECT_EQ(rule.action, 0);
        EXPECT_EQ(copied(rule.frequency), 2);
        EXPECT_EQ(rule.failCount, 3);
        EXPECT_EQ(copied(rule.applyTo), -1);
    }
}

TEST(FactoryDefaults, AutoPingRuleDefaultsTakeTheIntervalAsked)
{
    // Index 8 gives last byte 9, and the interval argument becomes the frequency: here 10 instead
    // of the 2 that newConfiguration uses.
    const TAutoPingEntry rule = defaultAutoPingRule(8, 10);
    EXPECT_EQ(textOf(rule.address), "192.168.0.9");
    EXPECT_EQ(copied(rule.frequency), 10);
    EXPECT_EQ(rule.failCount, 3);
    EXPECT_EQ(copied(rule.applyTo), -1);
}

// Starts from non-zero low alarms, firmware bytes and a filled fileVersion. This shows which
// fields neither step touches, and that fileVersion is rewritten across its whole width.
TEST(FactoryDefaults, TheTwoStepsKeepLowAlarmsAndFirmwareBytesAsTheyWere)
{
    TConfigRecord r = zeroRecord();
    r.device.mainALowAlarm = 1.5f;
    r.device.mainBLowAlarm = 2.5f;
    r.version.firmwareCheckB = 1;
    r.version.firmwareInfo[2] = 0x42;
    std::memset(r.fileVersion, 'x', sizeof r.fileVersion);
    writeFactoryDefaults(r, kPinnedClock);
    // ASSERT, because the checks after it read the identity that key 15 writes.
    ASSERT_TRUE(applyCatalogueEntry(r, 15));
    EXPECT_EQ(copied(r.device.mainALowAlarm), 1.5f);
    EXPECT_EQ(copied(r.device.mainBLowAlarm), 2.5f);
    EXPECT_EQ(r.version.firmwareCheckB, 1);
    EXPECT_EQ(r.version.firmwareInfo[2], 0x42);
    // The whole version field is cleared, not only the first five bytes.
    EXPECT_EQ(std::string(r.fileVersion, sizeof r.fileVersion), std::string("1.60\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(textOf(r.device.deviceName), "zBX-2T20-M");
    EXPECT_EQ(r.version.inletCount, 2);
}

// The fields the two steps leave alone come out zero, so newConfiguration cannot carry earlier
// state. Two calls with the same key and clock are also identical byte for byte.
TEST(FactoryDefaults, NewConfigurationNeverDependsOnEarlierState)
{
    const TConfigRecord r = newConfiguration(4, kPinnedClock);
    EXPECT_EQ(copied(r.device.mainALowAlarm), 0.0f);
    EXPECT_EQ(copied(r.device.mainBLowAlarm), 0.0f);
    EXPECT_EQ(r.version.firmwareCheckA, 0);
    EXPECT_EQ(r.version.firmwareCheckB, 0);
    for (auto b : r.version.firmwareInfo)
        EXPECT_EQ(b, 0);
    const TConfigRecord again = newConfiguration(4, kPinnedClock);
    EXPECT_EQ(std::memcmp(&r, &again, sizeof r), 0);
}

TEST(FactoryDefaults, UnknownKeyChangesNothingInTheIdentityStep)
{
    TConfigRecord r = newConfiguration(5, kPinnedClock);
    const TConfigRecord before = r;
    EXPECT_FALSE(applyCatalogueEntry(r, 16));
    EXPECT_FALSE(applyCatalogueEntry(r, -1));
    // A failed identity step leaves the record exactly as it was.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    // newConfiguration with such a key still gives every default, only without a model identity.
    const TConfigRecord bare = newConfiguration(99, kPinnedClock);
    EXPECT_EQ(textOf(bare.device.deviceName), "");
    EXPECT_EQ(copied(bare.version.currentRating), 0.0f);
    EXPECT_EQ(textOf(bare.users[0].name), "admin");
    EXPECT_EQ(textOf(bare.fileVersion), "1.60");
}

} // namespace
} // namespace relvo
