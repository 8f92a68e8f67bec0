/*
 * Google Test cases drive the relvoctl command line through captured runs and check the `list` and
 * `discover` commands and the helpers they share with the control commands. ListCommandsTest
 * writes device list files into the fixture's folder, starts local discovery responders on a
 * private port and builds discover command lines aimed at the loopback broadcast address, so no
 * datagram leaves the machine. Each case runs a command and then checks the exit status, stdout,
 * stderr and the list file's bytes. ListSupportTest reuses that fixture to call
 * resolveCredentials, takeCredentialOptions, findEntryByAddress and takeOperands directly,
 * capturing their error text.
 */
#include "cli/cli_test_support.h"
#include "cli/commands.h"
#include "cli/list_support.h"

#include "model/factory_defaults.h"
#include "model/text_field.h"
#include "protocol/discovery.h"
#include "sim/discovery_responder.h"
#include "storage/config_file.h"
#include "storage/device_list.h"
#include "support/bounded_wait.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace relvo::cli {
namespace {

// The CLI tests' own discovery port, so they never hear the protocol tests' units.
constexpr std::uint16_t kCliDiscoveryPort = 19193;
// Kept as text because the port is passed on command lines and appears in the no-answer message.
const QString kPortText = QString::number(kCliDiscoveryPort);
// Loopback broadcast keeps every test hello on this machine, where the responders listen.
const QString kLoopbackBroadcast = QStringLiteral("127.255.255.255");

using test::CommandRun;
using test::expectOneErrorLine;
using test::jsonOf;

// Builds a six-byte unit key that differs only in its third and sixth bytes, so the printed key
// can be read off the seed: seed 1 gives c11c01007e02, and seed 7 gives c11c07007e08.
UnitKey key(std::uint8_t seed)
{
    return {0xC1, 0x1C, seed, 0x00, 0x7E, static_cast<std::uint8_t>(seed + 1)};
}

// A saved entry whose key comes from key(seed); user and password default to empty, which the list
// shows as no saved credentials.
TDeviceEntry entry(std::uint8_t seed, const char* name, const char* address, const char* user = "",
                   const char* password = "")
{
    return test::listEntry(key(seed), name, address, user, password);
}

// Fixture shared by the CLI list tests: it names the list file, writes and reads it, and owns the
// discovery responders for the length of one test.
class ListCommandsTest : public test::TempDirTest {
protected:
    // Runs relvoctl with output captured; listFile is the caller's default list, which a --list
    // option on the command line overrides (see TheListFileComesFromTheOptionThenTheCaller).
    static CommandRun run(const QStringList& args, const QString& listFile = {})
    {
        return test::runRelvoctlCaptured(args, listFile);
    }

    QString listFile() const { return path(QStringLiteral("units.zbxData")); }

    // A list file holding these entries.
    void makeList(const std::vector<TDeviceEntry>& entries) { test::makeList(listFile(), entries); }
    // Reads the entries back from disk, so a test checks what a command wrote rather than what it
    // printed.
    std::vector<TDeviceEntry> listOnDisk() const { return test::listOnDisk(listFile()); }

    // Starts a responder that answers hellos with a fixed name, address and key, on the CLI port
    // whatever the options say. The identity is copied into the callback so it outlives this call.
    // A failed start ends only this helper under gtest's ASSERT rules, and the message carries the
    // responder's own error text.
    void addResponder(const char* name, const char* address, std::uint8_t seed, DiscoveryResponderOptions options = {})
    {
        options.port = kCliDiscoveryPort;
        DiscoveryIdentity id{name, address, key(seed)};
        // Responders stay in add order, so responders[0] is the first one a test added.
        responders.push_back(std::make_unique<DiscoveryResponder>([id] { return id; }, options));
        ASSERT_TRUE(responders.back()->start()) << responders.back()->errorText().toStdString();
    }
    // Every discover run names the loopback target, the CLI port and the list file; extra words
    // such as --json go at the end.
    QStringList discoverArgs(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("discover"),
                           QStringLiteral("--target"),
                           kLoopbackBroadcast,
                           QStringLiteral("--port"),
                           kPortText,
                           QStringLiteral("--list"),
                           listFile()} +
               more;
    }

    // Owned here so each responder keeps answering until the fixture is torn down.
    std::vector<std::unique_ptr<DiscoveryResponder>> responders;
};

