// A template's sections put into a unit's configuration, the fields that change by themselves, and the settings that
// differ by section: what relvoctl apply and drift decide with.
#include "workflow/fleet_compare.h"

#include "model/config_sections.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace relvo {
namespace {

// Derives each clock field from the year by remainders, so it stays within 1–12, 1–28, 0–23 and
// 0–59. 2024 gives 9, 9, 8 and 44, and 2031 gives 4, 16, 15 and 51, so every clock field of the
// unit differs from the template's.
LocalClock fixedClock(int year)
{
    return LocalClock{year, year % 12 + 1, year % 28 + 1, year % 24, year % 60};
}

// A unit as a download gives it: its own name, address, outlets, users and clock.
TConfigRecord unitRecord()
{
    TConfigRecord r = newConfiguration(0, fixedClock(2024));
    // fileVersion is left empty here and set to "1.60" in the template, so the version-block test
    // can tell whose it is.
    setText(r.fileVersion, "");
    setText(r.device.deviceName, "Rack 7");
    r.device.cycleTime = 5;
    setText(r.outlets[0].name, "Router");
    r.ip.ipMode = kIpModeStatic;
    setText(r.ip.ipAddress, "10.0.0.7");
    setText(r.ip.gateway, "10.0.0.1");
    setText(r.users[1].name, "ops");
    setText(r.users[1].password, "unit-pw");
    setText(r.users[2].name, "night");
    // Slots 0 to 2 are in use, one more than the template's count of two.
    r.version.userCount = 3;
    setText(r.groups[0].name, "Servers");
    r.version.groupCount = 1;
    setText(r.time.timeServer, "10.0.0.2");
    setText(r.syslog.syslogServer, "10.0.0.3");
    return r;
}

// The template: another name, address and clock, and the settings to spread.
TConfigRecord templateRecord()
{
    TConfigRecord t = newConfiguration(0, fixedClock(2031));
    setText(t.fileVersion, "1.60");
    setText(t.device.deviceName, "Template");
    t.device.cycleTime = 12;
    setText(t.outlets[0].name, "Template outlet");
    t.ip.ipMode = kIpModeDhcp;
    setText(t.ip.ipAddress, "192.168.9.9");
    setText(t.ip.gateway, "192.168.9.1");
    setText(t.users[1].name, "noc");
    setText(t.users[1].password, "tmpl-pw");
    t.users[1].index = 77;                // a stray index byte: the upload sends the slot
    setText(t.users[5].name, "leftover"); // past the count: never sent
    // With a count of two, only slots 0 and 1 of the template go with its users section.
    t.version.userCount = 2;
    setText(t.groups[0].name, "Racks");
    setText(t.groups[1].name, "Desks");
    t.version.groupCount = 2;
    setText(t.time.timeServer, "192.168.9.2");
    t.time.timeZone = -5;
    setText(t.syslog.syslogServer, "192.168.9.3");
    return t;
}

TEST(FleetCompare, ChosenSectionsComeFromTheTemplateAndTheUnitKeepsWhatMakesItItself)
{
    const TConfigRecord unit = unitRecord();
    const TConfigRecord tmpl = templateRecord();
    // Each case pairs a section with paths that must take the template's value and paths in the
    // same section that stay the unit's: its name, its fixed address and its clock.
    const struct {
        int section;
        std::vector<std::string> taken; // paths whose values now are the template's
        std::vector<std::string> kept;  // paths of the chosen section that stay the unit's
    } cases[] = {
        {kDeviceSection, {"device.cycleTime"}, {"device.deviceName"}},
        {kOutletsSection, {"outlets[0].name"}, {}},
        {kUsersSection, {"users[1].name", "users[1].password", "version.userCount"}, {}},
        {kGroupsSection, {"groups[0].name", "groups[1].name", "version.groupCount"}, {}},
        {kIpSection, {"ip.ipMode", "ip.gateway"}, {"ip.ipAddress"}},
        {kTimeSection,
         {"time.timeServer", "time.timeZone"},
         {"time.hour", "time.minute", "time.day", "time.month", "time.year"}},
        {kSyslogSection, {"syslog.syslogServer"}, {}},
    };
    // Values are compared through the JSON view, path by path, the same view that
    // configDifferences reports paths in.
    const QJsonObject unitView = configToJson(unit);
    const QJsonObject tmplView = configToJson(tmpl);
    for (const auto& c : cases) {
        // withTemplateSections takes the chosen section numbers as a range; here each case chooses
        // one section.
        const int chosen[] = {c.section};
        const TConfigRecord merged = withTemplateSections(unit, tmpl, chosen);
        const QJsonObject view = configToJson(merged);
        for (const std::string& path : c.taken) {
            const QString p = QString::fromStdString(path);
            // Each path must first differ between unit and template, or an equal result would
            // prove nothing.
            EXPECT_NE(jsonViewValue(unitView, p), jsonViewValue(tmplView, p)) << path << ": the case shows nothing";
            EXPECT_EQ(jsonViewValue(view, p), jsonViewValue(tmplView, p)) << path;
        }
        for (const std::string& path : c.kept) {
            const QString p = QString::fromStdString(path);
            EXPECT_NE(jsonViewValue(unitView, p), jsonViewValue(tmplView, p)) << path << ": the case shows nothing";
            EXPECT_EQ(jsonViewValue(view, p), jsonViewValue(unitView, p)) << path;
        }
        // Every difference to the unit lies in the chosen section.
        for (const ConfigDifference& d : configDifferences(unit, merged))
            EXPECT_EQ(sectionOfPath(d.path), c.section) << d.path.toStdString();
        // Each case must also change at least one setting, so a merge that copied nothing fails
        // here.
        EXPECT_FALSE(settingDifferences(unit, merged).empty()) << c.section;
    }
}

TEST(FleetCompare, UsersComeAsAnUploadSendsThem)
{
    const int users[] = {kUsersSection};
    const TConfigRecord merged = withTemplateSections(unitRecord(), templateRecord(), users);
    // The count comes from the template: 2, not the unit's 3.
    EXPECT_EQ(merged.version.userCount, 2);
    // Slot 1 carries the template's stray 77 but comes out as 1.
    for (int i = 0; i <= 2; ++i)
        EXPECT_EQ(merged.users[i].index, i) << "the index byte of each slot sent is its slot";
    EXPECT_EQ(textOf(merged.users[1].name), "noc");
    // The template's slot 5 lies past its count, so it stays empty here like every slot from 3 on.
    for (int i = 3; i < kUserSlots; ++i)
        EXPECT_EQ(textOf(merged.users[i].name), "") << i << ": slots after the first free one are free";
    EXPECT_EQ(merged.version.groupCount, 1) << "the groups stay the unit's";
}

TEST(FleetCompare, SectionsNotChosenAndTheVersionBlockStayTheUnits)
{
    const TConfigRecord unit = unitRecord();
    TConfigRecord tmpl = templateRecord();
    tmpl.version.currentRating = 30.0f; // another model: the login must carry the unit's own version block
    // The version block and 99, which matches no section, are chosen too. Only syslog may change,
    // because neither of the other two takes anything from the template here.
    const int chosen[] = {kSyslogSection, kVersionSection, 99};
    const TConfigRecord merged = withTemplateSections(unit, tmpl, chosen);
    // Every section except syslog must equal the unit's, including the version block with its
    // different currentRating.
    for (const SectionInfo& s : kSections) {
        if (s.number != kSyslogSection) {
            EXPECT_TRUE(sectionEquals(merged, unit, s)) << s.key;
        }
    }
    EXPECT_EQ(textOf(merged.fileVersion), textOf(unit.fileVersion));
    // An empty choice must give a byte-for-byte copy, including padding and the bytes past
    // terminators, not just equal values.
    const std::vector<int> none;
    const TConfigRecord untouched = withTemplateSections(unit, tmpl, none);
    EXPECT_EQ(std::memcmp(&unit, &untouched, sizeof unit), 0);
}

// version.userCount and version.groupCount belong to the users and groups sections, not to the
// version section. fileVersion, unknown paths and the empty path all give 0.
TEST(FleetCompare, EachPathBelongsToTheSectionThatSendsIt)
{
    const struct {
        const char* path;
        int section;
    } cases[] = {
        {"device.deviceName", kDeviceSection},
        {"outlets[7].initialState", kOutletsSection},
        {"users[15].pin", kUsersSection},
        {"version.userCount", kUsersSection},
        {"version.groupCount", kGroupsSection},
        {"version.firmwareInfo[2]", kVersionSection},
        {"snmp.managers[3].address", kSnmpSection},
        {"autoPing[0].applyTo", kAutoPingSection},
        {"events[2].year", kEventsSection},
        {"fileVersion", 0},
        {"nothing.here", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sectionOfPath(QString::fromLatin1(c.path)), c.section) << c.path;
}

TEST(FleetCompare, TheClockAndTheFileLayoutAreNoSettings)
{
    const TConfigRecord a = unitRecord();
    TConfigRecord b = a;
    setText(b.fileVersion, "1.60");
    b.time.hour = 23;
    b.time.minute = 59;
    b.time.day = 31;
    b.time.month = 12;
    b.time.year = 2030;
    // fileVersion and the five clock fields make six differences in the view.
    EXPECT_EQ(configDifferences(a, b).size(), 6u) << "the view sees them";
    // None of those six is a setting.
    EXPECT_TRUE(settingDifferences(a, b).empty());
    // The string_view is converted with its explicit length, because its data need not end in a
    // terminator.
    for (const std::string_view path : selfChangingPaths())
        EXPECT_TRUE(changesByItself(QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size()))));
    // timeServer and timeZone share the time section with the clock, yet they count as settings.
    EXPECT_FALSE(changesByItself(u"time.timeServer"));
    EXPECT_FALSE(changesByItself(u"time.timeZone"));

