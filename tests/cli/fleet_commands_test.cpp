// relvoctl backup and status --all against in-process simulated units on 127.0.10.x (0-29), the file names of a
// backup, the runner that keeps a limited number of units going, and the Prometheus text parsed back.
#include "cli/backup_files.h"
#include "cli/cli_test_support.h"
#include "cli/commands.h"
#include "cli/fleet_run.h"
#include "cli/prometheus_text.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/control_request.h"
#include "protocol/download_engine.h"
#include "sim/simulated_unit.h"
#include "storage/config_file.h"
#include "storage/device_list.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace relvo::cli {
namespace {

using test::CommandRun;
using test::jsonOf;

// Builds a unit key with five fixed bytes and the seed as the last byte, so key(9) prints as
// "f1ee70000009" in the JSON rows and key(11) as "f1ee7000000b" in a file name.
UnitKey key(std::uint8_t seed)
{
    return {0xF1, 0xEE, 0x70, 0x00, 0x00, seed};
}

// A list entry; without a user name it has no saved credentials, with a zero seed no key (made by hand).
TDeviceEntry entry(const char* name, const char* address, std::uint8_t seed, const char* password = "kelpo",
                   const char* user = "admin")
{
    // By default every entry gets the user "admin" and the password "kelpo". Entries that pass
    // "wrong" are the ones the tests expect to be refused, and entries that pass "" for both are
    // the ones expected to be skipped.
    return test::listEntry(seed != 0 ? key(seed) : UnitKey{}, name, address, user, password);
}

// Fixture on a temporary directory. It owns the simulated units for the length of one test, and
// every relvoctl run it makes reads the same list file in that directory, so a test writes the
// list once with test::makeList before its runs.
class FleetCommandsTest : public test::TempDirTest {
protected:
    CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args, listFile()); }

    QString listFile() const { return path(QStringLiteral("units.zbxData")); }
    // The fixture never creates this folder. Tests that seed earlier files make it with mkpath;
    // the others leave it to the backup command, and one test checks the permissions the command
    // gives it.
    QString folder() const { return path(QStringLiteral("backup")); }
    QString inFolder(const QString& name) const { return QDir(folder()).filePath(name); }

    // Starts a simulated unit on a loopback address and appends it to units, so units[i] is the
    // i-th unit started. A failed start is only a non-fatal expectation carrying the unit's error
    // text, and the reference is returned anyway.
    SimulatedUnit& startUnit(const char* address, const char* name, SimFaults faults = {})
    {
        SimUnitOptions options;
        options.address = QString::fromLatin1(address);
        options.name = QString::fromUtf8(name);
        options.faults = faults;
        // Each unit is held through a unique_ptr, so it stays at one address while the vector
        // grows. References returned earlier, such as the slow unit in the Ctrl-C test, therefore
        // stay valid.
        units.push_back(std::make_unique<SimulatedUnit>(options));
        EXPECT_TRUE(units.back()->start()) << units.back()->errorText().toStdString();
        return *units.back();
    }

    // Lists plain files, hidden ones included, sorted by name. A stray dot file or temporary file
    // left by a backup would therefore show up in the comparisons, and the expected lists can be
    // written in name order.
    QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Destroyed with the fixture after each test, which ends the simulated units that test
    // started.
    std::vector<std::unique_ptr<SimulatedUnit>> units;
};

// The owner, group and other permission bits of a file (leaving out those of the user running the test).
QFileDevice::Permissions ownerGroupOther(const QString& file)
{
    // Qt's User bits describe the running process's own access, so they vary with who runs the
    // test. Masking them out leaves a value that equals exactly ReadOwner|WriteOwner for a file
    // that only its owner may read and write.
    const QFileDevice::Permissions ignored = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    return QFileInfo(file).permissions() & ~ignored;
}

