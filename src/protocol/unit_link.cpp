#include "protocol/unit_link.h"

#include "protocol/unit_messages.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <cstring>
#include <stdexcept>

namespace relvo {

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
    const QByteArray user = target.userName.toUtf8();
    const QByteArray pass = target.password.toUtf8();
    return makeRequest(command, std::string_view(user.constData(), static_cast<std::size_t>(user.size())),
                       std::string_view(pass.constData(), static_cast<std::size_t>(pass.size())), selector, index);
}

UnitLink::UnitLink(const LinkTimings& timings, QObject* parent) : QObject(parent), timings_(timings) {}

UnitLink::~UnitLink()
{
    dropSocket();
}

void UnitLink::dropSocket()
{
    if (!socket_)
        return;
    socket_->disconnect(this);
    socket_->abort();
    delete socket_.data();
    socket_ = nullptr;
}

bool UnitLink::open(const QString& host)
{
    dropSocket();
    host_ = host;
    error_.clear();
    pending_.clear();
    outOfStep_ = false;
    wanted_ = false;

    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    connect(socket, &QTcpSocket::connected, this, &UnitLink::connected);
    connect(socket, &QTcpSocket::disconnected, this, &UnitLink::disconnected);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timings_.connectMs);
    socket->connectToHost(host, kUnitPort);
    if (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec();

    if (socket_ == socket && socket->state() == QAbstractSocket::ConnectedState) {
        // Requests and replies are small and answered one by one: send each at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        wanted_ = true;
        return true;
    }
    dropSocket();
    error_ = QString::fromLatin1(msg::kCouldNotConnect) + host;
    return false;
}

void UnitLink::close()
{
    const bool wasOpen = isOpen();
    wanted_ = false;
    pending_.clear();
    dropSocket();
    if (wasOpen)
        emit disconnected();
}

bool UnitLink::isOpen() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void UnitLink::gatherAvailable()
{
    if (socket_ && socket_->bytesAvailable() > 0)
        pending_.append(socket_->readAll());
}

bool UnitLink::send(const TRequestBlock& block, std::size_t plainLength)
{
    if (plainLength < kRequestHeadSize || plainLength > sizeof block)
        throw std::invalid_argument("UnitLink::send: a request holds 45 to 1024 plain bytes");
    error_.clear();
    if (!wanted_)
        return false;
    if (outOfStep_ || !isOpen()) {
        const QString host = host_;
        if (!open(host))
            return false;
    }

    // Whatever is still unread belongs to an earlier exchange.
    gatherAvailable();
    pending_.clear();

    std::array<std::uint8_t, kRequestBlockSize> copy{};
    std::memcpy(copy.data(), &block, plainLength);
    EncryptBuffer(copy, static_cast<std::int32_t>(plainLength));
    const auto n = static_cast<qint64>(wireLength(plainLength));
    const qint64 written = socket_->write(reinterpret_cast<const char*>(copy.data()), n);
    socket_->flush();
    if (written != n) {
        outOfStep_ = true;
        return false;
    }
    return true;
}

LinkReply UnitLink::waitForReply(std::size_t expectedLength, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    LinkReply reply;
    const auto expected = static_cast<qsizetype>(expectedLength);
    const auto status = static_cast<qsizetype>(kStatusReplySize);
    const bool statusPossible = expected > status;

    if (socket_) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QTimer settle;
        settle.setSingleShot(true);
        settle.setTimerType(Qt::PreciseTimer);
        // Decides after each piece: done, or a possible status reply that must stay quiet to count as one.
        const auto check = [&] {
            gatherAvailable();
            if (pending_.size() >= expected)
                loop.quit();
            else if (statusPossible && pending_.size() == status)
                settle.start(timings_.statusSettleMs);
            else
                settle.stop();
        };
        connect(socket_, &QTcpSocket::readyRead, &loop, check);
        connect(socket_, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        connect(socket_, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(timeoutMs);
        check();
        if (pending_.size() < expected && isOpen())
            loop.exec();
        gatherAvailable();
    }

    reply.elapsedMs = clock.elapsed();
    if (pending_.size() >= expected) {
        reply.bytes = pending_.left(expected);
        reply.end = ReplyEnd::Complete;
    } else if (statusPossible && pending_.size() == status) {
        reply.bytes = pending_;
        reply.end = ReplyEnd::Status;
    } else {
        reply.bytes = pending_;
        reply.end = isOpen() ? ReplyEnd::TimedOut : ReplyEnd::Closed;
        outOfStep_ = true;
    }
    pending_.clear();
    return reply;
}

void waitMoreThan(const QElapsedTimer& since, int ms)
{
    while (since.isValid() && since.elapsed() <= ms) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(ms - since.elapsed() + 1), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace relvo
