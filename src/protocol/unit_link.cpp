/*
 * Runs one TCP connection to a unit as a small phase machine: Idle; Opening after open();
 * Reopening when an exchange needs a fresh connection first; Waiting once a request is written.
 * exchange() enciphers the request and then either writes it or reconnects and writes it from
 * onConnected. checkReply runs on every readyRead, error and disconnect, and ends the wait by
 * length, by the settle timer for a lone 2-byte status, by the quiet timer, or by the limit.
 * endReply builds the LinkReply and report() traces and emits it. outOfStep_ forces the next
 * exchange onto a new connection, and generation_ makes later() drop work queued before a close().
 */
#include "protocol/unit_link.h"

#include "protocol/protocol_trace.h"
#include "protocol/unit_messages.h"
#include "storage/field_text.h"

#include <QEventLoop>
#include <QTcpSocket>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace relvo {

// Lengths are compared in UTF-8 bytes, so a name of accented or non-Latin characters can exceed
// the limit with fewer characters than the limit.
QString credentialsProblem(const UnitTarget& target)
{
    if (target.userName.toUtf8().size() > static_cast<qsizetype>(kMaxCredentialLength))
        return QString::fromLatin1(msg::kUserNameTooLong);
    if (target.password.toUtf8().size() > static_cast<qsizetype>(kMaxCredentialLength))
        return QString::fromLatin1(msg::kPasswordTooLong);
    return {};
}

TRequestBlock makeRequest(std::uint8_t command, const UnitTarget& target, int selector, int index)
{
    // The byte arrays are named locals because the string_views point into them and must stay
    // valid until makeRequest returns.
    const QByteArray user = target.userName.toUtf8();
    const QByteArray pass = target.password.toUtf8();
    return makeRequest(command, std::string_view(user.constData(), static_cast<std::size_t>(user.size())),
                       std::string_view(pass.constData(), static_cast<std::size_t>(pass.size())), selector, index);
}

UnitLink::UnitLink(const LinkTimings& timings, QObject* parent) : QObject(parent), timings_(timings)
{
    // All four timers are single-shot, so start() rearms the full wait and no timer fires twice
    // for one arming.
    for (QTimer* t : {&connectLimit_, &replyLimit_, &settle_, &quiet_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&connectLimit_, &QTimer::timeout, this, &UnitLink::onConnectFailed);
    connect(&replyLimit_, &QTimer::timeout, this, [this] { endReply(ReplyEnd::TimedOut); });
    connect(&settle_, &QTimer::timeout, this, [this] { endReply(ReplyEnd::Status); });
    connect(&quiet_, &QTimer::timeout, this, [this] { endReply(ReplyEnd::Quiet); });
}

UnitLink::~UnitLink()
{
    dropSocket();
}

template <typename F> void UnitLink::later(F f)
{
    // close() increments generation_, so a callback queued before it finds a different value and
    // does nothing. Because this is the timer's context object, Qt also drops the call if the link
    // is destroyed.
    const quint64 generation = generation_;
    QTimer::singleShot(0, this, [this, generation, f] {
        if (generation == generation_)
            f();
    });
}

void UnitLink::dropSocket()
{
    connectLimit_.stop();
    replyLimit_.stop();
    settle_.stop();
    quiet_.stop();
    if (!socket_)
        return;
    // Disconnecting first keeps abort() from firing errorOccurred or disconnected into checkReply
    // or the link's own disconnected(). deleteLater is used because this may run inside one of
    // that socket's own signals.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

void UnitLink::open(const QString& host, std::uint16_t port)
{
    // close() bumps the generation and drops any earlier socket, so nothing still pending from a
    // previous open is reported.
    close();
    host_ = host;
    port_ = port;
    error_.clear();
    outOfStep_ = false;
    phase_ = Phase::Opening;
    startConnecting();
}

void UnitLink::startConnecting()
{
    dropSocket();
    // Bytes gathered on the old connection must not count toward a reply on the new one.
    pending_.clear();
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    connect(socket, &QTcpSocket::connected, this, &UnitLink::onConnected);
    // During a connect attempt an error is a failed connect; afterwards checkReply sees the socket
    // no longer open and ends the wait as Closed.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (phase_ == Phase::Opening || phase_ == Phase::Reopening)
            onConnectFailed();
        else
            checkReply();
    });
    connect(socket, &QTcpSocket::readyRead, this, &UnitLink::checkReply);
    connect(socket, &QTcpSocket::disconnected, this, &UnitLink::disconnected);
    // disconnected is wired twice: once to forward the link's own signal, once to end any wait
    // under way.
    connect(socket, &QTcpSocket::disconnected, this, &UnitLink::checkReply);
    connectLimit_.start(timings_.connectMs);
    socket->connectToHost(host_, port_);
}