// The table has one header row, then one row per entry with index, name, address, key and three
// yes/no columns; the JSON units carry the matching new, reboot and savedCredentials fields.
TEST_F(ListCommandsTest, ListShowsEveryUnitWithMarksButNeverCredentials)
{
    TDeviceEntry rebooting = entry(1, "Rack 1", "127.0.5.1", "operator", "s3cr3t-pass");
    rebooting.rebootMark = 1;
    TDeviceEntry fresh = entry(2, "Rack 2", "127.0.5.2");
    fresh.newMark = 1;
    // An entry with no key and no name, so the key column shows "-" and the JSON key is null.
    TDeviceEntry byHand = zeroEntry(); // added by address only: no key, no name yet
    setText(byHand.addressText, "127.0.5.3");
    makeList({rebooting, fresh, byHand});

    const CommandRun table = run({QStringLiteral("list"), QStringLiteral("--list"), listFile()});
    ASSERT_EQ(table.status, kExitOk) << table.err.toStdString();
    EXPECT_TRUE(table.err.isEmpty());
    const QStringList lines = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << table.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("#    NAME"))) << lines[0].toStdString();
    // simplified() collapses the column padding, so the expected rows need not match the exact
    // widths. The last three words follow the JSON fields new, reboot and savedCredentials.
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("0 Rack 1 127.0.5.1 c11c01007e02 no yes yes"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("1 Rack 2 127.0.5.2 c11c02007e03 yes no no"));
    // The empty name leaves nothing between index and address once the whitespace is collapsed.
    EXPECT_EQ(lines[3].simplified(), QStringLiteral("2 127.0.5.3 - no no no"));

    const CommandRun asJson =
        run({QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--list"), listFile()});
    ASSERT_EQ(asJson.status, kExitOk) << asJson.err.toStdString();
    const QJsonObject doc = jsonOf(asJson);
    EXPECT_EQ(doc[QStringLiteral("list")].toString(), listFile());
    const QJsonArray units = doc[QStringLiteral("units")].toArray();
    ASSERT_EQ(units.size(), 3);
    const QJsonObject first = units[0].toObject();
    EXPECT_EQ(first[QStringLiteral("name")].toString(), QStringLiteral("Rack 1"));
    EXPECT_EQ(first[QStringLiteral("address")].toString(), QStringLiteral("127.0.5.1"));
    EXPECT_EQ(first[QStringLiteral("key")].toString(), QStringLiteral("c11c01007e02"));
    EXPECT_FALSE(first[QStringLiteral("new")].toBool());
    EXPECT_TRUE(first[QStringLiteral("reboot")].toBool());
    EXPECT_TRUE(first[QStringLiteral("savedCredentials")].toBool());
    EXPECT_TRUE(units[1].toObject()[QStringLiteral("new")].toBool());
    // A zero key comes out as JSON null, not as a string of zeros.
    EXPECT_TRUE(units[2].toObject()[QStringLiteral("key")].isNull());
    EXPECT_EQ(units[2].toObject()[QStringLiteral("index")].toInt(), 2);

    // Neither form prints the saved user or password, though the table still says that credentials
    // are saved.
    for (const CommandRun* r : {&table, &asJson}) {
        EXPECT_FALSE(r->out.contains(QStringLiteral("s3cr3t-pass")));
        EXPECT_FALSE(r->out.contains(QStringLiteral("operator")));
    }
}

TEST_F(ListCommandsTest, ListOfAMissingFileIsEmptyAndCreatesNothing)
{
    const CommandRun r = run({QStringLiteral("list"), QStringLiteral("--list"), listFile()});
    EXPECT_EQ(r.status, kExitOk) << r.err.toStdString();
    // A missing list is not an error: it is reported as empty and stays missing, so a plain `list`
    // never creates files.
    EXPECT_EQ(r.out, QStringLiteral("No units in the device list %1.\n").arg(listFile()));
    EXPECT_FALSE(QFileInfo::exists(listFile()));
}

TEST_F(ListCommandsTest, TheListFileComesFromTheOptionThenTheCaller)
{
    makeList({entry(5, "Chosen", "127.0.5.5")});
    // With no --list option the caller's default list is used.
    const CommandRun fromCaller = run({QStringLiteral("list")}, listFile());
    ASSERT_EQ(fromCaller.status, kExitOk) << fromCaller.err.toStdString();
    EXPECT_TRUE(fromCaller.out.contains(QStringLiteral("Chosen")));

    const QString other = path(QStringLiteral("other.zbxData"));
    // The "--list=" form overrides the caller's default even when both are present; the other file
    // does not exist, so "Chosen" must not appear.
    const CommandRun optionWins = run({QStringLiteral("list"), QStringLiteral("--list=") + other}, listFile());
    ASSERT_EQ(optionWins.status, kExitOk) << optionWins.err.toStdString();
    EXPECT_FALSE(optionWins.out.contains(QStringLiteral("Chosen")));
}

TEST_F(ListCommandsTest, AListThatCannotBeOpenedFailsWithOneLine)
{
    // A folder passed as the list cannot be opened as a file.
    const QString folder = path(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    expectOneErrorLine(run({QStringLiteral("list"), QStringLiteral("--list"), folder}), "list", kExitFailed);
    // discoverArgs() already holds --list, so adding a second one is refused as a usage error
    // before any file is opened.
    const CommandRun r = run(discoverArgs() << QStringLiteral("--list") << folder);
    expectOneErrorLine(r, "discover", kExitUsage); // --list given twice
    QStringList args = discoverArgs();
    // Swaps the list file for the folder in place, leaving a single --list that names the folder.
    args[args.indexOf(listFile())] = folder;
    const CommandRun d = run(args);
    expectOneErrorLine(d, "discover", kExitFailed);
    EXPECT_TRUE(d.err.contains(QStringLiteral("Could not open the Strandix list"))) << d.err.toStdString();
}

TEST_F(ListCommandsTest, MalformedLinesAreUsageErrors)
{
    struct Case {
        QStringList args;
        const char* command;
        const char* says;
    };
    // Each case holds the argument words, the command name the error line must carry and a phrase
    // it must contain.
    const std::vector<Case> cases = {
        {{QStringLiteral("list"), QStringLiteral("--list")}, "list", "--list needs a value"},
        {{QStringLiteral("list"), QStringLiteral("--list=")}, "list", "the device list file name is empty"},
        {{QStringLiteral("list"), QStringLiteral("--loud")}, "list", "unknown option \"--loud\""},
        {{QStringLiteral("list"), QStringLiteral("extra")}, "list", "unexpected argument \"extra\""},
        // Each discover line names a loopback target and port besides its fault, so that a parsing fault never
        // sends a hello to the real broadcast address.
        {{QStringLiteral("discover"), QStringLiteral("--target"), kLoopbackBroadcast, QStringLiteral("--port"),
          QStringLiteral("0")},
         "discover",
         "--port wants a number from 1 to 65535, not \"0\""},
        {{QStringLiteral("discover"), QStringLiteral("--target"), kLoopbackBroadcast, QStringLiteral("--port"),
          QStringLiteral("65536")},
         "discover",
         "--port wants a number from 1 to 65535, not \"65536\""},
        {{QStringLiteral("discover"), QStringLiteral("--port"), kPortText, QStringLiteral("--target"),
          QStringLiteral("unit.example")},
         "discover",
         "--target wants an IPv4 address, not \"unit.example\""},
        {{QStringLiteral("discover"), QStringLiteral("--target=") + kLoopbackBroadcast, QStringLiteral("--port"),
          kPortText, QStringLiteral("--target")},
         "discover",
         "--target needs a value"},
    };
    // A listening responder that counts hellos shows whether any refused discover line still sent
    // one.
    addResponder("Listener", "127.0.5.100", 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // listFile() is passed as the caller's default, so a refused line could create it only
        // through a fault in the parser.
        const CommandRun r = run(c.args, listFile());
        expectOneErrorLine(r, c.command, kExitUsage);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    // Refused command lines leave no list file behind.
    EXPECT_FALSE(QFileInfo::exists(listFile()));
    // Gives any stray datagram time to reach the responder before its hello count is read.
    test::runEventsFor(100);
    EXPECT_EQ(responders[0]->hellosHeard(), 0) << "a refused line sends nothing";
}

TEST_F(ListCommandsTest, DiscoverMergesAndReportsNewAndUpdatedUnits)
{
    // The saved entry shares seed 1 with the "Renamed" responder but has another name and address
    // and saved credentials, so discover must count it as updated, not new.
    makeList({entry(1, "Old name", "127.0.5.99", "admin", "pw")});
    addResponder("Renamed", "127.0.5.101", 1);
    addResponder("Fresh", "127.0.5.102", 2);

    const CommandRun r = run(discoverArgs());
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The summary counts new and updated units apart and names the list file it wrote.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Found 2 unit(s): 1 new, 1 updated, in %1\n").arg(listFile())))
        << r.out.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    QStringList rows = {lines[2].simplified(), lines[3].simplified()};
    rows.sort();
    EXPECT_EQ(rows[0], QStringLiteral("new Fresh 127.0.5.102 c11c02007e03"));
    EXPECT_EQ(rows[1], QStringLiteral("updated Renamed 127.0.5.101 c11c01007e02"));

    const auto entries = listOnDisk();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(textOf(entries[0].unitName), "Renamed");
    // Updating from discovery takes the new name but keeps the saved password.
    EXPECT_EQ(textOf(entries[0].loginPassword), "pw");
    EXPECT_EQ(textOf(entries[1].unitName), "Fresh");
    // A unit seen for the first time is stored with its new mark set.
    EXPECT_EQ(entries[1].newMark, 1);

    // Asked again, both units are known now.
    const CommandRun again = run(discoverArgs({QStringLiteral("--json")}));
    ASSERT_EQ(again.status, kExitOk) << again.err.toStdString();
    const QJsonObject doc = jsonOf(again);
    const QJsonArray units = doc[QStringLiteral("units")].toArray();
    ASSERT_EQ(units.size(), 2);
    for (const auto& u : units)
        EXPECT_EQ(u.toObject()[QStringLiteral("result")].toString(), QStringLiteral("updated"));
    // Both responders answered in the expected form, so none of their datagrams was counted as
    // ignored.
    EXPECT_EQ(doc[QStringLiteral("ignoredDatagrams")].toInt(), 0);
    // A second discovery of the same units adds no entries.
    EXPECT_EQ(listOnDisk().size(), 2u);
}

TEST_F(ListCommandsTest, UnitsThatKeepAnsweringDoNotKeepDiscoverRunning)
{
    // A unit answers every 200 ms for a minute, well inside the quiet time each time: only the overall limit ends
    // the discovery (two seconds here, thirty normally).
    DiscoveryResponderOptions chatty;
    chatty.answerCount = 300;
    chatty.answerIntervalMs = 200;
    addResponder("Chatty", "127.0.5.103", 3, chatty);
    // Calls runRelvoctl directly because the overall discovery limit is set on the CLI io, which
    // run() does not expose.
    test::CapturedIo captured;
    captured.io.listFile = listFile();
    captured.io.discoveryLimitMs = 2000;
    QElapsedTimer clock;
    clock.start();
    // The default list is set on the io, and discoverArgs() names the same file with --list.
    const int status = cli::runRelvoctl(discoverArgs(), captured.io);
    const qint64 took = clock.elapsed();
    // The output stream is flushed so captured.out holds everything the command wrote.
    captured.outStream.flush();
    EXPECT_EQ(status, kExitOk) << captured.errText().toStdString();
    // The lower bound shows the command did not stop on its own before the limit.
    EXPECT_GE(took, 2000) << "it listened until the limit";
    // The upper bound lies far below the responder's run of about a minute, so the unit's answers
    // did not keep it going.
    EXPECT_LT(took, 20000) << "the limit, not the unit, ended it";
    EXPECT_EQ(captured.errText(),
              QStringLiteral("relvoctl: note: discover: units were still answering after 2 s; stopped listening\n"));
    EXPECT_TRUE(captured.out.startsWith(QStringLiteral("Found 1 unit(s): 1 new, 0 updated, in %1\n").arg(listFile())))
        << captured.out.toStdString();
    // At one answer every 200 ms, at least five answers show the unit was still answering while
    // the command listened.
    EXPECT_GE(responders[0]->answersSent(), 5);
    EXPECT_EQ(listOnDisk().size(), 1u);
}

TEST_F(ListCommandsTest, DiscoverWithNoAnswerSucceedsAndLeavesTheListAlone)
{
    makeList({entry(3, "Known", "127.0.5.3")});
    const QByteArray before = readAll(listFile());
    const CommandRun r = run(discoverArgs());
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // With nothing heard, the message names the target and port that were tried.
    EXPECT_EQ(r.out, QStringLiteral("No unit answered on 127.255.255.255 port %1.\n").arg(kPortText));
    // A discovery with no answers does not rewrite the list, so its bytes stay unchanged.
    EXPECT_EQ(readAll(listFile()), before);
}

TEST_F(ListCommandsTest, ADamagedListIsListedWholeWithOneNoteAndLeftAsItWas)
{
    // 50 trailing bytes appended after whole entries make the list damaged but still readable.
    const QByteArray stray(50, '\x5C');
    // A file without one whole entry is no list (see AFileThatIsNoListIsRefusedAndKeepsItsBytes).
    for (const int whole : {2, 1}) {
        SCOPED_TRACE(whole);
        // Removes the previous pass's file so makeList starts from nothing.
        QFile::remove(listFile());
        std::vector<TDeviceEntry> entries;
        for (int i = 0; i < whole; ++i)
            entries.push_back(entry(static_cast<std::uint8_t>(i + 1), "Rack", "127.0.5.1"));
        makeList(entries);
        {
            QFile raw(listFile());
            ASSERT_TRUE(raw.open(QIODevice::Append));
            ASSERT_EQ(raw.write(stray), stray.size());
        }
        const QByteArray before = readAll(listFile());
        // The note text is built by the same damagedListNote function, given the count of stray
        // bytes and the name of the side copy.
        const QString note = QStringLiteral("relvoctl: note: list: %1\n")
                                 .arg(damagedListNote(listFile(), 50, listFile() + QStringLiteral(".damaged")));

        const CommandRun table = run({QStringLiteral("list"), QStringLiteral("--list"), listFile()});
        ASSERT_EQ(table.status, kExitOk) << table.err.toStdString();
        EXPECT_EQ(table.err, note);
        const QStringList lines = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One header row plus one row per whole entry; the stray bytes yield no row.
        ASSERT_EQ(lines.size(), whole + 1) << table.out.toStdString();
        if (whole == 2) {
            // The second entry was made with seed 2, so its key prints as c11c02007e03.
            EXPECT_EQ(lines[2].simplified(), QStringLiteral("1 Rack 127.0.5.1 c11c02007e03 no no no"));
        }
        const CommandRun asJson =
            run({QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--list"), listFile()});
        ASSERT_EQ(asJson.status, kExitOk) << asJson.err.toStdString();
        EXPECT_EQ(asJson.err, note);
        EXPECT_EQ(jsonOf(asJson)[QStringLiteral("units")].toArray().size(), whole);

        // Reading a damaged list, in either output form, leaves its bytes as they were.
        EXPECT_EQ(readAll(listFile()), before) << "looking at a damaged list changes nothing";
        // Only a writing command sets stray bytes aside; `list` makes no .damaged copy even though
        // the note names one.
        EXPECT_FALSE(QFileInfo::exists(listFile() + QStringLiteral(".damaged")));
    }
}

TEST_F(ListCommandsTest, DiscoverIntoADamagedListSetsTheStrayBytesAsideFirst)
{
    makeList({entry(1, "Known", "127.0.5.101")});
    const QByteArray stray(50, '\x5C');
    {
        QFile raw(listFile());
        ASSERT_TRUE(raw.open(QIODevice::Append));
        ASSERT_EQ(raw.write(stray), stray.size());
    }
    addResponder("Fresh", "127.0.5.102", 2);
    const CommandRun r = run(discoverArgs());
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    const QString copy = listFile() + QStringLiteral(".damaged");
    // The note comes before any merge and names the copy that now holds the stray bytes.
    EXPECT_EQ(r.err, QStringLiteral("relvoctl: note: discover: %1\n").arg(damagedListNote(listFile(), 50, copy)));
    // The side copy holds exactly the stray bytes, not the whole entries.
    EXPECT_EQ(readAll(copy), stray);
    // After the merge the file holds two whole entries and none of the stray bytes.
    EXPECT_EQ(QFileInfo(listFile()).size(), 2 * 96);
    const auto entries = listOnDisk();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(textOf(entries[0].unitName), "Known");
    EXPECT_EQ(textOf(entries[1].unitName), "Fresh");
}

// A file given as --list by mistake is named as what it is and left exactly as it was, whatever command was given;
// only a missing or empty file becomes a new list.
TEST_F(ListCommandsTest, AFileThatIsNoListIsRefusedAndKeepsItsBytes)
{
    // Thirty lines of text shaped like a hosts file, long enough to fill several entries, none of
    // which reads as a unit's entry.
    QByteArray text;
    for (int i = 0; i < 30; ++i)
        text += "rack-" + QByteArray::number(i) + " 192.168.0." + QByteArray::number(i) + "\n";
    // The formula spreads the 500 bytes across many values, so the file is neither empty nor all
    // zeros.
    QByteArray noise(500, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 131 + 7) % 256);
    // Each file has a name, its bytes and a phrase the one error line must contain for any
    // command.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } files[] = {
        {"lab.zbxcfg", encodeConfigFile(newConfiguration(0, LocalClock{2025, 1, 2, 3, 4})),
         "is a configuration file (version \"1.60\"), not a device list; nothing was written to it"},
        {"hosts.txt", text,
         "is not a device list: none of its entries reads as a unit's entry; nothing was written to it"},
        {"note.txt", QByteArray("rack-7\n"), "is not a device list: it is shorter than one entry"},
        {"noise.bin", noise, "is not a device list: none of its entries reads as a unit's entry"},
    };
    const QStringList folder{QStringLiteral("backup"), path(QStringLiteral("backup"))};
    const struct {
        QStringList args;
        const char* command;
    } commands[] = {
        {{QStringLiteral("list")}, "list"},
        {discoverArgs().mid(0, 5), "discover"},
        {{QStringLiteral("status"), QStringLiteral("127.0.21.50"), QStringLiteral("-u"), QStringLiteral("admin"),
          QStringLiteral("-p"), QStringLiteral("kelpo")},
         "status"},
        {{QStringLiteral("download"), QStringLiteral("127.0.21.50"), QStringLiteral("-u"), QStringLiteral("admin"),
          QStringLiteral("-p"), QStringLiteral("kelpo"), QStringLiteral("-o"), path(QStringLiteral("x.zbxcfg"))},
         "download"},
        {{QStringLiteral("backup"), path(QStringLiteral("backup"))}, "backup"},
    };
    for (const auto& f : files) {
        const QString file = path(QString::fromLatin1(f.name));
        writeAll(file, f.bytes);
        // Sets the mode to 0644 so the check below can show that a refused command did not change
        // it.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(f.name) + " " + c.command);
            // Appends --list after the command's own words, so each command meets the bad file
            // through the same option.
            const CommandRun r = run(c.args + QStringList{QStringLiteral("--list"), file});
            EXPECT_EQ(r.status, kExitFailed) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            // The error names the command and then the file, so the user sees which path was
            // refused.
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("relvoctl: %1: %2 ").arg(QLatin1String(c.command), file)))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QLatin1String(f.says))) << r.err.toStdString();
            // A single newline means the refusal is exactly one line.
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
            // Neither the contents nor the mode of the refused file change, and no side copy
            // appears.
            EXPECT_EQ(readAll(file), f.bytes);
            EXPECT_EQ(modeOf(file), 0644u);
            EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".damaged")));
        }
    }
    // download was refused before it wrote its output file.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.zbxcfg"))));

    // An empty file is a new list.
    writeAll(listFile(), QByteArray());
    // A responder is needed so discover has a unit to write into the empty file.
    addResponder("Fresh", "127.0.5.102", 2);
    const CommandRun fresh = run(discoverArgs());
    ASSERT_EQ(fresh.status, kExitOk) << fresh.err.toStdString();
    EXPECT_EQ(listOnDisk().size(), 1u);
}

