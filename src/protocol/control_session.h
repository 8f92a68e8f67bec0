#pragma once
// ControlSession: the live side of the program. Each operation (Query, On, Off, Cycle, energy reset) is one
// exchange over a fresh connection to the unit; an accepted status reply is applied to the session's control
// panel and reconciled with the device list. The window and relvoctl drive the same session.

#include "protocol/control_request.h"
#include "protocol/status_reply.h"
#include "protocol/unit_link.h"
#include "storage/device_list.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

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
    Applied,        // an accepted reply was applied
    Busy,           // refused: another control exchange was running
    InvalidInput,   // refused before anything was sent: address, credentials, delay or cycle time
    Rejected,       // the unit refused the credentials (reply byte 0 not zero); the panel kept its contents
    Unreachable,    // the connection could not be made
    NoResponse,     // the reply wait ended without a byte
    ConnectionLost, // the unit closed the connection without a byte of reply
};

// Who asked. The control panel's operations (Query, On, Off, Cycle, Reset, auto refresh) set the session-origin
// marker; Login, the Control button, a list click and the Add dialog's Ok clear it.
enum class RequestOrigin {
    Connect,
    ControlPanel,
};

// A user name and password to store in an entry that the reply adds to the device list (the Add dialog's "Save
// User Name and Password").
struct SavedLogin {
    QString loginName;
    QString loginPassword;
};

struct ControlOptions {
    RequestOrigin origin = RequestOrigin::Connect;
    std::optional<SavedLogin> saveLogin;
};

// What happened to the device list after an accepted reply.
struct ListChange {
    bool known = false; // the reply's key is in the list (index holds its entry)
    bool added = false; // a new entry was appended at index
    int index = -1;
    QString error; // the list file refused the new entry; the reply was applied all the same
};

// The device-list rule after an accepted reply. A reply that did not carry the whole key, or a key of zero bytes
// (no unit has one; hand-made entries do), changes nothing. A key found in the list changes nothing and keeps
// the marker. Otherwise, when the marker is clear, a zeroed entry with the key, the unit name, the address and
// newMark 1 (and saveLogin's credentials) is appended; in both not-found cases the marker is cleared.
ListChange reconcileDeviceList(DeviceListStore& list, const TStatusReply& reply, std::size_t replyBytes,
                               const QString& address, bool& fromControlPanel,
                               const std::optional<SavedLogin>& saveLogin);

struct ControlResult {
    ControlOutcome outcome = ControlOutcome::Applied;
    QString message;        // why it failed, as the administrator sees it; empty when applied
    TStatusReply reply{};   // the last accepted reply, missing bytes zero
    int replyBytes = 0;     // how many bytes of it arrived
    StatusView status;      // the reply decoded
    ListChange list;        // the device-list reconciliation of that reply
    bool pollAgain = false; // a shown outlet is transient: query again after refreshIntervalMs
    int refreshIntervalMs = kInitialRefreshMs;

    bool applied() const { return outcome == ControlOutcome::Applied; }
};

struct SwitchSettings {
    std::uint8_t outletMask = 0;
    int delaySeconds = 0; // 0..99
    int cycleSeconds = 1; // 1..99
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

    // The list that accepted replies are reconciled with; null (the default): none.
    void setDeviceList(DeviceListStore* list) { list_ = list; }

    // Each operation checks its input first (nothing is sent on a problem), is refused while another runs, and
    // returns when its exchanges have ended. Each accepted reply is applied to panel() and signalled.
    ControlResult query(const UnitTarget& target, const ControlOptions& options = {});
    // On and Cycle first set the refresh interval from the delay; Off leaves it.
    ControlResult switchOutlets(const UnitTarget& target, SwitchAction action, const SwitchSettings& settings,
                                const ControlOptions& options = {});
    // The energy reset, then a query; both replies are applied. A reset that fails ends it there.
    ControlResult resetEnergy(const UnitTarget& target, const ControlOptions& options = {});
    // One exchange of a request already built (checked for its target only).
    ControlResult sendControlRequest(const UnitTarget& target, const ControlRequest& request,
                                     const ControlOptions& options = {});

    bool isRunning() const { return running_; }
    // The session-origin marker as the last exchange left it.
    bool fromControlPanel() const { return fromControlPanel_; }
    int refreshIntervalMs() const { return refreshMs_; }
    const ControlPanel& panel() const { return panel_; }
    // Hides the panel's contents (a list click, Add, Clear List); the next accepted reply shows them again.
    void hidePanel() { panel_.visible = false; }

signals:
    void stageChanged(relvo::ExchangeStage stage, const QString& text);
    void connectionChanged(bool connected);                 // the control buttons are disabled while connected
    void statusApplied(const relvo::ControlResult& result); // after each accepted reply; panel() is updated
    void errorMessage(const QString& text);                 // each failure, as it ends an operation

private:
    template <typename Body> ControlResult guarded(const UnitTarget& target, Body body);
    ControlResult exchange(const QString& host, const ControlRequest& request, const ControlOptions& options);
    QByteArray gatherReply(UnitLink& link, bool& closed);
    void setStage(ExchangeStage stage);
    ControlResult failed(ControlOutcome outcome, const QString& message);

    ControlTimings timings_;
    DeviceListStore* list_ = nullptr;
    ControlPanel panel_;
    bool running_ = false;
    bool fromControlPanel_ = false;
    int refreshMs_ = kInitialRefreshMs;
};

} // namespace relvo
