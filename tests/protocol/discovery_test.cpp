/*
 * Tests discovery on loopback from end to end. It covers the hello and 43-byte answer datagrams,
 * and the DiscoveryEngine, which sends a hello and gathers answers until a quiet time passes or an
 * overall limit is reached. Each answer is merged into a DeviceListStore by its unit key.
 * DiscoveryResponder and SimulatedUnit answer the hello, and each run returns only once discovery
 * has ended, so those responders, and any handler connected to the engine's signals, act during
 * the run. Each DiscoveryTest starts from an empty list file in a scratch folder. The last tests
 * check which senders a responder answers and the simulator's discovery switches.
 */
#include "protocol/discovery.h"

#include "storage/field_text.h"
#include "model/text_field.h"
#include "sim/discovery_responder.h"
#include "sim/sim_options.h"
#include "sim/simulated_unit.h"
#include "storage/device_list.h"
#include "support/bounded_wait.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace relvo {
namespace {

// Discovery tests broadcast on the loopback network only, to a port of their own: a relvo-sim that a developer
// runs on this machine answers on the real port and must not show up here.
constexpr char kLoopbackBroadcast[] = "127.255.255.255";
// A port of the tests' own, apart from the default 19191 that DiscoveryOptions uses.
constexpr std::uint16_t kTestPort = 19192;

// The second byte is the seed and the last byte its complement, so different seeds give different
// keys; seed 7 ends in 0xF8.
UnitKey key(std::uint8_t seed)
{
    return {0x5A, seed, 0x01, 0x02, 0x03, static_cast<std::uint8_t>(seed ^ 0xFF)};
}

// Adapts a QByteArray to the span that the datagram functions take.
std::span<const std::uint8_t> bytes(const QByteArray& data)
{
    return byteSpan(data);
}

// The texts and marks of a list entry, to compare in one check.
struct EntryFields {
    std::string name, address, loginName, loginPassword;
    int newMark, rebootMark;
    // The defaulted comparison lets one EXPECT_EQ check all six fields; PrintTo prints them when a
    // check fails.
    bool operator==(const EntryFields&) const = default;
};

EntryFields fieldsOf(const TDeviceEntry& e)
{
    return {textOf(e.unitName), textOf(e.addressText), textOf(e.loginName), textOf(e.loginPassword),
            e.newMark,          e.rebootMark};
}

// gtest finds this through argument-dependent lookup and uses it to print EntryFields in failure
// messages.
void PrintTo(const EntryFields& f, std::ostream* os)
{
    *os << '{' << f.name << ", " << f.address << ", " << f.loginName << ", " << f.loginPassword << ", new " << f.newMark
        << ", reboot " << f.rebootMark << '}';
}

// Aims at the loopback broadcast on the test port. The quiet time defaults to less than the real
// second to keep the tests short.
DiscoveryOptions loopback(int quietMs = 400)
{
    DiscoveryOptions o;
    o.target = QString::fromLatin1(kLoopbackBroadcast);
    o.port = kTestPort;
    o.quietMs = quietMs;
    return o;
}

TEST(DiscoveryDatagrams, HelloIsTheIdentTextItsZeroAndTwentyOneZeroBytes)
{
    // 37 bytes: 15 of ident text, then 22 zero bytes, which are the text's terminator plus 21
    // more.
    const QByteArray hello = helloDatagram();
    ASSERT_EQ(hello.size(), 37);
    EXPECT_EQ(hello.left(15), QByteArray("zBX-Hello-Ident"));
    EXPECT_EQ(hello.mid(15), QByteArray(22, '\0'));
    EXPECT_TRUE(isHelloDatagram(bytes(hello)));
}

// Only a datagram that begins with the full 15-byte ident is a hello. Trailing bytes are allowed;
// a shorter, shifted or empty datagram is not a hello.
TEST(DiscoveryDatagrams, AHelloIsRecognisedByItsLeadingIdentOnly)
{
    EXPECT_TRUE(isHelloDatagram(bytes(QByteArray("zBX-Hello-Ident"))));
    EXPECT_TRUE(isHelloDatagram(bytes(QByteArray("zBX-Hello-Ident and more"))));
    EXPECT_FALSE(isHelloDatagram(bytes(QByteArray("zBX-Hello-Iden"))));
    EXPECT_FALSE(isHelloDatagram(bytes(QByteArray("xzBX-Hello-Ident"))));
    EXPECT_FALSE(isHelloDatagram(bytes(QByteArray())));
}

// The name takes 21 bytes from offset 0, the address 16 bytes from offset 21, and the key 6 bytes
// from offset 37: 43 in all. parseDiscoveryAnswer reads the same three fields back.
TEST(DiscoveryDatagrams, AnswerLaysOutNameAddressAndKey)
{
    const QByteArray answer = discoveryAnswerDatagram("Rack 4", "10.1.2.3", key(7));
    ASSERT_EQ(answer.size(), 43);
    EXPECT_EQ(answer.left(7), QByteArray("Rack 4\0", 7));
    EXPECT_EQ(answer.mid(21, 9), QByteArray("10.1.2.3\0", 9));
    const UnitKey k = key(7);
    EXPECT_EQ(answer.mid(37), QByteArray(reinterpret_cast<const char*>(k.data()), 6));

    const auto parsed = parseDiscoveryAnswer(bytes(answer));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->unitName, "Rack 4");
    EXPECT_EQ(parsed->addressText, "10.1.2.3");
    EXPECT_EQ(parsed->unitKey, k);
}