// Several addresses answering with one key are a cloned or misconfigured unit: named, not merged without a word.
TEST_F(ListCommandsTest, DiscoveryNamesTheAddressesThatShareAKey)
{
    // Three responders share seed 7 and so answer with one key from three addresses; a fourth has
    // a key of its own.
    addResponder("Clone", "127.0.21.61", 7);
    addResponder("Clone", "127.0.21.62", 7);
    addResponder("Clone", "127.0.21.63", 7);
    addResponder("Other", "127.0.21.64", 8);
    const CommandRun r = run(discoverArgs());
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // Units are counted by key, so the three clones count as one unit.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Found 2 unit(s): 2 new, 0 updated"))) << r.out.toStdString();
    // The addresses may be listed in any order, so the pattern accepts each one three times with
    // optional separators, and accepts any of them as the address that is kept.
    const QRegularExpression sameKey(QStringLiteral("^relvoctl: note: discover: 3 addresses answered with the same key "
                                                    "c11c07007e08: (127\\.0\\.21\\.6[123](, )?){3}; the device list "
                                                    "keeps one entry for them, at 127\\.0\\.21\\.6[123] \\(a cloned or "
                                                    "misconfigured unit\\?\\)\\n$"));
    EXPECT_TRUE(sameKey.match(r.err).hasMatch()) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("the same key answered from 3 addresses: 127.0.21.6")))
        << r.out.toStdString();
    // The list holds one entry per key: one for the clones and one for the other unit.
    EXPECT_EQ(listOnDisk().size(), 2u);

    const CommandRun json = run(discoverArgs({QStringLiteral("--json")}));
    ASSERT_EQ(json.status, kExitOk);
    // The JSON form lists every address that answered for each key.
    QMap<QString, int> addresses; // key -> how many addresses answered with it
    for (const QJsonValue& u : jsonOf(json)[QStringLiteral("units")].toArray())
        addresses.insert(u[QStringLiteral("key")].toString(), u[QStringLiteral("addresses")].toArray().size());
    EXPECT_EQ(addresses.value(QStringLiteral("c11c07007e08")), 3);
    EXPECT_EQ(addresses.value(QStringLiteral("c11c08007e09")), 1);
}

