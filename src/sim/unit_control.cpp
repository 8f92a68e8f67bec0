// The control side of a simulated unit: UnitControl, and the status reply to "C" requests (query, on, off, cycle)
// and to the energy reset.
#include "sim/unit_control.h"

#include "model/text_field.h"
#include "protocol/control_request.h"
#include "protocol/protocol_constants.h"
#include "sim/simulated_unit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace relvo {

namespace {

// Milliseconds in an hour, and watt-milliseconds in a kilowatt-hour.
constexpr double kWattMsPerKWh = 1000.0 * 3600.0 * 1000.0;

// Used by poweredAt, so an outlet in "Pend On", "Off" or "Cycle" adds nothing to current, power or
// energy.
bool powered(std::uint8_t state)
{
    // A pending cycle still feeds its outlet; "Cycle" is the pause without power.
    return state == kOutletOn || state == kOutletPendCycle;
}

TStatusReply zeroReply()
{
    TStatusReply r;
    // Every byte is cleared, padding included, so a refused reply carries only its result and
    // unfilled text fields end in zeros.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    return r;
}

} // namespace

UnitClock UnitClock::system()
{
    // Steady-clock milliseconds serve only as differences and timeline stamps; the wall clock
    // feeds only the "since" text.
    return {[] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            },
            [] { return QDateTime::currentDateTime(); }};
}

UnitControlOptions controlOptionsFor(const TConfigRecord& config, UnitControlOptions given)
{
    // A configuration with zero or one inlet gives a single meter. Outlets that start on are OR'ed
    // into onMask, so bits already given stay set: outlets 1 and 3 starting on add 0x05.
    given.singleMeter = config.version.inletCount <= 1;
    for (int i = 0; i < kOutletCount; ++i)
        if (config.outlets[i].initialState == kInitialStateOn)
            given.onMask = static_cast<std::uint8_t>(given.onMask | (1u << i));
    return given;
}

std::uint8_t UnitControl::Timeline::stateAt(std::int64_t ms) const
{
    // Steps are stored in time order, so the last step whose time has come wins; before the first
    // step the outlet reads Off.
    std::uint8_t state = kOutletOff;
    for (int i = 0; i < count; ++i)
        if (steps[static_cast<std::size_t>(i)].atMs <= ms)
            state = steps[static_cast<std::size_t>(i)].state;
    return state;
}

UnitControl::UnitControl(const UnitControlOptions& options, UnitClock clock)
    : options_(options), clock_(std::move(clock))
{
    const std::int64_t now = nowMs();
    for (int i = 0; i < kOutletCount; ++i) {
        Timeline& t = outlets_[static_cast<std::size_t>(i)];
        // Each outlet starts with one step stamped now, on or off by its bit in onMask; the energy
        // count also starts now, from options.energy.
        t.steps[0] = {now, (options.onMask >> i) & 1 ? kOutletOn : kOutletOff};
        t.count = 1;
    }
    energyKWh_ = options.energy;
    energyFromMs_ = now;
    energySince_ = clock_.now().toString(QString::fromLatin1(kEnergySinceFormat));
}

