// The control side of a simulated unit: the status reply to "C" requests (query, on, off, cycle) and to the
// energy reset. Outlets switch at once; pending and cycling states are not simulated yet.
#include "model/text_field.h"
#include "protocol/protocol_constants.h"
#include "sim/simulated_unit.h"

#include <cstring>

namespace relvo {

namespace {
constexpr int kSwitchOn = 2;
constexpr int kSwitchOff = 3;
constexpr int kCycle = 4;
} // namespace

TStatusReply SimulatedUnit::statusReply(bool accepted) const
{
    TStatusReply r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.result = accepted ? 0 : 1;
    const TConfigRecord& c = state_.config;
    for (int i = 0; i < kOutletCount; ++i) {
        r.outletState[i] = state_.outletState[static_cast<std::size_t>(i)];
        r.outletPresent[i] = state_.outletPresent[static_cast<std::size_t>(i)];
        setText(r.outletName[i], textOf(c.outlets[i].name));
    }
    r.current1 = state_.current1;
    r.current2 = state_.current2;
    r.delayTime = c.device.delayTime;
    r.cycleTime = c.device.cycleTime;
    setText(r.unitName, textOf(c.device.deviceName));
    std::copy(state_.key.begin(), state_.key.end(), r.unitKey);
    r.voltage = state_.voltage;
    r.power = state_.power;
    r.energy = state_.energy;
    setText(r.energySince, state_.energySince.toStdString());
    return r;
}

namespace {
SimReply statusBytes(const TStatusReply& r)
{
    return SimReply::withBytes(QByteArray(reinterpret_cast<const char*>(&r), sizeof r));
}
} // namespace

SimReply SimulatedUnit::answerControl(const SimRequest& request)
{
    const bool accepted = knowsUser(request.user, request.password);
    if (accepted && request.selector >= kSwitchOn && request.selector <= kCycle) {
        for (int i = 0; i < kOutletCount; ++i)
            if (request.index & (1 << i))
                state_.outletState[static_cast<std::size_t>(i)] =
                    request.selector == kSwitchOff ? kOutletOff : kOutletOn;
    }
    return statusBytes(statusReply(accepted));
}

SimReply SimulatedUnit::answerEnergyReset(const SimRequest& request)
{
    const bool accepted = knowsUser(request.user, request.password);
    if (accepted) {
        state_.energy = 0.0f;
        ++state_.energyResets;
        emit energyWasReset();
    }
    return statusBytes(statusReply(accepted));
}

} // namespace relvo
