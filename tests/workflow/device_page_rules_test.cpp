// The Device and Outlets pages' rules: the validation table at its edges, what a change stores, the loaders'
// texts, the lists and what a unit shows.
#include "workflow/config_document.h"
#include "workflow/device_page_rules.h"
#include "workflow/page_rules_support.h"

#include <gtest/gtest.h>

namespace relvo {
namespace {

// The cases sit on both sides of each field's limits. The messages are compared word for word with
// what the page shows.
TEST(DevicePageRules, TheValidationTableAtItsEdges)
{
    const Refusal cycle = beepStay(QStringLiteral("Cycle Time must be beteen 1 and 99"));
    const Refusal delay{QStringLiteral("A delay time (0-99) must be entered!"), true, false};
    const Refusal console = beepStay(QStringLiteral("Console Timeout must be between 30 and 3600"));
    const Refusal country = beepStay(QStringLiteral("Invalid Country Code. See manual for availabe codes"));
    const Refusal highCurrent = beepStay(QStringLiteral("High Alarm must be between 0.0 and 20.0"));
    const Refusal lowCurrent = beepStay(QStringLiteral("Low Alarm must be between 0.0 and 20.0"));
    const Refusal highVoltage = beepStay(QStringLiteral("High Alarm must be between 135 and 150"));
    const Refusal lowVoltage = beepStay(QStringLiteral("Low Alarm must be between 90 and 105"));
    const Refusal noName{QStringLiteral("Device Name requires a value"), false, true};
    // An empty country code gets the integer conversion message for '' instead of the range
    // message, with both of the Refusal's flags false.
    const Refusal emptyCountry{QStringLiteral("'' is not a valid integer value"), false, false};

    const DevicePageFields& d = kDeviceFields;
    struct Case {
        const FieldSpec* field;
        const char* text;
        Check expected;
    };
    // A console timeout of 0 passes although 1 to 29 are refused. For the country code, 7, 181 and
    // 254 pass while 180 and 255 are refused. 437 passes too; the next test shows it stored as 181
    // (437 − 256). For this test unit the current alarms run from 0 to 20.0, and both voltage
    // ranges include their ends.
    const Case cases[] = {
        {&d.deviceName, "", noName},
        {&d.deviceName, "Rack 7", {}},
        {&d.cycleTime, "", cycle},
        {&d.cycleTime, "0", cycle},
        {&d.cycleTime, "1", {}},
        {&d.cycleTime, "99", {}},
        {&d.delayTime, "", delay},
        {&d.delayTime, "0", {}},
        {&d.delayTime, "99", {}},
        {&d.consoleTimeout, "0", {}},
        {&d.consoleTimeout, "29", console},
        {&d.consoleTimeout, "30", {}},
        {&d.consoleTimeout, "3600", {}},
        {&d.consoleTimeout, "3601", console},
        {&d.countryCode, "181", {}},
        {&d.countryCode, "180", country},
        {&d.countryCode, "437", {}},
        {&d.countryCode, "7", {}},
        {&d.countryCode, "254", {}},
        {&d.countryCode, "255", country},
        {&d.countryCode, "", emptyCountry},
        {&d.mainAHighAlarm, "20.0", {}},
        {&d.mainAHighAlarm, "20.1", highCurrent},
        {&d.mainAHighAlarm, "0", {}},
        {&d.mainBHighAlarm, "20.1", highCurrent},
        {&d.mainALowAlarm, "20", {}},
        {&d.mainALowAlarm, "20.1", lowCurrent},
        {&d.mainBLowAlarm, "20.1", lowCurrent},
        {&d.voltageHighAlarm, "150", {}},
        {&d.voltageHighAlarm, "151", highVoltage},
        {&d.voltageHighAlarm, "135", {}},
        {&d.voltageHighAlarm, "134.9", highVoltage},
        {&d.voltageLowAlarm, "89.9", lowVoltage},
        {&d.voltageLowAlarm, "90", {}},
        {&d.voltageLowAlarm, "105", {}},
        {&d.voltageLowAlarm, "105.1", lowVoltage},
    };
    // Each case starts from a fresh testUnit record, so values stored by earlier cases cannot
    // change later checks.
    for (const Case& c : cases) {
        TConfigRecord rec = testUnit();
        EXPECT_EQ(typeAndLeave(*c.field, rec, QString::fromUtf8(c.text)), c.expected)
            << c.field->name << " = '" << c.text << "'";
    }
}

// change refuses no out-of-range number; it stores the value cut to the field's width. For
// example, 300 in cycleTime becomes 44 (300 − 256), and 40000 in consoleTimeout becomes -25536
// (40000 − 65536).
TEST(DevicePageRules, AChangeStoresAtTheFieldsWidthAndAnEmptyTextStoresNothing)
{
    const DevicePageFields& d = kDeviceFields;
    TConfigRecord rec = testUnit();
    ASSERT_EQ(d.countryCode.change(rec, 0, QStringLiteral("437")), Check{});
    EXPECT_EQ(rec.device.countryCode, 181);
    ASSERT_EQ(d.cycleTime.change(rec, 0, QStringLiteral("300")), Check{});
    EXPECT_EQ(rec.device.cycleTime, 44);
    ASSERT_EQ(d.consoleTimeout.change(rec, 0, QStringLiteral("40000")), Check{});
    EXPECT_EQ(rec.device.consoleTimeout, -25536);
    ASSERT_EQ(d.mainALowAlarm.change(rec, 0, QStringLiteral("12.5")), Check{});
    EXPECT_EQ(rec.device.mainALowAlarm, 12.5f);
    ASSERT_EQ(d.serialBaudRate.change(rec, 0, QStringLiteral("9600")), Check{});
    EXPECT_EQ(rec.device.serialBaudRate, 9600U);
    ASSERT_EQ(d.uploadEnable.change(rec, 0, QStringLiteral("0")), Check{});
    EXPECT_EQ(rec.device.uploadEnable, 0);

    // Clearing any number field stores nothing, so the record stays equal to the copy taken
    // before.
    const TConfigRecord before = rec;
    for (const FieldSpec* f : devicePageFields()) {
        if (f->kind != FieldKind::Number)
            continue;
        EXPECT_EQ(f->change(rec, 0, QString()), Check{}) << f->name;
    }
    EXPECT_TRUE(sameRecord(rec, before));
}

// The same empty text gives different results depending on what is stored. With 120 stored it is
// refused with the range message and 120 remains. With 0 stored it passes and 0 remains.
TEST(DevicePageRules, ConsoleTimeoutClearedAfterZeroPassesAndAfter120IsRefused)
{
    const FieldSpec& f = kDeviceFields.consoleTimeout;
    TConfigRecord rec = testUnit();
    ASSERT_EQ(rec.device.consoleTimeout, 120);
    EXPECT_EQ(typeAndLeave(f, rec, QString()), beepStay(QStringLiteral("Console Timeout must be between 30 and 3600")));
    EXPECT_EQ(rec.device.consoleTimeout, 120) << "an empty text keeps the stored value";

    ASSERT_EQ(f.change(rec, 0, QStringLiteral("0")), Check{});
    EXPECT_EQ(typeAndLeave(f, rec, QString()), Check{});
    EXPECT_EQ(rec.device.consoleTimeout, 0);
}

// Integer fields give the conversion message both on change and on leave, even for "99999999999",
// which is digits but beyond int range. Float fields also reject a decimal comma, an exponent
// beyond float range and a lone ".". None of these texts stores anything.
TEST(DevicePageRules, TextsThatAreNoNumbersGiveTheConversionMessagesAndStoreNothing)
{
    const DevicePageFields& d = kDeviceFields;
    TConfigRecord rec = testUnit();
    const TConfigRecord before = rec;
    const auto integerRefusal = [](const char* text) {
        return Refusal{QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text))};
    };
    const auto floatRefusal = [](const char* text) {
        return Refusal{QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(text))};
    };
    for (const char* text : {"1a", "abc", "-", "1 2", "99999999999"}) {
        EXPECT_EQ(d.cycleTime.change(rec, 0, QString::fromUtf8(text)), integerRefusal(text)) << text;
        EXPECT_EQ(d.cycleTime.leave(rec, 0, QString::fromUtf8(text)), integerRefusal(text)) << text;
    }
    for (const char* text : {".", "1.2.3", "abc", "20,5", "1e39", "e5"})
        EXPECT_EQ(d.mainAHighAlarm.change(rec, 0, QString::fromUtf8(text)), floatRefusal(text)) << text;
    EXPECT_TRUE(sameRecord(rec, before));

    // A float field's check reads the value last stored, not the text: "." leaves 20.0 in place, which passes.
    EXPECT_EQ(d.mainAHighAlarm.leave(rec, 0, QStringLiteral(".")), Check{});
}

