// The control panel model: the texts of the meters, the captions and colours of the state codes, where the shown
// outlets stand, and when to ask again.
#include "model/text_field.h"
#include "workflow/control_panel.h"

#include "protocol/status_reply_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace relvo {
namespace {

using test::blankReply;
using test::fullReply;

// Single-meter mode depends on exact equality with 9999.0f. The float neighbours 9999.01f and
// 9998.99f are distinct values, and like 0 they give two meters, the "Current 1-4" caption and a
// shown second current.
TEST(ControlPanelTest, CurrentTwoOfExactly9999MeansOneMeter)
{
    struct Case {
        float current2;
        bool single;
        const char* caption;
    };
    for (const Case& c : {Case{9999.0f, true, "Current (A)"}, Case{9999.01f, false, "Current 1-4"},
                          Case{9998.99f, false, "Current 1-4"}, Case{0.0f, false, "Current 1-4"}}) {
        TStatusReply r = fullReply();
        r.current2 = c.current2;
        const StatusView v = decodeStatusReply(r);
        const StatusReadings t = formatReadings(v);
        EXPECT_EQ(v.singleMeter(), c.single) << c.current2;
        EXPECT_EQ(t.showCurrent2, !c.single) << c.current2;
        EXPECT_EQ(t.current1Caption, QLatin1String(c.caption)) << c.current2;
    }
}

// The expected texts follow fullReply's sample values. Energy is printed with three decimals and
// every other meter with one, so "12.346" has three places where "1.3" has one.
TEST(ControlPanelTest, ReadingsUseOneDecimalAndEnergyThree)
{
    const StatusReadings t = formatReadings(decodeStatusReply(fullReply()));
    EXPECT_EQ(t.current1, QStringLiteral("1.3"));
    EXPECT_EQ(t.current2, QStringLiteral("0.7"));
    EXPECT_EQ(t.voltage, QStringLiteral("230.0"));
    EXPECT_EQ(t.power, QStringLiteral("401.0"));
    EXPECT_EQ(t.energy, QStringLiteral("12.346"));
    EXPECT_EQ(t.since, QStringLiteral("Since 01/02/2025 08:30"));
    EXPECT_EQ(t.delayTime, QStringLiteral("3"));
    EXPECT_EQ(t.cycleTime, QStringLiteral("12"));
}

// Formatting must accept any bit pattern a reply can carry. 3.0e38 still prints with the ".0" of
// one decimal, and -0.0004 rounded to three places keeps its sign as "-0.000".
TEST(ControlPanelTest, OddFloatsFormatWithoutFailing)
{
    TStatusReply r = fullReply();
    // Four 0xff bytes set every exponent bit and a non-zero mantissa, which IEEE 754 reads as NaN.
    std::memset(&r.current1, 0xff, 4); // a NaN
    r.voltage = 3.0e38f;
    r.energy = -0.0004f;
    const StatusReadings t = formatReadings(decodeStatusReply(r));
    EXPECT_TRUE(t.current1.contains(QLatin1String("nan"), Qt::CaseInsensitive));
    EXPECT_TRUE(t.voltage.endsWith(QLatin1String(".0")));
    EXPECT_EQ(t.energy, QStringLiteral("-0.000"));
}

// Codes 0 to 5 each have a caption and colour, and codes 2 to 5 are the transient ones. Codes
// above 5 have no look and are not transient.
TEST(ControlPanelTest, StateCodesHaveTheirCaptionsAndColours)
{
    struct Case {
        std::uint8_t code;
        const char* caption;
        std::uint32_t colour;
        bool transient;
    };
    for (const Case& c : {Case{0, "Off", 0x00C0C0C0, false}, Case{1, "On", 0x0078D195, false},
                          Case{2, "Reboot", 0x00C0C0C0, true}, Case{3, "Cycle", 0x0078D195, true},
                          Case{4, "Pend On", 0x00C0C0C0, true}, Case{5, "Pend Cycle", 0x00C0C0C0, true}}) {
        const auto look = outletStateLook(c.code);
        ASSERT_TRUE(look.has_value()) << int(c.code);
        EXPECT_STREQ(look->caption, c.caption);
        EXPECT_EQ(look->colour, c.colour) << int(c.code);
        EXPECT_EQ(isTransientState(c.code), c.transient) << int(c.code);
    }
    for (const int code : {6, 7, 200, 255}) {
        EXPECT_FALSE(outletStateLook(static_cast<std::uint8_t>(code)).has_value()) << code;
        EXPECT_FALSE(isTransientState(static_cast<std::uint8_t>(code))) << code;
    }
    // The colour values hold red in the low byte. kColourLightGreen, which the "On" case ties to
    // 0x0078D195, splits into red 0x95 = 149, green 0xD1 = 209 and blue 0x78 = 120.
    const RgbColour green = rgbOf(kColourLightGreen);
    EXPECT_EQ(green.red, 149);
    EXPECT_EQ(green.green, 209);
    EXPECT_EQ(green.blue, 120);
}

// Rows go in outlet order to shown outlets only, 28 apart from 10. Outlets 1, 3, 5 and 7 get 10,
// 38, 66 and 94, and each check box sits 3 below its panel top.
TEST(ControlPanelTest, ShownOutletsArePackedUpwardWithoutGaps)
{
    TStatusReply r = fullReply();
    for (int i = 0; i < kOutletCount; ++i)
        r.outletPresent[i] = static_cast<std::uint8_t>(i % 2); // 0,1,0,1,...
    ControlPanel panel;
    applyStatus(panel, decodeStatusReply(r));
    EXPECT_TRUE(panel.visible);
    const int shown[] = {1, 3, 5, 7};
    const int tops[] = {10, 38, 66, 94};
    for (int k = 0; k < 4; ++k) {
        const OutletPanel& o = panel.outlets[static_cast<std::size_t>(shown[k])];
        EXPECT_TRUE(o.shown) << shown[k];
        EXPECT_EQ(o.panelTop, tops[k]) << shown[k];
        EXPECT_EQ(o.checkBoxTop, tops[k] + 3) << shown[k];
        EXPECT_EQ(o.checkBoxCaption, QStringLiteral("Socket %1").arg(shown[k] + 1));
    }
    for (const int hidden : {0, 2, 4, 6}) {
        const OutletPanel& o = panel.outlets[static_cast<std::size_t>(hidden)];
        EXPECT_FALSE(o.shown) << hidden;
        EXPECT_EQ(o.panelTop, 28 * hidden + 10) << "a hidden outlet keeps its place";
        EXPECT_TRUE(o.caption.isEmpty()) << "a hidden outlet takes nothing from the reply";
    }
}

// The present flag must equal 1, so 2 and 255 both hide their outlet. Outlet index 2 then becomes
// the first shown row, at 10.
TEST(ControlPanelTest, OnlyAPresentFlagOfExactlyOneShowsTheOutlet)
{
    TStatusReply r = fullReply();
    r.outletPresent[0] = 2;
    r.outletPresent[1] = 255;
    ControlPanel panel;
    applyStatus(panel, decodeStatusReply(r));
    EXPECT_FALSE(panel.outlets[0].shown);
    EXPECT_FALSE(panel.outlets[1].shown);
    EXPECT_EQ(panel.outlets[2].panelTop, 10) << "outlet 3 takes the first row";
}

// An unknown code keeps the outlet's last caption and colour, but the layout is still recomputed.
// With outlet 0 hidden, outlet 2 is the second shown row, 28 + 10 = 38. A known code afterwards
// replaces the look again.
TEST(ControlPanelTest, AnUnknownCodeKeepsTheCaptionAndColourItHad)
{
    TStatusReply r = fullReply();
    r.outletState[2] = kOutletOn;
    ControlPanel panel;
    applyStatus(panel, decodeStatusReply(r));
    ASSERT_EQ(panel.outlets[2].caption, QStringLiteral("On"));

    r.outletState[2] = 6;
    r.outletPresent[0] = 0; // the rows move, the look does not
    applyStatus(panel, decodeStatusReply(r));
    EXPECT_EQ(panel.outlets[2].caption, QStringLiteral("On"));
    EXPECT_EQ(panel.outlets[2].colour, kColourLightGreen);
    EXPECT_EQ(panel.outlets[2].panelTop, 38);

    r.outletState[2] = kOutletOff;
    applyStatus(panel, decodeStatusReply(r));
    EXPECT_EQ(panel.outlets[2].caption, QStringLiteral("Off"));
    EXPECT_EQ(panel.outlets[2].colour, kColourSilver);
}

// A poll is asked for only when a shown outlet is transient. Code 4 with present 0 asks nothing,
// and neither does the unknown code 6. applyStatus's result and StatusView::needsPolling agree in
// every case.
TEST(ControlPanelTest, OnlyATransientShownOutletAsksAgain)
{
    struct Case {
        std::uint8_t state;
        std::uint8_t present;
        bool poll;
    };
    for (const Case& c : {Case{0, 1, false}, Case{1, 1, false}, Case{2, 1, true}, Case{3, 1, true}, Case{4, 1, true},
                          Case{5, 1, true}, Case{6, 1, false}, Case{4, 0, false}}) {
        TStatusReply r = fullReply();
        r.outletState[5] = c.state;
        r.outletPresent[5] = c.present;
        const StatusView v = decodeStatusReply(r);
        ControlPanel panel;
        EXPECT_EQ(applyStatus(panel, v), c.poll) << int(c.state) << "/" << int(c.present);
        EXPECT_EQ(v.needsPolling(), c.poll) << int(c.state) << "/" << int(c.present);
    }
}

} // namespace
} // namespace relvo
