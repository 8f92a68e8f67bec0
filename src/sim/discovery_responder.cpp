/*
 * Answers discovery hellos for a simulated unit. start() binds a shared UDP socket, and
 * readHellos() drains every pending datagram, counts hellos and filters their senders with
 * answersSender(). For each accepted hello it calls answer() at once or after the delay. answer()
 * writes one answer datagram and re-arms itself with a single-shot timer until the count is used
 * up. The timers capture the address and port rather than the socket, and answer() returns early
 * when stop() has since deleted the socket.
 */
#include "storage/field_text.h"
#include "sim/discovery_responder.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace relvo {

bool answersSender(const DiscoveryResponderOptions& options, const QHostAddress& sender)
{
    bool isIPv4 = false;
    const QHostAddress v4(sender.toIPv4Address(&isIPv4)); // a mapped ::ffff:a.b.c.d sender too
    // A pure IPv6 sender has no IPv4 form and is refused.
    if (!isIPv4)
        return false;
    if (v4.isInSubnet(QHostAddress(QHostAddress::LocalHost), 8))
        return true;
    for (const auto& [network, prefix] : options.answerAlso)
        if (v4.isInSubnet(network, prefix))
            return true;
    return false;
}

DiscoveryResponder::DiscoveryResponder(std::function<DiscoveryIdentity()> identity,
                                       const DiscoveryResponderOptions& options, QObject* parent)
    : QObject(parent), identity_(std::move(identity)), options_(options)
{}

DiscoveryResponder::~DiscoveryResponder() = default;

bool DiscoveryResponder::start()
{
    // Calling start() again replaces any earlier socket.
    stop();
    socket_ = new QUdpSocket(this);
    // Every unit of a machine (or of a test program) listens on the same port: each must hear the broadcast.
    if (!socket_->bind(QHostAddress(QHostAddress::AnyIPv4), options_.port,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        error_ = QStringLiteral("could not listen for discovery on UDP port %1: %2")
                     .arg(options_.port)
                     .arg(socket_->errorString());
        // The socket is freed on failure, so isListening() reports false.
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    connect(socket_, &QUdpSocket::readyRead, this, &DiscoveryResponder::readHellos);
    return true;
}

void DiscoveryResponder::stop()
{
    delete socket_;
    socket_ = nullptr;
}

bool DiscoveryResponder::isListening() const
{
    return socket_ && socket_->state() == QAbstractSocket::BoundState;
}

void DiscoveryResponder::readHellos()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray data = datagram.data();
        // Datagrams that are not hellos are neither counted nor answered.
        if (!isHelloDatagram(byteSpan(data)))
            continue;
        ++hellos_;
        const QHostAddress from = datagram.senderAddress();
        const quint16 port = static_cast<quint16>(datagram.senderPort());
        if (!answersSender(options_, from)) {
            ++refused_;
            continue;
        }
        emit helloHeard(from, port);
        // An answerCount of 0 or less makes the unit hear the hello and stay silent.
        if (options_.answerCount <= 0)
            continue;
        if (options_.answerDelayMs > 0)
            QTimer::singleShot(options_.answerDelayMs, this,
                               [this, from, port, n = options_.answerCount] { answer(from, port, n); });
        else
            answer(from, port, options_.answerCount);
    }
}

void DiscoveryResponder::answer(const QHostAddress& to, quint16 port, int remaining)
{
    if (!socket_)
        return;
    const DiscoveryIdentity id = identity_();
    if (socket_->writeDatagram(discoveryAnswerDatagram(id.unitName, id.addressText, id.unitKey), to, port) ==
        static_cast<qint64>(kDiscoveryAnswerLength))
        ++answers_;
    // For example, remaining 3 gives answers at 0, one interval and two intervals after the first.
    if (remaining > 1)
        QTimer::singleShot(options_.answerIntervalMs, this,
                           [this, to, port, remaining] { answer(to, port, remaining - 1); });
}

} // namespace relvo
