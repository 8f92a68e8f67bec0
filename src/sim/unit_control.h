#pragma once
// UnitControl: the outlets and meters of a simulated unit, and the status reply it gives to "C" requests and to
// the energy reset. Outlet states follow timelines stamped when a command arrives (On with a delay passes through
// "Pend On", a Cycle through "Cycle"), so the state is worked out whenever it is asked for and no timer runs.

#include "model/config_record.h"
#include "protocol/status_reply.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace relvo {

// The clocks a unit reads; tests pass their own so that time moves only when they say.
struct UnitClock {
    std::function<std::int64_t()> steadyMs; // monotonic milliseconds
    std::function<QDateTime()> now;         // local wall clock, for the "since" text
    static UnitClock system();
};

struct UnitControlOptions {
    std::uint8_t presentMask = 0xff; // bit i: outlet i + 1 is fitted and shown
    std::uint8_t onMask = 0x00;      // bit i: outlet i + 1 is on at power-up
    bool singleMeter = true;         // one meter for all outlets (current 2 reads 9999.0), else 1-4 and 5-8
    float voltage = 120.0f;
    float outletAmps = 0.4f; // what each powered outlet draws
    float energy = 1.25f;    // kWh counted at power-up
};

// An outlet's configured initial state (1 Last, 2 On, 3 Off): this one starts on at power-up.
inline constexpr std::uint8_t kInitialStateOn = 2;

// given, with the meter count of the configuration's model and its outlets that start on added to onMask.
UnitControlOptions controlOptionsFor(const TConfigRecord& config, UnitControlOptions given);

// The text format of the unit's "since" date.
inline constexpr char kEnergySinceFormat[] = "MM/dd/yyyy hh:mm";

class UnitControl {
public:
    explicit UnitControl(const UnitControlOptions& options = {}, UnitClock clock = UnitClock::system());

    // On (2), Off (3) or Cycle (4) for the outlets of mask; absent outlets ignore it, other selectors change
    // nothing. On: "Pend On" for delay seconds, then "On" (at once for 0). Off: "Off" at once. Cycle: "Pend Cycle"
    // for delay seconds (skipped for 0), "Cycle" (power off) for cycle seconds, then "On".
    void command(int selector, std::uint8_t mask, int delaySeconds, int cycleSeconds);
    // Energy back to 0, counted from now.
    void resetEnergy();

    // Outlet 0..7 as it is now.
    std::uint8_t outletState(int outlet) const;
    bool isPresent(int outlet) const;
    void setPresentMask(std::uint8_t mask);
    std::uint8_t presentMask() const { return options_.presentMask; }

    float current1() const; // outlets 1-4, or all of them on a single-meter unit
    float current2() const; // outlets 5-8, or kSingleMeterMark
    float voltage() const { return options_.voltage; }
    float power() const;  // watts drawn now
    float energy() const; // kWh since the last reset (or power-up)
    QString energySince() const { return energySince_; }
    int energyResets() const { return energyResets_; }

    // The reply as things stand: names from the configuration's outlets, unit name, delay and cycle times from
    // its device settings. A refused request gets result 1 and nothing else.
    TStatusReply statusReply(bool accepted, const TConfigRecord& config, const UnitKey& key) const;

    // A whole "C" request (selector, outlet mask, and the payload: delay, cycle time) from a user who was or was
    // not accepted; a refused user changes nothing.
    TStatusReply answerControl(bool accepted, int selector, int mask, const QByteArray& payload,
                               const TConfigRecord& config, const UnitKey& key);
    // The energy reset ("S" 16).
    TStatusReply answerEnergyReset(bool accepted, const TConfigRecord& config, const UnitKey& key);

private:
    // What an outlet does from a moment on: up to three states, each from its time stamp.
    struct Step {
        std::int64_t atMs;
        std::uint8_t state;
    };
    struct Timeline {
        std::array<Step, 3> steps{};
        int count = 0;
        std::uint8_t stateAt(std::int64_t ms) const;
    };

    std::int64_t nowMs() const { return clock_.steadyMs(); }
    int poweredAt(std::int64_t ms, int first, int last) const;
    float powerAt(std::int64_t ms) const;
    // kWh used between two moments, with every change of state on the way.
    double energyBetween(std::int64_t fromMs, std::int64_t toMs) const;
    // Counts the energy used so far into the total, so that timelines can be replaced.
    void settleEnergy();

    UnitControlOptions options_;
    UnitClock clock_;
    std::array<Timeline, kOutletCount> outlets_{};
    double energyKWh_ = 0;
    std::int64_t energyFromMs_ = 0; // energyKWh_ counts up to here
    QString energySince_;
    int energyResets_ = 0;
};

} // namespace relvo
