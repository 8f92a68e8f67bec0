#pragma once
// What every engine that talks to units shares. An engine runs one thing at a time (BusyFlag): a start while one
// runs is refused. Every start, a refused one too, ends with exactly one finished signal, emitted from the event
// loop and never from inside the start call. cancel() ends a run at once and, like QNetworkReply::abort(), emits
// its finished signal before it returns. Command-line callers and tests that want to wait for the end use
// waitForEnd().

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <optional>

namespace relvo {

// The busy flag of one engine, and the number of its current run, so work queued for one run never acts on a
// later one.
class BusyFlag {
public:
    // Sets the flag and starts a new run; false, leaving it set, when it was already set.
    bool tryRaise()
    {
        if (raised_)
            return false;
        raised_ = true;
        ++run_;
        return true;
    }
    void lower() { raised_ = false; }
    bool isRaised() const { return raised_; }
    // True while run number `run` is the one under way.
    bool isRunning(quint64 run) const { return raised_ && run_ == run; }
    quint64 run() const { return run_; }

private:
    bool raised_ = false;
    quint64 run_ = 0;
};

// Runs f from the event loop, once control is back there, unless owner is gone by then.
template <typename F> void emitLater(QObject* owner, F f)
{
    QTimer::singleShot(0, owner, std::move(f));
}

// Runs f from the event loop only if the run under way now is still under way then (not cancelled meanwhile).
template <typename F> void laterInRun(QObject* owner, const BusyFlag& busy, F f)
{
    const quint64 run = busy.run();
    QTimer::singleShot(0, owner, [&busy, run, f = std::move(f)] {
        if (busy.isRunning(run))
            f();
    });
}

// Starts a run with start() and waits, with a local event loop, for the end of that run. A start that was refused
// returns its refusal at once; the ends of other, refused starts (isRefusal) that arrive meanwhile are passed over.
template <typename Engine, typename Result, typename Start, typename IsRefusal>
Result waitForEnd(Engine& engine, void (Engine::*finished)(const Result&), Start start, IsRefusal isRefusal)
{
    std::optional<Result> ended;
    QEventLoop loop;
    const auto connection = QObject::connect(&engine, finished, &loop, [&](const Result& r) {
        if (!ended && !isRefusal(r)) {
            ended = r;
            loop.quit();
        }
    });
    std::optional<Result> refused = start();
    if (!refused && !ended)
        loop.exec();
    QObject::disconnect(connection);
    return refused ? *refused : *ended;
}

} // namespace relvo
