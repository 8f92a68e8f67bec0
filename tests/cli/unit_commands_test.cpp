// relvoctl download, upload and reboot end to end against in-process simulated units on 127.0.2.x.
#include "cli/cli_test_support.h"
#include "cli/commands.h"

#include "model/config_sections.h"
#include "model/text_field.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_messages.h"
#include "protocol/upload_engine.h"
#include "sim/simulated_unit.h"
#include "storage/config_file.h"
#include "storage/device_list.h"
#include "support/temp_dir.h"

#include <QFileInfo>

#include <cstddef>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace relvo::cli {
namespace {

using test::CommandRun;
using test::listOnDisk;
using test::makeList;

// Fixture for download, upload and reboot against one simulated unit named Closet. By default the
// device list is units.zbxData in the scratch folder, and it is absent until a test builds it.
class UnitCommandsTest : public test::TempDirTest {
protected:
    // terminal makes the run treat stderr as a terminal, which is what brings out the progress
    // bar.
    CommandRun run(const QStringList& args, bool terminal = false)
    {
        return test::runRelvoctlCaptured(args, listFile(), terminal);
    }

    // Starts a unit at address with the given faults. Any unit started before is replaced.
    SimulatedUnit& startUnit(const char* address, SimFaults faults = {})
    {
        SimUnitOptions options;
        options.address = QString::fromLatin1(address);
        options.name = QStringLiteral("Closet");
        options.faults = faults;
        unit = std::make_unique<SimulatedUnit>(options);
        EXPECT_TRUE(unit->start()) << unit->errorText().toStdString();
        return *unit;
    }

    // The words for host and the factory login, or another password.
    QStringList login(const QString& password = QStringLiteral("kelpo")) const
    {
        // Host first, then -u and -p, so the words can follow a command word or a file name.
        return {unit->address(), QStringLiteral("-u"), QStringLiteral("admin"), QStringLiteral("-p"), password};
    }

    // The device list the commands use unless --list names another; it does not exist until a test makes it.
    QString listFile() const { return path(QStringLiteral("units.zbxData")); }

    // An entry for address with the factory login saved, so that commands need no -u/-p.
    static TDeviceEntry savedEntry(const QString& address, std::uint8_t rebootMark = 0)
    {
        // Starts from a zeroed entry, so fields not set here are empty or zero. The reboot mark
        // defaults to 0, meaning no restart is pending.
        TDeviceEntry e = zeroEntry();
        setText(e.unitName, "Closet");
        setText(e.addressText, address.toStdString());
        setText(e.loginName, "admin");
        setText(e.loginPassword, "kelpo");
        e.rebootMark = rebootMark;
        return e;
    }

    // Reads a configuration file back as a record for comparison.
    static TConfigRecord readBack(const QString& file) { return openedRecord(readConfigFile(file)); }

    // The unit's configuration, changed by edit, saved as a file.
    QString unitFile(const QString& name, const std::function<void(TConfigRecord&)>& edit = {})
    {
        const QString file = path(name);
        // Starts from the unit's current configuration, so a file with no edit matches the unit
        // section for section.
        TConfigRecord rec = unit->configuration();
        if (edit)
            edit(rec);
        WriteConfigFile(file, rec);
        return file;
    }
    // The unit's configuration with another address on its IP Address page, saved as a file.
    QString movedUnitFile(const char* address)
    {
        // Only the IP Address page's address changes. Reboot reads it from this file to move the
        // device-list entry.
        return unitFile(QStringLiteral("moved.zbxcfg"),
                        [address](TConfigRecord& rec) { setText(rec.ip.ipAddress, address); });
    }

    static bool sameSection(const TConfigRecord& a, const TConfigRecord& b, int number)
    {
        // kSections is indexed by section number minus one. For example, section 1 is
        // kSections[0].
        return sectionEquals(a, b, kSections[static_cast<std::size_t>(number - 1)]);
    }

