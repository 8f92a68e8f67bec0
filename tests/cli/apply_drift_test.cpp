// relvoctl apply and drift against in-process simulated units on 127.0.22.x (apply .1 to .99, drift .100 to .149),
// and how drift finds a unit's backup file.
#include "cli/backup_files.h"
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/unit_messages.h"
#include "sim/simulated_unit.h"
#include "storage/config_file.h"
#include "storage/device_list.h"
#include "support/temp_dir.h"
#include "workflow/fleet_compare.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace relvo::cli {
namespace {

using test::CommandRun;
using test::jsonOf;

// The seed is the last byte of the key: seed 110 gives a9170000006e, the suffix of the keyed
// backup file name checked further down.
UnitKey key(std::uint8_t seed)
{
    return {0xA9, 0x17, 0x00, 0x00, 0x00, seed};
}

// A list entry with the factory login saved (or another password, or none when user is empty).
TDeviceEntry entry(const char* name, const char* address, std::uint8_t seed, const char* password = "kelpo",
                   const char* user = "admin")
{
    // Seed 0 gives the empty UnitKey, so the entry carries no key.
    return test::listEntry(seed != 0 ? key(seed) : UnitKey{}, name, address, user, password);
}

// The requests of one command a unit got.
int requestsOf(const SimulatedUnit& unit, char command)
{
    // Counts the logged requests whose command byte is command; the tests use 'S' for the sends
    // and 'G' for the reads.
    return static_cast<int>(unit.logOf(static_cast<std::uint8_t>(command)).size());
}

class FleetApplyTest : public test::TempDirTest {
protected:
    // Every run uses the fixture's list file as its device list, so entries written by makeList
    // are what relvoctl sees.
    CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args, listFile()); }

    QString listFile() const { return path(QStringLiteral("units.zbxData")); }
    QString templateFile() const { return path(QStringLiteral("template.zbxcfg")); }

    // The unit is kept in units so that it outlives the call. EXPECT rather than ASSERT lets the
    // test go on and report the start error. Seed 0 leaves the simulator's own key.
    SimulatedUnit& startUnit(const char* address, const char* name, SimFaults faults = {}, std::uint8_t seed = 0)
    {
        SimUnitOptions options;
        options.address = QString::fromLatin1(address);
        options.name = QString::fromUtf8(name);
        options.faults = faults;
        if (seed != 0)
            options.key = key(seed);
        units.push_back(std::make_unique<SimulatedUnit>(options));
        EXPECT_TRUE(units.back()->start()) << units.back()->errorText().toStdString();
        return *units.back();
    }

    // The template: a unit's factory configuration with a time server, a syslog server and another name.
    TConfigRecord writeTemplate(const std::function<void(TConfigRecord&)>& edit = {})
    {
        // Starts from a default simulator configuration, the same one the started units begin
        // with, so a unit differs from the template only in the fields set here and by the test
        // itself.
        TConfigRecord t = SimulatedUnit().configuration();
        setText(t.device.deviceName, "Template");
        setText(t.time.timeServer, "10.20.0.1");
        t.time.timeZone = -5;
        setText(t.syslog.syslogServer, "10.20.0.2");
        t.syslog.syslogEnable = 1;
        if (edit)
            edit(t);
        WriteConfigFile(templateFile(), t);
        return t;
    }

    QStringList applyArgs(const QString& sections, const QStringList& rest) const
    {
        // Puts the template and --sections before the hosts and options given by each test.
        return QStringList{QStringLiteral("apply"), templateFile(), QStringLiteral("--sections"), sections} + rest;
    }

    // The fixture owns the simulated units, so they are stopped when the test ends.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
};

TEST_F(FleetApplyTest, ADryRunListsTheChangesOfEachUnitAndSendsNothing)
{
    SimulatedUnit& closet = startUnit("127.0.22.1", "Closet");
    SimulatedUnit& pantry = startUnit("127.0.22.2", "Pantry");
    // Pantry already holds the template's Time values, so only its Syslog is listed as a change.
    setText(pantry.configuration().time.timeServer, "10.20.0.1"); // half of it there already
    pantry.configuration().time.timeZone = -5;
    test::makeList(listFile(), {entry("Closet", "127.0.22.1", 1), entry("Pantry", "127.0.22.2", 2)});
    writeTemplate();
    const QByteArray listBefore = readAll(listFile());

    const CommandRun r =
        run(applyArgs(QStringLiteral("Time,Syslog"), {QStringLiteral("--all"), QStringLiteral("--dry-run")}));
    EXPECT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Changes are listed per unit in list order, each path with its old and new value, then a
    // summary that names the template and the sections.
    EXPECT_EQ(r.out, QStringLiteral("would change: 127.0.22.1 \"Closet\": Time and Syslog\n"
                                    "    time.timeServer: \"129.6.15.28\" -> \"10.20.0.1\"\n"
                                    "    time.timeZone: -4 -> -5\n"
                                    "    syslog.syslogEnable: 0 -> 1\n"
                                    "    syslog.syslogServer: \"\" -> \"10.20.0.2\"\n"
                                    "would change: 127.0.22.2 \"Pantry\": Syslog\n"
                                    "    syslog.syslogEnable: 0 -> 1\n"
                                    "    syslog.syslogServer: \"\" -> \"10.20.0.2\"\n"
                                    "Dry run of \"%1\" (Time, Syslog), nothing was sent: 2 would change, 0 unchanged, "
                                    "0 failed, 0 skipped\n")
                         .arg(templateFile()));
    for (const SimulatedUnit* u : {&closet, &pantry}) {
        // A dry run still downloads from each unit to compare, but sends nothing.
        EXPECT_EQ(requestsOf(*u, 'S'), 0) << "a dry run sends nothing";
        EXPECT_GT(requestsOf(*u, 'G'), 0) << "but asks each unit";
    }
    // The list file must be unchanged byte for byte after a dry run.
    EXPECT_EQ(readAll(listFile()), listBefore);
}