// The high and low alarms are not checked against each other: a high of 5 below a low of 18 is
// accepted and stored. Only the upper bound follows the unit's rating, which is 15.0 on the 15 A
// variant.
TEST(DevicePageRules, HighAndLowCurrentAlarmsAreCheckedApartAndAgainstTheRating)
{
    const DevicePageFields& d = kDeviceFields;
    TConfigRecord rec = testUnit();
    EXPECT_EQ(typeAndLeave(d.mainAHighAlarm, rec, QStringLiteral("5")), Check{});
    EXPECT_EQ(typeAndLeave(d.mainALowAlarm, rec, QStringLiteral("18")), Check{});
    EXPECT_EQ(rec.device.mainAHighAlarm, 5.0f);
    EXPECT_EQ(rec.device.mainALowAlarm, 18.0f);

    TConfigRecord small = testUnit(kOneInletPlain15A);
    EXPECT_EQ(typeAndLeave(d.mainAHighAlarm, small, QStringLiteral("15.1")),
              beepStay(QStringLiteral("High Alarm must be between 0.0 and 15.0")));
    EXPECT_EQ(small.device.mainAHighAlarm, 15.1f) << "a refused value stays in the record";
}

// Integers show plainly, current alarms show one decimal with rounding (12.34 shows as "12.3"),
// and the device name shows as stored.
TEST(DevicePageRules, TheLoadersTexts)
{
    TConfigRecord rec = testUnit();
    rec.device.mainALowAlarm = 5.0f;
    rec.device.mainBLowAlarm = 12.34f;
    const DevicePageFields& d = kDeviceFields;
    EXPECT_EQ(d.deviceName.show(rec, 0), QStringLiteral("zBX-2R20-M"));
    EXPECT_EQ(d.cycleTime.show(rec, 0), QStringLiteral("10"));
    EXPECT_EQ(d.consoleTimeout.show(rec, 0), QStringLiteral("120"));
    EXPECT_EQ(d.countryCode.show(rec, 0), QStringLiteral("181"));
    EXPECT_EQ(d.mainAHighAlarm.show(rec, 0), QStringLiteral("20.0"));
    EXPECT_EQ(d.mainALowAlarm.show(rec, 0), QStringLiteral("5.0"));
    EXPECT_EQ(d.mainBLowAlarm.show(rec, 0), QStringLiteral("12.3"));
    EXPECT_EQ(d.voltageHighAlarm.show(rec, 0), QStringLiteral("150"));
    EXPECT_EQ(d.voltageLowAlarm.show(rec, 0), QStringLiteral(" 90")) << "%3.0f pads to three characters";
    EXPECT_EQ(d.uploadEnable.show(rec, 0), QStringLiteral("1"));
    EXPECT_EQ(d.serialBaudRate.show(rec, 0), QStringLiteral("115200"));

    // A text the loader showed reads back as the value shown.
    EXPECT_EQ(d.voltageLowAlarm.change(rec, 0, QStringLiteral(" 90")), Check{});
    EXPECT_EQ(rec.device.voltageLowAlarm, 90.0f);
}

