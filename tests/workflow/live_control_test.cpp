// LiveControl (and the ControlSession under it) against simulated units and scripted peers on 127.0.3.x: the
// exchange and its stages, the bytes of each request, every way an exchange fails, the busy refusal, the
// device-list rule with and without the session-origin marker, the decision to poll again, and the energy reset
// followed by a query.
#include "model/text_field.h"
#include "protocol/scripted_peer.h"
#include "protocol/sim_fixture.h"
#include "support/bounded_wait.h"
#include "workflow/live_control.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace relvo {
namespace {

using test::SimUnitTest;

// Short waits for the tests whose unit never answers in full.
ControlTimings quickTimings()
{
    // The reply wait is cut short so that the mute and hang-up cases end quickly. connectMs also
    // bounds the attempt at a host where nothing listens.
    ControlTimings t;
    t.link.connectMs = 2000;
    t.replyMs = 400;
    t.quietMs = 100;
    return t;
}

// Each test gets its own device list file in a fresh temporary directory, plus collectors filled
// from the signals of every session built by makeSession.
class LiveControlTest : public SimUnitTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The file does not exist yet, but loading must still succeed, and the list starts empty,
        // as the counts of 0 in later tests show.
        list = std::make_unique<DeviceListStore>(dir.filePath(QStringLiteral("units.zbxData")));
        ASSERT_TRUE(list->LoadDeviceList());
    }

    // A live control on the test's list that records what it signals.
    std::unique_ptr<LiveControl> makeSession(const ControlTimings& timings = {})
    {
        // The session receives the list as a raw pointer while the fixture keeps ownership. Each
        // session is local to its test body, so it is gone before the fixture's members are.
        auto s = std::make_unique<LiveControl>(list.get(), timings);
        // stages collects the text of every stage change. An empty text is the status bar being
        // cleared.
        QObject::connect(s.get(), &LiveControl::stageChanged,
                         [this](ExchangeStage, const QString& text) { stages << text; });
        // Every end is recorded, including refusals made before connecting. Only ends that did not
        // apply a reply add their message to errors.
        QObject::connect(s.get(), &LiveControl::finished, [this](const LiveResult& r) {
            ended.push_back(r);
            if (!r.applied())
                errors << r.control.message;
        });
        // statusApplied fires once for each reply applied, so an energy reset followed by a query
        // gives two.
        QObject::connect(s.get(), &LiveControl::statusApplied, [this](const LiveResult& r) { applied.push_back(r); });
        return s;
    }

    // Origin control panel with no saved login, as the panel's own polls are sent.
    static constexpr LiveOptions kFromPanel{RequestOrigin::ControlPanel, std::nullopt};

    // Builds a target with the factory admin credentials for a host given by address, such as one
    // with no unit or a scripted peer.
    static UnitTarget at(const char* host)
    {
        return {QString::fromLatin1(host), QString::fromLatin1(kFactoryAdminName),
                QString::fromLatin1(kFactoryPassword)};
    }

    // dir is declared before list, so by the reverse order of destruction the store is destroyed
    // before the directory holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<DeviceListStore> list;
    QStringList stages;
    QStringList errors;
    std::vector<LiveResult> applied;
    std::vector<LiveResult> ended;
};

TEST_F(LiveControlTest, AQueryShowsEveryStageAndAppliesTheReply)
{
    SimUnitOptions options;
    options.name = QStringLiteral("Closet");
    startUnit("127.0.3.1", options);
    auto session = makeSession();
    std::vector<bool> connection;
    QObject::connect(session.get(), &LiveControl::connectionChanged, [&](bool up) { connection.push_back(up); });

    // An empty request is a plain query. run returns only after the exchange has ended, which is
    // why isRunning is false at the end.
    const LiveResult r = session->run(target(), {});
    ASSERT_TRUE(r.applied()) << r.control.message.toStdString();
    // The stages arrive in this order and end with an empty text that clears the status bar.
    EXPECT_EQ(stages, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connected"),
                                   QStringLiteral("Sening Data"), QStringLiteral("Waiting for response"), QString()}));
    // A single connection opens for the exchange and closes when it ends.
    EXPECT_EQ(connection, (std::vector<bool>{true, false}));
    // 255 bytes is the full reply here; the short and cut-off replies below give fewer.
    EXPECT_EQ(r.control.replyBytes, 255);
    EXPECT_EQ(r.control.status.unitName, QStringLiteral("Closet"));
    EXPECT_TRUE(session->panel().visible);
    EXPECT_EQ(session->panel().outlets[0].checkBoxCaption, QStringLiteral("Outlet1"));
    EXPECT_EQ(session->panel().readings.current1Caption, QStringLiteral("Current (A)"));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(errors.isEmpty());

    // The query reaches the unit as one request: command 'C', selector 1, 48 bytes on the wire,
    // sent as the target's user.
    ASSERT_EQ(unit->log().size(), 1u);
    const SimLogEntry& e = unit->log()[0];
    EXPECT_EQ(e.command, 'C');
    EXPECT_EQ(e.selector, 1);
    EXPECT_EQ(e.wireLength, 48);
    EXPECT_EQ(e.user, QStringLiteral("admin"));
    EXPECT_FALSE(session->isRunning());
}

