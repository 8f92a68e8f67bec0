#pragma once
// The rules of the Device and Outlets pages: one FieldSpec per field with its limits and messages, the baud-rate
// and initial-state lists, which Device settings a unit shows, and the outlet selector's items.

#include "workflow/page_rules.h"

#include <QStringList>

#include <span>

namespace relvo {

// The SerialBaudRate list; the record keeps the rate itself.
inline constexpr Choice kBaudRateChoices[] = {{"115200", 115200}, {"57600", 57600}, {"38400", 38400}, {"19200", 19200},
                                              {"9600", 9600},     {"4800", 4800},   {"2400", 2400}};
// The initialStateCB list; the record keeps the position + 1.
inline constexpr Choice kInitialStateChoices[] = {{"Last", 1}, {"On", 2}, {"Off", 3}};

// The Device page (section "device"), one FieldSpec per control; element is always 0.
struct DevicePageFields {
    FieldSpec deviceName;
    FieldSpec cycleTime;
    FieldSpec delayTime;
    FieldSpec countryCode;
    FieldSpec uploadEnable;
    FieldSpec consoleTimeout;
    FieldSpec serialBaudRate;
    FieldSpec mainAHighAlarm;
    FieldSpec mainBHighAlarm;
    FieldSpec mainALowAlarm;
    FieldSpec mainBLowAlarm;
    FieldSpec voltageHighAlarm;
    FieldSpec voltageLowAlarm;
};
extern const DevicePageFields kDeviceFields;

// The Outlets page (section "outlets"); element is the outlet, 0 to 7. The four ping fields are the record's
// own: the page has no control for them (the AutoPing page edits the ping rules), so they are read-only here.
struct OutletsPageFields {
    FieldSpec name;
    FieldSpec initialState;
    FieldSpec autoPingAddress;
    FieldSpec autoPingAction;
    FieldSpec autoPingFrequency;
    FieldSpec autoPingCount;
};
extern const OutletsPageFields kOutletFields;

// The same FieldSpecs as lists, in page order, for the registry.
std::span<const FieldSpec* const> devicePageFields();
std::span<const FieldSpec* const> outletsPageFields();

// The "Main B" box shows unless the unit measures one inlet; the country code and its label only with a modem.
bool mainBShown(const TConfigRecord& rec);
bool countryCodeShown(const TConfigRecord& rec);

// outletSelect's items: the eight outlet names in outlet order, without numbers.
QStringList outletSelectItems(const TConfigRecord& rec);

} // namespace relvo