void UnitLink::onConnected()
{
    // A connected signal arriving after a failure or a close is ignored.
    if (phase_ != Phase::Opening && phase_ != Phase::Reopening)
        return;
    connectLimit_.stop();
    traceConnection(true);
    // Requests and replies are small and answered one by one: send each at once.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit connected();
    // After open() the link just reports success; after a reconnect the request waiting in
    // request_ is written on the new socket.
    if (phase_ == Phase::Opening) {
        phase_ = Phase::Idle;
        wanted_ = true;
        emit opened(true);
    } else {
        writeRequest();
    }
}

void UnitLink::onConnectFailed()
{
    // The phase is copied because phase_ is reset to Idle below, and the deferred lambda still
    // needs to know whether to answer opened() or replied().
    const Phase phase = phase_;
    if (phase != Phase::Opening && phase != Phase::Reopening)
        return;
    dropSocket();
    phase_ = Phase::Idle;
    error_ = QString::fromLatin1(msg::kCouldNotConnect) + host_;
    traceConnection(false);
    // Reported from the event loop, never from inside the caller's open() or exchange().
    later([this, phase] {
        if (phase == Phase::Opening) {
            emit opened(false);
        } else {
            LinkReply reply;
            reply.end = ReplyEnd::Unreachable;
            reply.elapsedMs = clock_.elapsed();
            report(reply);
        }
    });
}

void UnitLink::close()
{
    // Bumping the generation discards anything queued through later(), such as a pending
    // opened(false) or a Closed reply.
    ++generation_;
    wanted_ = false;
    const bool wasOpen = isOpen();
    // An open or exchange cut short still gets a Closed entry in the trace, even though replied()
    // is never emitted for it.
    if (ProtocolTrace* trace = ProtocolTrace::active(); trace && traced_ && phase_ != Phase::Idle) {
        LinkReply none;
        none.end = ReplyEnd::Closed;
        none.elapsedMs = clock_.elapsed();
        trace->recordReply(host_, port_, *traced_, none, QStringLiteral("given up: the link was closed first"));
    }
    traced_.reset();
    phase_ = Phase::Idle;
    pending_.clear();
    dropSocket();
    if (wasOpen)
        emit disconnected();
}

bool UnitLink::isOpen() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void UnitLink::exchange(const TRequestBlock& block, std::size_t plainLength, const ReplyWait& wait)
{
    // Misuse throws at once rather than being reported through replied().
    if (plainLength < kRequestHeadSize || plainLength > sizeof block)
        throw std::invalid_argument("UnitLink::exchange: a request holds 45 to 1024 plain bytes");
    if (phase_ != Phase::Idle)
        throw std::logic_error("UnitLink::exchange: one exchange at a time");

    std::array<std::uint8_t, kRequestBlockSize> copy{};
    // Only plainLength bytes are copied; the rest of the zeroed array becomes the padding that is
    // enciphered and written.
    std::memcpy(copy.data(), &block, plainLength);
    EncryptBuffer(copy, static_cast<std::int32_t>(plainLength));
    // request_ stays enciphered so a reconnect can write it again without enciphering it a second
    // time.
    request_ = QByteArray(reinterpret_cast<const char*>(copy.data()), static_cast<qsizetype>(wireLength(plainLength)));
    traced_.reset();
    if (ProtocolTrace::active())
        traced_ = std::make_unique<TracedRequest>(traceRequest(block, plainLength));
    wait_ = wait;
    error_.clear();
    clock_.start();
    phase_ = Phase::Waiting;

    if (outOfStep_ || !isOpen()) {
        // The Closed reply is deferred so replied() never fires from inside exchange(), which
        // would let a handler start another exchange before this call returns.
        if (!wanted_) { // never opened, or closed: there is nothing to reconnect to
            later([this] { endReply(ReplyEnd::Closed); });
            return;
        }
        phase_ = Phase::Reopening;
        startConnecting();
        return;
    }
    writeRequest();
}

void UnitLink::writeRequest()
{
    // Also reached after a reconnect, so the phase and the out-of-step flag are set here and not
    // only in exchange().
    phase_ = Phase::Waiting;
    outOfStep_ = false;
    // Whatever is still unread belongs to an earlier exchange.
    if (socket_->bytesAvailable() > 0)
        socket_->readAll();
    pending_.clear();
    const qint64 written = socket_->write(request_);
    socket_->flush();
    if (ProtocolTrace* trace = ProtocolTrace::active(); trace && traced_)
        trace->recordRequest(host_, port_, *traced_);
    // A short write ends the exchange as Closed; since Closed is neither Status nor Quiet,
    // endReply marks the link out of step.
    if (written != request_.size()) {
        later([this] { endReply(ReplyEnd::Closed); });
        return;
    }
    replyLimit_.start(wait_.limitMs);
    checkReply(); // bytes may already be waiting
}

