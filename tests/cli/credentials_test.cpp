// The credential options every command that logs in takes: --password-file (first line; a file others can read is
// refused), RELVO_PASSWORD, the saved login, the prompt without echo on a terminal; against in-process simulated
// units on 127.0.21.1 to .19.
#include "cli/cli_test_support.h"
#include "cli/commands.h"
#include "cli/credentials.h"

#include "model/text_field.h"
#include "sim/simulated_unit.h"
#include "storage/device_list.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace relvo::cli {
namespace {

using test::CommandRun;

// Fixture: a scratch folder for the list and the secret files, any number of simulated units kept
// until the test ends, and helpers that run relvoctl with or without a scripted password prompt.
class CredentialsTest : public test::TempDirTest {
protected:
    // Units are held in a vector, so starting another one leaves the earlier ones running, which
    // the fleet test needs.
    SimulatedUnit& startUnit(const char* address)
    {
        SimUnitOptions options;
        options.address = QString::fromLatin1(address);
        options.name = QStringLiteral("Closet");
        units.push_back(std::make_unique<SimulatedUnit>(options));
        EXPECT_TRUE(units.back()->start()) << units.back()->errorText().toStdString();
        return *units.back();
    }

    QString listFile() const { return path(QStringLiteral("units.zbxData")); }

    // A file holding text, with the given mode.
    QString secretFile(const char* name, const QByteArray& text, QFileDevice::Permissions mode)
    {
        const QString file = path(QString::fromLatin1(name));
        writeAll(file, text);
        EXPECT_TRUE(QFile::setPermissions(file, mode));
        return file;
    }

    // Runs without a prompt hook; the last part of the prompt test relies on this to see what
    // happens when no terminal is present.
    CommandRun run(const QStringList& args) { return test::runRelvoctlCaptured(args, listFile()); }

    // relvoctl with a prompt that answers answer (nothing: end of input) and counts how often it was asked.
    CommandRun runWithPrompt(const QStringList& args, std::optional<QString> answer, QStringList& asked)
    {
        // The hook replaces io.askPassword, so no real terminal is read. The inner lambda keeps
        // asked by reference and copies answer; asked belongs to the caller, so it outlives the
        // run.
        return test::runRelvoctlWith(
            args,
            [&](CliIo& io) {
                io.askPassword = [&asked, answer](const QString& prompt) {
                    asked.append(prompt);
                    return answer;
                };
            },
            listFile());
    }