// Every section but the users (whose index bytes the unit keeps its own way) as the unit holds it.
void expectSavedConfiguration(const QString& file, const SimulatedUnit& unit)
{
    // Reads the backup file back into a record and compares it, section by section, with the
    // simulated unit's live configuration.
    const TConfigRecord saved = openedRecord(readConfigFile(file));
    for (const SectionInfo& s : kSections)
        if (s.number != kUsersSection) {
            EXPECT_TRUE(sectionEquals(saved, unit.configuration(), s)) << file.toStdString() << " " << s.key;
        }
    // The only part of the users section that is checked is the first user's name.
    EXPECT_EQ(textOf(saved.users[0].name), "admin");
    // Group and other bits must all be clear, and the owner may only read and write.
    EXPECT_EQ(ownerGroupOther(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner) << "a backup holds passwords";
}

TEST_F(FleetCommandsTest, BackupSavesTheGoodUnitsAndNamesTheOthers)
{
    startUnit("127.0.10.1", "Closet");
    startUnit("127.0.10.2", "Pantry");
    // This unit runs normally. Its list entry carries the password "wrong", and that is what gets
    // it refused.
    startUnit("127.0.10.3", "Refuser");
    SimFaults silent;
    // With every selector muted, the unit accepts the connection but never replies, which gives
    // the "stopped answering" failure.
    silent.mute = SelectorFilter::every();
    startUnit("127.0.10.4", "Sleeper", silent);
    SimFaults noEmail;
    // A single muted selector leaves one section undownloaded. The expected output reports it as
    // Email, and because the download is incomplete nothing is written.
    noEmail.mute = SelectorFilter::only(10);
    startUnit("127.0.10.6", "Partial", noEmail);
    test::makeList(listFile(), {
                                   entry("Closet", "127.0.10.1", 1),
                                   entry("Pantry", "127.0.10.2", 2),
                                   entry("Refuser", "127.0.10.3", 3, "wrong"),
                                   entry("Sleeper", "127.0.10.4", 4),
                                   entry("Gone", "127.0.10.5", 5),
                                   entry("Partial", "127.0.10.6", 6),
                                   entry("Attic", "127.0.10.7", 7, "", ""),
                               });
    // Earlier backups of units that fail now must stay as they were.
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Each seeded file has its own distinct text, so the byte comparisons further down prove that
    // the failing units' files were not rewritten.
    const QByteArray earlierRefuser("an earlier backup of the refusing unit");
    const QByteArray earlierPartial("an earlier backup of the unit without Email");
    writeAll(inFolder(QStringLiteral("Refuser-127.0.10.3.zbxcfg")), earlierRefuser);
    writeAll(inFolder(QStringLiteral("Partial-127.0.10.6.zbxcfg")), earlierPartial);

    // With --parallel 3, several units run at once and their stderr lines arrive in the order the
    // units end; that is why the lines are sorted before they are compared.
    const CommandRun r = run({QStringLiteral("backup"), folder(), QStringLiteral("--parallel"), QStringLiteral("3")});
    // A single failed unit makes the command exit with kExitFailed, even though two units were
    // saved.
    EXPECT_EQ(r.status, kExitFailed) << r.err.toStdString();

    // Four files are expected: two new backups and the two seeded ones. Sleeper, Gone and Attic
    // leave no file, whether they failed or were skipped.
    EXPECT_EQ(filesInFolder(),
              (QStringList{QStringLiteral("Closet-127.0.10.1.zbxcfg"), QStringLiteral("Pantry-127.0.10.2.zbxcfg"),
                           QStringLiteral("Partial-127.0.10.6.zbxcfg"), QStringLiteral("Refuser-127.0.10.3.zbxcfg")}));
    expectSavedConfiguration(inFolder(QStringLiteral("Closet-127.0.10.1.zbxcfg")), *units[0]);
    expectSavedConfiguration(inFolder(QStringLiteral("Pantry-127.0.10.2.zbxcfg")), *units[1]);
    EXPECT_EQ(readAll(inFolder(QStringLiteral("Refuser-127.0.10.3.zbxcfg"))), earlierRefuser);
    EXPECT_EQ(readAll(inFolder(QStringLiteral("Partial-127.0.10.6.zbxcfg"))), earlierPartial);

    // One line per failed unit as it ends, each naming the unit's address, the failures in the system's words; the
    // units saved are named on a terminal or with --verbose (BackupNamesTheSavedUnitsOnlyWhenAskedOrOnATerminal).
    const QStringList expectedLines = {
        QStringLiteral("relvoctl: backup: 127.0.10.3: Invalid user name or password"),
        QStringLiteral("relvoctl: backup: 127.0.10.4: No reply from 127.0.10.4 for Version, Device and Outlets: the "
                       "unit stopped answering and the download was given up"),
        QStringLiteral("relvoctl: backup: 127.0.10.5: Could not connect to 127.0.10.5"),
        QStringLiteral("relvoctl: backup: 127.0.10.6: No reply from 127.0.10.6 for Email: those settings were not "
                       "downloaded; nothing was written"),
    };
    // SkipEmptyParts drops the empty piece after the final newline. Sorting removes the completion
    // order that parallel runs give.
    QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, expectedLines) << r.err.toStdString();

    // The stdout summary lists failures and skips in list order and quotes each unit's name, while
    // the stderr lines give only the address. The counts, 2 saved, 4 failed and 1 skipped, add up
    // to the seven entries.
    EXPECT_EQ(r.out, QStringLiteral("Backup to %1: 2 saved, 4 failed, 1 skipped\n"
                                    "failed: 127.0.10.3 \"Refuser\": Invalid user name or password\n"
                                    "failed: 127.0.10.4 \"Sleeper\": No reply from 127.0.10.4 for Version, Device and "
                                    "Outlets: the unit stopped answering and the download was given up\n"
                                    "failed: 127.0.10.5 \"Gone\": Could not connect to 127.0.10.5\n"
                                    "failed: 127.0.10.6 \"Partial\": No reply from 127.0.10.6 for Email: those "
                                    "settings were not downloaded; nothing was written\n"
                                    "skipped: 127.0.10.7 \"Attic\": no saved credentials\n")
                         .arg(folder()));
}

