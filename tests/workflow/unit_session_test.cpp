// UnitSession without a window, against simulated units on 127.0.18.x: an exchange holds the gate until its end is
// reported and a second is refused aloud, the logins typed at Login are kept for the run and never written unless
// saved, and a refresh that falls due while the gate is taken waits quietly and follows once it is free.
#include "model/factory_defaults.h"
#include "protocol/sim_fixture.h"
#include "storage/field_text.h"
#include "support/bounded_wait.h"
#include "workflow/unit_session.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace relvo {
namespace {

using test::SimUnitTest;
using test::waitUntil;

class UnitSessionTest : public SimUnitTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        list = std::make_unique<DeviceListStore>(dir.filePath(QStringLiteral("units.zbxData")));
        ASSERT_TRUE(list->LoadDeviceList());
        SessionOptions options;
        options.controlTimings.link.connectMs = 2000;
        options.controlTimings.replyMs = 600;
        options.controlTimings.quietMs = 100;
        session = std::make_unique<UnitSession>(
            *list, gate, [this] { return typed; }, options);
        QObject::connect(&gate, &UnitGate::refused, [this](const QString& activity) { refusals << activity; });
        QObject::connect(session.get(), &UnitSession::finished, [this](const LiveResult& r, UnitSession::Asker) {
            ended.push_back(r);
            gateFreeAtEnd.push_back(!gate.isBusy());
        });
    }

    // Lists the unit's address without a login, as the Add dialog lists an address alone.
    int listUnitAddress()
    {
        TDeviceEntry entry = zeroEntry();
        setFieldText(entry.addressText, unit->address());
        return list->append(entry);
    }

    QTimer* refreshTimer() const { return session->findChild<QTimer*>(QStringLiteral("AutoRefreshTimer")); }

    QTemporaryDir dir;
    std::unique_ptr<DeviceListStore> list;
    UnitGate gate;
    SavedLogin typed{QString::fromLatin1(kFactoryAdminName), QString::fromLatin1(kFactoryPassword)};
    std::unique_ptr<UnitSession> session;
    QStringList refusals;
    std::vector<LiveResult> ended;
    std::vector<bool> gateFreeAtEnd;
};

TEST_F(UnitSessionTest, AnExchangeHoldsTheGateUntilItsEndIsReportedAndASecondIsRefusedAloud)
{
    startUnit("127.0.18.1");
    session->useEntry(listUnitAddress());
    ASSERT_TRUE(session->query(UnitSession::Asker::Login));
    EXPECT_EQ(gate.activity(), QStringLiteral("Control"));
    EXPECT_FALSE(session->query(UnitSession::Asker::ControlPanel));
    EXPECT_FALSE(session->discover());
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("Control"), QStringLiteral("Control")}));
    ASSERT_TRUE(waitUntil([&] { return !ended.empty(); }));
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].applied()) << ended[0].control.message.toStdString();
    EXPECT_TRUE(gateFreeAtEnd[0]) << "the gate is free before the end is reported";
    EXPECT_EQ(unit->logOf('C').size(), 1u) << "the refused starts sent nothing";
}

TEST_F(UnitSessionTest, ALoginTypedAtLoginIsKeptForTheRunAndWrittenOnlyWhenSaved)
{
    startUnit("127.0.18.2");
    const int index = listUnitAddress();
    const SavedLogin shown = session->useEntry(index);
    EXPECT_TRUE(shown.loginName.isEmpty());
    const EntryRef ref = entryRefOf(list->at(index));

    session->keepLogin(false);
    ASSERT_TRUE(session->sessionLogin(ref).has_value());
    EXPECT_EQ(session->sessionLogin(ref)->loginPassword, typed.loginPassword);
    EXPECT_EQ(fieldText(list->readAt(index).loginName), QString()) << "never written";
    // The entry shows the kept login whenever it becomes the target again.
    session->clearTarget();
    EXPECT_EQ(session->useEntry(index).loginName, typed.loginName);

    session->keepLogin(true);
    EXPECT_FALSE(session->sessionLogin(ref).has_value()) << "a saved login needs no copy for the run";
    EXPECT_EQ(fieldText(list->readAt(index).loginName), typed.loginName);
    EXPECT_EQ(fieldText(list->readAt(index).loginPassword), typed.loginPassword);
}

TEST_F(UnitSessionTest, ARefreshDueWhileTheGateIsTakenWaitsQuietlyAndFollowsOnceItIsFree)
{
    startUnit("127.0.18.3");
    session->useEntry(listUnitAddress());
    ASSERT_TRUE(session->query(UnitSession::Asker::Login));
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    ASSERT_TRUE(session->panel().visible);
    QTimer* refresh = refreshTimer();
    ASSERT_NE(refresh, nullptr);

    GateTicket download = gate.enter(QStringLiteral("Download"));
    refresh->start(10);
    ASSERT_TRUE(waitUntil([&] { return !refresh->isActive(); }));
    test::runEventsFor(50);
    EXPECT_EQ(unit->logOf('C').size(), 1u) << "nothing is sent while the gate is taken";
    EXPECT_TRUE(refusals.isEmpty()) << "a refresh is refused quietly";

    download.reset();
    EXPECT_TRUE(refresh->isActive()) << "the missed refresh is set again";
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
    EXPECT_EQ(unit->logOf('C').size(), 2u);

    // Without a target nothing is polled, and the missed poll is forgotten.
    session->clearTarget();
    download = gate.enter(QStringLiteral("Download"));
    refresh->start(10);
    test::runEventsFor(50);
    download.reset();
    EXPECT_FALSE(refresh->isActive());
}

} // namespace
} // namespace relvo