    std::vector<std::unique_ptr<SimulatedUnit>> units;
};

// Mode 0600: read and write for the owner only.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

TEST_F(CredentialsTest, APasswordFileGivesItsFirstLineAndIsRefusedWhenOthersCanReadIt)
{
    SimulatedUnit& unit = startUnit("127.0.21.1");
    // Only the first line is the password; the rest of the file is ignored.
    const QString good = secretFile("good", "kelpo\nthe rest is not read\n", kOwnerOnly);
    // A CRLF ending and a missing final newline both give the same password.
    const QString crlf = secretFile("crlf", "kelpo\r\n", kOwnerOnly);
    const QString unterminated = secretFile("unterminated", "kelpo", kOwnerOnly);
    const QString wrong = secretFile("wrong", "guess\n", kOwnerOnly);
    // Modes 0604 and 0640 make the file readable by others or by the group; both are refused
    // before any login.
    const QString world = secretFile("world", "kelpo\n", kOwnerOnly | QFileDevice::ReadOther);
    const QString group = secretFile("group", "kelpo\n", kOwnerOnly | QFileDevice::ReadGroup);
    const QString empty = secretFile("empty", "", kOwnerOnly);
    const QString missing = path(QStringLiteral("missing"));
    // A directory, for the "not a regular file" refusal.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder"))));
    const QString folder = path(QStringLiteral("folder"));
    const QString host = unit.address();

    // Each case holds the options added after "status HOST -u admin", the exit status and the
    // start of stderr.
    const struct {
        QStringList more;
        int status;
        QString says; // the one line on stderr, from its start; empty: none
    } cases[] = {
        {{QStringLiteral("--password-file"), good}, kExitOk, {}},
        {{QStringLiteral("--password-file=") + crlf}, kExitOk, {}},
        {{QStringLiteral("--password-file"), unterminated}, kExitOk, {}},
        {{QStringLiteral("--password-file"), wrong},
         kExitFailed,
         QStringLiteral("relvoctl: status: 127.0.21.1: Invalid User Name or Password")},
        {{QStringLiteral("--password-file"), world},
         kExitUsage,
         QStringLiteral("relvoctl: status: --password-file %1: others can read it (mode 0604); make it readable by "
                        "its owner only: chmod 600 %1\n")
             .arg(world)},
        {{QStringLiteral("--password-file"), group},
         kExitUsage,
         QStringLiteral("relvoctl: status: --password-file %1: others can read it (mode 0640)").arg(group)},
        {{QStringLiteral("--password-file"), empty},
         kExitUsage,
         QStringLiteral("relvoctl: status: --password-file %1: it is empty\n").arg(empty)},
        {{QStringLiteral("--password-file"), missing},
         kExitUsage,
         QStringLiteral("relvoctl: status: --password-file %1: No such file or directory\n").arg(missing)},
        {{QStringLiteral("--password-file"), folder},
         kExitUsage,
         QStringLiteral("relvoctl: status: --password-file %1: it is not a regular file\n").arg(folder)},
        {{QStringLiteral("--password-file"), good, QStringLiteral("-p"), QStringLiteral("kelpo")},
         kExitUsage,
         QStringLiteral("relvoctl: status: give the password with -p or with --password-file, not both\n")},
        {{QStringLiteral("--password-file")}, kExitUsage, QStringLiteral("relvoctl: status: --password-file needs")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more.join(QLatin1Char(' ')).toStdString());
        // The log is cleared for each case, so the empty-log check below sees only that case's
        // requests.
        unit.clearLog();
        const CommandRun r =
            run(QStringList{QStringLiteral("status"), host, QStringLiteral("-u"), QStringLiteral("admin")} + c.more);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // On success the table names the unit and stderr stays empty; on failure stderr is exactly
        // one line.
        if (c.says.isEmpty()) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QLatin1String("Closet"))) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.err.startsWith(c.says)) << r.err.toStdString();
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
        // Usage errors are found before connecting, so the unit receives no request at all.
        if (c.status == kExitUsage) {
            EXPECT_TRUE(unit.log().empty()) << "nothing is sent when the password file is refused";
        }
    }
    EXPECT_EQ(modeOf(world), 0604u) << "relvoctl never changes the file";
}

TEST_F(CredentialsTest, TheEnvironmentGivesThePasswordWhenNoOptionDoesAndOverridesASavedOne)
{
    SimulatedUnit& unit = startUnit("127.0.21.2");
    const QString host = unit.address();
    // The saved entry has the right user but a stale password, so only a password from elsewhere
    // can log in.
    test::makeList(listFile(), {test::listEntry(UnitKey{}, "Closet", "127.0.21.2", "admin", "stale")});
    const QString file = secretFile("pw", "kelpo\n", kOwnerOnly);
    {
        // The variable is set for this block only and undone at its end, so the last run below
        // sees no variable.
        test::ScopedEnvironment env(kPasswordVariable, "kelpo");
        EXPECT_EQ(run({QStringLiteral("status"), host, QStringLiteral("-u"), QStringLiteral("admin")}).status, kExitOk);
        // With no -u, the user comes from the saved entry while the password comes from the
        // environment.
        const CommandRun saved = run({QStringLiteral("status"), host});
        EXPECT_EQ(saved.status, kExitOk) << "the saved user with the password of the environment: "
                                         << saved.err.toStdString();
        // A wrong -p fails even though the environment holds the right password.
        const CommandRun option = run({QStringLiteral("status"), host, QStringLiteral("-p"), QStringLiteral("nope")});
        EXPECT_EQ(option.status, kExitFailed) << "-p comes before the environment";
    }
    {
        test::ScopedEnvironment env(kPasswordVariable, "nope");
        // A correct password file wins over a wrong password in the environment.
        const CommandRun r = run({QStringLiteral("status"), host, QStringLiteral("--password-file"), file});
        EXPECT_EQ(r.status, kExitOk) << "--password-file comes before the environment: " << r.err.toStdString();
    }
    const CommandRun stale = run({QStringLiteral("status"), host});
    EXPECT_EQ(stale.status, kExitFailed) << "without the environment the saved password is used";
    EXPECT_TRUE(stale.err.contains(QLatin1String("Invalid User Name or Password"))) << stale.err.toStdString();
}

