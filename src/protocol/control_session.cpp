#include "protocol/control_session.h"

#include "model/text_field.h"
#include "protocol/busy_guard.h"
#include "protocol/unit_messages.h"
#include "storage/storage_error.h"

#include <QElapsedTimer>

#include <algorithm>

namespace relvo {

QString stageText(ExchangeStage stage)
{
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

ListChange reconcileDeviceList(DeviceListStore& list, const TStatusReply& reply, std::size_t replyBytes,
                               const QString& address, bool& fromControlPanel,
                               const std::optional<SavedLogin>& saveLogin)
{
    ListChange change;
    UnitKey key{};
    std::copy(std::begin(reply.unitKey), std::end(reply.unitKey), key.begin());
    const bool wholeKey = replyBytes >= kStatusKeyEnd;
    const bool zeroKey = std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
    if (wholeKey && !zeroKey) {
        change.index = list.findByKey(key);
        change.known = change.index >= 0;
        if (change.known)
            return change;
    }
    if (wholeKey && !zeroKey && !fromControlPanel) {
        TDeviceEntry entry = zeroEntry();
        setUnitKey(entry, key);
        setText(entry.unitName, textOf(reply.unitName));
        setText(entry.addressText, address.toStdString());
        entry.newMark = 1;
        if (saveLogin) {
            setText(entry.loginName, saveLogin->loginName.toStdString());
            setText(entry.loginPassword, saveLogin->loginPassword.toStdString());
        }
        try {
            change.index = list.append(entry);
            change.added = true;
        } catch (const StorageError& e) {
            change.error = QString::fromStdString(e.what());
        }
    }
    fromControlPanel = false;
    return change;
}

ControlSession::ControlSession(const ControlTimings& timings, QObject* parent) : QObject(parent), timings_(timings) {}

void ControlSession::setStage(ExchangeStage stage)
{
    emit stageChanged(stage, stageText(stage));
}

ControlResult ControlSession::failed(ControlOutcome outcome, const QString& message)
{
    ControlResult r;
    r.outcome = outcome;
    r.message = message;
    r.refreshIntervalMs = refreshMs_;
    emit errorMessage(message);
    return r;
}

template <typename Body> ControlResult ControlSession::guarded(const UnitTarget& target, Body body)
{
    if (running_)
        return failed(ControlOutcome::Busy, QString::fromLatin1(msg::kControlRunning));
    if (const QString problem = targetProblem(target); !problem.isEmpty())
        return failed(ControlOutcome::InvalidInput, problem);
    BusyGuard busy(running_);
    return body(canonicalHost(target.host));
}

ControlResult ControlSession::query(const UnitTarget& target, const ControlOptions& options)
{
    return sendControlRequest(target, queryRequest(target), options);
}

ControlResult ControlSession::sendControlRequest(const UnitTarget& target, const ControlRequest& request,
                                                 const ControlOptions& options)
{
    return guarded(target, [&](const QString& host) { return exchange(host, request, options); });
}

ControlResult ControlSession::switchOutlets(const UnitTarget& target, SwitchAction action,
                                            const SwitchSettings& settings, const ControlOptions& options)
{
    return guarded(target, [&](const QString& host) {
        QString problem = delayProblem(settings.delaySeconds);
        if (problem.isEmpty())
            problem = cycleProblem(settings.cycleSeconds);
        if (!problem.isEmpty())
            return failed(ControlOutcome::InvalidInput, problem);
        if (action != SwitchAction::Off)
            refreshMs_ = refreshIntervalFor(settings.delaySeconds);
        const ControlRequest request =
            switchRequest(target, action, settings.outletMask, static_cast<std::uint8_t>(settings.delaySeconds),
                          static_cast<std::uint8_t>(settings.cycleSeconds));
        return exchange(host, request, options);
    });
}

ControlResult ControlSession::resetEnergy(const UnitTarget& target, const ControlOptions& options)
{
    return guarded(target, [&](const QString& host) {
        const ControlResult reset = exchange(host, energyResetRequest(target), options);
        if (!reset.applied())
            return reset;
        ControlResult after = exchange(host, queryRequest(target), options);
        // A unit the reset added to the list is not new to the query that follows it.
        if (reset.list.added) {
            after.list.added = true;
            after.list.index = reset.list.index;
        }
        return after;
    });
}

QByteArray ControlSession::gatherReply(UnitLink& link, bool& closed)
{
    // Waits in slices no longer than the quiet time, so that a reply which stops short is taken once the unit
    // has been silent for that long, while a unit that has not begun to answer gets the whole bound.
    QElapsedTimer clock;
    clock.start();
    QByteArray got;
    closed = false;
    while (got.size() < static_cast<qsizetype>(kStatusReplyLength)) {
        const qint64 left = timings_.replyMs - clock.elapsed();
        if (left <= 0)
            break;
        const int slice = static_cast<int>(std::min<qint64>(left, std::max(1, timings_.quietMs)));
        const LinkReply piece = link.waitForReply(kStatusReplyLength - static_cast<std::size_t>(got.size()), slice);
        got.append(piece.bytes);
        if (piece.end == ReplyEnd::Closed) {
            closed = true;
            break;
        }
        if (!got.isEmpty() && piece.bytes.isEmpty())
            break;
    }
    return got;
}

ControlResult ControlSession::exchange(const QString& host, const ControlRequest& request,
                                       const ControlOptions& options)
{
    fromControlPanel_ = options.origin == RequestOrigin::ControlPanel;
    UnitLink link(timings_.link);
    connect(&link, &UnitLink::connected, this, [this] { emit connectionChanged(true); });
    connect(&link, &UnitLink::disconnected, this, [this] { emit connectionChanged(false); });

    setStage(ExchangeStage::Connecting);
    if (!link.open(host)) {
        setStage(ExchangeStage::Idle);
        return failed(ControlOutcome::Unreachable, link.errorText());
    }
    setStage(ExchangeStage::Connected);
    setStage(ExchangeStage::SendingData);
    bool closed = false;
    QByteArray bytes;
    if (link.send(request.block, request.plainLength)) {
        setStage(ExchangeStage::WaitingForResponse);
        bytes = gatherReply(link, closed);
    } else {
        closed = true;
    }
    setStage(ExchangeStage::Idle);
    link.close();

    if (bytes.isEmpty())
        return closed ? failed(ControlOutcome::ConnectionLost, QString::fromLatin1(msg::kConnectionLost).arg(host))
                      : failed(ControlOutcome::NoResponse, QString::fromLatin1(msg::kNoResponseFrom) + host);
    const TStatusReply reply = parseStatusReply(bytes);
    if (reply.result != 0) {
        return failed(ControlOutcome::Rejected, QString::fromLatin1(msg::kInvalidUserNameOrPassword));
    }

    ControlResult r;
    r.reply = reply;
    r.replyBytes = static_cast<int>(bytes.size());
    r.status = decodeStatusReply(reply);
    r.pollAgain = applyStatus(panel_, r.status);
    r.refreshIntervalMs = refreshMs_;
    if (list_) {
        r.list = reconcileDeviceList(*list_, reply, static_cast<std::size_t>(bytes.size()), host, fromControlPanel_,
                                     options.saveLogin);
        if (!r.list.error.isEmpty())
            emit errorMessage(r.list.error);
    }
    emit statusApplied(r);
    return r;
}

} // namespace relvo
