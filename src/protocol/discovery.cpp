#include "protocol/discovery.h"

#include "protocol/protocol_trace.h"
#include "storage/field_text.h"
#include "model/text_field.h"
#include "model/zeroed.h"

#include <QElapsedTimer>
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
constexpr char kCancelledText[] = "the discovery was cancelled";

// What a start refused while a discovery runs ends with.
DiscoveryResult busyResult()
{
    DiscoveryResult refused;
    refused.outcome = DiscoveryOutcome::Busy;
    refused.message = QString::fromLatin1(kAlreadyRunningText);
    return refused;
}

// Where each part of the hello and of an answer sits, from the packed records.
template <typename Record> QByteArray bytesOf(const Record& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

} // namespace

QByteArray helloDatagram()
{
    THelloDatagram hello = zeroed<THelloDatagram>();
    setText(hello.ident, kHelloIdent);
    return bytesOf(hello);
}

bool isHelloDatagram(std::span<const std::uint8_t> datagram)
{
    return datagram.size() >= kHelloIdentLength && std::memcmp(datagram.data(), kHelloIdent, kHelloIdentLength) == 0;
}

QByteArray discoveryAnswerDatagram(std::string_view unitName, std::string_view addressText, const UnitKey& key)
{
    TDiscoveryAnswer answer = zeroed<TDiscoveryAnswer>();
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

DiscoveryEngine::DiscoveryEngine(DeviceListStore& list, QObject* parent) : QObject(parent), list_(list)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DiscoveryEngine::checkQuiet);
}

DiscoveryEngine::~DiscoveryEngine() = default;

bool DiscoveryEngine::openSocket(QString& error)
{
    if (socket_ && socket_->state() == QAbstractSocket::BoundState)
        return true;
    delete socket_;
    socket_ = new QUdpSocket(this);
    connect(socket_, &QUdpSocket::readyRead, this, &DiscoveryEngine::onReadable);
    connect(socket_, &QUdpSocket::errorOccurred, this, &DiscoveryEngine::onSocketError);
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
        const auto answer = parseDiscoveryAnswer(byteSpan(data));
        if (ProtocolTrace* trace = ProtocolTrace::active())
            trace->recordDatagram(TraceDirection::In, datagram.senderAddress().toString(),
                                  static_cast<std::uint16_t>(datagram.senderPort()), data,
                                  answer ? QString() : QStringLiteral("not an answer: ignored"));
        if (!answer) {
            ++result.ignoredDatagrams;
            continue;
        }
        MergeResult merged{};
        try {
            merged = list_.mergeDiscovered(answer->unitName, answer->addressText, answer->unitKey);
        } catch (const std::exception& e) {
            result.message = QString::fromLatin1(kMergeFailedText).arg(QString::fromStdString(e.what()));
            return false;
        }
        answered = true;
        const TDeviceEntry& entry = list_.at(merged.index);
        DiscoveredUnit unit;
        unit.unitName = fieldText(entry.unitName);
        unit.addressText = fieldText(entry.addressText);
        unit.unitKey = answer->unitKey;
        unit.index = merged.index;
        unit.added = merged.added;
        unit.from = datagram.senderAddress();
        auto same = std::find_if(result.units.begin(), result.units.end(),
                                 [&](const DiscoveredUnit& u) { return u.unitKey == unit.unitKey; });
        // An answer names its address; one whose text is empty is known by where it came from.
        bool v4 = false;
        const quint32 sender = unit.from.toIPv4Address(&v4);
        const QString address = !unit.addressText.isEmpty() ? unit.addressText
                                : v4                        ? QHostAddress(sender).toString()
                                                            : unit.from.toString();
        if (same == result.units.end()) {
            unit.addresses = {address};
            result.units.push_back(unit);
        } else {
            unit.added = same->added; // new in this discovery, even if it answered again
            unit.addresses = same->addresses;
            if (!unit.addresses.contains(address))
                unit.addresses.append(address);
            *same = unit;
        }
        emit unitAnswered(unit);
    }
    return true;
}