TEST_F(FleetApplyTest, AUnitThatMatchesIsUnchangedAndGetsNothing)
{
    SimulatedUnit& same = startUnit("127.0.22.3", "Same");
    SimulatedUnit& other = startUnit("127.0.22.4", "Other");
    setText(same.configuration().syslog.syslogServer, "10.20.0.2");
    same.configuration().syslog.syslogEnable = 1;
    // The clock differs from the template's, yet the unit counts as unchanged, because the clock
    // is not compared as a setting.
    same.configuration().time.hour = 3; // the clock is no setting of the template's
    writeTemplate([](TConfigRecord& t) { t.time.hour = 21; });
    test::makeList(listFile(), {entry("Same", "127.0.22.3", 3), entry("Other", "127.0.22.4", 4)});

    const CommandRun r = run(applyArgs(QStringLiteral("syslog"), {QStringLiteral("--all")}));
    EXPECT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << "success is quiet: " << r.err.toStdString();
    EXPECT_EQ(requestsOf(same, 'S'), 0);
    EXPECT_EQ(textOf(other.configuration().syslog.syslogServer), "10.20.0.2");
    // The other unit: login, Syslog; then its read-back: the version block and Syslog.
    std::vector<std::pair<char, int>> asked;
    // Requests of the first connection, the comparing download, are left out, so only the upload
    // and its read-back remain.
    for (const SimLogEntry& e : other.log())
        if (e.connection > 1)
            asked.emplace_back(static_cast<char>(e.command), e.selector);
    // The existing comment above names these four requests: login, Syslog, then the version block
    // and Syslog read back.
    EXPECT_EQ(asked, (std::vector<std::pair<char, int>>{{'S', 1}, {'S', 12}, {'G', 1}, {'G', 12}}));
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("unchanged: 127.0.22.3 \"Same\"\n"
                                                "done: 127.0.22.4 \"Other\": Syslog sent and read back\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("(Syslog): 1 done, 1 unchanged, 0 failed, 0 skipped\n")))
        << r.out.toStdString();

    // Run again, every unit holds the template's Syslog now.
    const CommandRun again =
        run(applyArgs(QStringLiteral("Syslog"), {QStringLiteral("--all"), QStringLiteral("--json")}));
    EXPECT_EQ(again.status, kExitOk);
    const QJsonObject j = jsonOf(again);
    EXPECT_EQ(j[QStringLiteral("unchanged")].toInt(), 2);
    EXPECT_EQ(j[QStringLiteral("done")].toInt(), 0);
    EXPECT_EQ(j[QStringLiteral("units")].toArray()[1].toObject()[QStringLiteral("result")].toString(),
              QStringLiteral("unchanged"));
}

// A unit that refuses a section, one that says Ok but keeps its old values, one that is silent and one that cannot
// be reached: each fails on its own line with why, the others are done, and the command exits 1.
TEST_F(FleetApplyTest, EachWayAUnitFailsIsNamedAndTheOthersAreDone)
{
    SimFaults refuses;
    // Status 3 appears in the expected error as "Invalid user rights".
    refuses.refuseSets = SelectorFilter::only(kTimeSection);
    refuses.refuseStatus = 3;
    SimFaults keepsOld;
    // ignoreSets makes the unit accept the Syslog set but keep its old values, which the read-back
    // then reports as mismatches.
    keepsOld.ignoreSets = SelectorFilter::only(kSyslogSection);
    SimFaults silent;
    // A unit muted on every selector never answers, so its download is given up.
    silent.mute = SelectorFilter::every();
    startUnit("127.0.22.10", "Good");
    SimulatedUnit& refuser = startUnit("127.0.22.11", "Refuser", refuses);
    SimulatedUnit& keeper = startUnit("127.0.22.12", "Keeper", keepsOld);
    startUnit("127.0.22.13", "Sleeper", silent);
    // No simulator runs at .14, so Gone cannot be reached; Attic has no user and no password, so
    // --all skips it.
    test::makeList(listFile(), {entry("Good", "127.0.22.10", 10), entry("Refuser", "127.0.22.11", 11),
                                entry("Keeper", "127.0.22.12", 12), entry("Sleeper", "127.0.22.13", 13),
                                entry("Gone", "127.0.22.14", 14), entry("Attic", "127.0.22.15", 15, "", "")});
    writeTemplate();

    // --parallel 6 lets all six units run at once, so the order of the error lines is not fixed.
    const CommandRun r =
        run(applyArgs(QStringLiteral("Time,Syslog"), {QStringLiteral("--all"), QStringLiteral("--parallel"),
                                                      QStringLiteral("6"), QStringLiteral("--json")}));
    EXPECT_EQ(r.status, kExitFailed) << r.err.toStdString();
    // Sorting makes the comparison independent of which unit finished first.
    QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{
                  QStringLiteral("relvoctl: apply: 127.0.22.11: Strandix 127.0.22.11 refused Time with status 3 "
                                 "(Invalid user rights); Syslog accepted, not read back"),
                  QStringLiteral("relvoctl: apply: 127.0.22.12: Time and Syslog sent, but the unit holds something "
                                 "else: syslog.syslogEnable, syslog.syslogServer"),
                  QStringLiteral("relvoctl: apply: 127.0.22.13: No reply from 127.0.22.13 for Version, Device and "
                                 "Outlets: the unit stopped answering and the download was given up"),
                  QStringLiteral("relvoctl: apply: 127.0.22.14: Could not connect to 127.0.22.14"),
              }));
    // Refuser's Time was refused, and its Syslog was still sent and applied.
    EXPECT_EQ(textOf(refuser.configuration().syslog.syslogServer), "10.20.0.2") << "Syslog went on after Time";
    // Keeper said Ok but kept its empty syslog server.
    EXPECT_EQ(textOf(keeper.configuration().syslog.syslogServer), "");

    const QJsonObject j = jsonOf(r);
    EXPECT_EQ(j[QStringLiteral("done")].toInt(), 1);
    EXPECT_EQ(j[QStringLiteral("failed")].toInt(), 4);
    EXPECT_EQ(j[QStringLiteral("skipped")].toInt(), 1);
    const QJsonArray rows = j[QStringLiteral("units")].toArray();
    // Rows follow list order: Good, Refuser, Keeper, Sleeper, Gone, Attic.
    ASSERT_EQ(rows.size(), 6);
    QStringList results;
    for (const QJsonValue& row : rows)
        results << row[QStringLiteral("result")].toString();
    EXPECT_EQ(results, (QStringList{"done", "failed", "failed", "failed", "failed", "skipped"}));
    const QJsonObject keeperRow = rows[2].toObject();
    EXPECT_EQ(keeperRow[QStringLiteral("mismatches")].toArray()[1].toObject(),
              (QJsonObject{{QStringLiteral("path"), QStringLiteral("syslog.syslogServer")},
                           {QStringLiteral("sent"), QStringLiteral("10.20.0.2")},
                           {QStringLiteral("holds"), QString()}}));
    EXPECT_EQ(keeperRow[QStringLiteral("sections")].toArray(),
              (QJsonArray{QStringLiteral("Time"), QStringLiteral("Syslog")}));
    // Sleeper was never downloaded, so it has no changes to show.
    EXPECT_TRUE(rows[3].toObject()[QStringLiteral("changes")].toArray().isEmpty()) << "the silent unit was not read";
}

