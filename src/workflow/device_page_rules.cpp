/*
 * Declares the field tables behind the device and outlets configuration pages. Each FieldSpec ties
 * a record member to a section, a name and a control. showFn turns the stored value into text,
 * changeFn stores edited text back into the record, leaveFn checks the text, storedFn checks a
 * value only the record holds, and shownFn hides fields the unit's version lacks. devicePageFields
 * and outletsPageFields expose the specs in page order as spans over static pointer arrays.
 * Integer values are narrowed with atWidth to their record width as they are stored.
 */
#include "workflow/device_page_rules.h"

#include "storage/field_text.h"

#include <algorithm>
#include <array>

namespace relvo {

namespace {

// Labels handed to requireValue together with the text of the two name fields.
const QString kDeviceNameLabel = QStringLiteral("Device Name");
const QString kOutletNameLabel = QStringLiteral("Outlet Name");
const QString kCycleTimeText = QStringLiteral("Cycle Time must be beteen 1 and 99");
const QString kDelayTimeText = QStringLiteral("A delay time (0-99) must be entered!");
const QString kConsoleTimeoutText = QStringLiteral("Console Timeout must be between 30 and 3600");
const QString kCountryCodeText = QStringLiteral("Invalid Country Code. See manual for availabe codes");
// The two current texts end in "and " so that currentAlarmCheck can append the unit's rating as
// currentText writes it.
const QString kHighCurrentText = QStringLiteral("High Alarm must be between 0.0 and ");
const QString kLowCurrentText = QStringLiteral("Low Alarm must be between 0.0 and ");
const QString kHighVoltageText = QStringLiteral("High Alarm must be between 135 and 150");
const QString kLowVoltageText = QStringLiteral("Low Alarm must be between 90 and 105");

// Inclusive limits: cycle time 1..99, delay time 0..99, console timeout 30..3600 (or 0, which
// consoleTimeoutCheck passes).
constexpr int kMinCycleTime = 1;
constexpr int kMaxCycleTime = 99;
constexpr int kMaxDelayTime = 99;
constexpr int kMinConsoleTimeout = 30;
constexpr int kMaxConsoleTimeout = 3600;
// Only these values pass countryCodeCheck, and they are compared with the field's low eight bits.
constexpr std::array<int, 7> kCountryCodes{7, 9, 126, 153, 181, 253, 254};
// Inclusive voltage alarm limits: the high alarm 135..150 and the low alarm 90..105.
constexpr float kMinHighVoltage = 135.0f;
constexpr float kMaxHighVoltage = 150.0f;
constexpr float kMinLowVoltage = 90.0f;
constexpr float kMaxLowVoltage = 105.0f;

// What an outlet's own ping rule does (the record keeps the number); no page shows it, but the unit is sent it.
constexpr Choice kOutletPingActions[] = {{"None", 0},       {"On Latch", 1}, {"On Follow", 2}, {"Off Latch", 3},
                                         {"Off Follow", 4}, {"Cycle", 5},    {"Cycle Once", 6}};

// The stored value, not the text, decides a float field; the text only has to be there. A value that is no
// number (NaN from a file) fails both comparisons and is refused.
Check storedInRange(const QString& text, float stored, float low, float high, const Refusal& refusal)
{
    // Both bounds are inclusive: with 135..150, a stored 150.0 passes and 150.1 fails. Empty text
    // fails even when the stored value is in range.
    if (text.isEmpty() || !(stored >= low && stored <= high))
        return refusal;
    return {};
}

Check currentAlarmCheck(const TConfigRecord& r, const QString& text, float stored, const QString& message)
{
    // The limit comes from the record's version block. With a rating of 15, an alarm of 0.0..15.0
    // passes, and the refusal ends with currentText(15).
    const float rating = r.version.currentRating;
    return storedInRange(text, stored, 0.0f, rating, beepAndStay(message + currentText(rating)));
}

Check consoleTimeoutCheck(const TConfigRecord& r, const QString& text)
{
    // The stored value is checked, not the text, so the record holds what the unit would be sent.
    const std::int16_t stored = r.device.consoleTimeout;
    // A stored zero passes before any other test, even with empty text, although it lies outside
    // 30..3600.
    if (stored == 0)
        return {};
    // A stored 20 or 4000, or an empty field holding a valid value, beeps and keeps the focus.
    if (text.isEmpty() || stored < kMinConsoleTimeout || stored > kMaxConsoleTimeout)
        return beepAndStay(kConsoleTimeoutText);
    return {};
}

// The text is converted even when empty, so an empty field fails as a conversion; the low eight bits count, as
// the field keeps them.
Check countryCodeCheck(const QString& text)
{
    const Converted<std::int32_t> c =
        text.isEmpty() ? Converted<std::int32_t>{{}, integerConversionRefusal(text)} : convertInteger(text);
    if (c.refusal)
        return c.refusal;
    // Three digits allow 256..999, which are cut to eight bits here exactly as changeFn stores
    // them: 265 keeps 9, which is in the list.
    const int code = atWidth<std::uint8_t>(*c.value);
    // Any other code beeps and keeps the focus.
    if (std::find(kCountryCodes.begin(), kCountryCodes.end(), code) == kCountryCodes.end())
        return beepAndStay(kCountryCodeText);
    return {};
}

} // namespace

bool mainBShown(const TConfigRecord& rec)
{
    // Any inlet count other than exactly 1, zero included, shows the B current alarms.
    return rec.version.inletCount != 1;
}

bool countryCodeShown(const TConfigRecord& rec)
{
    // Only a stored 1 shows the country code; any other value hides it.
    return rec.version.hasModem == 1;
}

// Designated initialisers must follow DevicePageFields' member order. A member left out takes its
// default, so uploadEnable and serialBaudRate have no leaveFn, and only countryCode and the B
// alarms have a shownFn.
const DevicePageFields kDeviceFields{
    .deviceName = {
        .section = "device",
        .name = "deviceName",
        .control = "DeviceName",
        .kind = FieldKind::Text,
        .maxLength = 20,
        .showFn = [](const TConfigRecord& r, int) { return fieldText(r.device.deviceName); },
        .changeFn = [](TConfigRecord& r, int, const QString& t) -> Check {
            // The name is stored unchecked as typed. maxLength limits typing, and leaveFn refuses
            // an empty name.
            setFieldText(r.device.deviceName, t);
            return {};
        },
        .leaveFn = [](const TConfigRecord&, int, const QString& t) { return requireValue(kDeviceNameLabel, t); }},
    .cycleTime = {.section = "device",
                  .name = "cycleTime",
                  .control = "CycleTime",
                  .kind = FieldKind::Number,
                  .maxLength = 2,
                  .filter = KeyFilter::Digits,
                  .showFn = [](const TConfigRecord& r, int) { return decimalText(r.device.cycleTime); },
                  .changeFn =
                      [](TConfigRecord& r, int, const QString& t) {
                          // The lambda narrows the converted value to the record's one byte. Two
                          // digits keep typed values within 0..99, so none is cut.
                          return storeInteger(t,
                                              [&r](std::int32_t v) { r.device.cycleTime = atWidth<std::uint8_t>(v); });
                      },
                  .leaveFn =
                      [](const TConfigRecord&, int, const QString& t) {
                          // The text is checked here, not the stored byte, unlike the float
                          // alarms, which check the stored value.
                          return textInRange(t, kMinCycleTime, kMaxCycleTime, beepAndStay(kCycleTimeText));
                      }},
    .delayTime = {.section = "device",
                  .name = "delayTime",
                  .control = "DelayTime",
                  .kind = FieldKind::Number,
                  .maxLength = 2,
                  .filter = KeyFilter::Digits,
                  .showFn = [](const TConfigRecord& r, int) { return decimalText(r.device.delayTime); },
                  .changeFn =
                      [](TConfigRecord& r, int, const QString& t) {
                          // Same narrowing as cycle time. Because the two-digit field keeps values
                          // within 0..99, delay time's leave check can only refuse an empty or
                          // unconverted text.
                          return storeInteger(t,
                                              [&r](std::int32_t v) { r.device.delayTime = atWidth<std::uint8_t>(v); });
                      },
                  // The one check that lets the focus go on.
                  .leaveFn =
                      [](const TConfigRecord&, int, const QString& t) {
                          return textInRange(t, 0, kMaxDelayTime, Refusal{kDelayTimeText, true, false});
                      }},
    .countryCode = {.section = "device",
                    .name = "countryCode",
                    .control = "CountryCode",
                    .kind = FieldKind::Number,
                    .maxLength = 3,
                    .filter = KeyFilter::Digits,
                    .showFn = [](const TConfigRecord& r, int) { return decimalText(r.device.countryCode); },
                    .changeFn =
                        [](TConfigRecord& r, int, const QString& t) {
                            // Up to three digits are accepted, so values from 256 to 999 lose
                            // their high bits when stored; countryCodeCheck looks at the same low
                            // bits.
                            return storeInteger(
                                t, [&r](std::int32_t v) { r.device.countryCode = atWidth<std::uint8_t>(v); });
                        },
                    .leaveFn = [](const TConfigRecord&, int, const QString& t) { return countryCodeCheck(t); },
                    .shownFn = countryCodeShown},
    .uploadEnable = {.section = "device",
                     .name = "uploadEnable",
                     .control = "UploadEnable",
                     .kind = FieldKind::Flag,
                     .choices = kFlagChoices,
                     .showFn = [](const TConfigRecord& r, int) { return decimalText(r.device.uploadEnable == 1); },
                     .changeFn =
                         [](TConfigRecord& r, int, const QString& t) {
                             // showFn compares the stored byte with 1, so any other stored value,
                             // such as 2, shows the same as 0.
                             return storeChoice(kFlagChoices, t, [&r](std::int64_t v) {
                                 r.device.uploadEnable = atWidth<std::uint8_t>(v);
                             });
                         }},
    .consoleTimeout = {
        .section = "device",
        .name = "consoleTimeout",
        .control = "ConsoleTimeout",
        .kind = FieldKind::Number,
        .maxLength = 4,
        .filter = KeyFilter::Digits,
        .showFn = [](const TConfigRecord& r, int) { return decimalText(r.device.consoleTimeout); },
        .changeFn =
            [](TConfigRecord& r, int, const QString& t) {
                // Four digits reach at most 9999, which fits the record's 16-bit width without
                // being cut.
                return storeInteger(t, [&r](std::int32_t v) { r.device.consoleTimeout = atWidth<std::int16_t>(v); });
            },
        .leaveFn = [](const TConfigRecord& r, int, const QString& t) { return consoleTimeoutCheck(r, t); }},
    .serialBaudRate = {
        .section = "device",
        .name = "serialBaudRate",
        .control = "SerialBaudRate",
        .kind = FieldKind::Choice,
        .choices = kBaudRateChoices,
        .showFn = [](const TConfigRecord& r, int) { return choiceText(kBaudRateChoices, r.device.serialBaudRate); },
        .changeFn =
            [](TConfigRecord& r, int, const QString& t) {
                // The chosen entry's value is stored at 32 bits; showFn maps it back to its text
                // through the same list.
                return storeChoice(kBaudRateChoices, t,
                                   [&r](std::int64_t v) { r.device.serialBaudRate = atWidth<std::uint32_t>(v); });
            }},
    .mainAHighAlarm = {
        .section = "device",
        .name = "mainAHighAlarm",
        .control = "MainAHI",
        .kind = FieldKind::Number,
        .maxLength = 4,
        .filter = KeyFilter::Float,
        .showFn = [](const TConfigRecord& r, int) { return currentText(r.device.mainAHighAlarm); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFloat(t, [&r](float v) { r.device.mainAHighAlarm = v; }); },
        .leaveFn = [](const TConfigRecord& r, int,
                      const QString& t) { return currentAlarmCheck(r, t, r.device.mainAHighAlarm, kHighCurrentText); }},
    .mainBHighAlarm = {
        .section = "device",
        .name = "mainBHighAlarm",
        .control = "MainBHI",
        .kind = FieldKind::Number,
        .filter = KeyFilter::Float,
        .showFn = [](const TConfigRecord& r, int) { return currentText(r.device.mainBHighAlarm); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFloat(t, [&r](float v) { r.device.mainBHighAlarm = v; }); },
        .leaveFn = [](const TConfigRecord& r, int,
                      const QString& t) { return currentAlarmCheck(r, t, r.device.mainBHighAlarm, kHighCurrentText); },
        .shownFn = mainBShown},
    .mainALowAlarm = {
        .section = "device",
        .name = "mainALowAlarm",
        .control = "MainALO",
        .kind = FieldKind::Number,
        .filter = KeyFilter::Float,
        .showFn = [](const TConfigRecord& r, int) { return currentText(r.device.mainALowAlarm); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFloat(t, [&r](float v) { r.device.mainALowAlarm = v; }); },
        .leaveFn = [](const TConfigRecord& r, int,
                      const QString& t) { return currentAlarmCheck(r, t, r.device.mainALowAlarm, kLowCurrentText); }},
    .mainBLowAlarm = {
        .section = "device",
        .name = "mainBLowAlarm",
        .control = "MainBLO",
        .kind = FieldKind::Number,
        .filter = KeyFilter::Float,
        .showFn = [](const TConfigRecord& r, int) { return currentText(r.device.mainBLowAlarm); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFloat(t, [&r](float v) { r.device.mainBLowAlarm = v; }); },
        .leaveFn = [](const TConfigRecord& r, int,
                      const QString& t) { return currentAlarmCheck(r, t, r.device.mainBLowAlarm, kLowCurrentText); },
        .shownFn = mainBShown},
    .voltageHighAlarm = {
        .section = "device",
        .name = "voltageHighAlarm",
        .control = "MainAHiV",
        .kind = FieldKind::Number,
        .maxLength = 4,
        .filter = KeyFilter::Float,
        .showFn = [](const TConfigRecord& r, int) { return voltageText(r.device.voltageHighAlarm); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFloat(t, [&r](float v) { r.device.voltageHighAlarm = v; }); },
        .leaveFn =
            [](const TConfigRecord& r, int, const QString& t) {
                // The stored float decides: after typing "134.9", the stored 134.9 is refused even
                // though the text is present.
                return storedInRange(t, r.device.voltageHighAlarm, kMinHighVoltage, kMaxHighVoltage,
                                     beepAndStay(kHighVoltageText));
            }},
    .voltageLowAlarm = {
        .section = "device",
        .name = "voltageLowAlarm",
        .control = "MainALoV",
        .kind = FieldKind::Number,
        .filter = KeyFilter::Float,
        .showFn = [](const TConfigRecord& r, int) { return voltageText(r.device.voltageLowAlarm); },
        .changeFn = [](TConfigRecord& r, int,
                       const QString& t) { return storeFloat(t, [&r](float v) { r.device.voltageLowAlarm = v; }); },
        .leaveFn =
            [](const TConfigRecord& r, int, const QString& t) {
                // The same check as the high voltage alarm, with the 90..105 limits.
                return storedInRange(t, r.device.voltageLowAlarm, kMinLowVoltage, kMaxLowVoltage,
                                     beepAndStay(kLowVoltageText));
            }},
};

// Every lambda takes the outlet index i into r.outlets, so one spec serves all outlets. The
// autoPing specs have no control or changeFn; they are shown and, for the address and action,
// checked only through storedFn. Frequency and count carry no check.
const OutletsPageFields kOutletFields{
    .name = {.section = "outlets",
             .name = "name",
             .control = "outletName",
             .kind = FieldKind::Text,
             .maxLength = 20,
             .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.outlets[i].name); },
             .changeFn = [](TConfigRecord& r, int i, const QString& t) -> Check {
                 // Written to the selected outlet only; leaveFn refuses an empty name, as for the
                 // device name.
                 setFieldText(r.outlets[i].name, t);
                 return {};
             },
             .leaveFn = [](const TConfigRecord&, int, const QString& t) { return requireValue(kOutletNameLabel, t); }},
    .initialState = {.section = "outlets",
                     .name = "initialState",
                     .control = "initialStateCB",
                     .kind = FieldKind::Choice,
                     .choices = kInitialStateChoices,
                     .showFn = [](const TConfigRecord& r,
                                  int i) { return choiceText(kInitialStateChoices, r.outlets[i].initialState); },
                     .changeFn =
                         [](TConfigRecord& r, int i, const QString& t) {
                             // i is captured by value so the stored choice goes to the outlet
                             // being edited.
                             return storeChoice(kInitialStateChoices, t, [&r, i](std::int64_t v) {
                                 r.outlets[i].initialState = atWidth<std::uint8_t>(v);
                             });
                         }},
    .autoPingAddress = {.section = "outlets",
                        .name = "autoPingAddress",
                        .kind = FieldKind::Text,
                        .showFn = [](const TConfigRecord& r, int i) { return fieldText(r.outlets[i].autoPingAddress); },
                        .storedFn = [](const TConfigRecord& r,
                                       int i) { return addressCheck(fieldText(r.outlets[i].autoPingAddress)); }},
    .autoPingAction = {.section = "outlets",
                       .name = "autoPingAction",
                       .kind = FieldKind::Number,
                       .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.outlets[i].autoPingAction); },
                       .storedFn = [](const TConfigRecord& r, int i) -> Check {
                           const std::uint8_t action = r.outlets[i].autoPingAction;
                           // choiceText gives empty text for a value the list lacks. The table
                           // covers 0..6, so a stored 7 is refused with notAListValueRefusal.
                           if (choiceText(kOutletPingActions, action).isEmpty())
                               return notAListValueRefusal(kOutletPingActions, action);
                           return {};
                       }},
    .autoPingFrequency = {.section = "outlets",
                          .name = "autoPingFrequency",
                          .kind = FieldKind::Number,
                          .showFn = [](const TConfigRecord& r,
                                       int i) { return decimalText(r.outlets[i].autoPingFrequency); }},
    .autoPingCount = {.section = "outlets",
                      .name = "autoPingCount",
                      .kind = FieldKind::Number,
                      .showFn = [](const TConfigRecord& r, int i) { return decimalText(r.outlets[i].autoPingCount); }},
};