TEST_F(CredentialsTest, OnATerminalAMissingPasswordIsAskedFor)
{
    SimulatedUnit& unit = startUnit("127.0.21.3");
    const QString host = unit.address();
    QStringList asked;
    // The hook answers "kelpo"; the prompt names both the user and the unit's address.
    const CommandRun typed =
        runWithPrompt({QStringLiteral("status"), host, QStringLiteral("-u"), QStringLiteral("admin")},
                      QStringLiteral("kelpo"), asked);
    EXPECT_EQ(typed.status, kExitOk) << typed.err.toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Password for admin at 127.0.21.3: ")});

    // End of input: no password, said as without a terminal.
    asked.clear();
    // The hook returns nothing, as at end of input, for a download that would write x.zbxcfg.
    const CommandRun ended =
        runWithPrompt({QStringLiteral("download"), host, QStringLiteral("-u"), QStringLiteral("ops"),
                       QStringLiteral("-o"), path(QStringLiteral("x.zbxcfg"))},
                      std::nullopt, asked);
    // An unanswered prompt ends as a usage error, with the same advice given when there is no
    // terminal, and no output file is written.
    EXPECT_EQ(ended.status, kExitUsage);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(ended.err.startsWith(QStringLiteral("relvoctl: download: 127.0.21.3: no saved password for user "
                                                    "\"ops\": give --password-file FILE or RELVO_PASSWORD")))
        << ended.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.zbxcfg"))));

    // A password given or saved is never asked for.
    asked.clear();
    QFile::remove(listFile()); // the status above added the unit, without a login
    test::makeList(listFile(), {test::listEntry(UnitKey{}, "Closet", "127.0.21.3", "admin", "kelpo")});
    // A saved login and an explicit -p each make the prompt unnecessary; asked collects prompts
    // from both runs.
    EXPECT_EQ(runWithPrompt({QStringLiteral("status"), host}, QStringLiteral("x"), asked).status, kExitOk);
    EXPECT_EQ(runWithPrompt({QStringLiteral("status"), host, QStringLiteral("-p"), QStringLiteral("kelpo"),
                             QStringLiteral("-u"), QStringLiteral("admin")},
                            QStringLiteral("x"), asked)
                  .status,
              kExitOk);
    EXPECT_TRUE(asked.isEmpty());

    // Without a terminal nothing is asked: the command says what to give.
    const CommandRun plain = run({QStringLiteral("status"), host, QStringLiteral("-u"), QStringLiteral("ops")});
    // Without a hook the status run fails with status 1 and names the user whose password is
    // missing.
    EXPECT_EQ(plain.status, kExitFailed);
    EXPECT_TRUE(plain.err.contains(QLatin1String("no saved password for user \"ops\""))) << plain.err.toStdString();
}