TEST(DiscoveryDatagrams, OnlyExactlyFortyThreeBytesAreAnAnswer)
{
    const QByteArray answer = discoveryAnswerDatagram("A", "1.2.3.4", key(1));
    // leftJustified with truncation both pads with zeros and cuts, so each size comes from the
    // same answer; every size but 43 is refused.
    for (const qsizetype size : {0, 1, 37, 42, 44, 64}) {
        QByteArray other = answer.leftJustified(size, '\0', true);
        EXPECT_FALSE(parseDiscoveryAnswer(bytes(other))) << size;
    }
    EXPECT_TRUE(parseDiscoveryAnswer(bytes(answer)));
}

// A text with no zero byte runs to the end of its array: all 21 name bytes and all 16 address
// bytes. The key bytes after them still parse.
TEST(DiscoveryDatagrams, TextsWithoutZeroByteEndAtTheirArray)
{
    QByteArray answer(43, 'N');
    answer.replace(21, 16, QByteArray(16, '9'));
    const auto parsed = parseDiscoveryAnswer(bytes(answer));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->unitName, std::string(21, 'N'));
    EXPECT_EQ(parsed->addressText, std::string(16, '9'));
    EXPECT_EQ(parsed->unitKey, (UnitKey{'N', 'N', 'N', 'N', 'N', 'N'}));
}

// A device list in a scratch folder and a discovery engine on it.
class DiscoveryTest : public test::TempDirTest {
protected:
    // store is declared before engine, so it is destroyed after the engine that was built on it.
    void SetUp() override
    {
        store = std::make_unique<DeviceListStore>(path(QStringLiteral("list.zbxData")));
        ASSERT_TRUE(store->LoadDeviceList()) << store->lastError().toStdString();
        engine = std::make_unique<DiscoveryEngine>(*store);
    }

    // Every responder is moved to the test port and kept in responders until the test ends. A
    // failed start is reported but does not stop the test.
    DiscoveryResponder& addResponder(const char* name, const char* address, std::uint8_t seed,
                                     DiscoveryResponderOptions options = {})
    {
        options.port = kTestPort;
        DiscoveryIdentity id{name, address, key(seed)};
        // The identity is captured by value, so this responder answers every hello with the same
        // name, address and key.
        responders.push_back(std::make_unique<DiscoveryResponder>([id] { return id; }, options));
        EXPECT_TRUE(responders.back()->start()) << responders.back()->errorText().toStdString();
        return *responders.back();
    }

    // The list file as another program would read it now.
    std::vector<TDeviceEntry> onDisk() const
    {
        // A second store on the same path sees what the file holds, not the first store's entries
        // in memory.
        DeviceListStore again(store->path());
        EXPECT_TRUE(again.LoadDeviceList());
        return again.entries();
    }

    std::unique_ptr<DeviceListStore> store;
    std::unique_ptr<DiscoveryEngine> engine;
    std::vector<std::unique_ptr<DiscoveryResponder>> responders;
};

