/*
 * Runs one control operation as a chain of UnitLink signals. start checks the input and calls
 * exchange, which opens a connection. onOpened sends the request, and onReply closes the link and
 * judges the status reply. busy_ marks a running operation, and every handler drops signals once
 * it is lowered. finish is the single exit: it lowers busy_ and emits finished. An energy reset
 * chains a second exchange, a query, before finishing. run wraps the same flow in a wait.
 */
#include "protocol/control_session.h"

#include "protocol/unit_messages.h"

namespace relvo {

QString stageText(ExchangeStage stage)
{
    // Idle maps to an empty string, which clears the status bar.
    switch (stage) {
    case ExchangeStage::Connecting:
        return QString::fromLatin1(msg::kStageConnecting);
    case ExchangeStage::Connected:
        return QString::fromLatin1(msg::kStageConnected);
    case ExchangeStage::SendingData:
        return QString::fromLatin1(msg::kStageSending);
    case ExchangeStage::WaitingForResponse:
        return QString::fromLatin1(msg::kStageWaiting);
    case ExchangeStage::Idle:
        break;
    }
    return {};
}

namespace {

// The result reported for a refused start, both by start's deferred signal and by run.
ControlResult busyResult()
{
    ControlResult r;
    r.outcome = ControlOutcome::Busy;
    r.message = QString::fromLatin1(msg::kControlRunning);
    return r;
}

// What is wrong with the command's own input, checked before anything is sent.
QString commandProblem(const ControlCommand& command)
{
    // Only the switching operations carry settings. The delay is checked before the cycle time, so
    // with both wrong the delay message is the one reported.
    switch (command.operation) {
    case ControlOperation::On:
    case ControlOperation::Off:
    case ControlOperation::Cycle:
        if (QString problem = delayProblem(command.settings.delaySeconds); !problem.isEmpty())
            return problem;
        return cycleProblem(command.settings.cycleSeconds);
    case ControlOperation::Query:
    case ControlOperation::ResetEnergy:
        break;
    }
    return {};
}

ControlRequest requestFor(const UnitTarget& target, const ControlCommand& command)
{
    const SwitchSettings& s = command.settings;
    const auto switching = [&](SwitchAction action) {
        // The narrowing casts keep the values intact because commandProblem has already limited
        // both to 0..99. Query falls through to the request after the switch.
        return switchRequest(target, action, s.outletMask, static_cast<std::uint8_t>(s.delaySeconds),
                             static_cast<std::uint8_t>(s.cycleSeconds));
    };
    switch (command.operation) {
    case ControlOperation::On:
        return switching(SwitchAction::On);
    case ControlOperation::Off:
        return switching(SwitchAction::Off);
    case ControlOperation::Cycle:
        return switching(SwitchAction::Cycle);
    case ControlOperation::ResetEnergy:
        return energyResetRequest(target);
    case ControlOperation::Query:
        break;
    }
    return queryRequest(target);
}

} // namespace

ControlSession::ControlSession(const ControlTimings& timings, QObject* parent)
    : QObject(parent), timings_(timings), link_(timings.link)
{
    // The link's connect and disconnect are forwarded as one connectionChanged signal.
    connect(&link_, &UnitLink::connected, this, [this] { emit connectionChanged(true); });
    connect(&link_, &UnitLink::disconnected, this, [this] { emit connectionChanged(false); });
    connect(&link_, &UnitLink::opened, this, &ControlSession::onOpened);
    connect(&link_, &UnitLink::replied, this, &ControlSession::onReply);
}

void ControlSession::setStage(ExchangeStage stage)
{
    emit stageChanged(stage, stageText(stage));
}

bool ControlSession::start(const UnitTarget& target, const ControlCommand& command)
{
    // A refused start emits finished(Busy) from emitLater rather than at once, and returns false.
    if (!busy_.tryRaise()) {
        emitLater(this, [this] { emit finished(busyResult()); });
        return false;
    }
    target_ = target;
    command_ = command;
    host_ = canonicalHost(target.host);
    // Clears the previous result but keeps the contacted host, so every result of this run names
    // it.
    last_ = {};
    last_.host = host_;
    QString problem = targetProblem(target);
    if (problem.isEmpty())
        problem = commandProblem(command);
    if (!problem.isEmpty()) {
        // An input problem still counts as a started run, so the function returns true. busy_
        // stays raised until the deferred finish lowers it.
        finishLater(ControlOutcome::InvalidInput, problem);
        return true;
    }
    // Set before the exchange so that onReply knows to chain the follow-up query.
    resetting_ = command.operation == ControlOperation::ResetEnergy;
    exchange(requestFor(target, command));
    return true;
}

void ControlSession::exchange(const ControlRequest& request)
{
    // Kept because onOpened sends it only after the connection has opened.
    request_ = request;
    setStage(ExchangeStage::Connecting);
    link_.open(host_, target_.port);
}

void ControlSession::onOpened(bool ok)
{
    // Drops an open that arrives after cancel or finish.
    if (!isRunning())
        return;
    if (!ok) {
        setStage(ExchangeStage::Idle);
        // A failed open ends the run as Unreachable with the link's error text.
        finish(ControlOutcome::Unreachable, link_.errorText());
        return;
    }
    setStage(ExchangeStage::Connected);
    setStage(ExchangeStage::SendingData);
    // The reply is gathered up to its 255 bytes, until the bound, the unit closing, or the quiet time after the
    // first bytes: a short reply is applied promptly.
    link_.exchange(request_.block, request_.plainLength, {kStatusReplyLength, timings_.replyMs, timings_.quietMs});
    setStage(ExchangeStage::WaitingForResponse);
}

void ControlSession::onReply(const LinkReply& reply)
{
    if (!isRunning())
        return;
    setStage(ExchangeStage::Idle);
    // Each exchange uses its own connection, so the link is closed at every reply, including the
    // reset's reply before its query.
    link_.close();
    if (!reply.arrived()) {
        // No reply bytes and a closed or unreachable link means ConnectionLost. Any other ending
        // without bytes, such as the reply wait running out, means NoResponse.
        if (reply.end == ReplyEnd::Closed || reply.end == ReplyEnd::Unreachable)
            finish(ControlOutcome::ConnectionLost, QString::fromLatin1(msg::kConnectionLost).arg(host_));
        else
            finish(ControlOutcome::NoResponse, QString::fromLatin1(msg::kNoResponseFrom) + host_);
        return;
    }
    ControlResult r;
    r.host = host_;
    r.reply = parseStatusReply(reply.bytes);
    r.replyBytes = static_cast<int>(reply.bytes.size());
    // A non-zero result byte means the unit refused the credentials. last_ is not updated, so the
    // result carries no reply.
    if (r.reply.result != 0) {
        finish(ControlOutcome::Rejected, QString::fromLatin1(msg::kInvalidUserNameOrPassword));
        return;
    }
    r.status = decodeStatusReply(r.reply);
    // Stored so that finish(Applied) can return this reply as the run's result.
    last_ = r;
    emit replyAccepted(r);
    if (resetting_) {
        // The reset was accepted: the query that follows shows its effect.
        resetting_ = false;
        // The query runs with resetting_ cleared, so its reply ends the run as Applied.
        exchange(queryRequest(target_));
        return;
    }
    finish(ControlOutcome::Applied, {});
}

void ControlSession::cancel()
{
    if (isRunning()) {
        setStage(ExchangeStage::Idle);
        finish(ControlOutcome::Cancelled, {});
    }
}

void ControlSession::finish(ControlOutcome outcome, const QString& message)
{
    // This guard makes finished fire at most once per start.
    if (!isRunning())
        return;
    link_.close();
    // busy_ is lowered before finished is emitted, so a slot connected to finished can start the
    // next operation.
    busy_.lower();
    // Only an Applied outcome carries the last reply. Every failure returns a fresh result holding
    // just the outcome, the message and the host.
    ControlResult r = outcome == ControlOutcome::Applied ? last_ : ControlResult{};
    r.outcome = outcome;
    r.message = message;
    r.host = host_;
    emit finished(r);
}

void ControlSession::finishLater(ControlOutcome outcome, const QString& message)
{
    // Hands finish to laterInRun together with busy_ instead of calling it directly. finish's own
    // guard still drops the call if the run has already ended.
    laterInRun(this, busy_, [this, outcome, message] { finish(outcome, message); });
}

ControlResult ControlSession::run(const UnitTarget& target, const ControlCommand& command)
{
    // A refused start returns busyResult straight away. The last predicate picks out Busy
    // outcomes, which is the outcome of a refused start.
    return waitForEnd(
        *this, &ControlSession::finished,
        [&]() -> std::optional<ControlResult> {
            if (start(target, command))
                return std::nullopt;
            return busyResult();
        },
        [](const ControlResult& r) { return r.outcome == ControlOutcome::Busy; });
}

} // namespace relvo
