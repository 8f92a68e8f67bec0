/*
 * Wraps a ControlSession and turns its signals into LiveResults. start records the options and
 * resets current_. The session's replyAccepted goes to onReplyAccepted, which updates the panel
 * and the device list for each accepted reply. Its finished goes to onFinished, which emits one
 * result built from current_. run waits on waitForEnd until finished arrives.
 */
#include "workflow/live_control.h"

namespace relvo {

LiveControl::LiveControl(DeviceListStore* list, const ControlTimings& timings, QObject* parent)
    : QObject(parent), session_(timings), list_(list)
{
    connect(&session_, &ControlSession::stageChanged, this, &LiveControl::stageChanged);
    connect(&session_, &ControlSession::connectionChanged, this, &LiveControl::connectionChanged);
    connect(&session_, &ControlSession::replyAccepted, this, &LiveControl::onReplyAccepted);
    connect(&session_, &ControlSession::finished, this, &LiveControl::onFinished);
}

bool LiveControl::start(const UnitTarget& target, const ControlCommand& command, const LiveOptions& options)
{
    // The refused start goes to the session untouched, so options_, current_ and refreshMs_ still
    // belong to the operation under way.
    if (session_.isRunning())
        return session_.start(target, command); // refused; its finished(Busy) passes through
    options_ = options;
    current_ = {};
    fromControlPanel_ = options.origin == RequestOrigin::ControlPanel;
    const bool switchingOn = command.operation == ControlOperation::On || command.operation == ControlOperation::Cycle;
    // Only On and Cycle with an acceptable delay change the interval; any other command keeps the
    // previous refreshMs_.
    if (switchingOn && delayProblem(command.settings.delaySeconds).isEmpty())
        refreshMs_ = refreshIntervalFor(command.settings.delaySeconds);
    return session_.start(target, command);
}

void LiveControl::onReplyAccepted(const ControlResult& reply)
{
    current_.control = reply;
    // applyStatus decides whether the panel shows a transient outlet that needs another query.
    current_.pollAgain = applyStatus(panel_, reply.status);
    current_.refreshIntervalMs = refreshMs_;
    if (list_) {
        const ListChange change = reconcileDeviceList(*list_, reply.reply, static_cast<std::size_t>(reply.replyBytes),
                                                      reply.host, fromControlPanel_, options_.saveLogin);
        // A unit that the energy reset added is not new to the query that follows it.
        const bool addedBefore = current_.list.added;
        const int indexBefore = current_.list.index;
        // current_ is reset only in start, so within one operation the first reply that added the
        // unit keeps its flag and index. For example, an energy reset's reply adds the unit at
        // index 4, the following query's reply adds nothing, and the result still reports an add
        // at 4.
        current_.list = change;
        if (addedBefore) {
            current_.list.added = true;
            current_.list.index = indexBefore;
        }
    }
    emit statusApplied(current_);
}

void LiveControl::onFinished(const ControlResult& end)
{
    // A Busy end belongs to a refused start; it gets a result of its own, so the running
    // operation's current_ is neither reported nor changed.
    if (end.outcome == ControlOutcome::Busy) {
        LiveResult refused;
        refused.control = end;
        refused.refreshIntervalMs = refreshMs_;
        emit finished(refused);
        return;
    }
    LiveResult result = current_;
    result.control = end;
    // A failed or cancelled end never asks for another query, whatever the last accepted reply
    // said.
    if (!end.applied())
        result.pollAgain = false;
    result.refreshIntervalMs = refreshMs_;
    emit finished(result);
}

LiveResult LiveControl::run(const UnitTarget& target, const ControlCommand& command, const LiveOptions& options)
{
    return waitForEnd(
        *this, &LiveControl::finished,
        [&]() -> std::optional<LiveResult> {
            // A start that returns false produces a Busy result at once, with the running-control
            // message.
            if (start(target, command, options))
                return std::nullopt;
            LiveResult refused;
            refused.control.outcome = ControlOutcome::Busy;
            refused.control.message = QString::fromLatin1(msg::kControlRunning);
            return refused;
        },
        [](const LiveResult& r) { return r.control.outcome == ControlOutcome::Busy; });
}

} // namespace relvo