// A dead unit costs the bounded give-up of one download beside the others, not a wait per unit after them.
TEST_F(FleetApplyTest, SilentUnitsWaitBesideTheOthers)
{
    SimFaults silent;
    silent.mute = SelectorFilter::every();
    std::vector<TDeviceEntry> entries;
    // Four silent units and one good one, all started at once by --parallel 5.
    const char* addresses[] = {"127.0.22.20", "127.0.22.21", "127.0.22.22", "127.0.22.23"};
    for (std::size_t i = 0; i < std::size(addresses); ++i) {
        startUnit(addresses[i], "Sleeper", silent);
        entries.push_back(entry("Sleeper", addresses[i], static_cast<std::uint8_t>(20 + i)));
    }
    SimulatedUnit& good = startUnit("127.0.22.24", "Good");
    entries.push_back(entry("Good", "127.0.22.24", 24));
    test::makeList(listFile(), entries);
    writeTemplate();
    const CommandRun r = run(applyArgs(QStringLiteral("Syslog"),
                                       {QStringLiteral("--all"), QStringLiteral("--parallel"), QStringLiteral("5")}));
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(textOf(good.configuration().syslog.syslogServer), "10.20.0.2");
    // Each silent unit fails on its own; the good unit is done in the same run.
    EXPECT_EQ(r.err.count(QStringLiteral("the unit stopped answering")), 4) << r.err.toStdString();
    for (const auto& u : units)
        if (u.get() != &good) {
            // Each silent unit saw three requests, one per section of the download, before the
            // give-up.
            EXPECT_EQ(u->log().size(), 3u) << "one request for each of the three silent sections, then given up";
        }
}

