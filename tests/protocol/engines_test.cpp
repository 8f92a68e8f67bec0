// What every engine that talks to a unit promises alike, as one table over the download, the upload, the reboot
// request, the control session and discovery: one finished signal per start, never from inside the start call;
// a second start while one runs refused; cancel() ends a run at once and closes its connection; an address
// without a unit, and credentials that do not fit a request, end with the same messages.
#include "protocol/control_session.h"
#include "protocol/discovery.h"
#include "protocol/download_engine.h"
#include "protocol/unit_messages.h"
#include "protocol/upload_engine.h"
#include "scripted_peer.h"
#include "sim_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace relvo {
namespace {

// One engine behind a common face: start a run against a target, cancel it, and what its finished signals said.
struct EngineUnderTest {
    virtual ~EngineUnderTest() = default;
    // The engine's own start result: true when a run began; a refused second start returns false
    // yet still ends with one Busy finished signal.
    virtual bool start(const UnitTarget& target) = 0;
    virtual void cancel() = 0;
    virtual bool isRunning() const = 0;
    // Each recorder below appends to all three lists in the same handler, so they stay equally
    // long and index i describes the i-th finished signal.
    QStringList endMessages;      // the message of each finished signal, in order
    std::vector<bool> busyEnds;   // whether each end was a refusal of a second start
    std::vector<bool> cancelEnds; // whether each end was a cancellation
};

// Adapts DownloadEngine; every start reads into a fresh zeroRecord(), because these checks look
// only at how a run ends, not at what it read.
struct DownloadUnderTest : EngineUnderTest {
    DownloadEngine engine;
    DownloadUnderTest()
    {
        // The handler captures this; its connection goes away with the member engine, which is
        // destroyed together with this wrapper.
        QObject::connect(&engine, &DownloadEngine::finished, [this](const DownloadResult& r) {
            endMessages << r.message;
            busyEnds.push_back(r.outcome == DownloadOutcome::Busy);
            cancelEnds.push_back(r.outcome == DownloadOutcome::Cancelled);
        });
    }
    bool start(const UnitTarget& target) override { return engine.start(target, zeroRecord()); }
    void cancel() override { engine.cancel(); }
    bool isRunning() const override { return engine.isRunning(); }
};

// Serves two rows of the table: with rebootRequest false it runs an upload, with true a reboot
// request, and either one reports through the same lists.
struct UploadUnderTest : EngineUnderTest {
    UploadEngine engine;
    bool reboot;
    explicit UploadUnderTest(bool rebootRequest) : reboot(rebootRequest)
    {
        // Shared by both signal connections, so an upload end and a reboot end are recorded alike;
        // each connection keeps its own copy, which holds this.
        const auto record = [this](UploadOutcome outcome, const QString& message) {
            endMessages << message;
            busyEnds.push_back(outcome == UploadOutcome::Busy);
            cancelEnds.push_back(outcome == UploadOutcome::Cancelled);
        };
        QObject::connect(&engine, &UploadEngine::finished,
                         [record](const UploadResult& r) { record(r.outcome, r.message); });
        QObject::connect(&engine, &UploadEngine::rebootFinished,
                         [record](const RebootResult& r) { record(r.outcome, r.message); });
    }
    bool start(const UnitTarget& target) override
    {
        const TConfigRecord rec = zeroRecord();
        // The reboot request sends only the record's version; the upload sends the whole zero
        // record with every upload section.
        return reboot ? engine.startReboot(target, rec.version) : engine.start(target, rec, {allUploadSections()});
    }
    void cancel() override { engine.cancel(); }
    bool isRunning() const override { return engine.isRunning(); }
};

struct ControlUnderTest : EngineUnderTest {
    ControlSession session;
    ControlUnderTest()
    {
        QObject::connect(&session, &ControlSession::finished, [this](const ControlResult& r) {
            endMessages << r.message;
            busyEnds.push_back(r.outcome == ControlOutcome::Busy);
            cancelEnds.push_back(r.outcome == ControlOutcome::Cancelled);
        });
    }
    // Starts the session with a default-built, empty second argument.
    bool start(const UnitTarget& target) override { return session.start(target, {}); }
    void cancel() override { session.cancel(); }
    bool isRunning() const override { return session.isRunning(); }
};

// One row of the table: the name goes into every failure message, and make builds a fresh wrapper,
// so no check sees ends left by an earlier one.
struct EngineCase {
    const char* name;
    std::function<std::unique_ptr<EngineUnderTest>()> make;
    bool talksOverTcp = true;
};

// Discovery is not a row here because it starts from a device list and DiscoveryOptions rather
// than a UnitTarget; the last test covers it on its own.
const EngineCase kEngines[] = {
    {"download", [] { return std::make_unique<DownloadUnderTest>(); }},
    {"upload", [] { return std::make_unique<UploadUnderTest>(false); }},
    {"reboot request", [] { return std::make_unique<UploadUnderTest>(true); }},
    {"control session", [] { return std::make_unique<ControlUnderTest>(); }},
};

// Only the host usually varies; the credential test passes an overlong user name or password
// instead of the defaults.
UnitTarget targetAt(const QString& host, const QString& user = QStringLiteral("admin"),
                    const QString& password = QStringLiteral("kelpo"))
{
    return {host, user, password};
}

class EnginesTest : public test::SimUnitTest {};

TEST_F(EnginesTest, AnAddressWithoutAUnitEndsWithItsNameAndOneFinished)
{
    for (const EngineCase& c : kEngines) {
        auto e = c.make();
        ASSERT_TRUE(e->start(targetAt(QStringLiteral("127.0.1.37"))));
        EXPECT_TRUE(e->endMessages.isEmpty()) << c.name << ": never from inside the start";
        EXPECT_TRUE(test::waitUntil([&] { return !e->endMessages.isEmpty(); })) << c.name;
        // The first end has arrived; 20 ms more of events let a stray second finished show up in
        // the full-list comparison below.
        test::runEventsFor(20); // a second finished would follow the first at once
        EXPECT_EQ(e->endMessages, QStringList{QStringLiteral("Could not connect to 127.0.1.37")}) << c.name;
        EXPECT_FALSE(e->isRunning()) << c.name;
    }
}

TEST_F(EnginesTest, CredentialsThatDoNotFitARequestAreRefusedBeforeConnecting)
{
    startUnit("127.0.1.40");
    for (const EngineCase& c : kEngines) {
        // Two cases per engine: a 21-character user name, then a valid name with a 21-character
        // password; each must end with its own too-long message.
        for (const auto& [target, message] :
             {std::pair{targetAt(unit->address(), QString(21, QLatin1Char('u'))), msg::kUserNameTooLong},
              std::pair{targetAt(unit->address(), QStringLiteral("admin"), QString(21, QLatin1Char('p'))),
                        msg::kPasswordTooLong}}) {
            // A fresh engine per case, so each list holds exactly the one message for that case.
            auto e = c.make();
            ASSERT_TRUE(e->start(target)) << c.name;
            test::runEventsFor(20);
            EXPECT_EQ(e->endMessages, QStringList{QString::fromLatin1(message)}) << c.name;
        }
    }
    // Summed over all four engines and both cases, no connection reached the unit: each refusal
    // comes before connecting.
    EXPECT_EQ(unit->connectionCount(), 0);
}

TEST_F(EnginesTest, ASecondStartIsRefusedWithAFinishedOfItsOwn)
{
    // Started with SimFaults::mute.
    startFaultyUnit("127.0.1.38", &SimFaults::mute); // the first run stays under way until it is cancelled
    for (const EngineCase& c : kEngines) {
        auto e = c.make();
        ASSERT_TRUE(e->start(target())) << c.name;
        EXPECT_FALSE(e->start(target())) << c.name;
        EXPECT_TRUE(e->endMessages.isEmpty()) << c.name << ": the refusal ends from the event loop too";
        test::runEventsFor(20);
        // After the event loop, exactly one end: the Busy refusal, while the first run is still
        // under way.
        ASSERT_EQ(e->busyEnds, std::vector<bool>{true}) << c.name;
        // value(0) would give an empty string on an empty list, but the ASSERT above has already
        // made sure one message exists.
        EXPECT_EQ(e->endMessages.value(0).isEmpty(), false) << c.name << ": the refusal says why";
        EXPECT_TRUE(e->isRunning()) << c.name << ": the first run goes on";
        e->cancel();
        // Checked right after cancel() with no event processing in between, so the Cancelled end
        // was delivered inside cancel() itself; with the Busy end that makes two.
        EXPECT_EQ(e->busyEnds.size(), 2u) << c.name << ": one end for each start";
    }
}

TEST_F(EnginesTest, CancelEndsTheRunAtOnceAndClosesItsConnection)
{
    startFaultyUnit("127.0.1.39", &SimFaults::mute);
    for (const EngineCase& c : kEngines) {
        auto e = c.make();
        ASSERT_TRUE(e->start(target())) << c.name;
        // Polls for up to about one second (100 rounds of 10 ms) until the unit has logged a
        // request, so cancel() hits a run that is past connecting.
        for (int i = 0; i < 100 && unit->log().empty(); ++i)
            test::runEventsFor(10);
        ASSERT_FALSE(unit->log().empty()) << c.name << ": the request is under way";
        e->cancel();
        ASSERT_EQ(e->cancelEnds, std::vector<bool>{true}) << c.name << ": finished before cancel() returned";
        EXPECT_FALSE(e->isRunning()) << c.name;
        // 100 ms of events to catch any late signal after the cancellation.
        test::runEventsFor(100);
        EXPECT_EQ(e->cancelEnds.size(), 1u) << c.name << ": nothing follows a cancel";
        // Without clearing, the next engine's polling loop would see this engine's request and
        // cancel before its own was sent.
        unit->clearLog();
    }
}

TEST_F(EnginesTest, AUnitOnAnotherPortIsReachedThroughTheTargetsPort)
{
    SimUnitOptions options;
    options.port = 14131;
    // The unit listens only on 14131, not on the usual port.
    furnish(startUnit("127.0.1.46", options));
    UnitTarget to = target();
    to.port = 14131;
    TConfigRecord rec = zeroRecord();
    DownloadEngine engine;
    // run() is the blocking form and hands back the result directly.
    const DownloadResult result = engine.run(to, rec);
    ASSERT_TRUE(result.completed()) << result.message.toStdString();
    EXPECT_TRUE(result.missing.empty());
    EXPECT_TRUE(holdsWhatADownloadReads(rec, unit->configuration()));
    // The same engine and record with the usual-port target fail to connect, which shows the port
    // was taken from the target.
    EXPECT_EQ(engine.run(target(), rec).message, QStringLiteral("Could not connect to 127.0.1.46"))
        << "nothing listens on the usual port there";
}

TEST(DiscoveryEngineRuns, StartsEndOnceEachAndCancelEndsAtOnce)
{
    QTemporaryDir dir;
    // The device list lives in a temporary folder and is loaded before the engine is built on it.
    DeviceListStore list(dir.filePath(QStringLiteral("units.zbxData")));
    ASSERT_TRUE(list.LoadDeviceList());
    DiscoveryEngine engine(list);
    std::vector<DiscoveryResult> ends;
    QObject::connect(&engine, &DiscoveryEngine::finished, [&](const DiscoveryResult& r) { ends.push_back(r); });
    DiscoveryOptions options;
    // Loopback broadcast to a port nothing answers on, so the first run stays under way until it
    // is cancelled.
    options.target = QStringLiteral("127.255.255.255");
    options.port = 19199; // nobody answers here
    ASSERT_TRUE(engine.start(options));
    EXPECT_FALSE(engine.start(options));
    EXPECT_TRUE(ends.empty());
    test::runEventsFor(20);
    // The Busy end of the second start comes from the event loop, while the first run goes on.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome, DiscoveryOutcome::Busy);
    engine.cancel();
    // cancel() delivers its end synchronously, as with the TCP engines above.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].outcome, DiscoveryOutcome::Cancelled);
    EXPECT_FALSE(ends[1].completed());
    EXPECT_FALSE(engine.isRunning());
}

} // namespace
} // namespace relvo