TEST_F(FleetCommandsTest, BackupWithoutFailuresSucceedsAndSkippedUnitsDoNotFailIt)
{
    startUnit("127.0.10.8", "Closet");
    test::makeList(listFile(), {entry("Closet", "127.0.10.8", 8), entry("Attic", "127.0.10.9", 9, "", "")});
    // The folder does not exist yet, so this run creates it.
    const CommandRun r = run({QStringLiteral("backup"), folder(), QStringLiteral("--json")});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // The created folder is rwx for its owner only.
    EXPECT_EQ(ownerGroupOther(folder()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        << "a folder the backup makes is the owner's only";
    const QJsonObject j = jsonOf(r);
    // One unit saved and one skipped still gives kExitOk: a skip is not a failure.
    EXPECT_EQ(j[QStringLiteral("saved")].toInt(), 1);
    EXPECT_EQ(j[QStringLiteral("skipped")].toInt(), 1);
    const QJsonArray rows = j[QStringLiteral("units")].toArray();
    // The rows follow the list order, so row 0 is Closet and row 1 is Attic.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("file")].toString(), QStringLiteral("Closet-127.0.10.8.zbxcfg"));
    EXPECT_EQ(rows[1].toObject()[QStringLiteral("result")].toString(), QStringLiteral("skipped"));
    // A skipped unit has a null file because nothing was written for it.
    EXPECT_TRUE(rows[1].toObject()[QStringLiteral("file")].isNull());
    // Each row names its unit as the list does.
    const QJsonObject attic = rows[1].toObject();
    EXPECT_EQ(attic[QStringLiteral("listIndex")].toInt(-1), 1);
    EXPECT_EQ(attic[QStringLiteral("name")].toString(), QStringLiteral("Attic"));
    EXPECT_EQ(attic[QStringLiteral("address")].toString(), QStringLiteral("127.0.10.9"));
    // The key is six bytes in lowercase hex; key(9) yields "f1ee70000009".
    EXPECT_EQ(attic[QStringLiteral("key")].toString(), QStringLiteral("f1ee70000009"));

    // On a terminal the unit's line stands above a bar that counts the units that have ended, gone at the end.
    const CommandRun terminal = test::runRelvoctlCaptured({QStringLiteral("backup"), folder()}, listFile(), true);
    ASSERT_EQ(terminal.status, kExitOk) << terminal.err.toStdString();
    // Every redraw starts with "\r\x1b[K" to clear the line, and the bar is 40 cells wide, '.' for
    // cells not yet filled. The empty 0/1 bar is cleared before the saved unit's line is printed,
    // so that line never mixes with the bar.
    EXPECT_TRUE(terminal.err.startsWith(QStringLiteral("\r\x1b[K[") + QString(40, QLatin1Char('.')) +
                                        QStringLiteral("] 0/1\r\x1b[Krelvoctl: backup: 127.0.10.8: saved")))
        << terminal.err.toStdString();
    // After the last unit, the full bar of '#' reads 1/1 and is cleared once more, which leaves an
    // empty terminal line.
    EXPECT_TRUE(terminal.err.endsWith(QStringLiteral("\r\x1b[K[") + QString(40, QLatin1Char('#')) +
                                      QStringLiteral("] 1/1\r\x1b[K")))
        << terminal.err.toStdString();
}

// Saved units are progress: on a terminal (above the bar) or with --verbose, never in a cron job's mail.
TEST_F(FleetCommandsTest, BackupNamesTheSavedUnitsOnlyWhenAskedOrOnATerminal)
{
    startUnit("127.0.21.80", "Closet");
    test::makeList(listFile(), {entry("Closet", "127.0.21.80", 80)});
    // This run has no flags and no terminal, so a successful backup must write nothing at all to
    // stderr.
    const CommandRun quiet = run({QStringLiteral("backup"), folder()});
    ASSERT_EQ(quiet.status, kExitOk) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
    // Here --verbose stands before the command name; the later run puts it after the command.
    const CommandRun verbose = run({QStringLiteral("--verbose"), QStringLiteral("backup"), folder()});
    ASSERT_EQ(verbose.status, kExitOk);
    // The verbose line quotes the file name that was written.
    EXPECT_EQ(verbose.err, QStringLiteral("relvoctl: backup: 127.0.21.80: saved \"Closet-127.0.21.80.zbxcfg\"\n"));
    const CommandRun after = run({QStringLiteral("backup"), folder(), QStringLiteral("--verbose")});
    EXPECT_EQ(after.err, verbose.err) << "--verbose after the command as well";
}

// Ctrl-C in the middle of a fleet: the unit under way is given up, the others are not started, the summary names
// what was done and what was not, and the command exits 130; files written before stay, a unit not done keeps its
// earlier file.
TEST_F(FleetCommandsTest, CtrlCEndsAFleetCommandWithItsSummary)
{
    // The first unit answers normally, so with one unit at a time it is saved before the slow one
    // is asked.
    startUnit("127.0.21.81", "First");
    SimFaults silent;
    silent.mute = SelectorFilter::every();
    // The slow unit never replies, so its download is still under way when the signal arrives.
    SimulatedUnit& slow = startUnit("127.0.21.82", "Slow", silent);
    startUnit("127.0.21.83", "Third");
    startUnit("127.0.21.84", "Fourth");
    test::makeList(listFile(), {entry("First", "127.0.21.81", 81), entry("Slow", "127.0.21.82", 82),
                                entry("Third", "127.0.21.83", 83), entry("Fourth", "127.0.21.84", 84)});
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QByteArray earlier("an earlier backup of the slow unit");
    writeAll(inFolder(QStringLiteral("Slow-127.0.21.82.zbxcfg")), earlier);
    // The slow unit is asked only once the first one has ended (one at a time): Ctrl-C while it waits.
    const auto interruptOnFirstRequest = [&] {
        // Raises SIGINT from inside the process when the slow unit logs its first request. The
        // connection is single-shot and consumed by that signal, so it is made again before each
        // command.
        return QObject::connect(
            &slow, &SimulatedUnit::requestLogged, &slow, [] { std::raise(SIGINT); }, Qt::SingleShotConnection);
    };
    // Saves the SIGINT disposition before any command runs, so the end of the test can check that
    // relvoctl puts it back.
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);

    interruptOnFirstRequest();
    // With --parallel 1, Third and Fourth are still waiting when Slow is interrupted, and so they
    // are never started.
    const CommandRun backup =
        run({QStringLiteral("backup"), folder(), QStringLiteral("--parallel"), QStringLiteral("1")});
    EXPECT_EQ(backup.status, kExitInterrupted) << backup.err.toStdString();
    // 1 saved and 3 not done make up all four entries. The unit given up counts as not done rather
    // than failed.
    EXPECT_EQ(backup.out, QStringLiteral("Backup to %1: 1 saved, 0 failed, 0 skipped, 3 not done (interrupted)\n"
                                         "not done: 127.0.21.82 \"Slow\": not done: Ctrl-C ended the command first\n"
                                         "not done: 127.0.21.83 \"Third\": not done: Ctrl-C ended the command first\n"
                                         "not done: 127.0.21.84 \"Fourth\": not done: Ctrl-C ended the command first\n")
                              .arg(folder()));
    // A single stderr line sums up the interruption; no separate line is printed for the unit that
    // was given up.
    EXPECT_EQ(backup.err, QStringLiteral("relvoctl: backup: interrupted (Ctrl-C): 3 unit(s) not done; what was done "
                                         "before stays\n"));
    // Third and Fourth leave no files, and Slow's file still holds its earlier content.
    EXPECT_EQ(filesInFolder(),
              (QStringList{QStringLiteral("First-127.0.21.81.zbxcfg"), QStringLiteral("Slow-127.0.21.82.zbxcfg")}));
    EXPECT_EQ(readAll(inFolder(QStringLiteral("Slow-127.0.21.82.zbxcfg"))), earlier);
    expectSavedConfiguration(inFolder(QStringLiteral("First-127.0.21.81.zbxcfg")), *units[0]);
    // units[2] is Third, whose request log stays empty.
    EXPECT_TRUE(units[2]->log().empty()) << "the units after it were never asked";

    // The first connection was consumed by the backup run, so it is made again for the status run.
    interruptOnFirstRequest();
    const CommandRun status = run({QStringLiteral("status"), QStringLiteral("--all"), QStringLiteral("--parallel"),
                                   QStringLiteral("1"), QStringLiteral("--json")});
    EXPECT_EQ(status.status, kExitInterrupted) << status.err.toStdString();
    const QJsonObject j = jsonOf(status);
    EXPECT_TRUE(j[QStringLiteral("interrupted")].toBool());
    QStringList results;
    for (const QJsonValue& u : j[QStringLiteral("units")].toArray())
        results.append(u[QStringLiteral("result")].toString());
    // The JSON rows follow list order: First is ok and the other three are not done.
    EXPECT_EQ(results, (QStringList{"ok", "not done", "not done", "not done"}));
    EXPECT_TRUE(status.err.endsWith(QStringLiteral("relvoctl: status: interrupted (Ctrl-C): 3 unit(s) not done; what "
                                                   "was done before stays\n")))
        << status.err.toStdString();

    // Read after both interrupted commands; the handler must equal the one saved before them.
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "Ctrl-C acts as before once the command is over";
}

TEST(CommandHelpTest, EveryCommandExplainsItselfWithHelp)
{
    for (const CommandInfo& c : commandTable()) {
        // Only the first word of the table name is used, because a name may carry arguments after
        // a space.
        const QString name = QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0);
        const CommandRun r = test::runRelvoctlCaptured({name, QStringLiteral("--help")});
        EXPECT_EQ(r.status, kExitOk) << c.name;
        // Each command's help must contain its synopsis on stdout and leave stderr empty.
        EXPECT_TRUE(r.out.contains(QLatin1String(c.synopsis))) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }
    const CommandRun status = test::runRelvoctlCaptured({QStringLiteral("status"), QStringLiteral("--help")});
    EXPECT_TRUE(status.out.contains(QLatin1String("status --all [--list FILE]"))) << "both forms of status";
    // The top-level help must name the fleet commands among the others.
    const CommandRun all = test::runRelvoctlCaptured({QStringLiteral("--help")});
    for (const char* synopsis : {"backup DIR", "diff A B", "status --all"})
        EXPECT_TRUE(all.out.contains(QLatin1String(synopsis))) << synopsis;
}

