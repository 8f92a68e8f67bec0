#include "protocol/discovery.h"

#include "model/text_field.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>
#include <exception>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace relvo {

namespace {

// The messages a failed discovery ends with.
constexpr char kAlreadyRunningText[] = "a discovery is already running";
constexpr char kBadTargetText[] = "the discovery target \"%1\" is not an IPv4 address";
constexpr char kBadPortText[] = "the discovery port must lie between 1 and 65535";
constexpr char kSocketOpenText[] = "could not open the discovery socket: %1";
constexpr char kSendFailedText[] = "could not send the discovery hello to %1 port %2: %3";
constexpr char kReceiveFailedText[] = "the discovery socket failed: %1";
constexpr char kMergeFailedText[] = "could not store a discovered unit: %1";

// Where each part of the hello and of an answer sits, from the packed records.
template <typename Record> QByteArray bytesOf(const Record& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

} // namespace

QByteArray helloDatagram()
{
    THelloDatagram hello;
    std::memset(&hello, 0, sizeof hello);
    setText(hello.ident, kHelloIdent);
    return bytesOf(hello);
}

bool isHelloDatagram(std::span<const std::uint8_t> datagram)
{
    return datagram.size() >= kHelloIdentLength && std::memcmp(datagram.data(), kHelloIdent, kHelloIdentLength) == 0;
}

QByteArray discoveryAnswerDatagram(std::string_view unitName, std::string_view addressText, const UnitKey& key)
{
    TDiscoveryAnswer answer;
    std::memset(&answer, 0, sizeof answer);
    setText(answer.unitName, unitName);
    setText(answer.addressText, addressText);
    std::copy(key.begin(), key.end(), answer.unitKey);
    return bytesOf(answer);
}

std::optional<DiscoveryAnswer> parseDiscoveryAnswer(std::span<const std::uint8_t> datagram)
{
    // Only a datagram of exactly the answer's size is an answer: anything else (a hello from another program, a
    // truncated or padded packet) would otherwise be merged as a unit with a made-up key.
    if (datagram.size() != kDiscoveryAnswerLength)
        return std::nullopt;
    TDiscoveryAnswer answer;
    std::memcpy(&answer, datagram.data(), sizeof answer);
    DiscoveryAnswer parsed;
    parsed.unitName = textOf(answer.unitName);
    parsed.addressText = textOf(answer.addressText);
    std::copy(std::begin(answer.unitKey), std::end(answer.unitKey), parsed.unitKey.begin());
    return parsed;
}

DiscoveryEngine::DiscoveryEngine(DeviceListStore& list, QObject* parent) : QObject(parent), list_(list) {}

DiscoveryEngine::~DiscoveryEngine() = default;

bool DiscoveryEngine::openSocket(QString& error)
{
    if (socket_ && socket_->state() == QAbstractSocket::BoundState)
        return true;
    delete socket_;
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        error = QString::fromLatin1(kSocketOpenText).arg(socket_->errorString());
        delete socket_;
        socket_ = nullptr;
        return false;
    }
#ifdef Q_OS_UNIX
    // Qt enables broadcast on its UDP sockets already; saying so here keeps the hello working should it not.
    const int on = 1;
    ::setsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
#endif
    return true;
}

bool DiscoveryEngine::takeAnswers(DiscoveryResult& result, bool& answered)
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray data = datagram.data();
        const auto answer = parseDiscoveryAnswer(
            std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
        if (!answer) {
            ++result.ignoredDatagrams;
            continue;
        }
        MergeResult merged{};
        try {
            merged = list_.mergeDiscovered(answer->unitName, answer->addressText, answer->unitKey);
        } catch (const std::exception& e) {
            result.errorText = QString::fromLatin1(kMergeFailedText).arg(QString::fromStdString(e.what()));
            return false;
        }
        answered = true;
        const TDeviceEntry& entry = list_.at(merged.index);
        DiscoveredUnit unit;
        unit.unitName = QString::fromStdString(textOf(entry.unitName));
        unit.addressText = QString::fromStdString(textOf(entry.addressText));
        unit.unitKey = answer->unitKey;
        unit.index = merged.index;
        unit.added = merged.added;
        unit.from = datagram.senderAddress();
        auto same = std::find_if(result.units.begin(), result.units.end(),
                                 [&](const DiscoveredUnit& u) { return u.unitKey == unit.unitKey; });
        if (same == result.units.end()) {
            result.units.push_back(unit);
        } else {
            unit.added = same->added; // new in this discovery, even if it answered again
            *same = unit;
        }
        emit unitAnswered(unit);
    }
    return true;
}

