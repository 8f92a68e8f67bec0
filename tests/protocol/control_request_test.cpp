// Control requests: their bytes, the outlet mask, and the checks made before one is sent.
#include "model/text_field.h"
#include "protocol/control_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace relvo {
namespace {

// The host, user name and password that every request in these tests is built for.
const UnitTarget kTarget{QStringLiteral("127.0.3.1"), QStringLiteral("admin"), QStringLiteral("kelpo")};

TEST(ControlRequestTest, TheQueryIsTheBareHead)
{
    // The query is the 45-byte head alone: command 'C', selector 1, index 0 and the credentials.
    const ControlRequest q = queryRequest(kTarget);
    EXPECT_EQ(q.plainLength, 45u);
    // wireLength rounds the plain length up; both 45 and 47 give 48.
    EXPECT_EQ(wireLength(q.plainLength), 48u);
    EXPECT_EQ(q.block.command, 'C');
    EXPECT_EQ(q.block.selector, 1);
    EXPECT_EQ(q.block.index, 0);
    EXPECT_EQ(textOf(q.block.userName), "admin");
    EXPECT_EQ(textOf(q.block.password), "kelpo");
}

TEST(ControlRequestTest, OnOffAndCycleCarryMaskDelayAndCycleTime)
{
    struct Case {
        SwitchAction action;
        int selector;
    };
    for (const Case& c : {Case{SwitchAction::On, 2}, Case{SwitchAction::Off, 3}, Case{SwitchAction::Cycle, 4}}) {
        const ControlRequest r = switchRequest(kTarget, c.action, 129, 30, 99);
        // Reads the block as raw bytes to pin its layout. The selector is at offset 43, then mask,
        // delay and cycle time at 44, 45 and 46, which is why the plain length grows to 47.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r.block);
        EXPECT_EQ(r.plainLength, 47u);
        EXPECT_EQ(wireLength(r.plainLength), 48u);
        EXPECT_EQ(bytes[0], 'C');
        EXPECT_EQ(bytes[43], c.selector);
        EXPECT_EQ(bytes[44], 129);
        EXPECT_EQ(bytes[45], 30);
        EXPECT_EQ(bytes[46], 99);
    }
}

TEST(ControlRequestTest, TheEnergyResetIsSetSelector16)
{
    // The energy reset uses command 'S' with selector 16 and carries no payload, so it stays at
    // the bare 45 bytes.
    const ControlRequest r = energyResetRequest(kTarget);
    EXPECT_EQ(r.block.command, 'S');
    EXPECT_EQ(r.block.selector, 16);
    EXPECT_EQ(r.block.index, 0);
    EXPECT_EQ(r.plainLength, 45u);
}

// Outlet n sets bit n - 1, so {1, 8} gives 1 + 128 = 129. A repeated outlet sets its bit once, and
// numbers outside 1 to 8 add nothing. In the bool-array form, element i maps to bit i.
TEST(ControlRequestTest, OutletMaskHasBitIForOutletIPlusOne)
{
    const std::vector<int> firstAndLast{1, 8};
    EXPECT_EQ(outletMask(firstAndLast), 129);
    const std::vector<int> odd{1, 3, 5, 7, 3};
    EXPECT_EQ(outletMask(odd), 0x55);
    const std::vector<int> outside{0, 9, -1};
    EXPECT_EQ(outletMask(outside), 0);
    EXPECT_EQ(outletMask(std::array<bool, 8>{true, false, false, false, false, false, false, true}), 129);
    EXPECT_EQ(outletMask(std::array<bool, 8>{}), 0) << "nothing ticked is mask 0";
}

// An empty result means the target is usable; otherwise exactly one message comes back. The
// address is checked first, so a bad host with empty credentials reports only the address.
// Twenty-one characters is one more than a user name may have.
TEST(ControlRequestTest, TargetsAreCheckedAsTheSystemParserReadsThem)
{
    struct Case {
        const char* host;
        const char* user;
        const char* password;
        const char* problem;
    };
    const Case cases[] = {
        {"127.0.3.1", "admin", "kelpo", ""},
        {"255.255.255.255", "admin", "kelpo", "Invalid IP Address"},
        {"", "admin", "kelpo", "Invalid IP Address"},
        {"127.0.3.256", "admin", "kelpo", "Invalid IP Address"},
        {"relvo.local", "admin", "kelpo", "Invalid IP Address"},
        {"127.0.3.1", "", "kelpo", "You must enter a user name and password"},
        {"127.0.3.1", "admin", "", "You must enter a user name and password"},
        {"255.255.255.255", "", "", "Invalid IP Address"},
        {"127.0.3.1", "a-user-name-of-21-chr", "kelpo",
         "The user name has more than 20 characters; a unit accepts at most 20"},
    };
    for (const Case& c : cases) {
        const UnitTarget t{QString::fromLatin1(c.host), QString::fromLatin1(c.user), QString::fromLatin1(c.password)};
        EXPECT_EQ(targetProblem(t), QLatin1String(c.problem)) << c.host << " " << c.user;
    }
}

// Short and hex/octal forms are expanded the way the system parser reads them. "127.1" fills the
// middle with zeros, 0x7f is 127, and a leading zero makes 010 octal, which is 8.
TEST(ControlRequestTest, HostsAreContactedAtTheAddressTheParserReads)
{
    EXPECT_EQ(canonicalHost(QStringLiteral("127.0.3.1")), QStringLiteral("127.0.3.1"));
    EXPECT_EQ(canonicalHost(QStringLiteral("127.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(canonicalHost(QStringLiteral("0x7f.0.3.010")), QStringLiteral("127.0.3.8"));
}

// Only one or two ASCII digits parse. A delay may be 0 to 99 but a cycle time only 1 to 99, so "0"
// is a valid delay and an invalid cycle time.
TEST(ControlRequestTest, SecondsFieldsAreTwoDigits)
{
    struct Case {
        const char* text;
        std::optional<int> value;
        const char* delayProblem;
        const char* cycleProblem;
    };
    const char* delayMsg = "A delay time (0-99) must be entered!";
    const char* cycleMsg = "Value must be between 1 and 99";
    const Case cases[] = {
        {"0", 0, "", cycleMsg},
        {"00", 0, "", cycleMsg},
        {"1", 1, "", ""},
        {"30", 30, "", ""},
        {"99", 99, "", ""},
        {"", {}, delayMsg, cycleMsg},
        {"100", {}, delayMsg, cycleMsg},
        {"-1", {}, delayMsg, cycleMsg},
        {" 5", {}, delayMsg, cycleMsg},
        {"5s", {}, delayMsg, cycleMsg},
        {"\xd9\xa3", {}, delayMsg, cycleMsg}, // an Arabic-Indic digit is not one of the field's digits
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(secondsFieldValue(text), c.value) << c.text;
        EXPECT_EQ(delayFieldProblem(text), QLatin1String(c.delayProblem)) << c.text;
        EXPECT_EQ(cycleFieldProblem(text), QLatin1String(c.cycleProblem)) << c.text;
    }
    // The integer forms apply the same ranges to a value that is already parsed.
    EXPECT_EQ(delayProblem(100), QLatin1String(delayMsg));
    EXPECT_EQ(cycleProblem(0), QLatin1String(cycleMsg));
    EXPECT_TRUE(cycleProblem(99).isEmpty());
}

// Seconds become milliseconds, with a floor of 1000, so a zero delay still refreshes once a
// second.
TEST(ControlRequestTest, TheRefreshIntervalFollowsTheDelay)
{
    EXPECT_EQ(refreshIntervalFor(5), 5000);
    EXPECT_EQ(refreshIntervalFor(99), 99000);
    EXPECT_EQ(refreshIntervalFor(1), 1000);
    EXPECT_EQ(refreshIntervalFor(0), 1000) << "never back to back";
}

} // namespace
} // namespace relvo
