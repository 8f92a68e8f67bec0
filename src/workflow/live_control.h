#pragma once
// LiveControl: the live side as the window and relvoctl run it. A ControlSession does the exchanges; every accepted
// reply updates the control panel model and is reconciled with the device list (a unit that answers and is not
// listed is added, as the session-origin rule says); On and Cycle set the auto-refresh interval.

#include "protocol/control_session.h"
#include "storage/device_list.h"
#include "workflow/control_panel.h"
#include "workflow/device_list_rules.h"

#include <QObject>

#include <optional>

namespace relvo {

struct LiveOptions {
    RequestOrigin origin = RequestOrigin::Connect;
    std::optional<SavedLogin> saveLogin; // the Add dialog's "Save User Name and Password"
};

struct LiveResult {
    ControlResult control;  // the session's end: the last accepted reply, or the failure
    ListChange list;        // what the accepted replies did to the device list
    bool pollAgain = false; // a shown outlet is transient: query again after refreshIntervalMs
    int refreshIntervalMs = kInitialRefreshMs;

    bool applied() const { return control.applied(); }
};

class LiveControl : public QObject {
    Q_OBJECT
public:
    // list may be null: replies are then reconciled with nothing.
    explicit LiveControl(DeviceListStore* list, const ControlTimings& timings = {}, QObject* parent = nullptr);

    // Starts an operation (see ControlSession::start); false, with a finished(Busy) to follow, while one runs.
    bool start(const UnitTarget& target, const ControlCommand& command, const LiveOptions& options = {});
    void cancel() { session_.cancel(); }
    bool isRunning() const { return session_.isRunning(); }
    // The waiting form, for relvoctl and tests.
    LiveResult run(const UnitTarget& target, const ControlCommand& command, const LiveOptions& options = {});

    const ControlPanel& panel() const { return panel_; }
    // Hides the panel's contents (a list click, Add, Clear List); the next accepted reply shows them again.
    void hidePanel() { panel_.visible = false; }
    // The session-origin marker as the last exchange left it.
    bool fromControlPanel() const { return fromControlPanel_; }
    int refreshIntervalMs() const { return refreshMs_; }
    ControlSession& session() { return session_; }

signals:
    void stageChanged(relvo::ExchangeStage stage, const QString& text);
    void connectionChanged(bool connected);
    void statusApplied(const relvo::LiveResult& result); // after each accepted reply; panel() is updated
    void finished(const relvo::LiveResult& result);      // once per start, a refused one too

private:
    void onReplyAccepted(const ControlResult& reply);
    void onFinished(const ControlResult& end);

    ControlSession session_;
    DeviceListStore* list_;
    ControlPanel panel_;
    LiveOptions options_;
    LiveResult current_;
    bool fromControlPanel_ = false;
    int refreshMs_ = kInitialRefreshMs;
};

} // namespace relvo