    std::unique_ptr<SimulatedUnit> unit;
};

// download -o writes the unit's configuration and reports one stdout line. --verbose adds one
// stderr line per section.
TEST_F(UnitCommandsTest, DownloadSavesTheUnitsConfiguration)
{
    startUnit("127.0.2.1");
    const QString file = path(QStringLiteral("closet.zbxcfg"));
    const CommandRun r = run(QStringList{QStringLiteral("download")} << login() << QStringLiteral("-o") << file);
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("wrote \"%1\": the configuration of \"Closet\" at 127.0.2.1\n").arg(file));
    EXPECT_TRUE(r.err.isEmpty()) << "a download that succeeds says nothing on stderr: " << r.err.toStdString();
    // The second run writes the same file again. Only its stderr is checked, and the comparison
    // below uses the file it leaves.
    const CommandRun verbose = run(QStringList{QStringLiteral("download")} << login() << QStringLiteral("-o") << file
                                                                           << QStringLiteral("--verbose"));
    ASSERT_EQ(verbose.status, kExitOk) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains(QStringLiteral("relvoctl: download: Outlets\n")))
        << "--verbose: one line per section: " << verbose.err.toStdString();
    const TConfigRecord saved = readBack(file);
    // Every section but Users must equal the unit's. Users is checked only by its first user's
    // name, along with the file version.
    for (const SectionInfo& s : kSections) {
        if (s.number != kUsersSection) {
            EXPECT_TRUE(sameSection(saved, unit->configuration(), s.number)) << s.key;
        }
    }
    EXPECT_EQ(textOf(saved.users[0].name), "admin");
    EXPECT_EQ(textOf(saved.fileVersion), "1.60");
}

TEST_F(UnitCommandsTest, DownloadDrawsABarOnATerminal)
{
    startUnit("127.0.2.2");
    const CommandRun r = run(QStringList{QStringLiteral("download")} << login() << QStringLiteral("-o")
                                                                     << path(QStringLiteral("a.zbxcfg")),
                             true);
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // The bar is redrawn in place: each update starts with a carriage return, and the last one
    // reads 100%.
    EXPECT_TRUE(r.err.contains(QStringLiteral("\r[")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("] 100%"))) << r.err.toStdString();
}

TEST_F(UnitCommandsTest, AFailedDownloadWritesNothingAndSaysWhy)
{
    struct Case {
        const char* address;
        bool withUnit;
        SimFaults faults;
        QString password;
        QString message;
    };
    // Muting selector 10 stops the Email section's reply, so the download fails partway through.
    SimFaults muteEmail;
    muteEmail.mute = SelectorFilter::only(10);
    // A wrong password, an address with nothing listening, and a unit that stops answering for one
    // section.
    const Case cases[] = {
        {"127.0.2.3", true, {}, QStringLiteral("wrong"), QStringLiteral("Invalid user name or password")},
        {"127.0.2.4", false, {}, QStringLiteral("kelpo"), QStringLiteral("Could not connect to 127.0.2.4")},
        {"127.0.2.5", true, muteEmail, QStringLiteral("kelpo"),
         QStringLiteral("No reply from 127.0.2.5 for Email: those settings were not downloaded; nothing was written")},
    };
    for (const Case& c : cases) {
        // Stops the previous case's unit, so the second case has nothing listening at its address.
        unit.reset();
        if (c.withUnit)
            startUnit(c.address, c.faults);
        const QString file = path(QStringLiteral("out.zbxcfg"));
        const CommandRun r =
            run({QStringLiteral("download"), QString::fromLatin1(c.address), QStringLiteral("-u"),
                 QStringLiteral("admin"), QStringLiteral("-p"), c.password, QStringLiteral("-o"), file});
        EXPECT_EQ(r.status, kExitFailed) << c.address;
        // endsWith lets other stderr lines come first. The last line must name the host and the
        // reason.
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("relvoctl: download: %1: ").arg(QLatin1String(c.address)) +
                                   c.message + QLatin1Char('\n')))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // A failed download must not leave a partial file behind.
        EXPECT_FALSE(QFileInfo::exists(file)) << c.address;
    }
}

