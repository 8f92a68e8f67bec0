// relvoctl status, on, off, cycle and reset-energy end to end against in-process simulated units on 127.0.4.x
// (1-10 and 250), with the device list in a scratch folder.
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "model/text_field.h"
#include "protocol/control_request.h"
#include "sim/simulated_unit.h"
#include "storage/device_list.h"
#include "storage/field_text.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace relvo::cli {
namespace {

using Outcome = test::CommandRun;
using test::jsonOf;

// Fixture: each test gets a scratch folder from TempDirTest, holds one fixture unit at a time, and
// runs relvoctl in-process with the device list pointed at a file in that folder, so no real list
// is read or written.
class ControlCommandsTest : public test::TempDirTest {
protected:
    // Captures the exit status, stdout and stderr of one run; the list file is passed every time,
    // so all runs in a test read and write the same list.
    Outcome relvoctl(const QStringList& args) { return test::runRelvoctlCaptured(args, listFile()); }

    // Tests delete this file, reopen it and check its mode through this path.
    QString listFile() const { return path(QStringLiteral("units.zbxData")); }

    // Gives the unit "Closet" as its name unless the options carry one; assigning to unit destroys
    // any unit started before, so further units in a test are kept locally, as in the failure
    // test.
    SimulatedUnit& startUnit(const char* address, SimUnitOptions options = {})
    {
        options.address = QString::fromLatin1(address);
        if (options.name.isEmpty())
            options.name = QStringLiteral("Closet");
        unit = std::make_unique<SimulatedUnit>(options);
        // A failed start is reported without stopping the test, with the unit's own error text
        // attached to explain later failures.
        EXPECT_TRUE(unit->start()) << unit->errorText().toStdString();
        return *unit;
    }

    // The words of a command on the unit with the factory login.
    QStringList words(const char* command, QStringList more = {}) const
    {
        // Reads unit's address, so it may only be called after startUnit; extra options are
        // appended after the factory login.
        return QStringList{QString::fromLatin1(command), unit->address(),      QStringLiteral("-u"),
                           QStringLiteral("admin"),      QStringLiteral("-p"), QStringLiteral("kelpo")} +
               more;
    }

    // A fresh store on each call, so every check sees what relvoctl last wrote to the file.
    std::unique_ptr<DeviceListStore> openList()
    {
        auto list = std::make_unique<DeviceListStore>(listFile());
        EXPECT_TRUE(list->LoadDeviceList());
        return list;
    }

    // Its request log is what tests inspect to learn what relvoctl sent.
    std::unique_ptr<SimulatedUnit> unit;
};

TEST_F(ControlCommandsTest, StatusPrintsTheTableAndAddsANewUnitOnce)
{
    SimUnitOptions options;
    // A distinct key, so the printed header and the saved entry can both be matched against it.
    options.key = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    options.control.presentMask = 0xFD; // outlet 2 not fitted
    // Only bit 2 is set, so outlet 3 is the one on, as the "3 Outlet3 On" row checks below.
    options.control.onMask = 0x04;
    startUnit("127.0.4.1", options);
    // The first status on an unlisted unit both prints the table and appends the unit to the list.
    const Outcome o = relvoctl(words("status"));
    ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QLatin1String("Unit \"Closet\" at 127.0.4.1, key 102030405060")));
    EXPECT_TRUE(o.out.contains(QLatin1String("3       Outlet3               On")));
    EXPECT_FALSE(o.out.contains(QLatin1String("Outlet2"))) << "a hidden outlet is not shown";
    EXPECT_TRUE(o.out.contains(QLatin1String("Current (A)          0.4")));
    EXPECT_TRUE(o.out.contains(QLatin1String("Voltage (V)          120.0")));
    EXPECT_TRUE(o.out.contains(QLatin1String("Energy Usage (kWh)   1.250  Since ")));
    EXPECT_TRUE(o.out.contains(QLatin1String("Added \"Closet\" at 127.0.4.1 to the device list")));

    // The new entry holds the unit's key and address and is marked new; it has no login, because
    // --save-login was not given.
    auto list = openList();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(unitKeyOf(list->at(0)), options.key);
    EXPECT_EQ(textOf(list->at(0).addressText), "127.0.4.1");
    EXPECT_EQ(list->at(0).newMark, 1);
    EXPECT_TRUE(textOf(list->at(0).loginName).empty()) << "credentials are saved only when asked";

    // A second status at the same address finds the existing entry, so nothing is added and the
    // list stays at one entry.
    const Outcome again = relvoctl(words("status"));
    EXPECT_EQ(again.status, kExitOk);
    EXPECT_FALSE(again.out.contains(QLatin1String("Added")));
    EXPECT_EQ(openList()->count(), 1);
}

