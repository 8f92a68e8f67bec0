// The status reply: its layout, parsing of replies of any length, the decoded view, the panel's texts, colours
// and rows, and the decision to ask again.
#include "model/text_field.h"
#include "protocol/status_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace relvo {
namespace {

TStatusReply blankReply()
{
    TStatusReply r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    return r;
}

// A whole reply from a two-meter unit with every field set.
TStatusReply fullReply()
{
    TStatusReply r = blankReply();
    for (int i = 0; i < kOutletCount; ++i) {
        r.outletState[i] = static_cast<std::uint8_t>(i % 2);
        r.outletPresent[i] = 1;
        setText(r.outletName[i], "Socket " + std::to_string(i + 1));
    }
    r.current1 = 1.26f;
    r.current2 = 0.74f;
    r.delayTime = 3;
    r.cycleTime = 12;
    setText(r.unitName, "Rack A");
    const std::uint8_t key[6] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    std::memcpy(r.unitKey, key, sizeof key);
    r.voltage = 229.96f;
    r.power = 401.04f;
    r.energy = 12.3456f;
    setText(r.energySince, "01/02/2025 08:30");
    return r;
}

std::vector<std::uint8_t> bytesOf(const TStatusReply& r)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    return std::vector<std::uint8_t>(p, p + sizeof r);
}

TEST(StatusReplyTest, AWholeReplyParsesIntoEveryField)
{
    const std::vector<std::uint8_t> bytes = bytesOf(fullReply());
    ASSERT_EQ(bytes.size(), 255u);
    const StatusView v = decodeStatusReply(parseStatusReply(bytes));
    EXPECT_TRUE(v.accepted);
    EXPECT_EQ(v.outlets[0].state, 0);
    EXPECT_EQ(v.outlets[7].state, 1);
    EXPECT_TRUE(v.outlets[3].present);
    EXPECT_EQ(v.outlets[4].name, QStringLiteral("Socket 5"));
    EXPECT_EQ(v.current1, 1.26f);
    EXPECT_EQ(v.current2, 0.74f);
    EXPECT_FALSE(v.singleMeter());
    EXPECT_EQ(v.delayTime, 3);
    EXPECT_EQ(v.cycleTime, 12);
    EXPECT_EQ(v.unitName, QStringLiteral("Rack A"));
    EXPECT_EQ(v.key, (UnitKey{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}));
    EXPECT_EQ(v.energySince, QStringLiteral("01/02/2025 08:30"));
}

TEST(StatusReplyTest, FieldsSitAtTheirWireOffsets)
{
    // Reads the little-endian bytes where the layout puts them, independently of the struct.
    const std::vector<std::uint8_t> b = bytesOf(fullReply());
    float current1 = 0;
    float energy = 0;
    std::memcpy(&current1, &b[185], 4);
    std::memcpy(&energy, &b[230], 4);
    EXPECT_EQ(current1, 1.26f);
    EXPECT_EQ(energy, 12.3456f);
    EXPECT_EQ(b[193], 3);
    EXPECT_EQ(b[194], 12);
    EXPECT_EQ(b[216], 0xde);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[195])), "Rack A");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[17 + 21 * 2])), "Socket 3");
    EXPECT_EQ(kStatusKeyEnd, 222u);
}

TEST(StatusReplyTest, AShortReplyCountsItsMissingBytesAsZero)
{
    std::vector<std::uint8_t> bytes = bytesOf(fullReply());
    bytes.resize(199); // ends inside the unit name
    const TStatusReply r = parseStatusReply(bytes);
    const StatusView v = decodeStatusReply(r);
    EXPECT_EQ(v.current1, 1.26f) << "bytes that came are used";
    EXPECT_EQ(v.unitName, QStringLiteral("Rack")) << "the name is cut where the reply ended";
    EXPECT_EQ(v.key, UnitKey{});
    EXPECT_EQ(v.voltage, 0.0f);
    EXPECT_EQ(v.energy, 0.0f);
    EXPECT_TRUE(v.energySince.isEmpty());

    const StatusView none = decodeStatusReply(parseStatusReply(std::span<const std::uint8_t>()));
    EXPECT_TRUE(none.accepted) << "an empty buffer is all zero bytes";
    EXPECT_EQ(none.outlets[0].name, QString());
}

TEST(StatusReplyTest, BytesPastTheLayoutAreIgnored)
{
    std::vector<std::uint8_t> bytes = bytesOf(fullReply());
    bytes.resize(400, 0x5a);
    const StatusView v = decodeStatusReply(parseStatusReply(bytes));
    EXPECT_EQ(v.energySince, QStringLiteral("01/02/2025 08:30"));
}

TEST(StatusReplyTest, TextsWithoutAZeroByteStopAtTheEndOfTheirArray)
{
    TStatusReply r = fullReply();
    std::memset(r.outletName[7], 'N', sizeof r.outletName[7]);
    std::memset(r.unitName, 'U', sizeof r.unitName);
    std::memset(r.energySince, 'S', sizeof r.energySince); // the last field: nothing follows in the reply
    const StatusView v = decodeStatusReply(parseStatusReply(bytesOf(r)));
    EXPECT_EQ(v.outlets[7].name, QString(21, QLatin1Char('N')));
    EXPECT_EQ(v.unitName, QString(21, QLatin1Char('U')));
    EXPECT_EQ(v.energySince, QString(21, QLatin1Char('S')));
}

TEST(StatusReplyTest, AnyNonZeroFirstByteIsARefusal)
{
    for (const int first : {1, 2, 255}) {
        TStatusReply r = fullReply();
        r.result = static_cast<std::uint8_t>(first);
        EXPECT_FALSE(decodeStatusReply(r).accepted) << first;
    }
}

TEST(StatusReplyTest, CurrentTwoOfExactly9999MeansOneMeter)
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

TEST(StatusReplyTest, ReadingsUseOneDecimalAndEnergyThree)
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

TEST(StatusReplyTest, OddFloatsFormatWithoutFailing)
{
    TStatusReply r = fullReply();
    std::memset(&r.current1, 0xff, 4); // a NaN
    r.voltage = 3.0e38f;
    r.energy = -0.0004f;
    const StatusReadings t = formatReadings(decodeStatusReply(r));
    EXPECT_TRUE(t.current1.contains(QLatin1String("nan"), Qt::CaseInsensitive));
    EXPECT_TRUE(t.voltage.endsWith(QLatin1String(".0")));
    EXPECT_EQ(t.energy, QStringLiteral("-0.000"));
}

TEST(StatusReplyTest, StateCodesHaveTheirCaptionsAndColours)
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
    const RgbColour green = rgbOf(kColourLightGreen);
    EXPECT_EQ(green.red, 149);
    EXPECT_EQ(green.green, 209);
    EXPECT_EQ(green.blue, 120);
}

TEST(StatusReplyTest, ShownOutletsArePackedUpwardWithoutGaps)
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

TEST(StatusReplyTest, OnlyAPresentFlagOfExactlyOneShowsTheOutlet)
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

TEST(StatusReplyTest, AnUnknownCodeKeepsTheCaptionAndColourItHad)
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

TEST(StatusReplyTest, OnlyATransientShownOutletAsksAgain)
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

TEST(StatusReplyTest, TheBytesOfAReplyRoundTrip)
{
    const TStatusReply r = fullReply();
    const QByteArray bytes = statusReplyBytes(r);
    ASSERT_EQ(bytes.size(), 255);
    const TStatusReply back = parseStatusReply(bytes);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

} // namespace
} // namespace relvo