TEST_F(CredentialsTest, TheFleetCommandsTakeTheSameOptions)
{
    startUnit("127.0.21.4");
    startUnit("127.0.21.5");
    // Two listed units: "Saved" has a login and "Bare" has none; their keys differ only in the
    // last byte.
    test::makeList(listFile(), {test::listEntry(UnitKey{0xA1, 1, 2, 3, 4, 5}, "Saved", "127.0.21.4", "admin", "kelpo"),
                                test::listEntry(UnitKey{0xA1, 1, 2, 3, 4, 6}, "Bare", "127.0.21.5")});
    const QString folder = path(QStringLiteral("backup"));

    // With no login options, backup uses each entry's saved login and skips, on stdout, the unit
    // that has none.
    const CommandRun saved = run({QStringLiteral("backup"), folder});
    EXPECT_EQ(saved.status, kExitOk) << saved.err.toStdString();
    EXPECT_TRUE(saved.out.contains(QLatin1String("skipped: 127.0.21.5 \"Bare\": no saved credentials")))
        << saved.out.toStdString();

    const QString file = secretFile("pw", "kelpo\n", kOwnerOnly);
    // A login given on the command line applies to every unit, so both are saved.
    const CommandRun given = run({QStringLiteral("backup"), folder, QStringLiteral("-u"), QStringLiteral("admin"),
                                  QStringLiteral("--password-file"), file, QStringLiteral("--json")});
    ASSERT_EQ(given.status, kExitOk) << given.err.toStdString();
    EXPECT_EQ(test::jsonOf(given)[QStringLiteral("saved")].toInt(), 2) << "every unit, with the login given";

    // -u without a password: asked once for the whole fleet.
    QStringList asked;
    // A single prompt covers all units, and it names the user but no address.
    const CommandRun prompted = runWithPrompt(
        {QStringLiteral("status"), QStringLiteral("--all"), QStringLiteral("-u"), QStringLiteral("admin")},
        QStringLiteral("kelpo"), asked);
    EXPECT_EQ(prompted.status, kExitOk) << prompted.err.toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Password for admin: ")});
    EXPECT_EQ(prompted.out.count(QLatin1String("127.0.21.")), 2) << prompted.out.toStdString();

    // A password for another user than the saved one skips the unit rather than mixing the two.
    const CommandRun other = run({QStringLiteral("status"), QStringLiteral("--all"), QStringLiteral("-u"),
                                  QStringLiteral("ops"), QStringLiteral("--json")});
    EXPECT_EQ(other.status, kExitOk) << other.err.toStdString();
    for (const QJsonValue& u : test::jsonOf(other)[QStringLiteral("units")].toArray()) {
        EXPECT_EQ(u[QStringLiteral("result")].toString(), QStringLiteral("skipped"));
        EXPECT_EQ(u[QStringLiteral("message")].toString(), QStringLiteral("no saved password for user \"ops\""));
    }
}

// The prompt on a real terminal (a pseudo-terminal here): the answer is not echoed, and echo is on again after.
TEST(HiddenLineTest, TheAnswerIsReadWithoutEchoAndTheTerminalIsPutBack)
{
    int master = -1;
    int slave = -1;
    // A pseudo-terminal pair: the child reads the slave as its terminal, while the parent types on
    // the master as a person would.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before {};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    // Echo starts on, so finding it off later shows that the prompt turned it off.
    ASSERT_TRUE(before.c_lflag & ECHO);

    std::optional<QString> line;
    const QString prompt = QStringLiteral("Password for admin at 127.0.21.9: ");
    // The answer is typed only once the prompt has turned echo off, as a person would.
    std::string seen;
    // One blocking read of whatever the terminal has output so far, appended to seen.
    const auto readMaster = [&] {
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            seen.append(buffer, static_cast<std::size_t>(n));
    };
    // The prompt blocks until a line arrives, so it runs in a child process while the parent
    // drives the terminal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit code and leaves with _exit, which skips the exit
    // handlers and test-framework teardown inherited from the parent.
    if (child == 0) {
        const auto answer = readHiddenLine(slave, slave, prompt);
        const std::string got = answer ? answer->toStdString() : std::string("<none>");
        ::_exit(got == "s3 cret" ? 0 : 1);
    }
    // Waits until the prompt text has shown up on the master side.
    while (seen.find("127.0.21.9: ") == std::string::npos)
        readMaster();
    struct termios during {};
    // Polls up to 200 times at 5 ms (about one second) for ECHO to clear; the settings belong to
    // the terminal itself, so the parent sees the child's change.
    for (int i = 0; i < 200 && ::tcgetattr(slave, &during) == 0 && (during.c_lflag & ECHO); ++i)
        ::usleep(5000);
    EXPECT_FALSE(during.c_lflag & ECHO) << "echo is off while the password is typed";
    // Typed only once echo is off; with echo on, these 8 bytes would come back out on the master.
    ASSERT_EQ(::write(master, "s3 cret\n", 8), 8);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the line read is the one typed";
    ::usleep(20000);
    const int flags = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
    readMaster();
    EXPECT_EQ(seen.find("s3 cret"), std::string::npos) << "the password never shows: " << seen;
    struct termios after {};
    // The child has returned by now, so ECHO must have been set again on the terminal.
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO) << "echo is on again";
    ::close(master);
    ::close(slave);
}

