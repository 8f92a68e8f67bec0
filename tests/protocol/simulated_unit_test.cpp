// The simulated unit itself: its command line, its log, its users, and the replies no engine here checks yet
// (control status, energy reset, bad requests).
#include "model/text_field.h"
#include "protocol/status_reply.h"
#include "protocol/unit_messages.h"
#include "sim/sim_options.h"
#include "link_waits.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace relvo {
namespace {

using test::SimUnitTest;

// Splitting on single spaces while skipping empty parts means repeated spaces never yield empty
// arguments.
QStringList words(const char* line)
{
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Each --unit closes the current unit's options and opens a new group, so faults set after it do
// not reach earlier units. The second unit, given no --address, gets 127.0.0.3. A selector list
// such as 10,12 matches only those numbers, while all matches every one. The key takes six hex
// bytes, and a --user role other than admin gives a non-admin user.
TEST(SimOptions, EachUnitGroupHasItsOwnSettings)
{
    const SimCommandLine line = parseSimArguments(
        words("--address 127.0.0.9 --model 3 --name Lab --key 0a0b0c0d0e1f --split 5 --mute 10,12 --user op:pw:user "
              "--unit --silent --login-status 2 --unit --bad-firmware --users-on-restart --short all --long 3 "
              "--hang-up 7 --delay-ms 1500 "
              "--delay-on 1 --split-gap-ms 4 --refuse-set 6,7 --ignore-set 12 -v"));
    ASSERT_EQ(line.units.size(), 3u);
    const SimUnitOptions& a = line.units[0];
    EXPECT_EQ(a.address, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(a.model, 3);
    EXPECT_EQ(a.name, QStringLiteral("Lab"));
    EXPECT_EQ(a.key, (UnitKey{0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x1f}));
    EXPECT_EQ(a.faults.splitPieces, 5);
    EXPECT_TRUE(a.faults.mute.matches(10) && a.faults.mute.matches(12) && !a.faults.mute.matches(11));
    ASSERT_EQ(a.users.size(), 1u);
    EXPECT_FALSE(a.users[0].admin);
    const SimUnitOptions& b = line.units[1];
    EXPECT_EQ(b.address, QStringLiteral("127.0.0.3")) << "the second unit's default address";
    EXPECT_TRUE(b.faults.mute.all);
    EXPECT_EQ(b.faults.loginStatus, 2);
    EXPECT_EQ(b.faults.splitPieces, 1) << "faults belong to their own unit";
    EXPECT_FALSE(b.faults.usersOnRestart);
    const SimUnitOptions& c = line.units[2];
    EXPECT_TRUE(c.faults.badFirmware);
    EXPECT_TRUE(c.faults.usersOnRestart);
    EXPECT_TRUE(c.faults.shortReplies.all);
    EXPECT_TRUE(c.faults.longReplies.matches(3));
    EXPECT_TRUE(c.faults.hangUp.matches(7));
    EXPECT_EQ(c.faults.replyDelayMs, 1500);
    EXPECT_TRUE(c.faults.delayOn.matches(1) && !c.faults.delayOn.matches(2));
    EXPECT_EQ(c.faults.splitGapMs, 4);
    EXPECT_TRUE(c.faults.refuseSets.matches(6) && c.faults.refuseSets.matches(7) && !c.faults.refuseSets.matches(12));
    EXPECT_TRUE(c.faults.ignoreSets.matches(12) && !c.faults.ignoreSets.matches(6));
    EXPECT_TRUE(a.faults.ignoreSets.empty() && b.faults.refuseSets.empty());
    EXPECT_TRUE(line.verbose);
}

// The cases cover a switch with no value, a value out of range or unreadable, a short key and an
// unknown switch. In every case parsing throws SimUsageError, and the message must contain the
// offending switch, which is the first word.
TEST(SimOptions, BadWordsAreRefusedByName)
{
    for (const char* bad : {"--model 16", "--key 0a0b", "--key zz0b0c0d0e0f", "--address nowhere", "--split",
                            "--user nopassword", "--mute x", "--ignore-set", "--refuse-set 300", "--frobnicate"}) {
        try {
            parseSimArguments(words(bad));
            ADD_FAILURE() << bad << " was taken";
        } catch (const SimUsageError& e) {
            const QString first = words(bad).first();
            EXPECT_TRUE(QString::fromLatin1(e.what()).contains(first)) << e.what();
        }
    }
}

// --help only sets the flag rather than throwing. The usage text is then checked switch by switch,
// including --verbose, whose short form -v appears above.
TEST(SimOptions, TheHelpNamesEverySwitch)
{
    EXPECT_TRUE(parseSimArguments(words("--help")).help);
    const QString usage = simUsage();
    for (const char* option :
         {"--address",      "--model",      "--name",   "--key",          "--user",         "--unit",
          "--delay-ms",     "--delay-on",   "--silent", "--mute",         "--hang-up",      "--split",
          "--split-gap-ms", "--short",      "--long",   "--login-status", "--bad-firmware", "--users-on-restart",
          "--refuse-set",   "--ignore-set", "--verbose"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
}

class SimulatedUnitTest : public SimUnitTest {
protected:
    // One exchange over a link of its own.
    LinkReply ask(const TRequestBlock& block, std::size_t plainLength, std::size_t expected)
    {
        UnitLink link;
        EXPECT_TRUE(test::openAndWait(link, unit->address()));
        return test::exchangeAndWait(link, block, plainLength, {expected, kShortReplyMs, 0});
    }

    // The status is zero-filled before copying, and the copy never exceeds either size. A short
    // reply leaves the rest zero, and the size check reports the mismatch.
    static TStatusReply asStatus(const LinkReply& reply)
    {
        TStatusReply s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        EXPECT_EQ(reply.bytes.size(), static_cast<qsizetype>(sizeof s));
        std::memcpy(&s, reply.bytes.constData(), std::min<std::size_t>(sizeof s, reply.bytes.size()));
        return s;
    }
};

// Model 7 defaults give two inlets, a modem and a single admin user. The IP setting follows the
// listening address. Authentication is case-sensitive, so a password differing only in case is
// rejected as bad credentials.
TEST_F(SimulatedUnitTest, ItStartsWithTheFactoryDefaultsOfItsModel)
{
    SimUnitOptions options;
    options.model = 7;
    options.name = QStringLiteral("Lab");
    SimulatedUnit& u = startUnit("127.0.1.90", options);
    const TConfigRecord& c = u.configuration();
    EXPECT_EQ(textOf(c.device.deviceName), "Lab");
    EXPECT_EQ(c.version.inletCount, 2);
    EXPECT_EQ(c.version.hasModem, 1);
    EXPECT_EQ(c.version.userCount, 1);
    EXPECT_EQ(textOf(c.users[0].name), "admin");
    EXPECT_EQ(textOf(c.users[0].password), "kelpo");
    EXPECT_EQ(textOf(c.ip.ipAddress), "127.0.1.90");
    EXPECT_EQ(u.authenticate(QStringLiteral("admin"), QStringLiteral("kelpo")), kStatusAccepted);
    EXPECT_EQ(u.authenticate(QStringLiteral("admin"), QStringLiteral("Kelpo")), kStatusBadCredentials);
}

// A third unit on an address already in use fails to start, and its error names that address. The
// control request reaches only the second unit: its name comes back and only its log grows.
TEST_F(SimulatedUnitTest, TwoUnitsOnTwoAddressesAreIndependent)
{
    const auto options = [](const char* address, int model, const char* name) {
        SimUnitOptions o;
        o.address = QString::fromLatin1(address);
        o.model = model;
        o.name = QString::fromLatin1(name);
        return o;
    };
    SimulatedUnit first(options("127.0.1.91", 0, "One"));
    SimulatedUnit second(options("127.0.1.92", 2, "Two"));
    ASSERT_TRUE(first.start()) << first.errorText().toStdString();
    ASSERT_TRUE(second.start()) << second.errorText().toStdString();
    SimulatedUnit clash(options("127.0.1.91", 0, ""));
    EXPECT_FALSE(clash.start());
    EXPECT_TRUE(clash.errorText().contains(QStringLiteral("127.0.1.91")));

    UnitLink link;
    ASSERT_TRUE(test::openAndWait(link, QStringLiteral("127.0.1.92")));
    const TStatusReply s = asStatus(test::exchangeAndWait(link, makeRequest(kCommandControl, "admin", "kelpo", 1), 45,
                                                          {kStatusReplyLength, kShortReplyMs, 0}));
    EXPECT_EQ(textOf(s.unitName), "Two");
    EXPECT_TRUE(first.log().empty());
    EXPECT_EQ(second.log().size(), 1u);
}

// Sending the unit's own web block back as a set request is answered with two zero bytes, an
// accepted status. The log records the 4-byte payload and a wire length of 64, which is the 49
// plain bytes rounded up to 16-byte blocks.
TEST_F(SimulatedUnitTest, EveryDecodedRequestIsLogged)
{
    startUnit("127.0.1.93");
    TRequestBlock block = makeRequest(kCommandSet, "admin", "kelpo", 7);
    std::memcpy(block.payload, &unit->configuration().web, sizeof(TWebSettings));
    const LinkReply r = ask(block, 49, 2);
    EXPECT_EQ(r.bytes, QByteArray("\0\0", 2));
    ASSERT_EQ(unit->log().size(), 1u);
    const SimLogEntry& e = unit->log()[0];
    EXPECT_EQ(e.command, 'S');
    EXPECT_EQ(e.selector, 7);
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.user, QStringLiteral("admin"));
    EXPECT_EQ(e.payloadLength, 4);
    EXPECT_EQ(e.wireLength, 64);
    EXPECT_EQ(e.status, 0);
    EXPECT_GE(e.repliedNs, e.receivedNs);
}

// The last makeRequest argument is an outlet mask: 0x81 sets bits 0 and 7. Two payload bytes make
// the plain length 47, which still fits in 48 wire bytes. The reply echoes the unit's name and
// key, and model 0 reports its missing second meter as kSingleMeterMark.
TEST_F(SimulatedUnitTest, ControlRequestsAnswerWithTheStatusReply)
{
    SimUnitOptions options;
    options.key = {1, 2, 3, 4, 5, 6};
    options.name = QStringLiteral("Closet");
    startUnit("127.0.1.94", options);

    TRequestBlock on = makeRequest(kCommandControl, "admin", "kelpo", 2, 0x81); // outlets 1 and 8
    on.payload[0] = 5;
    on.payload[1] = 9;
    const TStatusReply s = asStatus(ask(on, 47, kStatusReplyLength));
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.outletState[0], kOutletPendOn) << "on after the request's delay of 5 s";
    EXPECT_EQ(s.outletState[1], kOutletOff);
    EXPECT_EQ(s.outletState[7], kOutletPendOn);
    EXPECT_EQ(s.outletPresent[3], 1);
    EXPECT_EQ(textOf(s.outletName[0]), "Outlet1");
    EXPECT_EQ(textOf(s.unitName), "Closet");
    EXPECT_EQ(std::vector<std::uint8_t>(s.unitKey, s.unitKey + 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    const float current2 = s.current2;
    EXPECT_EQ(current2, kSingleMeterMark) << "model 0 has one meter";
    EXPECT_EQ(unit->log()[0].wireLength, 48);

    // A wrong password on a control request still gets a full status reply, with a nonzero result.
    const TStatusReply refused = asStatus(ask(makeRequest(kCommandControl, "admin", "nope", 1), 45, 255));
    EXPECT_NE(refused.result, 0);
}

// The energy reset travels as a set request with its own selector. The answer is a status reply
// rather than two status bytes, and it shows zero energy and one reset on the unit's control.
TEST_F(SimulatedUnitTest, TheEnergyResetAnswersWithAStatusReply)
{
    startUnit("127.0.1.95");
    const TStatusReply s = asStatus(ask(makeRequest(kCommandSet, "admin", "kelpo", kEnergyResetSelector), 45, 255));
    EXPECT_EQ(s.result, 0);
    const float energy = s.energy;
    EXPECT_EQ(energy, 0.0f);
    EXPECT_EQ(unit->control().energyResets(), 1);
    EXPECT_EQ(unit->log()[0].wireLength, 48);
}

// Outlet 9, selector 30 and user slot 16 each get the two-byte status 1 instead of a section
// reply. The refused user write leaves userCount at 1.
TEST_F(SimulatedUnitTest, RequestsOutsideTheSectionsAreRefusedWithAStatus)
{
    startUnit("127.0.1.96");
    EXPECT_EQ(ask(makeRequest(kCommandGet, "admin", "kelpo", 3, 9), 45, 48).bytes, QByteArray("\1\0", 2))
        << "there is no outlet 9";
    EXPECT_EQ(ask(makeRequest(kCommandGet, "admin", "kelpo", 30, 0), 45, 48).bytes, QByteArray("\1\0", 2));
    TRequestBlock user = makeRequest(kCommandSet, "admin", "kelpo", 4);
    user.payload[0] = 16; // no such slot
    EXPECT_EQ(ask(user, 168, 2).bytes, QByteArray("\1\0", 2));
    EXPECT_EQ(unit->configuration().version.userCount, 1);
}

// A non-admin user is refused a get with status 3, the same status the first-step test above reads
// as a status reply. The same user's control request still succeeds with result 0.
TEST_F(SimulatedUnitTest, AUserWithTheUserRoleMayControlButNotConfigure)
{
    SimUnitOptions options;
    options.users.push_back({QStringLiteral("guest"), QStringLiteral("pw"), false});
    startUnit("127.0.1.97", options);
    EXPECT_EQ(ask(makeRequest(kCommandGet, "guest", "pw", 2), 45, 64).bytes, QByteArray("\3\0", 2));
    EXPECT_EQ(asStatus(ask(makeRequest(kCommandControl, "guest", "pw", 1), 45, 255)).result, 0);
}

} // namespace
} // namespace relvo
