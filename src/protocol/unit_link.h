#pragma once
// UnitLink: one TCP connection to a unit, over which a download, an upload, a reboot request or a control exchange
// talks. It is asynchronous: open() and exchange() return at once and report through opened() and replied(), each
// from the event loop and exactly once per call, so a window stays live and many links can run on one thread.
// Every wait is bounded by a timer. While a ProtocolTrace is active, every connection, request and reply is
// recorded in it (protocol_trace.h): this is the one place where exchanges are traced.

#include "protocol/protocol_constants.h"
#include "protocol/request_block.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>

class QTcpSocket;

namespace relvo {

struct TracedRequest;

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
    std::uint16_t port = kUnitPort; // every unit answers on 13131; tests may use another port
};

// Why these credentials cannot be sent (each field holds 20 characters); empty when they can.
QString credentialsProblem(const UnitTarget& target);

// makeRequest with the target's credentials.
TRequestBlock makeRequest(std::uint8_t command, const UnitTarget& target, int selector, int index = 0);

// How a reply is gathered.
struct ReplyWait {
    std::size_t expectedLength = kStatusReplySize; // the reply is whole at this many bytes
    int limitMs = kShortReplyMs;                   // the wait ends here whatever has arrived
    // Once some bytes are in, this much silence ends the wait (0: only the limit does): a reply that stops short.
    int quietMs = 0;
};

// How a wait for a reply ended.
enum class ReplyEnd {
    Complete,    // the expected number of bytes arrived
    Status,      // exactly 2 bytes arrived where more were expected, and nothing followed: a status reply
    Quiet,       // some bytes arrived, then the unit fell silent for the quiet time
    TimedOut,    // the limit passed first (bytes may hold a part of a reply)
    Closed,      // the unit closed the connection, or the request could not be written
    Unreachable, // the connection could not be made again after an exchange that went wrong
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

    // Starts connecting to port of host; opened() follows, after at most timings().connectMs. On failure
    // errorText() says "Could not connect to " and the host.
    void open(const QString& host, std::uint16_t port = kUnitPort);
    // Enciphers a copy of the first plainLength bytes of block, with zero bytes up to the next multiple of 16,
    // writes it and gathers the reply; replied() follows. Bytes still unread from an earlier reply are dropped
    // first. After an exchange that went wrong (time-out, the unit closed the connection, or a reply longer than
    // expected) the request goes over a fresh connection, since late bytes on the old one would be taken for the
    // answer to this request.
    // A 2-byte status where more is expected is taken once nothing follows within timings().statusSettleMs.
    // plainLength must lie between the head size and the block size; one exchange at a time.
    void exchange(const TRequestBlock& block, std::size_t plainLength, const ReplyWait& wait);
    // Drops the connection and whatever open or exchange is under way: nothing more is reported for it.
    // Signals disconnected() when the connection was up.
    void close();

    bool isOpen() const;
    // An open or an exchange is under way.
    bool isBusy() const { return phase_ != Phase::Idle; }
    QString host() const { return host_; }
    std::uint16_t port() const { return port_; }
    QString errorText() const { return error_; }
    const LinkTimings& timings() const { return timings_; }

signals:
    void opened(bool ok);
    void replied(const relvo::LinkReply& reply);
    void connected();
    void disconnected();

private:
    enum class Phase { Idle, Opening, Reopening, Waiting };

    void startConnecting();
    void onConnected();
    void onConnectFailed();
    void writeRequest();
    void gatherAvailable();
    void checkReply();
    void endReply(ReplyEnd end);
    // Records the reply in the active trace, then signals it.
    void report(const LinkReply& reply);
    void traceConnection(bool ok);
    void dropSocket();
    // Runs f from the event loop, unless the link is closed or destroyed first.
    template <typename F> void later(F f);

    LinkTimings timings_;
    QPointer<QTcpSocket> socket_;
    QString host_;
    std::uint16_t port_ = kUnitPort;
    QString error_;
    Phase phase_ = Phase::Idle;
    quint64 generation_ = 0; // bumped by close(): work queued before it is dropped

    // The exchange under way.
    QByteArray request_; // enciphered, as written
    ReplyWait wait_;
    QByteArray pending_;
    QElapsedTimer clock_;
    QTimer connectLimit_;
    QTimer replyLimit_;
    QTimer settle_;          // the 2-byte status rule
    QTimer quiet_;           // the quiet rule of ReplyWait
    bool wanted_ = false;    // open() succeeded and close() was not called since
    bool outOfStep_ = false; // the last exchange went wrong: reconnect before the next request
    // The exchange under way as the active trace sees it (credentials masked); null while no trace is active.
    std::unique_ptr<TracedRequest> traced_;
};

// The milliseconds a single-shot timer must run so that more than ms have passed since `since` when it fires.
int moreThan(const QElapsedTimer& since, int ms);
// Waits, with a local event loop running, until more than ms milliseconds have passed since `since` started (for
// command-line callers that wait between steps).
void waitMoreThan(const QElapsedTimer& since, int ms);

} // namespace relvo