// One unit is already listed and nobody answers. The run must last longer than the quiet time and
// leave the file byte for byte as it was.
TEST_F(DiscoveryTest, NoAnswerEndsAfterTheQuietTimeWithTheListUnchanged)
{
    TDeviceEntry known = zeroEntry();
    setUnitKey(known, key(9));
    setText(known.unitName, "Known");
    store->append(known);
    const QByteArray before = readAll(store->path());

    QElapsedTimer clock;
    clock.start();
    const DiscoveryResult result = engine->run(loopback(300));
    EXPECT_GT(clock.elapsed(), 300); // it did wait out the quiet time
    EXPECT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_TRUE(result.units.empty());
    EXPECT_EQ(readAll(store->path()), before);
    EXPECT_EQ(store->count(), 1);
}

// The values a real run uses: a one-second quiet time, port 19191, and the all-ones broadcast
// target.
TEST_F(DiscoveryTest, TheRealQuietTimeIsOneSecond)
{
    EXPECT_EQ(DiscoveryOptions{}.quietMs, 1000);
    EXPECT_EQ(DiscoveryOptions{}.port, 19191);
    EXPECT_EQ(DiscoveryOptions{}.target, QStringLiteral("255.255.255.255"));
}

// A unit found again by its key takes the new name and address but keeps its login name, password
// and both marks. An unknown key is appended with empty credentials, newMark 1 and rebootMark 0.
// Both the store in memory and the file are checked.
TEST_F(DiscoveryTest, NewUnitIsAppendedWithNewMarkAndExistingKeyKeepsCredentialsAndMarks)
{
    TDeviceEntry known = zeroEntry();
    setUnitKey(known, key(1));
    setText(known.unitName, "Old name");
    setText(known.addressText, "127.0.5.99");
    setText(known.loginName, "admin");
    setText(known.loginPassword, "secret");
    known.newMark = 0;
    known.rebootMark = 1;
    store->append(known);

    addResponder("Renamed", "127.0.5.1", 1);
    addResponder("Fresh", "127.0.5.2", 2);
    const DiscoveryResult result = engine->run(loopback());
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(result.units.size(), 2u);

    for (const auto& entries : {store->entries(), onDisk()}) {
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(fieldsOf(entries[0]), (EntryFields{"Renamed", "127.0.5.1", "admin", "secret", 0, 1}))
            << "the known unit keeps its credentials and marks";
        EXPECT_EQ(unitKeyOf(entries[1]), key(2));
        EXPECT_EQ(fieldsOf(entries[1]), (EntryFields{"Fresh", "127.0.5.2", "", "", 1, 0}));
    }
    // added is true only for the appended unit, and each index points at that unit's entry in the
    // store.
    for (const DiscoveredUnit& u : result.units) {
        EXPECT_EQ(u.added, u.unitKey == key(2)) << u.unitName.toStdString();
        EXPECT_EQ(unitKeyOf(store->at(u.index)), u.unitKey);
    }
}

// Four responders share the one test port; each hears the single hello exactly once, and each
// lands in its own entry.
TEST_F(DiscoveryTest, EveryResponderOnTheSharedPortIsFound)
{
    const char* addresses[] = {"127.0.5.11", "127.0.5.12", "127.0.5.13", "127.0.5.14"};
    for (std::uint8_t i = 0; i < 4; ++i)
        addResponder(("Unit " + std::to_string(i)).c_str(), addresses[i], static_cast<std::uint8_t>(20 + i));
    const DiscoveryResult result = engine->run(loopback());
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(store->count(), 4);
    for (std::uint8_t i = 0; i < 4; ++i) {
        const int index = store->findByKey(key(static_cast<std::uint8_t>(20 + i)));
        ASSERT_GE(index, 0) << int(i);
        EXPECT_EQ(textOf(store->at(index).addressText), addresses[i]);
    }
    EXPECT_EQ(result.units.size(), 4u);
    for (const auto& r : responders)
        EXPECT_EQ(r->hellosHeard(), 1);
}