    b.time.timeZone = 3;
    setText(b.syslog.syslogServer, "10.9.9.9");
    setText(b.users[1].password, "other");
    const std::vector<ConfigDifference> all = settingDifferences(a, b);
    // Only the three setting changes remain, in this order, and sectionsOf maps them to their
    // sections in the same order.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].path, QStringLiteral("users[1].password"));
    EXPECT_EQ(all[1].path, QStringLiteral("time.timeZone"));
    EXPECT_EQ(all[2].path, QStringLiteral("syslog.syslogServer"));
    EXPECT_EQ(sectionsOf(all), (std::vector<int>{kUsersSection, kTimeSection, kSyslogSection}));
    // Limiting the sections to syslog and device keeps only the syslog change, since device was
    // not touched.
    const int someOf[] = {kSyslogSection, kDeviceSection};
    const std::vector<ConfigDifference> some = settingDifferences(a, b, someOf);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].path, QStringLiteral("syslog.syslogServer"));
}

TEST(FleetCompare, AFixedAddressOtherThanTheOneAUnitAnswersAtMovesItAway)
{
    // In these cases a static or ArpPing address that differs from the host moves the unit away.
    // The same address or DHCP mode does not.
    const struct {
        std::uint8_t mode;
        const char* page;
        const char* host;
        bool moves;
    } cases[] = {
        {kIpModeStatic, "10.0.0.7", "10.0.0.7", false},
        {kIpModeStatic, "192.168.0.254", "10.0.0.7", true},
        {kIpModeArpPing, "192.168.0.254", "10.0.0.7", true},
        {kIpModeDhcp, "192.168.0.254", "10.0.0.7", false},
        {kIpModeStatic, "", "10.0.0.7", false}, // no address at all: the record check refuses it
    };
    for (const auto& c : cases) {
        TConfigRecord r = unitRecord();
        r.ip.ipMode = c.mode;
        setText(r.ip.ipAddress, c.page);
        // The mode goes through int so that the uint8_t prints as a number, not a character.
        EXPECT_EQ(movesUnitAway(r, QString::fromLatin1(c.host)), c.moves) << int(c.mode) << " " << c.page;
    }
}