TEST_F(UnitCommandsTest, MalformedCommandLinesAreUsageErrors)
{
    // Each line is missing or misuses one part: no -o, no -p, an unknown section name, no host,
    // --force on reboot, and a 21-character user name.
    const QStringList lines[] = {
        {QStringLiteral("download"), QStringLiteral("127.0.2.6"), QStringLiteral("-u"), QStringLiteral("admin"),
         QStringLiteral("-p"), QStringLiteral("kelpo")},
        {QStringLiteral("download"), QStringLiteral("127.0.2.6"), QStringLiteral("-u"), QStringLiteral("admin"),
         QStringLiteral("-o"), QStringLiteral("x.zbxcfg")},
        {QStringLiteral("upload"), QStringLiteral("x.zbxcfg"), QStringLiteral("127.0.2.6"), QStringLiteral("-u"),
         QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo"), QStringLiteral("--sections"),
         QStringLiteral("Device,Kitchen")},
        {QStringLiteral("upload"), QStringLiteral("x.zbxcfg"), QStringLiteral("-u"), QStringLiteral("admin"),
         QStringLiteral("-p"), QStringLiteral("kelpo")},
        {QStringLiteral("reboot"), QStringLiteral("127.0.2.6"), QStringLiteral("--force"), QStringLiteral("-u"),
         QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo")},
        {QStringLiteral("reboot"), QStringLiteral("127.0.2.6"), QStringLiteral("-u"), QString(21, QLatin1Char('a')),
         QStringLiteral("-p"), QStringLiteral("kelpo")},
    };
    for (const QStringList& line : lines) {
        const CommandRun r = run(line);
        EXPECT_EQ(r.status, kExitUsage) << line.join(QLatin1Char(' ')).toStdString();
        // Exactly one stderr line, starting with the command's name.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("relvoctl: ") + line.first() + QLatin1Char(':')))
            << r.err.toStdString();
    }
}

// An upload with no --sections sends every upload section, prints one "Ok" line per section in
// table order, and then prints a reboot hint.
TEST_F(UnitCommandsTest, UploadSendsEverySectionAndReportsEach)
{
    startUnit("127.0.2.7");
    TConfigRecord rec = unit->configuration();
    setText(rec.device.deviceName, "Renamed");
    rec.web.webPort = 8080;
    const QString file = path(QStringLiteral("edited.zbxcfg"));
    WriteConfigFile(file, rec);

    const CommandRun r = run(QStringList{QStringLiteral("upload"), file} << login());
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    QStringList expected;
    // The expected lines follow allUploadSections() in order, using each section's title from
    // kSections.
    for (const int n : allUploadSections()) {
        const std::string_view title = kSections[static_cast<std::size_t>(n - 1)].title;
        expected << QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())) + QStringLiteral(": Ok");
    }
    expected << QStringLiteral("Upload Complete")
             << QStringLiteral("The unit applies some of these settings after a restart: relvoctl reboot 127.0.2.7");
    EXPECT_EQ(r.out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(r.err.isEmpty()) << "an upload that succeeds says nothing on stderr: " << r.err.toStdString();
    // Without --list, the default list is looked up but not created when it is missing.
    EXPECT_FALSE(QFileInfo::exists(listFile())) << "a missing list is not created";
    EXPECT_EQ(textOf(unit->configuration().device.deviceName), "Renamed");
    EXPECT_EQ(static_cast<int>(unit->configuration().web.webPort), 8080);
}

// --sections takes titles or keys in any case with spaces around them. Output follows table order,
// not the given order.
TEST_F(UnitCommandsTest, UploadSendsOnlyTheListedSectionsByTitleOrKey)
{
    startUnit("127.0.2.8");
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    const CommandRun r = run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("--sections")
                                                                         << QStringLiteral("time,device, SYSLOG"));
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // "time,device, SYSLOG" comes out as Device, Time, Syslog.
    EXPECT_EQ(r.out, QStringLiteral("Device: Ok\nTime: Ok\nSyslog: Ok\nUpload Complete\n"));
    std::vector<int> sent;
    // Only the 'S' requests are counted. Three sections give four of them, with selectors 1, 2, 11
    // and 12.
    for (const SimLogEntry& e : unit->logOf('S'))
        sent.push_back(e.selector);
    EXPECT_EQ(sent, (std::vector<int>{1, 2, 11, 12}));

    // -s is the short form. --baud-rate-changed makes even a Device-only upload end with the
    // reboot hint.
    const CommandRun withBaud =
        run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("-s") << QStringLiteral("Device")
                                                        << QStringLiteral("--baud-rate-changed"));
    EXPECT_EQ(withBaud.status, kExitOk);
    EXPECT_TRUE(withBaud.out.contains(QStringLiteral("relvoctl reboot 127.0.2.8")));
}