TEST_F(ListCommandsTest, TheQuietTimeCanBeLongerOnASlowNetwork)
{
    // Covers zero, a value above 30, text that is not a number and a negative value.
    for (const char* bad : {"0", "31", "abc", "-1"}) {
        const CommandRun r = run(discoverArgs({QStringLiteral("--quiet-time"), QString::fromLatin1(bad)}));
        SCOPED_TRACE(bad);
        expectOneErrorLine(r, "discover", kExitUsage);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--quiet-time wants the seconds to wait after the last answer, 0.1 "
                                                  "to 30, not \"%1\"")
                                       .arg(QLatin1String(bad))))
            << r.err.toStdString();
    }
    QElapsedTimer clock;
    clock.start();
    // No responder is running, so the run lasts about as long as the quiet time given.
    const CommandRun slow = run(discoverArgs({QStringLiteral("--quiet-time"), QStringLiteral("2.5")}));
    EXPECT_EQ(slow.status, kExitOk) << slow.err.toStdString();
    EXPECT_GE(clock.elapsed(), 2500) << "it listened for the quiet time given, not the default second";
}

// The shared helpers that the list commands and the control commands use.
class ListSupportTest : public ListCommandsTest {
protected:
    // The credentials resolveCredentials returned, or none on refusal, together with any error
    // text it wrote.
    struct Outcome {
        std::optional<Credentials> credentials;
        QString err;
    };
    // Runs resolveCredentials with captured io under the command name "status", which becomes the
    // prefix of its error lines.
    Outcome resolve(const CredentialOptions& given, const DeviceListStore* list, const QString& host)
    {
        test::CapturedIo captured;
        Outcome o;
        o.credentials = resolveCredentials(given, list, host, captured.io, "status");
        o.err = captured.errText();
        return o;
    }
};