TEST_F(DiscoveryTest, AnswersLessThanTheQuietTimeApartKeepItRunning)
{
    // One unit answers twice, 600 ms after the hello and 600 ms after that: the second answer comes 1200 ms
    // after the hello, so it only gets in because the first answer restarted the one-second quiet time.
    int answers = 0;
    const auto identity = [&answers] {
        ++answers;
        return DiscoveryIdentity{answers == 1 ? "First answer" : "Second answer", "127.0.5.21", key(30)};
    };
    DiscoveryResponderOptions options;
    options.port = kTestPort;
    options.answerDelayMs = 600;
    options.answerCount = 2;
    options.answerIntervalMs = 600;
    DiscoveryResponder twice(identity, options);
    ASSERT_TRUE(twice.start()) << twice.errorText().toStdString();

    DiscoveryOptions o = loopback();
    // The real quiet time is needed here, because the 600 ms gaps between answers must fall inside
    // it.
    o.quietMs = kDiscoveryQuietMs;
    const DiscoveryResult result = engine->run(o);
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_EQ(answers, 2);
    ASSERT_EQ(store->count(), 1);
    // The second answer's name replaces the first in the same entry.
    EXPECT_EQ(textOf(store->at(0).unitName), "Second answer");
    ASSERT_EQ(result.units.size(), 1u);
    EXPECT_EQ(result.units[0].unitName, QStringLiteral("Second answer"));
    EXPECT_TRUE(result.units[0].added); // new to the list, though its second answer found it there
    EXPECT_FALSE(result.cutShort) << "the quiet time, not the overall limit, ended it";
}

TEST_F(DiscoveryTest, UnitsThatKeepAnsweringAreCutShortAtTheOverallLimit)
{
    // Answers every 100 ms for ten seconds, each well inside the quiet time: only the overall limit ends the run.
    DiscoveryResponderOptions options;
    options.answerCount = 100;
    options.answerIntervalMs = 100;
    DiscoveryResponder& chatty = addResponder("Chatty", "127.0.5.36", 36, options);
    // Answers come every 100 ms, so the 300 ms quiet time never passes and the 1000 ms limit ends
    // the run.
    DiscoveryOptions o = loopback(300);
    o.limitMs = 1000;
    QElapsedTimer clock;
    clock.start();
    const DiscoveryResult result = engine->run(o);
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_TRUE(result.cutShort);
    EXPECT_GE(took, 1000) << "it listened until the limit";
    EXPECT_LT(took, 5000) << "the limit, not the unit, ended it";
    // At least five answers come inside the limit, and all of them merge into one entry.
    EXPECT_GE(chatty.answersSent(), 5);
    ASSERT_EQ(result.units.size(), 1u) << "every answer of the unit is one unit";
    EXPECT_EQ(store->count(), 1);
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(DiscoveryTest, AnAnswerAfterTheQuietTimeIsNotTaken)
{
    // The unit answers the first hello late, as "Late"; by the second hello it has been renamed and has another
    // key, so an answer of the first run that the second took would show as a unit of its own.
    DiscoveryIdentity identity{"Late", "127.0.5.31", key(31)};
    DiscoveryResponderOptions options;
    options.port = kTestPort;
    options.answerDelayMs = 900;
    DiscoveryResponder unit([&identity] { return identity; }, options);
    ASSERT_TRUE(unit.start()) << unit.errorText().toStdString();
    const DiscoveryResult result = engine->run(loopback(200));
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_TRUE(result.units.empty());
    EXPECT_EQ(store->count(), 0);

    // Its answer arrives while nobody listens; the next discovery drops it before sending its own hello, then
    // takes the fresh answer only.
    ASSERT_TRUE(test::waitUntil([&] { return unit.answersSent() == 1; })) << "the late answer was sent";
    identity = {"Fresh", "127.0.5.32", key(32)};
    // options() gives access to the responder's own settings, so its next answer goes out at once.
    unit.options().answerDelayMs = 0;
    const DiscoveryResult next = engine->run(loopback(200));
    ASSERT_TRUE(next.completed()) << next.message.toStdString();
    ASSERT_EQ(next.units.size(), 1u);
    EXPECT_EQ(next.units[0].unitKey, key(32));
    EXPECT_EQ(next.units[0].unitName, QStringLiteral("Fresh"));
    // Zero ignored datagrams shows the stale answer was dropped before this run counted anything.
    EXPECT_EQ(next.ignoredDatagrams, 0);
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->findByKey(key(31)), -1) << "the late answer was not merged";
    EXPECT_EQ(unit.answersSent(), 2);
}