TEST_F(ControlCommandsTest, CredentialsComeFromTheListEntryOfTheAddress)
{
    SimUnitOptions options;
    // The unit accepts a second user besides the factory login, so a login as "operator" can only
    // have come from the list entry.
    options.users.push_back({QStringLiteral("operator"), QStringLiteral("op-pass"), false});
    startUnit("127.0.4.2", options);
    {
        // The store lives only in this block, so it is destroyed before relvoctl opens the same
        // file.
        auto list = openList();
        // The entry starts from all zeroes and so has no key; only its address and login tie it to
        // the unit.
        TDeviceEntry e = zeroEntry();
        setText(e.addressText, "127.0.4.2");
        setText(e.loginName, "operator");
        setText(e.loginPassword, "op-pass");
        list->append(e);
    }
    // No -u or -p: the login has to come from the entry whose address matches.
    const Outcome o = relvoctl({QStringLiteral("status"), QStringLiteral("127.0.4.2")});
    ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
    // Exactly one request reached the unit, so relvoctl did not retry with some other login.
    ASSERT_EQ(unit->log().size(), 1u);
    EXPECT_EQ(unit->log()[0].user, QStringLiteral("operator"));
    const auto list = openList();
    ASSERT_EQ(list->count(), 1) << "the hand-made entry takes the unit's key instead of the unit being listed twice";
    EXPECT_FALSE(isZeroKey(unitKeyOf(list->at(0))));
    EXPECT_EQ(fieldText(list->at(0).loginName), QStringLiteral("operator"));
}

TEST_F(ControlCommandsTest, OnSendsTheMaskAndTheGivenTimes)
{
    startUnit("127.0.4.3");
    // Both --delay and --cycle are given, so relvoctl has no need to ask the unit for its own
    // times before sending On.
    const Outcome o = relvoctl(
        words("on", {QStringLiteral("--outlets"), QStringLiteral("1,8"), QStringLiteral("--delay"),
                     QStringLiteral("30"), QStringLiteral("--cycle"), QStringLiteral("7"), QStringLiteral("--json")}));
    ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
    const auto requests = unit->logOf(kCommandControl);
    ASSERT_EQ(requests.size(), 1u) << "both times given: no query first";
    EXPECT_EQ(requests[0].selector, kOnSelector);
    EXPECT_EQ(requests[0].wireLength, 48);
    // Outlets 1 and 8 set bits 0 and 7 of the mask byte at offset 44: 1 + 128 = 129. The delay
    // (30) and the cycle time (7) follow at offsets 45 and 46.
    EXPECT_EQ(static_cast<std::uint8_t>(requests[0].plain[44]), 129);
    EXPECT_EQ(static_cast<std::uint8_t>(requests[0].plain[45]), 30);
    EXPECT_EQ(static_cast<std::uint8_t>(requests[0].plain[46]), 7);

    const QJsonObject j = jsonOf(o);
    const QJsonArray outlets = j[QStringLiteral("outlets")].toArray();
    ASSERT_EQ(outlets.size(), 8);
    // With a 30-second delay, outlet 1 is shown as pending; outlet 2 was not asked for and stays
    // off.
    EXPECT_EQ(outlets[0].toObject()[QStringLiteral("caption")].toString(), QStringLiteral("Pend On"));
    EXPECT_EQ(outlets[1].toObject()[QStringLiteral("caption")].toString(), QStringLiteral("Off"));
    // A pending outlet means the state is not final, so the JSON tells the caller to poll again
    // and at what interval.
    EXPECT_TRUE(j[QStringLiteral("pollAgain")].toBool());
    EXPECT_EQ(j[QStringLiteral("refreshIntervalMs")].toInt(), 30000);
    EXPECT_TRUE(j[QStringLiteral("addedToList")].toBool());
    // The simulated unit reports a single meter, so the second current reading is null rather than
    // zero.
    EXPECT_TRUE(j[QStringLiteral("current2")].isNull()) << "one meter";
    EXPECT_EQ(j[QStringLiteral("unit")].toObject()[QStringLiteral("key")].toString(), QStringLiteral("0a0b0c0d0e0f"));
}