TEST_F(ListSupportTest, CredentialsComeFromTheOptionsOrTheSavedEntry)
{
    // "Saved" has a user and password, while "Bare" has neither.
    makeList({entry(1, "Saved", "127.0.5.1", "keeper", "kept-pw"), entry(2, "Bare", "127.0.5.2")});
    DeviceListStore list(listFile());
    ASSERT_TRUE(list.LoadDeviceList());
    const QString saved = QStringLiteral("127.0.5.1");
    const QString bare = QStringLiteral("127.0.5.2");
    const QString unknown = QStringLiteral("127.0.5.9");
    // Wraps a C string as a given option; std::nullopt means the option was not given.
    const auto opt = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
    struct Case {
        CredentialOptions given;
        QString host;
        bool withList;
        const char* user; // nullptr: refused
        const char* password;
        const char* says;
    };
    // Typed options win over saved ones. A typed user equal to the saved user takes the saved
    // password, and a typed password alone goes with the saved user. Another typed user without a
    // password is refused. Without a list, or with no matching entry, a user must be typed. An
    // empty password is accepted but an empty user is not, and each field allows 20 characters but
    // not 21.
    const std::vector<Case> cases = {
        {{}, saved, true, "keeper", "kept-pw", ""},
        {{opt("other"), opt("typed")}, saved, true, "other", "typed", ""},
        {{opt("keeper"), {}}, saved, true, "keeper", "kept-pw", ""},
        {{{}, opt("new-pw")}, saved, true, "keeper", "new-pw", ""},
        {{opt("other"), {}}, saved, true, nullptr, nullptr, "127.0.5.1: no saved password for user \"other\""},
        {{}, bare, true, nullptr, nullptr, "127.0.5.2: no user name"},
        {{}, unknown, true, nullptr, nullptr, "127.0.5.9: no user name"},
        {{}, saved, false, nullptr, nullptr, "127.0.5.1: no user name"},
        {{opt("admin"), opt("")}, unknown, false, "admin", "", ""},
        {{opt(""), opt("x")}, unknown, false, nullptr, nullptr, "127.0.5.9: the user name is empty"},
        {{opt("a-user-name-of-21-chr"), opt("x")},
         unknown,
         false,
         nullptr,
         nullptr,
         "127.0.5.9: a user name or password holds at most 20 characters"},
        {{opt("admin"), opt("a-password-of-21-chrs")},
         unknown,
         false,
         nullptr,
         nullptr,
         "127.0.5.9: a user name or password holds at most 20 characters"},
        {{opt("a-user-name-of-20-ch"), opt("a-password-of-20-chr")},
         unknown,
         false,
         "a-user-name-of-20-ch",
         "a-password-of-20-chr",
         ""},
    };
    for (const Case& c : cases) {
        // "-" in the trace marks a case with no user option.
        SCOPED_TRACE(c.host.toStdString() + " " + c.given.loginName.value_or(QStringLiteral("-")).toStdString());
        // withList false passes no list at all, so even a host that is saved is treated as
        // unknown.
        const Outcome o = resolve(c.given, c.withList ? &list : nullptr, c.host);
        if (c.user) {
            ASSERT_TRUE(o.credentials) << o.err.toStdString();
            EXPECT_EQ(o.credentials->loginName, QLatin1String(c.user));
            EXPECT_EQ(o.credentials->loginPassword, QLatin1String(c.password));
            EXPECT_TRUE(o.err.isEmpty());
        } else {
            EXPECT_FALSE(o.credentials);
            EXPECT_TRUE(o.err.startsWith(QStringLiteral("relvoctl: status: "))) << o.err.toStdString();
            EXPECT_TRUE(o.err.contains(QLatin1String(c.says))) << o.err.toStdString();
        }
    }
}

