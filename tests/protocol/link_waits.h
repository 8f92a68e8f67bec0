#pragma once
// Waiting forms of UnitLink's asynchronous calls, for tests that look at one step at a time.

#include "protocol/unit_link.h"

#include <QEventLoop>

#include <optional>

namespace relvo::test {

inline bool openAndWait(UnitLink& link, const QString& host, std::uint16_t port = kUnitPort)
{
    std::optional<bool> ok;
    QEventLoop loop;
    const auto c = QObject::connect(&link, &UnitLink::opened, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    link.open(host, port);
    if (!ok)
        loop.exec();
    QObject::disconnect(c);
    return *ok;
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
    if (!reply)
        loop.exec();
    QObject::disconnect(c);
    return *reply;
}

} // namespace relvo::test
