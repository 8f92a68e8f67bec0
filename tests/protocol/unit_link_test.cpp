// UnitLink against a scripted peer: the bytes it sends, and how it gathers replies that come whole, split, as a
// 2-byte status, late, too long or not at all.
#include "protocol/unit_link.h"
#include "protocol/unit_messages.h"
#include "link_waits.h"
#include "scripted_peer.h"

#include <QElapsedTimer>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace relvo {
namespace {

using test::ScriptedPeer;

// Fills n bytes with consecutive values starting at first, so a lost, repeated or reordered piece
// changes the compared bytes.
QByteArray pattern(int n, char first)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(first + i);
    return b;
}

TRequestBlock sampleBlock()
{
    // A Get request with fixed credentials; the two numbers go into the one-byte head values,
    // which the next test locates for its own values.
    return makeRequest(kCommandGet, UnitTarget{{}, QStringLiteral("admin"), QStringLiteral("kelpo")}, 3, 1);
}

TEST(RequestBlock, HeadFieldsLandAtTheirOffsets)
{
    // The head holds the command byte at 0, a 21-byte name field at 1, a 21-byte password field at
    // 22 and two one-byte values at 43 and 44.
    const TRequestBlock b = makeRequest(kCommandSet, "admin", "kelpo", 9, 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&b);
    EXPECT_EQ(bytes[0], 'S');
    // Compares six bytes so that the zero after the five characters is checked too.
    EXPECT_EQ(std::memcmp(bytes + 1, "admin", 6), 0);
    EXPECT_EQ(std::memcmp(bytes + 22, "kelpo", 6), 0);
    EXPECT_EQ(bytes[43], 9);
    EXPECT_EQ(bytes[44], 4);
    // Every byte from the end of the head to the end of the block must be zero.
    for (std::size_t i = kRequestHeadSize; i < sizeof b; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(RequestBlock, EmptyPasswordIsAZeroByteAtOffset22)
{
    const TRequestBlock b = makeRequest(kCommandGet, "admin", "", 1);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&b)[22], 0);
}

TEST(RequestBlock, OverlongCredentialsNeverLeaveTheirFields)
{
    const std::string longName(30, 'n');
    const std::string longPass(30, 'p');
    // Thirty characters are cut so that each field keeps its last byte as a zero: the name's 21
    // bytes end at 21 and the password's at 42.
    const TRequestBlock b = makeRequest(kCommandGet, longName, longPass, 7);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&b);
    EXPECT_EQ(bytes[21], 0);   // the name's terminator, last byte of its field
    EXPECT_EQ(bytes[22], 'p'); // the password's field starts untouched by the name
    EXPECT_EQ(bytes[42], 0);
    EXPECT_EQ(bytes[43], 7);
}

TEST(RequestBlock, CredentialsOfMoreThanTwentyCharactersAreRefused)
{
    const QString twenty(20, QLatin1Char('a'));
    const QString twentyOne(21, QLatin1Char('a'));
    // Twenty characters is the longest length accepted, and one more in either field gives that
    // field's own message.
    EXPECT_TRUE(credentialsProblem({{}, twenty, twenty}).isEmpty());
    EXPECT_EQ(credentialsProblem({{}, twentyOne, QStringLiteral("x")}), QString::fromLatin1(msg::kUserNameTooLong));
    EXPECT_EQ(credentialsProblem({{}, QStringLiteral("x"), twentyOne}), QString::fromLatin1(msg::kPasswordTooLong));
}

TEST(RequestBlock, WireLengthRoundsUpToWholeCipherBlocks)
{
    // Lengths round up to the next multiple of 16: 45 and 47 become 48, 49 becomes 64, and 541
    // becomes 34 × 16 = 544.
    EXPECT_EQ(wireLength(45), 48u);
    EXPECT_EQ(wireLength(47), 48u);
    EXPECT_EQ(wireLength(48), 48u);
    EXPECT_EQ(wireLength(49), 64u);
    EXPECT_EQ(wireLength(541), 544u);
}

class UnitLinkTest : public ::testing::Test {
protected:
    // Opens a link to a peer on the given address, answered by script.
    void start(const char* address, ScriptedPeer::Script script = {})
    {
        // Each test gets its own loopback address for its peer and its link.
        host = QString::fromLatin1(address);
        peer = std::make_unique<ScriptedPeer>(host);
        peer->script = std::move(script);
        ASSERT_TRUE(test::openAndWait(link, host)) << link.errorText().toStdString();
    }

