/*
 * Runs one simulated unit: a TCP listener, or connections handed in from elsewhere, feeds
 * SimSession objects that decipher framed requests, log them through the unit and apply the mute
 * and silent faults. The unit then dispatches each request to a registered handler or to the
 * built-in Get, Set, Control or energy-reset service. The reply passes the hang-up, short, long,
 * delay and split faults before it is written, and markReplied completes its log entry by number.
 * A session decodes one request at a time and waits while a delayed or split reply is pending;
 * stop and the destructor drop the listener, the discovery responder and every session.
 */
#include "sim/simulated_unit.h"

#include "storage/field_text.h"
#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "protocol/protocol_constants.h"
#include "protocol/request_block.h"
#include "protocol/unit_messages.h"
#include "sim/discovery_responder.h"
#include "sim/unit_numbering.h"
#include "storage/block_cipher.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace relvo {

namespace {

// The firmware a simulated unit reports: the bytes the utility accepts, then four identification bytes.
constexpr std::uint8_t kFirmwareInfo[4] = {0x10, 0x11, 0x24, 0x70};
// Bytes an over-long reply carries past its end.
constexpr int kSurplusBytes = 16;

// Works on its own by-value copy, so the caller's buffer stays enciphered and can be deciphered
// again at a longer length.
QByteArray deciphered(QByteArray bytes)
{
    DecryptBuffer(byteSpan(bytes), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

QString credentialAt(const QByteArray& plain, std::size_t offset)
{
    return QString::fromStdString(
        textAt(reinterpret_cast<const unsigned char*>(plain.constData()) + offset, kCredentialFieldSize));
}

} // namespace

// A steady clock, so log timestamps measure intervals and do not move when the wall clock changes.
std::int64_t simClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The status goes low byte first: 0x0102 becomes the bytes 02 01. status is kept as well so the
// log can show it without parsing the bytes.
SimReply SimReply::withStatus(std::uint16_t status)
{
    SimReply r;
    r.bytes = QByteArray(2, '\0');
    r.bytes[0] = static_cast<char>(status & 0xff);
    r.bytes[1] = static_cast<char>(status >> 8);
    r.status = status;
    return r;
}

// status stays -1, which marks in the log that these bytes are not a status reply.
SimReply SimReply::withBytes(QByteArray bytes)
{
    SimReply r;
    r.bytes = std::move(bytes);
    return r;
}

// With answer false, deliver writes nothing and the log entry gets no reply; dispatch returns this
// for unknown commands.
SimReply SimReply::none()
{
    SimReply r;
    r.answer = false;
    return r;
}

// One connection to the unit: frames the requests that arrive on it and writes the replies, one request at a
// time, shaped by the unit's faults.
class SimSession : public QObject {
public:
    // The session is a child of the unit, so stop can find and delete it, and it adopts the socket
    // so both go together.
    SimSession(SimulatedUnit& unit, QTcpSocket* socket, int id) : QObject(&unit), unit_(unit), socket_(socket), id_(id)
    {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // pieces of a split reply stay pieces
        // Bytes pile up across readyRead signals, because one request may arrive in several reads
        // and several requests in one; processNext takes whole requests off the front.
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            buffer_.append(socket_->readAll());
            processNext();
        });
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    // Loops so that every request already buffered is handled; it stops while a reply is pending,
    // once the socket is no longer connected, or when the buffer lacks a whole request.
    void processNext()
    {
        while (!replying_ && socket_->state() == QAbstractSocket::ConnectedState) {
            // A request's length depends on its command and selector, which sit in the enciphered
            // head, so the head is deciphered first; nothing is taken from the buffer until the
            // whole request is in.
            const auto head = static_cast<qsizetype>(wireLength(kRequestHeadSize));
            if (buffer_.size() < head)
                return;
            const QByteArray first = deciphered(buffer_.left(head));
            const auto command = static_cast<std::uint8_t>(first[0]);
            const int selector = static_cast<std::uint8_t>(first[offsetof(TRequestBlock, selector)]);
            const std::size_t plainLength = requestPlainLength(command, selector);
            const auto wire = static_cast<qsizetype>(wireLength(plainLength));
            if (buffer_.size() < wire)
                return;
            const QByteArray plain = deciphered(buffer_.left(wire));
            buffer_.remove(0, wire);

            SimRequest request;
            request.connection = id_;
            request.command = command;
            request.selector = selector;
            request.index = static_cast<std::uint8_t>(plain[offsetof(TRequestBlock, index)]);
            request.user = credentialAt(plain, offsetof(TRequestBlock, userName));
            request.password = credentialAt(plain, offsetof(TRequestBlock, password));
            // The payload stops at plainLength; wire padding past it is left out here but kept in
            // the log's plain bytes.
            request.payload = plain.mid(static_cast<qsizetype>(kRequestHeadSize),
                                        static_cast<qsizetype>(plainLength - kRequestHeadSize));

            SimLogEntry entry;
            entry.connection = id_;
            entry.command = command;
            entry.selector = selector;
            entry.index = request.index;
            entry.user = request.user;
            entry.payloadLength = static_cast<int>(request.payload.size());
            entry.wireLength = static_cast<int>(wire);
            entry.plain = plain;
            entry.receivedNs = simClockNs();
            // Logged before any fault applies, so muted and silenced requests still show in the
            // log, without a reply.
            const int logNumber = unit_.addLogEntry(entry);
            // A muted request is logged and otherwise ignored: the unit neither acts on it nor answers. So is every
            // request once the unit has fallen silent.
            const SimFaults& faults = unit_.faults();
            if (faults.mute.matches(selector) || unit_.hasFallenSilent())
                continue;
            // Counted before the reply is built, refused requests included: with
            // silentAfterReplies N the first N requests are answered and the ones after them are
            // not.
            unit_.countReply();
            // With --refuse the service is never called, so the unit's state stays as it was and
            // only the refuse status goes back.
            deliver(logNumber, selector,
                    faults.refuse.matches(selector)
                        ? SimReply::withStatus(static_cast<std::uint16_t>(faults.refuseStatus))
                        : unit_.dispatch(request));
        }
    }

    // Faults apply in a fixed order: hang-up wins over everything, then short and long reshape the
    // bytes, then delay and split decide the timing; a reply that is both short and long is halved
    // before the surplus bytes are added.
    void deliver(int logNumber, int selector, const SimReply& reply)
    {
        const SimFaults& faults = unit_.faults();
        if (!reply.answer)
            return;
        if (faults.hangUp.matches(selector)) {
            // Logged as hung up with no bytes and status -1; repliedNs still records when the
            // connection was closed.
            unit_.markReplied(logNumber, {}, -1, true);
            socket_->disconnectFromHost();
            return;
        }
        QByteArray bytes = reply.bytes;
        if (faults.shortReplies.matches(selector))
            bytes.truncate(bytes.size() / 2);
        if (faults.longReplies.matches(selector))
            bytes.append(QByteArray(kSurplusBytes, '\x5a'));
        const int delay = faults.delayOn.matches(selector) ? std::max(0, faults.replyDelayMs) : 0;
        const auto pieces = static_cast<qsizetype>(std::max(1, faults.splitPieces));
        const int gap = std::max(0, faults.splitGapMs);
        // With no delay and no split, the reply is written at once and logged with no timer.
        if (delay == 0 && pieces == 1) {
            write(bytes);
            unit_.markReplied(logNumber, bytes, reply.status, false);
            return;
        }
        // Stops processNext from decoding more requests until the last piece's timer clears this,
        // so replies keep the order of their requests.
        replying_ = true;
        // Rounds up: 10 bytes in 3 pieces gives pieceSize 4, with pieces of 4, 4 and 2 bytes; 3
        // bytes in 5 pieces gives pieceSize 1 and only three pieces.
        const qsizetype pieceSize = std::max<qsizetype>(1, (bytes.size() + pieces - 1) / pieces);
        int at = delay;
        // Piece k fires at delay + k * gap ms; the from == 0 case keeps one pass for an empty
        // reply, so its timer still logs it and clears replying_.
        for (qsizetype from = 0; from < bytes.size() || from == 0; from += pieceSize, at += gap) {
            const bool last = from + pieceSize >= bytes.size();
            const QByteArray piece = bytes.mid(from, pieceSize);
            QTimer::singleShot(at, Qt::PreciseTimer, this,
                               [this, piece, last, logNumber, bytes, status = reply.status] {
                                   write(piece);
                                   if (!last)
                                       return;
                                   unit_.markReplied(logNumber, bytes, status, false);
                                   replying_ = false;
                                   processNext();
                               });
            if (last)
                break;
        }
    }

    // Empty pieces are skipped; flush sends the bytes now rather than on a later pass of the event
    // loop.
    void write(const QByteArray& bytes)
    {
        if (!bytes.isEmpty()) {
            socket_->write(bytes);
            socket_->flush();
        }
    }

    SimulatedUnit& unit_;
    QTcpSocket* socket_;
    int id_;
    QByteArray buffer_;
    bool replying_ = false;
};

SimulatedUnit::SimulatedUnit(const SimUnitOptions& options, QObject* parent) : QObject(parent), options_(options)
{
    TConfigRecord& c = state_.config;
    // Starts from the model's factory configuration, then sets the firmware identification, the
    // name if one was given, and a static address.
    c = newConfiguration(options.model, localClockNow());
    c.version.firmwareCheckA = 0;
    c.version.firmwareCheckB = 1;
    std::copy(std::begin(kFirmwareInfo), std::end(kFirmwareInfo), c.version.firmwareInfo);
    if (!options.name.isEmpty())
        setText(c.device.deviceName, options.name.toStdString());
    // A unit on the network has its address set statically.
    c.ip.ipMode = kIpModeStatic;
    setText(c.ip.ipAddress, options.address.toStdString());
    // Added after the factory users in option order; once every slot is taken, addUser returns
    // false and the user is not added.
    for (const SimUser& u : options.users)
        addUser(u);
    state_.key = options.key;
    // Built last because it comes from the finished configuration, so outlets configured On start
    // on.
    control_ = UnitControl(controlOptionsFor(c, options.control));
}

SimulatedUnit::~SimulatedUnit()
{
    stop();
}

bool SimulatedUnit::start()
{
    // Calling stop first lets start be called again: the listener and the discovery responder are
    // replaced and existing sessions are dropped.
    stop();
    const QHostAddress address(options_.address);
    if (address.isNull()) {
        error_ = QStringLiteral("not an IP address: %1").arg(options_.address);
        return false;
    }
    server_ = std::make_unique<QTcpServer>();
    connect(server_.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection())
            new SimSession(*this, socket, ++connections_);
    });
    // Without listen, the server made above is dropped and connections come only through
    // acceptConnection; discovery still starts.
    if (!options_.listen) {
        server_.reset();
    } else if (!server_->listen(address, options_.port)) {
        error_ = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(options_.address)
                     .arg(options_.port)
                     .arg(server_->errorString());
        server_.reset();
        return false;
    }
    if (options_.discoveryPort != 0) {
        // Asked at every answer, so a renamed unit (an uploaded Device section) answers with its new name.
        const auto identity = [this] {
            return DiscoveryIdentity{textOf(state_.config.device.deviceName), options_.address.toStdString(),
                                     state_.key};
        };
        DiscoveryResponderOptions discovery;
        discovery.port = options_.discoveryPort;
        discovery.answerAlso = options_.discoveryFrom;
        discovery_ = std::make_unique<DiscoveryResponder>(identity, discovery);
        // A failed discovery start undoes the whole start, listener included.
        if (!discovery_->start()) {
            error_ = discovery_->errorText();
            stop();
            return false;
        }
    }
    return true;
}

