#pragma once
// The control panel model: what the window shows of the last accepted status reply (state captions and colours,
// where the shown outlets stand, the meter texts) and whether to ask again. Free of widgets: the window mirrors it
// onto its controls and relvoctl prints the same texts.

#include "protocol/status_reply.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace relvo {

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
// The caption of a state code, or "code N" for one the panel has no caption for.
QString stateCaption(std::uint8_t code);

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
