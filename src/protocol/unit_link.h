#pragma once
// UnitLink: the one TCP connection to port 13131 of a unit that a download, an upload or a reboot request talks
// over. Every wait runs a local event loop bounded by a timer, so a window stays live and the CPU idle.

#include "protocol/protocol_constants.h"
#include "protocol/request_block.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>

class QTcpSocket;

namespace relvo {

// The limits of every wait, in milliseconds. The defaults are the protocol's; tests that are not about a
// time-out may shorten them.
struct LinkTimings {
    int connectMs = kConnectWaitMs;
    int shortReplyMs = kShortReplyMs;
    int longReplyMs = kLongReplyMs;
    int userPacingMs = kUserPacingMs;
    int statusSettleMs = kStatusSettleMs;
};

// Where to talk to and who is asking.
struct UnitTarget {
    QString host;
    QString userName;
    QString password;
};

// Why these credentials cannot be sent (each field holds 20 characters); empty when they can.
QString credentialsProblem(const UnitTarget& target);

// makeRequest with the target's credentials.
TRequestBlock makeRequest(std::uint8_t command, const UnitTarget& target, int selector, int index = 0);

// How a wait for a reply ended.
enum class ReplyEnd {
    Complete, // the expected number of bytes arrived
    Status,   // exactly 2 bytes arrived where more were expected, and nothing followed: a status reply
    TimedOut, // the limit passed first (bytes may hold a part of a reply)
    Closed,   // the unit closed the connection, or it was not open
};

struct LinkReply {
    QByteArray bytes; // what arrived, at most the expected length
    ReplyEnd end = ReplyEnd::TimedOut;
    qint64 elapsedMs = 0;
    bool arrived() const { return !bytes.isEmpty(); }
};

class UnitLink : public QObject {
    Q_OBJECT
public:
    explicit UnitLink(const LinkTimings& timings = {}, QObject* parent = nullptr);
    ~UnitLink() override;

    // Connects to port 13131 of host, waiting at most timings().connectMs. On failure errorText() says
    // "Could not connect to " and the host.
    bool open(const QString& host);
    // Closes the connection; signals disconnected() when it was open.
    void close();
    bool isOpen() const;
    QString host() const { return host_; }
    QString errorText() const { return error_; }
    const LinkTimings& timings() const { return timings_; }

    // Enciphers a copy of the first plainLength bytes of block, with zero bytes up to the next multiple of 16, and
    // writes those bytes. Bytes still unread from an earlier reply are dropped first. After an exchange that went
    // wrong (time-out, or the unit closed the connection) the request goes over a fresh connection, since a late
    // reply on the old one would be taken for the answer to this request. False when it could not be written;
    // errorText() then names the host when the connection could not be made again.
    // plainLength must lie between the head size and the block size.
    bool send(const TRequestBlock& block, std::size_t plainLength);

    // Gathers reply bytes until expectedLength have arrived, the limit passes or the connection ends. A 2-byte
    // status where more is expected is taken once nothing follows within timings().statusSettleMs.
    LinkReply waitForReply(std::size_t expectedLength, int timeoutMs);

signals:
    void connected();
    void disconnected();

private:
    void dropSocket();
    void gatherAvailable();

    LinkTimings timings_;
    QPointer<QTcpSocket> socket_;
    QString host_;
    QString error_;
    QByteArray pending_;
    bool wanted_ = false;    // open() succeeded and close() was not called since
    bool outOfStep_ = false; // the last exchange went wrong: reconnect before the next request
};

// Waits, with the event loop running, until more than ms milliseconds have passed since `since` started.
void waitMoreThan(const QElapsedTimer& since, int ms);

} // namespace relvo