void SimulatedUnit::stop()
{
    discovery_.reset();
    server_.reset();
    qDeleteAll(findChildren<SimSession*>(Qt::FindDirectChildrenOnly));
}

void SimulatedUnit::acceptConnection(qintptr socketDescriptor)
{
    // Created with no parent because SimSession adopts it; if the descriptor cannot be taken over,
    // it is closed here instead.
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        ::close(static_cast<int>(socketDescriptor));
        return;
    }
    new SimSession(*this, socket, ++connections_);
}

bool SimulatedUnit::isListening() const
{
    return server_ && server_->isListening();
}

std::vector<SimLogEntry> SimulatedUnit::logOf(std::uint8_t command, int selector) const
{
    std::vector<SimLogEntry> out;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(out), [&](const SimLogEntry& e) {
        // A negative selector matches every selector of the command.
        return e.command == command && (selector < 0 || e.selector == selector);
    });
    return out;
}

void SimulatedUnit::setHandler(std::uint8_t command, Handler handler)
{
    // One handler per command letter: setting it again replaces the earlier one in place.
    for (auto& [c, h] : handlers_)
        if (c == command) {
            h = std::move(handler);
            return;
        }
    handlers_.emplace_back(command, std::move(handler));
}

SimReply SimulatedUnit::dispatch(const SimRequest& request)
{
    // Registered handlers are tried before the built-in services, so they can override them.
    for (const auto& [c, h] : handlers_)
        if (c == request.command)
            return h(request);
    switch (request.command) {
    case kCommandGet:
        return answerGet(request);
    case kCommandSet:
        return request.selector == kEnergyResetSelector ? answerEnergyReset(request) : answerSet(request);
    case kCommandControl:
        return answerControl(request);
    default:
        return SimReply::none();
    }
}