// Everything outside the chosen sections is the unit's, and so are its name and address inside them.
TEST_F(FleetApplyTest, EveryUnitKeepsItsIdentity)
{
    SimulatedUnit& a = startUnit("127.0.22.30", "Rack A");
    SimulatedUnit& b = startUnit("127.0.22.31", "Rack B");
    // A user on A and an outlet name on B lie outside the Device and IP Address sections, so both
    // must survive.
    a.addUser({QStringLiteral("ops"), QStringLiteral("ops-a"), true});
    setText(b.configuration().outlets[2].name, "Router");
    const TConfigRecord beforeA = a.configuration();
    const TConfigRecord beforeB = b.configuration();
    // The template also changes an outlet name and the IP address, which the units must not take.
    writeTemplate([](TConfigRecord& t) {
        t.device.cycleTime = 42;
        setText(t.outlets[2].name, "Template outlet");
        t.ip.ipMode = kIpModeStatic;
        setText(t.ip.ipAddress, "10.99.99.99");
        setText(t.ip.gateway, "127.0.22.254");
    });
    test::makeList(listFile(), {entry("Rack A", "127.0.22.30", 30), entry("Rack B", "127.0.22.31", 31)});

    const CommandRun r = run(
        applyArgs(QStringLiteral("Device,IP Address"), {QStringLiteral("--all"), QStringLiteral("--allow-address")}));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString() << r.out.toStdString();
    for (const auto& [unit, before] : {std::pair{&a, &beforeA}, std::pair{&b, &beforeB}}) {
        const TConfigRecord& now = unit->configuration();
        EXPECT_EQ(now.device.cycleTime, 42);
        EXPECT_EQ(textOf(now.ip.gateway), "127.0.22.254");
        EXPECT_EQ(textOf(now.device.deviceName), textOf(before->device.deviceName)) << "its own name";
        // The IP address in the unit's record stays the one the unit answers at.
        EXPECT_EQ(textOf(now.ip.ipAddress), unit->address().toStdString()) << "its own address";
        // Every section other than the two sent must equal the unit's own from before the apply.
        for (const SectionInfo& s : kSections)
            if (s.number != kDeviceSection && s.number != kIpSection) {
                EXPECT_TRUE(sectionEquals(now, *before, s)) << s.key << " is the unit's own";
            }
    }
    EXPECT_TRUE(r.out.contains(QLatin1String("the unit applies some of it after a restart"))) << r.out.toStdString();
    // Each list entry is marked for a restart, since the IP Address section takes effect only
    // after one.
    for (const TDeviceEntry& e : test::listOnDisk(listFile()))
        EXPECT_EQ(e.rebootMark, 1) << "the IP Address section is applied after a restart: the entry says so";
    // Marking is all that happens; no unit is restarted without --reboot.
    EXPECT_EQ(a.state().reboots, 0) << "no unit is rebooted unless asked";
}

TEST_F(FleetApplyTest, TheIpAddressSectionNeedsAllowAddressAndNeverMovesAUnitAway)
{
    SimulatedUnit& dhcp = startUnit("127.0.22.35", "Roamer");
    // A DHCP unit whose page address differs from where it answers; a static template would make
    // it take that page address.
    dhcp.configuration().ip.ipMode = kIpModeDhcp;
    setText(dhcp.configuration().ip.ipAddress, "192.168.0.254"); // a page address it does not answer at
    test::makeList(listFile(), {entry("Roamer", "127.0.22.35", 35)});
    writeTemplate([](TConfigRecord& t) {
        t.ip.ipMode = kIpModeStatic;
        setText(t.ip.gateway, "127.0.22.254");
    });

    // "ip" names the IP Address section. Without --allow-address the command line is refused with
    // a usage status before any unit is contacted.
    const CommandRun refused = run(applyArgs(QStringLiteral("Syslog,ip"), {QStringLiteral("--all")}));
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_TRUE(refused.err.contains(QLatin1String("--allow-address"))) << refused.err.toStdString();
    EXPECT_TRUE(dhcp.log().empty()) << "refused before any unit is asked";

    const CommandRun away =
        run(applyArgs(QStringLiteral("ip"), {QStringLiteral("--all"), QStringLiteral("--allow-address")}));
    EXPECT_EQ(away.status, kExitFailed);
    EXPECT_EQ(away.err, QStringLiteral("relvoctl: apply: 127.0.22.35: the IP Address section would give the unit the "
                                       "fixed address 192.168.0.254 after a restart, not 127.0.22.35 where it "
                                       "answers now; nothing was sent\n"));
    EXPECT_EQ(requestsOf(dhcp, 'S'), 0);
}