TEST_F(LiveControlTest, EachExchangeHasAConnectionOfItsOwn)
{
    startUnit("127.0.3.2");
    auto session = makeSession();
    ASSERT_TRUE(session->run(target(), {}).applied());
    ASSERT_TRUE(session->run(target(), {}).applied());
    // The second run does not reuse the first connection: the unit counts two, and the second
    // request arrives on connection 2.
    EXPECT_EQ(unit->connectionCount(), 2);
    EXPECT_EQ(unit->log()[1].connection, 2);
}

TEST_F(LiveControlTest, OnOffAndCycleSendMaskDelayAndCycleTime)
{
    startUnit("127.0.3.3");
    auto session = makeSession();
    // Mask 129 is 0x81, bits 0 and 7, so outlets 0 and 7 go to PendOn while outlet 1 stays off.
    // The 30-second delay sets the refresh interval to 30000 ms.
    const LiveResult on = session->run(target(), {ControlOperation::On, {129, 30, 7}});
    ASSERT_TRUE(on.applied()) << on.control.message.toStdString();
    EXPECT_EQ(on.refreshIntervalMs, 30000);
    EXPECT_EQ(on.control.status.outlets[0].state, kOutletPendOn);
    EXPECT_EQ(on.control.status.outlets[7].state, kOutletPendOn);
    EXPECT_EQ(on.control.status.outlets[1].state, kOutletOff);
    EXPECT_TRUE(on.pollAgain);

    const LiveResult off = session->run(target(), {ControlOperation::Off, {0, 5, 9}});
    ASSERT_TRUE(off.applied());
    EXPECT_EQ(off.refreshIntervalMs, 30000) << "Off leaves the interval";

    // Cycle with mask 0x04 puts outlet 2 into its cycle state, and here it sets the interval to
    // 1000 ms.
    const LiveResult cycle = session->run(target(), {ControlOperation::Cycle, {0x04, 0, 99}});
    ASSERT_TRUE(cycle.applied());
    EXPECT_EQ(cycle.control.status.outlets[2].state, kOutletCycle);
    EXPECT_EQ(session->refreshIntervalMs(), 1000);

    // Every control request is 48 bytes on the wire. Bytes 43 to 46 of its plain form hold the
    // selector (2 On, 3 Off, 4 Cycle), the mask, the delay and the cycle time, as given.
    const auto requests = unit->logOf(kCommandControl);
    ASSERT_EQ(requests.size(), 3u);
    const struct {
        int selector, mask, delay, cycle;
    } expected[] = {{2, 129, 30, 7}, {3, 0, 5, 9}, {4, 4, 0, 99}};
    for (std::size_t i = 0; i < 3; ++i) {
        const QByteArray& plain = requests[i].plain;
        EXPECT_EQ(requests[i].wireLength, 48);
        EXPECT_EQ(requests[i].payloadLength, 2);
        // Bytes are read through uint8_t so that 129 compares as 129 and not as a negative char.
        EXPECT_EQ(static_cast<std::uint8_t>(plain[43]), expected[i].selector);
        EXPECT_EQ(static_cast<std::uint8_t>(plain[44]), expected[i].mask);
        EXPECT_EQ(static_cast<std::uint8_t>(plain[45]), expected[i].delay);
        EXPECT_EQ(static_cast<std::uint8_t>(plain[46]), expected[i].cycle);
    }
}