    // One exchange with the peer, waited for.
    LinkReply ask(std::size_t expected, int limitMs, std::size_t plainLength = 45)
    {
        // The third timing value is the quiet time. This helper leaves it at zero;
        // TheQuietTimeEndsAReplyThatStopsShort sets one.
        return test::exchangeAndWait(link, sampleBlock(), plainLength, {expected, limitMs, 0});
    }

    QString host;
    std::unique_ptr<ScriptedPeer> peer;
    UnitLink link;
};

TEST_F(UnitLinkTest, SendsTheRoundedLengthEncipheredWithZeroPadding)
{
    start("127.0.1.1");
    // The caller's block holds bytes past the plain length, as a longer earlier request would leave them.
    TRequestBlock block = sampleBlock();
    // If the link sent block bytes past the plain length instead of zeros, 0xA5 in the payload
    // would show up in the padding.
    std::memset(block.payload, 0xA5, sizeof block.payload);

    struct Case {
        std::size_t plain, wire;
    };
    // Plain lengths on both sides of a 16-byte boundary, plus the largest block: 59 rounds to 64
    // and 541 to 544.
    for (const Case c : {Case{45, 48}, Case{48, 48}, Case{49, 64}, Case{59, 64}, Case{541, 544}}) {
        // The peer stays silent: each exchange ends at its limit, and the next goes over a new connection.
        const LinkReply none = test::exchangeAndWait(link, block, c.plain, {16, 100, 0});
        EXPECT_EQ(none.end, ReplyEnd::TimedOut);
        const QByteArray wire = peer->received.last();
        ASSERT_EQ(wire.size(), static_cast<qsizetype>(c.wire)) << c.plain;
        // The first plain bytes must match the block, and the bytes up to the wire length must be
        // zero even though the block holds 0xA5 there.
        const QByteArray plain = ScriptedPeer::decipher(wire);
        EXPECT_EQ(std::memcmp(plain.constData(), &block, c.plain), 0) << c.plain;
        for (std::size_t i = c.plain; i < c.wire; ++i)
            EXPECT_EQ(plain[static_cast<qsizetype>(i)], 0) << "padding byte " << i << " of " << c.plain;
    }
}

TEST_F(UnitLinkTest, GathersAReplySplitIntoPieces)
{
    const QByteArray reply = pattern(48, 'A');
    start("127.0.1.2", [&](QTcpSocket* c, const QByteArray&) {
        // Three pieces of 5, 20 and 23 bytes, 20 ms apart, which add up to the 48 bytes asked for.
        ScriptedPeer::writePieces(c, {reply.left(5), reply.mid(5, 20), reply.mid(25)}, 20);
    });
    const LinkReply r = ask(48, kShortReplyMs);
    EXPECT_EQ(r.end, ReplyEnd::Complete);
    EXPECT_EQ(r.bytes, reply);
}

TEST_F(UnitLinkTest, ASplitReplyWhoseFirstPieceIsTwoBytesIsNotTakenForAStatus)
{
    const QByteArray reply = pattern(16, 'a');
    start("127.0.1.3", [&](QTcpSocket* c, const QByteArray&) {
        // The rest follows a third of the settle time later, before a two-byte status could
        // settle, so the link must keep gathering up to 16 bytes.
        ScriptedPeer::writePieces(c, {reply.left(2), reply.mid(2)}, kStatusSettleMs / 3);
    });
    const LinkReply r = ask(16, kShortReplyMs);
    EXPECT_EQ(r.end, ReplyEnd::Complete);
    EXPECT_EQ(r.bytes, reply);
}

TEST_F(UnitLinkTest, TwoBytesFollowedByQuietAreAStatusReply)
{
    start("127.0.1.4", [](QTcpSocket* c, const QByteArray&) { c->write(QByteArray("\x02\x00", 2)); });
    // The limit is ten times the long reply limit, so only the settle time can end the wait
    // sooner.
    const int farLimit = 10 * kLongReplyMs;
    const LinkReply r = ask(16, farLimit);
    EXPECT_EQ(r.end, ReplyEnd::Status);
    EXPECT_EQ(r.bytes, QByteArray("\x02\x00", 2));
    EXPECT_LT(r.elapsedMs, farLimit) << "the settle time, not the reply limit, decides a status";
}

