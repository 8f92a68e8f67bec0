#pragma once
// Waits for the tests, each with a bound: a signal that never comes or a condition that never holds fails one case
// and lets the program go on with the next, instead of hanging it until ctest's time-out.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace relvo::test {

// The bound of a wait for something that normally happens within a small fraction of it.
inline constexpr int kBoundedWaitMs = 10000;

// Runs the event loop for ms milliseconds, so timers and sockets do their work.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until condition holds or ms pass, looking every few milliseconds; true when it holds.
inline bool waitUntil(const std::function<bool()>& condition, int ms = kBoundedWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= ms)
            return condition();
        runEventsFor(5);
    }
    return true;
}

// Runs loop until something quits it or ms pass; false when the time ran out (the loop is quit then).
inline bool execBounded(QEventLoop& loop, int ms = kBoundedWaitMs)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool expired = false;
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        expired = true;
        loop.quit();
    });
    watchdog.start(ms);
    loop.exec();
    return !expired;
}

} // namespace relvo::test