// A damaged file (a flipped byte garbles outlet 1's initial state and ping address) is refused before anything is
// sent, with check's list; --force sends it anyway; sections without such values go as before.
TEST_F(UnitCommandsTest, AnUploadOfValuesThePagesCouldNotGiveSendsNothingUnlessForced)
{
    startUnit("127.0.21.20");
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    QByteArray bytes = readAll(file);
    // The byte at the record offset of outlets[0].initialState is flipped in the file. The check
    // must catch it before sending.
    const qsizetype at = offsetof(TConfigRecord, outlets) + offsetof(TOutletSettings, initialState);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    writeAll(file, bytes);
    const TConfigRecord before = unit->configuration();

    const CommandRun refused = run(QStringList{QStringLiteral("upload"), file}
                                   << login() << QStringLiteral("--sections") << QStringLiteral("Outlets"));
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_TRUE(refused.out.isEmpty()) << refused.out.toStdString();
    // Every line but the last is one value the check lists, naming the file and an outlets[0]
    // field.
    const QStringList lines = refused.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << refused.err.toStdString();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("relvoctl: upload: \"%1\": outlets[0].").arg(file)))
            << lines[i].toStdString();
    // The count in the closing line must equal the number of lines listed above it.
    EXPECT_EQ(lines.last(),
              QStringLiteral("relvoctl: upload: 127.0.21.20: nothing was sent: %1 value(s) of the sections to send are "
                             "not ones the setting pages could give (above); mend them with relvoctl set, or give "
                             "--force to send them anyway")
                  .arg(lines.size() - 1));
    // The check runs before connecting, so the unit logs nothing.
    EXPECT_TRUE(unit->log().empty()) << "not even the login";

    // The check covers only the sections being sent, so Time goes through from the same file.
    const CommandRun other =
        run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("-s") << QStringLiteral("Time"));
    EXPECT_EQ(other.status, kExitOk) << "the Time section holds nothing wrong: " << other.err.toStdString();

    const CommandRun forced =
        run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("-s") << QStringLiteral("Outlets")
                                                        << QStringLiteral("--force"));
    // With --force the upload succeeds and stderr carries only a note with the same count.
    EXPECT_EQ(forced.status, kExitOk) << forced.err.toStdString();
    EXPECT_EQ(forced.out, QStringLiteral("Outlets: Ok\nUpload Complete\n"));
    EXPECT_EQ(forced.err, QStringLiteral("relvoctl: note: upload: --force: sending %1 value(s) the setting pages would "
                                         "refuse\n")
                              .arg(lines.size() - 1));
    // The flipped value reaches the unit unchanged.
    EXPECT_NE(unit->configuration().outlets[0].initialState, before.outlets[0].initialState) << "sent as it is";
}