// Answers the hello with fixed bytes, as a broken or foreign program on the port might.
class RawAnswerer {
public:
    // Binds the test port with address sharing so it can sit beside other sockets there. It
    // replies to every datagram, hello or not, with the same fixed bytes.
    explicit RawAnswerer(QByteArray reply) : reply_(std::move(reply))
    {
        EXPECT_TRUE(socket_.bind(QHostAddress(QHostAddress::AnyIPv4), kTestPort,
                                 QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                socket_.writeDatagram(reply_, d.senderAddress(), static_cast<quint16>(d.senderPort()));
            }
        });
    }

private:
    QByteArray reply_;
    QUdpSocket socket_;
};

TEST_F(DiscoveryTest, DatagramsOfOtherSizesAreIgnored)
{
    const QByteArray answer = discoveryAnswerDatagram("Odd", "127.0.5.41", key(41));
    // Each wrong size counts as one ignored datagram and adds nothing. Each RawAnswerer is
    // destroyed at the end of its loop turn, so only one answers per run, and the exact 43 bytes
    // are taken.
    for (const qsizetype size : {42, 44}) {
        SCOPED_TRACE(size);
        RawAnswerer odd(answer.leftJustified(size, '\0', true));
        const DiscoveryResult result = engine->run(loopback(300));
        ASSERT_TRUE(result.completed()) << result.message.toStdString();
        EXPECT_TRUE(result.units.empty());
        EXPECT_EQ(result.ignoredDatagrams, 1);
        EXPECT_EQ(store->count(), 0);
    }
    RawAnswerer exact(answer);
    const DiscoveryResult result = engine->run(loopback(300));
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_EQ(result.ignoredDatagrams, 0);
    EXPECT_EQ(store->count(), 1);
}

// The list's text arrays hold one byte less than the datagram's: 21 name bytes are cut to 20 and
// 16 address bytes to 15, leaving room for the terminator.
TEST_F(DiscoveryTest, UnterminatedTextsAreCutToWhatTheListHolds)
{
    QByteArray answer(43, 'x');
    answer.replace(21, 16, QByteArray(16, '7'));
    RawAnswerer raw(answer);
    const DiscoveryResult result = engine->run(loopback(300));
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(textOf(store->at(0).unitName), std::string(20, 'x'));
    EXPECT_EQ(textOf(store->at(0).addressText), std::string(15, '7'));
}

TEST_F(DiscoveryTest, ASingleTargetAddressIsAskedDirectly)
{
    addResponder("Direct", "127.0.5.51", 51);
    DiscoveryOptions o = loopback(300);
    // The hello goes straight to one address instead of the broadcast, and only the responder
    // there answers.
    o.target = QStringLiteral("127.0.5.51");
    const DiscoveryResult result = engine->run(o);
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(result.units.size(), 1u);
    EXPECT_EQ(result.units[0].addressText, QStringLiteral("127.0.5.51"));
}

// Nothing listens on this port. Two rounds show that such a run ends with no units and no failure,
// and that the next run is not affected.
TEST_F(DiscoveryTest, NobodyListeningAtASingleTargetIsNoAnswerNotAFailure)
{
    DiscoveryOptions o = loopback(300);
    o.target = QStringLiteral("127.0.5.52");
    o.port = 19197; // no responder anywhere on this port
    for (int round = 0; round < 2; ++round) {
        const DiscoveryResult result = engine->run(o);
        EXPECT_TRUE(result.completed()) << result.message.toStdString();
        EXPECT_TRUE(result.units.empty());
    }
}

// Target and port are checked before anything is sent, and each case fails with its own message.
TEST_F(DiscoveryTest, BadTargetOrPortFailsWithAClearMessageAndSendsNothing)
{
    auto& r = addResponder("Unit", "127.0.5.61", 61);
    struct Case {
        const char* target;
        std::uint16_t port;
        const char* message;
    };
    const Case cases[] = {
        {"not-an-address", kTestPort, "the discovery target \"not-an-address\" is not an IPv4 address"},
        {"::1", kTestPort, "the discovery target \"::1\" is not an IPv4 address"},
        {kLoopbackBroadcast, 0, "the discovery port must lie between 1 and 65535"},
    };
    for (const Case& c : cases) {
        DiscoveryOptions o = loopback(100);
        o.target = QString::fromLatin1(c.target);
        o.port = c.port;
        const DiscoveryResult result = engine->run(o);
        EXPECT_FALSE(result.completed()) << c.target;
        EXPECT_EQ(result.message.toStdString(), c.message);
    }
    // Gives any stray hello 100 ms to arrive before hellosHeard is read.
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(r.hellosHeard(), 0);
    EXPECT_EQ(store->count(), 0);
}