// choicePosition is the index in the listed order: 115200 is 0 and 9600 is 4. A rate differing
// from the baseline sets baudRateChanged and marks page 0. Choosing 115200, the baseline's rate,
// again clears both.
TEST(DevicePageRules, TheBaudRateListAndTheReloadFlag)
{
    const FieldSpec& f = kDeviceFields.serialBaudRate;
    EXPECT_EQ(f.choiceTexts(), (QStringList{"115200", "57600", "38400", "19200", "9600", "4800", "2400"}));
    ConfigDocument doc;
    doc.adopt(testUnit(), QString());
    EXPECT_EQ(f.choicePosition(doc.working(), 0), 0);

    ASSERT_EQ(f.change(doc.working(), 0, QStringLiteral("9600")), Check{});
    EXPECT_EQ(f.choicePosition(doc.working(), 0), 4);
    EXPECT_TRUE(doc.baudRateChanged());
    EXPECT_TRUE(doc.pageDiffers(0));
    ASSERT_EQ(f.change(doc.working(), 0, QStringLiteral("115200")), Check{});
    EXPECT_FALSE(doc.baudRateChanged());
    EXPECT_FALSE(doc.pageDiffers(0));

    // A stored rate outside the list has no position. A text outside the list is refused with a
    // message naming every choice in order.
    doc.working().device.serialBaudRate = 1234;
    EXPECT_EQ(f.choicePosition(doc.working(), 0), -1) << "an unknown rate leaves the list without a selection";
    EXPECT_EQ(f.change(doc.working(), 0, QStringLiteral("9601")),
              (Refusal{QStringLiteral("'9601' is not one of 115200, 57600, 38400, 19200, 9600, 4800, 2400")}));
}

