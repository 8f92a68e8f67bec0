// The simulated unit's control side (UnitControl) on a clock the test moves: outlet states through Pend On, Pend
// Cycle and Cycle, present flags, meters, the growing energy count and its reset, and the reply it builds.
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "protocol/control_request.h"
#include "sim/sim_options.h"
#include "sim/unit_control.h"

#include <gtest/gtest.h>

#include <memory>

namespace relvo {
namespace {

// The unit's monotonic clock reads nowMs, so time moves only through pass. Its wall clock is the
// fixed start plus nowMs; since nowMs starts at 50 000, wall time starts at 09:15:50.
class UnitControlTest : public ::testing::Test {
protected:
    std::unique_ptr<UnitControl> make(UnitControlOptions options = {})
    {
        // Both clock lambdas capture this, so the fixture must outlive every unit it makes.
        return std::make_unique<UnitControl>(
            options, UnitClock{[this] { return nowMs; }, [this] { return wall.addMSecs(nowMs); }});
    }
    void pass(std::int64_t ms) { nowMs += ms; }

    // Collects every outlet's state in order as plain ints; in these tests 0 is off, 1 on and 4
    // pending on.
    std::vector<int> states(const UnitControl& u) const
    {
        std::vector<int> s;
        for (int i = 0; i < kOutletCount; ++i)
            s.push_back(u.outletState(i));
        return s;
    }

