#pragma once
// UnitGate: one exchange with units at a time, across every engine of a window. Each command that talks to a unit
// (a control exchange, a discovery, a download, an upload, a reboot request, a history poll) enters the gate before
// it starts and leaves it when its engine has finished; a command that finds the gate taken is refused (the window
// beeps). The gate is where the busy cursor and the click rule of the window look.

#include <QObject>
#include <QString>

namespace relvo {

class UnitGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes the gate for activity; false when it is taken already.
    bool tryEnter(const QString& activity);
    // Gives the gate back (a no-op when it is free).
    void leave();
    bool isBusy() const { return !activity_.isEmpty(); }
    // What holds the gate ("Download", "Discover", ...), empty when free.
    const QString& activity() const { return activity_; }

signals:
    void busyChanged(bool busy);

private:
    QString activity_;
};

} // namespace relvo
