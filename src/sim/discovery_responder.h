#pragma once
// DiscoveryResponder: the discovery side of a simulated unit. It listens on UDP 19191 of every address, shared
// with the other units of the machine, and answers each hello with the unit's name, address text and key. It
// answers only senders on this machine's loopback network (and networks it is told of, as the lab's), so a
// simulated unit never speaks to a real network.

#include "protocol/discovery.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <string>

class QUdpSocket;

namespace relvo {

// What a unit says about itself in its answer.
struct DiscoveryIdentity {
    std::string unitName;
    std::string addressText;
    UnitKey unitKey{};
};

struct DiscoveryResponderOptions {
    std::uint16_t port = kDiscoveryPort;
    int answerDelayMs = 0;    // wait this long before answering a hello
    int answerCount = 1;      // answers per hello (0: hears the hello and stays silent)
    int answerIntervalMs = 0; // between the answers of one hello
    // Networks whose hellos are answered besides loopback (127.0.0.0/8), as QHostAddress::parseSubnet gives them.
    QList<QPair<QHostAddress, int>> answerAlso;
};

// True when a hello from sender is answered: a loopback sender, or one in a network of answerAlso.
bool answersSender(const DiscoveryResponderOptions& options, const QHostAddress& sender);

class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    // identity is asked at every answer, so a unit whose name changes answers with its new name.
    DiscoveryResponder(std::function<DiscoveryIdentity()> identity, const DiscoveryResponderOptions& options = {},
                       QObject* parent = nullptr);
    ~DiscoveryResponder() override;

    // Binds the port on 0.0.0.0 with the address shared; false with errorText() when it cannot.
    bool start();
    void stop();
    bool isListening() const;
    QString errorText() const { return error_; }
    DiscoveryResponderOptions& options() { return options_; }

    int hellosHeard() const { return hellos_; }
    int answersSent() const { return answers_; }
    // Hellos from senders that answersSender() refuses: heard, never answered.
    int hellosRefused() const { return refused_; }

signals:
    void helloHeard(const QHostAddress& from, quint16 port);

private:
    void readHellos();
    void answer(const QHostAddress& to, quint16 port, int remaining);

    std::function<DiscoveryIdentity()> identity_;
    DiscoveryResponderOptions options_;
    QUdpSocket* socket_ = nullptr;
    QString error_;
    int hellos_ = 0;
    int answers_ = 0;
    int refused_ = 0;
};

} // namespace relvo