int SimulatedUnit::addLogEntry(SimLogEntry entry)
{
    // logged_ is not reset by clearLog, so numbers stay unique and markReplied cannot complete a
    // newer entry by mistake.
    entry.number = ++logged_;
    log_.push_back(std::move(entry));
    emit requestLogged(log_.back());
    return log_.back().number;
}

void SimulatedUnit::markReplied(int number, const QByteArray& bytes, int status, bool hungUp)
{
    // The log may have been cleared while a delayed reply was on its way.
    const auto it =
        std::find_if(log_.rbegin(), log_.rend(), [number](const SimLogEntry& e) { return e.number == number; });
    if (it == log_.rend())
        return;
    SimLogEntry& e = *it;
    e.repliedNs = simClockNs();
    e.reply = bytes;
    e.status = status;
    e.hungUp = hungUp;
}

std::uint16_t SimulatedUnit::authenticate(const QString& user, const QString& password) const
{
    const TConfigRecord& c = state_.config;
    // When the restart table is set, logins are checked against it and its own count instead of
    // the stored users; either count is capped at kUserSlots.
    const bool restartTable = state_.loginUsers.has_value();
    const int inUse = std::min<int>(restartTable ? state_.loginUserCount : c.version.userCount, kUserSlots);
    for (int i = 0; i < inUse; ++i) {
        const TUserRecord& u = restartTable ? (*state_.loginUsers)[static_cast<std::size_t>(i)] : c.users[i];
        if (QString::fromStdString(textOf(u.name)) == user && QString::fromStdString(textOf(u.password)) == password)
            return u.role == 0 ? kStatusBadRights : kStatusAccepted;
    }
    return kStatusBadCredentials;
}

bool SimulatedUnit::addUser(const SimUser& user)
{
    TConfigRecord& c = state_.config;
    if (c.version.userCount >= kUserSlots)
        return false;
    // The record is cleared before it is filled, so nothing from an earlier user remains; the new
    // user gets every outlet and group bit.
    TUserRecord& u = c.users[c.version.userCount];
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    u.index = c.version.userCount;
    setText(u.name, user.name.toStdString());
    setText(u.password, user.password.toStdString());
    u.outletMask = 0xff;
    u.groupMask = 0xff;
    u.role = user.admin ? 1 : 0;
    c.version.userCount = static_cast<std::uint8_t>(c.version.userCount + 1);
    return true;
}

bool SimulatedUnit::knowsUser(const QString& user, const QString& password) const
{
    return authenticate(user, password) != kStatusBadCredentials;
}

bool SimulatedUnit::hasFallenSilent() const
{
    // A negative silentAfterReplies turns the fault off; 0 silences the unit from the first
    // request.
    const int after = options_.faults.silentAfterReplies;
    return after >= 0 && replies_ >= after;
}

} // namespace relvo