// A unit is named by its address, or by the name or key of its device-list entry; a name several units share is
// refused with all of them named.
TEST_F(UnitCommandsTest, AUnitIsNamedByItsListNameOrKey)
{
    // Four entries: Rack1 with a key, two units whose names differ only in case, and a second
    // Rack1 entry for the same address.
    startUnit("127.0.21.21");
    TDeviceEntry rack = savedEntry(QStringLiteral("127.0.21.21"));
    setText(rack.unitName, "Rack1");
    // The key is matched from hex text with or without colons, in either case, as the loop below
    // shows.
    setUnitKey(rack, UnitKey{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
    TDeviceEntry twinA = savedEntry(QStringLiteral("127.0.21.22"));
    setText(twinA.unitName, "Twin");
    TDeviceEntry twinB = savedEntry(QStringLiteral("127.0.21.23"));
    setText(twinB.unitName, "twin");
    TDeviceEntry again = savedEntry(QStringLiteral("127.0.21.21")); // the same unit listed twice counts once
    setText(again.unitName, "Rack1");
    makeList(listFile(), {rack, twinA, twinB, again});

    // No -u or -p is given, so each download logs in with the saved login of the entry found by
    // name or key.
    for (const char* name : {"Rack1", "rack1", "0a1b2c3d4e5f", "0A:1B:2C:3D:4E:5F"}) {
        SCOPED_TRACE(name);
        const QString file = path(QStringLiteral("by-name.zbxcfg"));
        // Removing the file first shows that each pass writes it.
        QFile::remove(file);
        const CommandRun r = run({QStringLiteral("download"), QString::fromLatin1(name), QStringLiteral("-o"), file});
        ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("wrote \"%1\": the configuration of \"Closet\" at 127.0.21.21\n").arg(file));
    }
    // Names that match two different units, names that match nothing, and addresses that are not
    // valid are all usage errors. Each produces a single exact stderr line.
    const struct {
        const char* name;
        QString says;
    } refused[] = {
        {"TWIN",
         QStringLiteral("relvoctl: download: TWIN: 2 units are named TWIN: \"Twin\" at 127.0.21.22, \"twin\" at "
                        "127.0.21.23; give the address\n")},
        {"Attic", QStringLiteral("relvoctl: download: Attic: no IP address, and no unit of the device list %1 has this "
                                 "name or key\n")
                      .arg(listFile())},
        {"127.0.21.300", QStringLiteral("relvoctl: download: 127.0.21.300: Invalid IP Address\n")},
        {"255.255.255.255", QStringLiteral("relvoctl: download: 255.255.255.255: Invalid IP Address\n")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const CommandRun r = run({QStringLiteral("download"), QString::fromLatin1(c.name), QStringLiteral("-o"),
                                  path(QStringLiteral("x.zbxcfg"))});
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_EQ(r.err, c.says);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.zbxcfg"))));
    }

    // The other commands take names too: the marks follow the named unit's entry.
    const QString moved = movedUnitFile("127.0.21.31");
    // Uploading the ip section by name sets the reboot mark on the entry for that name.
    ASSERT_EQ(
        run({QStringLiteral("upload"), moved, QStringLiteral("Rack1"), QStringLiteral("-s"), QStringLiteral("ip")})
            .status,
        kExitOk);
    // entries[0] is the Rack1 entry the upload marked.
    EXPECT_EQ(listOnDisk(listFile())[0].rebootMark, 1);
    // A reboot through the lower-case name finds the same entry and clears its mark.
    const CommandRun reboot = run({QStringLiteral("reboot"), QStringLiteral("rack1")});
    EXPECT_EQ(reboot.status, kExitOk) << reboot.err.toStdString();
    EXPECT_EQ(listOnDisk(listFile())[0].rebootMark, 0);
}

// A muted Email section is reported Failed, Time is still sent, and the run ends with a failed
// status.
TEST_F(UnitCommandsTest, AFailedSectionFailsTheUploadButTheOthersAreSent)
{
    SimFaults faults;
    faults.mute = SelectorFilter::only(10);
    startUnit("127.0.2.9", faults);
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    const CommandRun r = run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("--sections")
                                                                         << QStringLiteral("Email,Time"));
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.out, QStringLiteral("Email: Failed\nTime: Ok\nUpload Complete\n"));
    EXPECT_EQ(r.err, QStringLiteral("relvoctl: upload: 127.0.2.9: No Response from Strandix 127.0.2.9\n"));
}

// A wrong password is reported on stderr with nothing on stdout, and an unreadable file stops the
// upload before any connection.
TEST_F(UnitCommandsTest, ARefusedUploadSaysWhy)
{
    startUnit("127.0.2.10");
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    const CommandRun bad = run(QStringList{QStringLiteral("upload"), file} << login(QStringLiteral("wrong")));
    EXPECT_EQ(bad.status, kExitFailed);
    EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
    EXPECT_EQ(bad.err, QStringLiteral("relvoctl: upload: 127.0.2.10: Username or Password is incorrect\n"));

    // Clearing the log lets the check below see only what the second run sent.
    unit->clearLog();
    const CommandRun missing =
        run(QStringList{QStringLiteral("upload"), path(QStringLiteral("none.zbxcfg"))} << login());
    EXPECT_EQ(missing.status, kExitFailed);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.zbxcfg"))) << missing.err.toStdString();
    EXPECT_EQ(unit->log().size(), 0u) << "nothing is sent when the file cannot be read";
}

// Without --config, reboot first fetches the unit's version block with a 'G' request and then
// sends the reboot request.
TEST_F(UnitCommandsTest, RebootAsksTheUnitToRestart)
{
    startUnit("127.0.2.11");
    const CommandRun r = run(QStringList{QStringLiteral("reboot")} << login());
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("127.0.2.11 accepted the reboot request\n"));
    EXPECT_EQ(unit->state().reboots, 1);
    ASSERT_EQ(unit->log().size(), 2u) << "the unit's version block first, then the request";
    EXPECT_EQ(unit->log()[0].command, 'G');
    EXPECT_EQ(unit->log()[1].selector, kRebootSelector);

    unit->clearLog();
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    // With --config, the file provides the version block, so only the reboot request is sent and
    // the reboot count reaches 2.
    EXPECT_EQ(run(QStringList{QStringLiteral("reboot")} << login() << QStringLiteral("--config") << file).status,
              kExitOk);
    ASSERT_EQ(unit->log().size(), 1u) << "the file's version block goes with the request";
    EXPECT_EQ(unit->state().reboots, 2);
}

