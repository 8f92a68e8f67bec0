#pragma once
// Simulated units living in a thread of their own, so that a blocking client, a child process or a command waiting
// in the main thread can talk to them; and thousands of them on several threads behind one listener.

#include "sim/simulated_unit.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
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

    // The units, which live in this thread.
    const std::vector<SimulatedUnit*>& units() const { return units_; }

private:
    QThread thread_;
    QObject context_;
    std::vector<SimulatedUnit*> units_;
};

// Thousands of simulated units on several threads, without a listening socket each (SimUnitOptions::listen false):
// one listener on port 13131 of every address, in a thread of its own, hands each connection to the unit of the
// address it was made to. Each thread's event loop then watches its units' connections only, not thousands of
// listening sockets at every wake-up. It listens on 0.0.0.0, so it belongs in a private network namespace.
class UnitFleet {
public:
    UnitFleet(std::vector<SimUnitOptions> units, int threads)
    {
        std::vector<std::vector<SimUnitOptions>> perThread(static_cast<std::size_t>(std::max(1, threads)));
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i].listen = false;
            perThread[i % perThread.size()].push_back(units[i]);
        }
        for (auto& group : perThread)
            threads_.push_back(std::make_unique<UnitThread>(group));
        for (const auto& thread : threads_)
            for (SimulatedUnit* unit : thread->units())
                byAddress_.insert(QHostAddress(unit->address()).toIPv4Address(), unit);
        listenerThread_.start();
        listenerContext_.moveToThread(&listenerThread_);
        QMetaObject::invokeMethod(
            &listenerContext_,
            [this] {
                listener_ = new Listener(byAddress_);
                if (!listener_->listen(QHostAddress::AnyIPv4, kUnitPort))
                    std::fprintf(stderr, "cannot listen on port %d: %s\n", kUnitPort,
                                 qPrintable(listener_->errorString()));
            },
            Qt::BlockingQueuedConnection);
    }
    ~UnitFleet()
    {
        QMetaObject::invokeMethod(
            &listenerContext_, [this] { delete listener_; }, Qt::BlockingQueuedConnection);
        listenerThread_.quit();
        listenerThread_.wait();
    }

private:
    class Listener : public QTcpServer {
    public:
        explicit Listener(const QHash<quint32, SimulatedUnit*>& units) : units_(units) {}

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            sockaddr_in local{};
            socklen_t length = sizeof local;
            SimulatedUnit* unit = nullptr;
            if (::getsockname(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&local), &length) == 0)
                unit = units_.value(ntohl(local.sin_addr.s_addr));
            if (!unit) {
                ::close(static_cast<int>(descriptor));
                return;
            }
            QMetaObject::invokeMethod(unit, [unit, descriptor] { unit->acceptConnection(descriptor); });
        }

    private:
        const QHash<quint32, SimulatedUnit*>& units_;
    };

    std::vector<std::unique_ptr<UnitThread>> threads_;
    QHash<quint32, SimulatedUnit*> byAddress_;
    QThread listenerThread_;
    QObject listenerContext_;
    Listener* listener_ = nullptr;
};

} // namespace relvo