// This store was never loaded, so storing the first unit found fails and the run ends with that
// message.
TEST_F(DiscoveryTest, AListThatCannotBeWrittenEndsDiscoveryWithAMessage)
{
    DeviceListStore closed(path(QStringLiteral("never-opened.zbxData")));
    DiscoveryEngine onClosed(closed);
    addResponder("Unit", "127.0.5.71", 71);
    const DiscoveryResult result = onClosed.run(loopback(300));
    EXPECT_FALSE(result.completed());
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("could not store a discovered unit: ")))
        << result.message.toStdString();
    EXPECT_TRUE(result.units.empty());
}

TEST_F(DiscoveryTest, ASocketErrorWhileListeningEndsTheRunAndKeepsWhatWasFound)
{
    // No failure of the discovery socket can be provoked on loopback, so the socket's own error signal stands in
    // for one, raised once a unit has answered. A refused datagram (an ICMP "port unreachable") is no failure.
    addResponder("First", "127.0.5.26", 26);
    std::optional<QAbstractSocket::SocketError> raise;
    // findChild reaches the engine's socket among its children. Each value placed in raise is
    // emitted once, from inside the first unitAnswered after it is set.
    QObject::connect(engine.get(), &DiscoveryEngine::unitAnswered, engine.get(), [&] {
        auto* socket = engine->findChild<QUdpSocket*>();
        ASSERT_NE(socket, nullptr);
        if (raise)
            emit socket->errorOccurred(*std::exchange(raise, std::nullopt));
    });

    raise = QAbstractSocket::ConnectionRefusedError;
    const DiscoveryResult refused = engine->run(loopback(300));
    EXPECT_TRUE(refused.completed()) << refused.message.toStdString();
    EXPECT_EQ(refused.units.size(), 1u);
    EXPECT_FALSE(raise) << "the error was raised";

    raise = QAbstractSocket::NetworkError;
    const DiscoveryResult failed = engine->run(loopback(300));
    EXPECT_FALSE(failed.completed());
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("the discovery socket failed: ")))
        << failed.message.toStdString();
    ASSERT_EQ(failed.units.size(), 1u) << "the unit found before the failure stays found";
    EXPECT_EQ(failed.units[0].unitKey, key(26));
    EXPECT_EQ(store->count(), 1);
    EXPECT_FALSE(engine->isRunning());

    // A later run works normally, since the failed run left the engine idle.
    const DiscoveryResult again = engine->run(loopback(300));
    EXPECT_TRUE(again.completed()) << again.message.toStdString();
    EXPECT_EQ(again.units.size(), 1u);
}