TEST_F(LiveControlTest, PollingFollowsAnOutletFromPendOnToOn)
{
    startUnit("127.0.3.18");
    auto session = makeSession();
    // Mask 0x02 is outlet 1 and the delay is 1 second, so the interval drops to 1000 ms.
    const LiveResult on = session->run(target(), {ControlOperation::On, {0x02, 1, 5}});
    ASSERT_TRUE(on.applied());
    EXPECT_EQ(on.control.status.outlets[1].state, kOutletPendOn);
    ASSERT_TRUE(on.pollAgain);
    EXPECT_EQ(on.refreshIntervalMs, 1000);
    // The unit's one-second delay runs from the moment the request reached it: the panel's polls follow the
    // outlet until it has settled, each poll that still finds it pending asking for the next (bounded).
    LiveResult later;
    QElapsedTimer since;
    since.start();
    do {
        // Events run for 50 ms between polls so the simulated unit can move on. Each poll is
        // marked as the panel's own.
        test::runEventsFor(50);
        later = session->run(target(), {}, kFromPanel);
        ASSERT_TRUE(later.applied()) << later.control.message.toStdString();
        if (later.control.status.outlets[1].state != kOutletPendOn)
            break;
        EXPECT_TRUE(later.pollAgain) << "still pending: the polling goes on";
        EXPECT_EQ(session->panel().outlets[1].caption, QStringLiteral("Pend On"));
    } while (since.elapsed() < test::kBoundedWaitMs);
    EXPECT_EQ(later.control.status.outlets[1].state, kOutletOn);
    EXPECT_FALSE(later.pollAgain) << "settled: the polling stops";
    EXPECT_EQ(session->panel().outlets[1].caption, QStringLiteral("On"));
    EXPECT_EQ(session->panel().outlets[1].colour, kColourLightGreen);
}

