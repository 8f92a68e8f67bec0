#pragma once
// Waiting forms of UnitLink's asynchronous calls, for tests that look at one step at a time. Each wait is bounded:
// a signal that never comes fails the case and returns a failure, so the program goes on with the next case.

#include "protocol/unit_link.h"
#include "support/bounded_wait.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <optional>

namespace relvo::test {

// Longer than any connect or reply limit a test gives a link.
inline constexpr int kLinkWaitMs = 20000;

inline bool openAndWait(UnitLink& link, const QString& host, std::uint16_t port = kUnitPort)
{
    std::optional<bool> ok;
    QEventLoop loop;
    const auto c = QObject::connect(&link, &UnitLink::opened, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    link.open(host, port);
    if (!ok && !execBounded(loop, kLinkWaitMs)) {
        ADD_FAILURE() << "opened() did not come within " << kLinkWaitMs << " ms for " << host.toStdString();
        link.close();
    }
    QObject::disconnect(c);
    return ok.value_or(false);
}

inline LinkReply exchangeAndWait(UnitLink& link, const TRequestBlock& block, std::size_t plainLength,
                                 const ReplyWait& wait)
{
    std::optional<LinkReply> reply;
    QEventLoop loop;
    const auto c = QObject::connect(&link, &UnitLink::replied, &loop, [&](const LinkReply& r) {
        reply = r;
        loop.quit();
    });
    link.exchange(block, plainLength, wait);
    if (!reply && !execBounded(loop, kLinkWaitMs)) {
        ADD_FAILURE() << "replied() did not come within " << kLinkWaitMs << " ms";
        link.close();
    }
    QObject::disconnect(c);
    return reply.value_or(LinkReply{});
}

} // namespace relvo::test