TEST_F(DiscoveryTest, ASecondRunWhileOneRunsIsRefused)
{
    DiscoveryResponderOptions options;
    options.answerDelayMs = 50;
    addResponder("Unit", "127.0.5.81", 81, options);
    DiscoveryResult inner;
    QObject::connect(engine.get(), &DiscoveryEngine::unitAnswered, engine.get(),
                     [&] { inner = engine->run(loopback(100)); });
    const DiscoveryResult outer = engine->run(loopback(300));
    EXPECT_TRUE(outer.completed()) << outer.message.toStdString();
    EXPECT_FALSE(inner.completed());
    EXPECT_EQ(inner.message, QStringLiteral("a discovery is already running"));
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(DiscoveryTest, AResponderIgnoresDatagramsThatAreNoHello)
{
    auto& r = addResponder("Unit", "127.0.5.91", 91);
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    probe.writeDatagram(QByteArray("zBX-Hello-Iden"), QHostAddress(QStringLiteral("127.0.5.91")), kTestPort);
    probe.writeDatagram(helloDatagram(), QHostAddress(QStringLiteral("127.0.5.91")), kTestPort);
    // The truncated ident is ignored, so the one reply answers the real hello. The wait ends at
    // the first reply or after 2 s.
    QEventLoop wait;
    QObject::connect(&probe, &QUdpSocket::readyRead, &wait, &QEventLoop::quit);
    QTimer::singleShot(2000, &wait, &QEventLoop::quit);
    wait.exec();
    ASSERT_TRUE(probe.hasPendingDatagrams());
    const QNetworkDatagram reply = probe.receiveDatagram();
    EXPECT_EQ(reply.data(), discoveryAnswerDatagram("Unit", "127.0.5.91", key(91)));
    EXPECT_EQ(r.hellosHeard(), 1);
    EXPECT_EQ(r.answersSent(), 1);
}

TEST_F(DiscoveryTest, SimulatedUnitsOnTheirOwnAddressesAreAllFound)
{
    // Each SimulatedUnit answers with its own name, address and key. Every entry is new, so each
    // carries newMark 1.
    const char* addresses[] = {"127.0.5.111", "127.0.5.112", "127.0.5.113"};
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    for (std::uint8_t i = 0; i < 3; ++i) {
        SimUnitOptions options;
        options.address = QString::fromLatin1(addresses[i]);
        options.name = QStringLiteral("Sim %1").arg(i + 1);
        options.key = key(static_cast<std::uint8_t>(110 + i));
        options.discoveryPort = kTestPort;
        units.push_back(std::make_unique<SimulatedUnit>(options));
        ASSERT_TRUE(units.back()->start()) << units.back()->errorText().toStdString();
    }
    // A unit started without a discovery port stays silent.
    SimUnitOptions quiet;
    quiet.address = QStringLiteral("127.0.5.114");
    quiet.key = key(114);
    SimulatedUnit silent(quiet);
    ASSERT_TRUE(silent.start()) << silent.errorText().toStdString();
    EXPECT_EQ(silent.discoveryResponder(), nullptr);

    const DiscoveryResult result = engine->run(loopback());
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(store->count(), 3);
    for (std::uint8_t i = 0; i < 3; ++i) {
        const int index = store->findByKey(key(static_cast<std::uint8_t>(110 + i)));
        ASSERT_GE(index, 0) << int(i);
        EXPECT_EQ(textOf(store->at(index).unitName), "Sim " + std::to_string(i + 1));
        EXPECT_EQ(textOf(store->at(index).addressText), addresses[i]);
        EXPECT_EQ(store->at(index).newMark, 1);
    }

    // A renamed unit answers with its new name; a stopped one no longer answers.
    setText(units[0]->configuration().device.deviceName, "Renamed");
    units[2]->stop();
    const DiscoveryResult again = engine->run(loopback());
    ASSERT_TRUE(again.completed()) << again.message.toStdString();
    EXPECT_EQ(again.units.size(), 2u);
    EXPECT_EQ(textOf(store->at(store->findByKey(key(110))).unitName), "Renamed");
    EXPECT_EQ(store->count(), 3);
}

TEST_F(DiscoveryTest, ASimulatedUnitTakesTheNetworksItIsToldToAnswer)
{
    SimUnitOptions options;
    options.address = QStringLiteral("127.0.5.121");
    options.key = key(121);
    options.discoveryPort = kTestPort;
    // discoveryFrom is handed to the responder as answerAlso. Loopback senders are answered
    // regardless, so the engine's hello is not refused.
    options.discoveryFrom = {QHostAddress::parseSubnet(QStringLiteral("10.213.0.0/24"))};
    SimulatedUnit unit(options);
    ASSERT_TRUE(unit.start()) << unit.errorText().toStdString();
    ASSERT_NE(unit.discoveryResponder(), nullptr);
    EXPECT_EQ(unit.discoveryResponder()->options().answerAlso, options.discoveryFrom);
    const DiscoveryResult result = engine->run(loopback());
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    ASSERT_EQ(result.units.size(), 1u) << "loopback senders are answered all the same";
    EXPECT_EQ(result.units[0].unitKey, key(121));
    EXPECT_EQ(unit.discoveryResponder()->hellosRefused(), 0);
}

// With no networks named, only IPv4 loopback senders are answered, including the IPv4-mapped form.
// IPv6 loopback, link-local, other ranges, the zero address and the broadcast address are all
// refused. A named /24 adds its own addresses but not the next range.
TEST(DiscoverySenders, OnlyLoopbackSendersAndTheNetworksNamedAreAnswered)
{
    DiscoveryResponderOptions options;
    const struct {
        const char* sender;
        bool answered;
    } plain[] = {
        {"127.0.0.1", true},        {"127.0.5.1", true},     {"127.255.255.254", true}, {"::ffff:127.0.0.1", true},
        {"10.213.0.1", false},      {"192.168.0.20", false}, {"128.0.0.1", false},      {"126.255.255.255", false},
        {"0.0.0.0", false},         {"::1", false},          {"fe80::1", false},        {"255.255.255.255", false},
        {"::ffff:10.0.0.1", false},
    };
    for (const auto& c : plain)
        EXPECT_EQ(answersSender(options, QHostAddress(QString::fromLatin1(c.sender))), c.answered) << c.sender;

    options.answerAlso.append(QHostAddress::parseSubnet(QStringLiteral("10.213.0.0/24")));
    const struct {
        const char* sender;
        bool answered;
    } withLab[] = {
        {"10.213.0.1", true}, {"10.213.0.254", true}, {"10.213.1.1", false}, {"127.0.0.1", true}, {"10.0.0.1", false},
    };
    for (const auto& c : withLab)
        EXPECT_EQ(answersSender(options, QHostAddress(QString::fromLatin1(c.sender))), c.answered) << c.sender;
}

TEST(SimDiscoverySwitches, EveryUnitAnswersOnTheSharedPortUnlessToldNot)
{
    // Empty pieces are dropped when splitting, so runs of spaces do not become empty arguments.
    const auto parse = [](const char* line) {
        return parseSimArguments(QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    };
    const SimCommandLine plain = parse("--address 127.0.5.1 --unit --address 127.0.5.2");
    ASSERT_EQ(plain.units.size(), 2u);
    EXPECT_EQ(plain.units[0].discoveryPort, kDiscoveryPort);
    EXPECT_EQ(plain.units[1].discoveryPort, kDiscoveryPort);

    // --discovery-port holds for its unit and every later one. --no-discovery turns off only its
    // own unit, shown by a port of 0.
    const SimCommandLine moved = parse("--discovery-port 19200 --unit --no-discovery --unit");
    ASSERT_EQ(moved.units.size(), 3u);
    EXPECT_EQ(moved.units[0].discoveryPort, 19200);
    EXPECT_EQ(moved.units[1].discoveryPort, 0);
    EXPECT_EQ(moved.units[2].discoveryPort, 19200);

    // Port 0 also turns discovery off. A port above 65535, or the switch with no value, throws.
    EXPECT_EQ(parse("--unit --discovery-port 0").units[0].discoveryPort, 0);
    EXPECT_THROW(parse("--discovery-port 65536"), SimUsageError);
    EXPECT_THROW(parse("--discovery-port"), SimUsageError);

    // Loopback senders only, unless networks are named: those hold for every unit.
    EXPECT_TRUE(plain.units[0].discoveryFrom.isEmpty());
    // Every --discovery-from network applies to all units, including units declared before the
    // switch.
    const SimCommandLine lab = parse("--discovery-from 10.213.0.0/24 --unit --discovery-from 192.0.2.0/28");
    ASSERT_EQ(lab.units.size(), 2u);
    const QList<QPair<QHostAddress, int>> both{QHostAddress::parseSubnet(QStringLiteral("10.213.0.0/24")),
                                               QHostAddress::parseSubnet(QStringLiteral("192.0.2.0/28"))};
    EXPECT_EQ(lab.units[0].discoveryFrom, both);
    EXPECT_EQ(lab.units[1].discoveryFrom, both);
    // Each network needs an IPv4 address with a prefix length of at most 32.
    for (const char* bad : {"--discovery-from", "--discovery-from 10.213.0.0", "--discovery-from fe80::/64",
                            "--discovery-from lab", "--discovery-from 10.213.0.0/33"})
        EXPECT_THROW(parse(bad), SimUsageError) << bad;
}

} // namespace
} // namespace relvo