TEST_F(FleetCommandsTest, UnitsWhoseNamesCollideGetFilesOfTheirOwn)
{
    // Two units named alike whose IP Address pages give the same address (a stale page, DHCP): the window would
    // name both "Twin-192.168.0.50.zbxcfg". A third one's name is no safe file name.
    for (const char* address : {"127.0.10.11", "127.0.10.12"}) {
        // Both twins report the same address on their IP page, so the name and that address alone
        // would give both units the same file name.
        SimulatedUnit& twin = startUnit(address, "Twin");
        setText(twin.configuration().ip.ipAddress, "192.168.0.50");
    }
    // Sanitised, this name becomes "_._etc_x_": the leading '.', both '/' and the control byte
    // each turn into '_', and the second '.' stays.
    startUnit("127.0.10.13", "../etc/x\x01");
    // The second Twin entry has seed 0 and so no key; its file falls back to the list address
    // 127.0.10.12. The first Twin's key(11) gives "f1ee7000000b".
    test::makeList(listFile(), {entry("Twin", "127.0.10.11", 11), entry("Twin", "127.0.10.12", 0),
                                entry("Odd", "127.0.10.13", 13)});
    const QStringList expected = {
        QStringLiteral("Twin-192.168.0.50-127.0.10.12.zbxcfg"), // the hand-made entry has no key
        QStringLiteral("Twin-192.168.0.50-f1ee7000000b.zbxcfg"),
        QStringLiteral("_._etc_x_-127.0.10.13.zbxcfg"),
    };
    // A second round must reuse the same three names rather than add new ones, so the folder still
    // holds exactly these three files.
    for (int round = 0; round < 2; ++round) {
        const CommandRun r = run({QStringLiteral("backup"), folder()});
        ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
        EXPECT_EQ(filesInFolder(), expected) << "round " << round << ": each unit keeps its own file";
    }
    // The file without a key belongs to units[1], the second Twin; the keyed one belongs to
    // units[0].
    expectSavedConfiguration(inFolder(expected[0]), *units[1]);
    expectSavedConfiguration(inFolder(expected[1]), *units[0]);
}