// Sections whose bytes are the same are not looked at; where they differ, the chosen sections give what the whole
// comparison gives for them, also where the bytes differ and the values do not.
TEST(FleetCompare, TheChosenSectionsGiveWhatTheWholeComparisonGivesForThem)
{
    const TConfigRecord a = unitRecord();
    // The changes are: none; bytes after a terminator; a NaN float; the third user emptied
    // together with the count; the group count; firmware info in the version block; fileVersion
    // with a clock field; and three fields in three sections at once.
    const std::function<void(TConfigRecord&)> changes[] = {
        [](TConfigRecord&) {},
        [](TConfigRecord& r) { r.syslog.syslogServer[14] = 'x'; }, // after the terminator: no value changes
        [](TConfigRecord& r) { r.device.voltageHighAlarm = std::numeric_limits<float>::quiet_NaN(); },
        [](TConfigRecord& r) { setText(r.users[2].name, ""), r.version.userCount = 2; },
        [](TConfigRecord& r) { r.version.groupCount = 0; },
        [](TConfigRecord& r) { r.version.firmwareInfo[1] = 9; },
        [](TConfigRecord& r) { setText(r.fileVersion, "1.30"), r.time.minute = 3; },
        [](TConfigRecord& r) { r.events[15].applyTo = 4, r.autoPing[0].frequency = 99, r.ip.ipMode = kIpModeDhcp; },
    };
    // The choices cover single sections, a pair, the version block alone and four sections
    // together.
    const std::vector<int> choices[] = {{kSyslogSection},
                                        {kUsersSection},
                                        {kGroupsSection, kDeviceSection},
                                        {kVersionSection},
                                        {kEventsSection, kAutoPingSection, kIpSection, kTimeSection}};
    for (std::size_t c = 0; c < std::size(changes); ++c) {
        TConfigRecord b = a;
        changes[c](b);
        // With fileVersion and the self-changing paths removed, this full view comparison is what
        // settingDifferences must give when no sections are chosen.
        std::vector<ConfigDifference> whole = configDifferences(a, b);
        std::erase_if(whole,
                      [](const ConfigDifference& d) { return d.path == u"fileVersion" || changesByItself(d.path); });
        EXPECT_EQ(settingDifferences(a, b).size(), whole.size()) << c;
        for (const std::vector<int>& sections : choices) {
            // expected keeps the order of whole, so got must match it in order as well as content.
            std::vector<QString> expected;
            for (const ConfigDifference& d : whole)
                if (std::ranges::find(sections, sectionOfPath(d.path)) != sections.end())
                    expected.push_back(d.path);
            std::vector<QString> got;
            for (const ConfigDifference& d : settingDifferences(a, b, sections))
                got.push_back(d.path);
            EXPECT_EQ(got, expected) << "change " << c << ", sections from " << sections.front();
        }
    }
}

} // namespace
} // namespace relvo
