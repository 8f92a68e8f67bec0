#pragma once
// ControlSession: the exchanges of the live side. Each operation (Query, On, Off, Cycle, energy reset) is one
// exchange over a fresh connection to the unit that ends in a status reply. The session only talks: what a reply
// does to the control panel and to the device list is the workflow's (src/workflow/live_control.h).

#include "protocol/control_request.h"
#include "protocol/engine_run.h"
#include "protocol/status_reply.h"
#include "protocol/unit_link.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace relvo {

// Where an exchange stands, for the status bar.
enum class ExchangeStage {
    Idle, // the status bar text is cleared
    Connecting,
    Connected,
    SendingData,
    WaitingForResponse,
};
// "Connecting", "Connected", "Sening Data", "Waiting for response", or empty for Idle.
QString stageText(ExchangeStage stage);

enum class ControlOutcome {
    Applied,        // an accepted reply arrived
    Busy,           // refused: another control exchange was running
    InvalidInput,   // refused before anything was sent: address, credentials, delay or cycle time
    Rejected,       // the unit refused the credentials (reply byte 0 not zero)
    Unreachable,    // the connection could not be made
    NoResponse,     // the reply wait ended without a byte
    ConnectionLost, // the unit closed the connection without a byte of reply
    Cancelled,      // cancel() was called during the exchange
};

struct SwitchSettings {
    std::uint8_t outletMask = 0;
    int delaySeconds = 0; // 0..99
    int cycleSeconds = 1; // 1..99
};

enum class ControlOperation { Query, On, Off, Cycle, ResetEnergy };

// One operation of the control panel: a query, a switch with its settings, or the energy reset (the reset, then
// a query).
struct ControlCommand {
    ControlOperation operation = ControlOperation::Query;
    SwitchSettings settings;
};

struct ControlResult {
    ControlOutcome outcome = ControlOutcome::Applied;
    QString message;      // why it failed, as the administrator sees it; empty when applied
    QString host;         // the address contacted, a.b.c.d
    TStatusReply reply{}; // the accepted reply, missing bytes zero
    int replyBytes = 0;   // how many bytes of it arrived
    StatusView status;    // the reply decoded

    bool applied() const { return outcome == ControlOutcome::Applied; }
};

struct ControlTimings {
    LinkTimings link;
    int replyMs = kControlReplyMs;
    int quietMs = kReplyQuietMs;
};

class ControlSession : public QObject {
    Q_OBJECT
public:
    explicit ControlSession(const ControlTimings& timings = {}, QObject* parent = nullptr);

    // Checks the input (nothing is sent on a problem) and starts the operation. False, with a finished(Busy) to
    // follow, while another runs. Each accepted reply is signalled by replyAccepted(); finished() ends the
    // operation with the last reply or the failure.
    bool start(const UnitTarget& target, const ControlCommand& command);
    // Ends a running operation at once (finished(Cancelled) is emitted before cancel() returns).
    void cancel();
    bool isRunning() const { return busy_.isRaised(); }

    // The waiting form: start, then wait for the end with a local event loop.
    ControlResult run(const UnitTarget& target, const ControlCommand& command);

signals:
    void stageChanged(relvo::ExchangeStage stage, const QString& text);
    void connectionChanged(bool connected);                 // the control buttons are disabled while connected
    void replyAccepted(const relvo::ControlResult& result); // each accepted reply (the reset's and its query's)
    void finished(const relvo::ControlResult& result);      // once per start, a refused one too

private:
    void exchange(const ControlRequest& request);
    void onOpened(bool ok);
    void onReply(const LinkReply& reply);
    void setStage(ExchangeStage stage);
    void finish(ControlOutcome outcome, const QString& message);
    void finishLater(ControlOutcome outcome, const QString& message);

    ControlTimings timings_;
    UnitLink link_;
    BusyFlag busy_;
    UnitTarget target_;
    QString host_;
    ControlCommand command_;
    ControlRequest request_{};
    bool resetting_ = false; // the energy reset is under way; its query follows
    ControlResult last_;
};

} // namespace relvo