TEST_F(FleetCommandsTest, BackupRefusesWhatItCannotWorkWith)
{
    // An empty list gives the final run at kMaxParallel nothing to contact, so it succeeds once
    // its arguments are accepted.
    test::makeList(listFile(), {});
    // A regular file, passed as DIR to get the "is not a folder" case.
    writeAll(path(QStringLiteral("plain")), "not a folder");
    // Argument mistakes exit with kExitUsage. A missing list or a DIR that is not a folder exits
    // with kExitFailed.
    const struct {
        QStringList args;
        int status;
        QString says;
    } cases[] = {
        {{QStringLiteral("backup")}, kExitUsage, QStringLiteral("relvoctl: backup: missing DIR")},
        {{QStringLiteral("backup"), folder(), QStringLiteral("--parallel"), QStringLiteral("0")},
         kExitUsage,
         QStringLiteral("relvoctl: backup: --parallel wants a number from 1 to 256, not \"0\"")},
        {{QStringLiteral("backup"), folder(), QStringLiteral("--parallel"), QStringLiteral("257")},
         kExitUsage,
         QStringLiteral("relvoctl: backup: --parallel wants a number from 1 to 256, not \"257\"")},
        {{QStringLiteral("backup"), folder(), QStringLiteral("--list"), path(QStringLiteral("none.zbxData"))},
         kExitFailed,
         QStringLiteral("relvoctl: backup: the device list %1 does not exist")
             .arg(path(QStringLiteral("none.zbxData")))},
        {{QStringLiteral("backup"), path(QStringLiteral("plain"))},
         kExitFailed,
         QStringLiteral("relvoctl: backup: %1 is not a folder").arg(path(QStringLiteral("plain")))},
    };
    for (const auto& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString();
        // Each refusal must be a single line that starts with the expected text.
        EXPECT_TRUE(r.err.startsWith(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    // The failed run must not create the list file it was pointed at.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.zbxData")))) << "a mistyped --list is not created";
    const CommandRun most =
        run({QStringLiteral("backup"), folder(), QStringLiteral("--parallel"), QString::number(kMaxParallel)});
    EXPECT_EQ(most.status, kExitOk) << "the limit itself is taken: " << most.err.toStdString();
}

TEST(BackupFilesTest, NamesFromUnitsAreMadeSafe)
{
    // Each replaced character becomes one '_': "x:y*z?<>|\"" turns its seven marked characters
    // into seven '_'. A leading '.' or '-' is replaced, an empty name becomes "_", and the
    // right-to-left override is replaced. Non-ASCII letters, symbols and a surrogate-pair emoji
    // are kept as they are.
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {QStringLiteral("Closet-10.0.0.5.zbxcfg"), QStringLiteral("Closet-10.0.0.5.zbxcfg")},
        {QStringLiteral("a/b\\c"), QStringLiteral("a_b_c")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("_.")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral(".hidden"), QStringLiteral("_hidden")},
        {QStringLiteral("-rf"), QStringLiteral("_rf")},
        {QStringLiteral("tab\there\x7f"), QStringLiteral("tab_here_")},
        {QStringLiteral("x:y*z?<>|\""), QStringLiteral("x_y_z_____")},
        {QString::fromUtf8("left\u202Eright"), QStringLiteral("left_right")},
        {QString::fromUtf8("M\u00fcller \u2603 \U0001F600"), QString::fromUtf8("M\u00fcller \u2603 \U0001F600")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(c.name), c.safe) << c.name.toStdString();
}

TEST(BackupFilesTest, AUnitIsNamedAsTheWindowNamesItUnlessItsPageGivesAnotherAddress)
{
    // The record has a device name and an IP page address of 10.0.0.5. The cases vary only the
    // host it was reached at and the key.
    TConfigRecord rec = zeroRecord();
    setText(rec.device.deviceName, "Rack 7");
    setText(rec.ip.ipAddress, "10.0.0.5");
    const UnitKey none{};
    const struct {
        QString host;
        UnitKey key;
        QString file;
    } cases[] = {
        {QStringLiteral("10.0.0.5"), key(1), QStringLiteral("Rack 7-10.0.0.5.zbxcfg")},
        {QStringLiteral("10.0.0.9"), key(1), QStringLiteral("Rack 7-10.0.0.5-f1ee70000001.zbxcfg")},
        {QStringLiteral("10.0.0.9"), none, QStringLiteral("Rack 7-10.0.0.5-10.0.0.9.zbxcfg")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backupFileName(rec, c.host, c.key), c.file) << c.host.toStdString();
    // A unit reached at its own page address and without a key gets the same name as the
    // single-unit download file.
    EXPECT_EQ(backupFileName(rec, QStringLiteral("10.0.0.5"), none), downloadFileName(rec));
}

TEST(FleetRunTest, NoMoreThanTheLimitRunAtOnceAndEveryJobEnds)
{
    // Each limit runs ten jobs; 8 is still below the job count, so the window can fill.
    for (const int limit : {1, 3, 8}) {
        constexpr int kJobs = 10;
        int alive = 0;
        int mostAlive = 0;
        std::vector<int> started;
        std::vector<int> ended;
        // The starter gets a job's index and its done callback and returns an owned QObject. The
        // object's destroyed signal lowers alive, so alive counts the job objects that still
        // exist.
        runFleet(kJobs, limit, [&](int index, std::function<void()> done) {
            started.push_back(index);
            auto job = std::make_unique<QObject>();
            ++alive;
            mostAlive = std::max(mostAlive, alive);
            QObject::connect(job.get(), &QObject::destroyed, [&alive] { --alive; });
            // Jobs of different lengths, so later ones end before earlier ones.
            QTimer::singleShot((kJobs - index) % 4 * 5, job.get(), [&ended, index, done] {
                ended.push_back(index);
                done();
                done(); // a second call changes nothing
            });
            return job;
        });
        // mostAlive must reach the limit and never pass it.
        EXPECT_EQ(mostAlive, limit);
        // Once runFleet returns, every job object must already be gone.
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "jobs start in order";
        std::sort(ended.begin(), ended.end());
        // After sorting, each index appears once, so the doubled done() neither ends a job twice
        // nor loses one.
        EXPECT_EQ(ended, started);
    }
}

// A sample of the Prometheus text format: name{label="value",...} value.
struct Sample {
    // The metric name, for example relvo_up.
    QString name;
    // Label names mapped to their unescaped values; a duplicate label makes the line invalid.
    std::map<QString, QString> labels;
    // The value text after the single space.
    QString value;
};

// Parses one sample line by the format's grammar; nothing when the line breaks it.
std::optional<Sample> parseSample(const QString& line)
{
    Sample s;
    qsizetype i = 0;
    // The first character may be a letter, '_' or ':'; digits are allowed only after it.
    const auto nameChar = [](QChar c, bool first) {
        return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':') || (!first && c.isDigit());
    };
    const auto name = [&]() -> QString {
        const qsizetype start = i;
        // The check against 128 keeps out non-ASCII characters, which isLetter would otherwise
        // accept.
        while (i < line.size() && line[i].unicode() < 128 && nameChar(line[i], i == start))
            ++i;
        return line.mid(start, i - start);
    };
    s.name = name();
    if (s.name.isEmpty())
        return std::nullopt;
    if (i < line.size() && line[i] == QLatin1Char('{')) {
        ++i;
        while (i < line.size() && line[i] != QLatin1Char('}')) {
            const QString label = name();
            // A label name must be followed directly by '="'. After a value, anything other than
            // ',' or '}' also lands here as an empty label name and is rejected.
            if (label.isEmpty() || i + 1 >= line.size() || line[i] != QLatin1Char('=') ||
                line[i + 1] != QLatin1Char('"'))
                return std::nullopt;
            i += 2;
            QString value;
            for (;; ++i) {
                if (i >= line.size())
                    return std::nullopt;
                if (line[i] == QLatin1Char('"'))
                    break;
                if (line[i] == QLatin1Char('\n'))
                    return std::nullopt;
                if (line[i] == QLatin1Char('\\')) {
                    if (++i >= line.size())
                        return std::nullopt;
                    if (line[i] == QLatin1Char('n'))
                        value += QLatin1Char('\n');
                    else if (line[i] == QLatin1Char('\\') || line[i] == QLatin1Char('"'))
                        value += line[i];
                    else
                        return std::nullopt;
                } else {
                    value += line[i];
                }
            }
            ++i; // the closing quote
            if (!s.labels.emplace(label, value).second)
                return std::nullopt;
            // The comma is optional, so both {a="1",} with a trailing comma and {a="1"} parse.
            if (i < line.size() && line[i] == QLatin1Char(','))
                ++i;
        }
        // Reaching the end of the line without a '}' rejects it.
        if (i >= line.size())
            return std::nullopt;
        ++i; // '}'
    }
    if (i >= line.size() || line[i] != QLatin1Char(' '))
        return std::nullopt;
    // Everything after the space is the value, so a trailing timestamp fails the number check and
    // the line is rejected. For example, relvo_up{unit="a"} 1 yields the name relvo_up, one label
    // and the value "1".
    s.value = line.mid(i + 1);
    bool number = false;
    s.value.toDouble(&number);
    if (!number && s.value != QLatin1String("NaN") && s.value != QLatin1String("+Inf") &&
        s.value != QLatin1String("-Inf"))
        return std::nullopt;
    return s;
}

// The samples of a whole exposition; every line must be a HELP or TYPE line or a sample of a family declared before.
std::vector<Sample> parseExposition(const QString& text)
{
    std::vector<Sample> samples;
    // Maps each declared family name to its type. A sample's name must match a TYPE name exactly,
    // so a counter such as relvo_energy_kwh_total needs a TYPE line under that full name.
    std::map<QString, QString> types;
    // The exposition must end with a newline.
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    // SkipEmptyParts also lets blank lines through unchecked.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("# HELP "))) {
            // A HELP line needs at least four words: "#", "HELP", the name and some text.
            EXPECT_GE(line.split(QLatin1Char(' ')).size(), 4) << line.toStdString();
            continue;
        }
        if (line.startsWith(QLatin1String("# TYPE "))) {
            const QStringList words = line.split(QLatin1Char(' '));
            // A TYPE line must have exactly four words, the last being gauge or counter, and each
            // family may be declared only once.
            EXPECT_EQ(words.size(), 4) << line.toStdString();
            EXPECT_TRUE(words.value(3) == QLatin1String("gauge") || words.value(3) == QLatin1String("counter"));
            EXPECT_TRUE(types.emplace(words.value(2), words.value(3)).second) << "one TYPE per family";
            continue;
        }
        const auto sample = parseSample(line);
        EXPECT_TRUE(sample) << "not a sample: " << line.toStdString();
        // A bad line is recorded and skipped, so the remaining lines are still checked.
        if (!sample)
            continue;
        EXPECT_TRUE(types.count(sample->name)) << "no TYPE before " << line.toStdString();
        samples.push_back(*sample);
    }
    return samples;
}

TEST(PrometheusTextTest, LabelValuesAreEscapedAndReadBack)
{
    // This name holds a quote, a backslash and a newline, one for each escape the format defines.
    const QString awkward = QStringLiteral("Rack \"7\" \\ east\nrow");
    // With no status, the unit counts as down.
    const std::vector<MetricsUnit> units = {{awkward, QStringLiteral("10.0.0.5"), std::nullopt}};
    const QString text = prometheusText(units);
    EXPECT_TRUE(text.contains(QLatin1String("unit=\"Rack \\\"7\\\" \\\\ east\\nrow\""))) << text.toStdString();
    const std::vector<Sample> samples = parseExposition(text);
    ASSERT_EQ(samples.size(), 1u) << "a unit that is down has relvo_up alone";
    EXPECT_EQ(samples[0].name, QStringLiteral("relvo_up"));
    EXPECT_EQ(samples[0].labels.at(QStringLiteral("unit")), awkward);
    EXPECT_EQ(samples[0].value, QStringLiteral("0"));
    // A float 0.1 prints as "0.1", not as its full binary expansion.
    EXPECT_EQ(prometheusValue(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(prometheusValue(std::numeric_limits<float>::quiet_NaN()), QStringLiteral("NaN"));
    EXPECT_EQ(prometheusValue(-std::numeric_limits<float>::infinity()), QStringLiteral("-Inf"));
}

class StatusAllTest : public FleetCommandsTest {
protected:
    // Starts two units, switches on the good unit's fourth outlet, and writes a five-entry list
    // whose last entry repeats the good unit's address without a key.
    void SetUp() override
    {
        SimulatedUnit& good = startUnit("127.0.10.21", "Closet");
        good.control().command(kOnSelector, 0x08, 0, 1); // outlet 4
        startUnit("127.0.10.22", "Refuser");
        test::makeList(listFile(),
                       {
                           entry(kAwkwardName, "127.0.10.21", 21), entry("Refuser", "127.0.10.22", 22, "wrong"),
                           entry("Gone", "127.0.10.23", 23), entry("Attic", "127.0.10.24", 24, "", ""),
                           entry("Again", "127.0.10.21", 0), // the good unit's address, made by hand
                       });
        // A byte snapshot of the list file, compared in TearDown.
        listBefore = readAll(listFile());
    }
    void TearDown() override { EXPECT_EQ(readAll(listFile()), listBefore) << "status --all never changes the list"; }

    // The name holds a quote and a backslash, to test how the table and the Prometheus label show
    // them.
    static constexpr char kAwkwardName[] = "Rack \"7\"\\x";
    QByteArray listBefore;
};

TEST_F(StatusAllTest, TheTableShowsEveryUnitAndEachFailureNamesItsAddress)
{
    const CommandRun r = run({QStringLiteral("status"), QStringLiteral("--all")});
    EXPECT_EQ(r.status, kExitFailed);
    QStringList errors = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    errors.sort();
    // Only the refused and the unreachable units get stderr lines; the skip and the repeated
    // address get none.
    EXPECT_EQ(errors, (QStringList{QStringLiteral("relvoctl: status: 127.0.10.22: Invalid User Name or Password"),
                                   QStringLiteral("relvoctl: status: 127.0.10.23: Could not connect to 127.0.10.23")}));
    const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 5) << r.out.toStdString() << "a header and one row per address";
    EXPECT_TRUE(rows[0].startsWith(QLatin1String("NAME"))) << rows[0].toStdString();
    // Columns are split at runs of two or more spaces, so the single space inside the name keeps
    // it in one piece. Eight outlet states follow the address, the fourth of them On, and then the
    // readings.
    const QStringList good = rows[1].split(QRegularExpression(QStringLiteral("\\s{2,}")));
    EXPECT_EQ(good,
              (QStringList{QStringLiteral("Rack \"7\"\\x"), QStringLiteral("127.0.10.21"), QStringLiteral("Off"),
                           QStringLiteral("Off"), QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Off"),
                           QStringLiteral("Off"), QStringLiteral("Off"), QStringLiteral("Off"), QStringLiteral("0.4"),
                           QStringLiteral("120.0"), QStringLiteral("48.0"), QStringLiteral("1.250")}))
        << rows[1].toStdString();
    // Failed and skipped rows end with the address, padding, and then the result with its message.
    EXPECT_TRUE(rows[2].endsWith(QLatin1String("127.0.10.22      failed: Invalid User Name or Password")))
        << rows[2].toStdString();
    EXPECT_TRUE(rows[3].endsWith(QLatin1String("failed: Could not connect to 127.0.10.23"))) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].endsWith(QLatin1String("127.0.10.24      skipped: no saved credentials")))
        << rows[4].toStdString();
}