// The Users section with a new password for the user relvoctl logs in as: the upload goes on with it, the read-back
// logs in with it, and the saved login follows.
TEST_F(FleetApplyTest, AChangedLoginPasswordIsUsedFromThenOnAndSaved)
{
    SimulatedUnit& unit = startUnit("127.0.22.40", "Closet");
    test::makeList(listFile(), {entry("Closet", "127.0.22.40", 40)});
    // Changes the password of users[0], the saved "admin" login, and adds a second user by raising
    // userCount to 2.
    writeTemplate([](TConfigRecord& t) {
        setText(t.users[0].password, "n3w-pass");
        setText(t.users[1].name, "ops");
        setText(t.users[1].password, "ops-pass");
        t.users[1].role = t.users[0].role;
        t.version.userCount = 2;
    });
    const CommandRun r = run(applyArgs(QStringLiteral("users,syslog"), {QStringLiteral("--all")}));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString() << r.out.toStdString();
    // The unit now takes admin with the new password.
    EXPECT_EQ(unit.authenticate(QStringLiteral("admin"), QStringLiteral("n3w-pass")), kStatusAccepted);
    EXPECT_EQ(textOf(unit.configuration().users[1].name), "ops");
    // Syslog was sent after the Users section, so the new password was used for it.
    EXPECT_EQ(textOf(unit.configuration().syslog.syslogServer), "10.20.0.2") << "sent after the users";
    // The saved login password in the list follows the change.
    EXPECT_EQ(textOf(test::listOnDisk(listFile()).at(0).loginPassword), "n3w-pass");
    EXPECT_TRUE(r.err.contains(QLatin1String("note: apply: 127.0.22.40 now takes the new password of user \"admin\"")))
        << r.err.toStdString();
    // Without --show-secrets the password change is shown only as changed, and its text appears
    // nowhere in the output.
    EXPECT_TRUE(r.out.contains(QLatin1String("users[0].password: (changed)"))) << "secrets masked";
    EXPECT_FALSE(r.out.contains(QLatin1String("n3w-pass")));
    // A dry run logging in with the new password finds the Users section already as the template
    // has it.
    const CommandRun shown = run(applyArgs(
        QStringLiteral("users"), {QStringLiteral("127.0.22.40"), QStringLiteral("--dry-run"),
                                  QStringLiteral("--show-secrets"), QStringLiteral("-p"), QStringLiteral("n3w-pass")}));
    EXPECT_EQ(shown.status, kExitOk) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QLatin1String("unchanged: 127.0.22.40"))) << shown.out.toStdString();
}

TEST_F(FleetApplyTest, RebootMarksAsUploadSetsThemAndRebootOnlyWhenAsked)
{
    SimulatedUnit& unit = startUnit("127.0.22.45", "Closet");
    test::makeList(listFile(), {entry("Closet", "127.0.22.45", 45)});
    // A new web port is a change that marks the entry for a restart without restarting the unit.
    writeTemplate([](TConfigRecord& t) { t.web.webPort = 8080; });
    const CommandRun marked = run(applyArgs(QStringLiteral("Web Server"), {QStringLiteral("Closet")}));
    ASSERT_EQ(marked.status, kExitOk) << marked.err.toStdString();
    EXPECT_EQ(unit.state().reboots, 0);
    EXPECT_EQ(test::listOnDisk(listFile()).at(0).rebootMark, 1);

    // A different port, so that the second apply has something to send.
    writeTemplate([](TConfigRecord& t) { t.web.webPort = 8081; });
    const CommandRun rebooted =
        run(applyArgs(QStringLiteral("Web Server"), {QStringLiteral("Closet"), QStringLiteral("--reboot")}));
    ASSERT_EQ(rebooted.status, kExitOk) << rebooted.err.toStdString();
    EXPECT_EQ(unit.state().reboots, 1);
    // The restart done by --reboot clears the mark.
    EXPECT_EQ(test::listOnDisk(listFile()).at(0).rebootMark, 0) << "the reboot took the mark away";
    EXPECT_TRUE(rebooted.out.contains(QLatin1String("Web Server sent and read back; the unit restarts")))
        << rebooted.out.toStdString();

    // A section the unit applies at once needs no restart.
    writeTemplate();
    // Syslog needs no restart, so --reboot leaves the restart count at 1.
    const CommandRun syslog =
        run(applyArgs(QStringLiteral("Syslog"), {QStringLiteral("Closet"), QStringLiteral("--reboot")}));
    ASSERT_EQ(syslog.status, kExitOk);
    EXPECT_EQ(unit.state().reboots, 1);
}

TEST_F(FleetApplyTest, ATemplateWithValuesThePagesRefuseIsSentToNoUnitUnlessForced)
{
    SimulatedUnit& unit = startUnit("127.0.22.50", "Closet");
    test::makeList(listFile(), {entry("Closet", "127.0.22.50", 50)});
    // 136 is not a value of the initialState list, so the upload checks refuse the template.
    writeTemplate([](TConfigRecord& t) { t.outlets[0].initialState = 136; });
    const CommandRun refused = run(applyArgs(QStringLiteral("Outlets"), {QStringLiteral("--all")}));
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_TRUE(refused.err.contains(QLatin1String("outlets[0].initialState: 136 is not a value of the list")))
        << refused.err.toStdString();
    // The refusal comes before any request, so the unit's log is empty.
    EXPECT_TRUE(unit.log().empty());
    EXPECT_TRUE(refused.out.isEmpty());

    const CommandRun forced =
        run(applyArgs(QStringLiteral("Outlets"), {QStringLiteral("--all"), QStringLiteral("--force")}));
    EXPECT_EQ(forced.status, kExitOk) << forced.err.toStdString();
    // --force sends the value anyway, and the unit stores it.
    EXPECT_EQ(unit.configuration().outlets[0].initialState, 136);
}

