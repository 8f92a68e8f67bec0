#pragma once
// HistoryPoller: asks a unit for its status every interval and adds each accepted reply to a MeterHistory, for as
// long as it is started. Each poll enters the one-exchange gate and holds its ticket until the poll has ended: a
// poll that falls due while another exchange holds the gate (or while the previous poll still runs) is skipped
// quietly, not queued, and the next tick tries again.
// The replies go through a LiveControl of its own, so they are read into the same control panel model as the
// window's, and no poll touches the device list or the window's own exchanges.

#include "workflow/live_control.h"
#include "workflow/meter_history.h"
#include "workflow/unit_gate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace relvo {

// What the gate says while a poll holds it.
inline constexpr char kHistoryActivity[] = "History";
// The poll interval's bounds, in seconds.
inline constexpr int kMinHistoryPollSeconds = 1;
inline constexpr int kMaxHistoryPollSeconds = 3600;

class HistoryPoller : public QObject {
    Q_OBJECT
public:
    // The unit to poll, asked at each poll (the window's session target); an empty host skips the poll.
    using TargetSource = std::function<UnitTarget()>;

    HistoryPoller(UnitGate& gate, MeterHistory& history, TargetSource target, const ControlTimings& timings = {},
                  QObject* parent = nullptr);
    ~HistoryPoller() override;

    // From one poll's start to the next; takes effect at once while polling.
    void setIntervalMs(int ms);
    int intervalMs() const { return timer_.interval(); }
    // Polls now, then every interval.
    void start();
    // No more polls; a poll under way is given up (its finished comes before stop() returns).
    void stop();
    bool isPolling() const { return timer_.isActive(); }
    // A poll's exchange is under way.
    bool isRunning() const { return live_.isRunning(); }

    // What the last accepted poll showed, as the control panel model reads it.
    const ControlPanel& panel() const { return live_.panel(); }
    // Polls sent, and polls skipped because the gate was taken, since construction.
    int sent() const { return sent_; }
    int skipped() const { return skipped_; }

signals:
    void pollStarted(const QString& host);
    // An accepted reply was added to the history (started afresh first when the unit changed: see
    // MeterHistory::setHost).
    void sampleAdded(const relvo::MeterSample& sample);
    // A poll fell due while activity held the gate.
    void pollSkipped(const QString& activity);
    // A poll got no accepted reply (or had no unit to ask).
    void pollFailed(const QString& message);

private:
    void poll();
    void onFinished(const LiveResult& result);

    UnitGate& gate_;
    MeterHistory& history_;
    TargetSource target_;
    LiveControl live_;
    QTimer timer_;
    QString host_;    // of the poll under way
    GateTicket poll_; // the gate, held by the poll under way
    int sent_ = 0;
    int skipped_ = 0;
};

} // namespace relvo
