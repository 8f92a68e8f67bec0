#include "protocol/status_reply.h"

#include "model/text_field.h"

#include <algorithm>
#include <cstring>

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

QString textQ(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TStatusReply parseStatusReply(std::span<const std::uint8_t> bytes)
{
    TStatusReply reply;
    std::memset(static_cast<void*>(&reply), 0, sizeof reply);
    if (!bytes.empty())
        std::memcpy(static_cast<void*>(&reply), bytes.data(), std::min(bytes.size(), sizeof reply));
    return reply;
}

TStatusReply parseStatusReply(const QByteArray& bytes)
{
    return parseStatusReply(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                          static_cast<std::size_t>(bytes.size())));
}

QByteArray statusReplyBytes(const TStatusReply& reply)
{
    return QByteArray(reinterpret_cast<const char*>(&reply), sizeof reply);
}

bool isTransientState(std::uint8_t code)
{
    return code >= kOutletReboot && code <= kOutletPendCycle;
}

std::optional<OutletStateLook> outletStateLook(std::uint8_t code)
{
    if (code >= kStateLooks.size())
        return std::nullopt;
    return kStateLooks[code];
}

bool StatusView::needsPolling() const
{
    return std::any_of(outlets.begin(), outlets.end(),
                       [](const OutletStatus& o) { return o.present && isTransientState(o.state); });
}

StatusView decodeStatusReply(const TStatusReply& reply)
{
    StatusView v;
    v.accepted = reply.result == 0;
    for (int i = 0; i < kOutletCount; ++i) {
        OutletStatus& o = v.outlets[static_cast<std::size_t>(i)];
        o.state = reply.outletState[i];
        o.present = reply.outletPresent[i] == 1;
        o.name = textQ(textOf(reply.outletName[i]));
    }
    v.current1 = reply.current1;
    v.current2 = reply.current2;
    v.delayTime = reply.delayTime;
    v.cycleTime = reply.cycleTime;
    v.unitName = textQ(textOf(reply.unitName));
    std::copy(std::begin(reply.unitKey), std::end(reply.unitKey), v.key.begin());
    v.voltage = reply.voltage;
    v.power = reply.power;
    v.energy = reply.energy;
    v.energySince = textQ(textOf(reply.energySince));
    return v;
}

QString formatReading(float value)
{
    // QString::asprintf does not follow the locale: the point stays a point.
    return QString::asprintf("%0.1f", static_cast<double>(value));
}

QString formatEnergy(float value)
{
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
    r.since = QString::fromLatin1(kSincePrefix) + view.energySince;
    r.showCurrent2 = !view.singleMeter();
    r.current1Caption = QString::fromLatin1(r.showCurrent2 ? kFirstCurrentCaption : kSingleCurrentCaption);
    r.delayTime = QString::number(view.delayTime);
    r.cycleTime = QString::number(view.cycleTime);
    return r;
}

ControlPanel::ControlPanel()
{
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
    int row = 0;
    bool pollAgain = false;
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
        pollAgain = pollAgain || isTransientState(s.state);
    }
    return pollAgain;
}

} // namespace relvo