DiscoveryResult DiscoveryEngine::run(const DiscoveryOptions& options)
{
    DiscoveryResult result;
    if (running_) {
        result.errorText = QString::fromLatin1(kAlreadyRunningText);
        return result;
    }
    const QHostAddress target(options.target);
    if (target.isNull() || target.protocol() != QAbstractSocket::IPv4Protocol) {
        result.errorText = QString::fromLatin1(kBadTargetText).arg(options.target);
        return result;
    }
    if (options.port == 0) {
        result.errorText = QString::fromLatin1(kBadPortText);
        return result;
    }
    if (!openSocket(result.errorText))
        return result;
    running_ = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } runningGuard{running_};

    // Answers to an earlier discovery that came in late must not count for this one.
    while (socket_->hasPendingDatagrams())
        socket_->receiveDatagram();

    const QByteArray hello = helloDatagram();
    if (socket_->writeDatagram(hello, target, options.port) != hello.size()) {
        result.errorText =
            QString::fromLatin1(kSendFailedText).arg(options.target).arg(options.port).arg(socket_->errorString());
        return result;
    }

    QElapsedTimer quiet; // since the hello, then since the latest answer
    quiet.start();
    QElapsedTimer overall;
    overall.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool failed = false;
    bool done = false;
    // A quit before the loop runs would be lost; the flag carries it.
    const auto finish = [&] {
        done = true;
        loop.quit();
    };

    // Ends the loop once more than quietMs whole milliseconds have passed since the quiet mark, or the overall
    // limit has run out; otherwise sleeps until the earlier of the two.
    const auto check = [&] {
        if (quiet.elapsed() > options.quietMs) {
            finish();
            return;
        }
        if (overall.elapsed() >= options.limitMs) {
            result.cutShort = true;
            finish();
            return;
        }
        const qint64 untilQuiet = options.quietMs + 1 - quiet.elapsed();
        const qint64 untilLimit = options.limitMs - overall.elapsed();
        timer.start(static_cast<int>(std::max<qint64>(1, std::min(untilQuiet, untilLimit))));
    };
    const auto onReadable = [&] {
        bool answered = false;
        if (!takeAnswers(result, answered)) {
            failed = true;
            finish();
            return;
        }
        if (answered)
            quiet.restart();
        check();
    };
    const auto onError = [&](QAbstractSocket::SocketError error) {
        // An ICMP "port unreachable" from a single target address only says that nobody listens there: no answer,
        // which is not a failure.
        if (error == QAbstractSocket::ConnectionRefusedError)
            return;
        result.errorText = QString::fromLatin1(kReceiveFailedText).arg(socket_->errorString());
        failed = true;
        finish();
    };
    const auto readConnection = connect(socket_, &QUdpSocket::readyRead, this, onReadable);
    const auto errorConnection = connect(socket_, &QUdpSocket::errorOccurred, this, onError);
    connect(&timer, &QTimer::timeout, this, check);

    // Answers that came while the hello went out are already waiting and would raise no new readyRead.
    if (socket_->hasPendingDatagrams())
        onReadable();
    if (!done)
        check();
    if (!done)
        loop.exec();
    disconnect(readConnection);
    disconnect(errorConnection);
    result.ok = !failed;
    return result;
}

} // namespace relvo