TEST_F(FleetApplyTest, CommandLinesThatCannotWorkAreRefusedBeforeAnyUnitIsAsked)
{
    SimulatedUnit& unit = startUnit("127.0.22.55", "Closet");
    test::makeList(listFile(), {entry("Closet", "127.0.22.55", 55), entry("Twin", "127.0.22.56", 56),
                                entry("Twin", "127.0.22.57", 57)});
    writeTemplate();
    const QString t = templateFile();
    // Each case pairs a command line with its exit status and the start of its error text.
    const struct {
        QStringList args;
        int status;
        QString says;
    } cases[] = {
        {{QStringLiteral("apply"), t, QStringLiteral("--all")},
         kExitUsage,
         QStringLiteral("relvoctl: apply: missing --sections")},
        {{QStringLiteral("apply"), t, QStringLiteral("--sections"), QStringLiteral("Syslog")},
         kExitUsage,
         QStringLiteral("relvoctl: apply: give TEMPLATE and HOST... or --all")},
        {{QStringLiteral("apply"), t, QStringLiteral("Closet"), QStringLiteral("--all"), QStringLiteral("--sections"),
          QStringLiteral("Syslog")},
         kExitUsage,
         QStringLiteral("relvoctl: apply: give HOST... or --all, not both")},
        {{QStringLiteral("apply"), t, QStringLiteral("--all"), QStringLiteral("--sections"), QStringLiteral("Sislog")},
         kExitUsage,
         QStringLiteral("relvoctl: apply: unknown section \"Sislog\"")},
        {{QStringLiteral("apply"), t, QStringLiteral("--all"), QStringLiteral("--sections"), QStringLiteral("Syslog"),
          QStringLiteral("--parallel"), QStringLiteral("0")},
         kExitUsage,
         QStringLiteral("relvoctl: apply: --parallel wants a number from 1 to")},
        {{QStringLiteral("apply"), t, QStringLiteral("Twin"), QStringLiteral("--sections"), QStringLiteral("Syslog")},
         kExitUsage,
         QStringLiteral("relvoctl: apply: Twin: 2 units are named Twin")},
        {{QStringLiteral("apply"), path(QStringLiteral("none.zbxcfg")), QStringLiteral("--all"),
          QStringLiteral("--sections"), QStringLiteral("Syslog")},
         kExitFailed,
         QStringLiteral("relvoctl: apply: ")},
    };
    // Every case must fail with the usage status (or the failure status for an unreadable
    // template), write nothing to standard output, and contact no unit.
    for (const auto& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.toStdString();
        // Only the start of the error text is compared, so the missing-template case needs no
        // file-system message.
        EXPECT_TRUE(r.err.startsWith(c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // None of the cases reached the unit.
    EXPECT_TRUE(unit.log().empty());
}

// A unit named on the command line without credentials fails (it was asked for); with --all it is skipped.
TEST_F(FleetApplyTest, AUnitNamedWithoutCredentialsFailsWhereAllSkipsIt)
{
    startUnit("127.0.22.60", "Closet");
    // An entry with no saved user or password.
    test::makeList(listFile(), {entry("Closet", "127.0.22.60", 60, "", "")});
    writeTemplate();
    const CommandRun named = run(applyArgs(QStringLiteral("Syslog"), {QStringLiteral("Closet")}));
    EXPECT_EQ(named.status, kExitFailed);
    EXPECT_EQ(named.err, QStringLiteral("relvoctl: apply: 127.0.22.60: no saved credentials\n"));
    // An address that is not in the list has no saved credentials either.
    const CommandRun unlisted = run(applyArgs(QStringLiteral("Syslog"), {QStringLiteral("127.0.22.61")}));
    EXPECT_EQ(unlisted.status, kExitFailed);
    EXPECT_TRUE(unlisted.err.contains(QLatin1String("not in the device list, so no saved credentials")))
        << unlisted.err.toStdString();
    // With --all the unit without credentials is skipped and the exit status stays Ok.
    const CommandRun all = run(applyArgs(QStringLiteral("Syslog"), {QStringLiteral("--all")}));
    EXPECT_EQ(all.status, kExitOk);
    EXPECT_TRUE(all.out.startsWith(QStringLiteral("skipped: 127.0.22.60 \"Closet\": no saved credentials\n")));
    // Credentials given with -u and -p stand in for the saved ones.
    const CommandRun given = run(
        applyArgs(QStringLiteral("Syslog"), {QStringLiteral("Closet"), QStringLiteral("-u"), QStringLiteral("admin"),
                                             QStringLiteral("-p"), QStringLiteral("kelpo")}));
    EXPECT_EQ(given.status, kExitOk) << given.err.toStdString();
}

// Ctrl-C during an apply: the summary names the units not done, exit 130.
TEST_F(FleetApplyTest, CtrlCEndsAnApplyWithItsSummary)
{
    startUnit("127.0.22.65", "First");
    SimFaults silent;
    silent.mute = SelectorFilter::every();
    SimulatedUnit& slow = startUnit("127.0.22.66", "Slow", silent);
    startUnit("127.0.22.67", "Third");
    test::makeList(listFile(), {entry("First", "127.0.22.65", 65), entry("Slow", "127.0.22.66", 66),
                                entry("Third", "127.0.22.67", 67)});
    writeTemplate();
    // The single-shot connection raises SIGINT on Slow's first logged request. With --parallel 1,
    // Third has not started by then.
    QObject::connect(
        &slow, &SimulatedUnit::requestLogged, &slow, [] { std::raise(SIGINT); }, Qt::SingleShotConnection);
    const CommandRun r = run(applyArgs(QStringLiteral("Syslog"),
                                       {QStringLiteral("--all"), QStringLiteral("--parallel"), QStringLiteral("1")}));
    // An interrupted run exits with the interrupted status and still prints the summary.
    EXPECT_EQ(r.status, kExitInterrupted) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("(Syslog): 1 done, 0 unchanged, 0 failed, 0 skipped, 2 not done "
                                              "(interrupted)\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("not done: 127.0.22.67 \"Third\": not done: Ctrl-C ended the command "
                                             "first")))
        << r.out.toStdString();
    // units[2] is Third, which was never contacted.
    EXPECT_TRUE(units[2]->log().empty());
}

class FleetDriftTest : public FleetApplyTest {
protected:
    // backup writes into this folder, and drift reads from it.
    QString folder() const { return path(QStringLiteral("backup")); }
    CommandRun backup() { return run({QStringLiteral("backup"), folder()}); }
    CommandRun drift(const QStringList& rest) { return run(QStringList{QStringLiteral("drift"), folder()} + rest); }
};

TEST_F(FleetDriftTest, EachUnitIsTheSameDiffersOrCannotBeCompared)
{
    // Seeds give each unit its own key, as backup and drift identify units by it.
    SimulatedUnit& same = startUnit("127.0.22.100", "Same", {}, 100);
    SimulatedUnit& changed = startUnit("127.0.22.101", "Changed", {}, 101);
    SimulatedUnit& renamed = startUnit("127.0.22.102", "Before", {}, 102);
    startUnit("127.0.22.103", "Newcomer", {}, 103);
    test::makeList(listFile(), {entry("Same", "127.0.22.100", 100), entry("Changed", "127.0.22.101", 101),
                                entry("Before", "127.0.22.102", 102)});
    // The backup covers the three listed units. The list is then replaced, and Gone gets a copy of
    // Same's file so that a backup exists for an address with no unit.
    ASSERT_EQ(backup().status, kExitOk);
    test::makeList(listFile(), {entry("Newcomer", "127.0.22.103", 103), entry("Gone", "127.0.22.104", 104)});
    writeAll(QDir(folder()).filePath(QStringLiteral("Gone-127.0.22.104.zbxcfg")),
             readAll(QDir(folder()).filePath(QStringLiteral("Same-127.0.22.100.zbxcfg"))));

    // Two real setting changes and a rename, each to be reported as a difference.
    changed.configuration().device.cycleTime = 33;
    setText(changed.configuration().snmp.readCommunity, "other");
    setText(renamed.configuration().device.deviceName, "After");
    // Only clock fields change on Same, and drift does not count them, so Same stays the same.
    same.configuration().time.minute = static_cast<std::uint16_t>((same.configuration().time.minute + 7) % 60);
    same.configuration().time.day = 2;

    const CommandRun r = drift({QStringLiteral("--all")});
    // Status 2 means at least one unit could not be compared.
    EXPECT_EQ(r.status, 2) << "a unit could not be compared";
    EXPECT_EQ(r.out, QStringLiteral(
                         "same: 127.0.22.100 \"Same\"\n"
                         "differs: 127.0.22.101 \"Changed\": 2 field(s) differ from \"Changed-127.0.22.101.zbxcfg\"\n"
                         "    device.cycleTime: 10 -> 33\n"
                         "    snmp.readCommunity: (changed)\n"
                         "differs: 127.0.22.102 \"Before\": 1 field(s) differ from \"Before-127.0.22.102.zbxcfg\"\n"
                         "    device.deviceName: \"Before\" -> \"After\"\n"
                         "not compared: 127.0.22.103 \"Newcomer\": no backup in %1\n"
                         "not compared: 127.0.22.104 \"Gone\": Could not connect to 127.0.22.104\n"
                         "Drift against %1: 1 same, 2 differ, 2 not compared, 0 skipped\n")
                         .arg(folder()));
    QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("relvoctl: drift: 127.0.22.103: no backup in %1").arg(folder()),
                                  QStringLiteral("relvoctl: drift: 127.0.22.104: Could not connect to 127.0.22.104")}));

    // Exit 1 when units differ and every one was compared, 0 when all are the same.
    const CommandRun differs = drift({QStringLiteral("Changed"), QStringLiteral("Same"), QStringLiteral("--json")});
    EXPECT_EQ(differs.status, 1) << differs.err.toStdString();
    const QJsonArray rows = jsonOf(differs)[QStringLiteral("units")].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("result")].toString(), QStringLiteral("differs"));
    ASSERT_EQ(rows[0].toObject()[QStringLiteral("differences")].toArray().size(), 2);
    // Secret differences show "(set)" on both sides and are flagged as masked.
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("differences")].toArray()[1].toObject(),
              (QJsonObject{{QStringLiteral("path"), QStringLiteral("snmp.readCommunity")},
                           {QStringLiteral("old"), QStringLiteral("(set)")},
                           {QStringLiteral("new"), QStringLiteral("(set)")},
                           {QStringLiteral("masked"), true}}));
    EXPECT_EQ(rows[1].toObject()[QStringLiteral("file")].toString(), QStringLiteral("Same-127.0.22.100.zbxcfg"));
    // Every compared unit is the same, so the status is Ok and nothing is written to standard
    // error.
    const CommandRun allSame = drift({QStringLiteral("127.0.22.100")});
    EXPECT_EQ(allSame.status, kExitOk) << allSame.err.toStdString();
    EXPECT_TRUE(allSame.err.isEmpty());
    // --show-secrets prints the old and new community text.
    const CommandRun shown = drift({QStringLiteral("Changed"), QStringLiteral("--show-secrets")});
    EXPECT_TRUE(shown.out.contains(QLatin1String("snmp.readCommunity: \"mardon\" -> \"other\"")))
        << shown.out.toStdString();
}