void UnitLink::gatherAvailable()
{
    if (socket_ && socket_->bytesAvailable() > 0)
        pending_.append(socket_->readAll());
}

void UnitLink::checkReply()
{
    if (phase_ != Phase::Waiting)
        return;
    // The size before gathering tells whether this call brought new bytes, which restarts the
    // quiet timer.
    const qsizetype before = pending_.size();
    gatherAvailable();
    const auto expected = static_cast<qsizetype>(wait_.expectedLength);
    const auto status = static_cast<qsizetype>(kStatusReplySize);
    // Length is checked before the socket state, so a whole reply followed at once by the unit
    // closing still counts as Complete.
    if (pending_.size() >= expected) {
        endReply(ReplyEnd::Complete);
        return;
    }
    if (!isOpen()) {
        endReply(ReplyEnd::Closed);
        return;
    }
    // A status where more is expected must stay quiet to count as one: it may be the first piece of a reply.
    if (expected > status && pending_.size() == status)
        settle_.start(timings_.statusSettleMs);
    else
        settle_.stop();
    // Restarted only when bytes arrive, so it measures silence since the last byte and never runs
    // before the first.
    if (wait_.quietMs > 0 && pending_.size() > before)
        quiet_.start(wait_.quietMs);
}

void UnitLink::endReply(ReplyEnd end)
{
    // Timers and socket signals can fire after the wait has already ended; only the first end
    // counts.
    if (phase_ != Phase::Waiting)
        return;
    replyLimit_.stop();
    settle_.stop();
    quiet_.stop();
    // Bytes that arrived just as a timer fired are gathered in, so they count toward this reply.
    gatherAvailable();
    phase_ = Phase::Idle;

    LinkReply reply;
    reply.elapsedMs = clock_.elapsed();
    const auto expected = static_cast<qsizetype>(wait_.expectedLength);
    // For example, with 48 bytes expected and 50 pending, the first 48 are returned as Complete
    // and the link is marked out of step.
    if (pending_.size() >= expected) {
        reply.bytes = pending_.left(expected);
        reply.end = ReplyEnd::Complete;
        // An over-long reply may have more stray bytes on the way, which the next request would take for its
        // answer: that request goes over a fresh connection.
        if (pending_.size() > expected)
            outOfStep_ = true;
    } else {
        reply.bytes = pending_;
        reply.end = end;
        // A time-out on a socket that has already dropped is reported as Closed.
        if (end == ReplyEnd::TimedOut && !isOpen())
            reply.end = ReplyEnd::Closed;
        // Anything but a whole reply or a settled status leaves the connection out of step.
        if (end != ReplyEnd::Status && end != ReplyEnd::Quiet)
            outOfStep_ = true;
    }
    pending_.clear();
    report(reply);
}

void UnitLink::report(const LinkReply& reply)
{
    if (ProtocolTrace* trace = ProtocolTrace::active(); trace && traced_)
        trace->recordReply(host_, port_, *traced_, reply);
    traced_.reset();
    emit replied(reply);
}

void UnitLink::traceConnection(bool ok)
{
    ProtocolTrace* trace = ProtocolTrace::active();
    if (!trace)
        return;
    if (!ok)
        trace->recordConnection(host_, port_, false, error_);
    else if (phase_ == Phase::Reopening)
        trace->recordConnection(host_, port_, true, QStringLiteral("again, for the request under way"));
    else
        trace->recordConnection(host_, port_, true, {});
}

int moreThan(const QElapsedTimer& since, int ms)
{
    if (!since.isValid())
        return 0;
    // The +1 makes the timer fire strictly after ms: with ms 100 and 30 already elapsed, it runs
    // 71. An invalid timer gives 0, and so does time already past.
    return static_cast<int>(std::max<qint64>(0, ms - since.elapsed() + 1));
}

void waitMoreThan(const QElapsedTimer& since, int ms)
{
    // Each pass runs a fresh local event loop, so other events are handled while waiting; the
    // condition is checked again in case the timer fired before more than ms had passed.
    while (since.isValid() && since.elapsed() <= ms) {
        QEventLoop loop;
        QTimer::singleShot(moreThan(since, ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace relvo