// A wrong password fails with or without a file, and no reboot happens. With no unit listening,
// the connection error is reported.
TEST_F(UnitCommandsTest, ARefusedRebootSaysWhy)
{
    startUnit("127.0.2.12");
    const CommandRun bad = run(QStringList{QStringLiteral("reboot")} << login(QStringLiteral("wrong")));
    EXPECT_EQ(bad.status, kExitFailed);
    EXPECT_EQ(bad.err, QStringLiteral("relvoctl: reboot: 127.0.2.12: Username or Password is incorrect\n"));

    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    const CommandRun badWithFile = run(QStringList{QStringLiteral("reboot")} << login(QStringLiteral("wrong"))
                                                                             << QStringLiteral("--config") << file);
    EXPECT_EQ(badWithFile.err, QStringLiteral("relvoctl: reboot: 127.0.2.12: Username or Password is incorrect\n"));
    EXPECT_EQ(unit->state().reboots, 0);

    // Stops the unit so that its address has nothing listening.
    unit.reset();
    const CommandRun gone = run({QStringLiteral("reboot"), QStringLiteral("127.0.2.12"), QStringLiteral("-u"),
                                 QStringLiteral("admin"), QStringLiteral("-p"), QStringLiteral("kelpo")});
    EXPECT_EQ(gone.status, kExitFailed);
    EXPECT_EQ(gone.err, QStringLiteral("relvoctl: reboot: 127.0.2.12: Could not connect to 127.0.2.12\n"));
}

TEST_F(UnitCommandsTest, AnUploadTheUnitAppliesOnRestartMarksTheHostsEntry)
{
    startUnit("127.0.2.13");
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    const QString list = path(QStringLiteral("other.zbxData"));
    // Sections the unit applies on restart set the host's mark to 1. Device does so only with
    // --baud-rate-changed, while Groups and Time do not.
    const struct {
        const char* sections;
        bool baudRateChanged;
        std::uint8_t mark;
    } cases[] = {
        {"IP Address", false, 1}, {"Web Server", false, 1}, {"Telnet Server", false, 1},
        {"SNMP Agent", false, 1}, {"Autoping", false, 1},   {"Device", true, 1},
        {"Groups", false, 0},     {"Device", false, 0},     {"Groups,Time", false, 0},
    };
    for (const auto& c : cases) {
        // The list is rebuilt for each case so a mark from one case cannot carry into the next.
        QFile::remove(list);
        makeList(list, {savedEntry(QStringLiteral("127.0.2.250")), savedEntry(unit->address())});
        // No -u or -p is given, so the login comes from the host's entry in the --list file.
        QStringList words{QStringLiteral("upload"),       file, unit->address(),
                          QStringLiteral("--list"),       list, QStringLiteral("--sections"),
                          QString::fromLatin1(c.sections)};
        if (c.baudRateChanged)
            words << QStringLiteral("--baud-rate-changed");
        const CommandRun r = run(words);
        ASSERT_EQ(r.status, kExitOk) << c.sections << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const std::vector<TDeviceEntry> entries = listOnDisk(list);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].rebootMark, c.mark) << c.sections << (c.baudRateChanged ? " with a new baud rate" : "");
        // The first entry belongs to another address and must stay unmarked.
        EXPECT_EQ(entries[0].rebootMark, 0) << "another unit's entry";
        EXPECT_EQ(textOf(entries[1].addressText), "127.0.2.13");
    }
    EXPECT_FALSE(QFileInfo::exists(listFile())) << "--list names the list; the default one is not created";
}