// Page marking compares the record with the baseline, not with the edit history, so two edits that
// end at the original name leave page 0 unmarked.
TEST(DevicePageRules, RetypingTheOldNameLeavesNothingToMark)
{
    ConfigDocument doc;
    doc.adopt(testUnit(), QString());
    const FieldSpec& f = kDeviceFields.deviceName;
    ASSERT_EQ(f.change(doc.working(), 0, QStringLiteral("zBX-2R20-MX")), Check{});
    EXPECT_TRUE(doc.pageDiffers(0));
    ASSERT_EQ(f.change(doc.working(), 0, QStringLiteral("zBX-2R20-M")), Check{});
    EXPECT_FALSE(doc.pageDiffers(0));
}

// The one-inlet 15 A variant hides the main B alarms and the country code but still shows main A.
// mainBShown and countryCodeShown agree with the fields' own shown checks.
TEST(DevicePageRules, WhatAUnitShows)
{
    const TConfigRecord two = testUnit();
    const TConfigRecord one = testUnit(kOneInletPlain15A);
    EXPECT_TRUE(mainBShown(two));
    EXPECT_FALSE(mainBShown(one));
    EXPECT_TRUE(countryCodeShown(two));
    EXPECT_FALSE(countryCodeShown(one));
    EXPECT_FALSE(kDeviceFields.mainBHighAlarm.shown(one));
    EXPECT_FALSE(kDeviceFields.mainBLowAlarm.shown(one));
    EXPECT_FALSE(kDeviceFields.countryCode.shown(one));
    EXPECT_TRUE(kDeviceFields.mainAHighAlarm.shown(one));
}

// The select items follow outlet names as they are typed. Clearing a name is refused, yet the
// empty name still reaches its item, and only outlet 2's item changes.
TEST(OutletsPageRules, NamesFollowTheTypingAndMustNotBeEmpty)
{
    TConfigRecord rec = testUnit();
    const FieldSpec& f = kOutletFields.name;
    EXPECT_EQ(outletSelectItems(rec),
              (QStringList{"Outlet1", "Outlet2", "Outlet3", "Outlet4", "Outlet5", "Outlet6", "Outlet7", "Outlet8"}));
    ASSERT_EQ(f.change(rec, 2, QStringLiteral("Router")), Check{});
    EXPECT_EQ(outletSelectItems(rec)[2], QStringLiteral("Router"));
    EXPECT_EQ(f.show(rec, 2), QStringLiteral("Router"));
    EXPECT_EQ(typeAndLeave(f, rec, QString(), 2),
              (Refusal{QStringLiteral("Outlet Name requires a value"), false, true}));
    EXPECT_EQ(outletSelectItems(rec)[2], QString());
    EXPECT_EQ(outletSelectItems(rec)[3], QStringLiteral("Outlet4"));
}

// The stored value is the choice's position plus one, and the text match ignores case. A numeral
// is taken as the stored value itself: "2" stores 2 (On), not the Off found at position 2. "4"
// matches no choice and is refused. A stored 0 shows empty and has no position.
TEST(OutletsPageRules, TheInitialStateIsStoredAsItsPositionPlusOne)
{
    TConfigRecord rec = testUnit();
    const FieldSpec& f = kOutletFields.initialState;
    EXPECT_EQ(f.choiceTexts(), (QStringList{"Last", "On", "Off"}));
    const struct {
        const char* text;
        int stored;
    } cases[] = {{"Last", 1}, {"On", 2}, {"Off", 3}, {"off", 3}, {"2", 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(f.change(rec, 5, QString::fromUtf8(c.text)), Check{}) << c.text;
        EXPECT_EQ(rec.outlets[5].initialState, c.stored) << c.text;
        EXPECT_EQ(f.choicePosition(rec, 5), c.stored - 1) << c.text;
    }
    EXPECT_EQ(rec.outlets[4].initialState, 1) << "only the outlet named changes";
    rec.outlets[5].initialState = 0;
    EXPECT_EQ(f.show(rec, 5), QString());
    EXPECT_EQ(f.choicePosition(rec, 5), -1);
    EXPECT_EQ(f.change(rec, 5, QStringLiteral("4")), (Refusal{QStringLiteral("'4' is not one of Last, On, Off")}));
}

} // namespace
} // namespace relvo