TEST_F(ControlCommandsTest, TimesNotGivenAreTheUnitsOwn)
{
    startUnit("127.0.4.4");
    // The unit's stored times are changed after start; since neither --delay nor --cycle is given,
    // relvoctl must read them with a query.
    unit->configuration().device.delayTime = 4;
    unit->configuration().device.cycleTime = 12;
    // "none" selects no outlet at all, which is still sent as a valid Off request.
    const Outcome o = relvoctl(words("off", {QStringLiteral("--outlets"), QStringLiteral("none")}));
    ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
    const auto requests = unit->logOf(kCommandControl);
    // First the query for the unit's own times, then the Off that carries them.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].selector, kQuerySelector);
    EXPECT_EQ(requests[1].selector, kOffSelector);
    EXPECT_EQ(static_cast<std::uint8_t>(requests[1].plain[44]), 0) << "nothing ticked is still sent";
    // 4 and 12 are the values set on the unit above, copied unchanged into the Off request.
    EXPECT_EQ(static_cast<std::uint8_t>(requests[1].plain[45]), 4);
    EXPECT_EQ(static_cast<std::uint8_t>(requests[1].plain[46]), 12);
}

TEST_F(ControlCommandsTest, WaitFollowsTheOutletsUntilTheySettle)
{
    startUnit("127.0.4.5");
    // --wait makes relvoctl keep querying after the On until no outlet is pending; the 1-second
    // delay keeps the test short.
    const Outcome o = relvoctl(words("on", {QStringLiteral("--outlets"), QStringLiteral("2"), QStringLiteral("--delay"),
                                            QStringLiteral("1"), QStringLiteral("--wait"), QStringLiteral("--json")}));
    ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
    const QJsonObject j = jsonOf(o);
    // Outlet 2 is at index 1 and ends fully on, so nothing is left to poll.
    EXPECT_EQ(j[QStringLiteral("outlets")].toArray()[1].toObject()[QStringLiteral("state")].toInt(), kOutletOn);
    EXPECT_FALSE(j[QStringLiteral("pollAgain")].toBool());
    const auto requests = unit->logOf(kCommandControl);
    // No cycle time is given, so a query comes before the On; the last request is the poll that
    // saw the outlets settle.
    ASSERT_GE(requests.size(), 3u) << "a query before (no cycle time given), the On, then at least one poll";
    EXPECT_EQ(requests.back().selector, kQuerySelector);
}

TEST_F(ControlCommandsTest, ResetEnergySendsTheResetThenAQuery)
{
    startUnit("127.0.4.6");
    const Outcome o = relvoctl(words("reset-energy", {QStringLiteral("--json")}));
    ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
    // Exactly two requests: the reset goes as a set command, and the control query after it
    // supplies the JSON, whose energy reads 0 once the reset is done.
    ASSERT_EQ(unit->log().size(), 2u);
    EXPECT_EQ(unit->log()[0].command, kCommandSet);
    EXPECT_EQ(unit->log()[0].selector, kEnergyResetSelector);
    EXPECT_EQ(unit->log()[1].command, kCommandControl);
    EXPECT_EQ(unit->log()[1].selector, kQuerySelector);
    EXPECT_EQ(jsonOf(o)[QStringLiteral("energy")].toDouble(-1), 0.0);
    // The control side counts exactly one reset, so the command was not sent twice.
    EXPECT_EQ(unit->control().energyResets(), 1);
}