bool DiscoveryEngine::start(const DiscoveryOptions& options)
{
    if (!busy_.tryRaise()) {
        emitLater(this, [this] { emit finished(busyResult()); });
        return false;
    }
    options_ = options;
    result_ = {};
    const QHostAddress target(options.target);
    QString problem;
    if (target.isNull() || target.protocol() != QAbstractSocket::IPv4Protocol)
        problem = QString::fromLatin1(kBadTargetText).arg(options.target);
    else if (options.port == 0)
        problem = QString::fromLatin1(kBadPortText);
    else
        openSocket(problem);
    if (!problem.isEmpty()) {
        laterInRun(this, busy_, [this, problem] { finish(DiscoveryOutcome::Failed, problem); });
        return true;
    }

    // Answers to an earlier discovery that came in late must not count for this one.
    while (socket_->hasPendingDatagrams())
        socket_->receiveDatagram();

    const QByteArray hello = helloDatagram();
    if (socket_->writeDatagram(hello, target, options.port) != hello.size()) {
        const QString failed =
            QString::fromLatin1(kSendFailedText).arg(options.target).arg(options.port).arg(socket_->errorString());
        laterInRun(this, busy_, [this, failed] { finish(DiscoveryOutcome::Failed, failed); });
        return true;
    }
    if (ProtocolTrace* trace = ProtocolTrace::active())
        trace->recordDatagram(TraceDirection::Out, options.target, options.port, hello, QStringLiteral("the hello"));
    quiet_.start();
    overall_.start();
    listening_ = true;
    // Answers that came while the hello went out are already waiting and would raise no new readyRead.
    laterInRun(this, busy_, [this] { onReadable(); });
    return true;
}

void DiscoveryEngine::onReadable()
{
    if (!listening_)
        return;
    bool answered = false;
    if (!takeAnswers(result_, answered)) {
        finish(DiscoveryOutcome::Failed, result_.message);
        return;
    }
    if (answered)
        quiet_.restart();
    checkQuiet();
}

void DiscoveryEngine::onSocketError(QAbstractSocket::SocketError error)
{
    // An ICMP "port unreachable" from a single target address only says that nobody listens there: no answer,
    // which is not a failure.
    if (!listening_ || error == QAbstractSocket::ConnectionRefusedError)
        return;
    finish(DiscoveryOutcome::Failed, QString::fromLatin1(kReceiveFailedText).arg(socket_->errorString()));
}

void DiscoveryEngine::checkQuiet()
{
    // Ends once more than quietMs whole milliseconds have passed since the quiet mark, or the overall limit has run
    // out; otherwise sleeps until the earlier of the two.
    if (quiet_.elapsed() > options_.quietMs) {
        finish(DiscoveryOutcome::Completed);
        return;
    }
    if (overall_.elapsed() >= options_.limitMs) {
        result_.cutShort = true;
        finish(DiscoveryOutcome::Completed);
        return;
    }
    const qint64 untilQuiet = options_.quietMs + 1 - quiet_.elapsed();
    const qint64 untilLimit = options_.limitMs - overall_.elapsed();
    timer_.start(static_cast<int>(std::max<qint64>(1, std::min(untilQuiet, untilLimit))));
}

void DiscoveryEngine::cancel()
{
    if (busy_.isRaised())
        finish(DiscoveryOutcome::Cancelled, QString::fromLatin1(kCancelledText));
}

void DiscoveryEngine::finish(DiscoveryOutcome outcome, const QString& message)
{
    if (!busy_.isRaised())
        return;
    listening_ = false;
    timer_.stop();
    busy_.lower();
    result_.outcome = outcome;
    result_.message = message;
    emit finished(result_);
}

DiscoveryResult DiscoveryEngine::run(const DiscoveryOptions& options)
{
    return waitForEnd(
        *this, &DiscoveryEngine::finished,
        [&]() -> std::optional<DiscoveryResult> {
            if (start(options))
                return std::nullopt;
            return busyResult();
        },
        [](const DiscoveryResult& r) { return r.outcome == DiscoveryOutcome::Busy; });
}

} // namespace relvo