std::span<const FieldSpec* const> devicePageFields()
{
    // Built once, on the first call, from addresses of the global specs. The span points at this
    // static array and stays valid for the rest of the run.
    static const FieldSpec* const fields[] = {
        &kDeviceFields.deviceName,     &kDeviceFields.cycleTime,      &kDeviceFields.delayTime,
        &kDeviceFields.countryCode,    &kDeviceFields.uploadEnable,   &kDeviceFields.consoleTimeout,
        &kDeviceFields.serialBaudRate, &kDeviceFields.mainAHighAlarm, &kDeviceFields.mainBHighAlarm,
        &kDeviceFields.mainALowAlarm,  &kDeviceFields.mainBLowAlarm,  &kDeviceFields.voltageHighAlarm,
        &kDeviceFields.voltageLowAlarm};
    // The array order is the page order that callers walk.
    return fields;
}

std::span<const FieldSpec* const> outletsPageFields()
{
    // Same pattern as devicePageFields, with one spec per outlet column rather than one per
    // outlet.
    static const FieldSpec* const fields[] = {
        &kOutletFields.name,           &kOutletFields.initialState,      &kOutletFields.autoPingAddress,
        &kOutletFields.autoPingAction, &kOutletFields.autoPingFrequency, &kOutletFields.autoPingCount};
    return fields;
}

QStringList outletSelectItems(const TConfigRecord& rec)
{
    QStringList items;
    // One item per outlet in record order, empty names included, so an item's index is its outlet
    // index.
    for (const TOutletSettings& outlet : rec.outlets)
        items.append(fieldText(outlet.name));
    return items;
}

} // namespace relvo
