/*
 * Implements the gate's busy state as a non-empty activity name: enter sets it and hands out a
 * ticket pointing back at the gate, and the ticket's reset, destructor or move-assignment calls
 * leave, which clears the name and announces the gate free.
 */
#include "workflow/unit_gate.h"

#include <utility>

namespace relvo {

GateTicket::GateTicket(GateTicket&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}

GateTicket& GateTicket::operator=(GateTicket&& other) noexcept
{
    if (this != &other) {
        reset();
        gate_ = std::exchange(other.gate_, nullptr);
    }
    return *this;
}

GateTicket::~GateTicket()
{
    reset();
}

void GateTicket::reset()
{
    if (UnitGate* gate = std::exchange(gate_, nullptr))
        gate->leave();
}

GateTicket UnitGate::enter(const QString& activity, Refusal refusal)
{
    if (isBusy()) {
        if (refusal == Refusal::Announced)
            emit refused(activity_);
        return {};
    }
    // An empty activity would leave isBusy false while a ticket is out, so it gets a name.
    activity_ = activity.isEmpty() ? QStringLiteral("exchange") : activity;
    emit busyChanged(true);
    return GateTicket(this);
}

bool UnitGate::refuseIfBusy()
{
    if (!isBusy())
        return false;
    emit refused(activity_);
    return true;
}

void UnitGate::leave()
{
    // Leaving a free gate emits nothing, so busyChanged(false) comes once per hold.
    if (!isBusy())
        return;
    activity_.clear();
    emit busyChanged(false);
}

} // namespace relvo
