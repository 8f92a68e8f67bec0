#pragma once
// Simulated units living in a thread of their own, so that a blocking client, a child process or a command waiting
// in the main thread can talk to them.

#include "sim/simulated_unit.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <cstdio>
#include <vector>

namespace relvo {

class UnitThread {
public:
    explicit UnitThread(std::vector<relvo::SimUnitOptions> units)
    {
        thread_.start();
        context_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &context_,
            [&] {
                for (const SimUnitOptions& o : units) {
                    units_.push_back(new SimulatedUnit(o));
                    if (!units_.back()->start())
                        std::fprintf(stderr, "cannot start a unit: %s\n", qPrintable(units_.back()->errorText()));
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~UnitThread()
    {
        QMetaObject::invokeMethod(
            &context_, [&] { qDeleteAll(units_); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

private:
    QThread thread_;
    QObject context_;
    std::vector<SimulatedUnit*> units_;
};

} // namespace relvo