TEST_F(ControlCommandsTest, SaveLoginStoresTheCredentialsThatWorked)
{
    startUnit("127.0.4.7");
    // With --save-login, a new unit is added together with the login that just succeeded.
    ASSERT_EQ(relvoctl(words("status", {QStringLiteral("--save-login")})).status, kExitOk);
    auto list = openList();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(textOf(list->at(0).loginName), "admin");
    EXPECT_EQ(textOf(list->at(0).loginPassword), "kelpo");

    // A known entry without credentials gets them too.
    TDeviceEntry e = list->at(0);
    // Only the user name is cleared; the second run has to fill it in again from the login given
    // on the command line.
    setText(e.loginName, "");
    list->writeAt(0, e);
    // Releasing the store lets the next run, and the reopen after it, read the file as it was
    // written.
    list.reset();
    ASSERT_EQ(relvoctl(words("status", {QStringLiteral("--save-login")})).status, kExitOk);
    EXPECT_EQ(textOf(openList()->at(0).loginName), "admin");
}

TEST_F(ControlCommandsTest, SavingALoginMakesAReadableListOwnerOnly)
{
    startUnit("127.0.4.10");
    // Each case holds the extra words for status and the mode the list file must have afterwards.
    struct Case {
        QStringList more;
        unsigned mode;
    };
    // Without --save-login the list keeps the 0644 set below; once it holds a password it must end
    // as 0600, so only its owner can read and write it.
    for (const Case& c : {Case{{}, 0644u}, Case{{QStringLiteral("--save-login")}, 0600u}}) {
        SCOPED_TRACE(c.more.join(QLatin1Char(' ')).toStdString());
        // Each case starts from a fresh, empty list.
        QFile::remove(listFile());
        // Opening the store here leaves a list file behind, and the permission call below needs
        // that file to exist.
        openList();
        // 0644 is set explicitly, so the case without --save-login shows that relvoctl leaves the
        // mode as it was.
        ASSERT_TRUE(QFile::setPermissions(listFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const Outcome o = relvoctl(words("status", c.more));
        ASSERT_EQ(o.status, kExitOk) << o.err.toStdString();
        ASSERT_EQ(openList()->count(), 1) << "the unit was added either way";
        EXPECT_EQ(modeOf(listFile()), c.mode);
    }
}

TEST_F(ControlCommandsTest, EveryFailureSaysWhyAndChangesNothing)
{
    SimUnitOptions options;
    // This unit answers normally; of all the cases, only the wrong password should reach it, and
    // only with a query.
    startUnit("127.0.4.8", options);
    SimUnitOptions hangUpOptions;
    hangUpOptions.address = QStringLiteral("127.0.4.9");
    // The second unit closes the connection on every selector, which produces the "closed by the
    // unit" error.
    hangUpOptions.faults.hangUp = SelectorFilter::every();
    SimulatedUnit hangsUp(hangUpOptions);
    ASSERT_TRUE(hangsUp.start());

    // Each case holds the words, the expected exit status and the start of the single stderr line.
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    const QString on = QStringLiteral("on");
    const QString status = QStringLiteral("status");
    const QString host = QStringLiteral("127.0.4.8");
    const QString u = QStringLiteral("-u");
    const QString p = QStringLiteral("-p");
    const QString admin = QStringLiteral("admin");
    const QString kelpo = QStringLiteral("kelpo");
    const QString outlets = QStringLiteral("--outlets");
    const Case cases[] = {
        {{status, host, u, admin, p, QStringLiteral("wrong")},
         1,
         "relvoctl: status: 127.0.4.8: Invalid User Name or Password"},
        {{status, QStringLiteral("255.255.255.255"), u, admin, p, kelpo},
         1,
         "relvoctl: status: 255.255.255.255: Invalid IP Address"},
        {{status, QStringLiteral("127.0.4.250"), u, admin, p, kelpo},
         1,
         "relvoctl: status: 127.0.4.250: Could not connect to 127.0.4.250"},
        {{status, QStringLiteral("127.0.4.9"), u, admin, p, kelpo},
         1,
         "relvoctl: status: 127.0.4.9: The connection to 127.0.4.9 was closed by the unit"},
        {{status, host, u, admin, p, QString()},
         1,
         "relvoctl: status: 127.0.4.8: You must enter a user name and password"},
        {{status, host}, 1, "relvoctl: status: 127.0.4.8: no user name"},
        // Option values are the command line's, checked before anything is sent.
        {{on, host, u, admin, p, kelpo, outlets, QStringLiteral("1"), QStringLiteral("--delay"), QStringLiteral("x")},
         2,
         "relvoctl: on: --delay x: a delay time is 0 to 99 seconds"},
        {{on, host, u, admin, p, kelpo, outlets, QStringLiteral("1"), QStringLiteral("--delay"), QStringLiteral("999")},
         2,
         "relvoctl: on: --delay 999: a delay time is 0 to 99 seconds"},
        {{on, host, u, admin, p, kelpo, outlets, QStringLiteral("1"), QStringLiteral("--cycle"), QStringLiteral("0")},
         2,
         "relvoctl: on: --cycle 0: a cycle time is 1 to 99 seconds"},
        {{QStringLiteral("cycle"), host, u, admin, p, kelpo, outlets, QStringLiteral("1"), QStringLiteral("--cycle"),
          QStringLiteral("1.5")},
         2,
         "relvoctl: cycle: --cycle 1.5: a cycle time is 1 to 99 seconds"},
        {{on, host, u, admin, p, kelpo, outlets, QStringLiteral("1,9")}, 2, "relvoctl: on: --outlets wants"},
        {{on, host, u, admin, p, kelpo}, 2, "relvoctl: on: missing --outlets LIST"},
        {{status, host, host, u, admin, p, kelpo}, 2, "relvoctl: status: too many arguments"},
        {{status, host, u, admin, p, kelpo, QStringLiteral("--bogus")}, 2, "relvoctl: status: unknown option"},
    };
    for (const Case& c : cases) {
        const Outcome o = relvoctl(c.args);
        EXPECT_EQ(o.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString();
        // Only the start of stderr is compared, which leaves room for detail after the fixed text,
        // such as what --outlets wants.
        EXPECT_TRUE(o.err.startsWith(QLatin1String(c.message))) << o.err.toStdString();
        EXPECT_EQ(o.err.count(QLatin1Char('\n')), 1) << "one line per failure: " << o.err.toStdString();
        // A failing command prints nothing at all on stdout.
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
    }
    // No case added an entry, not even the wrong password that did reach a live unit.
    EXPECT_EQ(openList()->count(), 0) << "no failure added a unit";
    // Every request the working unit saw is a query, and the count below shows there was exactly
    // one.
    for (const SimLogEntry& e : unit->log())
        EXPECT_EQ(e.selector, kQuerySelector) << "only the refused query reached the unit";
    EXPECT_EQ(unit->log().size(), 1u);
}

// "relvoctl status Rack1": the unit of the device list that has that name, with its saved login; a name no unit has
// makes no list and adds nothing.
TEST_F(ControlCommandsTest, AUnitIsNamedByItsListName)
{
    SimUnitOptions options;
    options.name = QStringLiteral("Rack1"); // a reply renames the unit's entry as the unit calls itself
    startUnit("127.0.21.40", options);
    // There is no list file yet, so "Rack1" cannot be resolved as a name and is tried as an
    // address, which fails.
    const Outcome unknown = relvoctl({QStringLiteral("status"), QStringLiteral("Rack1")});
    EXPECT_EQ(unknown.status, kExitFailed);
    EXPECT_EQ(unknown.err, QStringLiteral("relvoctl: status: Rack1: Invalid IP Address\n"))
        << "without a list no name is known";
    EXPECT_FALSE(QFileInfo::exists(listFile())) << "looking up a name makes no list";

    // Three entries without keys: Rack1 with a saved login, and two units that share the name Lab.
    test::makeList(listFile(), {test::listEntry(UnitKey{}, "Rack1", "127.0.21.40", "admin", "kelpo"),
                                test::listEntry(UnitKey{}, "Lab", "127.0.21.41"),
                                test::listEntry(UnitKey{}, "Lab", "127.0.21.42")});
    const Outcome named = relvoctl({QStringLiteral("status"), QStringLiteral("Rack1")});
    ASSERT_EQ(named.status, kExitOk) << named.err.toStdString();
    EXPECT_TRUE(named.out.startsWith(QLatin1String("Unit \"Rack1\" at 127.0.21.40"))) << named.out.toStdString();
    // The lower-case "rack1" still finds the entry, and the saved login is used because none is
    // given.
    const Outcome off =
        relvoctl({QStringLiteral("off"), QStringLiteral("rack1"), QStringLiteral("--outlets"), QStringLiteral("2")});
    EXPECT_EQ(off.status, kExitOk) << off.err.toStdString();

    // An ambiguous name is refused; the message lists every match so the user can give an address
    // instead.
    const Outcome twice = relvoctl({QStringLiteral("status"), QStringLiteral("Lab")});
    EXPECT_EQ(twice.status, kExitFailed);
    EXPECT_EQ(twice.err, QStringLiteral("relvoctl: status: Lab: 2 units are named Lab: \"Lab\" at 127.0.21.41, \"Lab\" "
                                        "at 127.0.21.42; give the address\n"));
    EXPECT_EQ(openList()->count(), 3) << "the unit answered at its listed address: nothing added";
}

TEST_F(ControlCommandsTest, AShortReplyShowsWhatItDidNotCarryAsUnknown)
{
    SimUnitOptions options;
    options.faults.shortReplies = SelectorFilter::every(); // 127 of the 255 bytes: up to outlet 5's name
    startUnit("127.0.4.10", options);
    // The note goes to stderr, but the command still succeeds.
    const QString note = QStringLiteral("relvoctl: status: note: 127.0.4.10 sent 127 of 255 reply bytes; what they did "
                                        "not carry is shown as unknown\n");

    const Outcome table = relvoctl(words("status"));
    ASSERT_EQ(table.status, kExitOk) << table.err.toStdString();
    EXPECT_EQ(table.err, note);
    // The name and key lie outside the 127 bytes received, so the header shows "-" for both.
    EXPECT_TRUE(table.out.startsWith(QLatin1String("Unit \"-\" at 127.0.4.10, key -\n"))) << table.out.toStdString();
    // Outlet 5's name is inside the short reply and outlet 6's is not; the readings and times all
    // lie beyond it.
    for (const char* line : {"5       Outlet5               Off\n", "6       -                     Off\n",
                             "Current 1-4          -\n", "Current 5-8          -\n", "Voltage (V)          -\n",
                             "Energy Usage (kWh)   -  -\n", "Delay Time:          -\n", "Cycle Time:          -\n"})
        EXPECT_TRUE(table.out.contains(QLatin1String(line))) << line << " in\n" << table.out.toStdString();

    const Outcome json = relvoctl(words("status", {QStringLiteral("--json")}));
    ASSERT_EQ(json.status, kExitOk);
    EXPECT_EQ(json.err, note);
    const QJsonObject j = jsonOf(json);
    // The JSON carries the received byte count, and each value the reply did not reach is null
    // rather than zero or empty.
    EXPECT_EQ(j[QStringLiteral("replyBytes")].toInt(), 127);
    for (const char* unknown :
         {"singleMeter", "current1", "current2", "voltage", "power", "energy", "energySince", "delayTime", "cycleTime"})
        EXPECT_TRUE(j[QLatin1String(unknown)].isNull()) << unknown;
    EXPECT_TRUE(j[QStringLiteral("unit")].toObject()[QStringLiteral("name")].isNull());
    EXPECT_TRUE(j[QStringLiteral("unit")].toObject()[QStringLiteral("key")].isNull());
    const QJsonArray outlets = j[QStringLiteral("outlets")].toArray();
    EXPECT_EQ(outlets[4].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Outlet5"));
    EXPECT_TRUE(outlets[5].toObject()[QStringLiteral("name")].isNull());
    EXPECT_EQ(outlets[7].toObject()[QStringLiteral("caption")].toString(), QStringLiteral("Off"))
        << "states and present flags lie within the first 17 bytes";
    EXPECT_TRUE(outlets[7].toObject()[QStringLiteral("present")].toBool());
    EXPECT_EQ(openList()->count(), 0) << "a reply without the whole key adds no unit";
}

} // namespace
} // namespace relvo::cli