TEST_F(ListSupportTest, OptionsAreTakenOutWhereverTheyStand)
{
    test::CapturedIo captured;
    CliIo& io = captured.io;
    // Options stand before and after the host; "--" ends option parsing, so the last "-u" is left
    // as an operand.
    QStringList args = {QStringLiteral("127.0.5.1"),      QStringLiteral("-u"), QStringLiteral("admin"),
                        QStringLiteral("--password=x y"), QStringLiteral("--"), QStringLiteral("-u")};
    CredentialOptions given;
    ASSERT_TRUE(takeCredentialOptions(args, given, io, "status"));
    EXPECT_EQ(given.loginName, QStringLiteral("admin"));
    EXPECT_EQ(given.loginPassword, QStringLiteral("x y"));
    // Words after "--" are the command's, even when they look like options.
    EXPECT_EQ(args, (QStringList{QStringLiteral("127.0.5.1"), QStringLiteral("--"), QStringLiteral("-u")}));

    // -u and --user are the same option, so giving both counts as giving it twice.
    QStringList twice = {QStringLiteral("-u"), QStringLiteral("a"), QStringLiteral("--user"), QStringLiteral("b")};
    CredentialOptions again;
    EXPECT_FALSE(takeCredentialOptions(twice, again, io, "status"));
    const QString& err = captured.errText();
    EXPECT_TRUE(err.contains(QStringLiteral("--user is given more than once"))) << err.toStdString();
}