TEST_F(StatusAllTest, JsonCarriesEveryUnitsResult)
{
    const CommandRun r = run({QStringLiteral("status"), QStringLiteral("--all"), QStringLiteral("--json"),
                              QStringLiteral("--parallel"), QStringLiteral("1")});
    EXPECT_EQ(r.status, kExitFailed);
    const QJsonArray rows = jsonOf(r)[QStringLiteral("units")].toArray();
    // Four rows, one per address; the repeated address is dropped here as well.
    ASSERT_EQ(rows.size(), 4);
    const QJsonObject good = rows[0].toObject();
    EXPECT_EQ(good[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    const QJsonObject status = good[QStringLiteral("status")].toObject();
    EXPECT_EQ(status[QStringLiteral("voltage")].toDouble(), 120.0);
    // outlets[3] is the fourth outlet, the one switched on in SetUp.
    EXPECT_EQ(status[QStringLiteral("outlets")].toArray()[3].toObject()[QStringLiteral("caption")].toString(),
              QStringLiteral("On"));
    // The status report must not claim that the unit was added to the list; TearDown also checks
    // that the list file is unchanged.
    EXPECT_FALSE(status[QStringLiteral("addedToList")].toBool());
    const QJsonObject refused = rows[1].toObject();
    EXPECT_EQ(refused[QStringLiteral("result")].toString(), QStringLiteral("failed"));
    EXPECT_EQ(refused[QStringLiteral("message")].toString(), QStringLiteral("Invalid User Name or Password"));
    // A failed unit carries a message and a null status.
    EXPECT_TRUE(refused[QStringLiteral("status")].isNull());
    EXPECT_EQ(rows[3].toObject()[QStringLiteral("result")].toString(), QStringLiteral("skipped"));
}

TEST_F(StatusAllTest, PrometheusTextParsesBackWithUpAndDownUnits)
{
    const CommandRun r = run({QStringLiteral("status"), QStringLiteral("--all"), QStringLiteral("--prometheus")});
    EXPECT_EQ(r.status, kExitFailed) << "a failed unit fails the command; its metrics are printed all the same";
    // The skipped unit gets a note on stderr, not a failure line.
    EXPECT_TRUE(r.err.contains(QLatin1String("relvoctl: status: 127.0.10.24: note: no saved credentials; not asked")))
        << r.err.toStdString();
    const std::vector<Sample> samples = parseExposition(r.out);
    std::map<QString, QString> up;
    std::map<QString, std::vector<Sample>> byName;
    for (const Sample& s : samples) {
        // Every sample must carry an address label; std::map::at throws on a missing one, which
        // fails the test.
        const QString address = s.labels.at(QStringLiteral("address"));
        if (s.name == QLatin1String("relvo_up"))
            up[address] = s.value;
        else
            EXPECT_EQ(address, QStringLiteral("127.0.10.21")) << "only a unit that is up has readings";
        byName[s.name].push_back(s);
    }
    // Only three addresses have relvo_up; the skipped unit has no samples at all.
    EXPECT_EQ(up, (std::map<QString, QString>{{QStringLiteral("127.0.10.21"), QStringLiteral("1")},
                                              {QStringLiteral("127.0.10.22"), QStringLiteral("0")},
                                              {QStringLiteral("127.0.10.23"), QStringLiteral("0")}}));
    EXPECT_EQ(byName[QStringLiteral("relvo_up")][0].labels.at(QStringLiteral("unit")),
              QString::fromLatin1(kAwkwardName));
    // There are eight outlet samples, and the one at index 3 is outlet "4", set on by SetUp.
    ASSERT_EQ(byName[QStringLiteral("relvo_outlet_state")].size(), 8u);
    EXPECT_EQ(byName[QStringLiteral("relvo_outlet_state")][3].labels.at(QStringLiteral("outlet")), QStringLiteral("4"));
    EXPECT_EQ(byName[QStringLiteral("relvo_outlet_state")][3].value, QStringLiteral("1"));
    ASSERT_EQ(byName[QStringLiteral("relvo_current_amperes")].size(), 1u) << "a single-meter unit";
    EXPECT_EQ(byName[QStringLiteral("relvo_current_amperes")][0].labels.at(QStringLiteral("meter")),
              QStringLiteral("1"));
    EXPECT_EQ(byName[QStringLiteral("relvo_current_amperes")][0].value, QStringLiteral("0.4"));
    // The voltage prints as "120", without the ".0" that the table shows.
    EXPECT_EQ(byName[QStringLiteral("relvo_voltage_volts")].at(0).value, QStringLiteral("120"));
    // Compared within a tolerance, since the energy reading comes from a float.
    EXPECT_NEAR(byName[QStringLiteral("relvo_energy_kwh_total")].at(0).value.toDouble(), 1.25, 1e-3);
    EXPECT_EQ(byName[QStringLiteral("relvo_power_watts")].size(), 1u);
}

} // namespace
} // namespace relvo::cli
