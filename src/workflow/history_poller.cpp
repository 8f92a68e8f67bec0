/*
 * Runs status queries on a timer. Each tick calls poll, which takes a gate ticket and starts a
 * Query on the poller's own LiveControl. LiveControl's finished signal comes back to onFinished,
 * which releases the ticket and turns an applied reply into a MeterSample for the history. The
 * ticket waits in poll_ between the two calls, so the gate stays taken for the whole exchange.
 */
#include "workflow/history_poller.h"

#include <QDateTime>

#include <utility>

namespace relvo {

HistoryPoller::HistoryPoller(UnitGate& gate, MeterHistory& history, TargetSource target, const ControlTimings& timings,
                             QObject* parent)
    : QObject(parent), gate_(gate), history_(history), target_(std::move(target)), live_(nullptr, timings)
{
    timer_.setInterval(kDefaultHistoryPollSeconds * 1000);
    connect(&timer_, &QTimer::timeout, this, &HistoryPoller::poll);
    connect(&live_, &LiveControl::finished, this, &HistoryPoller::onFinished);
}

HistoryPoller::~HistoryPoller()
{
    stop();
}

// An interval of zero or less becomes 1 ms.
void HistoryPoller::setIntervalMs(int ms)
{
    // QTimer::setInterval restarts a running timer with the new interval.
    timer_.setInterval(std::max(ms, 1));
}

void HistoryPoller::start()
{
    timer_.start();
    // The first poll runs at once rather than one interval later.
    poll();
}

void HistoryPoller::stop()
{
    timer_.stop();
    if (live_.isRunning())
        live_.cancel();
}

void HistoryPoller::poll()
{
    // Without a target source the host is empty, so the poll fails with a message instead of being
    // sent.
    const UnitTarget target = target_ ? target_() : UnitTarget{};
    if (target.host.isEmpty()) {
        emit pollFailed(QStringLiteral("No unit to ask: log in to one first"));
        return;
    }
    GateTicket ticket = gate_.enter(QString::fromLatin1(kHistoryActivity), UnitGate::Refusal::Quiet);
    if (!ticket) {
        // Never queued behind the exchange under way (another command's, or this poller's own when the unit is
        // slower than the interval): the next tick tries again.
        ++skipped_;
        emit pollSkipped(gate_.activity());
        return;
    }
    // Held until onFinished resets it; releasing it earlier would let another exchange enter while
    // this query still runs.
    poll_ = std::move(ticket);
    host_ = target.host;
    ++sent_;
    emit pollStarted(host_);
    live_.start(target, {ControlOperation::Query, {}}, {RequestOrigin::ControlPanel, std::nullopt});
}

void HistoryPoller::onFinished(const LiveResult& result)
{
    // Released before any early return, so a cancelled or failed poll never keeps the gate.
    poll_.reset();
    // stop() cancels through live_, so a stopped poll emits neither a failure nor a sample.
    if (result.control.outcome == ControlOutcome::Cancelled)
        return;
    if (!result.applied()) {
        emit pollFailed(result.control.message);
        return;
    }
    // Clears the history first when this host differs from the one the samples came from.
    history_.setHost(host_);
    const MeterSample sample = meterSample(result.control.status, QDateTime::currentDateTime());
    history_.append(sample);
    emit sampleAdded(sample);
}

} // namespace relvo