TEST_F(UnitLinkTest, NoReplyEndsAtTheLimit)
{
    start("127.0.1.5");
    // The peer never answers, so the exchange ends TimedOut with no bytes and no earlier than its
    // limit.
    const LinkReply r = ask(16, kShortReplyMs);
    EXPECT_EQ(r.end, ReplyEnd::TimedOut);
    EXPECT_FALSE(r.arrived());
    EXPECT_GE(r.elapsedMs, kShortReplyMs);
}

TEST_F(UnitLinkTest, AHangUpEndsTheWaitEarly)
{
    // The peer closes the connection as soon as the request arrives.
    start("127.0.1.6", [](QTcpSocket* c, const QByteArray&) { c->disconnectFromHost(); });
    const int farLimit = 10 * kLongReplyMs;
    const LinkReply r = ask(16, farLimit);
    EXPECT_EQ(r.end, ReplyEnd::Closed);
    EXPECT_FALSE(r.arrived());
    EXPECT_LT(r.elapsedMs, farLimit) << "the hang-up, not the reply limit, ends the wait";
}

TEST_F(UnitLinkTest, SurplusBytesOfAnOverlongReplyNeverReachTheNextReply)
{
    int asked = 0;
    start("127.0.1.7", [&](QTcpSocket* c, const QByteArray& all) {
        // Acts only when the bytes received so far form whole 48-byte requests; 48 is the wire
        // length of a 45-byte plain request.
        if (all.size() % 48 != 0)
            return;
        ++asked;
        if (asked == 1) { // an over-long reply whose stray bytes come a little later
            // Sends the sixteen bytes asked for plus four extra at once, and twelve more 30 ms
            // later, after the first reply is already complete.
            c->write(pattern(16, 'a') + pattern(4, 'x'));
            QTimer::singleShot(30, c, [c] { c->write(pattern(12, 'y')); });
        } else {
            c->write(pattern(16, 'A'));
        }
    });
    // The link returns exactly the 16 bytes asked for; none of the 16 surplus bytes may begin the
    // second reply.
    EXPECT_EQ(ask(16, kShortReplyMs).bytes, pattern(16, 'a'));
    const LinkReply second = ask(16, kShortReplyMs);
    EXPECT_EQ(second.end, ReplyEnd::Complete);
    EXPECT_EQ(second.bytes, pattern(16, 'A'));
    EXPECT_EQ(peer->connections.size(), 2) << "the request after an over-long reply goes over a fresh connection";
}

TEST_F(UnitLinkTest, ALateReplyNeverAnswersTheNextRequest)
{
    // The peer answers each request 300 ms late on the connection it came on.
    start("127.0.1.8", [](QTcpSocket* c, const QByteArray& all) {
        const char tag = static_cast<char>('a' + all.size() / 48);
        // Answers 300 ms after the request, later than the 100 ms limit of the first exchange.
        QTimer::singleShot(300, c, [c, tag] { c->write(QByteArray(16, tag)); });
    });
    EXPECT_EQ(ask(16, 100).end, ReplyEnd::TimedOut);
    const LinkReply second = ask(16, kShortReplyMs);
    EXPECT_EQ(peer->connections.size(), 2) << "the request after a time-out goes over a fresh connection";
    ASSERT_EQ(second.end, ReplyEnd::Complete);
    // The late answer to the first request arrives on the first connection while the second
    // exchange waits; only bytes from the second connection may fill the second reply.
    EXPECT_EQ(second.bytes, QByteArray(16, 'b')) << "the answer to the second request, from its own connection";
}

TEST_F(UnitLinkTest, AnExchangeAfterCloseFailsAndOneOfABadLengthThrows)
{
    start("127.0.1.9");
    // 44 is one byte short of the 45-byte head, and kRequestBlockSize + 1 is past the block. Both
    // are argument errors thrown from the call itself.
    EXPECT_THROW(link.exchange(sampleBlock(), 44, {}), std::invalid_argument);
    EXPECT_THROW(link.exchange(sampleBlock(), kRequestBlockSize + 1, {}), std::invalid_argument);
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(ask(16, kShortReplyMs).end, ReplyEnd::Closed);
    EXPECT_EQ(peer->connections.size(), 1) << "a closed link does not connect again";
}