TEST_F(ListSupportTest, AnEntryIsFoundByItsExactAddressText)
{
    // Two entries share one address, so the lookup must return the first of them.
    makeList({entry(1, "A", "127.0.5.1"), entry(2, "B", "127.0.5.10"), entry(3, "C", "127.0.5.10")});
    DeviceListStore list(listFile());
    ASSERT_TRUE(list.LoadDeviceList());
    EXPECT_EQ(findEntryByAddress(list, QStringLiteral("127.0.5.1")), 0);
    // The first entry with that exact text wins; index 2 holds the same address.
    EXPECT_EQ(findEntryByAddress(list, QStringLiteral("127.0.5.10")), 1);
    // A prefix of an address does not match, and neither does an empty string.
    EXPECT_EQ(findEntryByAddress(list, QStringLiteral("127.0.5.")), -1);
    EXPECT_EQ(findEntryByAddress(list, QString()), -1);
}

TEST_F(ListSupportTest, OperandsAreTheWordsThatAreNoOptions)
{
    // Builds a QStringList from C strings so each case fits on one line.
    const auto words = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* w : list)
            out << QString::fromLatin1(w);
        return out;
    };
    const struct {
        QStringList args;
        int count;
        std::optional<QStringList> operands;
        const char* says;
    } cases[] = {
        {words({"127.0.5.1"}), 1, words({"127.0.5.1"}), ""},
        {words({"-", "b"}), 2, words({"-", "b"}), ""}, // "-" alone is an operand (standard input, say)
        {words({"--", "-x", "--"}), 2, words({"-x", "--"}), ""},
        {words({"a", "-x"}), 1, std::nullopt, "status: unknown option \"-x\" (usage: relvoctl status "},
        {{}, 1, std::nullopt, "status: missing HOST (usage: relvoctl status "},
        {words({"a", "b"}), 1, std::nullopt, "status: too many arguments (usage: relvoctl status "},
    };
    for (const auto& c : cases) {
        test::CapturedIo captured;
        const auto operands = takeOperands(c.args, c.count, captured.io, "status", QStringLiteral("missing HOST"));
        EXPECT_EQ(operands, c.operands) << c.args.join(QLatin1Char(' ')).toStdString();
        // A refused case must start with the expected message, and a good case must write nothing
        // to stderr.
        const QString expected = c.operands ? QString() : QStringLiteral("relvoctl: ") + QLatin1String(c.says);
        EXPECT_TRUE(captured.errText().startsWith(expected)) << captured.errText().toStdString();
        EXPECT_EQ(captured.errText().isEmpty(), c.operands.has_value()) << captured.errText().toStdString();
    }
}

} // namespace
} // namespace relvo::cli