// Uploading a new admin password must note it on stderr. The saved login is updated only when the
// login came from the host's entry.
TEST_F(UnitCommandsTest, AnUploadThatChangesTheLoginPasswordUpdatesTheSavedLogin)
{
    // The login from the entry's saved credentials, or from -u/-p for a host without an entry.
    for (const bool savedLogin : {true, false}) {
        SCOPED_TRACE(savedLogin ? "saved login" : "login given");
        // A different address for each pass, and each startUnit replaces the previous unit.
        startUnit(savedLogin ? "127.0.10.200" : "127.0.10.201");
        const QString host = unit->address();
        const QString file = unitFile(QStringLiteral("new-password.zbxcfg"), [](TConfigRecord& rec) {
            setText(rec.users[0].password, "fresh");
            setText(rec.device.deviceName, "After");
        });
        const QString list = path(QStringLiteral("login.zbxData"));
        QFile::remove(list);
        // Both passes have two entries. In the second pass the second entry has an empty address,
        // so the host has no entry.
        makeList(list, {savedEntry(QStringLiteral("127.0.10.209")), savedEntry(savedLogin ? host : QString())});
        QStringList words{QStringLiteral("upload"), file};
        // Only the host name in the saved pass, so the saved login is used; otherwise the login is
        // passed with -u and -p.
        words << (savedLogin ? QStringList{host} : login()) << QStringLiteral("--list") << list
              << QStringLiteral("--sections") << QStringLiteral("Device,Users,Groups");

        const CommandRun r = run(words);
        ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("Device: Ok\nUsers: Ok\nGroups: Ok\nUpload Complete\n"));
        QString note = QStringLiteral("relvoctl: note: %1 now takes the new password of user \"admin\" from the "
                                      "configuration")
                           .arg(host);
        if (savedLogin)
            note += QStringLiteral("; its saved login in the device list %1 has it too").arg(list);
        EXPECT_EQ(r.err, note + QLatin1Char('\n'));
        EXPECT_EQ(textOf(unit->configuration().device.deviceName), "After");
        EXPECT_EQ(unit->authenticate(QStringLiteral("admin"), QStringLiteral("fresh")), kStatusAccepted);

        const std::vector<TDeviceEntry> entries = listOnDisk(list);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(textOf(entries[0].loginPassword), "kelpo") << "another unit's entry";
        // The saved password changes to the new one only when that entry was used to log in.
        EXPECT_EQ(textOf(entries[1].loginPassword), savedLogin ? "fresh" : "kelpo");
        // The saved login, now the new password, still logs in, and a Device-only upload gives no
        // note.
        if (savedLogin) {
            // The saved login goes on working.
            const CommandRun again = run({QStringLiteral("upload"), file, host, QStringLiteral("--list"), list,
                                          QStringLiteral("--sections"), QStringLiteral("Device")});
            EXPECT_EQ(again.status, kExitOk) << again.err.toStdString();
            EXPECT_TRUE(again.err.isEmpty()) << again.err.toStdString();
        }
    }
}

// A host without a list entry gets no mark. Only --verbose says so, and the list file is not
// changed.
TEST_F(UnitCommandsTest, AnUploadForAHostWithoutAnEntryLeavesTheListAlone)
{
    startUnit("127.0.2.14");
    const QString file = unitFile(QStringLiteral("unit.zbxcfg"));
    makeList(listFile(), {savedEntry(QStringLiteral("127.0.2.250"))});
    const QByteArray before = readAll(listFile());

    const CommandRun marked =
        run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("-s") << QStringLiteral("ip"));
    ASSERT_EQ(marked.status, kExitOk) << marked.err.toStdString();
    EXPECT_TRUE(marked.err.isEmpty()) << marked.err.toStdString();
    const CommandRun told =
        run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("-s") << QStringLiteral("ip")
                                                        << QStringLiteral("--verbose"));
    ASSERT_EQ(told.status, kExitOk) << told.err.toStdString();
    EXPECT_EQ(told.err, QStringLiteral("relvoctl: upload: 127.0.2.14 has no entry in the device list %1; no "
                                       "reboot-needed mark was set\n")
                            .arg(listFile()));
    const CommandRun plain =
        run(QStringList{QStringLiteral("upload"), file} << login() << QStringLiteral("-s") << QStringLiteral("time"));
    ASSERT_EQ(plain.status, kExitOk) << plain.err.toStdString();
    EXPECT_TRUE(plain.err.isEmpty()) << "no restart needed, nothing to say: " << plain.err.toStdString();
    // All three runs left the list file byte for byte as it was.
    EXPECT_EQ(readAll(listFile()), before);

    // With no -u or -p and no entry to supply a login, the upload is a usage error.
    const CommandRun noLogin = run({QStringLiteral("upload"), file, unit->address()});
    EXPECT_EQ(noLogin.status, kExitUsage);
    EXPECT_TRUE(noLogin.err.contains(QStringLiteral("relvoctl: upload: 127.0.2.14: no user name")))
        << noLogin.err.toStdString();
}