// The file of a unit whose IP Address page gives another address carries its key; a unit renamed between two
// backups has two files and the later one counts.
TEST_F(FleetDriftTest, TheBackupIsFoundByTheUnitsKeyAndTheLatestFileCounts)
{
    SimulatedUnit& keyed = startUnit("127.0.22.110", "Roamer", {}, 110);
    // The page address differs from the one the unit answers at, so its backup file name carries
    // the unit's key.
    setText(keyed.configuration().ip.ipAddress, "192.168.7.7");
    SimulatedUnit& renamed = startUnit("127.0.22.111", "Old name", {}, 111);
    test::makeList(listFile(), {entry("Roamer", "127.0.22.110", 110), entry("Old name", "127.0.22.111", 111)});
    ASSERT_EQ(backup().status, kExitOk);
    // A rename and a setting change give the second backup a new file beside the old one.
    setText(renamed.configuration().device.deviceName, "New name");
    renamed.configuration().device.cycleTime = 44;
    ASSERT_EQ(backup().status, kExitOk);
    const QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
    // Sorted by name; the renamed unit has two files, and the keyed unit's file ends in its key.
    EXPECT_EQ(files, (QStringList{QStringLiteral("New name-127.0.22.111.zbxcfg"),
                                  QStringLiteral("Old name-127.0.22.111.zbxcfg"),
                                  QStringLiteral("Roamer-192.168.7.7-a9170000006e.zbxcfg")}));
    // Make sure the later file is the later one also where the clock is coarse.
    QFile older(QDir(folder()).filePath(files[1]));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    // Sets the old file's time a minute back, so the newer file is the latest even where file
    // times are coarse.
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    older.close();

    const CommandRun r = drift({QStringLiteral("--all")});
    EXPECT_EQ(r.status, kExitOk) << r.out.toStdString() << r.err.toStdString();
    // Both units are the same as their latest file, which shows that the renamed unit's newer
    // backup was used.
    EXPECT_EQ(r.out.count(QStringLiteral("same: ")), 2) << r.out.toStdString();
}