void UnitControl::command(int selector, std::uint8_t mask, int delaySeconds, int cycleSeconds)
{
    // Unknown selectors return before settling, so they leave energy and timelines untouched.
    if (selector < kOnSelector || selector > kCycleSelector)
        return;
    // energyBetween reads the current timelines from energyFromMs_, so the energy used so far is
    // counted before any timeline is replaced; otherwise the new timeline would be applied to time
    // already past.
    settleEnergy();
    const std::int64_t now = nowMs();
    // Negative delays and cycle times count as 0; the multiplication is done in 64 bits.
    const std::int64_t delayMs = std::max(0, delaySeconds) * std::int64_t{1000};
    const std::int64_t cycleMs = std::max(0, cycleSeconds) * std::int64_t{1000};
    for (int i = 0; i < kOutletCount; ++i) {
        // Outlets outside mask, or not present, keep their timeline.
        if (!((mask >> i) & 1) || !isPresent(i))
            continue;
        // A fresh timeline replaces the whole old one, so steps still pending from an earlier
        // command are dropped.
        Timeline t;
        const auto add = [&t](std::int64_t at, std::uint8_t state) {
            t.steps[static_cast<std::size_t>(t.count++)] = {at, state};
        };
        if (selector == kOnSelector) {
            if (delayMs > 0)
                add(now, kOutletPendOn);
            // On at 1000 ms with a delay of 5 s gives (1000, Pend On), (6000, On); with no delay,
            // only (1000, On).
            add(now + delayMs, kOutletOn);
        } else if (selector == kOffSelector) {
            add(now, kOutletOff);
        } else {
            if (delayMs > 0)
                add(now, kOutletPendCycle);
            add(now + delayMs, kOutletCycle);
            // Cycle at 1000 ms, delay 5 s, cycle 3 s: (1000, Pend Cycle), (6000, Cycle), (9000,
            // On). With a cycle of 0, Cycle and On share a stamp and On wins in stateAt.
            add(now + delayMs + cycleMs, kOutletOn);
        }
        outlets_[static_cast<std::size_t>(i)] = t;
    }
}

void UnitControl::resetEnergy()
{
    // Settling first moves energyFromMs_ to now, so zeroing the total drops everything used before
    // the reset.
    settleEnergy();
    energyKWh_ = 0;
    energySince_ = clock_.now().toString(QString::fromLatin1(kEnergySinceFormat));
    ++energyResets_;
}

std::uint8_t UnitControl::outletState(int outlet) const
{
    // An absent outlet reads Off whatever its timeline holds.
    if (outlet < 0 || outlet >= kOutletCount || !isPresent(outlet))
        return kOutletOff;
    return outlets_[static_cast<std::size_t>(outlet)].stateAt(nowMs());
}

bool UnitControl::isPresent(int outlet) const
{
    return outlet >= 0 && outlet < kOutletCount && ((options_.presentMask >> outlet) & 1);
}

void UnitControl::setPresentMask(std::uint8_t mask)
{
    // poweredAt skips absent outlets, so the energy used so far is counted under the old mask
    // before it changes.
    settleEnergy();
    options_.presentMask = mask;
}

int UnitControl::poweredAt(std::int64_t ms, int first, int last) const
{
    int n = 0;
    for (int i = first; i <= last; ++i)
        if (isPresent(i) && powered(outlets_[static_cast<std::size_t>(i)].stateAt(ms)))
            ++n;
    return n;
}

float UnitControl::current1() const
{
    // Three powered outlets at the default 0.4 A read 1.2 A.
    const int n = options_.singleMeter ? poweredAt(nowMs(), 0, kOutletCount - 1) : poweredAt(nowMs(), 0, 3);
    return static_cast<float>(n) * options_.outletAmps;
}

float UnitControl::current2() const
{
    if (options_.singleMeter)
        return kSingleMeterMark;
    return static_cast<float>(poweredAt(nowMs(), 4, kOutletCount - 1)) * options_.outletAmps;
}

float UnitControl::powerAt(std::int64_t ms) const
{
    // Two powered outlets at the default 120 V and 0.4 A give 96 W.
    return options_.voltage * options_.outletAmps * static_cast<float>(poweredAt(ms, 0, kOutletCount - 1));
}

float UnitControl::power() const
{
    return powerAt(nowMs());
}