// A reboot with --config clears the host's mark and moves its entry to the address in the file.
// The saved login is still used and other entries are untouched.
TEST_F(UnitCommandsTest, ARebootClearsTheMarkAndListsTheConfigurationsAddress)
{
    startUnit("127.0.2.15");
    const QString moved = movedUnitFile("127.0.2.99");
    makeList(listFile(), {savedEntry(QStringLiteral("127.0.2.250"), 1), savedEntry(unit->address(), 1)});

    const CommandRun r = run({QStringLiteral("reboot"), unit->address(), QStringLiteral("--config"), moved});
    ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
    // The second stdout line shows the entry moving from the unit's address to the file's address.
    EXPECT_EQ(r.out, QStringLiteral("127.0.2.15 accepted the reboot request\nThe device list %1 now lists 127.0.2.15 "
                                    "as 127.0.2.99\n")
                         .arg(listFile()));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(unit->state().reboots, 1) << "the saved login was used";
    std::vector<TDeviceEntry> entries = listOnDisk(listFile());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].rebootMark, 0);
    EXPECT_EQ(textOf(entries[1].addressText), "127.0.2.99");
    EXPECT_EQ(textOf(entries[1].loginName), "admin");
    EXPECT_EQ(entries[0].rebootMark, 1) << "another unit's entry";
}

// If there is no --config, or the file sets DHCP, the entry keeps its address, but the mark is
// still cleared. Only --verbose explains why the address was kept.
TEST_F(UnitCommandsTest, ARebootWithoutAFixedNewAddressKeepsTheEntrysAddress)
{
    startUnit("127.0.2.16");
    const QString dhcp =
        unitFile(QStringLiteral("dhcp.zbxcfg"), [](TConfigRecord& rec) { rec.ip.ipMode = kIpModeDhcp; });
    const struct {
        QStringList more;
        QString note;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("--config"), dhcp}, {}},
        {{QStringLiteral("--config"), dhcp, QStringLiteral("--verbose")},
         QStringLiteral("relvoctl: reboot: the IP Address page of \"%1\" gives the unit no fixed address; its "
                        "device list entry keeps 127.0.2.16\n")
             .arg(dhcp)},
    };
    for (const auto& c : cases) {
        QFile::remove(listFile());
        // Each case starts from one entry marked 1.
        makeList(listFile(), {savedEntry(unit->address(), 1)});
        const CommandRun r = run(QStringList{QStringLiteral("reboot"), unit->address()} + c.more);
        ASSERT_EQ(r.status, kExitOk) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("127.0.2.16 accepted the reboot request\n"));
        EXPECT_EQ(r.err, c.note);
        const std::vector<TDeviceEntry> entries = listOnDisk(listFile());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].rebootMark, 0);
        EXPECT_EQ(textOf(entries[0].addressText), "127.0.2.16");
    }
}

// A reboot that fails on login leaves the list file unchanged, so its mark and address remain.
TEST_F(UnitCommandsTest, AFailedRebootKeepsTheMark)
{
    startUnit("127.0.2.17");
    const QString moved = movedUnitFile("127.0.2.98");
    makeList(listFile(), {savedEntry(unit->address(), 1)});
    const QByteArray before = readAll(listFile());

    const CommandRun r = run(QStringList{QStringLiteral("reboot")} << login(QStringLiteral("wrong"))
                                                                   << QStringLiteral("--config") << moved);
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, QStringLiteral("relvoctl: reboot: 127.0.2.17: Username or Password is incorrect\n"));
    EXPECT_EQ(unit->state().reboots, 0);
    EXPECT_EQ(readAll(listFile()), before);
    EXPECT_EQ(listOnDisk(listFile()).at(0).rebootMark, 1);
}

// When the list path is a folder, the reboot fails before any request is sent, with a single error
// line.
TEST_F(UnitCommandsTest, AnUnreadableListStopsTheCommandBeforeTheUnitIsAsked)
{
    startUnit("127.0.2.18");
    QDir().mkpath(listFile()); // a folder where the list file should be
    const CommandRun r = run(QStringList{QStringLiteral("reboot")} << login());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("relvoctl: reboot: Could not open the Strandix list")))
        << r.err.toStdString();
    EXPECT_EQ(unit->log().size(), 0u);
}

} // namespace
} // namespace relvo::cli
