#pragma once
// UnitGate: one exchange with units at a time, across every engine of a window. Each command that talks to a unit
// (a control exchange, a discovery, a download, an upload, a reboot request, a history poll) enters the gate before
// it starts and holds the GateTicket it gets until its engine has finished; the gate is free again when the ticket
// ends, so nobody leaves it by hand. A command that finds the gate taken is refused: the gate announces it
// (refused), and the window beeps for every refusal in one place. The gate is where the busy cursor and the click
// rule of the window look.

#include <QObject>
#include <QPointer>
#include <QString>

namespace relvo {

class UnitGate;

// The gate held for one run. Move-only; the gate is left when the ticket ends: destroyed, reset, or replaced by
// another ticket. An empty ticket (a refused entry, or one moved from) holds nothing and leaves nothing.
class GateTicket {
public:
    GateTicket() = default;
    GateTicket(GateTicket&& other) noexcept;
    GateTicket& operator=(GateTicket&& other) noexcept;
    GateTicket(const GateTicket&) = delete;
    GateTicket& operator=(const GateTicket&) = delete;
    ~GateTicket();

    // True while it holds the gate.
    explicit operator bool() const { return !gate_.isNull(); }
    // Ends the run's hold on the gate now (a no-op for an empty ticket).
    void reset();

private:
    friend class UnitGate;
    explicit GateTicket(UnitGate* gate) : gate_(gate) {}

    // A guarded pointer: a ticket that outlives its gate holds nothing.
    QPointer<UnitGate> gate_;
};

class UnitGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // How a refused entry is told: announced (the window beeps), or quietly (a timer's tick that tries again later).
    enum class Refusal { Announced, Quiet };

    // Takes the gate for activity: the ticket holds it. An empty ticket when the gate is taken already.
    GateTicket enter(const QString& activity, Refusal refusal = Refusal::Announced);
    // For a command that asks or checks something before it enters: true, with the refusal announced, while the
    // gate is taken (the command then does nothing).
    bool refuseIfBusy();
    bool isBusy() const { return !activity_.isEmpty(); }
    // What holds the gate ("Download", "Discover", ...), empty when free.
    const QString& activity() const { return activity_; }

signals:
    void busyChanged(bool busy);
    // A command was refused while activity held the gate.
    void refused(const QString& activity);

private:
    friend class GateTicket;
    void leave();

    QString activity_;
};

} // namespace relvo