    std::int64_t nowMs = 50'000;
    QDateTime wall{QDate(2025, 3, 4), QTime(9, 15)};
    const UnitKey key{1, 2, 3, 4, 5, 6};
};

// Mask 0x81 selects the first and last outlets. With a 3 s delay they stay pending until exactly
// 3000 ms have passed; 2999 ms is not enough.
TEST_F(UnitControlTest, OnWithADelayPassesThroughPendOn)
{
    auto u = make();
    u->command(kOnSelector, 0x81, 3, 10);
    EXPECT_EQ(states(*u), (std::vector<int>{4, 0, 0, 0, 0, 0, 0, 4}));
    pass(2999);
    EXPECT_EQ(u->outletState(0), kOutletPendOn);
    pass(1);
    EXPECT_EQ(states(*u), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(UnitControlTest, OnWithoutADelayAndOffActAtOnce)
{
    auto u = make();
    u->command(kOnSelector, 0x03, 0, 10);
    EXPECT_EQ(u->outletState(0), kOutletOn);
    EXPECT_EQ(u->outletState(1), kOutletOn);
    // Off switches at once and ignores its 30 s delay argument.
    u->command(kOffSelector, 0x01, 30, 10);
    EXPECT_EQ(u->outletState(0), kOutletOff) << "Off does not wait for the delay";
    EXPECT_EQ(u->outletState(1), kOutletOn);
}

// onMask 0x04 starts outlet 3 on. A cycle with delay 2 and cycle time 5 is pending for 2000 ms,
// cycling for 5000 ms, then on again; a zero delay skips the pending step.
TEST_F(UnitControlTest, ACycleIsPendCycleThenCycleForTheCycleTimeThenOn)
{
    UnitControlOptions options;
    options.onMask = 0x04;
    auto u = make(options);
    u->command(kCycleSelector, 0x04, 2, 5);
    EXPECT_EQ(u->outletState(2), kOutletPendCycle);
    pass(2000);
    EXPECT_EQ(u->outletState(2), kOutletCycle);
    pass(4999);
    EXPECT_EQ(u->outletState(2), kOutletCycle);
    pass(1);
    EXPECT_EQ(u->outletState(2), kOutletOn);

    u->command(kCycleSelector, 0x04, 0, 4);
    EXPECT_EQ(u->outletState(2), kOutletCycle) << "no delay: the cycle starts at once";
    pass(4000);
    EXPECT_EQ(u->outletState(2), kOutletOn);
}

// An Off sent 1 s into a 10 s pending On replaces it. Had the On survived, the outlet would be on
// 20 s later.
TEST_F(UnitControlTest, ALaterCommandReplacesAPendingOne)
{
    auto u = make();
    u->command(kOnSelector, 0x01, 10, 10);
    pass(1000);
    u->command(kOffSelector, 0x01, 10, 10);
    pass(20000);
    EXPECT_EQ(u->outletState(0), kOutletOff);
}

// presentMask 0xF0 keeps only outlets 5 to 8. An On sent to all eight reaches only those four, and
// the reply marks the other four absent.
TEST_F(UnitControlTest, AbsentOutletsAreHiddenAndIgnoreCommands)
{
    UnitControlOptions options;
    options.presentMask = 0xF0;
    auto u = make(options);
    u->command(kOnSelector, 0xFF, 0, 10);
    EXPECT_EQ(states(*u), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    TConfigRecord config = newConfiguration(0, {2025, 1, 1, 0, 0});
    const TStatusReply r = u->statusReply(true, config, key);
    EXPECT_EQ(r.outletPresent[0], 0);
    EXPECT_EQ(r.outletPresent[4], 1);
}

// Current is outletAmps times the powered outlets on each meter. Here 0b0011'0111 gives three
// outlets on meter 1 and two on meter 2: 1.5 A and 1.0 A. The total 2.5 A at 230 V is 575 W.
TEST_F(UnitControlTest, MetersFollowThePoweredOutlets)
{
    UnitControlOptions two;
    two.singleMeter = false;
    two.voltage = 230.0f;
    two.outletAmps = 0.5f;
    auto u = make(two);
    u->command(kOnSelector, 0b0011'0111, 0, 10); // three outlets on meter 1, two on meter 2
    EXPECT_FLOAT_EQ(u->current1(), 1.5f);
    EXPECT_FLOAT_EQ(u->current2(), 1.0f);
    EXPECT_FLOAT_EQ(u->power(), 575.0f);

    // With a single meter every powered outlet adds to current1. Two outlets give 0.8 A and one
    // gives 0.4 A, so the default is 0.4 A per outlet.
    auto single = make();
    single->command(kOnSelector, 0x81, 0, 10);
    EXPECT_FLOAT_EQ(single->current1(), 0.8f);
    EXPECT_EQ(single->current2(), kSingleMeterMark);
    single->command(kCycleSelector, 0x01, 0, 5);
    EXPECT_FLOAT_EQ(single->current1(), 0.4f) << "a cycling outlet is without power";
}

// Energy counts power times time in kWh from a start value of 2.0. 100 W for one hour adds 0.1.
// The second outlet's On is delayed 1800 s, so over the next hour it adds only 0.05. After a
// reset, 36 s at 200 W adds 0.002.
TEST_F(UnitControlTest, EnergyGrowsWithTimeAndPowerAndResetsToZero)
{
    UnitControlOptions options;
    options.energy = 2.0f;
    options.outletAmps = 1.0f;
    options.voltage = 100.0f;
    auto u = make(options);
    u->command(kOnSelector, 0x01, 0, 10); // 100 W from now
    pass(3'600'000);
    EXPECT_NEAR(u->energy(), 2.1f, 1e-5);
    u->command(kOnSelector, 0x02, 1800, 10); // a second outlet on after 30 minutes (the delay is the test's)
    pass(3'600'000);
    EXPECT_NEAR(u->energy(), 2.1f + 0.1f + 0.05f, 1e-5) << "the second outlet counts from when it came on";

    // energySince becomes the wall time of the reset, 2 h 50 s after 09:15, shown to the minute.
    const QString before = u->energySince();
    u->resetEnergy();
    EXPECT_EQ(u->energy(), 0.0f);
    EXPECT_EQ(u->energyResets(), 1);
    EXPECT_EQ(u->energySince(), QStringLiteral("03/04/2025 11:15"));
    EXPECT_NE(u->energySince(), before);
    pass(36'000);
    EXPECT_NEAR(u->energy(), 0.002f, 1e-6);
}

TEST_F(UnitControlTest, TheReplyCarriesConfigurationStateAndMeters)
{
    TConfigRecord config = newConfiguration(0, {2025, 1, 1, 0, 0});
    setText(config.device.deviceName, "Closet");
    setText(config.outlets[6].name, "Router");
    config.device.delayTime = 4;
    config.device.cycleTime = 11;
    auto u = make();
    // The command is applied before the reply is built. The payload bytes are the request's delay
    // (2) and cycle time (7), while the reply's delay and cycle fields come from the
    // configuration.
    const TStatusReply r = u->answerControl(true, kOnSelector, 0x40, QByteArray("\x02\x07", 2), config, key);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.outletState[6], kOutletPendOn) << "the request's delay, 2 s, not the configured one";
    EXPECT_EQ(textOf(r.outletName[6]), "Router");
    EXPECT_EQ(textOf(r.unitName), "Closet");
    EXPECT_EQ(r.delayTime, 4);
    EXPECT_EQ(r.cycleTime, 11);
    EXPECT_EQ(r.unitKey[5], 6);
    EXPECT_EQ(textOf(r.energySince), "03/04/2025 09:15");
    // Copied out of the packed reply before it is compared.
    const float current2 = r.current2;
    EXPECT_EQ(current2, kSingleMeterMark);
}

// A false first argument refuses the user: result 1, no unit key and no present flags in the
// reply. Neither the outlets nor the reset counter change.
TEST_F(UnitControlTest, ARefusedUserChangesNothingAndLearnsNothing)
{
    TConfigRecord config = newConfiguration(0, {2025, 1, 1, 0, 0});
    auto u = make();
    const TStatusReply r = u->answerControl(false, kOnSelector, 0xFF, QByteArray("\0\1", 2), config, key);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.unitKey[0], 0);
    EXPECT_EQ(r.outletPresent[0], 0);
    EXPECT_EQ(u->outletState(0), kOutletOff);
    const TStatusReply reset = u->answerEnergyReset(false, config, key);
    EXPECT_EQ(reset.result, 1);
    EXPECT_EQ(u->energyResets(), 0);
}

// The reset's own reply already shows zero energy. The later query reports the reset time, 110 s
// after 09:15, shown to the minute as 09:16.
TEST_F(UnitControlTest, TheEnergyResetThenAQueryReportZeroAndTheNewStart)
{
    TConfigRecord config = newConfiguration(0, {2025, 1, 1, 0, 0});
    auto u = make();
    pass(60'000);
    const TStatusReply reset = u->answerEnergyReset(true, config, key);
    const float resetEnergy = reset.energy;
    EXPECT_EQ(resetEnergy, 0.0f);
    const TStatusReply query = u->answerControl(true, kQuerySelector, 0, {}, config, key);
    EXPECT_EQ(textOf(query.energySince), "03/04/2025 09:16");
    EXPECT_EQ(query.outletState[0], kOutletOff) << "a query switches nothing";
}

TEST(UnitControlOptionsTest, RelvoSimSwitchesHideOutletsAndSwitchThemOn)
{
    // Switches before --unit apply to the first unit, those after it to the second. Hiding outlets
    // 2 and 4 clears bits 1 and 3 of 0xFF, giving 0xF5, and outlets-on 1,8 gives 0x81. The second
    // unit hides only outlet 8 (0x7F) and takes none of the first unit's switches.
    const SimCommandLine line = parseSimArguments(
        QStringLiteral("--hidden-outlets 2,4 --outlets-on 1,8 --voltage 230 --unit --hidden-outlets 8")
            .split(QLatin1Char(' ')));
    ASSERT_EQ(line.units.size(), 2u);
    EXPECT_EQ(line.units[0].control.presentMask, 0xF5);
    EXPECT_EQ(line.units[0].control.onMask, 0x81);
    EXPECT_EQ(line.units[0].control.voltage, 230.0f);
    EXPECT_EQ(line.units[1].control.presentMask, 0x7F);
    EXPECT_EQ(line.units[1].control.onMask, 0x00);
    // An outlet number outside 1 to 8, a non-number, or a negative voltage each throws
    // SimUsageError.
    for (const char* bad : {"--hidden-outlets 9", "--hidden-outlets 0", "--outlets-on x", "--voltage -1"})
        EXPECT_THROW(parseSimArguments(QString::fromLatin1(bad).split(QLatin1Char(' '))), SimUsageError) << bad;
    EXPECT_TRUE(simUsage().contains(QLatin1String("--hidden-outlets")));
}

// controlOptionsFor takes singleMeter from the model's inlet count. It adds the outlets configured
// to start on to the given onMask: 0x01 plus index 2 gives 0x05.
TEST(UnitControlOptionsTest, TheModelDecidesTheMetersAndConfiguredOutletsStartOn)
{
    TConfigRecord config = newConfiguration(7, {2025, 1, 1, 0, 0}); // a two-inlet model
    config.outlets[2].initialState = kInitialStateOn;
    UnitControlOptions given;
    given.onMask = 0x01;
    const UnitControlOptions o = controlOptionsFor(config, given);
    EXPECT_FALSE(o.singleMeter);
    EXPECT_EQ(o.onMask, 0x05);
    EXPECT_TRUE(controlOptionsFor(newConfiguration(0, {2025, 1, 1, 0, 0}), given).singleMeter);
}

} // namespace
} // namespace relvo