TEST_F(LiveControlTest, BadDelayOrCycleTimeIsRefusedBeforeAnythingIsSent)
{
    startUnit("127.0.3.4");
    auto session = makeSession();
    // A cycle time of 0 is refused because the allowed range is 1 to 99. A delay of 100 is refused
    // because delays run from 0 to 99.
    const LiveResult zeroCycle = session->run(target(), {ControlOperation::Cycle, {1, 0, 0}});
    EXPECT_EQ(zeroCycle.control.outcome, ControlOutcome::InvalidInput);
    EXPECT_EQ(zeroCycle.control.message, QStringLiteral("Value must be between 1 and 99"));
    const LiveResult longDelay = session->run(target(), {ControlOperation::On, {1, 100, 5}});
    EXPECT_EQ(longDelay.control.message, QStringLiteral("A delay time (0-99) must be entered!"));
    // A fresh session starts at 1000 ms, and the refused On with delay 100 leaves that unchanged.
    EXPECT_EQ(session->refreshIntervalMs(), 1000) << "a refused On leaves the interval";
    // The refusals come before any connection: nothing is logged and no stage is shown, but each
    // still ends through finished, which gives two errors.
    EXPECT_TRUE(unit->log().empty());
    EXPECT_TRUE(stages.isEmpty());
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(LiveControlTest, RefusedCredentialsKeepThePanelAsItWas)
{
    SimUnitOptions options;
    options.name = QStringLiteral("First");
    startUnit("127.0.3.5", options);
    auto session = makeSession();
    ASSERT_TRUE(session->run(target(), {}).applied());
    const ControlPanel before = session->panel();
    // The rename and mask 0xFE, which leaves outlet 0 absent, change what the next reply carries,
    // so applying the refused reply would show on the panel.
    setText(unit->configuration().device.deviceName, "Renamed");
    unit->control().setPresentMask(0xFE);

    const LiveResult r = session->run(target(QStringLiteral("admin"), QStringLiteral("wrong")), {});
    EXPECT_EQ(r.control.outcome, ControlOutcome::Rejected);
    EXPECT_FALSE(r.applied());
    EXPECT_EQ(r.control.message, QStringLiteral("Invalid User Name or Password"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid User Name or Password")});
    EXPECT_EQ(applied.size(), 1u) << "only the first reply was applied";
    // Outlet 0 stays shown, and the readings keep the first reply's time.
    EXPECT_TRUE(session->panel().outlets[0].shown);
    EXPECT_EQ(session->panel().readings.since, before.readings.since);
    EXPECT_EQ(list->count(), 1) << "the first reply added the unit; the refused one changes nothing";
}

TEST_F(LiveControlTest, AUnitThatNeverAnswersEndsTheExchangeAsAFailureThatNamesTheAddress)
{
    const struct {
        const char* address;
        // The fault is named through a pointer to a member of SimFaults, so one loop covers both
        // the mute unit and the hang-up.
        SelectorFilter SimFaults::*fault;
        ControlOutcome outcome;
        const char* message;
    } cases[] = {
        {"127.0.3.6", &SimFaults::mute, ControlOutcome::NoResponse, "No response from 127.0.3.6"},
        {"127.0.3.7", &SimFaults::hangUp, ControlOutcome::ConnectionLost,
         "The connection to 127.0.3.7 was closed by the unit"},
    };
    for (const auto& c : cases) {
        // The collectors are cleared so each case sees only its own signals.
        errors.clear();
        stages.clear();
        applied.clear();
        startFaultyUnit(c.address, c.fault);
        auto session = makeSession(quickTimings());
        const LiveResult r = session->run(target(), {});
        EXPECT_EQ(r.control.outcome, c.outcome) << c.address;
        EXPECT_EQ(r.control.message, QString::fromLatin1(c.message));
        EXPECT_EQ(errors, QStringList{r.control.message});
        ASSERT_FALSE(stages.isEmpty()) << c.address;
        EXPECT_EQ(stages.last(), QString()) << c.address << ": the status bar is cleared";
        EXPECT_FALSE(session->panel().visible) << c.address;
        EXPECT_TRUE(applied.empty()) << c.address;
        EXPECT_EQ(list->count(), 0) << c.address;
        EXPECT_EQ(unit->log().size(), 1u) << c.address << ": the request went out";
    }
}

TEST_F(LiveControlTest, AnUnreachableUnitIsAFailureThatNamesTheHost)
{
    auto session = makeSession(quickTimings());
    const LiveResult r = session->run(at("127.0.3.250"), {}); // nothing listens there
    EXPECT_EQ(r.control.outcome, ControlOutcome::Unreachable);
    EXPECT_FALSE(r.applied());
    EXPECT_EQ(r.control.message, QStringLiteral("Could not connect to 127.0.3.250"));
    // Only the connecting stage appears before the status bar is cleared.
    EXPECT_EQ(stages, (QStringList{QStringLiteral("Connecting"), QString()}));
}

TEST_F(LiveControlTest, InvalidTargetsAreRefusedBeforeConnecting)
{
    startUnit("127.0.3.8");
    auto session = makeSession();
    struct Case {
        UnitTarget target;
        const char* message;
    };
    const Case cases[] = {
        {at("255.255.255.255"), "Invalid IP Address"},
        {at("127.0.3.8.1"), "Invalid IP Address"},
        {{QStringLiteral("127.0.3.8"), QString(), QStringLiteral("kelpo")}, "You must enter a user name and password"},
        {{QStringLiteral("127.0.3.8"), QStringLiteral("admin"), QString()}, "You must enter a user name and password"},
    };
    for (const Case& c : cases) {
        const LiveResult r = session->run(c.target, {});
        EXPECT_EQ(r.control.outcome, ControlOutcome::InvalidInput) << c.message;
        EXPECT_EQ(r.control.message, QLatin1String(c.message));
        // The energy reset is tried against the same targets and refused with the same message.
        EXPECT_EQ(session->run(c.target, {ControlOperation::ResetEnergy, {}}).control.message,
                  QLatin1String(c.message));
    }
    // None of the eight refused runs shows a stage or opens a connection.
    EXPECT_TRUE(stages.isEmpty());
    EXPECT_EQ(unit->connectionCount(), 0);
}

TEST_F(LiveControlTest, AShortReplyIsAppliedWithItsMissingBytesZero)
{
    // The shortReplies fault sends 127 bytes, and the fields past them read as zero or empty.
    startFaultyUnit("127.0.3.9", &SimFaults::shortReplies);
    auto session = makeSession(quickTimings());
    const LiveResult r = session->run(target(), {});
    ASSERT_TRUE(r.applied()) << r.control.message.toStdString();
    EXPECT_EQ(r.control.replyBytes, 127);
    EXPECT_EQ(r.control.status.outlets[0].name, QStringLiteral("Outlet1"));
    EXPECT_EQ(r.control.status.voltage, 0.0f);
    EXPECT_TRUE(r.control.status.unitName.isEmpty());
    EXPECT_FALSE(r.list.added) << "without the whole key the unit cannot be listed";
    EXPECT_EQ(list->count(), 0);
}

TEST_F(LiveControlTest, AReplyInPiecesIsGatheredWhole)
{
    SimUnitOptions options;
    // The reply arrives in 5 pieces 20 ms apart. The session must gather all 255 bytes, the key
    // among them.
    options.faults.splitPieces = 5;
    options.faults.splitGapMs = 20;
    startUnit("127.0.3.10", options);
    auto session = makeSession();
    const LiveResult r = session->run(target(), {});
    ASSERT_TRUE(r.applied());
    EXPECT_EQ(r.control.replyBytes, 255);
    EXPECT_EQ(r.control.status.key, options.key);
}

TEST_F(LiveControlTest, AReplyCutShortByTheUnitClosingIsApplied)
{
    test::ScriptedPeer peer(QStringLiteral("127.0.3.11"));
    TStatusReply sent;
    // Every byte of the reply is zeroed first, so only outlet 0 is present, and it is pending on.
    std::memset(static_cast<void*>(&sent), 0, sizeof sent);
    sent.outletPresent[0] = 1;
    sent.outletState[0] = kOutletPendOn;
    peer.script = [&](QTcpSocket* c, const QByteArray& got) {
        // The peer answers only a 48-byte request, the size of a query, with the first 40 bytes of
        // the reply, and then closes.
        if (got.size() == 48) {
            c->write(statusReplyBytes(sent).left(40));
            c->disconnectFromHost();
        }
    };
    auto session = makeSession();
    const LiveResult r = session->run(at("127.0.3.11"), {});
    ASSERT_TRUE(r.applied()) << r.control.message.toStdString();
    EXPECT_EQ(r.control.replyBytes, 40);
    // The 40 bytes include outlet 0's pending state, so another poll is asked for.
    EXPECT_TRUE(r.pollAgain);
}

TEST_F(LiveControlTest, ASecondExchangeWhileOneRunsIsRefused)
{
    startUnit("127.0.3.12");
    auto session = makeSession();
    std::optional<bool> secondStarted;
    // The second start is tried from inside the first exchange while it waits for the reply. The
    // guard allows a single attempt, because later runs emit this stage again.
    QObject::connect(session.get(), &LiveControl::stageChanged, [&](ExchangeStage stage, const QString&) {
        if (stage == ExchangeStage::WaitingForResponse && !secondStarted)
            secondStarted = session->start(target(), {ControlOperation::Off, {0xff, 0, 1}});
    });
    const LiveResult first = session->run(target(), {});
    EXPECT_TRUE(first.applied());
    // start returns false at once for the refused exchange.
    ASSERT_EQ(secondStarted, std::optional<bool>(false));
    test::runEventsFor(10); // the refusal's end comes from the event loop
    ASSERT_EQ(ended.size(), 2u) << "one end for each start, the refused one too";
    const auto busy = std::find_if(ended.begin(), ended.end(),
                                   [](const LiveResult& r) { return r.control.outcome == ControlOutcome::Busy; });
    ASSERT_NE(busy, ended.end());
    EXPECT_EQ(busy->control.message, QStringLiteral("A control request is already running"));
    // Only the first request reached the unit.
    EXPECT_EQ(unit->log().size(), 1u);
    EXPECT_TRUE(session->run(target(), {}).applied()) << "free again afterwards";
}

TEST_F(LiveControlTest, AGoodReplyFromANewUnitAddsItUnlessTheControlPanelAsked)
{
    SimUnitOptions options;
    options.name = QStringLiteral("Lab 2");
    // A chosen key, so the listed entry's key can be compared with it.
    options.key = {9, 8, 7, 6, 5, 4};
    startUnit("127.0.3.13", options);
    auto session = makeSession();

    // A panel query of an unknown unit applies the reply, but it does not add the unit and it
    // clears the session's control-panel marker.
    const LiveResult fromPanel = session->run(target(), {}, kFromPanel);
    ASSERT_TRUE(fromPanel.applied());
    EXPECT_FALSE(fromPanel.list.added);
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(session->fromControlPanel()) << "not found: the marker is cleared";

    // A plain query then adds the unit. Its key, name and address come from the reply and the
    // request, the entry is marked new, and no login is saved.
    const LiveResult login = session->run(target(), {});
    ASSERT_TRUE(login.list.added);
    ASSERT_EQ(list->count(), 1);
    const TDeviceEntry& e = list->at(login.list.index);
    EXPECT_EQ(unitKeyOf(e), options.key);
    EXPECT_EQ(textOf(e.unitName), "Lab 2");
    EXPECT_EQ(textOf(e.addressText), "127.0.3.13");
    EXPECT_EQ(e.newMark, 1);
    EXPECT_EQ(e.rebootMark, 0);
    EXPECT_TRUE(textOf(e.loginName).empty());

    // Now found at index 0, the unit is known and not added again, and the marker stays set.
    const LiveResult again = session->run(target(), {}, kFromPanel);
    EXPECT_TRUE(again.list.known);
    EXPECT_FALSE(again.list.added);
    EXPECT_EQ(again.list.index, 0);
    EXPECT_TRUE(session->fromControlPanel()) << "found: the marker keeps its value";
    EXPECT_EQ(list->count(), 1);

    // What memory holds is what the file holds.
    DeviceListStore reread(list->path());
    ASSERT_TRUE(reread.LoadDeviceList());
    EXPECT_EQ(reread.count(), 1);
}

TEST_F(LiveControlTest, TheAddDialogsSavedLoginGoesIntoTheNewEntry)
{
    startUnit("127.0.3.14");
    auto session = makeSession();
    // The Connect origin carries a saved login, and the new entry keeps it as its login name and
    // password.
    const LiveResult r = session->run(
        target(), {}, {RequestOrigin::Connect, SavedLogin{QStringLiteral("admin"), QStringLiteral("kelpo")}});
    ASSERT_TRUE(r.list.added);
    EXPECT_EQ(textOf(list->at(r.list.index).loginName), "admin");
    EXPECT_EQ(textOf(list->at(r.list.index).loginPassword), "kelpo");
}

TEST_F(LiveControlTest, ATransientShownOutletAsksToPollAgain)
{
    startUnit("127.0.3.15");
    auto session = makeSession();
    // The freshly started unit has every outlet settled, so no further poll is asked for.
    EXPECT_FALSE(session->run(target(), {}).pollAgain) << "all outlets settled";
    // Mask 0x04 with a 60-second delay holds outlet 2 in PendOn for longer than the test runs.
    unit->control().command(kOnSelector, 0x04, 60, 10);
    const LiveResult pending = session->run(target(), {});
    EXPECT_TRUE(pending.pollAgain);
    EXPECT_EQ(session->panel().outlets[2].caption, QStringLiteral("Pend On"));
    // 0xFB clears bit 2 and hides outlet 2, so its pending state no longer asks for a poll.
    unit->control().setPresentMask(0xFB);
    EXPECT_FALSE(session->run(target(), {}).pollAgain) << "a hidden outlet does not count";
}

TEST_F(LiveControlTest, TheEnergyResetIsFollowedByAQueryAndBothAreApplied)
{
    startUnit("127.0.3.16");
    auto session = makeSession();
    // The reset goes out as command 'S' with selector 16, and then a query with 'C' and selector 1
    // follows on the next connection.
    const LiveResult r = session->run(target(), {ControlOperation::ResetEnergy, {}}, kFromPanel);
    ASSERT_TRUE(r.applied()) << r.control.message.toStdString();
    ASSERT_EQ(unit->log().size(), 2u);
    EXPECT_EQ(unit->log()[0].command, 'S');
    EXPECT_EQ(unit->log()[0].selector, 16);
    EXPECT_EQ(unit->log()[0].wireLength, 48);
    EXPECT_EQ(unit->log()[1].command, 'C');
    EXPECT_EQ(unit->log()[1].selector, 1);
    EXPECT_EQ(unit->log()[0].connection + 1, unit->log()[1].connection);
    EXPECT_EQ(unit->control().energyResets(), 1);
    // Both replies are applied, the reset's own and the query's, and each carries an energy of 0.
    EXPECT_EQ(applied.size(), 2u);
    const float resetReading = applied[0].control.reply.energy;
    EXPECT_EQ(resetReading, 0.0f);
    EXPECT_EQ(r.control.status.energy, 0.0f);
    // The panel shows the energy with three decimals.
    EXPECT_EQ(session->panel().readings.energy, QStringLiteral("0.000"));
}

TEST_F(LiveControlTest, ARefusedEnergyResetSendsNoQuery)
{
    startUnit("127.0.3.17");
    auto session = makeSession();
    // With a wrong password the reset is rejected, the follow-up query is never sent, and the unit
    // counts no reset.
    const LiveResult r =
        session->run(target(QStringLiteral("admin"), QStringLiteral("nope")), {ControlOperation::ResetEnergy, {}});
    EXPECT_EQ(r.control.outcome, ControlOutcome::Rejected);
    EXPECT_EQ(unit->log().size(), 1u);
    EXPECT_EQ(unit->control().energyResets(), 0);
}

} // namespace
} // namespace relvo