TEST(BackupFolderTest, AUnitsFileIsFoundByItsAddressOrKeyAlone)
{
    QTemporaryDir dir;
    // Creates an empty file; folder lookups go by name only.
    const auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    for (const char* name :
         {"Rack-10.0.0.5.zbxcfg", "Desk-10.0.0.50.zbxcfg", "Lab-192.168.0.9-0a0b0c0d0e0f.zbxcfg",
          "Hand-192.168.0.9-10.0.0.7.zbxcfg", "_10.0.0.8.zbxcfg", "Rack-10.0.0.5.txt", "x-110.0.0.5.zbxcfg"})
        touch(name);
    const BackupFolder folder(dir.path());
    const UnitKey none{};
    const struct {
        const char* host;
        UnitKey key;
        const char* file;
    } cases[] = {
        {"10.0.0.5", none, "Rack-10.0.0.5.zbxcfg"},
        {"10.0.0.50", none, "Desk-10.0.0.50.zbxcfg"},
        {"10.0.0.6", UnitKey{0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}, "Lab-192.168.0.9-0a0b0c0d0e0f.zbxcfg"},
        {"10.0.0.7", none, "Hand-192.168.0.9-10.0.0.7.zbxcfg"},
        {"10.0.0.8", none, "_10.0.0.8.zbxcfg"}, // a unit without a device name
        {"10.0.0.9", key(9), ""},
        {"192.168.0.9", none, ""}, // the page address is no unit's
        {"0.0.5", none, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder.fileOf(QString::fromLatin1(c.host), c.key), QString::fromLatin1(c.file)) << c.host;
}

TEST(FleetHelpTest, DriftSaysWhichFieldsChangeByThemselves)
{
    const CommandRun r = test::runRelvoctlCaptured({QStringLiteral("help"), QStringLiteral("drift")});
    ASSERT_EQ(r.status, kExitOk);
    const QString help = r.out.simplified();
    // simplified joins wrapped help lines, so a path split across lines still matches.
    for (const std::string_view path : selfChangingPaths())
        EXPECT_TRUE(help.contains(QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())))) << path;
    const CommandRun apply = test::runRelvoctlCaptured({QStringLiteral("apply"), QStringLiteral("--help")});
    // The apply help must name the credential options.
    EXPECT_TRUE(apply.out.contains(QLatin1String("-p PASS | --password-file FILE"))) << "the credential options";
}

} // namespace
} // namespace relvo::cli
