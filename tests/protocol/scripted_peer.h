#pragma once
// A bare TCP peer on port 13131 of a loopback address whose answers a test scripts byte by byte: it shows what
// UnitLink puts on the wire and how it takes replies that come split, short, late or not at all.

#include "protocol/protocol_constants.h"
#include "storage/block_cipher.h"
#include "support/bounded_wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace relvo::test {

class ScriptedPeer : public QObject {
public:
    // Called with the connection and everything it has received so far, after each piece.
    using Script = std::function<void(QTcpSocket* connection, const QByteArray& receivedSoFar)>;

    explicit ScriptedPeer(const QString& address)
    {
        listening = server.listen(QHostAddress(address), kUnitPort);
        EXPECT_TRUE(listening) << address.toStdString() << ": " << server.errorString().toStdString();
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                c->setParent(this);
                c->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                const int n = static_cast<int>(received.size());
                received.append(QByteArray());
                connections.append(c);
                QObject::connect(c, &QTcpSocket::readyRead, this, [this, c, n] {
                    received[n].append(c->readAll());
                    if (script)
                        script(c, received[n]);
                });
            }
        });
    }

    // Writes pieces one after another, gapMs apart, from the event loop.
    static void writePieces(QTcpSocket* c, const QList<QByteArray>& pieces, int gapMs)
    {
        int delay = 0;
        for (const QByteArray& p : pieces) {
            QTimer::singleShot(delay, c, [c, p] {
                c->write(p);
                c->flush();
            });
            delay += gapMs;
        }
    }

    // The plain bytes of a whole enciphered request.
    static QByteArray decipher(QByteArray wire)
    {
        auto* data = reinterpret_cast<std::uint8_t*>(wire.data());
        DecryptBuffer(std::span<std::uint8_t>(data, static_cast<std::size_t>(wire.size())),
                      static_cast<std::int32_t>(wire.size()));
        return wire;
    }

    QTcpServer server;
    bool listening = false;
    Script script;
    QList<QByteArray> received; // per connection, in order of arrival
    QList<QPointer<QTcpSocket>> connections;
};

} // namespace relvo::test