TEST_F(UnitLinkTest, RepliesComeFromTheEventLoopAndACloseDropsTheOneUnderWay)
{
    start("127.0.1.12", [](QTcpSocket* c, const QByteArray&) { c->write(QByteArray(16, 'r')); });
    int replies = 0;
    QObject::connect(&link, &UnitLink::replied, [&](const LinkReply&) { ++replies; });
    // Starts an exchange without waiting for it; the result may arrive only through replied.
    link.exchange(sampleBlock(), 45, {16, kShortReplyMs, 0});
    EXPECT_EQ(replies, 0) << "never from inside the call";
    // Starting a second exchange while the first is under way is a logic error.
    EXPECT_THROW(link.exchange(sampleBlock(), 45, {}), std::logic_error) << "one exchange at a time";
    link.close();
    // Runs the event loop long enough for the peer's 16 bytes to arrive, so a reply that close()
    // had not dropped would be counted.
    test::runEventsFor(100);
    EXPECT_EQ(replies, 0) << "nothing is reported for an exchange that close() dropped";
}

TEST_F(UnitLinkTest, TheQuietTimeEndsAReplyThatStopsShort)
{
    start("127.0.1.13", [](QTcpSocket* c, const QByteArray&) { c->write(QByteArray(40, 'q')); });
    // Asks for up to 255 bytes with a far limit and a 100 ms quiet time. The peer sends 40 bytes
    // and then stops, so the quiet time ends the exchange with those 40 bytes.
    const LinkReply r = test::exchangeAndWait(link, sampleBlock(), 45, {255, 10 * kLongReplyMs, 100});
    EXPECT_EQ(r.end, ReplyEnd::Quiet);
    EXPECT_EQ(r.bytes, QByteArray(40, 'q'));
    EXPECT_LT(r.elapsedMs, 10 * kLongReplyMs);
}

TEST(UnitLinkOpen, AnAddressWithoutAUnitIsReportedByName)
{
    UnitLink link;
    // No peer listens at this address, so the open fails and the error text names the address.
    EXPECT_FALSE(test::openAndWait(link, QStringLiteral("127.0.1.10")));
    EXPECT_EQ(link.errorText(), QStringLiteral("Could not connect to 127.0.1.10"));
    EXPECT_FALSE(link.isOpen());
}

TEST(UnitLinkOpen, AConnectionThatIsNeverAcceptedEndsAtTheConnectLimit)
{
    // A listener with a full accept queue drops further connection attempts unanswered, like a unit that is
    // switched off.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The listener sits on the unit port at an address of its own.
    a.sin_port = htons(kUnitPort);
    ::inet_pton(AF_INET, "127.0.1.11", &a.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // A backlog of 0 asks for the smallest accept queue the system allows.
    ASSERT_EQ(::listen(fd, 0), 0);
    std::vector<std::unique_ptr<UnitLink>> fillers;
    // The fillers use a 200 ms connect limit, unlike the link under test, which keeps the default.
    LinkTimings quick;
    quick.connectMs = 200;
    for (int i = 0; i < 4; ++i) { // fill the queue; later attempts stay unanswered
        fillers.push_back(std::make_unique<UnitLink>(quick));
        fillers.back()->open(QStringLiteral("127.0.1.11"));
    }

    UnitLink link;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(test::openAndWait(link, QStringLiteral("127.0.1.11")));
    // The failed open takes at least the full connect wait.
    EXPECT_GE(clock.elapsed(), kConnectWaitMs);
    EXPECT_EQ(link.errorText(), QStringLiteral("Could not connect to 127.0.1.11"));
    ::close(fd);
}

TEST(UnitLinkPacing, WaitMoreThanLetsMoreThanTheGivenTimePass)
{
    QElapsedTimer since;
    since.start();
    // waitMoreThan must let strictly more than the given milliseconds pass.
    waitMoreThan(since, kUserPacingMs);
    EXPECT_GT(since.elapsed(), kUserPacingMs);
}

} // namespace
} // namespace relvo
