#pragma once
// SimulatedUnit: a Relvo unit on TCP port 13131 of its own address, for tests (in-process) and relvo-sim. It
// keeps its own configuration and users, answers "G", "S" and "C" requests, logs every request it decodes, and
// has fault switches for every failure path. The core (this class and simulated_unit.cpp) frames requests and
// shapes replies; the services answering each command live in their own files (unit_sections.cpp for "G" and
// "S", unit_control.cpp for "C" and the energy reset) and further services plug in with setHandler().

#include "model/config_record.h"
#include "protocol/protocol_constants.h"
#include "protocol/status_reply.h"
#include "sim/sim_faults.h"
#include "sim/unit_control.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;

namespace relvo {

class DiscoveryResponder;

// A user the unit knows besides the factory "admin".
struct SimUser {
    QString name;
    QString password;
    bool admin = true; // false: the "User" role, refused by the configuration service
};

struct SimUnitOptions {
    QString address = QStringLiteral("127.0.0.2");
    std::uint16_t port = kUnitPort; // TCP port of the unit's requests
    int model = 0;                  // catalogue key of the factory defaults
    QString name;                   // device name; empty: the model's name
    UnitKey key{0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    std::vector<SimUser> users; // added after "admin", in order
    SimFaults faults;
    // UDP port on which the unit answers discovery (shared with the other units); 0: it does not. Off unless
    // asked for, so units that tests start for other reasons never answer another test's discovery.
    std::uint16_t discoveryPort = 0;
    // Networks whose discovery hellos the unit answers besides loopback senders (relvo-sim --discovery-from).
    QList<QPair<QHostAddress, int>> discoveryFrom;
    // Outlets and meters; whether there is one meter or two follows the model, and outlets whose configured
    // initial state is On start on too.
    UnitControlOptions control{};
    // false: the unit has no listening socket of its own; a listener shared by many units hands it the connections
    // made to its address (acceptConnection), so thousands of units do not each keep a socket in their thread's poll.
    bool listen = true;
};

// Everything a unit keeps besides its fault switches and its outlets (control()).
struct SimUnitState {
    TConfigRecord config; // as the utility holds it (record numbering)
    UnitKey key{};
    int reboots = 0;
    // With the usersOnRestart fault: the users table logins are checked against until the next reboot request,
    // taken when the first user record is stored after a restart; unset while the stored table decides.
    std::optional<std::array<TUserRecord, kUserSlots>> loginUsers;
    int loginUserCount = 0;
};

// One request as the unit decoded it.
struct SimRequest {
    int connection = 0;
    std::uint8_t command = 0;
    int selector = 0;
    int index = 0;
    QString user;
    QString password;
    QByteArray payload; // plain bytes after the 45-byte head
};

// What a service answers: bytes as they go on the wire (enciphered where the protocol says so), or nothing.
struct SimReply {
    bool answer = true;
    QByteArray bytes;
    int status = -1; // the status of a 2-byte status reply, for the log

    static SimReply withStatus(std::uint16_t status);
    static SimReply withBytes(QByteArray bytes);
    static SimReply none();
};

// One logged request, with what the unit did about it.
struct SimLogEntry {
    int number = 0;     // 1 for the unit's first request, and so on
    int connection = 0; // 1 for the unit's first connection, and so on
    std::uint8_t command = 0;
    int selector = 0;
    int index = 0;
    QString user;
    int payloadLength = 0;       // plain bytes after the head
    int wireLength = 0;          // enciphered bytes received
    QByteArray plain;            // the whole deciphered request, padding included
    std::int64_t receivedNs = 0; // steady clock, when the whole request was in
    std::int64_t repliedNs = -1; // when the last byte of the reply was written; -1 while none was
    QByteArray reply;            // the bytes written, after the faults shaped them
    int status = -1;             // the status of a 2-byte status reply, else -1
    bool hungUp = false;         // the connection was closed instead of an answer
};

class SimulatedUnit : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<SimReply(const SimRequest&)>;

    explicit SimulatedUnit(const SimUnitOptions& options = {}, QObject* parent = nullptr);
    ~SimulatedUnit() override;

    // Listens on TCP 13131 of the unit's address; false with errorText() when the address cannot be bound.
    bool start();
    // Stops listening and drops every connection.
    void stop();
    // Serves a connection made to this unit's address and accepted elsewhere (SimUnitOptions::listen false), from
    // this unit's thread.
    void acceptConnection(qintptr socketDescriptor);
    bool isListening() const;
    QString address() const { return options_.address; }
    std::uint16_t port() const { return options_.port; }
    QString errorText() const { return error_; }

    SimUnitState& state() { return state_; }
    const SimUnitState& state() const { return state_; }
    // The unit's configuration in the utility's numbering: what a download returns and an upload changes.
    TConfigRecord& configuration() { return state_.config; }
    const TConfigRecord& configuration() const { return state_.config; }
    SimFaults& faults() { return options_.faults; }
    // Outlet states and meters: what the "C" requests and the energy reset act on and report.
    UnitControl& control() { return control_; }
    const UnitControl& control() const { return control_; }
    // The unit's discovery side while it runs with a discovery port, else null.
    DiscoveryResponder* discoveryResponder() const { return discovery_.get(); }

    const std::vector<SimLogEntry>& log() const { return log_; }
    // The logged requests of one command (and selector, unless -1), in order.
    std::vector<SimLogEntry> logOf(std::uint8_t command, int selector = -1) const;
    void clearLog() { log_.clear(); }
    int connectionCount() const { return connections_; }
    // Replies given so far, and whether the silentAfterReplies fault has made the unit fall silent.
    int replyCount() const { return replies_; }
    bool hasFallenSilent() const;

    // Answers requests of this command letter with handler instead of the built-in service.
    void setHandler(std::uint8_t command, Handler handler);

    // kStatusAccepted for a user in use with this password and the Admin role, kStatusBadRights for such a user
    // with the User role, kStatusBadCredentials otherwise.
    std::uint16_t authenticate(const QString& user, const QString& password) const;
    // Puts a user into the first free slot and counts it in use; false when all sixteen are taken.
    bool addUser(const SimUser& user);
    // The same check without the role: any user in use may control outlets.
    bool knowsUser(const QString& user, const QString& password) const;

    // The plain status reply of the control side, as it stands.
    TStatusReply statusReply(bool accepted) const;

signals:
    void requestLogged(const relvo::SimLogEntry& entry);
    void rebootRequested();
    void energyWasReset();

private:
    friend class SimSession;
    // The built-in services: unit_sections.cpp and unit_control.cpp.
    SimReply answerGet(const SimRequest& request);
    SimReply answerSet(const SimRequest& request);
    SimReply answerControl(const SimRequest& request);
    SimReply answerEnergyReset(const SimRequest& request);

    SimReply dispatch(const SimRequest& request);
    // Logs a request and gives its number; markReplied completes the entry of that number.
    int addLogEntry(SimLogEntry entry);
    void markReplied(int number, const QByteArray& bytes, int status, bool hungUp);
    void countReply() { ++replies_; }

    SimUnitOptions options_;
    SimUnitState state_;
    UnitControl control_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<DiscoveryResponder> discovery_;
    std::vector<std::pair<std::uint8_t, Handler>> handlers_;
    std::vector<SimLogEntry> log_;
    QString error_;
    int connections_ = 0;
    int replies_ = 0;
    int logged_ = 0;
};

// The steady clock in nanoseconds, as the log's timestamps count it.
std::int64_t simClockNs();

} // namespace relvo