TEST(CredentialHelpTest, EveryCommandThatLogsInListsTheCredentialOptionsAndSaysThatPIsSeen)
{
    int loggingIn = 0;
    // A command counts as logging in when its synopsis names a HOST, two sides "A B" or an --all
    // form, or when it is backup; only the first word of the name is kept, so both status forms
    // map to "status".
    for (const CommandInfo& c : commandTable()) {
        const QString synopsis = QString::fromLatin1(c.synopsis);
        const QString name = QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0);
        if (!synopsis.contains(QLatin1String("HOST")) && !synopsis.contains(QLatin1String("A B")) &&
            name != u"backup" && !synopsis.contains(QLatin1String("--all")))
            continue;
        ++loggingIn;
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(synopsis.contains(QLatin1String(kLoginSynopsis))) << c.synopsis;
        // help NAME must list the login options, mention RELVO_PASSWORD and match NAME --help
        // exactly.
        const CommandRun help = test::runRelvoctlCaptured({QStringLiteral("help"), name});
        EXPECT_EQ(help.status, kExitOk);
        EXPECT_TRUE(help.out.contains(QLatin1String("[-u USER] [-p PASS | --password-file FILE]")));
        // simplified() collapses line breaks and runs of spaces, so the process-list warning
        // matches however the help text wraps.
        EXPECT_TRUE(help.out.simplified().contains(QLatin1String("seen by every user of this machine in the process "
                                                                 "list")))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QLatin1String("RELVO_PASSWORD")));
        EXPECT_EQ(help.out, test::runRelvoctlCaptured({name, QStringLiteral("--help")}).out);
    }
    EXPECT_EQ(loggingIn, 13) << "download, upload, reboot, status (both forms), on, off, cycle, reset-energy, backup, "
                                "diff, apply, drift";
    // The general help mentions the variable and --verbose, while the help for show, which logs in
    // nowhere, does not.
    const CommandRun all = test::runRelvoctlCaptured({QStringLiteral("--help")});
    EXPECT_TRUE(all.out.contains(QLatin1String("RELVO_PASSWORD")));
    EXPECT_TRUE(all.out.contains(QLatin1String("--verbose")));
    const CommandRun file = test::runRelvoctlCaptured({QStringLiteral("help"), QStringLiteral("show")});
    EXPECT_FALSE(file.out.contains(QLatin1String("RELVO_PASSWORD"))) << "show logs in nowhere";
}

TEST(CommandLineTest, VersionAndHelpOfOneCommand)
{
    const CommandRun version = test::runRelvoctlCaptured({QStringLiteral("--version")});
    EXPECT_EQ(version.status, kExitOk);
    // Exactly one line: "relvoctl" followed by a two- or three-part version number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^relvoctl \\d+\\.\\d+(\\.\\d+)?\\n$")).match(version.out).hasMatch())
        << version.out.toStdString();
    EXPECT_TRUE(version.err.isEmpty());

    // help for one command prints only that command's usage.
    const CommandRun one = test::runRelvoctlCaptured({QStringLiteral("help"), QStringLiteral("diff")});
    EXPECT_EQ(one.status, kExitOk);
    EXPECT_TRUE(one.out.startsWith(QLatin1String("Usage:\n  diff A B "))) << one.out.toStdString();
    EXPECT_FALSE(one.out.contains(QLatin1String("backup DIR"))) << "only that command";

    // An unknown command name is a usage error, and nothing is written to stdout.
    const CommandRun unknown = test::runRelvoctlCaptured({QStringLiteral("help"), QStringLiteral("frobnicate")});
    EXPECT_EQ(unknown.status, kExitUsage);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_EQ(unknown.err, QStringLiteral("relvoctl: help: unknown command \"frobnicate\"; see relvoctl --help\n"));

    // help with no name lists every command.
    const CommandRun plain = test::runRelvoctlCaptured({QStringLiteral("help")});
    EXPECT_TRUE(plain.out.contains(QLatin1String("Commands:")));
}

} // namespace
} // namespace relvo::cli