double UnitControl::energyBetween(std::int64_t fromMs, std::int64_t toMs) const
{
    if (toMs <= fromMs)
        return 0;
    // Power changes only at step stamps, so the interval is cut at every stamp strictly inside it,
    // and each piece is charged at the power found at its start. Equal stamps give pieces of zero
    // length that add nothing.
    std::vector<std::int64_t> marks{fromMs, toMs};
    for (const Timeline& t : outlets_)
        for (int i = 0; i < t.count; ++i) {
            const std::int64_t at = t.steps[static_cast<std::size_t>(i)].atMs;
            if (at > fromMs && at < toMs)
                marks.push_back(at);
        }
    std::sort(marks.begin(), marks.end());
    double wattMs = 0;
    for (std::size_t i = 0; i + 1 < marks.size(); ++i)
        wattMs += static_cast<double>(powerAt(marks[i])) * static_cast<double>(marks[i + 1] - marks[i]);
    // 96 W for one hour is 345600000 W·ms, which is 0.096 kWh.
    return wattMs / kWattMsPerKWh;
}

float UnitControl::energy() const
{
    // Adds the energy not yet settled without moving energyFromMs_, so reading it changes nothing.
    return static_cast<float>(energyKWh_ + energyBetween(energyFromMs_, nowMs()));
}

void UnitControl::settleEnergy()
{
    const std::int64_t now = nowMs();
    energyKWh_ += energyBetween(energyFromMs_, now);
    energyFromMs_ = now;
}

TStatusReply UnitControl::statusReply(bool accepted, const TConfigRecord& config, const UnitKey& key) const
{
    TStatusReply r = zeroReply();
    if (!accepted) {
        r.result = 1;
        return r;
    }
    for (int i = 0; i < kOutletCount; ++i) {
        r.outletState[i] = outletState(i);
        r.outletPresent[i] = isPresent(i) ? 1 : 0;
        setText(r.outletName[i], textOf(config.outlets[i].name));
    }
    r.current1 = current1();
    r.current2 = current2();
    r.delayTime = config.device.delayTime;
    r.cycleTime = config.device.cycleTime;
    setText(r.unitName, textOf(config.device.deviceName));
    std::copy(key.begin(), key.end(), r.unitKey);
    r.voltage = voltage();
    r.power = power();
    r.energy = energy();
    setText(r.energySince, energySince_.toStdString());
    return r;
}

TStatusReply UnitControl::answerControl(bool accepted, int selector, int mask, const QByteArray& payload,
                                        const TConfigRecord& config, const UnitKey& key)
{
    if (accepted) {
        // Payload bytes are read unsigned, so each time is 0 to 255 seconds, and a missing byte
        // counts as 0.
        const int delay = payload.size() > 0 ? static_cast<std::uint8_t>(payload[0]) : 0;
        const int cycle = payload.size() > 1 ? static_cast<std::uint8_t>(payload[1]) : 0;
        command(selector, static_cast<std::uint8_t>(mask), delay, cycle);
    }
    // The reply is built after the command, so a pending state is visible in it at once.
    return statusReply(accepted, config, key);
}

TStatusReply UnitControl::answerEnergyReset(bool accepted, const TConfigRecord& config, const UnitKey& key)
{
    if (accepted)
        resetEnergy();
    return statusReply(accepted, config, key);
}

// The simulated unit's built-in control service.

TStatusReply SimulatedUnit::statusReply(bool accepted) const
{
    return control_.statusReply(accepted, state_.config, state_.key);
}

SimReply SimulatedUnit::answerControl(const SimRequest& request)
{
    const bool accepted = knowsUser(request.user, request.password);
    // The request's index serves as the outlet mask.
    return SimReply::withBytes(statusReplyBytes(
        control_.answerControl(accepted, request.selector, request.index, request.payload, state_.config, state_.key)));
}

SimReply SimulatedUnit::answerEnergyReset(const SimRequest& request)
{
    const bool accepted = knowsUser(request.user, request.password);
    const TStatusReply reply = control_.answerEnergyReset(accepted, state_.config, state_.key);
    // The signal is emitted only after an accepted reset has already been done.
    if (accepted)
        emit energyWasReset();
    return SimReply::withBytes(statusReplyBytes(reply));
}

} // namespace relvo
