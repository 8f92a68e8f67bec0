#pragma once
// TStatusReply: the 255-byte plain reply a unit gives to every control request ("C") and to the energy reset:
// outlet states and names, meters, the unit's name and key. Also what the control panel makes of it: the decoded
// view, the texts and colours it shows, where the shown outlets stand, and whether to ask again.

#include "model/config_record.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace relvo {

inline constexpr std::size_t kStatusReplyLength = 255;
inline constexpr std::size_t kUnitKeySize = 6;
inline constexpr std::size_t kStatusNameSize = 21;
// Meter 2 reads exactly this on a unit with a single meter.
inline constexpr float kSingleMeterMark = 9999.0f;

using UnitKey = std::array<std::uint8_t, kUnitKeySize>;

// Outlet state codes of a status reply.
enum OutletState : std::uint8_t {
    kOutletOff = 0,
    kOutletOn = 1,
    kOutletReboot = 2,
    kOutletCycle = 3,
    kOutletPendOn = 4,
    kOutletPendCycle = 5,
};

#pragma pack(push, 1)

struct TStatusReply {
    std::uint8_t result; // 0 = accepted; anything else: credentials rejected
    std::uint8_t outletState[kOutletCount];
    std::uint8_t outletPresent[kOutletCount]; // 1 = shown
    char outletName[kOutletCount][kStatusNameSize];
    float current1;
    float current2; // kSingleMeterMark on a single-meter unit
    std::uint8_t delayTime;
    std::uint8_t cycleTime;
    char unitName[kStatusNameSize];
    std::uint8_t unitKey[kUnitKeySize];
    float voltage;
    float power;
    float energy;
    char energySince[kStatusNameSize];
};

#pragma pack(pop)

static_assert(sizeof(TStatusReply) == kStatusReplyLength);
static_assert(offsetof(TStatusReply, result) == 0 && offsetof(TStatusReply, outletState) == 1 &&
              offsetof(TStatusReply, outletPresent) == 9 && offsetof(TStatusReply, outletName) == 17 &&
              offsetof(TStatusReply, current1) == 185 && offsetof(TStatusReply, current2) == 189 &&
              offsetof(TStatusReply, delayTime) == 193 && offsetof(TStatusReply, cycleTime) == 194 &&
              offsetof(TStatusReply, unitName) == 195 && offsetof(TStatusReply, unitKey) == 216 &&
              offsetof(TStatusReply, voltage) == 222 && offsetof(TStatusReply, power) == 226 &&
              offsetof(TStatusReply, energy) == 230 && offsetof(TStatusReply, energySince) == 234);
static_assert(sizeof(TStatusReply::unitKey) == sizeof(UnitKey));

// A reply that ends before this many bytes did not carry the whole unit key (nor, before it, the unit name).
inline constexpr std::size_t kStatusKeyEnd = offsetof(TStatusReply, unitKey) + kUnitKeySize;

// The reply in bytes as they arrived: bytes past the 255 of the layout are ignored, missing ones count as zero.
TStatusReply parseStatusReply(std::span<const std::uint8_t> bytes);
TStatusReply parseStatusReply(const QByteArray& bytes);
// The 255 bytes a unit sends.
QByteArray statusReplyBytes(const TStatusReply& reply);

// Codes 2 to 5: the outlet is on its way to another state, so the panel asks again.
bool isTransientState(std::uint8_t code);

// Panel colours, as the window's colour values: $00BBGGRR.
inline constexpr std::uint32_t kColourSilver = 0x00C0C0C0;
inline constexpr std::uint32_t kColourLightGreen = 0x0078D195;

struct RgbColour {
    int red;
    int green;
    int blue;
};
constexpr RgbColour rgbOf(std::uint32_t colour)
{
    return {static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
            static_cast<int>((colour >> 16) & 0xff)};
}

// How a state panel shows a code.
struct OutletStateLook {
    const char* caption;
    std::uint32_t colour;
};
// Nothing for a code outside 0..5: the panel keeps the caption and colour it had.
std::optional<OutletStateLook> outletStateLook(std::uint8_t code);

// One outlet as a reply reports it.
struct OutletStatus {
    std::uint8_t state = 0; // the raw code
    bool present = false;   // the present flag is exactly 1
    QString name;
};

// A reply decoded; every text read up to its zero byte or the end of its array.
struct StatusView {
    bool accepted = false;
    std::array<OutletStatus, kOutletCount> outlets{};
    float current1 = 0;
    float current2 = 0;
    int delayTime = 0;
    int cycleTime = 0;
    QString unitName;
    UnitKey key{};
    float voltage = 0;
    float power = 0;
    float energy = 0;
    QString energySince;

    // Meter 2 reads exactly the single-meter mark.
    bool singleMeter() const { return current2 == kSingleMeterMark; }
    // A shown outlet is in a transient state.
    bool needsPolling() const;
};

StatusView decodeStatusReply(const TStatusReply& reply);

// Captions of the measurement panel.
inline constexpr char kSincePrefix[] = "Since ";
inline constexpr char kSingleCurrentCaption[] = "Current (A)";
inline constexpr char kFirstCurrentCaption[] = "Current 1-4";
inline constexpr char kSecondCurrentCaption[] = "Current 5-8";
inline constexpr char kVoltageCaption[] = "Voltage (V)";
inline constexpr char kPowerCaption[] = "Power (W)";
inline constexpr char kEnergyCaption[] = "Energy Usage (kWh)";

// "%0.1f" (currents, voltage, power) and "%0.3f" (energy), always with a decimal point.
QString formatReading(float value);
QString formatEnergy(float value);

// The texts of the measurement panel and the two time fields for one reply.
struct StatusReadings {
    QString current1;
    QString current2;
    QString voltage;
    QString power;
    QString energy;
    QString since;           // "Since " and the unit's date text
    QString current1Caption; // "Current (A)" with one meter, "Current 1-4" with two
    bool showCurrent2 = false;
    QString delayTime; // decimal
    QString cycleTime;
};
StatusReadings formatReadings(const StatusView& view);

// Shown outlets are packed upward: row r puts the state panel's top edge at 28 r + 10 and the check box's at
// 28 r + 13.
inline constexpr int kOutletRowPitch = 28;
inline constexpr int kStatePanelTop = 10;
inline constexpr int kCheckBoxTop = 13;
constexpr int statePanelTop(int row)
{
    return kOutletRowPitch * row + kStatePanelTop;
}
constexpr int checkBoxTop(int row)
{
    return kOutletRowPitch * row + kCheckBoxTop;
}

// One outlet's state panel and check box.
struct OutletPanel {
    bool shown = false;
    int panelTop = 0;
    int checkBoxTop = 0;
    QString caption; // the state caption
    std::uint32_t colour = kColourSilver;
    QString checkBoxCaption; // the outlet's name
};

// The control panel as the last accepted reply left it; a window mirrors it onto its widgets. Outlet i starts in
// row i, empty and silver, hidden until a reply shows it.
struct ControlPanel {
    ControlPanel();
    bool visible = false; // hidden until the first accepted reply
    StatusReadings readings;
    std::array<OutletPanel, kOutletCount> outlets;
};

// Applies an accepted reply: readings, then each outlet in order (a shown outlet takes the next row, its name and
// the look of its state code; an unknown code keeps the caption and colour; a hidden outlet keeps its place and
// texts). True when a shown outlet is transient: ask again after the refresh interval.
bool applyStatus(ControlPanel& panel, const StatusView& view);

} // namespace relvo
