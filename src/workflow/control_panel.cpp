/*
 * Turns an accepted status reply into the widget-free panel model. A six-entry table maps each
 * state code to a caption and a colour, and readings are formatted with a fixed decimal point.
 * applyStatus stores the readings, then walks the outlets in index order. It packs shown outlets
 * into consecutive rows and reports whether any shown outlet is transient, so the caller asks
 * again. The constructor seeds outlet i at row i, and a hidden outlet keeps the place it last had.
 */
#include "workflow/control_panel.h"

namespace relvo {

namespace {

// The table of state codes, by code.
constexpr std::array<OutletStateLook, 6> kStateLooks = {{
    {"Off", kColourSilver},
    {"On", kColourLightGreen},
    {"Reboot", kColourSilver},
    {"Cycle", kColourLightGreen},
    {"Pend On", kColourSilver},
    {"Pend Cycle", kColourSilver},
}};

} // namespace

std::optional<OutletStateLook> outletStateLook(std::uint8_t code)
{
    // Codes 6 and up fall past the table. Returning nothing lets applyStatus keep the previous
    // look and lets stateCaption fall back to its numbered text.
    if (code >= kStateLooks.size())
        return std::nullopt;
    return kStateLooks[code];
}

QString stateCaption(std::uint8_t code)
{
    const auto look = outletStateLook(code);
    // Code 1 gives "On" from the table; code 9 has no entry and gives "code 9".
    return look ? QString::fromLatin1(look->caption) : QStringLiteral("code %1").arg(code);
}

QString formatReading(float value)
{
    // QString::asprintf does not follow the locale: the point stays a point.
    return QString::asprintf("%0.1f", static_cast<double>(value));
}

QString formatEnergy(float value)
{
    // Three decimals for energy: 12.3456 becomes "12.346", with a point whatever the locale.
    return QString::asprintf("%0.3f", static_cast<double>(value));
}

StatusReadings formatReadings(const StatusView& view)
{
    StatusReadings r;
    r.current1 = formatReading(view.current1);
    r.current2 = formatReading(view.current2);
    r.voltage = formatReading(view.voltage);
    r.power = formatReading(view.power);
    r.energy = formatEnergy(view.energy);
    // The prefix is joined to the unit's date text as it arrived; the text is not parsed.
    r.since = QString::fromLatin1(kSincePrefix) + view.energySince;
    r.showCurrent2 = !view.singleMeter();
    // With two meters the first current is captioned "Current 1-4" and the second is shown; with
    // one meter the caption is "Current (A)" and the second is hidden.
    r.current1Caption = QString::fromLatin1(r.showCurrent2 ? kFirstCurrentCaption : kSingleCurrentCaption);
    r.delayTime = QString::number(view.delayTime);
    r.cycleTime = QString::number(view.cycleTime);
    return r;
}

ControlPanel::ControlPanel()
{
    // Outlet i starts at row i: outlet 2 has its panel top at 28*2+10 = 66 and its check box top
    // at 69.
    for (int i = 0; i < kOutletCount; ++i) {
        OutletPanel& o = outlets[static_cast<std::size_t>(i)];
        o.panelTop = statePanelTop(i);
        o.checkBoxTop = checkBoxTop(i);
    }
}

bool applyStatus(ControlPanel& panel, const StatusView& view)
{
    panel.visible = true;
    panel.readings = formatReadings(view);
    // row counts only shown outlets. If outlet 0 is absent, outlet 1 takes row 0, at tops 10 and
    // 13.
    int row = 0;
    bool pollAgain = false;
    // view.outlets is indexed with the panel's indices, so it must hold at least as many entries
    // as panel.outlets.
    for (std::size_t i = 0; i < panel.outlets.size(); ++i) {
        OutletPanel& o = panel.outlets[i];
        const OutletStatus& s = view.outlets[i];
        o.shown = s.present;
        if (!s.present)
            continue;
        o.panelTop = statePanelTop(row);
        o.checkBoxTop = checkBoxTop(row);
        o.checkBoxCaption = s.name;
        ++row;
        if (const auto look = outletStateLook(s.state)) {
            o.caption = QString::fromLatin1(look->caption);
            o.colour = look->colour;
        }
        // The loop does not stop at the first transient state, because every later shown outlet
        // still needs its row and captions.
        pollAgain = pollAgain || isTransientState(s.state);
    }
    return pollAgain;
}

} // namespace relvo
