#pragma once
// UnitSession: the window's session with units, free of widgets, beside the window as HistoryPoller is beside the
// history window. It holds the target (the address every exchange goes to, with the credentials the window's
// Connect panel shows when an exchange starts) and the entry it was taken from, the logins typed at Login that are
// kept for this run only, the control exchanges (a LiveControl) with who asked for each and the refresh timer that
// polls a unit whose outlets are changing, and discovery. Every exchange enters the one-exchange gate and holds its
// ticket until the run has ended; the ticket is given back before anyone hears of the end. The window shows what
// the session reports and owns every widget.

#include "protocol/discovery.h"
#include "storage/device_list.h"
#include "workflow/device_list_rules.h"
#include "workflow/live_control.h"
#include "workflow/unit_gate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace relvo {

struct SessionOptions {
    std::uint16_t unitPort = kUnitPort;
    ControlTimings controlTimings{};
    DiscoveryOptions discovery{};
};

class UnitSession : public QObject {
    Q_OBJECT
public:
    // Who started a control exchange, which decides what its end does in the window.
    enum class Asker { ListClick, Login, ControlButton, ControlPanel, AddDialog };
    // The credentials to log in with, asked when an exchange starts (the window's Connect panel).
    using CredentialSource = std::function<SavedLogin()>;

    UnitSession(DeviceListStore& list, UnitGate& gate, CredentialSource credentials, const SessionOptions& options = {},
                QObject* parent = nullptr);
    ~UnitSession() override;

    // ---- the target
    // The address every exchange goes to; empty when there is none.
    const QString& host() const { return host_; }
    // The host with the credentials of the moment and the unit port.
    UnitTarget target() const;
    // The entry the target was taken from (a click, Edit, or the Add dialog finding a listed unit).
    const std::optional<EntryRef>& clickedEntry() const { return clicked_; }
    // List entry index becomes the target and the clicked entry. Returns the login to show with it: the one kept for
    // this run, else the entry's saved one.
    SavedLogin useEntry(int index);
    // An address that is no clicked entry becomes the target (the Add dialog's).
    void useAddress(const QString& address);
    // The Add dialog's address belongs to listed entry index: it becomes the clicked entry.
    void takeFoundEntry(int index);
    // No target any more; the polling for the old one stops.
    void clearTarget();
    // The clicked entry, found in the list, carries the reboot mark.
    bool clickedNeedsReboot() const;
    // A reboot moved entry index (known before as `before`) to another address: the target and the clicked entry
    // follow it, and so does a login kept for this run.
    void followMovedEntry(int index, const EntryRef& before);

    // ---- the logins kept for this run
    std::optional<SavedLogin> sessionLogin(const EntryRef& ref) const;
    // Login: the credentials of the moment go with the clicked entry, written into the list when save, else kept
    // for this run only (never written, so no later write of the entry can put them into the file).
    void keepLogin(bool save);
    void forgetLogin(const EntryRef& ref);
    void forgetLogins();
    // Lists an address by itself (the Add dialog without an answer); credentials go into the entry when save, else
    // they are kept for this run.
    void addAddressEntry(const QString& address, const SavedLogin& login, bool save);
    // An upload left the unit taking a new password for its login: a login kept for this run with the old one
    // takes it, and so does the unit's entry when it saves that login. True when the list changed.
    bool followLoginPassword(const LoginPasswordChange& change);

    // ---- the exchanges: each false, starting nothing, while the gate is taken (the gate announces it)
    // A status query of the target.
    bool query(Asker asker);
    // A control panel command (a switch, or the energy reset) to the target.
    bool command(const ControlCommand& command);
    // The Add dialog's query, with its own address and credentials.
    bool queryForAdd(const QString& address, const SavedLogin& login, const LiveOptions& options);
    // Gives up the Add dialog's query when it is the one running.
    void cancelAddQuery();
    bool discover();
    // What the last accepted reply showed.
    const ControlPanel& panel() const { return live_.panel(); }
    // The panel's contents go (a list click, Add, Clear List), and with them the polling for that unit.
    void hidePanel();
    // The window closes: the polling stops and a run under way is given up (its end is reported, Cancelled).
    void shutDown();

signals:
    // The stage of the control exchange under way, as the status bar shows it.
    void stageChanged(const QString& text);
    void connectionChanged(bool connected);
    // An accepted reply updated panel().
    void statusApplied(const relvo::LiveResult& result, relvo::UnitSession::Asker asker);
    // The entry added by its address alone that the reply came from took the unit's key and name (and stays the
    // clicked entry when it was).
    void entryNamed();
    // A unit new to the list was added (once a run): the target is cleared.
    void unitAdded(relvo::UnitSession::Asker asker);
    // A control exchange ended; the gate is free again and the next poll is set.
    void finished(const relvo::LiveResult& result, relvo::UnitSession::Asker asker);
    void discoveryFinished(const relvo::DiscoveryResult& result);

private:
    bool startLive(GateTicket ticket, Asker asker, const UnitTarget& target, const ControlCommand& command,
                   const LiveOptions& options);
    void rememberLogin(const EntryRef& ref, const SavedLogin& login);
    void onStatusApplied(const LiveResult& result);
    void onLiveFinished(const LiveResult& result);
    void onDiscoveryFinished(const DiscoveryResult& result);
    void refreshTimerTimer();
    // A refresh that fell due while another exchange ran is tried again an interval after that one ended.
    void resumeMissedPoll();
    void stopPolling();

    DeviceListStore& list_;
    UnitGate& gate_;
    CredentialSource credentials_;
    SessionOptions options_;
    LiveControl live_;
    DiscoveryEngine discovery_;
    QTimer* refresh_; // AutoRefreshTimer
    // The gate, held by the exchange under way (a control exchange or a discovery).
    GateTicket run_;

    QString host_;
    std::optional<EntryRef> clicked_;
    std::vector<std::pair<EntryRef, SavedLogin>> logins_;
    // The control exchange under way: who asked, and whether it added a unit new to the list.
    std::optional<Asker> asker_;
    bool addedThisRun_ = false;
    bool pollMissed_ = false;
    bool shutDown_ = false;
};

} // namespace relvo
